// PanelActiveWatcher: shows a panel without deactivating it. True brings the object back to
// its authored place, on top of its siblings, and raises OnEnter; false raises OnLeave. The
// watcher itself listens to both: entering makes the panel visible, clickable and its script
// behaviour enabled; leaving makes it invisible and unclickable, disables its script
// behaviour, and moves it `offset` (two screen widths) to the right, out of view, while the
// object stays active. Main thread only.
#pragma once

#include "base/event.h"
#include "engine/vector.h"
#include "mvvm/notify.h"
#include "mvvm/view_watcher.h"

namespace Korvel::MVVM::Watcher {

class PanelActiveWatcher : public ViewWatcher, public INotifyModelChanged<bool> {
 public:
  // (2 × the screen width in pixels, 0, 0), taken when the class is first used.
  static Engine::Vector3 offset();

  Event<> OnEnter;
  Event<> OnLeave;

  void OnValueChanged(bool activeSelf) override;
  // Shows (true) or hides (false) the panel as described above; run through OnEnter and
  // OnLeave.
  void ActiveSelf(bool active);

 protected:
  void Awake() override;

 private:
  void Enter() { ActiveSelf(true); }
  void Leave() { ActiveSelf(false); }

  Engine::Vector3 originPosition_;
};

}  // namespace Korvel::MVVM::Watcher
