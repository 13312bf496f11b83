/*
 * Writes the localized value of a key to a label. The setters, enabling and a language change all
 * end in Refresh, which finds the label, builds the text with Localized and sets it. Arguments
 * that do not fit cost only a log line and red text, not an exception.
 */
#include "locale/localized_text.h"

#include <utility>

#include "core/log.h"
#include "engine/owned_call.h"
#include "engine/scene_object.h"
#include "locale/localization.h"

namespace Korvel::Locale {

void LocalizedText::SetKey(std::string key) {
  if (key == key_) return;
  key_ = std::move(key);
  Refresh();
}

void LocalizedText::SetArgs(std::vector<std::string> args) {
  args_ = std::move(args);
  Refresh();
}

void LocalizedText::Format(std::string key, std::vector<std::string> args) {
  key_ = std::move(key);
  args_ = std::move(args);
  Refresh();
}

std::string LocalizedText::Localized() const {
  if (key_.empty()) return "[UNKNOWN]";
  const std::optional<std::string> value = Localization::Get(key_);
  if (!value) return "[" + key_ + "]";
  // Without arguments the value is not formatted, so a "{0}" in it is shown as written.
  if (args_.empty()) return *value;
  if (std::optional<std::string> filled = TryFormatList(*value, args_)) return std::move(*filled);
  Log::Errorf("[Localize] Format Key={0} With Args=[{1}] Failed", key_, JoinList(", ", args_));
  return Korvel::Format("<color=red>{0}</color>", *value);
}

void LocalizedText::OnEnable() {
  languageSubscription_ =
      Localization::OnLanguageChanged.Add(EventKey(this), Engine::OwnedCall(this, &LocalizedText::Refresh));
  // Shows the text at once, since a language change while disabled was not heard.
  Refresh();
}

void LocalizedText::OnDisable() { Localization::OnLanguageChanged.Remove(languageSubscription_); }

void LocalizedText::Refresh() {
  Engine::TextGraphic* label = Label();
  if (label == nullptr) return;
  label->SetText(Localization::Ready() ? Localized() : std::string());
}

// The label is searched for on first need and then remembered. While none is found, each refresh
// searches again.
Engine::TextGraphic* LocalizedText::Label() {
  if (!target_) {
    if (auto text = sceneObject().GetComponent<Engine::Text>()) {
      target_ = text;
    } else if (auto rich = sceneObject().GetComponent<Engine::RichText>()) {
      target_ = rich;
    }
  }
  return target_.Get();
}

}  // namespace Korvel::Locale
