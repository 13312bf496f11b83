// The watchers of a localized label (their Target, a LocalizedText): one sets its key, or its
// key and arguments from a list; the other sets its arguments. Main thread only.
#pragma once

#include <string>

#include "locale/localized_text.h"
#include "mvvm/component_watcher.h"
#include "mvvm/notify.h"

namespace Korvel::MVVM::Watcher {

// string: the label's key. table: none or empty changes nothing; one element is the key; more
// are the key then the arguments, shown with one refresh.
class LocalizedTextWatcher : public ComponentWatcher<Locale::LocalizedText>,
                             public INotifyModelChanged<std::string>,
                             public INotifyModelChanged<ListValue> {
 public:
  void OnValueChanged(std::string key) override;
  void OnValueChanged(ListValue keyAndArgs) override;
};

// The label's arguments, shown at once: an int (in decimal) or a string as the one argument,
// or a table's elements in order (none changes nothing).
class LocalizedTextArgsWatcher : public ComponentWatcher<Locale::LocalizedText>,
                                 public INotifyModelChanged<int>,
                                 public INotifyModelChanged<std::string>,
                                 public INotifyModelChanged<ListValue> {
 public:
  void OnValueChanged(int arg) override;
  void OnValueChanged(std::string arg) override;
  void OnValueChanged(ListValue args) override;
};

}  // namespace Korvel::MVVM::Watcher
