// The asset catalog of a content root: every addressable asset (object templates, sprites,
// sprite atlases, materials, audio clips, scenes) with its address and labels, read from
// `assets/catalog.json` and the catalog files it includes. The format is described in
// docs/assets.md. A catalog is immutable once read and may be shared.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/ordered_map.h"
#include "engine/asset_types.h"
#include "engine/catalog_error.h"
#include "engine/object_node.h"

namespace Engine {

class AssetCatalog {
 public:
  struct Entry {
    AssetKind kind;
    std::string address;
    std::vector<std::string> labels;
    // The asset itself: a const Sprite, SpriteAtlas, Material, AudioClip, ObjectTemplate or
    // SceneAsset, as `kind` says.
    std::shared_ptr<const void> asset;
    // The catalog file that defines it.
    std::string file;
  };

  // Reads `file` and, recursively, every file it includes. Throws CatalogError naming the
  // file and the place of the first fault: bad JSON, unknown keys, wrong value types,
  // unregistered component types or fields, references to missing objects or assets,
  // duplicate addresses, include cycles. Component types must be registered beforehand.
  static std::shared_ptr<const AssetCatalog> Load(const std::filesystem::path& file);
  // Load of `<contentRoot>/assets/catalog.json`.
  static std::shared_ptr<const AssetCatalog> LoadContentRoot(const std::filesystem::path& root);
  static std::filesystem::path CatalogPath(const std::filesystem::path& contentRoot);

  // The asset of that kind at that address, or nullptr.
  const Entry* Find(AssetKind kind, std::string_view address) const;
  // The assets of that kind a key names: the one at that address, else every one carrying
  // that label, in catalog order (includes are read where they are listed, before the
  // including file's own assets). Empty when the key names nothing.
  std::vector<const Entry*> FindAll(AssetKind kind, std::string_view key) const;

  const std::vector<Entry>& entries() const { return entries_; }
  // The files read, the root first.
  const std::vector<std::string>& files() const { return files_; }

 private:
  friend class CatalogReader;
  std::vector<Entry> entries_;
  std::unordered_map<std::pair<AssetKind, std::string>, std::size_t, Korvel::TupleHash> index_;
  std::vector<std::string> files_;
};

}  // namespace Engine
