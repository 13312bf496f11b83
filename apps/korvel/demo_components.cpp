/*
 * Spawns effects onto the ground of the demo scene and takes them away again, and holds the
 * one-time setup that makes this possible. Director loads a set of templates, then at a fixed
 * interval sends a ray through a random pixel and instantiates the next template where it hits.
 * Fade, on an object of its own, waits out its lifetime and gives that object back to the loader.
 * Both add to the counters behind Totals(). InstallSystem has to run before content that names
 * these components is loaded, since it registers them along with the system's own.
 */
#include "demo_components.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/text.h"
#include "battle/sim/battle_sim_bind.h"
#include "command.h"
#include "core/launch/install.h"
#include "core/log.h"
#include "engine/asset_loader.h"
#include "engine/camera.h"
#include "engine/component_registry.h"
#include "engine/physics.h"
#include "engine/random.h"
#include "engine/routine.h"
#include "engine/time.h"
#include "lua/lua_environment.h"
#include "lua/lua_manager.h"

namespace KorvelDemo {

// The static is built on the first call and shared by all callers; its counters are plain integers
// without a lock.
DemoTotals& Totals() {
  static DemoTotals totals;
  return totals;
}

// Scales, rounds to a whole number and scales back: 3.14159 with 2 places becomes 314.159, then
// 314, then 3.14. Halves round away from zero, so -0.125 gives -0.13.
std::string Rounded(double value, int places) {
  const double scale = std::pow(10.0, places);
  return Korvel::ToText(std::round(value * scale) / scale);
}

namespace {

using Korvel::Log;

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
    // Counted before the release, so the total includes objects that end up destroyed below
    // instead.
    ++Totals().released;
    Log::Infof("{0}: {1} faded after {2} s and goes back to the loader", Now(), Name(),
               Rounded(lifetime, 3));
    // A false result means the loader did not take the instance back, so the object is destroyed
    // directly and does not stay in the scene.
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
    // The load begins here, and the routine keeps the handle as its own parameter, so the request
    // stays reachable across its waits.
    StartRoutine(Direct(Engine::AssetLoader::Main().LoadAssetsAsync<Engine::ObjectTemplate>(
        effectsKey)));
  }

 private:
  using Templates = Engine::AssetHandle<std::vector<Engine::AssetPointer<Engine::ObjectTemplate>>>;

  Engine::Routine Direct(Templates request) {
    co_await request;
    // The wait also ends when the load fails, so the status is checked before the result is
    // touched.
    if (request.Status() != Engine::AsyncOperationStatus::Succeeded) {
      Log::Errorf("Load {0} failed: {1}", effectsKey, request.OperationException().message);
      co_return;
    }
    std::vector<std::string> addresses;
    for (const auto& loaded : request.Result()) addresses.push_back(loaded->address);
    Log::Infof("{0}: loaded {1} templates: {2}", Now(), addresses.size(),
               Korvel::JoinList(", ", addresses));
    // With no templates the loop below would take a remainder by zero.
    if (addresses.empty()) co_return;
    // Takes the addresses in turn, 0, 1, 2, 0 and so on for three templates, with no end of its
    // own. The wait comes first, so the first spawn is one interval after the load.
    for (std::size_t next = 0;; next = (next + 1) % addresses.size()) {
      co_await Engine::WaitSeconds{interval};
      SpawnAtRandomPoint(addresses[next]);
    }
  }

  void SpawnAtRandomPoint(const std::string& address) {
    // Without a camera the turn passes uncounted, neither as a miss nor as a spawn.
    if (!view) return;
    const Engine::Vector3 pointer{Engine::Random::Range(0.0f, static_cast<float>(view->PixelWidth())),
                                  Engine::Random::Range(0.0f, static_cast<float>(view->PixelHeight())),
                                  0};
    Engine::RaycastHit hit;
    if (!Engine::Physics::Raycast(view->ScreenPointToRay(pointer), hit,
                                  Engine::Physics::kInfinity, groundMask)) {
      ++Totals().missed;
      Log::Infof("{0}: the ray from pixel ({1}, {2}) misses the ground", Now(),
                 static_cast<int>(pointer.x), static_cast<int>(pointer.y));
      return;
    }
    const Engine::Vector3 point = hit.point;
    // Point and name are copied because the instantiation may complete in a later frame, when the
    // hit and its collider may be gone.
    const std::string ground = hit.collider->Name();
    auto spawn = Engine::AssetLoader::Main().InstantiateAsync(address);
    spawn.Completed().Add([point, ground](const auto& done) {
      if (done.Status() != Engine::AsyncOperationStatus::Succeeded) {
        Log::Errorf("Load {0} failed: {1}", done.Key(), done.OperationException().message);
        return;
      }
      // Only a finished instantiation counts, so a failed one appears in neither `spawned` nor
      // `missed`.
      ++Totals().spawned;
      done.Result()->transform().SetPosition(point);
      Log::Infof("{0}: spawned {1} on {2} at ({3}, {4})", Now(), done.Result()->Name(), ground,
                 Rounded(point.x, 2), Rounded(point.z, 2));
    });
  }
};

}  // namespace

void RegisterDemoComponents() {
  // The quoted names are separate from the C++ ones: renaming a member leaves its registered name
  // as it was, and changing a string changes the name content has to use.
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
  // Later calls return at once; without the flag each would add the battle binding to the
  // environment setups again.
  static bool installed = false;
  if (installed) return;
  installed = true;
  Korvel::InstallSystem();
  KorvelDemo::RegisterDemoComponents();
  // The game's scripts play their battles through the battle session.
  Korvel::LuaManager::AddEnvironmentSetup(
      [](Korvel::LuaEnvironment& environment) { Battle::BindBattleSim(environment.L()); });
}

}  // namespace korvel_cli
