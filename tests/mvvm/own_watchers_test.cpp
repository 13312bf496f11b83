// The watchers with behaviour of their own: rolling numbers, long presses, multi-clicks,
// panels that slide out of view, sprites loaded by address or atlas, materials by name, the
// guide finger's target by path; with their error lines.
#include <gmock/gmock.h>

#include <climits>
#include <string>
#include <vector>

#include "engine/asset_catalog.h"
#include "engine/asset_loader.h"
#include "engine/button.h"
#include "engine/canvas.h"
#include "engine/canvas_group.h"
#include "engine/test_content_root.h"
#include "engine/time.h"
#include "engine/ui_fixture.h"
#include "lua/lua_behaviour.h"
#include "mvvm/guide_finger_watchers.h"
#include "mvvm/image_watchers.h"
#include "mvvm/number_dance_watcher.h"
#include "mvvm/panel_active_watcher.h"
#include "mvvm/pointer_watchers.h"
#include "ui/material_finder.h"

namespace Korvel::MVVM::Watcher {
namespace {

using Engine::AssetKind;
using Engine::AssetLoader;
using Engine::PointerEvent;
using Engine::Ref;
using Engine::SceneObject;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::EndsWith;
using ::testing::IsEmpty;

class OwnWatchersTest : public Engine::Testing::UiTest {
 protected:
  // The texts a label showed, each change once, over `frames` frames.
  std::vector<std::string> Shown(const Ref<Engine::Text>& label, int frames) {
    // The text from before the first frame is recorded too, so expected lists begin with the
    // starting value.
    std::vector<std::string> shown{label->GetText()};
    for (int n = 0; n < frames; ++n) {
      Step();
      // Only the latest entry is compared, so a text that came back after another one would be
      // listed again.
      if (label->GetText() != shown.back()) shown.push_back(label->GetText());
    }
    return shown;
  }
};

TEST_F(OwnWatchersTest, NumberDanceCountsToEachNewValue) {
  struct Case {
    int from;
    int to;
    std::vector<std::string> shown;
  };
  // The step is the difference divided by ten in whole numbers, but at least 1 in size, and the
  // last step lands on the target. From 0 to 25 the step is 2, so nine steps reach 18 and the
  // tenth shows 25. From 0 to -7 it is -1, giving seven steps. From 1000 to 1000000 it is 99900,
  // so the first text is "100 900".
  const Case cases[] = {
      {0, 25, {"0", "2", "4", "6", "8", "10", "12", "14", "16", "18", "25"}},
      {0, 3, {"0", "1", "2", "3"}},
      {0, -7, {"0", "-1", "-2", "-3", "-4", "-5", "-6", "-7"}},
      {1000, 1000000, {"1 000", "100 900", "200 800", "300 700", "400 600", "500 500", "600 400",
                       "700 300", "800 200", "900 100", "1 000 000"}},
  };
  for (const auto& c : cases) {
    auto object = SceneObject::Create("Gold", Engine::TransformKind::Rect);
    auto label = object->AddComponent<Engine::Text>();
    auto watcher = object->AddComponent<NumberDanceWatcher>();
    // The first value has nothing to count from and shows at once; the second one starts the
    // count.
    watcher->OnValueChanged(c.from);
    watcher->OnValueChanged(c.to);
    EXPECT_THAT(Shown(label, 60), ElementsAreArray(c.shown)) << c.to;
    // Twelve steps of 1/20 s at most take 36 frames of 1/60 s; the rest change nothing.
  }
}

TEST_F(OwnWatchersTest, NumberDanceJumpsWhileInactiveAndAfterACutShortCount) {
  auto object = SceneObject::Create("Gold", Engine::TransformKind::Rect);
  auto label = object->AddComponent<Engine::RichText>();  // the rich label when there is no plain one
  auto watcher = object->AddComponent<NumberDanceWatcher>();
  watcher->OnValueChanged(0);
  // An inactive object cannot show a count over frames, so a value that arrives now has to appear
  // directly.
  object->SetActive(false);
  watcher->OnValueChanged(500);
  EXPECT_EQ(label->GetText(), "500");  // at once

  object->SetActive(true);
  watcher->OnValueChanged(600);
  // Four frames of 1/60 s pass the first wait of 1/20 s, but they are far too few for the ten
  // steps from 500 to 600.
  Step(4);
  object->SetActive(false);  // stops the count half way
  EXPECT_NE(label->GetText(), "600");
  // Activating the object does not resume the broken count: the label goes straight to the last
  // value received.
  object->SetActive(true);
  EXPECT_EQ(label->GetText(), "600");

  watcher->MaxFadeCount = 0;  // no steps allowed: the value shows at once
  watcher->OnValueChanged(7);
  EXPECT_EQ(label->GetText(), "7");
  watcher->FPS = 0;  // no wait between steps: one step a frame
  watcher->MaxFadeCount = 10;
  watcher->OnValueChanged(10);
  // From 7 to 10 takes three steps of 1, and at one step a frame four frames are enough.
  Step(4);
  EXPECT_EQ(label->GetText(), "10");

  // From one end of the int range to the other: the difference has a value, every step too.
  watcher->FPS = 20;
  // With no steps allowed INT_MIN shows at once, which gives the next count its starting point
  // without waiting.
  watcher->MaxFadeCount = 0;
  watcher->OnValueChanged(INT_MIN);
  watcher->MaxFadeCount = 10;
  watcher->OnValueChanged(INT_MAX);
  // Three frames make one step of 1/20 s. The difference is 4294967295, too big for an int, so it
  // has to be worked out in a wider type; a tenth of it is 429496729.
  Step(3);
  EXPECT_EQ(label->GetText(), "-1 717 986 919");  // INT_MIN + (INT_MAX - INT_MIN) / 10
  // Nine steps of three frames remain, 27 frames in all, so 30 finish the count.
  Step(30);
  EXPECT_EQ(label->GetText(), "2 147 483 647");
  EXPECT_THAT(ConsoleTexts(), IsEmpty());
}

TEST_F(OwnWatchersTest, NumberDanceWithoutALabelSaysSo) {
  auto object = SceneObject::Create("Bare");
  auto watcher = object->AddComponent<NumberDanceWatcher>();
  watcher->OnValueChanged(3);
  watcher->OnValueChanged(4);
  Step(10);
  // Two values and ten frames give a single line: the missing label is not reported again for each
  // value or step.
  EXPECT_THAT(ConsoleTexts(), ElementsAre(EndsWith("NumberDanceWatcher on Bare needs a Text or RichText label on its object")));
}

TEST_F(OwnWatchersTest, LongTouchCallsBackWhileHeldInRealTime) {
  Engine::Time::SetTimeScale(0.25f);  // real time counts, not scaled time
  struct Case {
    float holdSeconds;
    std::vector<float> calls;
  };
  // The first call comes after 0.5 s of holding and the next ones 0.3 s apart, so 1.2 s gives
  // three calls and 0.4 s none. At time scale 0.25 a hold of 1.2 s is only 0.3 s of scaled time,
  // so a watcher counting scaled time would not call at all.
  const Case cases[] = {{1.2f, {0.5f, 0.8f, 1.1f}}, {0.4f, {}}};
  for (const auto& c : cases) {
    auto watcher = SceneObject::Create("Hold")->AddComponent<LongTouchWatcher>();
    std::vector<float> calls;
    float pressedAt = 0;
    // pressedAt is captured by reference because it is set only later, just before the press; each
    // entry is then the time since that press.
    watcher->Callback = [&] { calls.push_back(Engine::Time::UnscaledTime() - pressedAt); };
    PointerEvent event;
    pressedAt = Engine::Time::UnscaledTime();
    watcher->OnPointerDown(event);
    while (Engine::Time::UnscaledTime() - pressedAt < c.holdSeconds - 1e-4f) Step();
    watcher->OnPointerUp(event);
    // Another second passes after the release, so a repeat that was not stopped would show up as
    // extra calls.
    Step(60);
    // The sizes must match before the loop below indexes c.calls, hence ASSERT and not EXPECT.
    ASSERT_EQ(calls.size(), c.calls.size()) << c.holdSeconds;
    // Calls can only land on a frame, so each may be up to one frame of 1/60 s off its nominal
    // time.
    for (std::size_t n = 0; n < calls.size(); ++n) EXPECT_NEAR(calls[n], c.calls[n], 1.0f / 60 + 1e-4f);
  }
  Engine::Time::SetTimeScale(1);
}

TEST_F(OwnWatchersTest, LeavingTheObjectEndsALongTouch) {
  auto watcher = SceneObject::Create("Hold")->AddComponent<LongTouchWatcher>();
  int calls = 0;
  watcher->Callback = [&] { ++calls; };
  PointerEvent event;
  watcher->OnPointerDown(event);
  // Forty frames are about 0.67 s, past the first call at 0.5 s but short of the second at 0.8 s.
  // Leaving then must prevent the second call, although the pointer was never released.
  Step(40);
  watcher->OnPointerExit(event);
  Step(60);
  EXPECT_EQ(calls, 1);
}

TEST_F(OwnWatchersTest, MultiClickFiresOnTheCountedQuickClick) {
  struct Case {
    std::vector<float> clickTimes;
    int fired;
  };
  // Gaps of 0.1 to 0.3 s continue a series, while 0.6 and 0.7 s start a new one. The callback runs
  // when the count equals ClickCount, so a third quick click does not fire again. In the last case
  // the 0.7 s gap before 2.0 restarts the count, and 2.2 is the second click of the new series.
  const Case cases[] = {
      {{1.0f, 1.3f}, 1},
      {{1.0f, 1.6f}, 0},
      {{1.0f, 1.3f, 1.4f}, 1},       // the series goes on after firing
      {{1.0f, 1.3f, 2.0f, 2.2f}, 2},  // a new series fires again
  };
  for (const auto& c : cases) {
    auto watcher = SceneObject::Create("Double")->AddComponent<MultiClickWatcher>();
    watcher->ClickCount = 2;
    int fired = 0;
    watcher->Callback = [&] { ++fired; };
    for (float time : c.clickTimes) {
      PointerEvent event;
      // The watcher goes by the time carried in the event, so the clicks need no frames between
      // them.
      event.clickTime = time;
      watcher->OnPointerClick(event);
    }
    EXPECT_EQ(fired, c.fired) << c.clickTimes.size();
  }
}

TEST_F(OwnWatchersTest, PanelActiveSlidesOutOfViewAndComesBackOnTop) {
  auto canvas = MakeCanvas();
  auto panel = MakeImage("Panel", *canvas, 400, 300);
  // Added after Panel, so Panel is not the last child and has to be moved to end up above it.
  MakeImage("Other", *canvas, 800, 300);
  auto behaviour = panel->AddComponent<LuaBehaviour>();
  auto watcher = panel->AddComponent<PanelActiveWatcher>();
  const Engine::Vector3 origin = panel->transform().LocalPosition();
  int entered = 0, left = 0;
  watcher->OnEnter.Add([&] { ++entered; });
  watcher->OnLeave.Add([&] { ++left; });

  // Hiding leaves the object active. It becomes invisible and deaf to input through its group and
  // raycaster, its script behaviour is switched off, and it moves aside by the offset.
  watcher->OnValueChanged(false);
  auto group = panel->GetComponent<Engine::CanvasGroup>();
  auto raycaster = panel->GetComponent<Engine::GraphicRaycaster>();
  // Both components are dereferenced from here on, so the test stops if either is absent.
  ASSERT_TRUE(group && raycaster);
  EXPECT_TRUE(panel->ActiveSelf());
  EXPECT_EQ(group->alpha, 0);
  EXPECT_FALSE(group->blocksRaycasts || group->interactable || raycaster->Enabled() || behaviour->Enabled());
  EXPECT_EQ(panel->transform().LocalPosition(), origin + PanelActiveWatcher::offset());
  // The shift is two screen widths to the right; a screen 1920 wide would give 3840.
  EXPECT_EQ(PanelActiveWatcher::offset(), (Engine::Vector3{2.0f * Engine::Screen::Width(), 0, 0}));
  EXPECT_THAT(HitNames({400, 300}), IsEmpty());

  // Other code may have deactivated the panel meanwhile, so showing it must activate the object as
  // well as undo the hiding.
  panel->SetActive(false);
  watcher->OnValueChanged(true);
  EXPECT_TRUE(panel->ActiveSelf());
  // Showing restores the exact position from before hiding, so repeated hiding and showing does
  // not make the panel drift.
  EXPECT_EQ(panel->transform().LocalPosition(), origin);
  EXPECT_EQ(canvas->transform().Children().back(), &panel->transform());  // above its siblings
  EXPECT_EQ(group->alpha, 1);
  EXPECT_TRUE(group->blocksRaycasts && group->interactable && raycaster->Enabled() && behaviour->Enabled());
  EXPECT_THAT(HitNames({400, 300}), ElementsAre("Panel"));
  EXPECT_EQ(entered, 1);
  EXPECT_EQ(left, 1);
}

// Adds a small catalog of sprites, one atlas and a material for the image watchers to load from,
// with helpers that build a watcher and read back its sprite and the loader's reference counts.
class ImageWatchersTest : public OwnWatchersTest {
 protected:
  // content is declared last in the class, yet as a member it is constructed before this body
  // runs, so it can be written to here.
  ImageWatchersTest() {
    content.Write("catalog.json", R"({
      "sprites": { "Icons/Gold": {}, "Icons/Gem": {} },
      "atlases": { "UI/Cards": { "sprites": ["archer", "mage"] } },
      "materials": { "Gray": {} }
    })");
    AssetLoader::Main().SetCatalog(Engine::AssetCatalog::LoadContentRoot(content.root()));
  }
  // Without an atlas the watcher's values are sprite addresses; with one they are names of sprites
  // inside it. The parent is there so that error lines can show the path Hud/Icon.
  Ref<ImageSpriteWatcher> SpriteWatcher(const std::string& atlas = "") {
    auto object = SceneObject::Create("Icon", Engine::TransformKind::Rect);
    auto parent = SceneObject::Create("Hud", Engine::TransformKind::Rect);
    object->transform().SetParent(&parent->transform());
    auto watcher = object->AddComponent<ImageSpriteWatcher>();
    watcher->Target = object->AddComponent<Engine::Image>();
    watcher->SpriteReference = atlas;
    return watcher;
  }
  static std::string SpriteName(const Ref<Engine::Image>& image) {
    return image->GetSprite() ? image->GetSprite()->name : "none";
  }
  // A count of 0 means that the watcher gave its asset back, which the sprite on screen alone
  // cannot show.
  static int Count(AssetKind kind, const std::string& address) {
    return AssetLoader::Main().ReferenceCount(kind, address);
  }
  Engine::Testing::TestContentRoot content;
};

TEST_F(ImageWatchersTest, SpritesLoadOnceShowWhenTheyArriveAndHideOnEmpty) {
  auto watcher = SpriteWatcher();
  auto image = watcher->Target;
  watcher->OnValueChanged("Icons/Gold");
  watcher->OnValueChanged("Icons/Gold");  // the same value: no second load
  Step();
  EXPECT_EQ(SpriteName(image), "Gold");
  EXPECT_TRUE(image->Enabled());
  EXPECT_EQ(Count(AssetKind::Sprite, "Icons/Gold"), 1);

  watcher->OnValueChanged("Icons/Gem");
  // No frame has run since the new value, so the load cannot have arrived yet.
  EXPECT_EQ(SpriteName(image), "Gold");  // the old one stays until the new one arrives
  Step();
  EXPECT_EQ(SpriteName(image), "Gem");
  // The old sprite's reference is given back once the new one has replaced it.
  EXPECT_EQ(Count(AssetKind::Sprite, "Icons/Gold"), 0);

  watcher->OnValueChanged("");
  // Clearing needs no load and so takes effect without a frame; it also disables the image and
  // releases the sprite.
  EXPECT_EQ(SpriteName(image), "none");
  EXPECT_FALSE(image->Enabled());
  EXPECT_EQ(Count(AssetKind::Sprite, "Icons/Gem"), 0);

  auto cards = SpriteWatcher("UI/Cards");
  cards->OnValueChanged("mage");
  Step();
  EXPECT_EQ(SpriteName(cards->Target), "mage");
  // Destroying the watcher must release the atlas it loaded. DestroyImmediate does so at once, so
  // the count can be read on the next line.
  Engine::Object::DestroyImmediate(cards.Get());
  EXPECT_EQ(Count(AssetKind::SpriteAtlas, "UI/Cards"), 0);
  EXPECT_THAT(ConsoleTexts(), IsEmpty());
}

TEST_F(ImageWatchersTest, ANewerValueWinsOverALoadInFlight) {
  auto watcher = SpriteWatcher();
  watcher->OnValueChanged("Icons/Gold");
  // No frame runs between the two values, so both loads are under way together. Whichever order
  // they finish in, Gold must not replace Gem, and its reference must be returned.
  watcher->OnValueChanged("Icons/Gem");
  Step(2);
  EXPECT_EQ(SpriteName(watcher->Target), "Gem");
  EXPECT_EQ(Count(AssetKind::Sprite, "Icons/Gold"), 0);

  // Emptied while a load is in flight: the load never shows.
  watcher->OnValueChanged("Icons/Gold");
  watcher->OnValueChanged("");
  Step(2);
  EXPECT_EQ(SpriteName(watcher->Target), "none");
  EXPECT_EQ(Count(AssetKind::Sprite, "Icons/Gold"), 0);
}

TEST_F(ImageWatchersTest, AFailedSpriteLoadNamesTheObjectAndTheValue) {
  auto watcher = SpriteWatcher();
  watcher->OnValueChanged("Icons/Gold");
  Step();
  watcher->OnValueChanged("Icons/Nothing");
  Step();
  EXPECT_EQ(SpriteName(watcher->Target), "Gold");  // kept
  auto cards = SpriteWatcher("UI/Cards");
  // The atlas holds archer and mage only. The error line names the sprite asked for, not the
  // atlas.
  cards->OnValueChanged("knight");
  Step();
  EXPECT_THAT(ConsoleTexts(), ElementsAre(EndsWith("Hud/Icon load sprite Icons/Nothing fail"),
                                          EndsWith("Hud/Icon load sprite knight fail")));
}

TEST_F(ImageWatchersTest, MaterialsComeByNameFromTheFinder) {
  auto gray = AssetLoader::Main().LoadAssetAsync<Engine::Material>("Gray");
  Step();
  // The finder looks through this list, so it must be filled before a watcher asks for a name. The
  // load has its result only after the frame above.
  MaterialFinder::Instance()->MaterialList = {gray.Result()};
  auto object = SceneObject::Create("Portrait", Engine::TransformKind::Rect);
  auto watcher = object->AddComponent<ImageMaterialWatcher>();
  watcher->Target = object->AddComponent<Engine::Image>();
  watcher->OnValueChanged("Gray");
  EXPECT_EQ(watcher->Target->GetMaterial(), gray.Result());
  watcher->OnValueChanged("");
  EXPECT_EQ(watcher->Target->GetMaterial(), nullptr);
  watcher->OnValueChanged("Gray");
  // An unknown name clears the material, unlike a failed sprite load, which keeps the old picture.
  // Setting Gray first makes that visible.
  watcher->OnValueChanged("Gold");
  EXPECT_EQ(watcher->Target->GetMaterial(), nullptr);
  EXPECT_THAT(ConsoleTexts(), ElementsAre(EndsWith("Find material Gold failed")));
}

TEST_F(OwnWatchersTest, GuideFingerTargetFollowsPaths) {
  auto canvas = MakeCanvas();
  auto play = MakeImage("Play", *canvas, 400, 300);
  play->AddComponent<Engine::Button>();
  SceneObject::Create("World");  // no rectangle
  auto guide = MakeImage("Guide", *canvas, 960, 540, 1920, 1080)->AddComponent<GuideFinger>();
  auto watcher = SceneObject::Create("Step")->AddComponent<GuideFingerTargetWatcher>();
  watcher->Target = guide;

  watcher->OnValueChanged("Canvas/Play");
  EXPECT_EQ(guide->Target().Get(), &play->transform());
  // Neither a path that leads nowhere nor an object without a RectTransform disturbs the present
  // target; each just adds its own error line.
  watcher->OnValueChanged("Nowhere");
  watcher->OnValueChanged("World");
  EXPECT_EQ(guide->Target().Get(), &play->transform());
  // An empty path is a valid request to have no target, so it adds no line to the console.
  watcher->OnValueChanged("");
  EXPECT_FALSE(guide->Target());
  EXPECT_THAT(ConsoleTexts(), ElementsAre(EndsWith("Nowhere not found"), EndsWith("World require RectTransform")));
}

}  // namespace
}  // namespace Korvel::MVVM::Watcher
