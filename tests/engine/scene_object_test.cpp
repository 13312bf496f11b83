// Scene objects' own settings: moving a whole tree to another layer.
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

}  // namespace
}  // namespace Engine::Testing
