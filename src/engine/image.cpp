/*
 * Keeps the sprite and fill settings and cuts the quad down to the filled part. Setters only
 * request a rebuild, and only on a real change; OnPopulateMesh later reads all settings together,
 * so the order of setting them does not matter.
 */
#include "engine/image.h"

#include <algorithm>

#include "engine/rect_transform.h"

namespace Engine {

void Image::SetSprite(std::shared_ptr<const Sprite> sprite) {
  if (Change(sprite_, std::move(sprite))) SetAllDirty();
}

void Image::SetType(ImageType type) {
  if (Change(type_, type)) SetVerticesDirty();
}

void Image::SetFillMethod(FillMethod method) {
  if (Change(fillMethod_, method)) SetVerticesDirty();
}

void Image::SetFillAmount(float amount) {
  // Clamping comes before the comparison, so 1.5 on a full image becomes 1 and requests nothing.
  if (Change(fillAmount_, std::clamp(amount, 0.0f, 1.0f))) SetVerticesDirty();
}

void Image::SetFillOrigin(int origin) {
  if (Change(fillOrigin_, origin)) SetVerticesDirty();
}

void Image::SetFillClockwise(bool clockwise) {
  if (Change(fillClockwise_, clockwise)) SetVerticesDirty();
}

void Image::SetPreserveAspect(bool preserve) {
  if (Change(preserveAspect_, preserve)) SetVerticesDirty();
}

void Image::SetNativeSize() {
  auto* rect = dynamic_cast<RectTransform*>(&transform());
  if (!sprite_ || !rect) return;
  rect->SetSizeWithCurrentAnchors(0, sprite_->rect[2]);
  rect->SetSizeWithCurrentAnchors(1, sprite_->rect[3]);
  SetAllDirty();
}

void Image::OnPopulateMesh(VertexHelper& mesh) {
  const bool linear = fillMethod_ == FillMethod::Horizontal || fillMethod_ == FillMethod::Vertical;
  // Radial fills and the other image types submit the whole quad, whatever the fill amount.
  if (type_ != ImageType::Filled || !linear) {
    Graphic::OnPopulateMesh(mesh);
    return;
  }
  mesh.Clear();
  Rect rect = LocalRect();
  if (fillAmount_ <= 0) return;
  // Origin 0 fills from the left (bottom), 1 from the right (top).
  if (fillMethod_ == FillMethod::Horizontal) {
    const float width = rect.width * fillAmount_;
    // Shifts the left edge so the right one stays put: width 200 at 0.25 leaves 50 and moves x by
    // 150.
    if (fillOrigin_ == 1) rect.x += rect.width - width;
    rect.width = width;
  } else {
    const float height = rect.height * fillAmount_;
    if (fillOrigin_ == 1) rect.y += rect.height - height;
    rect.height = height;
  }
  AddQuad(mesh, rect);
}

}  // namespace Engine
