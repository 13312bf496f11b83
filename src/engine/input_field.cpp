/*
 * Edits a field one UTF-8 character at a time and keeps its label and placeholder in step. Typed
 * text, deletions and text set by code all pass through Set, which applies the limit and skips
 * equal text. Focus is separate state: selection turns it on, and submitting, deselecting or
 * disabling turns it off.
 */
#include "engine/input_field.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "engine/event_system.h"
#include "engine/scene_object.h"

namespace Engine {
namespace {

// The UTF-8 characters of `text`, each as its bytes.
std::vector<std::string> Characters(const std::string& text) {
  std::vector<std::string> characters;
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 1;
    // The lead byte gives the length: 0xC3 starts 2 bytes, 0xE2 starts 3. Lower values, stray
    // continuation bytes included, count as one character each.
    if (lead >= 0xF0) length = 4;
    else if (lead >= 0xE0) length = 3;
    else if (lead >= 0xC0) length = 2;
    // A sequence cut off at the end takes only the bytes that are left.
    length = std::min(length, text.size() - at);
    characters.push_back(text.substr(at, length));
    at += length;
  }
  return characters;
}

// The first `limit` characters of `text`.
std::string CutToLimit(const std::string& text, int limit) {
  if (limit <= 0) return text;
  std::string cut;
  int count = 0;
  for (const auto& character : Characters(text)) {
    if (count++ == limit) break;
    cut += character;
  }
  return cut;
}

bool IsDigit(const std::string& character) {
  return character.size() == 1 && std::isdigit(static_cast<unsigned char>(character[0]));
}

}  // namespace

int TextInput::CharacterCount(const std::string& text) {
  return static_cast<int>(Characters(text).size());
}

void TextInput::Set(std::string text, bool notify) {
  text = CutToLimit(text, characterLimit_);
  // Equal text stops here, so a listener that sets the same text again causes no further event.
  if (text == text_) return;
  text_ = std::move(text);
  UpdateLabel();
  // Raised last, so listeners find the new text stored and the label already updated.
  if (notify) onValueChanged.Invoke(text_);
}

void TextInput::SetCharacterLimit(int limit) {
  characterLimit_ = limit < 0 ? 0 : limit;
  // Sending the current text through Set applies the new limit; the event is raised only if
  // something was cut.
  Set(text_, true);
}

void TextInput::SetContentType(ContentType type) {
  contentType_ = type;
  UpdateLabel();
}

bool TextInput::Accepts(const std::string& character) const {
  const auto first = static_cast<unsigned char>(character[0]);
  // Control characters such as newline and tab are refused for every content type.
  if (character.size() == 1 && std::iscntrl(first)) return false;
  switch (contentType_) {
    case ContentType::Standard:
    case ContentType::Password: return true;
    case ContentType::Pin: return IsDigit(character);
    case ContentType::IntegerNumber:
      // Typed characters are only ever appended, so a minus is leading exactly when the text is
      // empty.
      return IsDigit(character) || (character == "-" && text_.empty());
    case ContentType::DecimalNumber:
      return IsDigit(character) || (character == "-" && text_.empty()) ||
             (character == "." && text_.find('.') == std::string::npos);
    case ContentType::Alphanumeric:
      return character.size() == 1 && std::isalnum(first);
  }
  return false;
}

void TextInput::OnTextEntered(const std::string& typed) {
  for (const auto& character : Characters(typed)) {
    // Checked for each character because an onValueChanged listener may unfocus or disable the
    // field midway; the rest is then dropped.
    if (!focused_ || !IsUsable()) return;
    if (character == "\b") {
      auto characters = Characters(text_);
      if (characters.empty()) continue;
      Set(text_.substr(0, text_.size() - characters.back().size()), true);
      continue;
    }
    // Skips rather than stops, so a later deletion still works: with limit 3, typing "abcd\be"
    // gives "abe".
    if (characterLimit_ > 0 && CharacterCount(text_) >= characterLimit_) continue;
    if (Accepts(character)) Set(text_ + character, true);
  }
}

void TextInput::OnSubmit() {
  if (!focused_) return;
  // Runs while the field is still focused. If a handler ends the edit itself, the next call finds
  // no focus and does nothing.
  Submitted();
  DeactivateInputField();
}

void TextInput::ActivateInputField() {
  if (!IsUsable()) return;
  focused_ = true;
  // OnSelect also leads here, so an object that is already selected is not selected again.
  if (EventSystem::CurrentSelectedGameObject().Get() != &sceneObject()) Select();
}

void TextInput::DeactivateInputField() {
  if (!focused_) return;
  // Cleared before the event, so a listener that calls this again returns at once and the edit
  // ends only once.
  focused_ = false;
  onEndEdit.Invoke(text_);
}

void TextInput::OnSelect() {
  Selectable::OnSelect();
  ActivateInputField();
}

void TextInput::OnDeselect() {
  Selectable::OnDeselect();
  DeactivateInputField();
}

void TextInput::OnEnable() { UpdateLabel(); }

// A field that goes away loses its focus quietly: no edit ends on its behalf.
void TextInput::OnDisable() {
  Selectable::OnDisable();
  focused_ = false;
}

void TextInput::UpdateLabel() {
  if (textComponent) {
    const bool masked = contentType_ == ContentType::Password || contentType_ == ContentType::Pin;
    // Masks by character, not byte: "né" is 3 bytes but shows two stars.
    textComponent->SetText(masked ? std::string(static_cast<std::size_t>(CharacterCount(text_)), '*')
                                  : text_);
  }
  if (placeholder) placeholder->SetEnabled(text_.empty());
}

}  // namespace Engine
