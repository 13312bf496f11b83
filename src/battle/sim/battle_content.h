// The headless stage of a battle: a content root opened as the game opens its built-in one
// (packages verified against their manifest, the asset catalog), the battle scene loaded
// from it, and frames stepped until a condition holds. Shared by the battle runner and the
// map viewer. Main thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "engine/runtime.h"

namespace Battle {

class MapController;

// A fault of the stage: a content root, scene or map that does not load.
class BattleStageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The battle scene of a content root's asset catalog.
inline constexpr const char* kBattleScene = "Scenes/Battle";

// Makes `content` the built-in directory, the package root (verified against its manifest
// when it has one) and the asset loader's content root. Throws BattleStageError when it is
// not a directory.
void OpenContentRoot(const std::filesystem::path& content);

// Steps `runtime` until `done` holds, at most `frameLimit` frames; throws BattleStageError
// naming `what` when it does not.
void StepUntil(Engine::Runtime& runtime, const std::function<bool()>& done, const char* what,
               int frameLimit = 600);

// Loads the battle scene, runs its first frame and returns its MapController; throws
// BattleStageError when the scene does not load or has no MapController.
MapController& LoadBattleScene(Engine::Runtime& runtime);

// Loads chapter `chapter`'s map and runs frames until its requests have completed.
void LoadBattleMap(Engine::Runtime& runtime, MapController& map, std::int32_t chapter);

}  // namespace Battle
