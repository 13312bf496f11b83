// LocalizedText: keeps a label in step with the locale table. It shows the value of its key,
// with its arguments filled into the value's placeholders, on the plain text label of its
// scene object (else the rich-text label there), and shows it again after every language
// change while it is enabled. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "base/event.h"
#include "engine/component.h"
#include "engine/ref.h"
#include "engine/text.h"

namespace Korvel::Locale {

class LocalizedText : public Engine::Component {
 public:
  const std::string& Key() const { return key_; }
  // A different key is stored and the label refreshed; the same key changes nothing.
  void SetKey(std::string key);
  const std::vector<std::string>& Args() const { return args_; }
  // Stores the arguments and refreshes the label.
  void SetArgs(std::vector<std::string> args);
  // Stores both and refreshes the label once.
  void Format(std::string key, std::vector<std::string> args);

  // The text the label is given for the current key and arguments, with a table loaded:
  // "[UNKNOWN]" for an empty key, "[<key>]" for a key the table lacks, the value with its
  // placeholders filled when there are arguments (a value they do not fit is shown in red,
  // "<color=red>value</color>", and the line "[Localize] Format Key=<key> With Args=[<args>]
  // Failed" is logged at Error level).
  std::string Localized() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  // Shows Localized() when a table is loaded; clears the label otherwise.
  void Refresh();
  Engine::TextGraphic* Label();

  std::string key_;
  std::vector<std::string> args_;
  Engine::Ref<Engine::TextGraphic> target_;
  Event<>::SubscriptionId languageSubscription_ = 0;
};

}  // namespace Korvel::Locale
