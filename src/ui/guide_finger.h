// GuideFinger: the tutorial overlay. It sits on a graphic that covers the screen and, as a
// raycast filter of that graphic, takes every pointer press except those inside its target
// (a button or a toggle), which pass through to the target. It puts the Finger graphic onto
// the target and counts the clicks made on it, raising OnValueChanged with the count after
// each. Without a target the finger is hidden and nothing below the overlay can be touched.
// Main thread only.
#pragma once

#include "base/event.h"
#include "engine/camera.h"
#include "engine/component.h"
#include "engine/event_subscription.h"
#include "engine/pointer_event.h"
#include "engine/rect_transform.h"
#include "engine/ref.h"
#include "engine/scene_object.h"
#include "engine/transform.h"

namespace Korvel {

class GuideFinger : public Engine::Component, public Engine::RaycastFilter {
 public:
  // The finger graphic, authored under the overlay; its local placement is its offset from
  // the target.
  Engine::Ref<Engine::Transform> Finger;
  // Raised with the click count after each click on the target.
  Event<int> OnValueChanged;

  // Makes `target` the one widget that can be touched, counting its clicks from 0; it must
  // carry a Button (clicks count) or else a Toggle (turning it on counts). Anything else logs
  // "GuideFinger target require Button/Toggle" at Error level and changes nothing. A previous
  // target stops being counted. The finger moves under the target keeping its local
  // placement, and shows.
  void SetTarget(Engine::Ref<Engine::RectTransform> target);
  // Back to no target: the count is 0, the target's clicks are no longer counted, the finger
  // returns under the overlay keeping its world placement, and hides. Nothing without a
  // target. A target that is destroyed is removed this way first, so the finger outlives it.
  void RemoveTarget();

  // Whether the overlay takes a pointer event at `screenPoint`: always without a target;
  // with one, only outside the target's rectangle (seen through `eventCamera`).
  bool IsRaycastLocationValid(Engine::Vector2 screenPoint, const Engine::Camera* eventCamera) const override;

  const Engine::Ref<Engine::RectTransform>& Target() const { return targetRectTransform_; }
  int ClickCount() const { return clickCount_; }

  void OnClick();
  void OnToggleValueChanged(bool isOn);

 protected:
  bool RequiresRectTransform() const override { return true; }
  void OnDestroy() override;

 private:
  void OnObjectDestroying(Engine::SceneObject& root);

  Engine::Ref<Engine::RectTransform> targetRectTransform_;
  // Takes back the subscription made on the current target.
  Engine::EventSubscription removeListener_;
  int clickCount_ = 0;
  Event<Engine::SceneObject&>::SubscriptionId destroyingSubscription_ = 0;
};

}  // namespace Korvel
