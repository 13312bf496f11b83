// The component registry of the installed system against the classes bound into its Lua
// environment: every bound component that catalogs may author is registered under its bound
// name for the same C++ type, and every registered type is bound, but for the few named here.
#include <gmock/gmock.h>

#include <set>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/component_registry.h"
#include "lua/bind/state.h"
#include "lua/lua_runtime_fixture.h"

namespace {

using ::testing::IsEmpty;
using ComponentRegistryTest = Korvel::Testing::LuaRuntimeTest;

// Bound components that no catalog authors: bases, the plain transform every object has, and
// the managers made by their Instance alone. (A catalog authors a RectTransform's anchors.)
const std::set<std::string> kNotAuthorable = {
    "Engine.Component",   "Engine.Renderer",  "Engine.Collider",   "Engine.Graphic",
    "Engine.TextGraphic", "Engine.Selectable", "Engine.TextInput", "Engine.Transform",
    "Korvel.LuaManager",  "Korvel.NetworkManager", "Korvel.MVVM.ViewWatcher", "Korvel.LaunchTarget",
};
// Authorable components that scripts do not see.
const std::set<std::string> kNotBound = {
    "Engine.NavMeshObstacle", "Engine.NavMeshAgent", "Korvel.Editor.RaycastTargetDetector",
    "Korvel.Editor.TextBestFitDetector",
};

TEST_F(ComponentRegistryTest, EveryBoundComponentIsRegisteredUnderItsBoundName) {
  const Korvel::LuaBind::BridgeState* bridge = Korvel::LuaBind::StateOf(manager->L());
  const Korvel::LuaBind::ClassInfo* component = bridge->Find<Engine::Component>();
  ASSERT_NE(component, nullptr);
  std::vector<std::string> unregistered, otherType;
  for (const auto& cls : bridge->Classes()) {
    if (cls->isEnum || !cls->IsA(component) || kNotAuthorable.contains(cls->name)) continue;
    const Engine::ComponentType* registered = Engine::ComponentRegistry::Find(cls->name);
    if (!registered) unregistered.push_back(cls->name);
    else if (registered->type() != cls->type) otherType.push_back(cls->name);
  }
  EXPECT_THAT(unregistered, IsEmpty());
  EXPECT_THAT(otherType, IsEmpty());

  std::vector<std::string> unbound;
  for (const std::string& name : Engine::ComponentRegistry::Names()) {
    const Korvel::LuaBind::ClassInfo* cls = bridge->FindByName(name);
    if (!kNotBound.contains(name) && !(cls && cls->IsA(component))) unbound.push_back(name);
  }
  EXPECT_THAT(unbound, IsEmpty());

  // The exceptions stay true.
  for (const std::string& name : kNotAuthorable) {
    EXPECT_NE(bridge->FindByName(name), nullptr) << name;
    EXPECT_EQ(Engine::ComponentRegistry::Find(name), nullptr) << name;
  }
  for (const std::string& name : kNotBound) {
    EXPECT_NE(Engine::ComponentRegistry::Find(name), nullptr) << name;
    EXPECT_EQ(bridge->FindByName(name), nullptr) << name;
  }
}

}  // namespace
