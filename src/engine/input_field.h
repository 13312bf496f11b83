// Text input fields. `TextInput` is what both kinds share: the text, a character limit (in
// characters, not bytes; 0 for none), a content type that filters typed characters, the
// label that shows the text and the placeholder shown while it is empty, and the focus.
// Selecting the field (a press on it, or ActivateInputField) focuses it; text typed while
// focused goes in character by character, each raising onValueChanged; the enter key or
// losing the selection ends the edit (onEndEdit). `InputField` is the plain field and
// `RichInputField` the rich-text one, which also raises onSubmit. Main thread only.
#pragma once

#include <string>

#include "base/event.h"
#include "engine/graphic.h"
#include "engine/ref.h"
#include "engine/selectable.h"
#include "engine/text.h"

namespace Engine {

enum class ContentType : int {
  Standard = 0,
  IntegerNumber = 1,  // digits, a leading minus
  DecimalNumber = 2,  // digits, a leading minus, one point
  Alphanumeric = 3,   // ASCII letters and digits
  Password = 4,       // anything, shown as '*'
  Pin = 5             // digits, shown as '*'
};

class TextInput : public Selectable, public TextEntryHandler {
 public:
  const std::string& GetText() const { return text_; }
  // Cut to the character limit; raises onValueChanged when the text changes.
  void SetText(std::string text) { Set(std::move(text), true); }
  void SetTextWithoutNotify(std::string text) { Set(std::move(text), false); }

  int CharacterLimit() const { return characterLimit_; }
  // Cuts the current text when it is longer.
  void SetCharacterLimit(int limit);
  ContentType GetContentType() const { return contentType_; }
  void SetContentType(ContentType type);

  // The label that shows the text and the graphic shown while it is empty.
  Ref<TextGraphic> textComponent;
  Ref<Graphic> placeholder;

  bool IsFocused() const { return focused_; }
  // Selects and focuses the field when usable.
  void ActivateInputField();
  // Ends the edit when focused: unfocuses and raises onEndEdit.
  void DeactivateInputField();

  // Typed characters; "\b" deletes the last character. Ignored unless focused and usable.
  void OnTextEntered(const std::string& typed) override;
  void OnSubmit() override;
  void OnSelect() override;
  void OnDeselect() override;

  Korvel::Event<std::string> onValueChanged;
  Korvel::Event<std::string> onEndEdit;

  // The number of characters (UTF-8 code points) in `text`.
  static int CharacterCount(const std::string& text);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  virtual void Submitted() {}

 private:
  void Set(std::string text, bool notify);
  bool Accepts(const std::string& character) const;
  void UpdateLabel();

  std::string text_;
  int characterLimit_ = 0;
  ContentType contentType_ = ContentType::Standard;
  bool focused_ = false;
};

class InputField : public TextInput {};

class RichInputField : public TextInput {
 public:
  // Raised with the text when the enter key ends the edit, before onEndEdit.
  Korvel::Event<std::string> onSubmit;

 protected:
  void Submitted() override { onSubmit.Invoke(GetText()); }
};

}  // namespace Engine
