// Shared fixtures of the package tests: a temporary directory, a fixed hash salt, and a
// package reader reset to a known state around each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/console.h"
#include "package/hash_salt.h"
#include "package/package_loader.h"
#include "support/scratch_directory.h"

namespace Korvel::Package::testing {

inline constexpr const char* kTestSalt = "Abcdefghij0123456789";

using TemporaryDirectory = Korvel::Testing::ScratchDirectory;

inline std::vector<std::uint8_t> ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> Bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

// The reader's state is process-wide: each test starts with the test salt, no manifest, an
// empty cache and its own package directory, and puts the salt back afterwards.
class PackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    detail::SetHashSalt(kTestSalt);
    PackageLoader::SetPackageManifest(std::nullopt);
    PackageLoader::SetPackageRoot(directory.Path() / "Packages");
    Engine::Console::ClearEntries();
  }
  void TearDown() override {
    PackageLoader::SetPackageManifest(std::nullopt);
    PackageLoader::Reset();
    detail::SetHashSalt(detail::BuildHashSalt());
  }
  std::filesystem::path PackageFile(const std::string& name) const {
    return directory.Path() / "Packages" / name;
  }
  static std::vector<std::string> ConsoleTexts() {
    std::vector<std::string> texts;
    for (const auto& entry : Engine::Console::Entries()) texts.push_back(entry.text);
    return texts;
  }

  TemporaryDirectory directory;
};

}  // namespace Korvel::Package::testing
