#include "package/util.h"

#include <charconv>
#include <filesystem>
#include <limits>
#include <stdexcept>

#include "base/text.h"
#include "engine/transform.h"

namespace Korvel {
namespace {

// Components of a dotted version; absent build and revision are -1, lower than any value.
std::vector<std::int64_t> ParseVersion(std::string_view text) {
  const auto parts = Split(text, '.');
  if (parts.size() < 2 || parts.size() > 4) {
    throw std::invalid_argument("not a version of two to four parts: \"" + std::string(text) +
                                "\"");
  }
  std::vector<std::int64_t> components(4, -1);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (part.empty() || part[0] == '-' || error != std::errc() ||
        end != part.data() + part.size()) {
      throw std::invalid_argument("not a version of non-negative integers: \"" +
                                  std::string(text) + "\"");
    }
    components[i] = value;
  }
  return components;
}

// Absolute, without "." and ".." parts or a trailing separator, "/" between parts.
std::string NormalPath(const std::string& path) {
  std::string text = std::filesystem::absolute(path).lexically_normal().generic_string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

std::int32_t Util::VersionCompare(std::string_view v1, std::string_view v2) {
  const auto a = ParseVersion(v1);
  const auto b = ParseVersion(v2);
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

std::string Util::MakeRelativePath(const std::string& filePath, const std::string& startPath) {
  const std::string file = NormalPath(filePath);
  const std::string start = NormalPath(startPath);
  if (file == start) return {};
  // A text prefix counts only where a part ends: /a/bc is not inside /a/b.
  const std::string startDirectory = start == "/" ? start : start + "/";
  if (file.starts_with(startDirectory)) return file.substr(startDirectory.size());

  // "/a/b" splits into "", "a", "b"; the root alone into "".
  const auto parts = [](const std::string& path) {
    auto split = Split(path, '/');
    if (split.size() > 1 && split.back().empty()) split.pop_back();
    return split;
  };
  const auto fileParts = parts(file);
  const auto startParts = parts(start);
  if (fileParts.empty() || startParts.empty() || fileParts[0] != startParts[0]) return file;
  std::size_t i = 1;
  while (i < startParts.size() && i < fileParts.size() && fileParts[i] == startParts[i]) ++i;

  std::string relative;
  for (std::size_t up = i; up < startParts.size(); ++up) relative += "../";
  for (std::size_t down = i; down < fileParts.size(); ++down) {
    relative += fileParts[down];
    relative += '/';
  }
  relative.pop_back();  // the file is an ancestor of the start when no part follows
  return relative;
}

std::string Util::GetFullPath(const Engine::Transform& transform) {
  return GetFullPath(
      &transform, [](const Engine::Transform* node) -> const std::string& { return node->Name(); },
      [](const Engine::Transform* node) -> const Engine::Transform* { return node->Parent(); });
}

}  // namespace Korvel
