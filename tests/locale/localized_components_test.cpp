// LocalizedText and LocalizedImage: what labels show for keys, arguments and missing
// entries, before and after a table loads, through language changes; sprites by address and
// by atlas, released when replaced, stale loads dropped, and editor sprites left alone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/asset_catalog.h"
#include "engine/asset_loader.h"
#include "engine/image.h"
#include "engine/runtime.h"
#include "engine/test_content_root.h"
#include "engine/text.h"
#include "locale/localization.h"
#include "locale/localized_image.h"
#include "locale/localized_text.h"
#include "package/package_test_support.h"
#include "package/package_writer.h"

namespace Korvel::Locale {
namespace {

using Engine::AssetKind;
using Engine::AssetLoader;
using Engine::SceneObject;
using MVVM::Watcher::LocalizedImage;
using ::testing::ElementsAre;
using ::testing::EndsWith;

// Sets up both sources the components draw on: locale tables in packages and a catalog of sprites
// and an atlas in a content root. The table values for "coin" are sprite addresses, those for
// "flag" names inside the atlas.
class LocalizedComponentsTest : public Package::testing::PackageTest {
 protected:
  void SetUp() override {
    PackageTest::SetUp();
    Localization::Clear();
    Package::PackageWriter writer;
    writer.Add("Locales/en.json", R"({"title": "Towers", "level": "Level {0}", "bad": "Level {1}",
                                      "flag": "en", "coin": "Icons/Gold"})");
    writer.Add("Locales/fr.json", R"({"title": "Tours", "level": "Niveau {0}", "flag": "fr",
                                      "coin": "Icons/Or"})");
    // German leaves out "coin" on purpose, so that changing to it tests a picture whose key has
    // lost its entry.
    writer.Add("Locales/de.json", R"({"title": "Türme", "flag": "de"})");
    writer.Write(directory.Path(), "1.0.15", "1.0.15", "http://localhost/");
    content.Write("catalog.json", R"({
      "sprites": { "Icons/Gold": {}, "Icons/Or": {}, "Icons/Editor": {} },
      "atlases": { "UI/Flags": { "sprites": ["en", "fr", "de"] } }
    })");
    AssetLoader::Main().SetCatalog(Engine::AssetCatalog::LoadContentRoot(content.root()));
  }
  void TearDown() override {
    // Reset by hand because, as a member, the runtime would otherwise outlast the table and
    // PackageTest::TearDown.
    runtime.reset();
    Localization::Clear();
    PackageTest::TearDown();
  }
  // Asset loads complete on a later frame, so a test steps before it looks at a sprite.
  void Step(int frames = 1) {
    for (int n = 0; n < frames; ++n) runtime->Step();
  }
  // The text component is added before the localizer, so there is a label to write to when the key
  // is set.
  static Engine::Ref<Engine::Text> Label(const std::string& name, const std::string& key) {
    auto object = SceneObject::Create(name, Engine::TransformKind::Rect);
    auto text = object->AddComponent<Engine::Text>();
    object->AddComponent<LocalizedText>()->SetKey(key);
    return text;
  }
  // Goes from the text back to the localizer on the same object, as Label returns only the text.
  static LocalizedText& Localizer(const Engine::Ref<Engine::Text>& label) {
    return *label->sceneObject().GetComponent<LocalizedText>();
  }
  // Zero means that nothing holds the asset any more, which is how the tests see a release.
  static int Count(AssetKind kind, const std::string& address) {
    return AssetLoader::Main().ReferenceCount(kind, address);
  }
  static std::vector<std::string> ErrorLines() {
    std::vector<std::string> lines;
    for (const auto& entry : Engine::Console::Entries()) {
      if (entry.kind == Engine::ConsoleEntryKind::Error) lines.push_back(entry.text);
    }
    return lines;
  }

  std::unique_ptr<Engine::Runtime> runtime = std::make_unique<Engine::Runtime>();
  Engine::Testing::TestContentRoot content;
};

TEST_F(LocalizedComponentsTest, LabelsShowTheirKeysValuesAndArguments) {
  Localization::SetLocaleCode("en");
  struct Case {
    std::string key;
    std::vector<std::string> args;
    std::string shown;
  };
  // A missing key shows in brackets and an empty one as [UNKNOWN]. "bad" needs argument 1 but gets
  // only argument 0, so the raw text is shown in red, where Localization::Get would throw.
  const Case cases[] = {
      {"title", {}, "Towers"},
      {"nothing", {}, "[nothing]"},
      {"", {}, "[UNKNOWN]"},
      {"level", {"3"}, "Level 3"},
      {"level", {}, "Level {0}"},  // without arguments the value stands as it is
      {"bad", {"3"}, "<color=red>Level {1}</color>"},
  };
  for (const auto& c : cases) {
    auto label = Label("Label", "");
    Localizer(label).Format(c.key, c.args);
    EXPECT_EQ(label->GetText(), c.shown) << c.key;
  }
  // Only the failed format is logged; the missing and the empty key leave no line.
  EXPECT_THAT(ErrorLines(), ElementsAre(EndsWith("[Localize] Format Key=bad With Args=[3] Failed")));
}

TEST_F(LocalizedComponentsTest, KeysAndArgumentsRefreshAsTheContractSays) {
  Localization::SetLocaleCode("en");
  auto label = Label("Wave", "level");
  auto& localizer = Localizer(label);
  localizer.SetArgs({"2"});
  EXPECT_EQ(label->GetText(), "Level 2");
  // A marker: if it survives the next call, that call did not refresh the label.
  label->SetText("changed elsewhere");
  localizer.SetKey("level");  // the same key: no refresh
  EXPECT_EQ(label->GetText(), "changed elsewhere");
  localizer.SetArgs({"2"});  // arguments always refresh
  EXPECT_EQ(label->GetText(), "Level 2");
  localizer.SetKey("title");
  // "Towers" has no placeholder, so an argument meant for "level" could not show in it.
  EXPECT_EQ(label->GetText(), "Towers");
}

TEST_F(LocalizedComponentsTest, LabelsFollowTheTableAndItsLanguageChanges) {
  auto label = Label("Title", "title");
  // Without a table the label stays empty instead of showing [title], which is kept for keys a
  // loaded table lacks.
  EXPECT_EQ(label->GetText(), "");  // no table yet
  Localization::SetLocaleCode("en");
  EXPECT_EQ(label->GetText(), "Towers");
  Localization::SetLocaleCode("fr");
  EXPECT_EQ(label->GetText(), "Tours");

  // A disabled label misses the change, and catches up once enabled again.
  Localizer(label).SetEnabled(false);
  Localization::SetLocaleCode("de");
  EXPECT_EQ(label->GetText(), "Tours");
  // Enabling refreshes at once, with no frame in between.
  Localizer(label).SetEnabled(true);
  EXPECT_EQ(label->GetText(), "Türme");
}

TEST_F(LocalizedComponentsTest, TheLabelIsThePlainTextElseTheRichText) {
  Localization::SetLocaleCode("en");
  auto both = SceneObject::Create("Both", Engine::TransformKind::Rect);
  // The rich text is added first, so the plain text is not chosen merely for coming first.
  auto rich = both->AddComponent<Engine::RichText>();
  auto plain = both->AddComponent<Engine::Text>();
  both->AddComponent<LocalizedText>()->SetKey("title");
  EXPECT_EQ(plain->GetText(), "Towers");
  EXPECT_EQ(rich->GetText(), "");

  auto richOnly = SceneObject::Create("Rich", Engine::TransformKind::Rect);
  auto onlyRich = richOnly->AddComponent<Engine::RichText>();
  richOnly->AddComponent<LocalizedText>()->SetKey("title");
  EXPECT_EQ(onlyRich->GetText(), "Towers");

  auto none = SceneObject::Create("None");
  auto localizer = none->AddComponent<LocalizedText>();
  localizer->SetKey("title");  // nothing to show it on: nothing happens
  // The localizer still works out its text when there is no label to receive it.
  EXPECT_EQ(localizer->Localized(), "Towers");
}

class LocalizedImageTest : public LocalizedComponentsTest {
 protected:
  Engine::Ref<Engine::Image> Picture(const std::string& key, const std::string& atlas = "") {
    auto object = SceneObject::Create("Picture", Engine::TransformKind::Rect);
    auto image = object->AddComponent<Engine::Image>();
    // The object stays inactive until both the atlas and the key are set, so it becomes active
    // with the two in place. With the key alone, "flag" would give "en" as an address of its own,
    // not as a sprite in UI/Flags.
    object->SetActive(false);
    auto localized = object->AddComponent<LocalizedImage>();
    localized->Atlas = atlas;
    localized->SetKey(key);
    object->SetActive(true);
    return image;
  }
  // A sprite is named by the last part of its address, so Icons/Gold reads as "Gold"; a picture
  // without one reads as "none".
  static std::string SpriteName(const Engine::Ref<Engine::Image>& image) {
    return image->GetSprite() ? image->GetSprite()->name : "none";
  }
};

TEST_F(LocalizedImageTest, PicturesLoadByAddressOrFromTheAtlasAndFollowTheLanguage) {
  Localization::SetLocaleCode("en");
  auto coin = Picture("coin");
  auto flag = Picture("flag", "UI/Flags");
  EXPECT_EQ(SpriteName(coin), "none");  // loads complete on the next frame
  Step();
  EXPECT_EQ(SpriteName(coin), "Gold");
  EXPECT_EQ(SpriteName(flag), "en");

  Localization::SetLocaleCode("fr");
  Step();
  EXPECT_EQ(SpriteName(coin), "Or");
  EXPECT_EQ(SpriteName(flag), "fr");
  EXPECT_EQ(Count(AssetKind::Sprite, "Icons/Gold"), 0);
  EXPECT_EQ(Count(AssetKind::Sprite, "Icons/Or"), 1);
  // Still one after the change from "en" to "fr": the new sprite comes from the same atlas, and
  // references to it do not pile up.
  EXPECT_EQ(Count(AssetKind::SpriteAtlas, "UI/Flags"), 1);

  // German has no coin: the picture is taken off and released.
  Localization::SetLocaleCode("de");
  Step();
  EXPECT_EQ(SpriteName(coin), "none");
  EXPECT_EQ(Count(AssetKind::Sprite, "Icons/Or"), 0);
  EXPECT_EQ(SpriteName(flag), "de");
}

TEST_F(LocalizedImageTest, QuickLanguageChangesShowOnlyTheLastAndReleaseTheRest) {
  Localization::SetLocaleCode("en");
  auto coin = Picture("coin");
  Step();
  ASSERT_EQ(SpriteName(coin), "Gold");
  Localization::SetLocaleCode("fr");
  Localization::SetLocaleCode("en");  // before the French coin arrives
  // More than the one frame a load needs, so that a stale result would have had time to appear.
  Step(2);
  EXPECT_EQ(SpriteName(coin), "Gold");
  EXPECT_EQ(Count(AssetKind::Sprite, "Icons/Or"), 0);  // the stale load never held the coin
  // Going from Gold to French and back leaves a single reference, not one for each request.
  EXPECT_EQ(Count(AssetKind::Sprite, "Icons/Gold"), 1);

  // A key the table lacks, given while a load is in flight, wins over that load.
  Localization::SetLocaleCode("fr");
  // There is nothing to load for this key, so no newer load replaces the French one; the change of
  // key itself has to make it stale.
  coin->sceneObject().GetComponent<LocalizedImage>()->SetKey("nothing");
  Step(2);
  EXPECT_EQ(SpriteName(coin), "none");
  EXPECT_EQ(Count(AssetKind::Sprite, "Icons/Or"), 0);
  // The coin that was showing is released too, not just the one in flight.
  EXPECT_EQ(Count(AssetKind::Sprite, "Icons/Gold"), 0);
}

TEST_F(LocalizedImageTest, AnEditorSpriteIsNeverReleasedAndDestructionReleasesTheRest) {
  // The test holds this sprite through its own handle, which accounts for the one reference
  // counted below.
  auto editor = AssetLoader::Main().LoadAssetAsync<Engine::Sprite>("Icons/Editor");
  // The load must be complete before Result is handed to the image.
  Step();
  Localization::SetLocaleCode("en");
  auto object = SceneObject::Create("Picture", Engine::TransformKind::Rect);
  auto image = object->AddComponent<Engine::Image>();
  image->SetSprite(editor.Result());
  object->AddComponent<LocalizedImage>()->SetKey("nothing");
  EXPECT_EQ(SpriteName(image), "Editor");  // not ours: left where it is
  object->GetComponent<LocalizedImage>()->SetKey("coin");
  Step();
  EXPECT_EQ(SpriteName(image), "Gold");
  // Replacing the editor's sprite with Gold did not release it: the localizer gives back only what
  // it loaded itself.
  EXPECT_EQ(Count(AssetKind::Sprite, "Icons/Editor"), 1);

  // At this point Gold is showing and Or is still loading, so destruction has to deal with both.
  Localization::SetLocaleCode("fr");  // in flight when the picture goes
  Engine::Object::DestroyImmediate(object.Get());
  // The frames let the French load finish after its picture is gone; it must not leave a reference
  // behind.
  Step(2);
  EXPECT_EQ(Count(AssetKind::Sprite, "Icons/Gold"), 0);
  EXPECT_EQ(Count(AssetKind::Sprite, "Icons/Or"), 0);
}

}  // namespace
}  // namespace Korvel::Locale
