// Ray casts against box colliders with layer masks, layers by name, and camera projection.
#include <gmock/gmock.h>

#include "engine/box_collider.h"
#include "engine/camera.h"
#include "engine/screen.h"
#include "engine/layer_mask.h"
#include "engine/physics.h"
#include "engine_fixture.h"

namespace Engine::Testing {
namespace {

// Casts rays at boxes placed in a scene and checks what is hit, in which order and at what
// distance, then does the same with rays made from camera pixels. Hits are ordered by distance,
// and equal distances by when the colliders became active, so several tests stack boxes at one
// spot to expose that order. Masks pick layers by bit: layer 8 is 256, 9 is 512 and 10 is 1024.
// The camera tests tie projection to casting by checking that a pixel's ray meets the box drawn
// there. Layer names and the screen size are shared static state, which the tests put back.
class PhysicsTest : public EngineTest {
 protected:
  // A unit box at `position` on `layer`.
  Ref<BoxCollider> Box(const std::string& name, Vector3 position, int layer = 0) {
    auto object = SceneObject::Create(name);
    object->transform().SetPosition(position);
    object->SetLayer(layer);
    return object->AddComponent<BoxCollider>();
  }
  // Keeps the order of the hits, so callers can check order and content together.
  static std::vector<std::string> Names(const std::vector<RaycastHit>& hits) {
    std::vector<std::string> names;
    for (const auto& hit : hits) names.push_back(hit.collider->Name());
    return names;
  }
};

TEST_F(PhysicsTest, FirstHitAndAllHitsNearestFirst) {
  Box("Far", {0, 0, 10});
  Box("Near", {0, 0, 5});
  Box("Aside", {3, 0, 5});
  RaycastHit hit;
  // The direction has length 2, but the distance is in world units: the near face of the box at z
  // = 5 is at 5 - 0.5 = 4.5. "Aside" covers x from 2.5 to 3.5 and is missed.
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 2}, hit));
  EXPECT_EQ(hit.collider->Name(), "Near");
  EXPECT_FLOAT_EQ(hit.distance, 4.5f) << "the direction is normalised";
  EXPECT_FLOAT_EQ(hit.point.z, 4.5f);
  EXPECT_FLOAT_EQ(hit.normal.z, -1.0f);
  EXPECT_EQ(&hit.transform(), &hit.collider->transform());

  EXPECT_THAT(Names(Physics::RaycastAll({0, 0, 0}, {0, 0, 1})), ::testing::ElementsAre("Near", "Far"));
  // The far box begins at 9.5, beyond the limit of 6.
  EXPECT_THAT(Names(Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 6.0f)), ::testing::ElementsAre("Near"));
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 4.0f)) << "beyond the distance";
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}, hit)) << "no direction, no hit";
  // The ray starts at the centre of "Near". The limit of 2 keeps "Far", 4.5 ahead, from being hit
  // instead.
  EXPECT_FALSE(Physics::Raycast({0, 0, 5}, {0, 0, 1}, hit, 2.0f)) << "a ray from inside misses";
}

TEST_F(PhysicsTest, MasksSelectLayersAndInactiveOrDisabledCollidersAreSkipped) {
  auto ground = Box("Ground", {0, 0, 5}, 8);
  Box("Wall", {0, 0, 8}, 9);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, Physics::kInfinity, 512));
  EXPECT_EQ(hit.collider->Name(), "Wall") << "512 selects layer 9 only";
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, Physics::kInfinity, 256 | 512));
  EXPECT_EQ(hit.collider->Name(), "Ground");
  // Mask 1 selects layer 0, where this scene has no box.
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, Physics::kInfinity, 1));

  // Each way of taking the ground out is tried separately, with the box restored in between, so a
  // count of 1 each time means that only the wall was hit.
  ground->SetEnabled(false);
  EXPECT_EQ(Physics::RaycastAll({0, 0, 0}, {0, 0, 1}).size(), 1u);
  ground->SetEnabled(true);
  ground->sceneObject().SetActive(false);
  EXPECT_EQ(Physics::RaycastAll({0, 0, 0}, {0, 0, 1}).size(), 1u);
  ground->sceneObject().SetActive(true);
  // This destroys the collider and leaves its object alive. The frame is stepped before the result
  // is checked.
  Object::Destroy(ground.Get());
  Step();
  EXPECT_EQ(Physics::RaycastAll({0, 0, 0}, {0, 0, 1}).size(), 1u);
}

// Equal distances go to the collider that became active first; leaving and rejoining the
// active list (disable, deactivate, destroy) moves a collider to its end and keeps the rest
// in order.
TEST_F(PhysicsTest, TiesFollowTheOrderCollidersBecameActiveThroughEveryChange) {
  std::vector<Ref<BoxCollider>> boxes;
  for (int i = 0; i < 7; ++i) boxes.push_back(Box("B" + std::to_string(i), {0, 0, 5}));
  // Starting from 0 to 6, disabling 1 and 3 leaves 0 2 4 5 6. Enabling 1 appends it, and toggling
  // the object of 0 moves that to the end: 2 4 5 6 1 0. Destroying 4 and 6 leaves 2 5 1 0, and 3
  // is never enabled again.
  boxes[1]->SetEnabled(false);
  boxes[3]->SetEnabled(false);
  boxes[1]->SetEnabled(true);
  boxes[0]->sceneObject().SetActive(false);
  boxes[0]->sceneObject().SetActive(true);
  boxes[5]->SetEnabled(true);  // already active: stays where it is
  // One box goes with its whole object and the other by its collider alone; both must leave the
  // list.
  Object::Destroy(&boxes[4]->sceneObject());
  Object::Destroy(boxes[6].Get());
  Step();

  const std::vector<std::string> expected = {"B2", "B5", "B1", "B0"};
  EXPECT_THAT(Names(Physics::RaycastAll({0, 0, 0}, {0, 0, 1})), ::testing::ElementsAreArray(expected));
  // The list itself must have the same order as the hits, not only the same members.
  std::vector<std::string> listed;
  for (const Collider* collider : Collider::Active()) listed.push_back(collider->Name());
  EXPECT_THAT(listed, ::testing::ElementsAreArray(expected));
  EXPECT_EQ(Collider::Active().size(), expected.size());

  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider->Name(), "B2");
  boxes[2]->SetEnabled(false);
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider->Name(), "B5") << "the first one's removal hands the tie to the next";
}

// Casts visit only the layers of their mask, yet ties across layers still go by the order
// the colliders became active, also for a collider whose object changed layer while active.
TEST_F(PhysicsTest, TiesAcrossLayersKeepTheActiveOrderWhenAnObjectChangesLayer) {
  auto a = Box("A", {0, 0, 5}, 9);
  auto b = Box("B", {0, 0, 5}, 8);
  auto c = Box("C", {0, 0, 5}, 9);
  auto d = Box("D", {0, 0, 5}, 8);
  // A became active before B, so it comes first on layer 8 although it joined that layer later.
  a->sceneObject().SetLayer(8);  // moves in ahead of B on layer 8
  d->sceneObject().SetLayer(10);
  struct Case {
    std::int32_t mask;
    std::vector<std::string> all;
  };
  // The single-layer rows show where each box ended up, and the combined rows show that hits from
  // several layers are merged by active order rather than layer by layer. D, on the highest layer,
  // comes last because it became active last.
  const Case cases[] = {
      {256, {"A", "B"}},
      {512, {"C"}},
      {1024, {"D"}},
      {256 | 512 | 1024, {"A", "B", "C", "D"}},
      {512 | 1024, {"C", "D"}},
      {LayerMask::kAllLayers, {"A", "B", "C", "D"}},
  };
  for (const Case& row : cases) {
    EXPECT_THAT(Names(Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, Physics::kInfinity, row.mask)),
                ::testing::ElementsAreArray(row.all)) << "mask " << row.mask;
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, Physics::kInfinity, row.mask));
    // The single-hit cast must pick the same winner as the head of the full list.
    EXPECT_EQ(hit.collider->Name(), row.all.front()) << "mask " << row.mask;
  }
  // B's face is now at 3.5 and the others' at 4.5, so distance decides before order does. Moving a
  // box does not change its place in the active list, as the check below shows.
  b->transform().SetPosition({0, 0, 4});
  EXPECT_THAT(Names(Physics::RaycastAll({0, 0, 0}, {0, 0, 1})), ::testing::ElementsAre("B", "A", "C", "D"));
  std::vector<std::string> listed;
  for (const Collider* collider : Collider::Active()) listed.push_back(collider->Name());
  EXPECT_THAT(listed, ::testing::ElementsAre("A", "B", "C", "D"));
  Object::Destroy(&a->sceneObject());
  d->sceneObject().SetActive(false);
  // C changes layer in the same frame in which A is destroyed and D deactivated, so layer 8 has to
  // end up with just B and C.
  c->sceneObject().SetLayer(8);
  Step();
  EXPECT_THAT(Names(Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, Physics::kInfinity, 256)), ::testing::ElementsAre("B", "C"));
  // D becomes active again while still on layer 10 and only then moves to layer 8, where it lines
  // up behind C.
  d->sceneObject().SetActive(true);
  d->sceneObject().SetLayer(8);
  EXPECT_THAT(Names(Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, Physics::kInfinity, 256)), ::testing::ElementsAre("B", "C", "D"));
}

TEST_F(PhysicsTest, BoxesTurnAndScaleWithTheirObject) {
  auto box = Box("Plank", {0, 0, 5});
  box->size = {4, 1, 1};
  // Size 4 times scale 2 gives a length of 8, which the turn lays along z. The box then reaches
  // from z = 1 to z = 9, so the ray meets it at 1.
  box->transform().SetLocalEulerAngles({0, 90, 0});  // the long side now runs along z
  box->transform().SetLocalScale({2, 1, 1});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.distance, 1.0f, 1e-4f) << "half of 4 × 2 in front of z = 5";
  EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);
  // The centre is an offset in the box's own axes. After the turn its z runs along world x, so the
  // box sits 3 units to the side with a half width of 0.5.
  box->center = {0, 0, 3};  // moves the box aside of the ray
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
}

TEST(LayerMaskTest, NamesAndMasks) {
  EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
  EXPECT_EQ(LayerMask::NameToLayer("UI"), 5);
  EXPECT_EQ(LayerMask::NameToLayer("Nope"), -1);
  EXPECT_EQ(LayerMask::NameToLayer(""), -1);
  LayerMask::SetLayerName(8, "Ground");
  EXPECT_EQ(LayerMask::LayerToName(8), "Ground");
  // Unknown names add no bit, so the result has only layer 0 (1) and layer 8 (256).
  EXPECT_EQ(LayerMask::GetMask({"Default", "Ground", "Unknown"}), 1 | 256);
  // Reading a name outside layers 0 to 31 gives an empty text, while setting one throws.
  EXPECT_EQ(LayerMask::LayerToName(40), "");
  EXPECT_THROW(LayerMask::SetLayerName(32, "x"), std::out_of_range);
  // Layer 31 is the sign bit of a 32-bit mask, so this guards the test of the highest bit.
  EXPECT_TRUE(LayerMask::Contains(LayerMask::kAllLayers, 31));
  EXPECT_FALSE(LayerMask::Contains(256, 9));
  // The name is set through a static call and would outlast this test, so it is cleared again.
  LayerMask::SetLayerName(8, "");
}

class CameraTest : public EngineTest {
 protected:
  // An orthographic camera at height 10 looking straight down, 200 × 100 pixels.
  CameraTest() {
    auto object = SceneObject::Create("Main Camera");
    object->SetTag("MainCamera");
    object->transform().SetPosition({0, 10, 0});
    // A pitch of 90 degrees turns forward to world -y and the camera's up to world +z.
    object->transform().SetEulerAngles({90, 0, 0});
    camera = object->AddComponent<Camera>();
    camera->orthographic = true;
    // This is half the visible height: 10 units over 100 pixels make 10 pixels per unit, and the
    // 200 pixels of width show 20 units.
    camera->orthographicSize = 5;
    camera->pixelWidth = 200;
    camera->pixelHeight = 100;
  }
  Ref<Camera> camera;
};

TEST_F(CameraTest, OrthographicProjectionMapsTheViewToThePixels) {
  EXPECT_EQ(Camera::main(), camera);
  const Vector3 centre = camera->WorldToScreenPoint({0, 0, 0});
  EXPECT_NEAR(centre.x, 100, 1e-3);
  EXPECT_NEAR(centre.y, 50, 1e-3);
  EXPECT_NEAR(centre.z, 10, 1e-3) << "distance in front of the camera";
  // 2 × 5 units from bottom to top over 100 pixels; screen up is world +z from above.
  const Vector3 corner = camera->WorldToScreenPoint({10, 0, 5});
  // 10 units right of the centre are 100 pixels, so 100 + 100 = 200, the right edge.
  EXPECT_NEAR(corner.x, 200, 1e-3);
  EXPECT_NEAR(corner.y, 100, 1e-3);

  // The pixel is 50 right of and 25 below the centre, which is 5 and -2.5 units. The z of 10 is
  // the depth, which leads from the camera's height down to y = 0.
  const Vector3 back = camera->ScreenToWorldPoint({150, 25, 10});
  EXPECT_NEAR(back.x, 5, 1e-3);
  EXPECT_NEAR(back.y, 0, 1e-3);
  EXPECT_NEAR(back.z, -2.5f, 1e-3);
}

TEST_F(CameraTest, AScreenRayHitsWhatIsUnderThePointer) {
  auto cell = SceneObject::Create("Cell");
  // This is the world point under pixel (150, 25), so the ray through that pixel has to meet the
  // cell.
  cell->transform().SetPosition({5, 0, -2.5f});
  cell->AddComponent<BoxCollider>()->size = {1, 0.2f, 1};
  const Ray ray = camera->ScreenPointToRay({150, 25, 0});
  EXPECT_NEAR(ray.direction.y, -1, 1e-4);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(ray, hit));
  EXPECT_EQ(hit.collider->Name(), "Cell");
  // Pixel (10, 90) lies over x = -9, z = 4, well away from the cell.
  EXPECT_FALSE(Physics::Raycast(camera->ScreenPointToRay({10, 90, 0}), hit));

  camera->sceneObject().SetActive(false);
  EXPECT_FALSE(Camera::main());
}

TEST_F(CameraTest, PerspectiveProjectionRoundTrips) {
  camera->orthographic = false;
  camera->fieldOfView = 60;
  const Vector3 world{2, 1, -1};
  const Vector3 screen = camera->WorldToScreenPoint(world);
  // The z of the screen point carries the depth. In perspective a pixel alone stands for a whole
  // ray, so the way back needs it.
  const Vector3 back = camera->ScreenToWorldPoint(screen);
  EXPECT_NEAR(back.x, world.x, 1e-3);
  EXPECT_NEAR(back.y, world.y, 1e-3);
  EXPECT_NEAR(back.z, world.z, 1e-3);
}

TEST_F(CameraTest, APixelSizeLeftUnsetFollowsTheScreenSoPointerAndCameraAgree) {
  // Zero means that no pixel size is set, which replaces the 200 × 100 given by the fixture.
  camera->pixelWidth = 0;
  camera->pixelHeight = 0;
  Screen::SetResolution(400, 200);
  EXPECT_EQ(camera->PixelWidth(), 400);
  EXPECT_EQ(camera->PixelHeight(), 200);
  // The screen's centre is the camera's centre, whatever size the screen has.
  const Vector3 centre = camera->WorldToScreenPoint({0, 0, 0});
  EXPECT_NEAR(centre.x, 200, 1e-3);
  EXPECT_NEAR(centre.y, 100, 1e-3);
  auto cell = SceneObject::Create("Cell");
  cell->transform().SetPosition({3, 0, -2});
  cell->AddComponent<BoxCollider>()->size = {1, 0.2f, 1};
  // 200 pixels now show 10 units, so a unit is 20 pixels and the cell is at pixel (260, 60).
  const Vector3 point = camera->WorldToScreenPoint({3, 0, -2});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(camera->ScreenPointToRay(point), hit));
  EXPECT_EQ(hit.collider->Name(), "Cell");
  // The screen size is shared between tests. The check after the reset also shows that the camera
  // reads it anew rather than keeping 400.
  Screen::Reset();
  EXPECT_EQ(camera->PixelWidth(), Screen::Width());
}

}  // namespace
}  // namespace Engine::Testing
