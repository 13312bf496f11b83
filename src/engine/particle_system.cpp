/*
 * Models a particle system as timers, with no single particles. Play, Stop, Pause and Clear change
 * the state of one system or its whole subtree, and AdvanceAll then steps the enabled systems
 * through a list joined in OnEnable and left in OnDisable. While emitting past the start delay,
 * particleTime_ is held at startLifetime; once emission ends it runs down to zero, which finishes
 * the playback.
 */
#include "engine/particle_system.h"

#include <algorithm>
#include <cmath>

#include "engine/live_list.h"

namespace Engine {

void ParticleSystem::ForSelfAndChildren(bool withChildren,
                                        const std::function<void(ParticleSystem&)>& act) {
  if (!withChildren) {
    act(*this);
    return;
  }
  // Includes this system, which comes first.
  for (const auto& system : sceneObject().GetComponentsInChildren<ParticleSystem>()) {
    if (system) act(*system);
  }
}

void ParticleSystem::Play(bool withChildren) {
  ForSelfAndChildren(withChildren, [](ParticleSystem& system) {
    // A playing system only resumes, keeping elapsed_; a fresh start resets it.
    if (system.playing_) {
      system.paused_ = false;
      return;
    }
    system.playing_ = true;
    system.paused_ = false;
    system.emitting_ = true;
    system.elapsed_ = 0;
  });
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior behavior) {
  ForSelfAndChildren(withChildren, [behavior](ParticleSystem& system) {
    system.playing_ = false;
    system.paused_ = false;
    system.emitting_ = false;
    system.elapsed_ = 0;
    if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) system.particleTime_ = 0;
  });
}

void ParticleSystem::Pause(bool withChildren) {
  ForSelfAndChildren(withChildren, [](ParticleSystem& system) {
    if (system.playing_) system.paused_ = true;
  });
}

void ParticleSystem::Clear(bool withChildren) {
  ForSelfAndChildren(withChildren, [](ParticleSystem& system) { system.particleTime_ = 0; });
}

bool ParticleSystem::IsAlive(bool withChildren) const {
  if (!withChildren) return playing_ || particleTime_ > 0;
  const auto systems = sceneObject().GetComponentsInChildren<ParticleSystem>();
  return std::any_of(systems.begin(), systems.end(),
                     [](const Ref<ParticleSystem>& system) { return system->IsAlive(false); });
}

float ParticleSystem::time() const {
  const float cycle = elapsed_ - startDelay;
  if (!playing_ || cycle <= 0 || duration <= 0) return 0;
  // The last step can overshoot the end, so the value is capped at duration.
  if (!loop) return std::min(cycle, duration);
  // With startDelay 1, duration 2 and elapsed_ 6, cycle is 5 and the result 1.
  return std::fmod(cycle, duration);
}

void ParticleSystem::Advance(float deltaTime) {
  // Pause freezes only a playing system; after Stop the remaining particle time still runs out.
  if (playing_ && paused_) return;
  const float step = deltaTime * simulationSpeed;
  if (!isEmitting()) {
    particleTime_ = std::max(0.0f, particleTime_ - step);
    // A finished system that does not loop stops once its last particle has died.
    if (playing_ && particleTime_ <= 0) Stop(false);
    return;
  }
  elapsed_ += step;
  if (elapsed_ < startDelay) return;
  particleTime_ = startLifetime;
  if (!loop && elapsed_ >= startDelay + duration) emitting_ = false;
}

auto ParticleSystem::Advancing() -> detail::LiveList<ParticleSystem, &ParticleSystem::advancingSlot_>& {
  static detail::LiveList<ParticleSystem, &ParticleSystem::advancingSlot_> list;
  return list;
}

// The list holds raw pointers, so a dying system must leave it; Remove does nothing if OnDisable
// already took it out.
ParticleSystem::~ParticleSystem() { Advancing().Remove(*this); }

void ParticleSystem::AdvanceAll(float deltaTime) {
  Advancing().ForEach([deltaTime](ParticleSystem& system) { system.Advance(deltaTime); });
}

void ParticleSystem::OnEnable() {
  Advancing().Add(*this);
  if (playOnAwake) Play(false);
}

void ParticleSystem::OnDisable() {
  Advancing().Remove(*this);
  // Clears as well, because a system outside the list gets no more steps from AdvanceAll to run
  // its particle time down.
  Stop(false, ParticleSystemStopBehavior::StopEmittingAndClear);
}

}  // namespace Engine
