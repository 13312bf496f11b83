/*
 * Checks a component that runs a Lua view script and passes engine events on to the callbacks the
 * script registers. A behaviour wakes with its script name and argument text set; in a later
 * frame, once the manager is ready, the module is required and its function called with a view
 * table and the arguments. Callbacks then fire on enable, disable and destroy, and per frame
 * through the UpdateManager's events. The tests see this through Lua globals such as `log`, `seen`
 * and `ticks`, through the events' subscription counts and through the console. A frame has to be
 * stepped after creation before the script instance exists.
 */
#include "lua/lua_behaviour.h"

#include <filesystem>
#include <fstream>

#include "core/update_manager.h"
#include "engine/asset_catalog.h"
#include "engine/button.h"
#include "engine/object_builder.h"
#include "engine/scene_object.h"
#include "lua/bind/engine_bind.h"
#include "lua/lua_runtime_fixture.h"
#include "support/scratch_directory.h"

namespace {

using Korvel::LuaBehaviour;
using Korvel::Testing::LuaRuntimeTest;
using Engine::Ref;
using Engine::SceneObject;

// A view module that records what it was given and what happens to it in the global `log`.
const char* const kRecordingView = R"(
  log = log or {}
  local function note(text) log[#log + 1] = text end
  return function(view, args)
    seen = {view = view, args = args}
    local b = view.behaviour
    b:RegisterCallback('OnEnable', function() note('enable') end)
    b:RegisterCallback('OnDisable', function() note('disable') end)
    b:RegisterCallback('OnDestroy', function() note('destroy') end)
    b:RegisterCallback('Update', function() note('update') end)
    b:RegisterCallback('Custom', function() note('custom') end)
    return {name = 'instance'}
  end
)";

// Serves the recording view as module `ui.view` and marks the manager ready, so a behaviour made
// by a test starts in the next frame unless the test takes the readiness away first.
class LuaBehaviourTest : public LuaRuntimeTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because the lines below already use the loader and the manager.
    LuaRuntimeTest::SetUp();
    // The module name `ui.view` leads here: its dot becomes a slash, under the `Scripts` search
    // path.
    loader->files["Scripts/ui/view.lua"] = kRecordingView;
    manager->Ready = true;
  }
  // An object carrying a behaviour set up by `configure` before it wakes.
  Ref<LuaBehaviour> Make(const std::string& script, const std::string& args = "") {
    Ref<LuaBehaviour> behaviour;
    {
      // Waking is held back until this scope closes. Without the inner block the behaviour would
      // wake inside AddComponent, before Script and Args are filled in.
      Engine::ConstructionScope scope;
      auto object = SceneObject::Create("view");
      behaviour = object->AddComponent<LuaBehaviour>();
      behaviour->Script = script;
      behaviour->Args = args;
    }
    return behaviour;
  }
  // Joins the notes into a global so that they can be read back as one string. The result is ""
  // when no script has created `log` yet.
  std::string Log() {
    Run("logText = table.concat(log or {}, ',')");
    return Global<std::string>("logText");
  }
};

TEST_F(LuaBehaviourTest, LifecycleCallbacksAndTickRouting) {
  auto behaviour = Make("ui.view", "{ id = 3 }");
  EXPECT_FALSE(behaviour->ScriptInstance());
  Steps(1);  // the start-up routine resumes in the next frame
  ASSERT_TRUE(behaviour->ScriptInstance());
  // The argument text is a Lua table expression, evaluated before the constructor gets it.
  // rawequal bypasses any __eq, so it proves that the view holds the very object GetComponent
  // returns and not a second wrapper for it.
  Run(R"(
    assert(seen.args.id == 3)
    assert(seen.view.gameObject.name == 'view')
    assert(seen.view.transform == seen.view.gameObject.transform)
    assert(rawequal(seen.view.behaviour, seen.view.gameObject:GetComponent(Korvel.LuaBehaviour)))
  )");
  EXPECT_EQ(Log(), "") << "OnEnable ran before the constructor registered it";
  Steps(2);
  EXPECT_EQ(Log(), "update,update");
  // The disable callback runs at once, and the two frames that follow add no update.
  behaviour->SetEnabled(false);
  Steps(2);
  EXPECT_EQ(Log(), "update,update,disable");
  behaviour->SetEnabled(true);
  Steps(1);
  EXPECT_EQ(Log(), "update,update,disable,enable,update");
  // Destroy is deferred: the next frame still delivers one update before disable and destroy are
  // noted, and the second frame adds nothing.
  Engine::Object::Destroy(&behaviour->sceneObject());
  Steps(2);
  EXPECT_EQ(Log(), "update,update,disable,enable,update,update,disable,destroy");
  EXPECT_EQ(Korvel::UpdateManager::Instance()->OnUpdate.Count(), 0u);
}

TEST_F(LuaBehaviourTest, WaitsForReadyEachFrame) {
  // Readiness has to be withdrawn before the behaviour is made, or the first frame would start the
  // script.
  manager->Ready = false;
  auto behaviour = Make("ui.view");
  Steps(3);
  EXPECT_FALSE(behaviour->ScriptInstance());
  // The flag is set from Lua, on the same manager the fixture holds. Start-up is still polling
  // after three idle frames, so a single further frame completes it.
  Run("Korvel.LuaManager.Instance.Ready = true");
  Steps(1);
  EXPECT_TRUE(behaviour->ScriptInstance());
}

// With no script name start-up requires no module, so `seen` stays nil. ExecuteScript does the
// same work on demand: it returns the instance within the call, takes the arguments as a table
// instead of text, and stores the result as ScriptInstance.
TEST_F(LuaBehaviourTest, EmptyScriptRequiresNothingButScriptsCanExecute) {
  auto behaviour = Make("");
  Steps(2);
  EXPECT_FALSE(behaviour->ScriptInstance());
  Run("assert(seen == nil)");
  // The file can be added this late because the loader is asked for it at the time of the require.
  loader->files["Scripts/plain.lua"] = "return function(view, args) return {got = args.n, b = view.behaviour} end";
  Run(R"(
    local go = Engine.SceneObject.Find('view')
    local b = go:GetComponent('Korvel.LuaBehaviour')
    local instance = b:ExecuteScript('plain', {n = 7})
    assert(instance.got == 7 and rawequal(instance.b, b))
    assert(rawequal(b.ScriptInstance, instance))
  )");
}

TEST_F(LuaBehaviourTest, CallbackRegistrationRules) {
  auto behaviour = Make("");
  Steps(1);
  auto& onUpdate = Korvel::UpdateManager::Instance()->OnUpdate;
  // Puts the behaviour into the Lua global `b`, so the chunks below can call it directly without a
  // view script.
  Korvel::LuaBind::Stack<LuaBehaviour*>::Push(manager->L(), behaviour.Get());
  lua_setglobal(manager->L(), "b");
  // Registering twice keeps the second, subscribed once.
  Run("log = {} b:RegisterCallback('Update', function() log[#log+1] = 'a' end)"
      " b:RegisterCallback('Update', function() log[#log+1] = 'b' end)");
  // The second registration replaces the function behind the existing subscription. Two
  // subscriptions would log more than the single `b` expected after the next frame.
  EXPECT_EQ(onUpdate.Count(), 1u);
  Steps(1);
  EXPECT_EQ(Log(), "b");
  // On a disabled component nothing is subscribed until it is enabled.
  behaviour->SetEnabled(false);
  Run("b:RegisterCallback('LateUpdate', function() log[#log+1] = 'late' end)");
  EXPECT_EQ(Korvel::UpdateManager::Instance()->OnLateUpdate.Count(), 0u);
  Steps(1);
  EXPECT_EQ(Log(), "b");
  // Enabling subscribes whatever is registered by now: Update logs the second `b`, and LateUpdate,
  // registered while disabled, logs `late` after it.
  behaviour->SetEnabled(true);
  Steps(1);
  EXPECT_EQ(Log(), "b,b,late");
  // Removing unknown names is ignored; removing all unsubscribes.
  Run("b:RemoveCallback('Nothing') b:RemoveAllCallback()");
  EXPECT_EQ(onUpdate.Count(), 0u);
  EXPECT_FALSE(behaviour->HasCallback("Update"));
  // A callback that removes itself while it runs is safe.
  Run("b:RegisterCallback('OnDisable', function() b:RemoveCallback('OnDisable') log[#log+1] = 'once' end)");
  // The first disable logs `once` and removes the callback. The second finds nothing to call, so
  // the log ends with one `once`, not two.
  behaviour->SetEnabled(false);
  behaviour->SetEnabled(true);
  behaviour->SetEnabled(false);
  EXPECT_EQ(Log(), "b,b,late,once");
}

TEST_F(LuaBehaviourTest, InactiveObjectIsNotSubscribedTwiceWhenActivated) {
  auto behaviour = Make("");
  Steps(1);
  behaviour->sceneObject().SetActive(false);
  // Registering on an inactive object only stores the callback, and activation subscribes it. If
  // both steps subscribed, the count would be 2 and the callback would run twice a frame.
  behaviour->RegisterCallback("Update", [] {});
  behaviour->sceneObject().SetActive(true);
  EXPECT_EQ(Korvel::UpdateManager::Instance()->OnUpdate.Count(), 1u);
}

// An OnEnable callback that turns the behaviour off leaves it without ticks; one that fails
// leaves it enabled, and ticking.
TEST_F(LuaBehaviourTest, TicksFollowWhatTheEnableCallbackLeft) {
  // The OnEnable body arrives as text in the arguments and is compiled with `load`. Such a chunk
  // sees globals only, which is why it acts on `target` and not on the local `b`.
  loader->files["Scripts/fickle.lua"] = R"(
    return function(view, args)
      local b = view.behaviour
      b:RegisterCallback('Update', function() ticks = ticks + 1 end)
      b:RegisterCallback('LateUpdate', function() ticks = ticks + 1 end)
      b:RegisterCallback('OnEnable', load(args.onEnable))
      return {}
    end)";
  const struct {
    const char* onEnable;
    bool ticks;
  } cases[] = {
      {"target.enabled = false", false},
      {"target.gameObject:SetActive(false)", false},
      {"error('enable failed')", true},
  };
  auto& manager = *Korvel::UpdateManager::Instance();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.onEnable);
    // The counter has to exist before the script's callbacks can run, since adding to nil would
    // raise an error. It is set to 0 again after start-up so that ticks from that frame do not
    // count.
    Run("ticks = 0");
    auto behaviour = Make("fickle", std::string("{ onEnable = [[") + c.onEnable + "]] }");
    Steps(1);
    Env().Global().Set("target", behaviour);
    Run("ticks = 0");
    // The constructor registers OnEnable after the first enabling has passed, so the callback
    // under test runs only when the behaviour is switched off and on again.
    behaviour->SetEnabled(false);
    behaviour->SetEnabled(true);
    // Two subscriptions are one on OnUpdate and one on OnLateUpdate. Over the two frames below
    // they give 2 * 2 = 4 ticks, or 0 when the callback turned the behaviour off.
    EXPECT_EQ(manager.OnUpdate.Count() + manager.OnLateUpdate.Count(), c.ticks ? 2u : 0u);
    Steps(2);
    EXPECT_EQ(Global<int>("ticks"), c.ticks ? 4 : 0);
    // Destroyed at once, so that its subscriptions are gone from the counts of the next case.
    Engine::Object::DestroyImmediate(&behaviour->sceneObject());
    Engine::Console::ClearEntries();
  }
}

TEST_F(LuaBehaviourTest, BoundComponentsAndTheFixedKeys) {
  Ref<LuaBehaviour> behaviour;
  Ref<Engine::Button> button;
  {
    Engine::ConstructionScope scope;
    auto object = SceneObject::Create("panel");
    auto other = SceneObject::Create("other");
    button = other->AddComponent<Engine::Button>();
    behaviour = object->AddComponent<LuaBehaviour>();
    behaviour->Script = "ui.view";
    // An entry holds the component, its type name and the key it gets in the view. The three cover
    // a plain binding, a key that clashes with the view's own `transform`, and an empty reference,
    // whose key stays nil.
    behaviour->ComponentBindList = {{button, "Button", "ok"},
                                    {button, "Button", "transform"},
                                    {Ref<Engine::Component>(), "Button", "missing"}};
  }
  Steps(1);
  Run(R"(
    assert(seen.view.ok.interactable == true)
    assert(seen.view.transform == Engine.SceneObject.Find('panel').transform, 'own transform wins')
    assert(seen.view.missing == nil)
  )");
}

TEST_F(LuaBehaviourTest, ErrorsEndStartUpAndLeaveTheEnvironmentUsable) {
  loader->files["Scripts/bad_ctor.lua"] = R"(
    return function(view)
      view.behaviour:RegisterCallback('OnDisable', function() disabled = true end)
      error('constructor failed')
    end)";
  loader->files["Scripts/bad_syntax.lua"] = "return function(";
  // The cases fail at different stages: inside the constructor, while compiling the module, while
  // looking for it, and while evaluating the argument text, which runs as a chunk named `chunk`.
  const struct {
    const char* script;
    const char* args;
    const char* message;
  } cases[] = {
      {"bad_ctor", "", "constructor failed"},
      {"bad_syntax", "", "error loading module 'bad_syntax'"},
      {"no.such.module", "", "module 'no.such.module' not found"},
      {"ui.view", "{ id = ", "[string \"chunk\"]"},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so that a message found below belongs to this behaviour and not to an
    // earlier one.
    Engine::Console::ClearEntries();
    auto behaviour = Make(c.script, c.args);
    Steps(1);
    EXPECT_FALSE(behaviour->ScriptInstance()) << c.script;
    EXPECT_NE(ConsoleErrors().find(c.message), std::string::npos) << c.script << ":\n" << ConsoleErrors();
  }
  // The callback registered before the error stays.
  Run("disabled = false");
  auto objects = Engine::SceneManager::FindObjectsOfType<LuaBehaviour>();
  ASSERT_FALSE(objects.empty());
  // This relies on the `bad_ctor` behaviour, made first, also being listed first: it is the one
  // whose script sets `disabled`.
  objects.front()->SetEnabled(false);
  EXPECT_TRUE(Global<bool>("disabled"));
  Run("assert(1 + 1 == 2)");
}

TEST_F(LuaBehaviourTest, CallbackErrorsReachTheTickAndOthersGoOn) {
  // The count goes up before the error is raised, so a value of 2 proves that the second tick was
  // still delivered after the first had failed.
  loader->files["Scripts/ticker.lua"] = R"(
    return function(view, args)
      view.behaviour:RegisterCallback('Update', function()
        count = (count or 0) + 1
        if args.fail then error('tick failed') end
      end)
      return {}
    end)";
  Make("ticker", "{ fail = true }");
  Steps(3);
  EXPECT_NE(ConsoleErrors().find("tick failed"), std::string::npos) << ConsoleErrors();
  EXPECT_EQ(Global<int>("count"), 2);  // constructed in frame 1, ticked in frames 2 and 3
  Run("assert(Korvel ~= nil)");
}

// Runs the same script with the error placed in either hook. Unsubscribing must not depend on the
// hook returning normally, or the object would go on ticking after it was disabled or destroyed.
TEST_F(LuaBehaviourTest, FailingDisableOrDestroyCallbackStillStopsTheTicks) {
  loader->files["Scripts/stubborn.lua"] = R"(
    return function(view, args)
      local b = view.behaviour
      b:RegisterCallback('Update', function() ticks = (ticks or 0) + 1 end)
      b:RegisterCallback(args.hook, function() error(args.hook .. ' failed') end)
      return {}
    end)";
  auto& onUpdate = Korvel::UpdateManager::Instance()->OnUpdate;
  for (const char* hook : {"OnDisable", "OnDestroy"}) {
    SCOPED_TRACE(hook);
    Engine::Console::ClearEntries();
    Run("ticks = 0");
    auto behaviour = Make("stubborn", std::string("{ hook = '") + hook + "' }");
    // The first frame constructs the script and the second ticks it, which leaves one Update
    // subscription.
    Steps(2);
    ASSERT_EQ(onUpdate.Count(), 1u);
    if (std::string(hook) == "OnDisable") behaviour->SetEnabled(false);
    else Engine::Object::Destroy(&behaviour->sceneObject());
    Steps(1);
    EXPECT_NE(ConsoleErrors().find(std::string(hook) + " failed"), std::string::npos) << ConsoleErrors();
    EXPECT_EQ(onUpdate.Count(), 0u);
    // Sampled after the step because a deferred Destroy may still let one tick through in that
    // frame. From here on the number must not move.
    const int ticks = Global<int>("ticks");
    Steps(2);
    EXPECT_EQ(Global<int>("ticks"), ticks);
  }
}

// A script that destroys its behaviour's object (or the parent) at once from a callback or
// its constructor gets the destruction at the end of the frame: the behaviour is not freed
// under the running call.
TEST_F(LuaBehaviourTest, ScriptsDestroyingTheirObjectAtOnceWaitForTheEndOfTheFrame) {
  // `target` is picked while the constructor runs, so the parent must be in place by then. For
  // OnEnable the script also registers OnDisable and Update, so the behaviour still has callbacks
  // to deal with after the destroying call returns.
  loader->files["Scripts/destroyer.lua"] = R"(
    return function(view, args)
      local target = args.parent and view.transform.parent.gameObject or view.gameObject
      local function destroy() Engine.Object.DestroyImmediate(target) end
      if args.hook == 'constructor' then destroy() end
      if args.hook == 'OnEnable' then
        view.behaviour:RegisterCallback('OnDisable', function() end)
        view.behaviour:RegisterCallback('OnEnable', destroy)
        view.behaviour:RegisterCallback('Update', function() end)
      elseif args.hook ~= 'constructor' then
        view.behaviour:RegisterCallback(args.hook, destroy)
      end
      return {}
    end)";
  struct Case {
    const char* hook;
    bool parent;
  };
  for (const Case& c : {Case{"constructor", false}, Case{"OnEnable", false}, Case{"OnDisable", true},
                        Case{"OnDestroy", true}}) {
    SCOPED_TRACE(c.hook);
    Engine::Console::ClearEntries();
    auto behaviour = Make("destroyer", std::string("{ hook = '") + c.hook + "', parent = " +
                                           (c.parent ? "true" : "false") + " }");
    // These references turn false once their object is destroyed, which is how the checks below
    // see that the destruction took place.
    Ref<SceneObject> child(&behaviour->sceneObject());
    Ref<SceneObject> parent = SceneObject::Create("parent");
    // Attached before the first step, because the constructor reads view.transform.parent when
    // `parent` is true.
    child->transform().SetParent(&parent->transform());
    Steps(1);  // the constructor runs
    const std::string hook = c.hook;
    if (hook == "OnEnable") {
      behaviour->SetEnabled(false);
      behaviour->SetEnabled(true);
    } else if (hook == "OnDisable") {
      behaviour->SetEnabled(false);
    } else if (hook == "OnDestroy") {
      // Called from the host, this runs OnDestroy, and the script then asks for the parent's
      // destruction while its child is being torn down.
      Engine::Object::DestroyImmediate(child.Get());
    }
    // The request made inside a callback is carried out at the end of this frame. In the
    // constructor case that has already happened in the step above.
    Steps(1);
    EXPECT_FALSE(c.parent ? parent : child);
    EXPECT_EQ(ConsoleErrors(), "");
    // When just the child was destroyed the parent is left over, so it is removed before the next
    // case.
    if (parent) Engine::Object::DestroyImmediate(parent.Get());
    Run("assert(Korvel ~= nil)");
  }
}

TEST_F(LuaBehaviourTest, DisableDuringShutdownWithoutUpdateManager) {
  auto behaviour = Make("ui.view");
  Steps(1);
  // With the UpdateManager gone there is nothing to unsubscribe from. Disabling must cope with
  // that and still run the script's callback.
  Engine::Object::DestroyImmediate(&Korvel::UpdateManager::Instance()->sceneObject());
  EXPECT_NO_THROW(behaviour->SetEnabled(false));
  Run("assert(log[#log] == 'disable')");
}

TEST_F(LuaBehaviourTest, AuthoredInACatalogTemplate) {
  const Korvel::Testing::ScratchDirectory dir{"korvel-lua-behaviour-catalog"};
  std::filesystem::create_directories(dir);
  // The stream is a temporary, so the file is closed and complete at the end of this statement,
  // before the catalog is loaded. The binding names its component by child object and type, here
  // the Button on "Ok".
  std::ofstream(dir / "catalog.json") << R"({
    "templates": {
      "UI/Shop": {
        "components": [
          { "type": "Korvel.LuaBehaviour",
            "fields": { "Script": "ui.view", "Args": "{ id = 3 }",
                        "ComponentBindList": [
                          { "component": { "object": "Ok", "component": "Engine.Button" },
                            "type": "Button", "name": "ok" } ] } }
        ],
        "children": [ { "name": "Ok", "components": [ { "type": "Engine.Button" } ] } ]
      }
    }
  })";
  // The catalog refers to components by type name, so the types are registered before it is
  // loaded.
  Korvel::LuaBind::RegisterEngineComponents();
  auto catalog = Engine::AssetCatalog::Load(dir / "catalog.json");
  const auto* entry = catalog->Find(Engine::AssetKind::Template, "UI/Shop");
  ASSERT_NE(entry, nullptr);
  // The cast is unchecked and rests on the entry having been looked up as AssetKind::Template.
  auto object = Engine::ObjectBuilder::Instantiate(*static_cast<const Engine::ObjectTemplate*>(entry->asset.get()));
  auto behaviour = object->GetComponent<LuaBehaviour>();
  ASSERT_TRUE(behaviour);
  EXPECT_EQ(behaviour->ComponentBindList.size(), 1u);
  Steps(1);
  Run("assert(seen.args.id == 3 and seen.view.ok.gameObject.name == 'Ok')");

  std::ofstream(dir / "bad.json") << R"({"templates": {"X": {"components": [
    { "type": "Korvel.LuaBehaviour", "fields": { "ComponentBindList": [ { "name": 5 } ] } } ]}}})";
  try {
    // A field of the wrong type is reported while loading, before anything is instantiated, and
    // the message gives the path to it: entry 0 of the list, key `name`, which holds the number 5.
    Engine::AssetCatalog::Load(dir / "bad.json");
    FAIL() << "expected a catalog error";
  } catch (const std::exception& error) {
    EXPECT_NE(std::string(error.what()).find("ComponentBindList[0].name: expected a string"), std::string::npos)
        << error.what();
  }
}

}  // namespace
