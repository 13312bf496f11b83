/*
 * Shows and hides a panel through its canvas group, raycaster, script behaviour and position.
 * OnValueChanged raises OnEnter or OnLeave, and the handlers added in Awake lead from there to
 * ActiveSelf. Both directions depend on Awake, which also records the originPosition_ they work
 * from.
 */
#include "mvvm/panel_active_watcher.h"

#include "engine/canvas.h"
#include "engine/canvas_group.h"
#include "engine/owned_call.h"
#include "engine/scene_object.h"
#include "engine/screen.h"
#include "lua/lua_behaviour.h"

namespace Korvel::MVVM::Watcher {

namespace {

template <typename T>
Engine::Ref<T> GetOrAdd(Engine::SceneObject& object) {
  if (auto found = object.GetComponent<T>()) return found;
  return object.AddComponent<T>();
}

}  // namespace

Engine::Vector3 PanelActiveWatcher::offset() {
  // The static is initialised once, so a later change of screen width does not alter it; a width
  // of 1920 gives (3840, 0, 0).
  static const Engine::Vector3 value{2.0f * static_cast<float>(Engine::Screen::Width()), 0, 0};
  return value;
}

void PanelActiveWatcher::Awake() {
  originPosition_ = transform().LocalPosition();
  OnEnter.Add(EventKey(this, 1), Engine::OwnedCall(this, &PanelActiveWatcher::Enter));
  OnLeave.Add(EventKey(this, 2), Engine::OwnedCall(this, &PanelActiveWatcher::Leave));
}

void PanelActiveWatcher::OnValueChanged(bool activeSelf) {
  if (!activeSelf) {
    OnLeave.Invoke();
    return;
  }
  if (!sceneObject().ActiveSelf()) sceneObject().SetActive(true);
  // Done before OnEnter, so its listeners find the panel already in place and in front of its
  // siblings.
  transform().SetLocalPosition(originPosition_);
  transform().SetAsLastSibling();
  OnEnter.Invoke();
}

void PanelActiveWatcher::ActiveSelf(bool active) {
  Engine::SceneObject& object = sceneObject();
  auto group = GetOrAdd<Engine::CanvasGroup>(object);
  auto raycaster = GetOrAdd<Engine::GraphicRaycaster>(object);
  if (auto behaviour = object.GetComponent<LuaBehaviour>()) behaviour->SetEnabled(active);
  if (group) {
    group->alpha = active ? 1.0f : 0.0f;
    group->blocksRaycasts = active;
    group->interactable = active;
  }
  if (raycaster) raycaster->SetEnabled(active);
  // Measured from originPosition_ and not from the current position, so hiding twice does not push
  // the panel further away.
  if (!active) transform().SetLocalPosition(originPosition_ + offset());
}

}  // namespace Korvel::MVVM::Watcher
