// Cold read of a whole package set (about 32 MiB of mixed content: half compressible text,
// half random bytes) through PackageLoader: open each file, decipher, open the zip, inflate
// every entry. Compared, in the same run, with its natural limit: the fastest RC4 available
// in the run (bench/support/cipher_limit.h) over the same enciphered bytes plus a plain zlib
// inflate of the same deflate streams. The
// ColdVsLimit benchmark interleaves both and reports their ratio (goal: at most 1.3). Its
// verified form checks every package against the manifest, and its limit adds one plain MD5
// pass over the package files.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "crypto/rc4.h"
#include "package/hash_salt.h"
#include "package/package_config.h"
#include "package/package_loader.h"
#include "package/package_writer.h"
#include "support/cipher_limit.h"

namespace {

using namespace Korvel::Package;
namespace fs = std::filesystem;

constexpr std::size_t kFileCount = 512;
constexpr std::size_t kFileSize = 64 * 1024;  // 512 x 64 KiB = 32 MiB

struct Fixture {
  fs::path directory;
  std::vector<std::string> paths;
  std::uint64_t contentBytes = 0;
  // What the limit works on: each package's enciphered bytes with its key, and each entry's
  // raw deflate stream with its size.
  struct Package {
    std::vector<std::uint8_t> enciphered;
    std::string key;
  };
  std::vector<Package> packages;
  struct Stream {
    std::vector<std::uint8_t> deflated;
    std::size_t size;
  };
  std::vector<Stream> streams;
  std::optional<PackageManifest> manifest;

  Fixture() {
    directory = fs::temp_directory_path() / ("korvel-package-bench-" + std::to_string(::getpid()));
    std::mt19937_64 random(42);
    static const char* words[] = {"tower", "enemy", "wave", "crystal", "return", "local",
                                  "function", "end", "if", "then", "gold", "= {", "},\n"};
    PackageWriter writer;
    for (std::size_t i = 0; i < kFileCount; ++i) {
      std::string content;
      content.reserve(kFileSize);
      if (i % 2 == 0) {
        while (content.size() < kFileSize) {
          content += words[random() % std::size(words)];
          content += ' ';
          if (random() % 7 == 0) content += std::to_string(random() % 100000);
        }
        content.resize(kFileSize);
      } else {
        content.resize(kFileSize);
        for (auto& c : content) c = static_cast<char>(random());
      }
      const std::string path = "Bench/" + std::to_string(i) + (i % 2 ? ".bin" : ".lua");
      writer.Add(path, content);
      paths.push_back(path);
      contentBytes += content.size();
    }
    manifest = writer.Write(directory, "1.0.15", "1.0.15", "");

    for (const auto& [name, md5] : manifest->PackageHash) {
      Package package;
      std::ifstream in(directory / "Packages" / name, std::ios::binary);
      package.enciphered.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      package.key = PackageConfig::HashPath(name, true);
      // The entries' raw deflate streams, read from the deciphered archive.
      std::vector<std::uint8_t> plain = package.enciphered;
      Korvel::Crypto::RC4(package.key).XORKeyStreamInPlace(plain);
      zip_error_t error;
      zip_error_init(&error);
      zip_source_t* source = zip_source_buffer_create(plain.data(), plain.size(), 0, &error);
      zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
      if (!archive) throw std::runtime_error("bench fixture: bad archive");
      for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, i, 0, &stat);
        Stream stream{std::vector<std::uint8_t>(stat.comp_size), static_cast<std::size_t>(stat.size)};
        zip_file_t* file = zip_fopen_index(archive, i, ZIP_FL_COMPRESSED);
        zip_fread(file, stream.deflated.data(), stream.deflated.size());
        zip_fclose(file);
        streams.push_back(std::move(stream));
      }
      zip_discard(archive);
      packages.push_back(std::move(package));
    }
  }
  ~Fixture() {
    std::error_code ignored;
    fs::remove_all(directory, ignored);
  }
};

Fixture& TheFixture() {
  static Fixture fixture;
  return fixture;
}

// The system's path: every read goes through the reader, from a cold cache.
std::uint64_t ReadThroughLoader(const Fixture& fixture) {
  PackageLoader::Reset();
  std::uint64_t total = 0;
  for (const auto& path : fixture.paths) {
    const auto bytes = PackageLoader::ReadAllBytes(path);
    if (!bytes) throw std::runtime_error("bench: missing " + path);
    total += bytes->size();
  }
  PackageLoader::Reset();
  return total;
}

// The fastest RC4 of the run, kept apart from the system's class on purpose.
void LimitRC4(const std::string& key, std::uint8_t* data, std::size_t size) {
  Korvel::Bench::FastestRc4()
      .make(std::span(reinterpret_cast<const std::uint8_t*>(key.data()), key.size()))
      ->Apply(std::span(data, size));
}

std::uint64_t RawLimit(const Fixture& fixture, bool verify = false) {
  std::uint64_t total = 0;
  for (const auto& package : fixture.packages) {
    if (verify) {
      unsigned char digest[EVP_MAX_MD_SIZE];
      unsigned int length = 0;
      EVP_Digest(package.enciphered.data(), package.enciphered.size(), digest, &length, EVP_md5(),
                 nullptr);
      benchmark::DoNotOptimize(digest);
    }
    std::vector<std::uint8_t> copy = package.enciphered;
    LimitRC4(package.key, copy.data(), copy.size());
    benchmark::DoNotOptimize(copy.data());
  }
  for (const auto& stream : fixture.streams) {
    std::vector<std::uint8_t> out(stream.size);
    z_stream z{};
    inflateInit2(&z, -MAX_WBITS);
    z.next_in = const_cast<Bytef*>(stream.deflated.data());
    z.avail_in = static_cast<uInt>(stream.deflated.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    if (inflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("bench: inflate");
    inflateEnd(&z);
    total += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  return total;
}

class Scope {
 public:
  explicit Scope(bool verify) {
    detail::SetHashSalt(detail::BuildHashSalt());
    auto& fixture = TheFixture();
    Korvel::Bench::FastestRc4();  // chosen before any timing
    PackageLoader::SetPackageRoot(fixture.directory / "Packages");
    PackageLoader::SetPackageManifest(verify ? fixture.manifest : std::nullopt);
  }
  ~Scope() { PackageLoader::SetPackageManifest(std::nullopt); }
};

void BM_PackageSetCold(benchmark::State& state) {
  Scope scope(false);
  for (auto _ : state) benchmark::DoNotOptimize(ReadThroughLoader(TheFixture()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TheFixture().contentBytes));
}

void BM_PackageSetColdVerified(benchmark::State& state) {
  Scope scope(true);
  for (auto _ : state) benchmark::DoNotOptimize(ReadThroughLoader(TheFixture()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TheFixture().contentBytes));
}

void BM_RawRC4PlusInflate(benchmark::State& state) {
  Scope scope(false);
  for (auto _ : state) benchmark::DoNotOptimize(RawLimit(TheFixture()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TheFixture().contentBytes));
}

// Interleaves the reader and the limit so both see the same machine state; reports the best
// time of each and their ratio.
void BM_PackageSetColdVsLimit(benchmark::State& state) {
  const bool verify = state.range(0) != 0;
  Scope scope(verify);
  using Clock = std::chrono::steady_clock;
  double bestLoader = 1e30, bestLimit = 1e30;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(ReadThroughLoader(TheFixture()));
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(RawLimit(TheFixture(), verify));
    const auto t2 = Clock::now();
    bestLoader = std::min(bestLoader, std::chrono::duration<double, std::milli>(t1 - t0).count());
    bestLimit = std::min(bestLimit, std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  state.counters["loader_ms"] = bestLoader;
  state.counters["limit_ms"] = bestLimit;
  state.counters["ratio"] = bestLoader / bestLimit;
}

BENCHMARK(BM_PackageSetCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackageSetColdVerified)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawRC4PlusInflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackageSetColdVsLimit)->ArgName("verified")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
