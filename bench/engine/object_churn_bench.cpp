// Making an object tree from a template and destroying it again, as the battle does for its
// bullets, effects and coins (a root with two components and one child with one, a number
// field each and a reference from the root to the child), against the least such a clone
// must do: a plain loop that allocates the same objects with their names and components,
// copies the same field values into them, links the child and frees them all. The ratio is
// the builder's and the lifecycle's own cost per object (hierarchy, hook lists, Awake and
// OnEnable, the destruction's passes).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/component_registry.h"
#include "engine/object_builder.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"

namespace {

class Spark : public Engine::Component {
 public:
  float size = 0;
  Engine::Ref<Engine::SceneObject> target;
};

class Glow : public Engine::Component {
 public:
  float strength = 0;
};

Engine::ComponentNode Authored(const char* type, const char* field, Engine::FieldValue value) {
  const Engine::ComponentType* registered = Engine::ComponentRegistry::Find(type);
  Engine::ComponentNode node;
  node.type = registered;
  node.fields.emplace_back(registered->FindField(field), std::move(value));
  return node;
}

Engine::ObjectTemplate MakeTemplate() {
  Engine::ComponentRegistry::Register<Spark>("Bench.Spark")
      .Field("size", &Spark::size)
      .Field("target", &Spark::target);
  Engine::ComponentRegistry::Register<Glow>("Bench.Glow").Field("strength", &Glow::strength);
  Engine::ObjectTemplate source;
  source.address = "spark";
  source.root.name = "Spark";
  source.root.components.push_back(Authored("Bench.Spark", "size", {1.5}));
  source.root.components.back().fields.emplace_back(
      Engine::ComponentRegistry::Find("Bench.Spark")->FindField("target"),
      Engine::FieldValue{Engine::ObjectReference{"Trail", ""}});
  source.root.components.push_back(Authored("Bench.Glow", "strength", {0.5}));
  Engine::ObjectNode trail;
  trail.name = "Trail";
  trail.position = {0, 1, 0};
  trail.components.push_back(Authored("Bench.Glow", "strength", {2.0}));
  source.root.children.push_back(std::move(trail));
  return source;
}

void BM_CloneAndDestroy(benchmark::State& state) {
  Engine::Runtime runtime;
  const Engine::ObjectTemplate source = MakeTemplate();
  const Engine::Ref<Engine::SceneObject> parent = Engine::SceneObject::Create("Effects");
  for (auto _ : state) {
    Engine::Ref<Engine::SceneObject> clone = Engine::ObjectBuilder::Instantiate(source, &parent->transform());
    benchmark::DoNotOptimize(clone.Get());
    Engine::Object::DestroyImmediate(clone.Get());
  }
  state.SetItemsProcessed(state.iterations() * 2);
}

// The plain form: objects with a name, a placement and owned components; the root's
// component refers to the child.
struct PlainPart {
  virtual ~PlainPart() = default;
  float value = 0;
  const void* target = nullptr;
};
struct PlainObject {
  std::string name;
  float position[3] = {0, 0, 0};
  std::vector<std::unique_ptr<PlainPart>> parts;
  std::vector<std::unique_ptr<PlainObject>> children;
};

void BM_PlainAllocateAndFree(benchmark::State& state) {
  const std::string rootName = "Spark";
  const std::string childName = "Trail";
  for (auto _ : state) {
    auto root = std::make_unique<PlainObject>();
    root->name = rootName;
    root->parts.reserve(2);
    root->parts.push_back(std::make_unique<PlainPart>());
    root->parts.push_back(std::make_unique<PlainPart>());
    auto child = std::make_unique<PlainObject>();
    child->name = childName;
    child->position[1] = 1;
    child->parts.push_back(std::make_unique<PlainPart>());
    child->parts[0]->value = 2.0f;
    root->parts[0]->value = 1.5f;
    root->parts[0]->target = child.get();
    root->parts[1]->value = 0.5f;
    root->children.push_back(std::move(child));
    benchmark::DoNotOptimize(root.get());
    root.reset();
  }
  state.SetItemsProcessed(state.iterations() * 2);
}

BENCHMARK(BM_CloneAndDestroy);
BENCHMARK(BM_PlainAllocateAndFree);

}  // namespace
