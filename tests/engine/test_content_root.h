// A throw-away content root for asset tests: catalog files are written into
// <temp>/assets/ and the folder is removed when the fixture goes.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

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
  const std::filesystem::path& root() const { return folder_.Path(); }
  std::filesystem::path catalog() const { return root() / "assets" / "catalog.json"; }

 private:
  Korvel::Testing::ScratchDirectory folder_{"korvel-assets"};
};

}  // namespace Engine::Testing
