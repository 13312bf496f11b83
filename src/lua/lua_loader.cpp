/*
 * Turns a module name into script bytes: the name becomes a relative path, each search path is
 * tried in order, and the subclass's ReadFile decides whether a candidate exists.
 */
#include "lua/lua_loader.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>
#include <filesystem>

#include "package/package_loader.h"

namespace Korvel {

void LuaLoader::AddSearchPath(const std::string& path) { searchPathList_.push_back(path); }

std::optional<std::vector<std::uint8_t>> LuaLoader::SearchScript(std::string& filePath) {
  std::string path = filePath;
  // Every dot is replaced, so "main.lua" would become "main/lua.lua"; callers pass names without
  // the extension.
  std::replace(path.begin(), path.end(), '.', '/');
  path += ".lua";
  auto bytes = SearchFile(path);
  if (bytes) filePath = path;
  return bytes;
}

std::optional<std::vector<std::uint8_t>> LuaLoader::SearchFile(std::string& filePath) {
  for (const std::string& searchPath : searchPathList_) {
    std::string candidate = searchPath + "/" + filePath;
    // This tests for presence, not size: an empty file counts as found and ends the search.
    if (auto bytes = ReadFile(candidate)) {
      filePath = std::move(candidate);
      return bytes;
    }
  }
  return std::nullopt;
}

LuaEnvironment::CustomLoader LuaLoader::AsCustomLoader() {
  // Needs a loader already owned by a shared_ptr; otherwise shared_from_this throws
  // std::bad_weak_ptr.
  return [self = shared_from_this()](std::string& filePath) { return self->SearchScript(filePath); };
}

std::optional<std::vector<std::uint8_t>> LuaPakLoader::ReadFile(const std::string& filePath) {
  return Package::PackageLoader::ReadAllBytes(filePath);
}

std::optional<std::vector<std::uint8_t>> LuaRawLoader::ReadFile(const std::string& filePath) {
  std::error_code error;
  // The error_code overload reports a failed lookup as false instead of throwing.
  if (!std::filesystem::is_regular_file(filePath, error)) return std::nullopt;
  std::ifstream file(filePath, std::ios::binary);
  if (!file) return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return std::nullopt;
  return bytes;
}

}  // namespace Korvel
