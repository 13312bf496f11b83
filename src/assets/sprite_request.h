// SpriteRequest: one sprite at a time from the main asset loader, for a component that shows
// it: the sprite at an address, or the sprite of a given name in the sprite atlas at an
// address. A new Load (or Cancel) releases the request still in flight, whose result is then
// never delivered, so a slow load never shows after a newer one. The sprite accepted last is
// held (its request keeps the asset loaded) until the next one is accepted or Release is
// called; destroying the SpriteRequest releases both. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/asset_loader.h"
#include "engine/asset_types.h"

namespace Korvel {

class SpriteRequest {
 public:
  using SpritePointer = std::shared_ptr<const Engine::Sprite>;
  using SpriteHandle = Engine::AssetHandle<Engine::AssetPointer<Engine::Sprite>>;
  using AtlasHandle = Engine::AssetHandle<Engine::AssetPointer<Engine::SpriteAtlas>>;

  // What a finished load hands its owner: the sprite, or none and the reason.
  struct Delivery {
    std::uint64_t generation = 0;
    SpritePointer sprite;
    std::string error;
    std::function<void()> release;
  };

  SpriteRequest() = default;
  ~SpriteRequest();
  SpriteRequest(const SpriteRequest&) = delete;
  SpriteRequest& operator=(const SpriteRequest&) = delete;

  // Loads the sprite named `name` in the atlas at `atlas`, or, with an empty `atlas`, the
  // sprite at the address `name`. `owner`'s `done` receives the delivery while the owner
  // lives, and passes it to Accept.
  template <typename Owner>
  void Load(Owner* owner, const std::string& atlas, const std::string& name, void (Owner::*done)(Delivery)) {
    Cancel();
    const std::uint64_t generation = ++generation_;
    if (atlas.empty()) {
      SpriteHandle handle = Engine::AssetLoader::Main().LoadAssetAsync<Engine::Sprite>(name);
      pending_ = [handle]() mutable { handle.Release(); };
      handle.Completed().Add(owner, [done, generation](Owner& self, const SpriteHandle& finished) {
        (self.*done)(FromSprite(finished, generation));
      });
    } else {
      AtlasHandle handle = Engine::AssetLoader::Main().LoadAssetAsync<Engine::SpriteAtlas>(atlas);
      pending_ = [handle]() mutable { handle.Release(); };
      handle.Completed().Add(owner, [done, generation, name](Owner& self, const AtlasHandle& finished) {
        (self.*done)(FromAtlas(finished, generation, name));
      });
    }
  }

  // Takes a delivery: true, with the sprite held before released and this one held, when it
  // answers the request in flight and brought a sprite; false otherwise (a failure leaves the
  // held sprite as it was; a delivery for a superseded request is released at once).
  bool Accept(Delivery delivery);

  // Releases the request in flight; its result is never delivered.
  void Cancel();
  // Releases the held sprite's request.
  void Release();
  bool Pending() const { return static_cast<bool>(pending_); }
  bool Holding() const { return static_cast<bool>(held_); }

 private:
  static Delivery FromSprite(const SpriteHandle& handle, std::uint64_t generation);
  static Delivery FromAtlas(const AtlasHandle& handle, std::uint64_t generation, const std::string& name);

  std::uint64_t generation_ = 0;
  std::function<void()> pending_;
  std::function<void()> held_;
};

}  // namespace Korvel
