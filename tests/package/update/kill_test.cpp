// `korvel update` (extraction, then the update) killed with SIGKILL at random points — while it
// copies, downloads, renames or writes the manifest — and started again. After every kill the
// data directory holds no torn file: the manifest is absent or whole and of the old or the new
// version, every package file is whole in the old or the new version, and a new manifest means
// the whole new set is in place. The run started after the kill always ends with exactly the
// new set, verified against its manifest.
//
// KORVEL_KILL_POINTS sets how many kill points are tried (default 12).
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <regex>
#include <thread>

#include "package/package_error.h"
#include "serve/content_server.h"
#include "support/process.h"
#include "update_test_support.h"

namespace Korvel::Package::testing {
namespace {

using namespace std::chrono_literals;
using Korvel::Testing::KorvelBinary;
using Korvel::Testing::Process;
using ::testing::IsEmpty;
using Clock = std::chrono::system_clock;

int KillPoints() {
  const char* text = std::getenv("KORVEL_KILL_POINTS");
  return text ? std::max(1, std::atoi(text)) : 12;
}

// Random package contents of `size` bytes, different for each seed.
std::string Noise(unsigned seed, std::size_t size) {
  std::mt19937_64 random(seed);
  std::string bytes(size, '\0');
  for (auto& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

// The wall-clock time of a log line's stamp ("yyyy-MM-dd HH:mm:ss.fff", UTC).
Clock::time_point StampOf(const std::string& line) {
  std::tm utc{};
  int milliseconds = 0;
  std::sscanf(line.c_str(), "%d-%d-%d %d:%d:%d.%d", &utc.tm_year, &utc.tm_mon, &utc.tm_mday, &utc.tm_hour,
              &utc.tm_min, &utc.tm_sec, &milliseconds);
  utc.tm_year -= 1900;
  utc.tm_mon -= 1;
  return Clock::from_time_t(timegm(&utc)) + std::chrono::milliseconds(milliseconds);
}

class KillTest : public UpdateTest {
 protected:
  KillTest() {
    PackageSet oldSet, newSet;
    for (unsigned n = 1; n <= 16; ++n) {
      oldSet.packages[PackageName(n)] = Noise(n, 512 * 1024);
      if (n <= 12) newSet.packages[PackageName(n)] = Noise(100 + n, 512 * 1024);  // changed
      else if (n <= 14) newSet.packages[PackageName(n)] = oldSet.packages[PackageName(n)];  // the same
    }                                                                                  // 15, 16 dropped
    newSet.packages[PackageName(40)] = Noise(40, 256 * 1024);                         // new
    fs::create_directories(remote);
    Serve::ContentServerOptions options;
    options.root = remote;
    // Each package takes a few milliseconds, so kills land among the downloads too.
    options.faults.push_back(Serve::Fault::Parse("stall=4,path=/Packages/"));
    server = std::make_unique<Serve::ContentServer>(options);
    const std::string base = server->BaseUrl() + "/";
    oldManifest = oldSet.Write(builtin, PackageConfig::AppVersion, "1.0.15", base);
    newManifest = newSet.Write(remote, PackageConfig::AppVersion, "1.0.16", base);
  }
  ~KillTest() override { server->Stop(); }

  std::unique_ptr<Process> StartUpdate(const fs::path& dataDirectory) const {
    return std::make_unique<Process>(KorvelBinary(), std::vector<std::string>{"update", "--content", builtin.string(),
                                                                              "--data", dataDirectory.string(),
                                                                              "--downloads", "4"});
  }

  // What a kill may leave: no torn file, and a new manifest only over the whole new set.
  void ExpectNothingTorn(const fs::path& dataDirectory) const {
    const fs::path manifestFile = dataDirectory / "Packages.manifest";
    if (fs::exists(manifestFile)) {
      PackageManifest manifest;
      ASSERT_NO_THROW(manifest = PackageManifest::Load(manifestFile)) << "a torn manifest";
      ASSERT_TRUE(manifest.Version == "1.0.15" || manifest.Version == "1.0.16") << manifest.Version;
      if (manifest.Version == "1.0.16") {
        EXPECT_FALSE(fs::exists(dataDirectory / "Packages.lock"));
        EXPECT_THAT(Mismatches(dataDirectory, newManifest), IsEmpty()) << "a new manifest over a mixed set";
      }
    }
    if (!fs::exists(dataDirectory / "Packages")) return;
    for (const auto& entry : fs::directory_iterator(dataDirectory / "Packages")) {
      const fs::path file = entry.path();
      const std::string extension = file.extension().string();
      if (extension == ".tmp" || extension == ".part" || extension == ".download") continue;
      const std::string name = file.filename().string();
      const std::string md5 = Hash::FileMD5(file.string());
      EXPECT_TRUE(oldManifest.Matches(name, md5) || newManifest.Matches(name, md5)) << "a torn package " << name;
    }
  }

  // What a killed run left: the phase it was in.
  static std::string StateOf(const fs::path& dataDirectory) {
    if (!fs::exists(dataDirectory / "Packages.manifest") && !fs::exists(dataDirectory / "Packages.lock")) return "nothing yet";
    if (fs::exists(dataDirectory / "Packages.lock")) return "extracting";
    const auto manifest = PackageManifest::Load(dataDirectory / "Packages.manifest");
    return manifest.Version == "1.0.16" ? "updated" : "updating";
  }

  fs::path remote = scratch / "remote";
  std::unique_ptr<Serve::ContentServer> server;
  PackageManifest oldManifest, newManifest;
};

TEST_F(KillTest, EveryKilledRunLeavesADirectoryTheNextRunCompletes) {
  // A clean run first: it gives the span in which kills land, from the extraction's start to
  // the end of the update.
  const auto started = Clock::now();
  auto clean = StartUpdate(scratch / "clean");
  ASSERT_EQ(clean->Wait(60s), 0) << clean->Err();
  EXPECT_THAT(Mismatches(scratch / "clean", newManifest), IsEmpty());
  std::smatch match;
  const std::string log = clean->Err();
  ASSERT_TRUE(std::regex_search(log, match, std::regex("(\\S+ \\S+) update: extracting")));
  const auto extractionStart = std::max(std::chrono::milliseconds(0),
                                        std::chrono::duration_cast<std::chrono::milliseconds>(StampOf(match[1]) - started));
  ASSERT_TRUE(std::regex_search(log, match, std::regex("(\\S+ \\S+) update: \\S+ is at content version")));
  const auto end = std::chrono::duration_cast<std::chrono::milliseconds>(StampOf(match[1]) - started);

  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<long> at(std::max(0L, static_cast<long>(extractionStart.count()) - 5),
                                         static_cast<long>(end.count()) + 5);
  int killed = 0;
  std::map<std::string, int> states;  // where the kills landed, by what they left
  for (int point = 0; point < KillPoints(); ++point) {
    const fs::path run = scratch / ("run" + std::to_string(point));
    const auto delay = std::chrono::milliseconds(at(random));
    SCOPED_TRACE("killed after " + std::to_string(delay.count()) + " ms");
    auto child = StartUpdate(run);
    std::this_thread::sleep_for(delay);
    child->Signal(SIGKILL);
    const auto exit = child->Wait(10s);
    ASSERT_TRUE(exit.has_value());
    if (*exit == 128 + SIGKILL) {
      ++killed;
      ++states[StateOf(run)];
    }
    ExpectNothingTorn(run);

    auto restart = StartUpdate(run);
    ASSERT_EQ(restart->Wait(60s), 0) << restart->Err();
    EXPECT_FALSE(fs::exists(run / "Packages.lock"));
    EXPECT_EQ(ReadText(run / "Packages.manifest"), newManifest.ToJson());
    EXPECT_THAT(Mismatches(run, newManifest), IsEmpty());
    fs::remove_all(run);
  }
  RecordProperty("kill_points", KillPoints());
  RecordProperty("killed_mid_run", killed);
  std::string landed;
  for (const auto& [state, count] : states) landed += (landed.empty() ? "" : ", ") + state + " " + std::to_string(count);
  RecordProperty("kills_left", landed);
}

}  // namespace
}  // namespace Korvel::Package::testing
