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
#include "core/launch/install.h"
#include "core/log.h"
#include "engine/asset_loader.h"
#include "engine/camera.h"
#include "engine/component_registry.h"
#include "engine/physics.h"
#include "engine/platform.h"
#include "engine/random.h"
#include "engine/routine.h"
#include "engine/runtime.h"
#include "engine/time.h"

namespace KorvelDemo {
namespace {

using Korvel::Log;

// What the run did, for the closing line.
struct Totals {
  int spawned = 0;
  int missed = 0;
  int released = 0;
};
Totals totals;

// A number rounded to `places` decimals, for log lines a reader can scan.
std::string Rounded(double value, int places) {
  const double scale = std::pow(10.0, places);
  return Korvel::ToText(std::round(value * scale) / scale);
}

std::string Now() {
  return Korvel::Format("frame {0}, {1} s", Engine::Time::FrameCount(),
                        Rounded(Engine::Time::ScaledTimeAsDouble(), 3));
}

// Releases its object back to the asset loader `lifetime` seconds after it starts.
class Fade : public Engine::Component {
 public:
  float lifetime = 1;

 protected:
  void Start() override { StartRoutine(FadeOut()); }

 private:
  Engine::Routine FadeOut() {
    co_await Engine::WaitSeconds{lifetime};
    ++totals.released;
    Log::Infof("{0}: {1} faded after {2} s and goes back to the loader", Now(), Name(),
               Rounded(lifetime, 3));
    if (!Engine::AssetLoader::Main().ReleaseInstance(Engine::Ref(&sceneObject()))) {
      Engine::Object::Destroy(&sceneObject());
    }
  }
};

// Loads the templates under `effectsKey`, then every `interval` seconds casts a ray from a
// random screen point of `view` against the layers of `groundMask` and spawns the next
// template at the hit.
class Director : public Engine::Component {
 public:
  std::string effectsKey = "effects";
  float interval = 0.5f;
  std::int32_t groundMask = Engine::LayerMask::kAllLayers;
  Engine::Ref<Engine::Camera> view;

 protected:
  void Start() override {
    Log::Infof("{0}: {1} loads the templates under '{2}'", Now(), Name(), effectsKey);
    StartRoutine(Direct(Engine::AssetLoader::Main().LoadAssetsAsync<Engine::ObjectTemplate>(
        effectsKey)));
  }

 private:
  using Templates = Engine::AssetHandle<std::vector<Engine::AssetPointer<Engine::ObjectTemplate>>>;

  Engine::Routine Direct(Templates request) {
    co_await request;
    if (request.Status() != Engine::AsyncOperationStatus::Succeeded) {
      Log::Errorf("Load {0} failed: {1}", effectsKey, request.OperationException().message);
      co_return;
    }
    std::vector<std::string> addresses;
    for (const auto& loaded : request.Result()) addresses.push_back(loaded->address);
    Log::Infof("{0}: loaded {1} templates: {2}", Now(), addresses.size(),
               Korvel::JoinList(", ", addresses));
    if (addresses.empty()) co_return;
    for (std::size_t next = 0;; next = (next + 1) % addresses.size()) {
      co_await Engine::WaitSeconds{interval};
      SpawnAtRandomPoint(addresses[next]);
    }
  }

  void SpawnAtRandomPoint(const std::string& address) {
    if (!view) return;
    const Engine::Vector3 pointer{Engine::Random::Range(0.0f, static_cast<float>(view->PixelWidth())),
                                  Engine::Random::Range(0.0f, static_cast<float>(view->PixelHeight())),
                                  0};
    Engine::RaycastHit hit;
    if (!Engine::Physics::Raycast(view->ScreenPointToRay(pointer), hit,
                                  Engine::Physics::kInfinity, groundMask)) {
      ++totals.missed;
      Log::Infof("{0}: the ray from pixel ({1}, {2}) misses the ground", Now(),
                 static_cast<int>(pointer.x), static_cast<int>(pointer.y));
      return;
    }
    const Engine::Vector3 point = hit.point;
    const std::string ground = hit.collider->Name();
    auto spawn = Engine::AssetLoader::Main().InstantiateAsync(address);
    spawn.Completed().Add([point, ground](const auto& done) {
      if (done.Status() != Engine::AsyncOperationStatus::Succeeded) {
        Log::Errorf("Load {0} failed: {1}", done.Key(), done.OperationException().message);
        return;
      }
      ++totals.spawned;
      done.Result()->transform().SetPosition(point);
      Log::Infof("{0}: spawned {1} on {2} at ({3}, {4})", Now(), done.Result()->Name(), ground,
                 Rounded(point.x, 2), Rounded(point.z, 2));
    });
  }
};

}  // namespace

// The demo content's own components, which its catalog names beside the system's.
void RegisterDemoComponents() {
  Engine::ComponentRegistry::Register<Director>("KorvelDemo.Director")
      .Field("effectsKey", &Director::effectsKey)
      .Field("interval", &Director::interval)
      .Field("groundMask", &Director::groundMask)
      .Field("view", &Director::view);
  Engine::ComponentRegistry::Register<Fade>("KorvelDemo.Fade").Field("lifetime", &Fade::lifetime);
}

}  // namespace KorvelDemo

namespace korvel_cli {

void InstallSystem() {
  Korvel::InstallSystem();
  KorvelDemo::RegisterDemoComponents();
}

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
  const auto& totals = KorvelDemo::totals;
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
