/*
 * Settles finished sprite loads against the request that is current. FromSprite and FromAtlas turn
 * a finished handle into a Delivery, which the owner's callback passes to Accept. Accept then
 * keeps the delivery's release function in held_ or runs it.
 */
#include "assets/sprite_request.h"

#include <utility>

#include "base/text.h"

namespace Korvel {

SpriteRequest::~SpriteRequest() {
  Cancel();
  Release();
}

bool SpriteRequest::Accept(Delivery delivery) {
  // Each Load raises generation_, so after a second Load a delivery numbered 1 meets 2 and is
  // refused. Cancel leaves the number alone, which is why pending_ is tested too.
  if (delivery.generation != generation_ || !pending_) {
    if (delivery.release) delivery.release();
    return false;
  }
  // Dropped without being called: delivery.release takes over as the way to release this request.
  pending_ = nullptr;
  if (!delivery.sprite) {
    if (delivery.release) delivery.release();
    return false;
  }
  // Must come before the assignment, which would discard the old sprite's release function without
  // running it.
  Release();
  held_ = std::move(delivery.release);
  return true;
}

void SpriteRequest::Cancel() {
  if (auto pending = std::exchange(pending_, nullptr)) pending();
}

void SpriteRequest::Release() {
  if (auto held = std::exchange(held_, nullptr)) held();
}

SpriteRequest::Delivery SpriteRequest::FromSprite(const SpriteHandle& handle, std::uint64_t generation) {
  Delivery delivery{generation, handle.Result(), {}, [copy = handle]() mutable { copy.Release(); }};
  if (handle.Status() != Engine::AsyncOperationStatus::Succeeded) delivery.error = handle.OperationException().message;
  return delivery;
}

SpriteRequest::Delivery SpriteRequest::FromAtlas(const AtlasHandle& handle, std::uint64_t generation,
                                                 const std::string& name) {
  Delivery delivery{generation, nullptr, {}, [copy = handle]() mutable { copy.Release(); }};
  if (handle.Status() != Engine::AsyncOperationStatus::Succeeded) {
    delivery.error = handle.OperationException().message;
  } else if (const auto& atlas = handle.Result()) {
    delivery.sprite = atlas->GetSprite(name);
    if (!delivery.sprite) delivery.error = Format("no sprite '{0}' in the atlas '{1}'", name, handle.Key());
  }
  return delivery;
}

}  // namespace Korvel
