// NumberDanceWatcher: shows an int on the plain label of its scene object (else the rich-text
// label there) as a number text (1 234 567), counting towards each new value in at most
// MaxFadeCount steps, FPS steps a second. While the object is inactive a new value shows at
// once; a count cut short by deactivation jumps to its value when the watcher is enabled
// again. Main thread only.
#pragma once

#include "engine/ref.h"
#include "engine/routine.h"
#include "engine/text.h"
#include "mvvm/notify.h"
#include "mvvm/view_watcher.h"

namespace Korvel::MVVM::Watcher {

class NumberDanceWatcher : public ViewWatcher, public INotifyModelChanged<int> {
 public:
  int FPS = 20;
  int MaxFadeCount = 10;

  // The first value shows at once; a value equal to the one counted to changes nothing.
  void OnValueChanged(int value) override;

  // The value shown now.
  int CurrentValue() const { return currValue_; }
  int TargetValue() const { return targetValue_; }

 protected:
  void Awake() override;
  void OnEnable() override;

 private:
  Engine::Routine Count();
  void Show();

  Engine::Ref<Engine::TextGraphic> text_;
  int targetValue_ = 0;
  int currValue_ = 0;
  bool initialized_ = false;
  Engine::RoutineHandle counting_;
};

}  // namespace Korvel::MVVM::Watcher
