// The hierarchy's order: children keep their order and sibling indices through every way a
// child leaves (deferred and immediate destruction, a new parent) and through moves; world
// values under plain parents are bit for bit those of the general formulas.
#include <gmock/gmock.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/rect_transform.h"
#include "engine/scene_object.h"
#include "engine_fixture.h"

namespace Engine::Testing {
namespace {

using TransformTest = EngineTest;

// The children's names in order, each checked against its sibling index and GetChild.
std::string Order(const Transform& parent) {
  std::string names;
  for (std::size_t at = 0; at < parent.ChildCount(); ++at) {
    const Transform& child = parent.GetChild(at);
    EXPECT_EQ(child.GetSiblingIndex(), at) << child.Name();
    EXPECT_EQ(parent.Children()[at], &child);
    names += child.Name();
  }
  return names;
}

TEST_F(TransformTest, ChildrenKeepTheirOrderAsOthersLeaveAndMove) {
  auto parent = SceneObject::Create("parent");
  auto other = SceneObject::Create("other");
  std::vector<Ref<SceneObject>> child;
  for (const char* name : {"a", "b", "c", "d", "e", "f"}) {
    child.push_back(SceneObject::Create(name));
    child.back()->transform().SetParent(&parent->transform());
  }
  ASSERT_EQ(Order(parent->transform()), "abcdef");
  const struct {
    std::function<void()> change;
    const char* order;
  } steps[] = {
      {[&] { Object::Destroy(child[1].Get()), Object::Destroy(child[3].Get()), Step(); }, "acef"},
      {[&] { child[4]->transform().SetSiblingIndex(0); }, "eacf"},
      {[&] { child[0]->transform().SetParent(&other->transform()); }, "ecf"},
      {[&] { Object::DestroyImmediate(child[2].Get()); child[0]->transform().SetParent(&parent->transform()); }, "efa"},
      {[&] { child[5]->AddComponent<RectTransform>(); }, "efa"},
      {[&] { child[0]->transform().SetAsFirstSibling(); child[4]->transform().SetAsLastSibling(); }, "afe"},
      {[&] { Object::DestroyImmediate(child[5].Get()); child[0]->transform().SetSiblingIndex(9); }, "ea"},
      {[&] { Object::DestroyImmediate(child[4].Get()); parent->AddComponent<RectTransform>(); }, "a"},
  };
  for (const auto& step : steps) {
    step.change();
    EXPECT_EQ(Order(parent->transform()), step.order);
  }
  EXPECT_EQ(parent->transform().Find("a"), &child[0]->transform());
  EXPECT_EQ(child[0]->transform().Parent(), &parent->transform());
  EXPECT_EQ(Order(other->transform()), "");
}

std::uint32_t Bits(float value) { return std::bit_cast<std::uint32_t>(value); }

void ExpectSameBits(Vector3 got, Vector3 want) {
  EXPECT_EQ(Bits(got.x), Bits(want.x));
  EXPECT_EQ(Bits(got.y), Bits(want.y));
  EXPECT_EQ(Bits(got.z), Bits(want.z));
}

void ExpectSameBits(Quaternion got, Quaternion want) {
  EXPECT_EQ(Bits(got.x), Bits(want.x));
  EXPECT_EQ(Bits(got.y), Bits(want.y));
  EXPECT_EQ(Bits(got.z), Bits(want.z));
  EXPECT_EQ(Bits(got.w), Bits(want.w));
}

// A new object "child" under a new root "parent".
std::pair<Ref<SceneObject>, Ref<SceneObject>> ParentAndChild() {
  auto parent = SceneObject::Create("parent");
  auto child = SceneObject::Create("child");
  child->transform().SetParent(&parent->transform());
  return {parent, child};
}

// Neither rotating nor scaling parents take a shorter way to the world values; it must give
// the general formulas' bits, signed zeros included.
TEST_F(TransformTest, WorldValuesUnderPlainParentsKeepTheGeneralFormulasBits) {
  const float z = -0.0f;
  const struct {
    const char* what;
    Vector3 parentPosition;
    Quaternion parentRotation;
    Vector3 parentScale;
    Vector3 local;
    Quaternion localRotation;
  } cases[] = {
      {"plain parent", {10, 0, -5}, Quaternion::identity(), {1, 1, 1}, {1.5f, 0, 2}, {0, 0.6f, 0, 0.8f}},
      {"negative zeros", {z, 0, z}, {z, 0, z, 1}, {1, 1, 1}, {z, z, 0}, {z, 0.6f, z, 0.8f}},
      {"a zero sum", {-3, 0, 4}, Quaternion::identity(), {1, 1, 1}, {3, z, -4}, {0, z, 0, 1}},
      {"rotated parent", {1, 2, 3}, {0, 0.6f, 0, 0.8f}, {1, 1, 1}, {z, 1, 0}, {0, 0, z, 1}},
      {"scaled parent", {1, 2, 3}, Quaternion::identity(), {2, 1, 0.5f}, {z, 1, 4}, {0, 1, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto [parent, child] = ParentAndChild();
    Transform& p = parent->transform();
    Transform& t = child->transform();
    p.SetLocalPosition(c.parentPosition);
    p.SetLocalRotation(c.parentRotation);
    p.SetLocalScale(c.parentScale);
    const Quaternion pr = p.LocalRotation();
    t.SetLocalPosition(c.local);
    t.SetLocalRotation(c.localRotation);
    const Quaternion lr = t.LocalRotation();

    const Vector3 position = c.parentPosition + pr * Vector3::Scale(c.parentScale, c.local);
    const Quaternion rotation = pr * lr;
    ExpectSameBits(t.Position(), position);
    ExpectSameBits(t.Rotation(), rotation);

    // Setting a world position: the inverse of the parent's, component by component.
    const Vector3 target{c.parentPosition.x, z, 7};
    t.SetPosition(target);
    const Vector3 offset = target - c.parentPosition;
    const Vector3 rotated = Quaternion::Inverse(pr) * offset;
    const Vector3 divided{rotated.x / c.parentScale.x, rotated.y / c.parentScale.y, rotated.z / c.parentScale.z};
    ExpectSameBits(t.LocalPosition(), divided);
  }
}

// The general formulas, level by level up the chain of parents.
Vector3 GeneralTransformPoint(const Transform& t, Vector3 point) {
  const Vector3 inParent = t.LocalPosition() + t.LocalRotation() * Vector3::Scale(t.LocalScale(), point);
  return t.Parent() ? GeneralTransformPoint(*t.Parent(), inParent) : inParent;
}
Quaternion GeneralRotation(const Transform& t) {
  return t.Parent() ? GeneralRotation(*t.Parent()) * t.LocalRotation() : t.LocalRotation();
}
Vector3 GeneralInverseTransformPoint(const Transform& t, Vector3 point) {
  const Vector3 inParent = t.Parent() ? GeneralInverseTransformPoint(*t.Parent(), point) : point;
  const Vector3 rotated = Quaternion::Inverse(t.LocalRotation()) * (inParent - t.LocalPosition());
  const Vector3 scale = t.LocalScale();
  return {rotated.x / scale.x, rotated.y / scale.y, rotated.z / scale.z};
}

// Setting a world rotation under a parent that does not rotate skips the parent's inverse; the
// local rotation keeps the general formula's bits, signed zeros included.
TEST_F(TransformTest, SettingAWorldRotationKeepsTheGeneralFormulasBits) {
  const float z = -0.0f;
  const struct {
    const char* what;
    Quaternion parentRotation;
    Quaternion rotation;
  } cases[] = {
      {"plain parent", Quaternion::identity(), {0, 0.6f, 0, 0.8f}},
      {"negative zeros in the rotation", Quaternion::identity(), {z, 0.6f, z, 0.8f}},
      {"negative zeros in the parent", {z, z, 0, 1}, {0, 0.28f, 0, 0.96f}},
      {"rotated parent", {0, 0.6f, 0, 0.8f}, {0, 0, z, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto [parent, child] = ParentAndChild();
    parent->transform().SetLocalRotation(c.parentRotation);
    child->transform().SetRotation(c.rotation);
    ExpectSameBits(child->transform().LocalRotation(),
                   Quaternion::Normalize(Quaternion::Inverse(parent->transform().Rotation()) * c.rotation));
  }
}

// The shorter ways are chosen from facts of a parent's local values noted when they are
// first needed; every kind of write must bring them up to date. Each row reads the world
// values once, writes the parent, and compares with the general formulas.
TEST_F(TransformTest, WorldValuesFollowEveryWriteOfAParentAfterARead) {
  const struct {
    const char* what;
    std::function<void(Transform&)> write;
  } cases[] = {
      {"local position", [](Transform& p) { p.SetLocalPosition({3, 1, 0}); }},
      {"world position", [](Transform& p) { p.SetPosition({2, 5, 0}); }},
      {"local rotation", [](Transform& p) { p.SetLocalRotation({0, 0.6f, 0, 0.8f}); }},
      {"local euler angles", [](Transform& p) { p.SetLocalEulerAngles({0, 30, 0}); }},
      {"world rotation", [](Transform& p) { p.SetRotation({0, 0.6f, 0, 0.8f}); }},
      {"restored local rotation", [](Transform& p) { p.RestoreLocalRotation({0, 0.6f, 0, 0.8f}); }},
      {"rotate", [](Transform& p) { p.Rotate({0, 0, 45}); }},
      {"local scale", [](Transform& p) { p.SetLocalScale({2, 1, 1}); }},
      {"new parent", [](Transform& p) {
         auto holder = SceneObject::Create("holder");
         holder->transform().SetLocalScale({1, 3, 1});
         p.SetParent(&holder->transform());
         p.SetLocalScale({1, 2, 1});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto [parent, child] = ParentAndChild();
    Transform& p = parent->transform();
    Transform& t = child->transform();
    t.SetLocalPosition({1, 1.5f, 2});
    (void)t.Position();
    (void)t.Rotation();
    (void)t.InverseTransformPoint({});
    c.write(p);

    ExpectSameBits(t.Position(), GeneralTransformPoint(p, t.LocalPosition()));
    ExpectSameBits(t.InverseTransformPoint({1, 4, 3}), GeneralInverseTransformPoint(t, {1, 4, 3}));
    ExpectSameBits(t.Rotation(), GeneralRotation(t));
  }
}

// Only values that change nothing they transform, bit for bit, count as the identity.
TEST_F(TransformTest, LocalIsIdentityOnlyForValuesThatChangeNothing) {
  const struct {
    const char* what;
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
    bool identity;
  } cases[] = {
      {"identity", {0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}, true},
      {"moved", {0, 0.5f, 0}, {0, 0, 0, 1}, {1, 1, 1}, false},
      {"negative zero position", {0, -0.0f, 0}, {0, 0, 0, 1}, {1, 1, 1}, false},
      {"turned", {0, 0, 0}, {0, 0.6f, 0, 0.8f}, {1, 1, 1}, false},
      {"negative zero rotation", {0, 0, 0}, {0, 0, -0.0f, 1}, {1, 1, 1}, false},
      {"scaled", {0, 0, 0}, {0, 0, 0, 1}, {1, 2, 1}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto object = SceneObject::Create("object");
    Transform& t = object->transform();
    EXPECT_TRUE(t.LocalIsIdentity()) << "a new transform";
    t.SetLocalPosition(c.position);
    t.RestoreLocalRotation(c.rotation);
    t.SetLocalScale(c.scale);
    EXPECT_EQ(t.LocalIsIdentity(), c.identity);
  }
}

}  // namespace
}  // namespace Engine::Testing
