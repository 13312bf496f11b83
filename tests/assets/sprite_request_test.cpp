// One sprite at a time: by address or by name in an atlas, the held sprite released when the
// next arrives, a request in flight superseded without ever being delivered, failures, and an
// owner that goes before its load finishes.
#include "assets/sprite_request.h"

#include <gmock/gmock.h>

#include "engine/engine_fixture.h"
#include "engine/test_content_root.h"

namespace Korvel {
namespace {

using Engine::AssetKind;
using Engine::AssetLoader;
using ::testing::ElementsAre;

// Turns every delivery into a line of text, so a test can check how many arrived, in what order
// and with what outcome.
class SpriteUser : public Engine::Component {
 public:
  // With an empty atlas, the name is itself a sprite address; otherwise it names a sprite inside
  // that atlas. Passing this ties the request to the component's lifetime.
  void Show(const std::string& atlas, const std::string& name) {
    request.Load(this, atlas, name, &SpriteUser::OnLoaded);
  }
  void OnLoaded(SpriteRequest::Delivery delivery) {
    // The error is copied first because the delivery is moved into Accept, after which its text
    // can no longer be relied on.
    const std::string error = delivery.error;
    shown.push_back(request.Accept(std::move(delivery)) ? "accepted" : "refused " + error);
  }
  SpriteRequest request;
  std::vector<std::string> shown;
};

class SpriteRequestTest : public Engine::Testing::EngineTest {
 protected:
  SpriteRequestTest() {
    content.Write("catalog.json", R"({
      "sprites": { "Icons/Gold": {}, "Icons/Wave": {} },
      "atlases": { "UI/Flags": { "sprites": ["en", "fr"] } }
    })");
    AssetLoader::Main().SetCatalog(Engine::AssetCatalog::LoadContentRoot(content.root()));
  }
  // The loader's reference counts show what a request really holds, independently of what the
  // request reports about itself.
  static int Count(AssetKind kind, const std::string& address) {
    return AssetLoader::Main().ReferenceCount(kind, address);
  }
  Engine::Testing::TestContentRoot content;
};

TEST_F(SpriteRequestTest, TheSpriteAcceptedLastIsHeldUntilTheNextArrives) {
  auto user = Engine::SceneObject::Create("Icon")->AddComponent<SpriteUser>();
  user->Show("", "Icons/Gold");
  EXPECT_TRUE(user->request.Pending());
  Step();
  EXPECT_THAT(user->shown, ElementsAre("accepted"));
  EXPECT_EQ(Count(AssetKind::Sprite, "Icons/Gold"), 1);

  user->Show("", "Icons/Wave");
  EXPECT_EQ(Count(AssetKind::Sprite, "Icons/Gold"), 1);  // still shown while the next loads
  Step();
  // The old sprite is given up when its successor is accepted, not when the successor is asked
  // for, so there is no gap with nothing to show.
  EXPECT_EQ(Count(AssetKind::Sprite, "Icons/Gold"), 0);
  EXPECT_EQ(Count(AssetKind::Sprite, "Icons/Wave"), 1);

  user->Show("UI/Flags", "fr");
  Step();
  // A sprite taken from an atlas is held through a reference to the atlas, so the count is looked
  // up under the atlas address.
  EXPECT_EQ(Count(AssetKind::SpriteAtlas, "UI/Flags"), 1);
  EXPECT_EQ(Count(AssetKind::Sprite, "Icons/Wave"), 0);
  user->request.Release();
  EXPECT_EQ(Count(AssetKind::SpriteAtlas, "UI/Flags"), 0);
  EXPECT_FALSE(user->request.Holding());
}

TEST_F(SpriteRequestTest, ANewerLoadSupersedesTheOneInFlight) {
  auto user = Engine::SceneObject::Create("Flag")->AddComponent<SpriteUser>();
  // Both calls fall in the same frame, so the first load is still in flight when the second
  // replaces it.
  user->Show("UI/Flags", "en");
  user->Show("", "Icons/Gold");
  Step(2);
  // Only the newer request was delivered; the older one never took a reference.
  EXPECT_THAT(user->shown, ElementsAre("accepted"));
  EXPECT_EQ(Count(AssetKind::SpriteAtlas, "UI/Flags"), 0);
  EXPECT_EQ(Count(AssetKind::Sprite, "Icons/Gold"), 1);
  user->request.Cancel();  // nothing in flight: harmless
  // Cancel concerns the load in flight and leaves the accepted sprite held; Release is what gives
  // that up.
  EXPECT_EQ(Count(AssetKind::Sprite, "Icons/Gold"), 1);
}

TEST_F(SpriteRequestTest, FailuresKeepTheHeldSprite) {
  auto user = Engine::SceneObject::Create("Icon")->AddComponent<SpriteUser>();
  user->Show("", "Icons/Gold");
  Step();
  user->Show("", "Icons/Nothing");
  Step();
  // This atlas exists but has no sprite "de". The atlas itself can load, so the failure must also
  // drop its reference, as the last count checks.
  user->Show("UI/Flags", "de");
  Step();
  ASSERT_EQ(user->shown.size(), 3u);
  EXPECT_THAT(user->shown[1], ::testing::HasSubstr("refused no sprite at key 'Icons/Nothing'"));
  EXPECT_EQ(user->shown[2], "refused no sprite 'de' in the atlas 'UI/Flags'");
  EXPECT_EQ(Count(AssetKind::Sprite, "Icons/Gold"), 1);
  EXPECT_EQ(Count(AssetKind::SpriteAtlas, "UI/Flags"), 0);
}

TEST_F(SpriteRequestTest, AnOwnerThatGoesFirstLeavesNothingLoaded) {
  auto user = Engine::SceneObject::Create("Icon")->AddComponent<SpriteUser>();
  user->Show("", "Icons/Gold");
  Step();
  user->Show("UI/Flags", "en");
  // At this point Gold is held and the atlas load is in flight. Both must end with the owner, and
  // the two steps leave time for a late completion to show up as a stray reference.
  Engine::Object::DestroyImmediate(&user->sceneObject());
  Step(2);
  EXPECT_EQ(Count(AssetKind::Sprite, "Icons/Gold"), 0);
  EXPECT_EQ(Count(AssetKind::SpriteAtlas, "UI/Flags"), 0);
}

}  // namespace
}  // namespace Korvel
