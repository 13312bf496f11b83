// Scene objects' own settings: moving a whole tree to another layer; objects moved out of a
// tree as its destruction begins outlive it.
#include <gmock/gmock.h>

#include <stdexcept>

#include "engine/box_collider.h"
#include "engine/physics.h"
#include "engine_fixture.h"

namespace Engine::Testing {
namespace {

class SceneObjectTest : public EngineTest {};

TEST_F(SceneObjectTest, SetLayerRecursivelyMovesTheWholeTreeOutOfARaysMask) {
  auto tower = SceneObject::Create("Tower");
  auto base = SceneObject::Create("base");
  auto hidden = SceneObject::Create("hidden");
  base->transform().SetParent(&tower->transform());
  hidden->transform().SetParent(&base->transform());
  hidden->SetActive(false);
  base->AddComponent<BoxCollider>()->size = {10, 10, 10};
  for (auto* object : {tower.Get(), base.Get(), hidden.Get()}) object->SetLayer(8);

  RaycastHit hit;
  constexpr std::int32_t kLayer8 = 1 << 8;
  ASSERT_TRUE(Physics::Raycast({0, 50, 0}, Vector3::down(), hit, 1000, kLayer8));

  tower->SetLayerRecursively(0);
  EXPECT_EQ(tower->Layer(), 0);
  EXPECT_EQ(base->Layer(), 0);
  EXPECT_EQ(hidden->Layer(), 0) << "inactive descendants move too";
  EXPECT_FALSE(Physics::Raycast({0, 50, 0}, Vector3::down(), hit, 1000, kLayer8));

  EXPECT_THROW(tower->SetLayerRecursively(32), std::out_of_range);
  EXPECT_EQ(base->Layer(), 0) << "a refused layer changes nothing";
}

TEST_F(SceneObjectTest, AnObjectMovedOutAsItsTreeStartsToGoOutlivesIt) {
  auto keeper = SceneObject::Create("Keeper");
  int raised = 0;
  const auto subscription = SceneObject::Destroying.Add([&](SceneObject& root) {
    ++raised;
    if (root.Name() == "Failing") throw std::runtime_error("handler failed");
    const std::vector<Transform*> children = root.transform().Children();
    for (Transform* child : children) {
      if (child->sceneObject().Name() == "Finger") child->SetParent(&keeper->transform());
    }
  });
  for (bool immediate : {false, true}) {
    auto target = SceneObject::Create("Target");
    auto finger = SceneObject::Create("Finger");
    auto other = SceneObject::Create("Other");
    finger->transform().SetParent(&target->transform());
    other->transform().SetParent(&target->transform());
    if (immediate) {
      Object::DestroyImmediate(target.Get());
    } else {
      Object::Destroy(target.Get());
      Step();
    }
    EXPECT_FALSE(target) << immediate;
    EXPECT_FALSE(other) << immediate;
    ASSERT_TRUE(finger) << immediate;
    EXPECT_EQ(finger->transform().Parent(), &keeper->transform());
  }
  EXPECT_EQ(raised, 2);
  // A failing handler is reported; the destruction goes on.
  auto failing = SceneObject::Create("Failing");
  Object::DestroyImmediate(failing.Get());
  EXPECT_FALSE(failing);
  EXPECT_THAT(ConsoleTexts(), ::testing::ElementsAre("Destroying of 'Failing' failed: handler failed"));
  SceneObject::Destroying.Remove(subscription);
}

}  // namespace
}  // namespace Engine::Testing
