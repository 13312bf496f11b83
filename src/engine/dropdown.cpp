/*
 * Keeps a chosen index within a list of options and mirrors that option in a caption label and
 * image. Value changes go through Set, which clamps, refreshes the caption and then raises the
 * event. Clicks toggle the open state, which ChooseOption needs before it accepts a pick.
 */
#include "engine/dropdown.h"

#include <algorithm>

namespace Engine {

void Dropdown::SetOptions(std::vector<OptionData> options) {
  options_ = std::move(options);
  // With value 4 and three new options the value becomes 2. Set returns early when the index is
  // unchanged, though the text behind it may differ, hence the separate refresh.
  SetValueWithoutNotify(value_);
  RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<OptionData>& options) {
  options_.insert(options_.end(), options.begin(), options.end());
  RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
  for (const auto& text : texts) options_.push_back({text, nullptr});
  RefreshShownValue();
}

void Dropdown::ClearOptions() {
  options_.clear();
  value_ = 0;
  RefreshShownValue();
}

void Dropdown::Set(int value, bool notify) {
  // With no options the upper bound is max(-1, 0) = 0, which keeps the clamp range valid.
  value = std::clamp(value, 0, std::max(static_cast<int>(options_.size()) - 1, 0));
  if (value == value_) return;
  value_ = value;
  RefreshShownValue();
  if (notify) onValueChanged.Invoke(value_);
}

void Dropdown::RefreshShownValue() {
  const bool chosen = value_ >= 0 && value_ < static_cast<int>(options_.size());
  // Without a chosen option an empty one is shown, which clears the caption and disables its
  // image.
  const OptionData shown = chosen ? options_[static_cast<std::size_t>(value_)] : OptionData{};
  if (captionText) captionText->SetText(shown.text);
  if (captionImage) {
    captionImage->SetSprite(shown.image);
    captionImage->SetEnabled(shown.image != nullptr);
  }
}

void Dropdown::Show() {
  if (IsUsable()) expanded_ = true;
}

void Dropdown::ChooseOption(int index) {
  if (!expanded_) return;
  // The list closes first, so onValueChanged listeners already see it collapsed.
  Hide();
  SetValue(index);
}

void Dropdown::OnPointerClick(PointerEvent&) {
  if (expanded_) {
    Hide();
  } else {
    Show();
  }
}

void Dropdown::OnDisable() {
  Selectable::OnDisable();
  Hide();
}

FieldValue FieldCodec<OptionData>::Parse(const CatalogJson& json, const FieldPlace& at) {
  if (json.is_string()) return {FieldValue::List{{json.get<std::string>()}, {}}};
  // The size test rejects unknown members: two are allowed with an image, otherwise one.
  const bool shaped = json.is_object() && json.contains("text") && json["text"].is_string() &&
                      json.size() == (json.contains("image") ? 2u : 1u);
  if (!shaped) at.Fail("expected a text or {\"text\": ..., \"image\": {\"asset\": ...}}");
  FieldValue image;
  if (json.contains("image")) {
    image = FieldCodec<std::shared_ptr<const Sprite>>::Parse(json["image"], at.Member("image"));
  }
  // Assign relies on this layout: text first, then the image, which stays a default FieldValue
  // when none was authored.
  return {FieldValue::List{{json["text"].get<std::string>()}, std::move(image)}};
}

void FieldCodec<OptionData>::Assign(OptionData& target, const FieldValue& value,
                                    FieldResolver& resolver) {
  const auto& parts = std::get<FieldValue::List>(value.data);
  target.text = std::get<std::string>(parts[0].data);
  FieldCodec<std::shared_ptr<const Sprite>>::Assign(target.image, parts[1], resolver);
}

}  // namespace Engine
