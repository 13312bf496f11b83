// Dropdown: a list of options (text and image), one of which is chosen (`value`, an index).
// The caption label and image show the chosen option after RefreshShownValue, which setting
// the value does too. A press opens the list (IsExpanded) and ChooseOption picks from it.
// Nothing is drawn and no item objects are made. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/event.h"
#include "engine/asset_types.h"
#include "engine/field_codec.h"
#include "engine/image.h"
#include "engine/ref.h"
#include "engine/selectable.h"
#include "engine/text.h"

namespace Engine {

struct OptionData {
  std::string text;
  std::shared_ptr<const Sprite> image;
};

class Dropdown : public Selectable, public PointerClickHandler {
 public:
  std::vector<OptionData>& Options() { return options_; }
  const std::vector<OptionData>& Options() const { return options_; }
  // Replaces the options (the value is kept within them, without notice).
  void SetOptions(std::vector<OptionData> options);
  void AddOptions(const std::vector<OptionData>& options);
  void AddOptions(const std::vector<std::string>& texts);
  // Removes every option; the value becomes 0 without notice.
  void ClearOptions();

  int Value() const { return value_; }
  // Kept within the options (0 when there are none); raises onValueChanged on a change.
  void SetValue(int value) { Set(value, true); }
  void SetValueWithoutNotify(int value) { Set(value, false); }

  // Writes the chosen option's text and image to the caption.
  void RefreshShownValue();
  Ref<TextGraphic> captionText;
  Ref<Image> captionImage;

  bool IsExpanded() const { return expanded_; }
  void Show();
  void Hide() { expanded_ = false; }
  // Chooses an option from the open list and closes it.
  void ChooseOption(int index);

  void OnPointerClick(PointerEvent& event) override;

  Korvel::Event<int> onValueChanged;

 protected:
  void OnEnable() override { RefreshShownValue(); }
  void OnDisable() override;

 private:
  void Set(int value, bool notify);

  std::vector<OptionData> options_;
  int value_ = 0;
  bool expanded_ = false;
};

// An option is authored as its text, or as {"text": ..., "image": {"asset": sprite address}}.
template <>
struct FieldCodec<OptionData> {
  static FieldValue Parse(const CatalogJson& json, const FieldPlace& at);
  static void Assign(OptionData& target, const FieldValue& value, FieldResolver& resolver);
};

}  // namespace Engine
