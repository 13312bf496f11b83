// Renderers and their materials: a renderer's own copy of a shared material, the colour and
// float properties tints use, and renderers authored in a catalog.
#include <gmock/gmock.h>

#include "engine/mesh_renderer.h"
#include "engine_fixture.h"
#include "lua/bind/engine_bind.h"
#include "test_content_root.h"

namespace Engine::Testing {
namespace {

// Checks how renderers share a catalog material until one of them asks for its own copy, and how
// material properties behave when read as the wrong kind. The fixture writes a small catalog with
// one material and an enemy template whose two renderers both use it, then loads it. NewEnemy
// instantiates that template, so enemies made in one test start with the same shared material.
// Calling material() makes the private copy, while sharedMaterial() only reports what is in use.
class RendererTest : public EngineTest {
 protected:
  RendererTest() {
    // The catalog names its components by type string, so the types are registered before it is
    // loaded.
    Korvel::LuaBind::RegisterEngineComponents();
    content.Write("catalog.json", R"({
      "materials": { "Monster": { "properties": { "_RimColor": [0.2, 0.4, 0.6, 1], "_Range": 0.5 } } },
      "templates": { "Enemy": { "children": [
        { "name": "Body", "components": [ { "type": "Engine.SkinnedMeshRenderer",
                                             "fields": { "material": { "asset": "Monster" } } } ] },
        { "name": "Shadow", "components": [ { "type": "Engine.MeshRenderer",
                                               "fields": { "material": { "asset": "Monster" } } } ] } ] } }
    })");
    catalog = AssetCatalog::LoadContentRoot(content.root());
  }
  // Enemies of one catalog share its material, as instances of a loaded template do.
  Ref<SceneObject> NewEnemy() {
    return ObjectBuilder::Instantiate(*std::static_pointer_cast<const ObjectTemplate>(
        catalog->Find(AssetKind::Template, "Enemy")->asset));
  }

  TestContentRoot content;
  std::shared_ptr<const AssetCatalog> catalog;
};

TEST_F(RendererTest, MaterialPropertiesAreReadAndWrittenByName) {
  Material material;
  material.properties.Insert("_Range", 0.5f);
  material.properties.Insert("_MainTex", std::string("skin"));
  struct Case {
    const char* name;
    bool has;
    float number;
    Color colour;
  };
  // A property that is missing or of another kind reads as 0 or as the clear colour, without an
  // error; HasProperty is what tells the two apart.
  const Case cases[] = {{"_Range", true, 0.5f, Color::clear()},
                        {"_MainTex", true, 0, Color::clear()},  // a texture is neither
                        {"_Missing", false, 0, Color::clear()}};
  for (const Case& c : cases) {
    EXPECT_EQ(material.HasProperty(c.name), c.has) << c.name;
    EXPECT_EQ(material.GetFloat(c.name), c.number) << c.name;
    EXPECT_EQ(material.GetColor(c.name), c.colour) << c.name;
  }
  material.SetColor("_RimColor", Color::red());
  material.SetFloat("_Range", 1);
  material.SetColor("_Range", Color::blue());  // a value of another kind replaces it
  EXPECT_EQ(material.GetColor("_RimColor"), Color::red());
  EXPECT_EQ(material.GetColor("_Range"), Color::blue());
  // A name holds one value, so after the colour replaced the float the number reads as 0 again.
  EXPECT_EQ(material.GetFloat("_Range"), 0);
}

TEST_F(RendererTest, ATintChangesOnlyTheRendererItIsSetOn) {
  // The Ref to the enemy is dropped here, but the object lives on in its scene and the renderer
  // stays valid.
  const auto first = NewEnemy()->GetComponentInChildren<SkinnedMeshRenderer>();
  const auto second = NewEnemy()->GetComponentInChildren<SkinnedMeshRenderer>();
  ASSERT_TRUE(first && second);
  const auto shared = first->sharedMaterial();
  EXPECT_EQ(shared, second->sharedMaterial());
  EXPECT_FALSE(first->HasOwnMaterial());

  const auto own = first->material();
  EXPECT_EQ(own->name, "Monster (Instance)");
  EXPECT_EQ(own->GetColor("_RimColor"), Color(0.2f, 0.4f, 0.6f, 1)) << "the copy starts from the defaults";
  own->SetColor("_RimColor", Color::white());
  own->SetFloat("_Range", 1);
  EXPECT_EQ(first->material(), own) << "the copy is made once";
  // Once the copy exists, sharedMaterial() returns it too, so the original has to be fetched
  // beforehand, as done above.
  EXPECT_EQ(first->sharedMaterial(), own);
  EXPECT_EQ(second->material()->GetColor("_RimColor"), Color(0.2f, 0.4f, 0.6f, 1));
  EXPECT_EQ(shared->GetFloat("_Range"), 0.5f) << "the catalog's material is untouched";

  // Setting a shared material drops the private copy with its tint. The next material() call
  // copies the shared one afresh, which is why _Range is 0.5 below and not the 1 set earlier.
  first->SetSharedMaterial(shared);
  EXPECT_FALSE(first->HasOwnMaterial());
  EXPECT_EQ(first->material()->GetFloat("_Range"), 0.5f);
  // A null material stays null: material() has nothing to copy and returns null.
  first->SetMaterial(nullptr);
  EXPECT_EQ(first->material(), nullptr);
  EXPECT_EQ(first->sharedMaterial(), nullptr);
}

TEST_F(RendererTest, TheFirstSkinnedRendererAmongTheChildrenIsTheBody) {
  const auto enemy = NewEnemy();
  // Shadow carries a plain MeshRenderer, so the search by the skinned type passes it over, while
  // the search for Renderer below finds both.
  const auto body = enemy->GetComponentInChildren<SkinnedMeshRenderer>();
  ASSERT_TRUE(body);
  EXPECT_EQ(body->Name(), "Body");
  const auto renderers = enemy->GetComponentsInChildren<Renderer>();
  ASSERT_EQ(renderers.size(), 2u);
  renderers[1]->Setenabled(false);
  EXPECT_FALSE(renderers[1]->enabled());
}

}  // namespace
}  // namespace Engine::Testing
