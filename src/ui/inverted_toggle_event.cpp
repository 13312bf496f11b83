/*
 * Looks the toggle up once in Awake and pairs the listener added there with its removal in
 * OnDestroy.
 */
#include "ui/inverted_toggle_event.h"

#include "engine/scene_object.h"

namespace Korvel {

void InvertedToggleEvent::Awake() {
  toggle_ = GetComponent<Engine::Toggle>();
  if (toggle_) toggle_->onValueChanged.Add(this, &InvertedToggleEvent::OnToggleChanged);
}

void InvertedToggleEvent::OnDestroy() {
  if (toggle_) toggle_->onValueChanged.Remove(this, &InvertedToggleEvent::OnToggleChanged);
}

}  // namespace Korvel
