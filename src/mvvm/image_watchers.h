// The watchers of an image (their Target): its tint, its fill amount, its material by name,
// and its sprite loaded by address or by name in an atlas. Main thread only.
#pragma once

#include <string>

#include "assets/sprite_request.h"
#include "engine/color.h"
#include "engine/image.h"
#include "mvvm/component_watcher.h"
#include "mvvm/notify.h"

namespace Korvel::MVVM::Watcher {

// colour: the image's tint.
class ImageColorWatcher : public ComponentWatcher<Engine::Image>, public INotifyModelChanged<Engine::Color> {
 public:
  void OnValueChanged(Engine::Color color) override;
};

// float: the image's fill amount.
class ImageFillWatcher : public ComponentWatcher<Engine::Image>, public INotifyModelChanged<float> {
 public:
  void OnValueChanged(float amount) override;
};

// string: the material of that name from MaterialFinder.Instance; empty, or a name it does
// not know (logged as "Find material <name> failed" at Error level), resets the material to
// none.
class ImageMaterialWatcher : public ComponentWatcher<Engine::Image>, public INotifyModelChanged<std::string> {
 public:
  void OnValueChanged(std::string name) override;
};

// string: the sprite at that address, or with SpriteReference set, the sprite of that name in
// the atlas at the address SpriteReference. The old sprite stays until the new one arrives;
// the same value again loads nothing; an empty value takes the sprite off and disables the
// image. A failed load logs "<object path> load sprite <value> fail" at Error level and
// leaves the image as it was. A newer value drops the load still in flight, so a stale
// sprite never shows. Destroying the watcher releases what it loaded and hides the image.
class ImageSpriteWatcher : public ComponentWatcher<Engine::Image>, public INotifyModelChanged<std::string> {
 public:
  // The address of a sprite atlas whose sprites the values name; empty: values are sprite
  // addresses.
  std::string SpriteReference;

  void OnValueChanged(std::string value) override;

 protected:
  void OnDestroy() override;

 private:
  void OnSpriteLoaded(SpriteRequest::Delivery delivery);
  // Gives back what this watcher loaded; when `hide`, also takes the sprite off and disables
  // the image.
  void Release(bool hide);

  SpriteRequest handle_;
  std::string lastValue_;
};

}  // namespace Korvel::MVVM::Watcher
