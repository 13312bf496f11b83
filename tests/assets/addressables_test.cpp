// The two front ends to the asset loader: handles returned at once, per-template callbacks,
// distinct instances, completion now or on a later frame, and the failure line.
#include <gmock/gmock.h>

#include "assets/addressable_manager.h"
#include "assets/addressables_loader.h"
#include "engine/engine_fixture.h"
#include "engine/scene.h"
#include "engine/test_content_root.h"

namespace Korvel {
namespace {

using Engine::AssetKind;
using Engine::AssetLoader;
using Engine::AsyncOperationStatus;
using Engine::Testing::EngineTest;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::IsEmpty;

// Neither template is given a name, yet the tests below read "Tank" and "Scout" as root names, the
// last part of each address. Both carry the label "units", so a load by that label yields two.
constexpr const char* kCatalog = R"({
  "materials": { "Glow": {} },
  "atlases": { "UI/Common": { "sprites": ["button"] } },
  "templates": {
    "Units/Tank": { "labels": ["units"], "position": [1, 2, 3] },
    "Units/Scout": { "labels": ["units"] }
  },
  "scenes": { "Scenes/Menu": { "objects": [ { "name": "Menu" } ] } }
})";

class AddressablesTest : public EngineTest {
 protected:
  // The catalog file has to be written before LoadContentRoot reads the folder. The completion
  // mode is set here so that a test can rely on nothing finishing before its first Step.
  AddressablesTest() {
    content.Write("catalog.json", kCatalog);
    Loader().SetCatalog(Engine::AssetCatalog::LoadContentRoot(content.root()));
    Loader().SetDefaultCompletion(Engine::AssetCompletion::NextFrame);
  }
  // The loader is reached through a static Main(), so a mode changed by one test would carry over
  // into the next. One test below does switch it.
  ~AddressablesTest() override {
    Loader().SetDefaultCompletion(Engine::AssetCompletion::NextFrame);
  }
  static AssetLoader& Loader() { return AssetLoader::Main(); }
  static std::vector<std::string> ErrorTexts() {
    return ConsoleTexts(Engine::ConsoleEntryKind::Error);
  }

  Engine::Testing::TestContentRoot content;
};

TEST_F(AddressablesTest, ManagerHandsBackHandlesThatCompleteOnALaterFrame) {
  auto atlas = AddressableManager::LoadSpriteAsync("UI/Common");
  auto material = AddressableManager::LoadMaterialAsync("Glow");
  auto tank = AddressableManager::LoadAssetAsync("Units/Tank");
  auto missing = AddressableManager::LoadAssetAsync("Units/Nothing");
  // Even the unknown key gives an unfinished handle; its failure shows up after the Step like the
  // successes.
  EXPECT_FALSE(atlas.IsDone() || material.IsDone() || tank.IsDone() || missing.IsDone());
  Step();
  EXPECT_EQ(atlas.Result()->GetSprite("button")->name, "button");
  EXPECT_EQ(material.Result()->name, "Glow");
  EXPECT_EQ(tank.Result()->root.name, "Tank");
  EXPECT_EQ(missing.Status(), AsyncOperationStatus::Failed);
  // Failures are the caller's to handle: nothing is logged.
  EXPECT_THAT(ErrorTexts(), IsEmpty());
}

TEST_F(AddressablesTest, ManagerListLoadCallsBackPerTemplateBeforeTheHandleCompletes) {
  std::vector<std::string> seen;
  // The handle is declared before the call because the callback captures it by reference. The
  // callback runs during Step, by which time the assignment has happened.
  AddressableManager::TemplateListHandle handle;
  handle = AddressableManager::LoadGameObjectsAsync("units", [&](const auto& item) {
    // Per-template callbacks come first, then completion. Code in them must not read the handle's
    // result, which is not ready yet.
    EXPECT_FALSE(handle.IsDone());
    seen.push_back(item->root.name);
  });
  bool completed = false;
  handle.Completed().Add([&](const auto& done) {
    completed = true;
    EXPECT_EQ(done.Result().size(), 2u);
  });
  Step();
  // The templates arrive in catalog order, not sorted by name, which would put Scout first.
  EXPECT_THAT(seen, ElementsAre("Tank", "Scout"));
  EXPECT_TRUE(completed);
}

TEST_F(AddressablesTest, ManagerPrefabsAreDistinctRootInstancesReleasedWithTheirTemplate) {
  auto first = AddressableManager::LoadPrefabAsync("Units/Tank");
  auto second = AddressableManager::LoadPrefabAsync("Units/Tank");
  Step();
  ASSERT_TRUE(first.Result() && second.Result());
  // Two loads of one address give two objects that share one template. The template is counted
  // once per instance, hence the 2 below.
  EXPECT_NE(first.Result(), second.Result());
  EXPECT_EQ(first.Result()->transform().Parent(), nullptr);
  EXPECT_EQ(first.Result()->transform().LocalPosition(), Engine::Vector3(1, 2, 3));
  EXPECT_EQ(Loader().ReferenceCount(AssetKind::Template, "Units/Tank"), 2);

  // Releasing an instance destroys it and gives back its own reference. After the next Step the
  // handle's result tests false and the count drops from 2 to 1, since the second instance still
  // holds the template.
  AddressablesLoader::ReleaseGameObject(first.Result());
  Step();
  EXPECT_FALSE(first.Result());
  EXPECT_EQ(Loader().ReferenceCount(AssetKind::Template, "Units/Tank"), 1);
}

TEST_F(AddressablesTest, LoaderCallsBackOnALaterFrameOrAtOnceForALoadedAsset) {
  std::vector<std::string> got;
  AddressablesLoader::LoadGameObjectAsync("Units/Tank",
                                          [&](const auto& item) { got.push_back(item->root.name); });
  // NextFrame mode is in force here, so the callback must not have run inside the call.
  EXPECT_THAT(got, IsEmpty());
  Step();
  EXPECT_THAT(got, ElementsAre("Tank"));

  // The template is held now; with at-once completion allowed the callback runs in the call.
  Loader().SetDefaultCompletion(Engine::AssetCompletion::AtOnceWhenLoaded);
  AddressablesLoader::LoadGameObjectAsync("Units/Tank",
                                          [&](const auto& item) { got.push_back(item->root.name); });
  // No Step comes between the call and this check: the second "Tank" can only have been added
  // during the call itself.
  EXPECT_THAT(got, ElementsAre("Tank", "Tank"));

  std::size_t listed = 0;
  // This form delivers the whole list in one callback, unlike the manager's list load, which calls
  // back per template.
  AddressablesLoader::LoadGameObjectsAsync("units", [&](const auto& list) { listed = list.size(); });
  Step();
  EXPECT_EQ(listed, 2u);
  // A missing callback is allowed.
  AddressablesLoader::LoadGameObjectAsync("Units/Scout", nullptr);
  Step();
  EXPECT_THAT(ErrorTexts(), IsEmpty());
}

TEST_F(AddressablesTest, LoaderFailureLogsTheKeyAndErrorAndNeverCallsBack) {
  // Both failing loads share this flag, so a callback from either one fails the test.
  bool called = false;
  AddressablesLoader::LoadGameObjectAsync("Units/Nothing", [&](const auto&) { called = true; });
  AddressablesLoader::LoadSceneAsync("Scenes/Nothing", Engine::LoadSceneMode::Additive,
                                     [&](const auto&) { called = true; });
  Step(2);
  EXPECT_FALSE(called);
  // The texts are taken before the manager's load below, which serves only to obtain the loader's
  // own message for the same key. That way the wording is not repeated in this test.
  auto errors = ErrorTexts();
  ASSERT_EQ(errors.size(), 2u);
  auto failure = AddressableManager::LoadAssetAsync("Units/Nothing");
  Step();
  const std::string expected =
      "Load Units/Nothing failed: " + failure.OperationException().message;
  // With an empty message, the expected ending would shrink to the fixed text and prove little
  // about the logged error.
  EXPECT_FALSE(failure.OperationException().message.empty());
  // Scene loads are served first (by priority), so the order is not fixed.
  EXPECT_THAT(errors, ::testing::UnorderedElementsAre(
                          EndsWith(expected), ::testing::HasSubstr("Load Scenes/Nothing failed: ")));
}

TEST_F(AddressablesTest, LoaderLoadsScenesSinglyOrAdditively) {
  // Starting from one known scene makes the counts below exact: 1 + 1 = 2 after the additive load,
  // then 1 after the single load.
  Engine::SceneManager::LoadScene("Current", Engine::LoadSceneMode::Single);
  std::string loaded;
  AddressablesLoader::LoadSceneAsync("Scenes/Menu", Engine::LoadSceneMode::Additive,
                                     [&](const Engine::SceneInstance& scene) {
                                       // The callback is given a scene that is already active, so
                                       // its objects can be used at once.
                                       EXPECT_TRUE(scene.IsActivated());
                                       loaded = scene.scene()->Name();
                                     });
  Step(2);
  EXPECT_EQ(loaded, "Menu");
  EXPECT_EQ(Engine::SceneManager::SceneCount(), 2u);
  EXPECT_TRUE(Engine::SceneObject::Find("Menu"));

  AddressablesLoader::LoadSceneAsync("Scenes/Menu", Engine::LoadSceneMode::Single, nullptr);
  Step(2);
  // The single load replaced both Current and the Menu scene added earlier; otherwise the count
  // would be 2 or 3.
  EXPECT_EQ(Engine::SceneManager::SceneCount(), 1u);
  EXPECT_FALSE(Engine::SceneManager::GetSceneByName("Current"));
}

}  // namespace
}  // namespace Korvel
