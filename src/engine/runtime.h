// Runtime: the frame loop. One Runtime exists at a time; making one starts a fresh world
// (no scenes, no objects, clocks at zero); destroying it destroys every object with its
// OnDisable and OnDestroy. Step runs one rendered frame in this order:
//
//   1. the clocks advance (frame count, delta times)
//      scene unloads whose scenes are gone complete (SceneManager::UnloadSceneAsync)
//      asset loaders complete the requests made in earlier frames (AssetLoader::Update)
//      web requests advance without waiting; finished ones call back (WebRequest::PollAll)
//   2. Start of components that have not started
//   3. input: the next queued pointer change takes effect (Input) and the UI event system
//      sends its pointer events (EventSystem)
//   4. fixed steps: FixedUpdate on every active component, as many steps of FixedDeltaTime
//      as the scaled time accumulated allows
//   5. Update
//   6. delayed calls that are due (Component::Invoke)
//   7. routines whose wait is over
//   8. animation: animations, particle systems, tweens and animators advance by the frame's
//      scaled time; animators raise their animation events
//   9. LateUpdate
//  10. routines waiting for the end of the frame
//  11. deferred destruction (Object::Destroy), then cleanup
//  12. FrameEnded: work that moves on between frames (a battle session's stages)
//
// Headless runs step by a fixed frame time (default 1/60 s) as fast as they can; real-time
// runs sleep to the target frame rate (SetTargetFrameRate, else the frame time of their options)
// and measure the real frame time. Run stops at the end
// of the frame in which Platform::RequestQuit was called. Main thread only.
#pragma once

#include <cstdint>

#include "base/event.h"

namespace Engine {

struct RuntimeOptions {
  // Seconds per frame: the fixed frame time headless, the target frame time in real time.
  float frameDeltaTime = 1.0f / 60.0f;
  bool realTime = false;
};

class Runtime {
 public:
  // Throws std::logic_error when another Runtime exists.
  explicit Runtime(RuntimeOptions options = {});
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // One frame of the configured frame time (headless), or of the measured real time after
  // sleeping to the target rate (real time).
  void Step();
  // One frame of exactly `deltaTime` unscaled seconds, in either mode, without sleeping.
  void Step(float deltaTime);

  // Steps until quit is requested or `maxFrames` frames have run (0: no limit); then, when
  // quit was requested, runs Quit. Returns the number of frames run.
  std::int64_t Run(std::int64_t maxFrames = 0);
  // Steps until `seconds` of unscaled time have passed or quit is requested.
  std::int64_t RunFor(double seconds);
  // Calls OnApplicationQuit on every live component and saves changed preferences. Runs at
  // most once per Runtime.
  void Quit();

  const RuntimeOptions& Options() const { return options_; }
  // The live Runtime, or nullptr.
  static Runtime* Current();

  // The frame rate real-time runs pace themselves to, in frames per second; 0 (the default,
  // and again whenever a Runtime is made) keeps the frame time of the runtime's options.
  // Headless runs always step by their fixed frame time, so they stay reproducible. Throws
  // std::invalid_argument below 0.
  static void SetTargetFrameRate(int framesPerSecond);
  static int TargetFrameRate();

  // Raised when a Runtime is made, once the previous world is gone: keepers of process-wide
  // state about scene objects (the single-instance registries) start over with it.
  static inline Korvel::Event<> WorldReset;
  // Raised at the end of every frame, once its objects are destroyed; an exception from a
  // subscriber reaches the caller of Step.
  static inline Korvel::Event<> FrameEnded;

 private:
  RuntimeOptions options_;
  bool quitDone_ = false;
  double lastFrameWallTime_ = -1;
};

}  // namespace Engine
