// Single-instance components: creation on demand, the duplicate rule and its message, the
// answer after destruction, and a fresh world starting over.
#include <gmock/gmock.h>

#include "core/game_app.h"
#include "core/log.h"
#include "core/update_manager.h"
#include "engine/engine_fixture.h"
#include "engine/scene_manager.h"

namespace Korvel {
namespace {

using Engine::Testing::EngineTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class SingletonBehaviourTest : public EngineTest {
 protected:
  static std::vector<std::string> Warnings() {
    std::vector<std::string> texts;
    for (const auto& text : ConsoleTexts(Engine::ConsoleEntryKind::Warning)) {
      // The date takes characters 0 to 9 and a blank sits at 10, so searching from 11 finds the
      // blank after the time, at 23, and the text starts at 24.
      texts.push_back(text.substr(text.find(' ', 11) + 1));  // drop the time stamp
    }
    return texts;
  }
};

TEST(TypeName, IsNamespaceQualifiedWithDots) {
  EXPECT_EQ(FullTypeName<GameApp>(), "Korvel.GameApp");
  EXPECT_EQ(FullTypeName<Engine::Testing::EngineTest>(), "Engine.Testing.EngineTest");
  // A type outside any namespace keeps its plain name, with no leading dot.
  EXPECT_EQ(FullTypeName<int>(), "int");
}

TEST_F(SingletonBehaviourTest, InstanceCreatesANamedSurvivingObjectOnce) {
  auto first = UpdateManager::Instance();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->sceneObject().Name(), "Korvel.UpdateManager (Singleton)");
  EXPECT_EQ(&first->sceneObject().scene(), &Engine::SceneManager::SurvivorScene());
  EXPECT_EQ(UpdateManager::Instance(), first);
  EXPECT_TRUE(first->IsSingletonInstance());

  // It stays across a scene load that replaces everything.
  Engine::SceneManager::LoadScene("Next", Engine::LoadSceneMode::Single);
  Step();
  EXPECT_EQ(UpdateManager::Instance(), first);
  EXPECT_THAT(Warnings(), IsEmpty());
}

TEST_F(SingletonBehaviourTest, InstanceAdoptsAComponentAlreadyInTheScene) {
  auto placed = Engine::SceneObject::Create("Placed")->AddComponent<GameApp>();
  EXPECT_EQ(GameApp::Instance(), placed);
  // The object was created as "Placed"; taking the singleton's place renames it.
  EXPECT_EQ(placed->sceneObject().Name(), "Korvel.GameApp (Singleton)");
}

TEST_F(SingletonBehaviourTest, ASecondObjectWarnsAndIsDestroyedWhole) {
  auto first = Engine::SceneObject::Create("First")->AddComponent<GameApp>();
  auto secondObject = Engine::SceneObject::Create("Second");
  auto child = Engine::SceneObject::Create("Child");
  // The child is attached before the duplicate component is added, so its end below shows that the
  // whole object goes, not just the component.
  child->transform().SetParent(&secondObject->transform());
  auto second = secondObject->AddComponent<GameApp>();

  // The message carries the name the first object was given when it took the place, not "First".
  EXPECT_THAT(Warnings(), ElementsAre("Korvel.GameApp (Singleton) already exists"));
  // The duplicate is refused and disabled at once but destroyed only by the next Step, so these
  // reads have to come before it.
  EXPECT_FALSE(second->IsSingletonInstance());
  EXPECT_FALSE(second->Enabled());
  EXPECT_EQ(secondObject->Name(), "Second");
  Step();
  // A reference to a destroyed object tests false, which is what this and the next check rely on.
  EXPECT_FALSE(secondObject);
  EXPECT_FALSE(child);
  EXPECT_EQ(GameApp::Instance(), first);
}

TEST_F(SingletonBehaviourTest, AfterTheInstanceIsDestroyedInstanceAnswersNone) {
  auto first = UpdateManager::Instance();
  Engine::Object::Destroy(&first->sceneObject());
  Step();
  // Exactly one warning is expected below, so this is the only Instance call made between the
  // destruction and that check.
  EXPECT_FALSE(UpdateManager::Instance());
  EXPECT_THAT(Warnings(), ElementsAre("[Singleton] Instance 'Korvel.UpdateManager' already "
                                      "destroyed. Returning null."));
  // A later component still takes the place, yet Instance keeps answering none.
  auto later = Engine::SceneObject::Create("Later")->AddComponent<UpdateManager>();
  // Holding the place and being handed out are separate: the new component counts as the singleton
  // instance while Instance still returns nothing.
  EXPECT_TRUE(later->IsSingletonInstance());
  EXPECT_FALSE(UpdateManager::Instance());
}

TEST_F(SingletonBehaviourTest, InsideAConstructionScopeInstanceStillAnswers) {
  Engine::Ref<GameApp> during;
  {
    Engine::ConstructionScope scope;
    during = GameApp::Instance();
    EXPECT_TRUE(during);
  }
  // The object made inside the scope must be the one answered after it closes, not a second one,
  // and it must carry its singleton name by then.
  EXPECT_EQ(GameApp::Instance(), during);
  EXPECT_EQ(during->sceneObject().Name(), "Korvel.GameApp (Singleton)");
  EXPECT_THAT(Warnings(), IsEmpty());
}

// Each test above runs in a fresh world; this one checks that the registries start over.
TEST(SingletonWorld, AFreshWorldStartsOver) {
  {
    // The inner block destroys this runtime before the next is built, so the second Instance call
    // cannot lean on the first world's component, nor be refused because that one was destroyed.
    Engine::Runtime runtime;
    EXPECT_TRUE(UpdateManager::Instance());
  }
  Engine::Runtime runtime;
  auto again = UpdateManager::Instance();
  EXPECT_TRUE(again);
}

}  // namespace
}  // namespace Korvel
