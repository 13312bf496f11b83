// A throw-away content root for asset tests: catalog files are written into
// <temp>/assets/ and the folder is removed when the fixture goes; templates of it can be
// built at once.
#pragma once

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "engine/asset_catalog.h"
#include "engine/object_builder.h"
#include "support/scratch_directory.h"

namespace Engine::Testing {

class TestContentRoot {
 public:
  TestContentRoot() { std::filesystem::create_directories(root() / "assets"); }
  TestContentRoot(const TestContentRoot&) = delete;
  TestContentRoot& operator=(const TestContentRoot&) = delete;

  // Writes `text` to assets/<name> and returns the file's path.
  std::filesystem::path Write(const std::string& name, const std::string& text) const {
    const auto path = root() / "assets" / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // Reads the catalog as written so far and builds a live instance of the template at
  // `address`; the component types it names must be registered first.
  Ref<SceneObject> Instantiate(const std::string& address) const {
    const auto catalog = AssetCatalog::LoadContentRoot(root());
    const auto* entry = catalog->Find(AssetKind::Template, address);
    if (!entry) throw std::invalid_argument("no template at '" + address + "'");
    return ObjectBuilder::Instantiate(*std::static_pointer_cast<const ObjectTemplate>(entry->asset));
  }
  const std::filesystem::path& root() const { return folder_.Path(); }
  std::filesystem::path catalog() const { return root() / "assets" / "catalog.json"; }

 private:
  Korvel::Testing::ScratchDirectory folder_{"korvel-assets"};
};

}  // namespace Engine::Testing
