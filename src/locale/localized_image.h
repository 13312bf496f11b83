// LocalizedImage: keeps an image in step with the locale table. The value of its key names a
// sprite — its address, or its name in the sprite atlas at the address `Atlas` — which is
// loaded and shown on the image of its scene object, and loaded again after every language
// change while it is enabled. A key the table lacks takes the sprite off. A load still in
// flight when the key or the language changes is dropped, never shown. Only sprites this
// component loaded are ever released (not one set on the image in the editor). Main thread
// only.
#pragma once

#include <string>

#include "assets/sprite_request.h"
#include "base/event.h"
#include "engine/component.h"
#include "engine/image.h"
#include "engine/ref.h"

namespace Korvel::MVVM::Watcher {

class LocalizedImage : public Engine::Component {
 public:
  // The address of a sprite atlas whose sprites the values name; empty: values are sprite
  // addresses.
  std::string Atlas;

  const std::string& Key() const { return key_; }
  // A different key is stored and, with a table loaded, localized; the same key changes
  // nothing.
  void SetKey(std::string key);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void Localize();
  void OnSpriteLoaded(SpriteRequest::Delivery delivery);
  // Takes the sprite this component showed off the image and releases it.
  void ReleaseHeld();

  std::string key_;
  Engine::Ref<Engine::Image> image_;
  bool shouldRelease_ = false;
  SpriteRequest sprites_;
  Event<>::SubscriptionId languageSubscription_ = 0;
};

}  // namespace Korvel::MVVM::Watcher
