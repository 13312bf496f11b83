// The watchers of the tutorial's guide finger (their Target): one points it at a widget by
// scene path, the other reports the clicks counted on that widget. Main thread only.
#pragma once

#include <string>

#include "mvvm/component_watcher.h"
#include "mvvm/notify.h"
#include "ui/guide_finger.h"

namespace Korvel::MVVM::Watcher {

// string: the active scene object with that name or hierarchy path becomes the guide's
// target; empty removes the target. "<path> not found" or "<path> require RectTransform" is
// logged at Error level when there is no such object or it is no UI object.
class GuideFingerTargetWatcher : public ComponentWatcher<GuideFinger>, public INotifyModelChanged<std::string> {
 public:
  void OnValueChanged(std::string path) override;
};

// OnViewChanged(count) with the click count on the current target after each click.
class GuideFingerClickWatcher
    : public ListeningWatcher<GuideFinger, &GuideFinger::OnValueChanged, GuideFingerClickWatcher>,
      public INotifyViewChanged<int> {
 public:
  void OnWidgetEvent(int count) { NotifyViewChanged(count); }
};

}  // namespace Korvel::MVVM::Watcher
