// Scene objects' own settings: moving a whole tree to another layer; objects moved out of a
// tree as its destruction begins outlive it.
#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/box_collider.h"
#include "engine/component_registry.h"
#include "engine/object_builder.h"
#include "engine/physics.h"
#include "engine/scene_manager.h"
#include "engine_fixture.h"

namespace Engine::Testing {
namespace {

// Checks four things about scene objects: setting a layer for a whole tree, building a tree under
// a parent, finding components by class, and moving objects out of a tree while its destruction
// begins. The building test makes the same tree by hand and through ObjectBuilder, then compares
// the log of hooks written by Placed and the final places listed by Placement. That log goes
// through a global pointer, so a vector must be set before a Placed component wakes. The
// destruction test relies on Destroying being raised while the tree is still whole.
class SceneObjectTest : public EngineTest {};

TEST_F(SceneObjectTest, SetLayerRecursivelyMovesTheWholeTreeOutOfARaysMask) {
  auto tower = SceneObject::Create("Tower");
  auto base = SceneObject::Create("base");
  auto hidden = SceneObject::Create("hidden");
  base->transform().SetParent(&tower->transform());
  hidden->transform().SetParent(&base->transform());
  hidden->SetActive(false);
  // The box is centred on the origin, so the ray cast down from height 50 meets it; the collider
  // sits on a child, not on the tree's root.
  base->AddComponent<BoxCollider>()->size = {10, 10, 10};
  for (auto* object : {tower.Get(), base.Get(), hidden.Get()}) object->SetLayer(8);

  RaycastHit hit;
  constexpr std::int32_t kLayer8 = 1 << 8;
  ASSERT_TRUE(Physics::Raycast({0, 50, 0}, Vector3::down(), hit, 1000, kLayer8));

  tower->SetLayerRecursively(0);
  EXPECT_EQ(tower->Layer(), 0);
  EXPECT_EQ(base->Layer(), 0);
  EXPECT_EQ(hidden->Layer(), 0) << "inactive descendants move too";
  // The box has not moved, so a miss now can only come from the layer mask.
  EXPECT_FALSE(Physics::Raycast({0, 50, 0}, Vector3::down(), hit, 1000, kLayer8));

  // A 32-bit mask has bits 0 to 31, so 32 names no layer. The check comes before the first object
  // is changed.
  EXPECT_THROW(tower->SetLayerRecursively(32), std::out_of_range);
  EXPECT_EQ(base->Layer(), 0) << "a refused layer changes nothing";
}

// Notes each Awake and OnEnable with where its object stands at that moment.
std::vector<std::string>* builtLog = nullptr;
class Placed : public Component {
 public:
  // Must be set before Awake runs, or the log line starts with an empty name.
  std::string label;

 protected:
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }

 private:
  // A line reads like "trail.Awake in Other under Shot active", so it shows whether parent, scene
  // and activity were already settled when the hook ran.
  void Note(const char* hook) {
    const Transform* parent = transform().Parent();
    builtLog->push_back(label + "." + hook + " in " + sceneObject().scene().Name() + " under " +
                        (parent ? parent->Name() : std::string("(root)")) +
                        (sceneObject().ActiveInHierarchy() ? " active" : " inactive"));
  }
};

// Where a tree's objects ended up: scene, parent, place among the parent's children, activity.
std::vector<std::string> Placement(const SceneObject& object) {
  // One line for each object, the parent before its children, so two lists are equal only if the
  // order of children matches as well. The root of the built tree gives, for example, "Shot in
  // Other under Holder #1 active".
  std::vector<std::string> out;
  const Transform* parent = object.transform().Parent();
  std::string at = object.Name() + " in " + object.scene().Name() + " under " +
                   (parent ? parent->Name() : std::string("(root)"));
  if (parent) {
    const auto siblings = parent->Children();
    at += " #" + std::to_string(std::find(siblings.begin(), siblings.end(), &object.transform()) - siblings.begin());
  }
  out.push_back(at + (object.ActiveInHierarchy() ? " active" : " inactive"));
  for (const Transform* child : object.transform().Children()) {
    for (auto& line : Placement(child->sceneObject())) out.push_back(line);
  }
  return out;
}

TEST_F(SceneObjectTest, ATreeBuiltUnderAParentStandsAsOneMadeByHandAndParented) {
  ComponentRegistry::Register<Placed>("Test.Placed").Field("label", &Placed::label);
  const ComponentType* placed = ComponentRegistry::Find("Test.Placed");
  // Makes a component node with a single field, the label; the hand-made version below reads it
  // back from that same first place.
  const auto labelled = [placed](const char* label) {
    ComponentNode node;
    node.type = placed;
    node.fields.emplace_back(placed->FindField("label"), FieldValue{std::string(label)});
    return node;
  };
  ObjectNode source;
  source.name = "Shot";
  source.components.push_back(labelled("shot"));
  ObjectNode trail;
  trail.name = "Trail";
  trail.components.push_back(labelled("trail"));
  ObjectNode spark;
  spark.name = "Spark";
  // An inactive leaf brings objects that are not active in the hierarchy into the comparison, even
  // under an active parent.
  spark.active = false;
  spark.components.push_back(labelled("spark"));
  trail.children.push_back(spark);
  source.children.push_back(trail);

  struct Case {
    const char* what;
    bool parentActive;
    bool parentInAnotherScene;
  };
  const Case cases[] = {
      {"an active parent", true, false},
      {"an inactive parent", false, false},
      {"a parent in a scene that is not the active one", true, true},
  };
  Scene& main = SceneManager::ActiveScene();
  Scene& other = SceneManager::CreateScene("Other");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // New objects go to the active scene, so the other scene is active just while the holder and
    // its child are made. The tree itself is then built with the main scene active and has to end
    // up in the holder's scene.
    if (c.parentInAnotherScene) SceneManager::SetActiveScene(other);
    const Ref<SceneObject> parent = SceneObject::Create("Holder");
    // Takes place 0 under the holder, so the tree under test must be appended as #1.
    SceneObject::Create("Sibling")->transform().SetParent(&parent->transform());
    SceneManager::SetActiveScene(main);
    parent->SetActive(c.parentActive);

    // By hand: each object made as a root, then parented, all in one construction scope.
    std::vector<std::string> byHand;
    builtLog = &byHand;
    Ref<SceneObject> handRoot;
    {
      // The labels are set only after AddComponent, so the hooks have to wait until this scope
      // closes to see them, and by then the whole tree is parented.
      ConstructionScope scope;
      // A std::function rather than auto, because the lambda calls itself for the children.
      const std::function<SceneObject&(const ObjectNode&, Transform&)> make =
          [&](const ObjectNode& node, Transform& under) -> SceneObject& {
        SceneObject& object = *SceneObject::Create(node.name);
        object.transform().SetParent(&under, false);
        auto component = object.AddComponent<Placed>();
        component->label = std::get<std::string>(node.components.front().fields.front().second.data);
        for (const ObjectNode& child : node.children) make(child, object.transform());
        // Done last, when the object already has its component and children.
        if (!node.active) object.SetActive(false);
        return object;
      };
      handRoot = Ref<SceneObject>(&make(source, parent->transform()));
    }
    const auto handPlaces = Placement(*parent);
    const auto handRoots = parent->scene().RootObjects().size();
    // The hand-made tree goes at once, so that the built one finds the holder as it was and can
    // take the same place #1.
    Object::DestroyImmediate(handRoot.Get());

    std::vector<std::string> built;
    // The log is switched before building, since Instantiate runs the hooks before it returns.
    builtLog = &built;
    const Ref<SceneObject> root = ObjectBuilder::Instantiate(source, &parent->transform());
    // Equal logs mean the same hooks in the same order, each seeing the same scene, parent and
    // activity.
    EXPECT_EQ(built, byHand);
    EXPECT_EQ(Placement(*parent), handPlaces);
    EXPECT_EQ(parent->scene().RootObjects().size(), handRoots) << "nothing was left among the roots";
    Object::DestroyImmediate(parent.Get());
    builtLog = nullptr;
  }
}

class Shape : public Component {};
class Circle : public Shape {};
class Label : public Component {};

TEST_F(SceneObjectTest, ComponentsAreFoundByTheirClassOrAnyBaseOfIt) {
  // Asked in turns of classes that are and are not a Shape, so that no answer for one class
  // can stand in for another's.
  auto object = SceneObject::Create("Figure");
  const Ref<Label> label = object->AddComponent<Label>();
  const Ref<Circle> circle = object->AddComponent<Circle>();
  const Ref<Shape> shape = object->AddComponent<Shape>();
  for (int round = 0; round < 2; ++round) {
    // The circle was added before the plain shape, so it comes first although it is of a derived
    // class.
    EXPECT_EQ(object->GetComponent<Shape>(), Ref<Shape>(circle.Get())) << "the first that is a Shape";
    EXPECT_EQ(object->GetComponents<Shape>(), (std::vector<Ref<Shape>>{Ref<Shape>(circle.Get()), shape}));
    EXPECT_EQ(object->GetComponent<Circle>(), circle);
    EXPECT_EQ(object->GetComponent<Label>(), label);
    EXPECT_EQ(object->GetComponents<Component>().size(), 4u) << "the transform too";
    EXPECT_EQ(SceneManager::FindObjectsOfType<Shape>().size(), 2u);
    // The extra object carries only a Label, so it does not change the count of shapes in the
    // second round.
    EXPECT_FALSE(SceneObject::Create("Plain")->AddComponent<Label>()->GetComponent<Shape>());
  }
}

TEST_F(SceneObjectTest, AnObjectMovedOutAsItsTreeStartsToGoOutlivesIt) {
  auto keeper = SceneObject::Create("Keeper");
  int raised = 0;
  // Called with the root of the tree about to go, while its children are still attached and can be
  // moved elsewhere.
  const auto subscription = SceneObject::Destroying.Add([&](SceneObject& root) {
    ++raised;
    if (root.Name() == "Failing") throw std::runtime_error("handler failed");
    // A copy of the list, because SetParent takes the child out of the parent's own list during
    // the loop.
    const std::vector<Transform*> children = root.transform().Children();
    for (Transform* child : children) {
      if (child->sceneObject().Name() == "Finger") child->SetParent(&keeper->transform());
    }
  });
  // Destroy finishes the work in the next step and DestroyImmediate before it returns; a moved
  // child must survive both.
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
  // Raised once for each of the two trees, for the root and not for the child destroyed with it.
  EXPECT_EQ(raised, 2);
  // A failing handler is reported; the destruction goes on.
  auto failing = SceneObject::Create("Failing");
  Object::DestroyImmediate(failing.Get());
  EXPECT_FALSE(failing);
  EXPECT_THAT(ConsoleTexts(), ::testing::ElementsAre("Destroying of 'Failing' failed: handler failed"));
  // Destroying is shared by all scene objects and the handler refers to locals of this test, so it
  // is removed before they go.
  SceneObject::Destroying.Remove(subscription);
}

}  // namespace
}  // namespace Engine::Testing
