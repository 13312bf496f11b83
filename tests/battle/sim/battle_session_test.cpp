// The battle session inside a running world, as the game plays it: its battle scene loaded
// beside the game's own, moved on by the world's frames, it reports what BattleRun reports for
// the same chapter and seed; Close takes its scene away and leaves the game's; a fault ends the
// session, not the frame loop.
#include "battle/sim/battle_session.h"

#include <gtest/gtest.h>

#include <memory>

#include "battle/battle_fixture.h"
#include "battle/field/battle_controller.h"
#include "battle/sim/battle_content.h"
#include "battle/sim/battle_run.h"
#include "engine/runtime.h"
#include "engine/scene_manager.h"
#include "engine/scene_object.h"

namespace {

using BattleTest::Group;
using Json = nlohmann::ordered_json;

struct BattleSessionTest : ::testing::Test, BattleTest::BattleSetup {
  const Korvel::Testing::ScratchDirectory scratch{"korvel-battle-session"};
  std::unique_ptr<BattleTest::InstalledTables> tables;

  void SetUp() override {
    Battle::RegisterFieldComponents();
    BattleTest::WriteBattleCatalog(scratch.Path());
    monsters[0].MoveSpeed = 400;
    chapter.CrystalBlood = 3;
    groups = {Group(10, {"1,4,0,0.5"})};
  }
  void TearDown() override { tables.reset(); }

  void Install() {
    tables.reset();
    tables = std::make_unique<BattleTest::InstalledTables>(MakeTables());
  }

  Json Standalone(const Battle::BattleRunOptions& options) {
    Install();
    Battle::BattleRun run(scratch.Path(), 1, options);
    run.Run();
    return run.Report();
  }
};

// A game world that has been running a while, with a scene of its own.
struct GameWorld {
  explicit GameWorld(const std::filesystem::path& content) {
    Battle::OpenContentRoot(content);
    Engine::SceneManager::LoadScene("Game", Engine::LoadSceneMode::Single,
                                    [](Engine::Scene&) { Engine::SceneObject::Create("Menu"); });
    for (int frame = 0; frame < 30; ++frame) runtime.Step();
  }
  // Steps until the session is over; false when it did not end within `frames`.
  bool PlayOut(const Battle::BattleSession& session, int frames = 100000) {
    for (int frame = 0; frame < frames; ++frame) {
      if (session.Finished() || session.Fault()) return true;
      runtime.Step();
    }
    return false;
  }
  Engine::Runtime runtime;
};

TEST_F(BattleSessionTest, InARunningWorldItReportsWhatBattleRunReports) {
  Battle::BattleRunOptions options;
  options.seed = 7;
  const Json expected = Standalone(options);
  ASSERT_EQ(expected["result"], "lost");

  Install();
  GameWorld world(scratch.Path());
  const auto session = Battle::BattleSession::Open(1, options, Engine::LoadSceneMode::Additive);
  ASSERT_TRUE(world.PlayOut(*session));
  ASSERT_FALSE(session->Fault()) << session->FaultText();
  EXPECT_EQ(session->Report(), expected);

  session->Close();
  world.runtime.Step();
  EXPECT_TRUE(Engine::SceneManager::GetSceneByName("Game"));
  EXPECT_FALSE(Engine::SceneManager::GetSceneByName(Battle::kBattleScene));
}

TEST_F(BattleSessionTest, AFaultEndsTheSessionAndTheFramesGoOn) {
  groups = {Group(10, {"1,1,zero,0"})};
  Install();
  GameWorld world(scratch.Path());
  const auto session = Battle::BattleSession::Open(1, {}, Engine::LoadSceneMode::Additive);
  ASSERT_TRUE(world.PlayOut(*session));
  EXPECT_EQ(session->CurrentStage(), Battle::BattleSession::Stage::Failed);
  EXPECT_NE(session->FaultText().find("\"zero\" is not a number"), std::string::npos) << session->FaultText();
  world.runtime.Step();
  EXPECT_TRUE(Engine::SceneManager::GetSceneByName("Game"));
}

}  // namespace
