/*
 * Brings a battle up without a player, in a fixed order: OpenContentRoot points the platform,
 * package loader and asset loader at one directory, LoadBattleScene loads the scene from there,
 * and LoadBattleMap fills the MapController that the scene provided. Loading is asynchronous, so
 * both loaders drive the runtime through StepUntil, which turns a load that never ends into a
 * BattleStageError.
 */
#include "battle/sim/battle_content.h"

#include "base/text.h"
#include "battle/field/map_controller.h"
#include "engine/asset_loader.h"
#include "engine/platform.h"
#include "package/package_loader.h"
#include "package/package_manifest.h"

namespace Battle {

void OpenContentRoot(const std::filesystem::path& content) {
  if (!std::filesystem::is_directory(content)) {
    throw BattleStageError("content root not found: " + content.string());
  }
  Engine::Platform::SetBuiltinDirectory(content);
  // Tables come from the content root's packages, verified against its manifest.
  Korvel::Package::PackageLoader::SetPackageRoot(content / "Packages");
  if (std::filesystem::exists(content / "Packages.manifest")) {
    Korvel::Package::PackageLoader::SetPackageManifest(
        Korvel::Package::PackageManifest::Load(content / "Packages.manifest"));
  }
  Engine::AssetLoader::Main().SetContentRoot(content);
}

void StepUntil(Engine::Runtime& runtime, const std::function<bool()>& done, const char* what,
               int frameLimit) {
  // The condition is tested before each step, so one that already holds costs no frame. The test
  // after the loop covers the outcome of the last permitted step.
  for (int frame = 0; frame < frameLimit; ++frame) {
    if (done()) return;
    runtime.Step();
  }
  if (!done()) {
    throw BattleStageError(Korvel::Format("{0} did not finish within {1} frames", what, frameLimit));
  }
}

MapController& LoadBattleScene(Engine::Runtime& runtime) {
  auto scene = Engine::AssetLoader::Main().LoadSceneAsync(kBattleScene);
  StepUntil(runtime, [&] { return scene.IsDone(); }, "loading the battle scene");
  // IsDone only tells that the operation ended, so its status is checked separately.
  if (scene.Status() != Engine::AsyncOperationStatus::Succeeded) {
    throw BattleStageError("the battle scene did not load: " + scene.OperationException().message);
  }
  runtime.Step();  // the scene's components run their first frame
  MapController* map = MapController::Instance.Get();
  if (map == nullptr) throw BattleStageError("the battle scene has no MapController");
  return *map;
}

void LoadBattleMap(Engine::Runtime& runtime, MapController& map, std::int32_t chapter) {
  map.LoadMap(chapter);
  // The count belongs to the main asset loader as a whole, so requests unrelated to the map delay
  // the return as well.
  StepUntil(runtime, [] { return Engine::AssetLoader::Main().PendingCount() == 0; }, "loading the map");
  runtime.Step();  // late subscribers and the cells' first frame
}

}  // namespace Battle
