// InvertActiveWatcher and InvertedActiveWatcher, two watchers with the same behaviour: a
// bool shows the watcher's own scene object when true and hides it when false, and gives
// InvertObject the opposite state. Main thread only.
#pragma once

#include "engine/ref.h"
#include "engine/scene_object.h"
#include "mvvm/notify.h"
#include "mvvm/view_watcher.h"

namespace Korvel::MVVM {

namespace detail {

class InvertActive : public ViewWatcher, public INotifyModelChanged<bool> {
 public:
  Engine::Ref<Engine::SceneObject> InvertObject;

  void OnValueChanged(bool value) override;
};

}  // namespace detail

class InvertActiveWatcher final : public detail::InvertActive {};
class InvertedActiveWatcher final : public detail::InvertActive {};

}  // namespace Korvel::MVVM
