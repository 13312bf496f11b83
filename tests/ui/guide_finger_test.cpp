// The guide finger: clicks counted on a button or toggle target, a target of the wrong kind,
// presses that reach only the target, the finger moved onto the target and back, a new target
// replacing the old, and a target destroyed under the finger.
#include "ui/guide_finger.h"

#include <gmock/gmock.h>

#include "engine/button.h"
#include "engine/toggle.h"
#include "engine/ui_fixture.h"

namespace Korvel {
namespace {

using Engine::InputDriver;
using Engine::Ref;
using Engine::RectTransform;
using Engine::SceneObject;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::IsEmpty;

class GuideFingerTest : public Engine::Testing::UiTest {
 protected:
  GuideFingerTest() {
    auto canvas = MakeCanvas();
    // Position is the centre, followed by the size: Play covers x 400 to 600 and y 460 to 540, and
    // Quit, 200 pixels away in y, does not overlap it. Label below gets neither Button nor Toggle,
    // which makes it the target of the wrong kind.
    play = MakeImage("Play", *canvas, 500, 500, 200, 80)->AddComponent<Engine::Button>();
    quit = MakeImage("Quit", *canvas, 500, 300, 200, 80)->AddComponent<Engine::Button>();
    music = MakeImage("Music", *canvas, 900, 500, 80, 80)->AddComponent<Engine::Toggle>();
    label = MakeImage("Label", *canvas, 900, 300, 80, 80);
    play->onClick.Add([this] { clicks.push_back("Play"); });
    quit->onClick.Add([this] { clicks.push_back("Quit"); });

    // The overlay covers the screen on a canvas above the others; the finger sits under it.
    auto top = MakeCanvas("Guide", 10);
    auto overlay = SceneObject::Create("Overlay", Engine::TransformKind::Rect);
    auto& cover = static_cast<RectTransform&>(overlay->transform());
    cover.SetParent(&top->transform(), false);
    cover.SetAnchorMin({0, 0});
    cover.SetAnchorMax({1, 1});
    cover.SetSizeDelta({0, 0});
    // The image makes the overlay something a press can hit. IsRaycastLocationValid on the guide
    // then decides where it takes the press: true blocks the point, false lets the press through
    // to the canvas below.
    overlay->AddComponent<Engine::Image>();
    guide = overlay->AddComponent<GuideFinger>();
    auto finger = MakeBox("Finger", *overlay, 0, 0, 40, 40);
    finger->transform().SetLocalPosition({30, -20, 0});
    finger->SetActive(false);
    guide->Finger = Ref<Engine::Transform>(&finger->transform());
    guide->OnValueChanged.Add([this](int count) { counts.push_back(count); });
  }
  static Ref<RectTransform> RectOf(const Ref<SceneObject>& object) {
    return Ref<RectTransform>(static_cast<RectTransform*>(&object->transform()));
  }
  static Ref<RectTransform> RectOf(const Ref<Engine::Component>& widget) {
    return RectOf(Ref<SceneObject>(&widget->sceneObject()));
  }

  Ref<Engine::Button> play, quit;
  Ref<Engine::Toggle> music;
  Ref<SceneObject> label;
  Ref<GuideFinger> guide;
  std::vector<std::string> clicks;
  std::vector<int> counts;
};

TEST_F(GuideFingerTest, OnlyTheTargetCanBeTouchedAndItsClicksAreCounted) {
  InputDriver::Click("Play");  // no target: the overlay takes every press
  Drive();
  EXPECT_THAT(clicks, IsEmpty());
  EXPECT_TRUE(guide->IsRaycastLocationValid({500, 500}, nullptr));

  guide->SetTarget(RectOf(play));
  for (int n = 0; n < 3; ++n) InputDriver::Click("Play");
  InputDriver::Click("Quit");
  InputDriver::Click({601, 500});  // just outside the target
  InputDriver::Click({599, 500});  // just inside
  Drive();
  // Three clicks by name and the one at x 599 make four. The Quit click and the one at x 601 end
  // on the overlay.
  EXPECT_THAT(clicks, ElementsAre("Play", "Play", "Play", "Play"));
  EXPECT_THAT(counts, ElementsAre(1, 2, 3, 4));
  EXPECT_FALSE(guide->IsRaycastLocationValid({500, 500}, nullptr));
  EXPECT_TRUE(guide->IsRaycastLocationValid({601, 500}, nullptr));

  guide->RemoveTarget();
  // Click() calls the button directly, past the overlay, so it would still be counted if the guide
  // had left its listener attached.
  play->Click();  // no longer counted
  EXPECT_THAT(counts, ElementsAre(1, 2, 3, 4));
  // The count goes back to 0 without notifying the listeners, as the unchanged counts above show.
  EXPECT_EQ(guide->ClickCount(), 0);
  guide->RemoveTarget();  // no target: nothing
  EXPECT_FALSE(guide->Target());
}

TEST_F(GuideFingerTest, AToggleCountsWhenItIsTurnedOn) {
  // Starts from off, without an event, so the first click turns it on. Only changes from off to on
  // count, which is why three clicks give 1 and 2.
  music->SetIsOnWithoutNotify(false);
  guide->SetTarget(RectOf(music));
  InputDriver::Click("Music");  // on
  InputDriver::Click("Music");  // off
  InputDriver::Click("Music");  // on
  Drive();
  EXPECT_THAT(counts, ElementsAre(1, 2));
}

TEST_F(GuideFingerTest, ATargetOfTheWrongKindChangesNothing) {
  guide->SetTarget(RectOf(play));
  play->Click();
  guide->SetTarget(RectOf(label));
  // An empty ref gets the same error line as the label. SetTarget has to check the new target
  // before it lets go of the old one, or the target, count and finger checked below would be lost.
  guide->SetTarget({});
  EXPECT_THAT(ConsoleTexts(), ElementsAre(EndsWith("GuideFinger target require Button/Toggle"),
                                          EndsWith("GuideFinger target require Button/Toggle")));
  EXPECT_EQ(guide->Target(), RectOf(play));
  EXPECT_EQ(guide->ClickCount(), 1);
  EXPECT_EQ(guide->Finger->Parent(), RectOf(play).Get());
}

TEST_F(GuideFingerTest, TheFingerSitsOnTheTargetAndComesBackHidden) {
  guide->SetTarget(RectOf(play));
  auto& finger = *guide->Finger;
  EXPECT_EQ(finger.Parent(), RectOf(play).Get());
  EXPECT_TRUE(finger.sceneObject().ActiveSelf());
  EXPECT_EQ(finger.LocalPosition(), (Engine::Vector3{30, -20, 0}));  // the authored offset, now from the target
  const Engine::Vector3 onTarget = finger.Position();
  // Play's centre (500, 500) plus the local offset (30, -20) gives (530, 480).
  EXPECT_EQ(onTarget, (Engine::Vector3{530, 480, 0}));

  guide->RemoveTarget();
  EXPECT_EQ(finger.Parent(), &guide->transform());
  EXPECT_EQ(finger.Position(), onTarget);  // world placement kept
  EXPECT_FALSE(finger.sceneObject().ActiveSelf());
}

TEST_F(GuideFingerTest, ANewTargetStopsTheOldOneCounting) {
  guide->SetTarget(RectOf(play));
  play->Click();
  guide->SetTarget(RectOf(quit));
  play->Click();
  quit->Click();
  // Both entries are 1: the count starts over for Quit, and the second Play click adds nothing.
  EXPECT_THAT(counts, ElementsAre(1, 1));
  EXPECT_EQ(play->onClick.Count(), 1u);  // only the test's own listener is left
}

TEST_F(GuideFingerTest, DestroyingTheTargetLeavesTheFinger) {
  guide->SetTarget(RectOf(play));
  // Taken before the destroy, while the finger is a child of Play. It would be destroyed along
  // with its parent if the guide did not take it back first.
  auto finger = Ref<SceneObject>(&guide->Finger->sceneObject());
  Engine::Object::Destroy(Ref<Engine::Object>(&play->sceneObject()));
  Step();
  EXPECT_FALSE(play);
  ASSERT_TRUE(finger);
  EXPECT_EQ(finger->transform().Parent(), &guide->transform());
  EXPECT_FALSE(finger->ActiveSelf());
  EXPECT_FALSE(guide->Target());
  EXPECT_TRUE(guide->IsRaycastLocationValid({500, 500}, nullptr));  // everything blocked again

  guide->SetTarget(RectOf(quit));
  // No frame step follows, so the guide must take the finger back during the destroy itself and
  // cannot leave it to a later update.
  Engine::Object::DestroyImmediate(&quit->sceneObject());
  EXPECT_TRUE(finger);
  EXPECT_FALSE(guide->Target());
  EXPECT_THAT(ConsoleTexts(), IsEmpty());
}

}  // namespace
}  // namespace Korvel
