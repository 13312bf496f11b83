// korvel demo: the main job on the embedded demo content. It reads the content root's asset
// catalog, loads the demo scene through the asset loader and runs it headlessly at the fixed
// frame rate for a few seconds of game time, logging what runs: a director component that
// loads the effect templates by label, ray-casts from the camera onto the ground and spawns an
// effect at each hit, and effects that give themselves back to the loader when they fade.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/text.h"
#include "command.h"
#include "demo_components.h"
#include "core/log.h"
#include "engine/asset_loader.h"
#include "engine/platform.h"
#include "engine/random.h"
#include "engine/runtime.h"
#include "engine/time.h"

namespace korvel_cli {

namespace {

struct DemoOptions {
  std::string content = KORVEL_DEFAULT_CONTENT_ROOT;
  std::string scene = "Scenes/Demo";
  double seconds = 5;
  std::uint32_t seed = 0;
};

int RunDemo(const DemoOptions& options) {
  using Korvel::Log;
  if (!(options.seconds > 0)) throw UsageError("--seconds must be above 0");
  InstallSystem();
  Engine::Runtime runtime;
  Engine::Random::InitState(options.seed);
  Engine::Platform::SetBuiltinDirectory(options.content);
  Engine::AssetLoader& loader = Engine::AssetLoader::Main();
  loader.SetContentRoot(options.content);
  try {
    const auto& catalog = loader.Catalog();
    Log::Infof("demo: read {0} assets from {1} catalog files under {2}", catalog.entries().size(),
               catalog.files().size(), options.content);
  } catch (const Engine::CatalogError& error) {
    throw CommandError(error.what());
  }

  auto scene = loader.LoadSceneAsync(options.scene);
  scene.Completed().Add([&](const auto& done) {
    if (done.Status() != Engine::AsyncOperationStatus::Succeeded) return;
    Log::Infof("demo: scene '{0}' loaded with {1} root objects; running {2} s at {3} frames a "
               "second",
               done.Result().scene()->Name(), done.Result().scene()->RootCount(),
               KorvelDemo::Rounded(options.seconds, 3),
               std::lround(1.0 / runtime.Options().frameDeltaTime));
  });
  runtime.Step();
  if (scene.Status() != Engine::AsyncOperationStatus::Succeeded) {
    throw CommandError(Korvel::Format("Load {0} failed: {1}", options.scene,
                                      scene.OperationException().message));
  }

  const double remaining = options.seconds - Engine::Time::UnscaledTimeAsDouble();
  runtime.RunFor(remaining);
  runtime.Quit();
  const auto& totals = KorvelDemo::Totals();
  Log::Infof("demo: done after {0} frames and {1} s of game time: {2} spawned, {3} missed, "
             "{4} released",
             Engine::Time::FrameCount(), KorvelDemo::Rounded(Engine::Time::ScaledTimeAsDouble(), 3),
             totals.spawned, totals.missed, totals.released);
  return kExitOk;
}

CommandRegistration registration{
    "demo", "Run the demo scene of a content root headlessly and log what runs",
    [](CLI::App& app) -> CommandAction {
      auto options = std::make_shared<DemoOptions>();
      app.add_option("--content", options->content, "Content root (with assets/catalog.json)")
          ->capture_default_str();
      app.add_option("--scene", options->scene, "Address of the scene to run")
          ->capture_default_str();
      app.add_option("--seconds", options->seconds, "Seconds of game time to run")
          ->capture_default_str();
      app.add_option("--seed", options->seed, "Seed of the engine's random generator")
          ->capture_default_str();
      return [options] { return RunDemo(*options); };
    }};

}  // namespace
}  // namespace korvel_cli
