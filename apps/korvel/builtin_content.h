// The built-in content root of the commands that launch the game (korvel launch, korvel run).
#pragma once

#include <filesystem>

#include "command.h"
#include "engine/asset_catalog.h"
#include "engine/asset_loader.h"
#include "engine/catalog_error.h"
#include "engine/platform.h"

namespace korvel_cli {

// Makes `content` the built-in directory and the main asset loader's content root, and reads
// its catalog. Throws CommandError when the catalog does not read.
inline Engine::AssetLoader& OpenBuiltinContent(const std::filesystem::path& content) {
  Engine::Platform::SetBuiltinDirectory(content);
  Engine::AssetLoader& loader = Engine::AssetLoader::Main();
  loader.SetContentRoot(content);
  try {
    loader.Catalog();
  } catch (const Engine::CatalogError& error) {
    throw CommandError(error.what());
  }
  return loader;
}

}  // namespace korvel_cli
