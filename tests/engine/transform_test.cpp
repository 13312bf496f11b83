// The hierarchy's order: children keep their order and sibling indices through every way a
// child leaves (deferred and immediate destruction, a new parent) and through moves.
#include <gmock/gmock.h>

#include <functional>
#include <string>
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

}  // namespace
}  // namespace Engine::Testing
