/*
 * Binds the overlay to one button or toggle at a time: SetTarget subscribes to the widget's event,
 * both kinds of event end in OnClick, and RemoveTarget undoes the binding. While a target is held,
 * a subscription to the engine-wide Destroying event lets the overlay pull the finger back before
 * the target's tree takes it along. The pointer filter reads the same target reference, so hit
 * testing and click counting switch together.
 */
#include "ui/guide_finger.h"

#include <utility>

#include "core/log.h"
#include "engine/button.h"
#include "engine/owned_call.h"
#include "engine/rect_transform_utility.h"
#include "engine/toggle.h"

namespace Korvel {

namespace {

// Whether `object` is `root` or lies below it.
bool InTree(const Engine::Transform& object, const Engine::Transform& root) {
  for (const Engine::Transform* at = &object; at != nullptr; at = at->Parent()) {
    if (at == &root) return true;
  }
  return false;
}

}  // namespace

void GuideFinger::SetTarget(Engine::Ref<Engine::RectTransform> target) {
  // Built in a local first, so that a rejected target returns with the old target, its listener
  // and the count untouched.
  Engine::EventSubscription remover;
  if (target) {
    if (auto button = target->sceneObject().GetComponent<Engine::Button>()) {
      remover = Engine::EventSubscription::To(button, &Engine::Button::onClick, this, &GuideFinger::OnClick);
    } else if (auto toggle = target->sceneObject().GetComponent<Engine::Toggle>()) {
      remover = Engine::EventSubscription::To(toggle, &Engine::Toggle::onValueChanged, this,
                                              &GuideFinger::OnToggleValueChanged);
    }
  }
  if (!remover.Active()) {
    Log::Error("GuideFinger target require Button/Toggle");
    return;
  }
  targetRectTransform_ = std::move(target);
  // Replacing the previous subscription is what stops the old target from being counted.
  removeListener_ = std::move(remover);
  clickCount_ = 0;
  // An id of 0 means not subscribed; moving from one target to the next keeps the existing
  // subscription instead of adding a second.
  if (destroyingSubscription_ == 0) {
    destroyingSubscription_ = Engine::SceneObject::Destroying.Add(
        EventKey(this), Engine::OwnedCall(this, &GuideFinger::OnObjectDestroying));
  }
  if (Finger) {
    Finger->SetParent(targetRectTransform_.Get(), false);
    Finger->sceneObject().SetActive(true);
  }
}

void GuideFinger::RemoveTarget() {
  if (!targetRectTransform_ && !removeListener_.Active()) return;
  clickCount_ = 0;
  targetRectTransform_ = {};
  removeListener_.Reset();
  if (destroyingSubscription_ != 0) {
    Engine::SceneObject::Destroying.Remove(std::exchange(destroyingSubscription_, 0));
  }
  if (Finger) {
    Finger->SetParent(&transform(), true);
    Finger->sceneObject().SetActive(false);
  }
}

bool GuideFinger::IsRaycastLocationValid(Engine::Vector2 screenPoint, const Engine::Camera* eventCamera) const {
  if (!targetRectTransform_) return true;
  Engine::Vector2 local;
  if (!Engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*targetRectTransform_, screenPoint,
                                                                        eventCamera, local)) {
    // A point that cannot be mapped onto the target's rectangle counts as outside it, so the
    // overlay takes the press.
    return true;
  }
  return !targetRectTransform_->GetRect().Contains(local);
}

void GuideFinger::OnClick() {
  ++clickCount_;
  OnValueChanged.Invoke(clickCount_);
}

void GuideFinger::OnToggleValueChanged(bool isOn) {
  // Turning the toggle off is no click: on, off, on counts 2.
  if (isOn) OnClick();
}

void GuideFinger::OnDestroy() {
  removeListener_.Reset();
  if (destroyingSubscription_ != 0) Engine::SceneObject::Destroying.Remove(std::exchange(destroyingSubscription_, 0));
}

void GuideFinger::OnObjectDestroying(Engine::SceneObject& root) {
  if (!Finger || !targetRectTransform_) return;
  // The finger would go with the target's tree; the overlay takes it back unless the
  // overlay goes too.
  if (InTree(*Finger, root.transform()) && !InTree(transform(), root.transform())) RemoveTarget();
}

}  // namespace Korvel
