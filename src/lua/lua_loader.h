// Script loaders: find a file along an ordered list of search paths. `LuaPakLoader` reads
// from the content packages, `LuaRawLoader` from loose files relative to the working
// directory. A loader becomes the environment's custom loader through `AsCustomLoader`:
// `require("ui.main")` then reads "<search path>/ui/main.lua" from the first search path
// that has it, and the chunk is named after that path. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lua/lua_environment.h"

namespace Korvel {

class LuaLoader : public std::enable_shared_from_this<LuaLoader> {
 public:
  virtual ~LuaLoader() = default;

  void AddSearchPath(const std::string& path);
  const std::vector<std::string>& SearchPaths() const { return searchPathList_; }

  // The module name in `filePath` ("ui.main") as a path ("ui/main.lua"), then SearchFile.
  std::optional<std::vector<std::uint8_t>> SearchScript(std::string& filePath);
  // The bytes of the first "<search path>/<filePath>" that ReadFile finds; `filePath` is
  // set to that candidate. None, with `filePath` unchanged, when no search path has it.
  std::optional<std::vector<std::uint8_t>> SearchFile(std::string& filePath);

  // The environment's custom-loader callback: this loader's SearchScript. The callback
  // keeps the loader alive.
  LuaEnvironment::CustomLoader AsCustomLoader();

 protected:
  // The file's bytes, or none when there is no such file.
  virtual std::optional<std::vector<std::uint8_t>> ReadFile(const std::string& filePath) = 0;

 private:
  std::vector<std::string> searchPathList_;
};

// Files from the content packages (PackageLoader::ReadAllBytes).
class LuaPakLoader : public LuaLoader {
 protected:
  std::optional<std::vector<std::uint8_t>> ReadFile(const std::string& filePath) override;
};

// Loose files, relative to the process's working directory.
class LuaRawLoader : public LuaLoader {
 protected:
  std::optional<std::vector<std::uint8_t>> ReadFile(const std::string& filePath) override;
};

}  // namespace Korvel
