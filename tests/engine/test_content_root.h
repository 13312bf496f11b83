// A throw-away content root for asset tests: catalog files are written into
// <temp>/assets/ and the folder is removed when the fixture goes.
#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace Engine::Testing {

class TestContentRoot {
 public:
  TestContentRoot() {
    static std::atomic<int> counter{0};
    root_ = std::filesystem::temp_directory_path() /
            ("korvel-assets-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "assets");
  }
  ~TestContentRoot() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  TestContentRoot(const TestContentRoot&) = delete;
  TestContentRoot& operator=(const TestContentRoot&) = delete;

  // Writes `text` to assets/<name> and returns the file's path.
  std::filesystem::path Write(const std::string& name, const std::string& text) const {
    const auto path = root_ / "assets" / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path catalog() const { return root_ / "assets" / "catalog.json"; }

 private:
  std::filesystem::path root_;
};

}  // namespace Engine::Testing
