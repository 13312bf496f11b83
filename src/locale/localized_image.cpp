/*
 * Turns a key into a sprite on the image beside it. Enabling, a new key and a language change lead
 * to Localize, which looks the key up and starts a sprite load; OnSpriteLoaded then shows the
 * result. The flag shouldRelease_ records that the shown sprite came from here, and ReleaseHeld
 * acts only when it is set.
 */
#include "locale/localized_image.h"

#include <utility>

#include "engine/owned_call.h"
#include "engine/scene_object.h"
#include "locale/localization.h"

namespace Korvel::MVVM::Watcher {

using Locale::Localization;

void LocalizedImage::SetKey(std::string key) {
  if (key == key_) return;
  key_ = std::move(key);
  if (Localization::Ready()) Localize();
}

void LocalizedImage::Awake() { image_ = sceneObject().GetComponent<Engine::Image>(); }

void LocalizedImage::OnEnable() {
  languageSubscription_ =
      Localization::OnLanguageChanged.Add(EventKey(this), Engine::OwnedCall(this, &LocalizedImage::Localize));
  // Catches up with a language loaded while this was disabled and not subscribed.
  if (Localization::Ready()) Localize();
}

void LocalizedImage::OnDisable() { Localization::OnLanguageChanged.Remove(languageSubscription_); }

void LocalizedImage::OnDestroy() {
  sprites_.Cancel();
  ReleaseHeld();
}

void LocalizedImage::Localize() {
  const std::optional<std::string> value = Localization::Get(key_);
  if (!value) {
    // Cancelled first, so a pending load cannot bring a sprite back after the image is cleared.
    sprites_.Cancel();
    ReleaseHeld();
    return;
  }
  sprites_.Load(this, Atlas, *value, &LocalizedImage::OnSpriteLoaded);
}

void LocalizedImage::OnSpriteLoaded(SpriteRequest::Delivery delivery) {
  // Copied out before the delivery is moved into Accept.
  Engine::AssetPointer<Engine::Sprite> sprite = delivery.sprite;
  // A failed load leaves the image as it is; accepting releases the sprite shown before.
  if (!sprites_.Accept(std::move(delivery))) return;
  if (image_) image_->SetSprite(std::move(sprite));
  shouldRelease_ = true;
}

void LocalizedImage::ReleaseHeld() {
  if (!shouldRelease_) return;
  if (image_) image_->SetSprite(nullptr);
  sprites_.Release();
  shouldRelease_ = false;
}

}  // namespace Korvel::MVVM::Watcher
