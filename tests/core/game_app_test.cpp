// GameApp: restart through the launch scene (once for several requests, the survivors, the
// duplicate in the reloaded scene, a failed load) and quit.
#include <gmock/gmock.h>

#include "core/core_bind.h"
#include "core/game_app.h"
#include "core/update_manager.h"
#include "engine/asset_loader.h"
#include "engine/engine_fixture.h"
#include "engine/platform.h"
#include "engine/scene.h"
#include "engine/test_content_root.h"

namespace Korvel {
namespace {

using Engine::Testing::EngineTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr const char* kCatalog = R"({
  "scenes": {
    "Scenes/Launch": { "objects": [
      { "name": "Launcher", "components": [ { "type": "Korvel.GameApp",
                                              "fields": { "LaunchScene": "Scenes/Other" } } ] } ] }
  }
})";

class GameAppTest : public EngineTest {
 protected:
  GameAppTest() {
    RegisterCoreComponents();
    content.Write("catalog.json", kCatalog);
    Engine::AssetLoader::Main().SetCatalog(Engine::AssetCatalog::LoadContentRoot(content.root()));
    Engine::Platform::ClearQuitRequest();
    app = GameApp::Instance();
    app->LaunchScene = "Scenes/Launch";
    app->OnRestart.Add([this] { ++restarts; });
  }
  ~GameAppTest() override { Engine::Platform::ClearQuitRequest(); }

  std::vector<std::string> ErrorTexts() { return ConsoleTexts(Engine::ConsoleEntryKind::Error); }

  Engine::Testing::TestContentRoot content;
  Engine::Ref<GameApp> app;
  int restarts = 0;
};

TEST_F(GameAppTest, TwoRequestsInAFrameRestartOnceThroughTheLaunchScene) {
  auto doomed = Engine::SceneObject::Create("Old view");
  app->Restart();
  app->Restart();
  EXPECT_TRUE(app->RestartPending());
  EXPECT_EQ(restarts, 0);
  Step();  // the routine waits one frame, then raises OnRestart and requests the scene
  EXPECT_EQ(restarts, 1);
  Step(3);
  EXPECT_EQ(restarts, 1);
  EXPECT_FALSE(app->RestartPending());
  EXPECT_FALSE(doomed);
  ASSERT_EQ(Engine::SceneManager::SceneCount(), 1u);
  EXPECT_EQ(Engine::SceneManager::GetSceneAt(0).Name(), "Launch");

  // The launch scene's own GameApp lost to the surviving one and took its object with it.
  EXPECT_EQ(GameApp::Instance(), app);
  EXPECT_EQ(app->LaunchScene, "Scenes/Launch");
  EXPECT_FALSE(Engine::SceneObject::Find("Launcher"));
  EXPECT_THAT(ConsoleTexts(Engine::ConsoleEntryKind::Warning),
              ElementsAre(HasSubstr("Korvel.GameApp (Singleton) already exists")));

  // Once done, a new request restarts again.
  app->Restart();
  Step(3);
  EXPECT_EQ(restarts, 2);
}

TEST_F(GameAppTest, AFailedLoadLogsAndKeepsTheRestartPending) {
  app->LaunchScene = "Scenes/Missing";
  auto kept = Engine::SceneObject::Create("Current view");
  app->Restart();
  Step(3);
  EXPECT_EQ(restarts, 1);
  EXPECT_TRUE(app->RestartPending());
  EXPECT_TRUE(kept);
  EXPECT_THAT(ErrorTexts(), ElementsAre(HasSubstr("Load LaunchScene fail")));
  app->Restart();
  Step(3);
  EXPECT_EQ(restarts, 1);
}

TEST_F(GameAppTest, QuitAsksTheEngineAndOnQuitIsRaisedWhenTheAppQuits) {
  int quits = 0;
  app->OnQuit.Add([&] { ++quits; });
  app->Quit();
  EXPECT_TRUE(Engine::Platform::QuitRequested());
  EXPECT_EQ(quits, 0);
  EXPECT_EQ(runtime.Run(10), 0);  // already asked: no frame runs, the app quits
  EXPECT_EQ(quits, 1);
}

}  // namespace
}  // namespace Korvel
