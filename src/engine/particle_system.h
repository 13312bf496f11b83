// ParticleSystem: an emitter of short-lived particles, kept as the state a viewer would show
// rather than as particles. A system plays for `duration` seconds (after `startDelay`),
// again and again when it loops; while it emits, its particles are alive, and they live on
// for `startLifetime` seconds after emission ends. Play, Stop, Pause and Clear act on the
// systems of the children too unless told otherwise. Systems advance in the engine's scaled
// time at the frame loop's animation step (engine/frame_animation.h) while enabled on an
// active object; deactivating one stops and clears it. Nothing is drawn. Main thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/component.h"
#include "engine/live_list.h"

namespace Engine {

enum class ParticleSystemStopBehavior : std::int32_t {
  StopEmittingAndClear = 0,  // particles vanish at once
  StopEmitting = 1,          // particles live out their lifetime
};

class ParticleSystem : public Component {
 public:
  // Seconds of one emission cycle.
  float duration = 5;
  bool loop = true;
  // Starts playing when the component is enabled.
  bool playOnAwake = true;
  // Seconds between Play and the first emission.
  float startDelay = 0;
  // Seconds a particle lives.
  float startLifetime = 5;
  // Rate of the system's own time: 2 plays twice as fast.
  float simulationSpeed = 1;

  void Play(bool withChildren = true);
  void Stop(bool withChildren = true,
            ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
  void Pause(bool withChildren = true);
  // Removes every particle; a system still emitting makes new ones on its next step.
  void Clear(bool withChildren = true);

  // Playing (paused or not) from Play until Stop, or until a system that does not loop has
  // finished emitting and its last particles have died.
  bool isPlaying() const { return playing_; }
  bool isPaused() const { return playing_ && paused_; }
  bool isStopped() const { return !playing_ && !IsAlive(false); }
  bool isEmitting() const { return playing_ && emitting_; }
  // Whether the system (with its children, unless told otherwise) is playing or still has
  // particles.
  bool IsAlive(bool withChildren = true) const;
  // Seconds into the current emission cycle, 0 .. duration.
  float time() const;

  // The frame loop's animation step: every enabled system advances by `deltaTime`.
  static void AdvanceAll(float deltaTime);

  ~ParticleSystem() override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Advance(float deltaTime);
  // Calls `act` on this system and, when asked, on every active system below it.
  void ForSelfAndChildren(bool withChildren, const std::function<void(ParticleSystem&)>& act);
  std::size_t advancingSlot_ = static_cast<std::size_t>(-1);  // place in Advancing()
  // The enabled systems, which the animation step advances.
  static detail::LiveList<ParticleSystem, &ParticleSystem::advancingSlot_>& Advancing();

  bool playing_ = false;
  bool paused_ = false;
  bool emitting_ = false;
  float elapsed_ = 0;       // system time since Play, start delay included
  float particleTime_ = 0;  // seconds until the last particle dies
};

}  // namespace Engine
