// Shared pieces of the serve tests: a content root written by the package writer (at the top
// and again in the version folder "1.0.15"), and an HTTP client on the engine's web requests,
// polled without a frame loop.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/web_request.h"
#include "base/hex.h"
#include "crypto/digest.h"
#include "package/package_manifest.h"
#include "package/package_writer.h"
#include "support/scratch_directory.h"

namespace Korvel::Serve::Testing {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string Md5(std::string_view bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  return ToHex(Crypto::ComputeDigest(Crypto::DigestAlgorithm::MD5, {data, bytes.size()}));
}

// Waits for the request by polling; fails the test when it takes more than 20 s.
inline Engine::WebRequest::Pointer Finish(Engine::WebRequest::Pointer request) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!request->IsDone() && std::chrono::steady_clock::now() < end) {
    Engine::WebRequest::PollAll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(request->IsDone()) << request->Url();
  return request;
}

inline Engine::WebRequest::Pointer Fetch(const std::string& url, Engine::WebRequestOptions options = {}) {
  return Finish(Engine::WebRequest::Get(url, std::move(options)));
}

// A content root of three packages, one of them larger than the server's 64 KiB blocks.
class ContentRootTest : public ::testing::Test {
 protected:
  ContentRootTest() {
    Package::PackageWriter writer("Abcdefghij0123456789");
    writer.Add("Scripts/main.lua", "function Start() end");
    writer.Add("Locales/en.json", R"({"ExtractPackage": "Extracting"})");
    std::mt19937 random(11);
    std::vector<std::uint8_t> noise(300 * 1024);
    for (auto& b : noise) b = static_cast<std::uint8_t>(random());
    writer.Add("Data/Config.bin", noise);
    manifest = writer.Write(root, "1.0.15", "1.0.16", "http://127.0.0.1/");
    writer.Write(root / "1.0.15", "1.0.15", "1.0.16", "http://127.0.0.1/1.0.15");
  }

  // The name of the largest package.
  std::string LargestPackage() const {
    std::string largest;
    for (const auto& [name, md5] : manifest.PackageHash) {
      if (largest.empty() || fs::file_size(root / "Packages" / name) > fs::file_size(root / "Packages" / largest)) {
        largest = name;
      }
    }
    return largest;
  }

  Korvel::Testing::ScratchDirectory scratch{"korvel-serve"};
  fs::path root = scratch / "root";
  Package::PackageManifest manifest;
};

}  // namespace Korvel::Serve::Testing
