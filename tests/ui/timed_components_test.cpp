// HideSelf, DestroySelf and SelfDestruct: when each acts, at 60 frames a second.
#include <gmock/gmock.h>

#include "engine/asset_loader.h"
#include "engine/engine_fixture.h"
#include "engine/test_content_root.h"
#include "ui/destroy_self.h"
#include "ui/hide_self.h"
#include "ui/self_destruct.h"

namespace Korvel {
namespace {

using Engine::Testing::EngineTest;

class TimedComponentsTest : public EngineTest {};

TEST_F(TimedComponentsTest, HideSelfHidesTtlAfterEachEnabling) {
  auto object = Engine::SceneObject::Create("Toast");
  object->AddComponent<HideSelf>();  // ttl 2
  // At 60 frames a second a ttl of 2 lasts 120 frames: after 119 the object is still shown, and
  // the next one hides it.
  Step(119);
  EXPECT_TRUE(object->ActiveSelf());
  Step();  // 2 s
  EXPECT_FALSE(object->ActiveSelf());

  object->SetActive(true);
  Step(119);
  EXPECT_TRUE(object->ActiveSelf());
  Step();
  EXPECT_FALSE(object->ActiveSelf());
}

TEST_F(TimedComponentsTest, HideSelfShownAgainEarlyLastsAFullTtl) {
  auto object = Engine::SceneObject::Create("Toast");
  object->AddComponent<HideSelf>()->ttl = 1;
  Step(30);
  object->SetActive(false);  // hidden by someone else half-way
  object->SetActive(true);   // and shown again at 0.5 s
  // Ends at frame 89. The first showing's hide would have fallen due at frame 60, in the middle of
  // this run, while the second showing lasts from frame 30 to frame 90.
  Step(59);
  EXPECT_TRUE(object->ActiveSelf()) << "the first showing's hide must not cut the second short";
  Step();
  EXPECT_FALSE(object->ActiveSelf());
}

TEST_F(TimedComponentsTest, DestroySelfWithTheDefaultTtlGoesInTheNextFrame) {
  auto object = Engine::SceneObject::Create("Flash");
  object->AddComponent<DestroySelf>();
  EXPECT_TRUE(object);
  Step();
  EXPECT_FALSE(object);

  auto later = Engine::SceneObject::Create("Later");
  // The call is scheduled when the component is created, so a later ttl changes nothing;
  // templates set it before that.
  later->AddComponent<DestroySelf>()->ttl = 0.5f;
  Step();
  EXPECT_FALSE(later);
}

TEST_F(TimedComponentsTest, SelfDestructHandsLoaderInstancesBackAndDestroysOthers) {
  Engine::Testing::TestContentRoot content;
  content.Write("catalog.json", R"({ "templates": { "Effects/Spark": {} } })");
  auto& loader = Engine::AssetLoader::Main();
  loader.SetCatalog(Engine::AssetCatalog::LoadContentRoot(content.root()));
  auto spark = loader.InstantiateAsync("Effects/Spark");
  Step();
  ASSERT_TRUE(spark.Result());
  // The instance holds one reference on its template. The count returning to 0 below shows that
  // SelfDestruct handed the instance back to the loader.
  EXPECT_EQ(loader.ReferenceCount(Engine::AssetKind::Template, "Effects/Spark"), 1);
  spark.Result()->AddComponent<SelfDestruct>()->lifetime = 0;

  auto plain = Engine::SceneObject::Create("Plain");
  plain->AddComponent<SelfDestruct>();  // lifetime 2
  // Two frames are enough for a lifetime of 0, while Plain has used only 2 of its 120. The further
  // 120 frames below bring it to 122, past its end.
  Step(2);
  EXPECT_FALSE(spark.Result());
  EXPECT_EQ(loader.ReferenceCount(Engine::AssetKind::Template, "Effects/Spark"), 0);
  EXPECT_TRUE(plain);
  Step(120);
  EXPECT_FALSE(plain);
}

}  // namespace
}  // namespace Korvel
