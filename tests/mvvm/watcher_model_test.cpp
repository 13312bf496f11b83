// The watcher model: the collector and its paths, the notification kinds, the invert-active
// and enable watchers, the function members that hold one function, and all of it authored
// in a catalog and used from Lua.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/asset_catalog.h"
#include "engine/asset_loader.h"
#include "engine/box_collider.h"
#include "engine/test_content_root.h"
#include "lua/lua_runtime_fixture.h"
#include "mvvm/component_watcher.h"
#include "mvvm/invert_active_watcher.h"
#include "mvvm/view_watcher_collector.h"

namespace Korvel::MVVM {
namespace {

using Engine::Ref;
using Engine::SceneObject;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Watchers of each notification kind, as the catalogue's watchers are made.
class ShowOnly : public ViewWatcher, public INotifyModelChanged<int> {
 public:
  // Keeps the value it was last given, in place of showing it on a widget.
  void OnValueChanged(int value) override { shown = value; }
  int shown = 0;
};
class ViewOnly : public ViewWatcher, public INotifyViewChanged<float> {
 public:
  // Plays the part of the widget: the value goes on to the function held in OnViewChanged, if one
  // is set.
  void UserMoved(float value) { NotifyViewChanged(value); }
};
class ActionOnly : public ViewWatcher, public INotifyUserAction<ActionCallback> {
 public:
  void UserClicked() { NotifyUserAction(); }
};
// Offers two kinds at once, to check that their flags combine in NotifyType.
class Both : public ViewWatcher, public INotifyViewChanged<bool>, public INotifyUserAction<BoolCallback> {};

class WatcherModelTest : public Testing::LuaRuntimeTest {
 protected:
  // Reads each Path at the time of the call, so a watcher listed twice shows its present path both
  // times.
  static std::vector<std::string> Paths(const std::vector<Ref<ViewWatcher>>& list) {
    std::vector<std::string> paths;
    for (const auto& watcher : list) paths.push_back(watcher->Path);
    return paths;
  }
};

TEST_F(WatcherModelTest, CollectSetsTheAuthoredPathsAndKeepsItsList) {
  auto view = SceneObject::Create("View");
  auto collector = view->AddComponent<ViewWatcherCollector>();
  auto gold = SceneObject::Create("Gold")->AddComponent<ShowOnly>();
  auto wave = SceneObject::Create("Wave")->AddComponent<ShowOnly>();
  auto shared = SceneObject::Create("Shared")->AddComponent<ActionOnly>();
  // The entry without a watcher is left out, so five entries give a list of four. Paths are set in
  // list order: shared first gets "first" and then "last", and since both places refer to the same
  // watcher, both read "last".
  collector->WatcherBindList = {{gold, "ShowOnly", "gold"}, {shared, "ActionOnly", "first"},
                                {wave, "ShowOnly", "wave"}, {{}, "gone", "nothing"},
                                {shared, "ActionOnly", "last"}};

  // Held by reference, because the address is compared below to tell a kept list from a new one.
  auto& list = collector->Collect(false);
  EXPECT_THAT(list, ElementsAre(Ref<ViewWatcher>(gold), Ref<ViewWatcher>(shared), Ref<ViewWatcher>(wave),
                                Ref<ViewWatcher>(shared)));
  EXPECT_THAT(Paths(list), ElementsAre("gold", "last", "wave", "last"));

  gold->Path = "changedByScript";
  // Collect(false) after the first call returns the kept list and leaves paths alone, so a path
  // changed by a script survives. Collect(true) goes through the bindings again and restores the
  // authored path.
  EXPECT_EQ(&collector->Collect(false), &list);
  EXPECT_EQ(gold->Path, "changedByScript");
  collector->Collect(true);
  EXPECT_EQ(gold->Path, "gold");

  auto empty = SceneObject::Create("Empty")->AddComponent<ViewWatcherCollector>();
  EXPECT_THAT(empty->Collect(false), IsEmpty());
}

TEST_F(WatcherModelTest, NotifyTypeTellsTheKindsAWatcherOffers) {
  auto object = SceneObject::Create("Kinds");
  EXPECT_EQ(object->AddComponent<ShowOnly>()->NotifyType(), 0);
  EXPECT_EQ(object->AddComponent<ViewOnly>()->NotifyType(), ViewWatcher::kNotifyViewChanged);
  EXPECT_EQ(object->AddComponent<ActionOnly>()->NotifyType(), ViewWatcher::kNotifyUserAction);
  // The kinds are bit flags, 1 for view changes and 2 for user actions, so a watcher with both
  // gives 1 + 2 = 3.
  EXPECT_EQ(object->AddComponent<Both>()->NotifyType(), 3);
  EXPECT_EQ(object->AddComponent<InvertActiveWatcher>()->NotifyType(), 0);
}

TEST_F(WatcherModelTest, FunctionsAreHeldOneAtATimeAndUnsetOnesDoNothing) {
  auto object = SceneObject::Create("Slider");
  auto watcher = object->AddComponent<ViewOnly>();
  std::vector<std::string> calls;
  watcher->UserMoved(0.5f);  // unset: nothing
  watcher->OnViewChanged = [&](float value) { calls.push_back("first " + ToText(value)); };
  // Assigning replaces the function held before instead of adding to it, so the move to 0.25
  // reaches only this one; setting nullptr makes later moves silent again.
  watcher->OnViewChanged = [&](float value) { calls.push_back("second " + ToText(value)); };
  watcher->UserMoved(0.25f);
  watcher->OnViewChanged = nullptr;
  watcher->UserMoved(1);
  EXPECT_THAT(calls, ElementsAre("second 0.25"));

  // A function that destroys its own watcher at once finishes on its own copy.
  auto action = object->AddComponent<ActionOnly>();
  int clicks = 0;
  // The watcher owns the function that destroys it. Run in place, the function would lose its
  // captures midway, so the watcher has to call a copy.
  action->Callback = [&clicks, action] {
    ++clicks;
    Engine::Object::DestroyImmediate(action.Get());
  };
  action->UserClicked();
  EXPECT_EQ(clicks, 1);
}

TEST_F(WatcherModelTest, InvertActiveWatchersShowOneObjectAndHideTheOther) {
  // Both watcher types are put through the same checks: despite their names, true shows the own
  // object and hides the other in either case.
  for (bool inverted : {false, true}) {
    auto panel = SceneObject::Create("Panel");
    auto other = SceneObject::Create("Other");
    // Both types derive from this base, so one reference can hold either.
    Ref<detail::InvertActive> watcher;
    if (inverted) watcher = panel->AddComponent<InvertedActiveWatcher>();
    else watcher = panel->AddComponent<InvertActiveWatcher>();
    watcher->InvertObject = other;
    watcher->OnValueChanged(false);
    EXPECT_FALSE(panel->ActiveSelf());
    EXPECT_TRUE(other->ActiveSelf());
    watcher->OnValueChanged(true);
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_FALSE(other->ActiveSelf());
    watcher->InvertObject = {};
    watcher->OnValueChanged(false);  // without InvertObject only its own object changes
    EXPECT_FALSE(panel->ActiveSelf());
  }
}

TEST_F(WatcherModelTest, ComponentEnableWatcherEnablesItsTargetOnly) {
  auto object = SceneObject::Create("Wall");
  auto collider = object->AddComponent<Engine::BoxCollider>();
  // Starts disabled, so that a watcher acting without a target would be noticed.
  collider->SetEnabled(false);
  auto watcher = object->AddComponent<Watcher::ComponentEnableWatcher<Engine::BoxCollider>>();
  watcher->OnValueChanged(true);  // no target: nothing
  EXPECT_FALSE(collider->Enabled());
  watcher->Target = collider;
  watcher->OnValueChanged(true);
  EXPECT_TRUE(collider->Enabled());
  // Only the component is switched; the object it sits on stays active either way.
  EXPECT_TRUE(object->ActiveSelf());
  watcher->OnValueChanged(false);
  EXPECT_FALSE(collider->Enabled());
  EXPECT_TRUE(object->ActiveSelf());
}

TEST_F(WatcherModelTest, AuthoredInACatalogAndCollectedFromLua) {
  Engine::Testing::TestContentRoot content;
  // The bindings stand before the children they point to, so references are resolved by object
  // name once the objects exist. The first binding names its component in full, while the second
  // gives just the object and still finds the watcher on Lost.
  content.Write("catalog.json", R"({
    "templates": { "Views/Test": {
      "components": [
        { "type": "Korvel.MVVM.ViewWatcherCollector", "fields": { "WatcherBindList": [
            { "watcher": { "object": "Won", "component": "Korvel.MVVM.InvertActiveWatcher" },
              "type": "InvertActiveWatcher", "path": "won" },
            { "watcher": { "object": "Lost" }, "type": "InvertedActiveWatcher", "path": "lost" } ] } } ],
      "children": [
        { "name": "Won", "components": [
            { "type": "Korvel.MVVM.InvertActiveWatcher",
              "fields": { "InvertObject": { "object": "Playing" }, "Static": true } } ] },
        { "name": "Lost", "components": [ { "type": "Korvel.MVVM.InvertedActiveWatcher" } ] },
        { "name": "Playing" } ] } }
  })");
  auto& loader = Engine::AssetLoader::Main();
  loader.SetCatalog(Engine::AssetCatalog::LoadContentRoot(content.root()));
  auto view = loader.InstantiateAsync("Views/Test");
  // Instantiation is asynchronous, and its result is there after one frame.
  Steps(1);
  // The script below needs the view, so the test stops here if it was not created.
  ASSERT_TRUE(view.Result());
  Env().Global().Set("view", view.Result());
  // Lua gets the same kept list on each call, so == holds, and Collect() without an argument acts
  // like Collect(false): the path stays 'renamed' until Collect(true) restores 'won'. Passing
  // false to the first watcher hides Won and shows Playing, its InvertObject.
  Run(R"(
    local collector = view:GetComponent(Korvel.MVVM.ViewWatcherCollector)
    local list = collector:Collect(false)
    assert(#list == 2 and list[1].Path == 'won' and list[2].Path == 'lost')
    assert(list[1].Static == true and list[2].Static == false)
    assert(list[1].NotifyType == 0 and Korvel.MVVM.ViewWatcher.kNotifyUserAction == 2)
    assert(tostring(list[2]):match('^Korvel.MVVM.InvertedActiveWatcher'), tostring(list[2]))
    list[1].Path = 'renamed'
    assert(collector:Collect(false) == list and collector:Collect() == list)
    assert(collector:Collect(false)[1].Path == 'renamed')
    assert(collector:Collect(true)[1].Path == 'won')
    list[1]:OnValueChanged(false)
    assert(not list[1].gameObject.activeSelf and list[1].InvertObject.activeSelf)
    assert(collector.WatcherBindList[2].path == 'lost')
  )");
  // References that failed to resolve could be reported without failing the script, so the console
  // is checked as well.
  EXPECT_EQ(ConsoleErrors(), "");
}

}  // namespace
}  // namespace Korvel::MVVM
