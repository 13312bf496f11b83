// ChildFinder and MaterialFinder: first match by exact name, none otherwise.
#include <gmock/gmock.h>

#include "engine/engine_fixture.h"
#include "ui/child_finder.h"
#include "ui/material_finder.h"

namespace Korvel {
namespace {

using Engine::Testing::EngineTest;

class FindersTest : public EngineTest {};

TEST_F(FindersTest, ChildFinderReturnsTheFirstEntryWithThatNameOrNone) {
  auto root = Engine::SceneObject::Create("Tabs");
  auto finder = root->AddComponent<ChildFinder>();
  // Runs parallel to finder->Children, so the checks can name an entry by index even though two
  // share the name Tab.
  std::vector<Engine::Ref<Engine::SceneObject>> children;
  for (const char* name : {"Tab", "Other", "Tab"}) {
    auto child = Engine::SceneObject::Create(name);
    child->transform().SetParent(&root->transform());
    finder->Children.push_back(Engine::Ref<Engine::Component>(&child->transform()));
    children.push_back(child);
  }
  EXPECT_EQ(finder->Find("Tab"), Engine::Ref<Engine::Component>(&children[0]->transform()));
  EXPECT_EQ(finder->Find("Other"), Engine::Ref<Engine::Component>(&children[1]->transform()));
  EXPECT_FALSE(finder->Find("tab"));
  EXPECT_FALSE(finder->Find("Missing"));

  // A destroyed entry is skipped rather than reached through.
  Engine::Object::Destroy(children[0]);
  // The step lets the destroy take effect. Nothing here removes slot 0 from Children, so the
  // search has to pass over the dead entry and go on to the second Tab, at index 2.
  Step();
  EXPECT_EQ(finder->Find("Tab"), Engine::Ref<Engine::Component>(&children[2]->transform()));
}

TEST_F(FindersTest, MaterialFinderIsASingleInstanceListOfMaterials) {
  auto glow = std::make_shared<Engine::Material>(Engine::Material{"Glow", {}});
  auto second = std::make_shared<Engine::Material>(Engine::Material{"Glow", {}});
  auto finder = MaterialFinder::Instance();
  ASSERT_TRUE(finder);
  EXPECT_EQ(finder->sceneObject().Name(), "Korvel.MaterialFinder (Singleton)");
  // The null in front must be skipped, not read for its name. Both materials are called Glow, so
  // the pointer comparison below tells whether the earlier one wins.
  finder->MaterialList = {nullptr, glow, second};
  EXPECT_EQ(finder->Find("Glow"), glow);
  EXPECT_EQ(finder->Find("glow"), nullptr);
}

}  // namespace
}  // namespace Korvel
