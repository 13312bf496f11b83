/*
 * Carries bound values into an image: colour and fill amount go straight through, a material is
 * looked up by name, and a sprite arrives later through a request. A sprite value runs from
 * OnValueChanged through handle_.Load to OnSpriteLoaded, with lastValue_ holding the value last
 * requested. Release ends that cycle, both for an empty value and on destruction.
 */
#include "mvvm/image_watchers.h"

#include <utility>

#include "core/log.h"
#include "package/util.h"
#include "ui/material_finder.h"

namespace Korvel::MVVM::Watcher {

void ImageColorWatcher::OnValueChanged(Engine::Color color) {
  if (Target) Target->SetColor(color);
}

void ImageFillWatcher::OnValueChanged(float amount) {
  if (Target) Target->SetFillAmount(amount);
}

void ImageMaterialWatcher::OnValueChanged(std::string name) {
  if (!Target) return;
  if (name.empty()) {
    Target->SetMaterial(nullptr);
    return;
  }
  Engine::AssetPointer<Engine::Material> material;
  if (auto finder = MaterialFinder::Instance()) material = finder->Find(name);
  if (!material) Log::Errorf("Find material {0} failed", name);
  Target->SetMaterial(std::move(material));
}

void ImageSpriteWatcher::OnValueChanged(std::string value) {
  if (value.empty()) {
    Release(true);
    return;
  }
  if (value == lastValue_) return;
  lastValue_ = value;
  handle_.Load(this, SpriteReference, value, &ImageSpriteWatcher::OnSpriteLoaded);
}

void ImageSpriteWatcher::OnSpriteLoaded(SpriteRequest::Delivery delivery) {
  // Copied out first, because the delivery is moved into Accept and must not be read after that.
  Engine::AssetPointer<Engine::Sprite> sprite = delivery.sprite;
  const bool loaded = static_cast<bool>(sprite);
  if (!handle_.Accept(std::move(delivery))) {
    if (!loaded) Log::Errorf("{0} load sprite {1} fail", Util::GetFullPath(transform()), lastValue_);
    return;
  }
  if (!Target) return;
  Target->SetSprite(std::move(sprite));
  Target->SetEnabled(true);
}

void ImageSpriteWatcher::OnDestroy() { Release(true); }

void ImageSpriteWatcher::Release(bool hide) {
  handle_.Cancel();
  handle_.Release();
  // Forgetting the value lets the same sprite be requested again after an empty value.
  lastValue_.clear();
  if (hide && Target) {
    Target->SetSprite(nullptr);
    Target->SetEnabled(false);
  }
}

}  // namespace Korvel::MVVM::Watcher
