// Reading asset catalogs: the assets of every kind, includes, and the exact error for each
// kind of fault.
#include <gmock/gmock.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "engine/asset_catalog.h"
#include "engine/camera.h"
#include "probe_component.h"
#include "test_content_root.h"

namespace Engine::Testing {
namespace {

using ::testing::ElementsAre;

class AssetCatalogTest : public ::testing::Test {
 protected:
  // The catalogs below use Test.Probe, and a type has to be registered before a catalog naming it
  // is read.
  AssetCatalogTest() { RegisterProbe(); }

  // The error reading `text` as the root catalog gives, without the file name in front.
  std::string ErrorOf(const std::string& text) {
    // The path is normalized because the error text starts with the normalized path, and the
    // prefix is compared character by character.
    const std::string file = content.Write("catalog.json", text).lexically_normal().string();
    try {
      AssetCatalog::LoadContentRoot(content.root());
    } catch (const CatalogError& error) {
      const std::string message = error.what();
      // A message that starts with another file comes back whole. That is how a fault in an
      // included file can be told from one in the root catalog.
      return message.starts_with(file + ": ") ? message.substr(file.size() + 2) : message;
    }
    // Stands for a load that succeeded. It matches no expected error, so a fault that goes
    // unnoticed fails the comparison and shows up in its output.
    return "(no error)";
  }

  TestContentRoot content;
};

TEST_F(AssetCatalogTest, ReadsEveryKindWithNamesLabelsAndDefaults) {
  content.Write("catalog.json", R"({
    "sprites": { "Icons/Star": { "rect": [0, 0, 16, 16] } },
    "atlases": { "UI/Common": { "sprites": ["button", { "name": "icon", "pivot": [0, 1] }] } },
    "materials": { "Materials/Glow": { "name": "glow", "properties": { "_Color": [1, 0.5, 0], "_Power": 2, "_MainTex": "tex" } } },
    "audioClips": { "Sounds/Hit": { "length": 0.25, "labels": ["sfx"] } },
    "templates": {
      "Units/A": { "labels": ["units"], "layer": 8, "tag": "enemy",
                   "components": [ { "type": "Test.Probe", "enabled": false, "fields": { "count": 3 } } ],
                   "children": [ { "name": "Head", "position": [0, 1, 0] } ] },
      "Units/B": { "labels": ["units"] }
    },
    "scenes": { "Scenes/Main": { "objects": [ { "name": "Root" } ] } }
  })");
  const auto catalog = AssetCatalog::LoadContentRoot(content.root());
  // One sprite, one atlas, one material, one audio clip, two templates and one scene. The sprites
  // inside the atlas do not become entries of their own.
  ASSERT_EQ(catalog->entries().size(), 7u);

  const auto* star = catalog->Find(AssetKind::Sprite, "Icons/Star");
  ASSERT_NE(star, nullptr);
  // The sprite has no name in the catalog, so it takes the last part of its address. The cast
  // checks nothing at run time and relies on Find returning an entry of the kind asked for.
  EXPECT_EQ(std::static_pointer_cast<const Sprite>(star->asset)->name, "Star");

  const auto atlas = std::static_pointer_cast<const SpriteAtlas>(
      catalog->Find(AssetKind::SpriteAtlas, "UI/Common")->asset);
  ASSERT_EQ(atlas->spriteCount(), 2u);
  EXPECT_EQ(atlas->GetSprite("icon")->pivot[1], 1.0f);
  EXPECT_EQ(atlas->GetSprite("missing"), nullptr);

  const auto material = std::static_pointer_cast<const Material>(
      catalog->Find(AssetKind::Material, "Materials/Glow")->asset);
  EXPECT_EQ(material->name, "glow");
  // The property was written as the integer 2 and must be held as a float, since std::get throws
  // when the variant holds another type.
  EXPECT_EQ(std::get<float>(*material->properties.Find("_Power")), 2.0f);
  EXPECT_EQ(std::get<std::string>(*material->properties.Find("_MainTex")), "tex");

  const auto unit = std::static_pointer_cast<const ObjectTemplate>(
      catalog->Find(AssetKind::Template, "Units/A")->asset);
  EXPECT_EQ(unit->name(), "A");
  EXPECT_EQ(unit->root.layer, 8);
  EXPECT_EQ(unit->root.tag, "enemy");
  ASSERT_EQ(unit->root.components.size(), 1u);
  EXPECT_FALSE(unit->root.components[0].enabled);
  EXPECT_EQ(unit->root.Find("Head")->position[1], 1.0f);

  // A key is an address first, else a label, in catalog order.
  std::vector<std::string> units;
  // Both templates carry the label, and neither has it as its address, so this goes through the
  // label lookup. The next call finds "Units/B" by address instead.
  for (const auto* entry : catalog->FindAll(AssetKind::Template, "units")) {
    units.push_back(entry->address);
  }
  EXPECT_THAT(units, ElementsAre("Units/A", "Units/B"));
  EXPECT_EQ(catalog->FindAll(AssetKind::Template, "Units/B").size(), 1u);
  EXPECT_TRUE(catalog->FindAll(AssetKind::Sprite, "units").empty()) << "labels are per kind";
}

TEST_F(AssetCatalogTest, IncludesAreReadFirstAndPatternsTakeMatchingFilesInNameOrder) {
  // File b is written before file a, so finding FromA first shows that the order comes from the
  // names and not from when the files were made.
  content.Write("b.catalog.json", R"({ "templates": { "FromB": { "labels": ["all"] } } })");
  content.Write("a.catalog.json", R"({ "templates": { "FromA": { "labels": ["all"] } } })");
  content.Write("other.json", R"({ "templates": { "Ignored": {} } })");
  // The pattern needs a dot before "catalog.json", so it matches the two files above but neither
  // other.json nor this root file, which would otherwise include itself.
  content.Write("catalog.json",
                R"({ "include": ["*.catalog.json"], "templates": { "Root": { "labels": ["all"] } } })");
  const auto catalog = AssetCatalog::LoadContentRoot(content.root());
  std::vector<std::string> order;
  for (const auto* entry : catalog->FindAll(AssetKind::Template, "all")) {
    order.push_back(entry->address);
  }
  EXPECT_THAT(order, ElementsAre("FromA", "FromB", "Root"));
  EXPECT_EQ(catalog->Find(AssetKind::Template, "Ignored"), nullptr);
  // The root and the two files matched by the pattern.
  EXPECT_EQ(catalog->files().size(), 3u);
}

TEST_F(AssetCatalogTest, IncludeCyclesDuplicatesAndMissingIncludesAreErrors) {
  // ErrorOf writes its text as catalog.json, so this file points back at the one that includes it.
  // The error is reported against the root catalog, which is why ErrorOf can strip the file name.
  content.Write("other.json", R"({ "include": ["catalog.json"] })");
  EXPECT_EQ(ErrorOf(R"({ "include": ["other.json"] })"),
            "included again by itself (include cycle)");

  // This replaces the file used for the cycle. The path is kept because the duplicate error names
  // the file that defined the template first.
  const std::string other = content.Write("other.json", R"({ "templates": { "Twice": {} } })")
                                .lexically_normal()
                                .string();
  // Includes are read before the catalog's own assets, so other.json holds the first definition
  // and the root is the one at fault.
  EXPECT_EQ(ErrorOf(R"({ "include": ["other.json"], "templates": { "Twice": {} } })"),
            "templates.Twice: template 'Twice' is already defined in " + other);

  // Nothing is written here, so the path is put together by hand. The error starts with the
  // missing file rather than the root catalog, and ErrorOf therefore returns it unshortened.
  const std::string missing = (content.root() / "assets" / "missing.json").lexically_normal().string();
  EXPECT_EQ(ErrorOf(R"({ "include": ["missing.json"] })"), missing + ": cannot be read");
}

struct BadCatalog {
  // Used as the suffix of the test's name, so it must be unique among the cases and made of
  // letters and digits, as GoogleTest requires.
  const char* name;
  const char* text;
  const char* error;
};

// Adds a parameter to the existing fixture, so each case gets its own content directory and can
// use ErrorOf.
class CatalogErrorTest : public AssetCatalogTest,
                         public ::testing::WithParamInterface<BadCatalog> {};

TEST_P(CatalogErrorTest, NamesThePlaceOfTheFault) {
  EXPECT_EQ(ErrorOf(GetParam().text), GetParam().error);
}

// Each text holds one fault, and the expected string is the whole message after the file name. The
// place is written as keys joined by dots with list positions in brackets, counted from 0: in
// "MissingObject" the first target "." is the object itself and resolves, so the fault is at
// targets[1]. References to objects and assets are checked while the catalog is read, not when
// something is instantiated. When adding a case, keep it to one fault, because the first error
// ends the load.
INSTANTIATE_TEST_SUITE_P(
    Faults, CatalogErrorTest,
    ::testing::Values(
        BadCatalog{"NotAnObject", "[]", "expected an object"},
        BadCatalog{"UnknownTopKey", R"({ "prefabs": {} })", "prefabs: unknown key 'prefabs'"},
        BadCatalog{"UnknownObjectKey", R"({ "templates": { "A": { "colour": 1 } } })",
                   "templates.A.colour: unknown key 'colour'"},
        BadCatalog{"LayerOutOfRange", R"({ "templates": { "A": { "layer": 32 } } })",
                   "templates.A.layer: expected an integer from 0 to 31"},
        BadCatalog{"ShortPosition", R"({ "templates": { "A": { "position": [1, 2] } } })",
                   "templates.A.position: expected an array of 3 numbers"},
        BadCatalog{"UnknownType",
                   R"({ "templates": { "A": { "components": [ { "type": "Nope" } ] } } })",
                   "templates.A.components[0].type: unknown component type 'Nope'"},
        BadCatalog{"UnknownField",
                   R"({ "templates": { "A": { "components": [ { "type": "Test.Probe", "fields": { "cont": 1 } } ] } } })",
                   "templates.A.components[0].fields.cont: Test.Probe has no field 'cont'"},
        BadCatalog{"WrongFieldType",
                   R"({ "templates": { "A": { "components": [ { "type": "Test.Probe", "fields": { "count": 1.5 } } ] } } })",
                   "templates.A.components[0].fields.count: expected an integer"},
        BadCatalog{"WrongListElement",
                   R"({ "templates": { "A": { "components": [ { "type": "Test.Probe", "fields": { "weights": [1, "x"] } } ] } } })",
                   "templates.A.components[0].fields.weights[1]: expected a number"},
        BadCatalog{"MissingObject",
                   R"({ "templates": { "A": { "components": [ { "type": "Test.Probe", "fields": { "targets": [ { "object": "." }, { "object": "Nope" } ] } } ] } } })",
                   "templates.A.components[0].fields.targets[1]: no object at path 'Nope'"},
        BadCatalog{"ComponentOnAnObjectField",
                   R"({ "templates": { "A": { "components": [ { "type": "Test.Probe", "fields": { "target": { "object": ".", "component": "Engine.Button" } } } ] } } })",
                   "templates.A.components[0].fields.target: expected null or {\"object\": \"path\"}"},
        BadCatalog{"MissingAsset",
                   R"({ "templates": { "A": { "components": [ { "type": "Test.Probe", "fields": { "material": { "asset": "Glow" } } } ] } } })",
                   "templates.A.components[0].fields.material: no material at address 'Glow'"},
        BadCatalog{"AssetOfAnotherKind",
                   R"({ "materials": { "Glow": {} }, "templates": { "A": { "components": [ { "type": "Test.Probe", "fields": { "spawn": { "asset": "Glow" } } } ] } } })",
                   "templates.A.components[0].fields.spawn: no template at address 'Glow'"},
        BadCatalog{"SceneRootPath",
                   R"({ "scenes": { "S": { "objects": [ { "name": "A", "components": [ { "type": "Test.Probe", "fields": { "target": { "object": "B" } } } ] } ] } } })",
                   "scenes.S.objects[0].components[0].fields.target: no object at path 'B'"},
        BadCatalog{"AtlasSpriteTwice", R"({ "atlases": { "UI": { "sprites": ["a", "a"] } } })",
                   "atlases.UI.sprites[1]: sprite 'a' appears twice in the atlas"},
        BadCatalog{"NegativeLength", R"({ "audioClips": { "Hit": { "length": -1 } } })",
                   "audioClips.Hit.length: expected a number of seconds, at least 0"},
        BadCatalog{"UnknownWrapMode",
                   R"({ "animationClips": { "Run": { "length": 1, "wrapMode": "forever" } } })",
                   "animationClips.Run.wrapMode: expected \"default\", \"once\", \"loop\", "
                   "\"pingPong\" or \"clampForever\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AssetCatalogTest, MalformedJsonAndMissingFilesNameTheFile) {
  const std::string file = (content.root() / "assets" / "catalog.json").lexically_normal().string();
  try {
    AssetCatalog::LoadContentRoot(content.root());
    // Reached only if the load returns without an error. No catalog has been written yet at this
    // point, so it has to throw.
    FAIL();
  } catch (const CatalogError& error) {
    EXPECT_EQ(std::string(error.what()), file + ": cannot be read");
  }
  const std::string parse = ErrorOf("{ \"templates\": ");
  EXPECT_THAT(parse, ::testing::HasSubstr("syntax error"));
  // The parser's own tag must be taken off the message before it reaches whoever reads the error.
  EXPECT_THAT(parse, ::testing::Not(::testing::HasSubstr("[json.exception")));
  // The brackets are balanced, so depth is the one thing wrong with this text. At 100000 levels a
  // reader that recurses without a limit could run out of stack, and the expected result is an
  // ordinary catalog error instead.
  EXPECT_EQ(ErrorOf("{ \"templates\": { \"Deep\": { \"children\": " + std::string(100000, '[') +
                    std::string(100000, ']') + " } } }"),
            "JSON nests arrays and objects deeper than 256 levels");
}

// The example of docs/assets.md must stay a catalog the engine reads.
class DocumentedExampleTest : public AssetCatalogTest {
 protected:
  // Stand-ins with the names and fields of the demo's own types, which live in the CLI.
  struct Fade : Component {
    float lifetime = 1;
  };
  struct Director : Component {
    std::string effectsKey;
    std::int32_t groundMask = 0;
    Ref<Camera> view;
  };
};

TEST_F(DocumentedExampleTest, TheCatalogExampleReads) {
  const char* source = std::getenv("KORVEL_SOURCE_DIR");
  // The null test has to come first, since building a std::string from a null pointer is
  // undefined. Without the variable the test is skipped, not failed.
  if (!source || !*source) GTEST_SKIP() << "KORVEL_SOURCE_DIR is not set";
  // If the file cannot be opened the text stays empty, and the search for the JSON block below
  // then fails the test.
  std::ifstream in(std::string(source) + "/docs/assets.md");
  const std::string doc{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto begin = doc.find("```json\n");
  ASSERT_NE(begin, std::string::npos) << "docs/assets.md has no JSON example";
  // The opening fence with its line break is 8 characters long, so the search for the closing
  // fence starts after it. The same 8 is taken off when the block is cut out.
  const auto end = doc.find("```", begin + 8);
  ASSERT_NE(end, std::string::npos);

  // Names and field types must be known before the load, because the catalog is checked against
  // them while it is read.
  ComponentRegistry::Register<Fade>("KorvelDemo.Fade").Field("lifetime", &Fade::lifetime);
  ComponentRegistry::Register<Director>("KorvelDemo.Director")
      .Field("effectsKey", &Director::effectsKey)
      .Field("groundMask", &Director::groundMask)
      .Field("view", &Director::view);
  content.Write("catalog.json", doc.substr(begin + 8, end - begin - 8));
  // Declared outside the macro, because a variable declared in the macro's statement would be out
  // of scope afterwards.
  std::shared_ptr<const AssetCatalog> catalog;
  ASSERT_NO_THROW(catalog = AssetCatalog::LoadContentRoot(content.root()));
  EXPECT_EQ(catalog->FindAll(AssetKind::Template, "effects").size(), 1u);
  EXPECT_NE(catalog->Find(AssetKind::Scene, "Scenes/Demo"), nullptr);
}

}  // namespace
}  // namespace Engine::Testing
