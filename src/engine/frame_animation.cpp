/*
 * Passes one time step to three engine-wide updates, each finishing before the next one starts.
 */
#include "engine/frame_animation.h"

#include "engine/animation.h"
#include "engine/particle_system.h"
#include "engine/tween.h"

namespace Engine::detail {

void AdvanceAnimation(float deltaTime) {
  Animation::AdvanceAll(deltaTime);
  ParticleSystem::AdvanceAll(deltaTime);
  Tween::AdvanceAll(deltaTime);
}

}  // namespace Engine::detail
