// InvertedToggleEvent, OpenUrl, NoDrawGraphic, the inert editor overlays, and authoring every
// component by name from a catalog.
#include <gmock/gmock.h>

#include "engine/asset_loader.h"
#include "engine/engine_fixture.h"
#include "engine/platform.h"
#include "engine/test_content_root.h"
#include "lua/bind/engine_bind.h"
#include "ui/child_finder.h"
#include "ui/destroy_self.h"
#include "ui/editor_detectors.h"
#include "ui/hide_self.h"
#include "ui/inverted_toggle_event.h"
#include "ui/material_finder.h"
#include "ui/no_draw_graphic.h"
#include "ui/open_url.h"
#include "ui/self_destruct.h"
#include "ui/ui_bind.h"

namespace Korvel {
namespace {

using Engine::Testing::EngineTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The list of opened URLs is reached through static calls and so outlives a single test. Clearing
// it in both the constructor and the destructor gives each test an empty list and leaves nothing
// behind for the next one.
class UiEventsTest : public EngineTest {
 protected:
  UiEventsTest() { Engine::Platform::ClearOpenedUrls(); }
  ~UiEventsTest() override { Engine::Platform::ClearOpenedUrls(); }
};

TEST_F(UiEventsTest, InvertedToggleEventRaisesTheOppositeValue) {
  auto object = Engine::SceneObject::Create("Mute");
  auto toggle = object->AddComponent<Engine::Toggle>();
  // Sets the starting state without raising an event, so the first SetIsOn(true) below is a real
  // change from off to on.
  toggle->SetIsOnWithoutNotify(false);
  auto inverted = object->AddComponent<InvertedToggleEvent>();
  std::vector<bool> raised;
  inverted->onValueChanged.Add([&](bool value) { raised.push_back(value); });
  // On raises false and off raises true, which gives the expected sequence false, true. No Step()
  // comes first, so the component has to be listening as soon as it is added.
  toggle->SetIsOn(true);
  toggle->SetIsOn(false);
  EXPECT_THAT(raised, ElementsAre(false, true));

  // Gone with its component: the toggle no longer calls into it.
  Engine::Object::Destroy(inverted);
  // The toggle is tried only after a step, so nothing is asserted about the time between Destroy
  // and the end of that step.
  Step();
  toggle->SetIsOn(true);
  // The size stays at the two values raised earlier. The listener count of zero also shows that
  // the subscription itself was removed, not merely silenced.
  EXPECT_EQ(raised.size(), 2u);
  EXPECT_EQ(toggle->onValueChanged.Count(), 0u);
}

TEST_F(UiEventsTest, OpenUrlOpensOnEveryClickOnceStartedAndIgnoresAnEmptyUrl) {
  auto object = Engine::SceneObject::Create("Link");
  auto button = object->AddComponent<Engine::Button>();
  auto link = object->AddComponent<OpenUrl>();
  link->url = "https://example.org/help";
  // Lets the link start before the first click; the test makes no claim about clicks that come
  // earlier.
  Step();
  button->Click();
  button->Click();
  EXPECT_THAT(Engine::Platform::OpenedUrls(),
              ElementsAre("https://example.org/help", "https://example.org/help"));

  // The list is not cleared here, so a size still at 2 means the third click added nothing.
  link->url.clear();
  button->Click();
  EXPECT_EQ(Engine::Platform::OpenedUrls().size(), 2u);
}

TEST_F(UiEventsTest, NoDrawGraphicNeverAsksForRebuildsAndHasNoMesh) {
  auto object = Engine::SceneObject::Create("Hit area");
  auto graphic = object->AddComponent<NoDrawGraphic>();
  // A colour change, marking everything dirty and an explicit rebuild must all leave the three
  // request counters at zero.
  graphic->SetColor(Engine::Color(1, 0, 0, 1));
  graphic->SetAllDirty();
  graphic->Rebuild();
  EXPECT_EQ(graphic->LayoutRebuildRequests(), 0);
  EXPECT_EQ(graphic->MaterialRebuildRequests(), 0);
  EXPECT_EQ(graphic->VerticesRebuildRequests(), 0);
  EXPECT_EQ(graphic->Mesh().VertexCount(), 0u);
  // Drawing nothing must not stop the graphic from receiving raycasts, which are on by default.
  EXPECT_TRUE(graphic->RaycastTarget());
}

TEST_F(UiEventsTest, EveryComponentIsAuthorableByItsFullName) {
  // Registration comes before the catalog is loaded and instantiated, because the JSON names its
  // component types by string.
  Korvel::LuaBind::RegisterEngineComponents();
  RegisterUiComponents();
  RegisterUiComponents();  // twice is harmless
  Engine::Testing::TestContentRoot content;
  content.Write("catalog.json", R"({
    "materials": { "Glow": {} },
    "templates": { "Panel": {
      "components": [
        { "type": "Korvel.HideSelf", "fields": { "ttl": 5 } },
        { "type": "Korvel.DestroySelf", "fields": { "ttl": 9 } },
        { "type": "SelfDestruct", "fields": { "lifetime": 7 } },
        { "type": "Korvel.ChildFinder", "fields": { "type": "tabs",
            "Children": [ { "object": "Tab" } ] } },
        { "type": "Korvel.MaterialFinder", "fields": { "MaterialList": [ { "asset": "Glow" } ] } },
        { "type": "Engine.Toggle" },
        { "type": "Korvel.InvertedToggleEvent" },
        { "type": "Engine.Button" },
        { "type": "Korvel.OpenUrl", "fields": { "url": "https://example.org" } },
        { "type": "Korvel.NoDrawGraphic", "fields": { "raycastTarget": false } },
        { "type": "Korvel.Editor.RaycastTargetDetector" },
        { "type": "Korvel.Editor.TextBestFitDetector" } ],
      "children": [ { "name": "Tab" } ] } }
  })");
  auto& loader = Engine::AssetLoader::Main();
  loader.SetCatalog(Engine::AssetCatalog::LoadContentRoot(content.root()));
  auto panel = loader.InstantiateAsync("Panel");
  Step();
  // Must be an ASSERT, since the next line dereferences the result.
  ASSERT_TRUE(panel.Result());
  auto& object = *panel.Result();
  // The numbers 5, 9 and 7 differ, so a value landing on the wrong component would show.
  EXPECT_EQ(object.GetComponent<HideSelf>()->ttl, 5);
  EXPECT_EQ(object.GetComponent<DestroySelf>()->ttl, 9);
  EXPECT_EQ(object.GetComponent<SelfDestruct>()->lifetime, 7);
  auto finder = object.GetComponent<ChildFinder>();
  EXPECT_EQ(finder->type, "tabs");
  // The catalog lists the child by object name, so this passes only if that reference was resolved
  // to the panel's own child.
  EXPECT_TRUE(finder->Find("Tab"));
  EXPECT_EQ(MaterialFinder::Instance()->Find("Glow")->name, "Glow");
  EXPECT_EQ(object.GetComponent<OpenUrl>()->url, "https://example.org");
  // The catalog sets this to false, the opposite of the default, so the check proves that the
  // field was applied.
  EXPECT_FALSE(object.GetComponent<NoDrawGraphic>()->RaycastTarget());
  EXPECT_TRUE(object.GetComponent<Editor::RaycastTargetDetector>());
  EXPECT_TRUE(object.GetComponent<Editor::TextBestFitDetector>());
  EXPECT_THAT(ConsoleTexts(), IsEmpty());
}

}  // namespace
}  // namespace Korvel
