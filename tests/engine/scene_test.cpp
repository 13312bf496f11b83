// Scenes: loading that replaces or adds, unloading, survivors, and searches.
#include <gmock/gmock.h>

#include "engine/routine.h"
#include "engine/scene_manager.h"
#include "engine_fixture.h"

namespace Engine::Testing {
namespace {

using ::testing::ElementsAre;

class Marker : public Component {};

class SceneTest : public EngineTest {
 protected:
  // Loads a scene holding one object with a Marker, named like the scene.
  Ref<SceneObject> LoadWithObject(const std::string& name, LoadSceneMode mode) {
    Ref<SceneObject> made;
    SceneManager::LoadScene(name, mode, [&](Scene&) {
      made = SceneObject::Create(name + " object");
      made->AddComponent<Marker>();
    });
    return made;
  }
  static std::vector<std::string> LoadedNames() {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < SceneManager::SceneCount(); ++i) {
      names.push_back(SceneManager::GetSceneAt(i).Name());
    }
    return names;
  }
};

TEST_F(SceneTest, SingleReplacesAdditiveAdds) {
  auto first = LoadWithObject("First", LoadSceneMode::Single);
  auto second = LoadWithObject("Second", LoadSceneMode::Additive);
  EXPECT_THAT(LoadedNames(), ElementsAre("First", "Second"));
  EXPECT_EQ(SceneManager::ActiveScene().Name(), "First") << "an additive load does not activate";
  EXPECT_EQ(&second->scene(), SceneManager::GetSceneByName("Second").Get());

  auto third = LoadWithObject("Third", LoadSceneMode::Single);
  EXPECT_THAT(LoadedNames(), ElementsAre("Third"));
  EXPECT_EQ(SceneManager::ActiveScene().Name(), "Third");
  EXPECT_TRUE(first) << "the replaced scenes' objects go at the end of the frame";
  Step();
  EXPECT_FALSE(first);
  EXPECT_FALSE(second);
  EXPECT_TRUE(third);
  EXPECT_FALSE(SceneManager::GetSceneByName("First"));
}

TEST_F(SceneTest, UnloadDestroysTheSceneAndMovesTheActiveScene) {
  LoadWithObject("First", LoadSceneMode::Single);
  auto second = LoadWithObject("Second", LoadSceneMode::Additive);
  Scene& first = SceneManager::ActiveScene();
  Ref<Scene> firstRef(&first);
  SceneManager::UnloadScene(first);
  EXPECT_FALSE(first.IsLoaded());
  EXPECT_EQ(SceneManager::ActiveScene().Name(), "Second");
  Step();
  EXPECT_FALSE(firstRef);
  EXPECT_TRUE(second);
  // New objects go to the active scene.
  EXPECT_EQ(SceneObject::Create("New")->scene().Name(), "Second");
}

// Awaits an unload and notes the frame in which it resumed and whether the scene's object was
// gone by then.
class UnloadWaiter : public Component {
 public:
  std::int64_t resumedIn = -1;
  bool objectGone = false;
  void Wait(std::shared_ptr<AsyncOperation> unload, Ref<SceneObject> object) {
    StartRoutine(Await(std::move(unload), std::move(object)));
  }

 private:
  Routine Await(std::shared_ptr<AsyncOperation> unload, Ref<SceneObject> object) {
    co_await unload;
    resumedIn = Time::FrameCount();
    objectGone = !object;
  }
};

TEST_F(SceneTest, AnAsyncUnloadCompletesInTheFrameAfterItsObjectsAreGone) {
  auto kept = LoadWithObject("Kept", LoadSceneMode::Single);
  auto doomed = LoadWithObject("Doomed", LoadSceneMode::Additive);
  auto waiter = SceneObject::Create("Waiter")->AddComponent<UnloadWaiter>();
  SceneManager::DontDestroyOnLoad(waiter->sceneObject());
  Step();  // frame 1
  std::int64_t raisedIn = -1;
  bool goneWhenRaised = false;
  auto unload = SceneManager::UnloadSceneAsync(*SceneManager::GetSceneByName("Doomed"));
  unload->completed.Add([&](AsyncOperation&) {
    raisedIn = Time::FrameCount();
    goneWhenRaised = !doomed;
  });
  waiter->Wait(unload, doomed);
  EXPECT_THAT(LoadedNames(), ElementsAre("Kept")) << "the scene stops being loaded at once";
  EXPECT_FALSE(unload->IsDone());

  Step();  // frame 2: the request was made between frames, so its objects go at the end of this one
  EXPECT_FALSE(unload->IsDone());
  EXPECT_FALSE(doomed);
  Step();  // frame 3
  EXPECT_TRUE(unload->IsDone());
  EXPECT_EQ(raisedIn, 3);
  EXPECT_TRUE(goneWhenRaised);
  EXPECT_EQ(waiter->resumedIn, 3) << "routines awaiting it resume in the frame it completes";
  EXPECT_TRUE(waiter->objectGone);
  EXPECT_TRUE(kept);

  // The survivors' scene is never unloaded: its operation completes on the next frame.
  auto survivors = SceneManager::UnloadSceneAsync(SceneManager::SurvivorScene());
  Step();
  EXPECT_TRUE(survivors->IsDone());
  EXPECT_TRUE(waiter);
}

TEST_F(SceneTest, SurvivorsStayAcrossSceneChangesAndAreFound) {
  auto keeper = LoadWithObject("First", LoadSceneMode::Single);
  auto child = SceneObject::Create("Child");
  child->transform().SetParent(&keeper->transform());
  SceneManager::DontDestroyOnLoad(*child);  // takes the whole hierarchy
  auto replaced = LoadWithObject("Second", LoadSceneMode::Single);
  Step();
  EXPECT_TRUE(keeper);
  EXPECT_TRUE(child);
  EXPECT_EQ(&keeper->scene(), &SceneManager::SurvivorScene());
  EXPECT_THAT(LoadedNames(), ElementsAre("Second")) << "the survivors' scene is not counted";

  // Searches cover the loaded scenes, then the survivors, and skip inactive objects.
  auto found = SceneManager::FindObjectsOfType<Marker>();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(&found[0]->sceneObject(), replaced.Get());
  EXPECT_EQ(&found[1]->sceneObject(), keeper.Get());
  replaced->SetActive(false);
  EXPECT_EQ(SceneManager::FindObjectsOfType<Marker>().size(), 1u);
  EXPECT_EQ(SceneManager::FindObjectsOfType<Marker>(true).size(), 2u);
  EXPECT_EQ(SceneObject::Find("First object/Child"), child);
}

}  // namespace
}  // namespace Engine::Testing
