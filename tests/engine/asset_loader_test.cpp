// The asset loader: completion on a later frame or at once, late subscribers, failures,
// labels, reference counts, instances and their release, and scene loads.
#include <gmock/gmock.h>

#include "engine/asset_loader.h"
#include "engine/scene.h"
#include "engine_fixture.h"
#include "probe_component.h"
#include "test_content_root.h"

namespace Engine::Testing {
namespace {

using ::testing::ElementsAre;

// Shared by most of the tests below. The tank fills the probe's fields with one value of each
// sort, including references to itself, to a child, to an inactive grandchild, to a component and
// to other assets. Both unit templates carry the label "units", so a load by label yields two. The
// director in the main scene refers to a sibling root that is listed after it.
constexpr const char* kCatalog = R"({
  "materials": { "Glow": {}, "Dull": {} },
  "templates": {
    "Units/Tank": {
      "labels": ["units"],
      "position": [1, 2, 3],
      "components": [ { "type": "Test.Probe", "fields": {
          "count": 3, "speed": 1.5, "flag": true, "text": "tank", "mode": 2,
          "offset": [0, 1, 0], "tint": [1, 0, 0], "weights": [0.5, 0.25],
          "target": { "object": "Turret" },
          "button": { "object": "Turret", "component": "Engine.Button" },
          "targets": [ { "object": "." }, { "object": "Turret/Barrel" } ],
          "material": { "asset": "Glow" }, "spawn": { "asset": "Units/Scout" } } } ],
      "children": [ { "name": "Turret", "components": [ { "type": "Engine.Button" } ],
                      "children": [ { "name": "Barrel", "active": false } ] } ]
    },
    "Units/Scout": { "labels": ["units"], "layer": 8, "tag": "enemy" }
  },
  "scenes": {
    "Scenes/Main": { "objects": [
      { "name": "Director", "components": [ { "type": "Test.Probe", "fields": { "target": { "object": "Camera" } } } ] },
      { "name": "Camera", "components": [ { "type": "Engine.Camera", "fields": { "orthographic": true } } ] } ] },
    "Scenes/Extra": { "objects": [ { "name": "Extra" } ] }
  }
})";

class AssetLoaderTest : public EngineTest {
 protected:
  // The order matters: the probe type must be registered before the catalog that names it is read,
  // and the file must exist before it is loaded.
  AssetLoaderTest() {
    RegisterProbe();
    content.Write("catalog.json", kCatalog);
    loader.SetCatalog(AssetCatalog::LoadContentRoot(content.root()));
  }
  int Count(AssetKind kind, const std::string& address) {
    return loader.ReferenceCount(kind, address);
  }

  // Declared before the loader, so the content directory is still there while the loader is being
  // destroyed.
  TestContentRoot content;
  AssetLoader loader;
};

TEST_F(AssetLoaderTest, RequestsCompleteOnALaterFrameOrAtOnceWhenAllowedAndLoaded) {
  int completions = 0;
  auto first = loader.LoadAssetAsync<Material>("Glow");
  first.Completed().Add([&](const auto& done) {
    ++completions;
    EXPECT_EQ(done.Result()->name, "Glow");
  });
  EXPECT_FALSE(first.IsDone());
  // A pending request holds no reference. The count rises when the request completes.
  EXPECT_EQ(Count(AssetKind::Material, "Glow"), 0);
  Step();
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(first.Status(), AsyncOperationStatus::Succeeded);
  EXPECT_EQ(Count(AssetKind::Material, "Glow"), 1);

  // Loaded and allowed: done within the call, and a later subscriber is served at once.
  auto again = loader.LoadAssetAsync<Material>("Glow", AssetCompletion::AtOnceWhenLoaded);
  EXPECT_TRUE(again.IsDone());
  int atOnce = 0;
  again.Completed().Add([&](const auto&) { ++atOnce; });
  // The request completed inside the loading call, so there is no later frame to wait for and the
  // subscriber runs inside Add.
  EXPECT_EQ(atOnce, 1);

  // Not loaded yet: a later frame even when allowed.
  auto other = loader.LoadAssetAsync<Material>("Dull", AssetCompletion::AtOnceWhenLoaded);
  EXPECT_FALSE(other.IsDone());

  // A late subscriber of a request that completed on a frame waits for the next frame.
  int late = 0;
  first.Completed().Add([&](const auto&) { ++late; });
  EXPECT_EQ(late, 0);
  Step();
  EXPECT_EQ(late, 1);
  EXPECT_TRUE(other.IsDone());
  Step();
  // A late subscriber is dropped once it has run, so the third frame leaves both counters as they
  // were.
  EXPECT_EQ(late, 1) << "served exactly once";
  EXPECT_EQ(completions, 1);

  // The two completed requests for Glow hold one reference each. The request for Dull is counted
  // under its own address.
  EXPECT_EQ(Count(AssetKind::Material, "Glow"), 2);
  first.Release();
  // The second release does nothing: the count goes from 2 to 1 and not to 0, so a handle cannot
  // give back a reference that belongs to another.
  first.Release();
  EXPECT_EQ(Count(AssetKind::Material, "Glow"), 1);
  EXPECT_FALSE(first.IsValid());
  EXPECT_EQ(first.Result(), nullptr);
  again.Release();
  EXPECT_EQ(Count(AssetKind::Material, "Glow"), 0);
}

TEST_F(AssetLoaderTest, AMissingKeyFailsOnALaterFrameWithTheReason) {
  // Completing at once applies to assets already loaded, so a failure takes a frame even with the
  // option set. The caller can still subscribe before the failure is delivered.
  auto handle = loader.LoadAssetAsync<Material>("Nope", AssetCompletion::AtOnceWhenLoaded);
  bool called = false;
  handle.Completed().Add([&](const auto& done) {
    called = true;
    EXPECT_EQ(done.Status(), AsyncOperationStatus::Failed);
  });
  EXPECT_FALSE(handle.IsDone());
  Step();
  EXPECT_TRUE(called);
  EXPECT_EQ(handle.OperationException().message, "no material at key 'Nope'");
  EXPECT_EQ(handle.Result(), nullptr);
  // A material is not a template: kinds do not mix.
  auto wrongKind = loader.LoadAssetAsync<ObjectTemplate>("Glow");
  Step();
  EXPECT_EQ(wrongKind.Status(), AsyncOperationStatus::Failed);
}

TEST_F(AssetLoaderTest, ALabelLoadsEveryTemplateCallingBackForEachBeforeCompletion) {
  std::vector<std::string> log;
  // The key is a label here. The first callback gets the templates one by one in catalog order,
  // and the completion then gets the whole list.
  auto handle = loader.LoadAssetsAsync<ObjectTemplate>(
      "units", [&](const auto& unit) { log.push_back("each " + unit->address); });
  handle.Completed().Add(
      [&](const auto& done) { log.push_back("done " + std::to_string(done.Result().size())); });
  Step();
  EXPECT_THAT(log, ElementsAre("each Units/Tank", "each Units/Scout", "done 2"));
  EXPECT_EQ(Count(AssetKind::Template, "Units/Scout"), 1);
  // Releasing the one handle gives back the references of all the templates it loaded.
  handle.Release();
  EXPECT_EQ(Count(AssetKind::Template, "Units/Scout"), 0);
}

TEST_F(AssetLoaderTest, AnInstanceOfALoadedTemplateCanBeMadeAtOnce) {
  auto cold = loader.InstantiateAsync("Units/Scout", nullptr, AssetCompletion::AtOnceWhenLoaded);
  EXPECT_FALSE(cold.IsDone()) << "the template is not loaded yet";
  Step();
  // The template is loaded by now because the first instance holds it, so the same call finishes
  // within itself. It still builds a new object and does not hand out the first one again.
  auto warm = loader.InstantiateAsync("Units/Scout", nullptr, AssetCompletion::AtOnceWhenLoaded);
  ASSERT_TRUE(warm.IsDone());
  EXPECT_TRUE(warm.Result());
  EXPECT_NE(warm.Result(), cold.Result());
  auto later = loader.InstantiateAsync("Units/Scout");
  EXPECT_FALSE(later.IsDone()) << "the default completes on a later frame";
}

TEST_F(AssetLoaderTest, InstancesAreBuiltWithResolvedFieldsBeforeAwake) {
  auto handle = loader.InstantiateAsync("Units/Tank");
  Step();
  ASSERT_EQ(handle.Status(), AsyncOperationStatus::Succeeded);
  SceneObject& tank = *handle.Result();
  EXPECT_EQ(tank.Name(), "Tank");
  EXPECT_EQ(tank.transform().LocalPosition().z, 3.0f);
  const Probe& probe = *tank.GetComponent<Probe>();
  EXPECT_EQ(probe.awakeCount, 1);
  // The probe notes during Awake whether its target was set, which shows that references are
  // resolved before Awake runs and not merely by the end of the frame.
  EXPECT_TRUE(probe.targetSetAtAwake);
  EXPECT_EQ(probe.count, 3);
  EXPECT_FLOAT_EQ(probe.speed, 1.5f);
  EXPECT_TRUE(probe.flag);
  EXPECT_EQ(probe.text, "tank");
  // The catalog holds the plain number 2, which has to arrive as this enum value.
  EXPECT_EQ(probe.mode, ProbeMode::Auto);
  EXPECT_EQ(probe.offset.y, 1.0f);
  EXPECT_EQ(probe.tint.a, 1.0f) << "alpha defaults to 1";
  EXPECT_THAT(probe.weights, ElementsAre(0.5f, 0.25f));
  Transform* turret = tank.transform().Find("Turret");
  ASSERT_NE(turret, nullptr);
  // The lookup gives a Transform while the field refers to the object, so the comparison goes
  // through sceneObject().
  EXPECT_EQ(probe.target.Get(), &turret->sceneObject());
  EXPECT_EQ(probe.button, turret->sceneObject().GetComponent<Button>());
  ASSERT_EQ(probe.targets.size(), 2u);
  // The path "." names the object that holds the component, and other paths start from its
  // children. The grandchild is inactive, so a path must find inactive objects too.
  EXPECT_EQ(probe.targets[0].Get(), &tank);
  EXPECT_FALSE(probe.targets[1]->ActiveSelf());
  EXPECT_EQ(probe.material->name, "Glow");
  // A field that names a template receives the template itself. Nothing is instantiated for it.
  EXPECT_EQ(probe.spawn->address, "Units/Scout");
}

TEST_F(AssetLoaderTest, ReleasingAnInstanceDestroysItAndReleasesItsTemplate) {
  auto first = loader.InstantiateAsync("Units/Scout");
  auto second = loader.InstantiateAsync("Units/Scout");
  Step();
  // The references are kept apart from the handles, because releasing an instance makes its handle
  // invalid while the test still has to ask about the object.
  const Ref<SceneObject> a = first.Result();
  const Ref<SceneObject> b = second.Result();
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->Layer(), 8);
  EXPECT_TRUE(a->CompareTag("enemy"));
  EXPECT_TRUE(loader.IsInstance(a));
  EXPECT_EQ(Count(AssetKind::Template, "Units/Scout"), 2);

  // The loader lets go in the call itself: the object is no longer an instance, the count drops
  // from 2 to 1 and the handle is invalid. The object itself is gone after the next frame.
  EXPECT_TRUE(loader.ReleaseInstance(a));
  EXPECT_FALSE(loader.IsInstance(a)) << "forgotten at once";
  EXPECT_FALSE(loader.ReleaseInstance(a)) << "already released";
  EXPECT_EQ(Count(AssetKind::Template, "Units/Scout"), 1);
  EXPECT_FALSE(first.IsValid());
  Step();
  EXPECT_FALSE(a);

  // An object the loader did not make is not its to release.
  auto plain = SceneObject::Create("Plain");
  EXPECT_FALSE(loader.ReleaseInstance(plain));
  EXPECT_TRUE(plain);

  // An instance destroyed by other means gives its template back on the next update.
  Object::Destroy(b.Get());
  // Two frames, since the object is destroyed in one and the loader can notice it on an update
  // after that.
  Step(2);
  EXPECT_FALSE(loader.IsInstance(b));
  EXPECT_EQ(Count(AssetKind::Template, "Units/Scout"), 0);
}

TEST_F(AssetLoaderTest, InstancesGoUnderTheirParentAndFailWhenItIsGone) {
  auto parent = SceneObject::Create("Parent");
  parent->transform().SetPosition({10, 0, 0});
  auto child = loader.InstantiateAsync("Units/Tank", &parent->transform());
  // Its result is not looked at, but it is the second of the two references counted further down.
  auto orphan = loader.InstantiateAsync("Units/Tank", &parent->transform());
  Step();
  EXPECT_EQ(child.Result()->transform().Parent(), &parent->transform());
  // The template's local x of 1 is kept under a parent at 10, which gives 11 in the world.
  EXPECT_FLOAT_EQ(child.Result()->transform().Position().x, 11.0f) << "local placement kept";

  auto late = loader.InstantiateAsync("Units/Tank", &parent->transform());
  // The parent is still alive when the request is made and is on its way out when the request is
  // carried out, so the loader has to look at the parent again at that point.
  Object::Destroy(parent.Get());
  Step();
  EXPECT_EQ(late.Status(), AsyncOperationStatus::Failed);
  EXPECT_EQ(late.OperationException().message,
            "cannot instantiate 'Tank' under 'Parent': it is being destroyed");
  // These are the two earlier children. They went with their parent in this frame, and their
  // references come back on the next update.
  EXPECT_EQ(Count(AssetKind::Template, "Units/Tank"), 2) << "the failed request holds nothing";
  Step();
  EXPECT_EQ(Count(AssetKind::Template, "Units/Tank"), 0) << "the destroyed children gave theirs back";
}

// A tree of many objects finds its references through an index; each still names the
// object at its path, and one built after it keeps its own.
TEST_F(AssetLoaderTest, ReferencesInALargeTreeNameTheObjectsAtTheirPaths) {
  std::string children;
  for (int i = 0; i < 40; ++i) {
    if (i > 0) children += ", ";
    // The raw string is closed and opened again around the number. Forty rows with a leaf each
    // make 81 objects together with the root.
    children += R"({ "name": "C)" + std::to_string(i) + R"(", "children": [ { "name": "Leaf" } ] })";
  }
  content.Write("catalog.json", R"({ "templates": {
    "Rows/Column": { "components": [ { "type": "Test.Probe", "fields": {
        "target": { "object": "C39/Leaf" },
        "targets": [ { "object": "C0" }, { "object": "C17/Leaf" }, { "object": "." } ] } } ],
      "children": [ )" + children + R"( ] },
    "Rows/Small": { "components": [ { "type": "Test.Probe", "fields": { "target": { "object": "Only" } } } ],
      "children": [ { "name": "Only" } ] } } })");
  // Replaces the fixture's catalog, whose file was overwritten just above.
  loader.SetCatalog(AssetCatalog::LoadContentRoot(content.root()));
  auto column = loader.InstantiateAsync("Rows/Column");
  // Built in the same frame right after the large tree, so its path "Only" would go wrong if
  // anything kept from the first tree were used for the second.
  auto small = loader.InstantiateAsync("Rows/Small");
  Step();
  ASSERT_EQ(column.Status(), AsyncOperationStatus::Succeeded);
  ASSERT_EQ(small.Status(), AsyncOperationStatus::Succeeded);
  SceneObject& root = *column.Result();
  const Probe& probe = *root.GetComponent<Probe>();
  // The paths cover the last row, the first, one in the middle and the root itself, and each
  // result is compared with a separate walk through the transforms.
  EXPECT_EQ(probe.target.Get(), &root.transform().Find("C39/Leaf")->sceneObject());
  ASSERT_EQ(probe.targets.size(), 3u);
  EXPECT_EQ(probe.targets[0].Get(), &root.transform().Find("C0")->sceneObject());
  EXPECT_EQ(probe.targets[1].Get(), &root.transform().Find("C17/Leaf")->sceneObject());
  EXPECT_EQ(probe.targets[2].Get(), &root);
  SceneObject& other = *small.Result();
  EXPECT_EQ(other.GetComponent<Probe>()->target.Get(), &other.transform().Find("Only")->sceneObject());
}

TEST_F(AssetLoaderTest, ScenesLoadOnALaterFrameReplacingOrAddingInPriorityOrder) {
  auto before = SceneObject::Create("Before");
  auto main = loader.LoadSceneAsync("Scenes/Main");
  EXPECT_FALSE(main.IsDone());
  Step();
  ASSERT_EQ(main.Status(), AsyncOperationStatus::Succeeded);
  Scene* scene = main.Result().scene();
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->Name(), "Main");
  EXPECT_EQ(&SceneManager::ActiveScene(), scene);
  EXPECT_FALSE(before) << "a single load replaces the loaded scenes";
  auto director = SceneObject::Find("Director");
  ASSERT_TRUE(director);
  EXPECT_EQ(director->GetComponent<Probe>()->target, SceneObject::Find("Camera"));

  // The low priority is requested first, so the order checked below cannot come from the order of
  // the calls. Scenes/Main is already loaded and is added a second time, which gives three scenes.
  auto low = loader.LoadSceneAsync("Scenes/Extra", LoadSceneMode::Additive, true, 1);
  auto high = loader.LoadSceneAsync("Scenes/Main", LoadSceneMode::Additive, true, 5);
  Step();
  ASSERT_EQ(SceneManager::SceneCount(), 3u);
  EXPECT_EQ(SceneManager::GetSceneAt(1).Name(), "Main") << "the higher priority loads first";
  EXPECT_EQ(SceneManager::GetSceneAt(2).Name(), "Extra");
}

TEST_F(AssetLoaderTest, ASlowSceneLoadTakesItsFramesWhileOtherRequestsDoNot) {
  // The scene is done on the third step. The material requested after it is done on the first, so
  // a slow scene does not hold up the rest of the queue.
  loader.SetSceneLoadFrames(3);
  auto scene = loader.LoadSceneAsync("Scenes/Extra", LoadSceneMode::Additive);
  auto material = loader.LoadAssetAsync<Material>("Glow");
  Step();
  EXPECT_TRUE(material.IsDone());
  EXPECT_FALSE(scene.IsDone());
  Step();
  EXPECT_FALSE(scene.IsDone());
  Step();
  EXPECT_TRUE(scene.IsDone());
  EXPECT_EQ(scene.Status(), AsyncOperationStatus::Succeeded);
}

TEST_F(AssetLoaderTest, AHeldBackSceneWaitsForActivate) {
  auto handle = loader.LoadSceneAsync("Scenes/Main", LoadSceneMode::Single, false);
  // The request completes although the scene is held back. Its objects exist but are inactive and
  // have not been awakened, so the caller can reach them before they run.
  Step();
  SceneInstance instance = handle.Result();
  EXPECT_FALSE(instance.IsActivated());
  auto roots = instance.scene()->RootObjects();
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_FALSE(roots[0]->ActiveSelf());
  EXPECT_EQ(roots[0]->GetComponent<Probe>()->awakeCount, 0);
  // Takes effect within the call: no frame is stepped before the roots are checked again.
  instance.Activate();
  EXPECT_TRUE(roots[0]->ActiveSelf());
  EXPECT_EQ(roots[0]->GetComponent<Probe>()->awakeCount, 1);
}

// Exists because a routine is started on a component.
class Waiter : public Component {};

TEST_F(AssetLoaderTest, ARoutineCanAwaitAHandle) {
  auto waiter = SceneObject::Create("Waiter")->AddComponent<Waiter>();
  std::int64_t resumedAt = -1;
  auto handle = loader.LoadAssetAsync<Material>("Glow");
  // The handle and the result go in as parameters and not as captures. Parameters are kept in the
  // coroutine's frame, while captures live in the lambda object, a temporary that is gone before
  // the routine resumes. The reference is good because resumedAt outlives both steps.
  waiter->StartRoutine([](AssetHandle<AssetPointer<Material>> request,
                          std::int64_t& at) -> Routine {
    co_await request;
    at = Time::FrameCount();
  }(handle, resumedAt));
  // Two frames leave room for a routine that resumes one frame late, which would give 2 instead of
  // 1.
  Step(2);
  EXPECT_EQ(resumedAt, 1) << "the loader completes before the frame's routines";
}

// A completion that throws is reported and stops only itself: the other subscribers of that
// request, and the other requests and late subscribers of the frame, still run. A subscriber
// served within its own Add call (a request that completed at once) gets its error back.
TEST_F(AssetLoaderTest, AThrowingCompletionIsReportedAndTheOthersRun) {
  using Handle = AssetHandle<AssetPointer<Material>>;
  std::vector<std::string> ran;
  const auto fail = [&](const std::string& name) {
    // The name is captured by value because the completion runs long after this parameter has
    // gone. The log is a local of the test and can be captured by reference.
    return [&ran, name](const Handle&) {
      ran.push_back(name);
      throw std::runtime_error(name + " broke");
    };
  };
  const auto note = [&](const std::string& name) { return [&ran, name](const Handle&) { ran.push_back(name); }; };
  auto glow = loader.LoadAssetAsync<Material>("Glow");
  auto dull = loader.LoadAssetAsync<Material>("Dull");
  glow.Completed().Add(fail("glow first"));
  glow.Completed().Add(note("glow second"));
  dull.Completed().Add(note("dull"));
  EXPECT_NO_THROW(Step());
  // Covers both ways an error could spread: to the second subscriber of the same request, and to
  // the other request completed in the same frame.
  EXPECT_THAT(ran, ElementsAre("glow first", "glow second", "dull"));
  EXPECT_THAT(ConsoleTexts(), ElementsAre("Asset completion of 'Glow' failed: glow first broke"));
  EXPECT_EQ(glow.Status(), AsyncOperationStatus::Succeeded) << "the request itself succeeded";

  // Late subscribers of requests that completed on a frame are served on the next one.
  ran.clear();
  glow.Completed().Add(fail("late glow"));
  dull.Completed().Add(note("late dull"));
  EXPECT_TRUE(ran.empty());
  EXPECT_NO_THROW(Step());
  EXPECT_THAT(ran, ElementsAre("late glow", "late dull"));
  EXPECT_EQ(ConsoleTexts().back(), "Asset completion of 'Glow' failed: late glow broke");

  // Completed at once: the subscribing call is the caller, and gets the error.
  ran.clear();
  auto atOnce = loader.LoadAssetAsync<Material>("Glow", AssetCompletion::AtOnceWhenLoaded);
  // Glow is still loaded because the first handle has not been released.
  ASSERT_TRUE(atOnce.IsDone());
  EXPECT_THROW(atOnce.Completed().Add(fail("at once")), std::runtime_error);
  atOnce.Completed().Add(note("after"));
  EXPECT_THAT(ran, ElementsAre("at once", "after"));
  // The count stays at the two earlier reports, so an error handed to the caller is not written to
  // the console as well.
  EXPECT_EQ(ConsoleTexts().size(), 2u);
}

// Owners of completions: an engine component and a plain shared object, both writing to a log
// that outlives them.
class Listener : public Component {
 public:
  explicit Listener(std::vector<std::string>& log) : log_(&log) {}
  void OnLoaded(const AssetHandle<AssetPointer<Material>>& done) { log_->push_back("member " + done.Key()); }
  void Note(const std::string& text) { log_->push_back(text); }

 private:
  std::vector<std::string>* log_;
};

// Has no tie to the engine, so its life is known through a shared or weak pointer and not through
// a Ref.
struct SharedListener {
  std::vector<std::string>* log;
  void OnLoaded(const AssetHandle<AssetPointer<Material>>& done) { log->push_back("shared " + done.Key()); }
};

TEST_F(AssetLoaderTest, OwnedCompletionsRunOnlyWhileTheirOwnerLives) {
  using Handle = AssetHandle<AssetPointer<Material>>;
  struct Case {
    const char* what;
    bool destroyBeforeTheFrame;
    bool destroyByAnEarlierCompletion;
  };
  const Case cases[] = {
      {"owners alive", false, false},
      {"owners gone before the frame", true, false},
      {"owners gone through an earlier completion of the same frame", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> heard;
    Ref<Listener> component = SceneObject::Create("Listener")->AddComponent<Listener>(heard);
    auto shared = std::make_shared<SharedListener>(SharedListener{&heard});
    auto handle = loader.LoadAssetAsync<Material>("Glow");
    // The component's Ref is copied, since it does not keep the object alive. The shared pointer
    // is captured by reference, because a copy would be a second owner and the reset would then
    // destroy nothing.
    const auto destroyOwners = [component, &shared] {
      Object::DestroyImmediate(&component->sceneObject());
      shared.reset();
    };
    // Added before the owned completions, so it runs first in the frame and the owners are gone
    // when their turn comes. Checking the owners once at the start of the frame would not be
    // enough.
    if (c.destroyByAnEarlierCompletion) handle.Completed().Add([&](const Handle&) { destroyOwners(); });
    // The four calls cover the kinds of owner: a plain component pointer, a Ref, a shared pointer
    // and a weak one, with member functions and with callables. Passing the shared pointer must
    // not keep its object alive, or the reset would not silence it.
    handle.Completed().Add(component.Get(), &Listener::OnLoaded);
    handle.Completed().Add(component, [](Listener& self, const Handle& done) { self.Note("callable " + done.Key()); });
    handle.Completed().Add(shared, &SharedListener::OnLoaded);
    handle.Completed().Add(std::weak_ptr<SharedListener>(shared),
                           [](SharedListener& self, const Handle&) { self.log->push_back("weak"); });
    if (c.destroyBeforeTheFrame) destroyOwners();
    Step();
    EXPECT_TRUE(handle.IsDone());
    if (c.destroyBeforeTheFrame || c.destroyByAnEarlierCompletion) {
      EXPECT_THAT(heard, ::testing::IsEmpty());
    } else {
      EXPECT_THAT(heard, ElementsAre("member Glow", "callable Glow", "shared Glow", "weak"));
    }
    // The component holds a pointer to this pass's log, so it must go before the log does. The Ref
    // tests false in the passes that have already destroyed it.
    if (component) Object::DestroyImmediate(&component->sceneObject());
    handle.Release();
  }
}

TEST_F(AssetLoaderTest, OwnedCompletionsOfARequestDoneAtOnceRunWithinTheirAddInOrder) {
  using Handle = AssetHandle<AssetPointer<Material>>;
  // Kept so that Glow stays loaded, which is what lets the request below finish at once.
  auto first = loader.LoadAssetAsync<Material>("Glow");
  Step();
  std::vector<std::string> heard;
  Ref<Listener> component = SceneObject::Create("Listener")->AddComponent<Listener>(heard);
  auto shared = std::make_shared<SharedListener>(SharedListener{&heard});
  auto handle = loader.LoadAssetAsync<Material>("Glow", AssetCompletion::AtOnceWhenLoaded);
  ASSERT_TRUE(handle.IsDone());

  std::vector<std::uint64_t> ids;
  ids.push_back(handle.Completed().Add([&](const Handle&) { heard.push_back("unowned"); }));
  ids.push_back(handle.Completed().Add(component.Get(), &Listener::OnLoaded));
  // A completion that subscribes again: the inner one runs within the inner Add.
  ids.push_back(handle.Completed().Add(shared, [&](SharedListener& self, const Handle& done) {
    self.log->push_back("outer");
    // The inner Add returns while the outer one is still running, so its id 4 is stored before the
    // outer id 3. The outer subscription got its number before its callable ran.
    ids.push_back(done.Completed().Add(component, [](Listener& inner, const Handle&) { inner.Note("inner"); }));
    self.log->push_back("outer again");
  }));
  // The only shared owner is a temporary that dies at the end of this statement, so the weak
  // pointer has expired before it is used. The subscription below still gets id 5 but writes
  // nothing.
  const std::weak_ptr<SharedListener> gone = std::make_shared<SharedListener>(SharedListener{&heard});
  ids.push_back(handle.Completed().Add(gone, &SharedListener::OnLoaded));
  EXPECT_THAT(heard, ElementsAre("unowned", "member Glow", "outer", "inner", "outer again"));
  EXPECT_THAT(ids, ElementsAre(1u, 2u, 4u, 3u, 5u)) << "ids in subscription order, as stored ones get";
  handle.Completed().Remove(ids[1]);  // already served: nothing to remove

  // The subscribing call gets the owned completion's error; later ones still run.
  EXPECT_THROW(handle.Completed().Add(shared, [](SharedListener&, const Handle&) {
    throw std::runtime_error("owned at once");
  }), std::runtime_error);
  handle.Completed().Add(component, [](Listener& self, const Handle&) { self.Note("after"); });
  EXPECT_EQ(heard.back(), "after");
  // The component writes to a log that is local to this test, so it is destroyed before the log
  // goes out of scope.
  Object::DestroyImmediate(&component->sceneObject());
}

TEST(OwnedCallTest, ASlotFilledWithAnOwnersMethodDoesNothingOnceTheOwnerIsGone) {
  std::vector<std::string> heard;
  auto owner = std::make_shared<SharedListener>(SharedListener{&heard});
  // The wrapped call takes the same arguments as the slot and fits into a plain std::function.
  // Holding it does not count as owning, or the reset below would leave the object alive.
  std::function<void(const AssetHandle<AssetPointer<Material>>&)> slot =
      OwnedCall(owner, &SharedListener::OnLoaded);
  const OwnedCall probe(owner, [](SharedListener&) {});
  slot(AssetHandle<AssetPointer<Material>>());
  EXPECT_TRUE(probe.OwnerAlive());
  owner.reset();
  EXPECT_FALSE(probe.OwnerAlive());
  // The slot is still filled and can be called, but with its owner gone the call returns without
  // doing anything, so the log keeps the single entry from the first call.
  slot(AssetHandle<AssetPointer<Material>>());
  EXPECT_THAT(heard, ElementsAre("shared "));
}

}  // namespace
}  // namespace Engine::Testing
