// Image: a graphic that shows a sprite, tinted by its colour. A filled image shows only the
// fill amount (0–1) of itself, cut by its fill method; with preserveAspect the sprite keeps
// its proportions inside the rectangle. Nothing is drawn: the state is what a viewer shows.
// Main thread only.
#pragma once

#include <memory>

#include "engine/asset_types.h"
#include "engine/graphic.h"

namespace Engine {

enum class ImageType : int { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
enum class FillMethod : int { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };

class Image : public Graphic {
 public:
  const std::shared_ptr<const Sprite>& GetSprite() const { return sprite_; }
  // Marks the mesh out of date when the sprite changes.
  void SetSprite(std::shared_ptr<const Sprite> sprite);

  ImageType Type() const { return type_; }
  void SetType(ImageType type);
  FillMethod GetFillMethod() const { return fillMethod_; }
  void SetFillMethod(FillMethod method);
  float FillAmount() const { return fillAmount_; }
  // Clamped to 0–1.
  void SetFillAmount(float amount);
  // Which edge or corner the fill starts from (0: left, bottom or the first corner).
  int FillOrigin() const { return fillOrigin_; }
  void SetFillOrigin(int origin);
  bool FillClockwise() const { return fillClockwise_; }
  void SetFillClockwise(bool clockwise);
  bool PreserveAspect() const { return preserveAspect_; }
  void SetPreserveAspect(bool preserve);

  // Sizes the rectangle to the sprite's pixel size; nothing without a sprite.
  void SetNativeSize();

 protected:
  // A filled image cut horizontally or vertically submits only the filled part.
  void OnPopulateMesh(VertexHelper& mesh) override;

 private:
  std::shared_ptr<const Sprite> sprite_;
  ImageType type_ = ImageType::Simple;
  FillMethod fillMethod_ = FillMethod::Radial360;
  float fillAmount_ = 1;
  int fillOrigin_ = 0;
  bool fillClockwise_ = true;
  bool preserveAspect_ = false;
};

}  // namespace Engine
