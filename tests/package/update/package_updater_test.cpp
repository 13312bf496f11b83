// PackageUpdater over real HTTP against the content server: what an update deletes, downloads
// and adopts; when no update is needed; failed downloads; and hostile or broken servers.
#include "package/update/package_updater.h"

#include "base/text.h"
#include "serve/content_server.h"
#include "update_test_support.h"

namespace Korvel::Package::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Runs a content server on scratch/remote while the updater works on scratch/data. A test fills
// the data side with Install and the remote side with Publish, then calls Update and compares the
// data directory with one of the two manifests. Settings that a test changes are put back by the
// base destructor.
class UpdaterTest : public UpdateTest {
 protected:
  UpdaterTest() {
    fs::create_directories(remote);
    Serve::ContentServerOptions options;
    options.root = remote;
    server = std::make_unique<Serve::ContentServer>(options);
    // The trailing slash is needed: base goes into manifests as their UpdateUrl, and PackageUrl
    // appends "Packages/" to it directly.
    base = server->BaseUrl() + "/";
    // Going from oldSet to newSet covers three cases: package 1 keeps its bytes, package 2 gets
    // other bytes and so another MD5, and package 3 is no longer listed. Tests may edit the sets
    // until Write hashes them.
    oldSet.packages = {{PackageName(1), "a1"}, {PackageName(2), "b1"}, {PackageName(3), "c1"}};
    newSet.packages = {{PackageName(1), "a1"}, {PackageName(2), "b2, longer than b1"}};
  }
  // Runs before the members and the base's scratch directory are destroyed, so the server has
  // stopped when its root goes away.
  ~UpdaterTest() override { server->Stop(); }

  // The data directory as an extraction of `set` leaves it.
  PackageManifest Install(const PackageSet& set, const std::string& version = "1.0.15") {
    // Three things must agree for a valid starting state: the files with their manifest on disk,
    // the manifest held by PackageLoader, and PackageConfig::Version.
    const PackageManifest manifest = set.Write(data, PackageConfig::AppVersion, version, base);
    PackageLoader::SetPackageManifest(manifest);
    PackageConfig::Version = version;
    return manifest;
  }
  // The returned manifest holds the MD5s of the bytes as written, so it stays the reference even
  // when a test later removes a remote file or adds a server fault.
  PackageManifest Publish(const PackageSet& set, const std::string& version = "1.0.16",
                          const std::string& appVersion = PackageConfig::AppVersion) {
    return set.Write(remote, appVersion, version, base);
  }
  // Runs the launch's update step; its report, or none when it gave none.
  std::optional<bool> Update() {
    // Shared with the callback, so the lambda stays valid even if RunToEnd gives up and the
    // routine outlives this call. An empty optional equals neither true nor false, so a missing
    // report fails both kinds of expectation.
    auto reported = std::make_shared<std::optional<bool>>();
    EXPECT_EQ(RunToEnd(PackageUpdater::UpdatePackage([reported](bool ok) { *reported = ok; })),
              Engine::RoutineStatus::Done);
    return *reported;
  }
  std::string PackageUrl(unsigned n) const { return base + "Packages/" + PackageName(n); }
  static std::vector<std::string> Downloads() {
    std::vector<std::string> lines;
    for (const std::string& text : ConsoleTexts()) {
      // Cuts off whatever precedes "Download: ", so tests can compare whole lines. The console's
      // order is kept, which lets ElementsAre check the order of the downloads too.
      if (text.find("Download: ") != std::string::npos) lines.push_back(text.substr(text.find("Download: ")));
    }
    return lines;
  }

  fs::path remote = scratch / "remote";
  std::unique_ptr<Serve::ContentServer> server;
  std::string base;
  PackageSet oldSet, newSet;
};

TEST_F(UpdaterTest, OneChangedAndOneRemovedPackage) {
  Install(oldSet);
  const PackageManifest published = Publish(newSet);
  EXPECT_EQ(Update(), true);

  // Mismatches also reports files that the manifest does not list, so an empty result covers the
  // deletion of package 3 and a leftover .part file as well.
  EXPECT_THAT(Mismatches(data, published), IsEmpty()) << "package 3 deleted, package 2 replaced";
  EXPECT_EQ(ReadText(data / "Packages.manifest"), published.ToJson());
  EXPECT_EQ(PackageConfig::Version, "1.0.16");
  ASSERT_TRUE(PackageLoader::PackageManifest());
  EXPECT_EQ(PackageLoader::PackageManifest()->Version, "1.0.16");
  EXPECT_THAT(Downloads(), ElementsAre("Download: " + base + "Packages.manifest success",
                                       "Download: " + PackageUrl(2) + " success"))
      << "only the changed package is fetched";
  EXPECT_THAT(ErrorTips(), IsEmpty());
  EXPECT_EQ(progress.back(), 100) << "10 when the downloads start, 90 over them";
  // Package 2 alone is counted: neither the manifest download nor the deletion of package 3 adds
  // to the counters.
  EXPECT_EQ(PackageUpdater::LastCounters().updateCount, 1);
  EXPECT_EQ(PackageUpdater::LastCounters().successCount, 1);
}

struct VersionCase {
  const char* name;
  const char* localVersion;
  // Null is replaced inside the test body, so PackageConfig::AppVersion is read when the test runs
  // and not while the parameter table is built.
  const char* remoteAppVersion;  // nullptr: the application's
  const char* remoteVersion;
  bool updates;
};
// Named in the test listing by its case name.
inline void PrintTo(const VersionCase& c, std::ostream* out) { *out << c.name; }

class UpdaterVersionTest : public UpdaterTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(UpdaterVersionTest, AnUpdateIsTheSameApplicationVersionWithNewerContent) {
  const VersionCase& c = GetParam();
  const PackageManifest local = Install(oldSet, c.localVersion);
  const PackageManifest published =
      Publish(newSet, c.remoteVersion, c.remoteAppVersion ? c.remoteAppVersion : PackageConfig::AppVersion);
  // True in every row: finding nothing to update is a success, not a failure.
  EXPECT_EQ(Update(), true);
  // Where no update is due, the local set must survive whole, including package 3, which the
  // published set drops.
  const PackageManifest& kept = c.updates ? published : local;
  EXPECT_THAT(Mismatches(data, kept), IsEmpty());
  EXPECT_EQ(ReadText(data / "Packages.manifest"), kept.ToJson());
  EXPECT_EQ(PackageConfig::Version, kept.Version);
  EXPECT_EQ(progress.back(), 100);
}

// As text "1.0.10" sorts before "1.0.9", but as numbers 10 is above 9, so that row must update.
// The otherApplication row offers newer content, 1.0.16 over 1.0.15, and is still passed over
// because its application version differs; it therefore needs an application whose own version is
// not 1.0.14.
INSTANTIATE_TEST_SUITE_P(
    Versions, UpdaterVersionTest,
    ::testing::Values(VersionCase{"newer", "1.0.15", nullptr, "1.0.16", true},
                      VersionCase{"numericNotText", "1.0.9", nullptr, "1.0.10", true},
                      VersionCase{"equal", "1.0.15", nullptr, "1.0.15", false},
                      VersionCase{"older", "1.0.15", nullptr, "1.0.14", false},
                      VersionCase{"otherApplication", "1.0.15", "1.0.14", "1.0.16", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Equal hashes leave nothing to fetch, yet the new manifest and version must still be stored.
// Progress has to reach 100 even though no package download moves it.
TEST_F(UpdaterTest, ANewerVersionWithTheSamePackagesIsAdoptedWithoutDownloads) {
  Install(oldSet);
  const PackageManifest published = Publish(oldSet, "1.0.17");
  EXPECT_EQ(Update(), true);
  EXPECT_EQ(ReadText(data / "Packages.manifest"), published.ToJson());
  EXPECT_EQ(PackageConfig::Version, "1.0.17");
  EXPECT_THAT(Downloads(), ElementsAre("Download: " + base + "Packages.manifest success"));
  EXPECT_EQ(progress.back(), 100);
}

TEST_F(UpdaterTest, APackageThatFailsFiveTimesFailsTheUpdateAndChangesNothingOnDisk) {
  const PackageManifest local = Install(oldSet);
  newSet.packages[PackageName(1)] = "a2";  // arrives, but must not replace a1 on its own
  Publish(newSet);
  // Removed after the manifest was written, so package 2 is still listed and the server answers
  // 404 at each attempt.
  fs::remove(remote / "Packages" / PackageName(2));
  EXPECT_EQ(Update(), false);

  // One tip for each failed attempt at package 2. Package 1 arrives, which gives the success=1,
  // failed=1 in the log.
  ASSERT_EQ(ErrorTips().size(), 5u);
  EXPECT_EQ(ErrorTips()[0].text, "Download of " + PackageUrl(2) + " failed: HTTP 404 Not Found");
  const auto texts = ConsoleTexts();
  EXPECT_THAT(Downloads(), Contains("Download: " + PackageUrl(2) + " failed"));
  EXPECT_THAT(texts, Contains(HasSubstr("Update package failed: success=1, failed=1")));
  EXPECT_EQ(ReadText(data / "Packages.manifest"), local.ToJson());
  EXPECT_THAT(Mismatches(data, local), IsEmpty())
      << "the old set stays whole: neither the package that arrived nor the one the new set drops is touched";
  // The bytes of a2 were received, but a failed update must not leave them behind under the
  // temporary name.
  EXPECT_FALSE(fs::exists(data / "Packages" / (PackageName(1) + ".part")));
  EXPECT_EQ(PackageConfig::Version, "1.0.15");
  EXPECT_EQ(PackageLoader::PackageManifest()->Version, "1.0.15");
}

// A broken or hostile update server: what it does, and whether the update still succeeds.
struct ServerCase {
  const char* name;
  std::vector<std::string> faults;
  bool succeeds;
  // Counts one tip per failed download attempt, plus one more when no usable manifest could be
  // had.
  std::size_t errorTips;
  const char* reason;  // a text that an error tip or the log gives; nullptr: none checked
};
// Named in the test listing by its case name.
inline void PrintTo(const ServerCase& c, std::ostream* out) { *out << c.name; }

class HostileServerTest : public UpdaterTest, public ::testing::WithParamInterface<ServerCase> {};

TEST_P(HostileServerTest, FailsCleanlyOrRecoversByRetrying) {
  const ServerCase& c = GetParam();
  // Half a second lies well below the 3000 ms stall of the time-out case, so that attempt is given
  // up and the next one succeeds.
  PackageConfig::DownloadTimeoutSeconds = 0.5f;
  // The limit is 1,048,576 bytes: the 262,144 bytes of package 2 fit, while the 2,000,000 of the
  // oversize faults do not.
  PackageConfig::DownloadBytesMax = 1024 * 1024;
  const PackageManifest local = Install(oldSet);
  newSet.packages[PackageName(2)] = std::string(256 * 1024, 'p');
  const PackageManifest published = Publish(newSet);
  // The faults change the server's answers, not the files under remote, so `published` still
  // describes what a correct download must contain.
  for (const std::string& fault : c.faults) server->AddFault(Serve::Fault::Parse(fault));

  EXPECT_EQ(Update(), c.succeeds);
  EXPECT_EQ(ErrorTips().size(), c.errorTips);
  const PackageManifest& kept = c.succeeds ? published : local;
  EXPECT_EQ(ReadText(data / "Packages.manifest"), kept.ToJson());
  EXPECT_EQ(PackageConfig::Version, kept.Version);
  // Never a torn or unverified package in place, nothing outside the package folder.
  EXPECT_THAT(Mismatches(data, kept), IsEmpty());
  // Seen from data/Packages, "../x" would land at data/x and "../../x" at scratch/x, so both
  // places are checked.
  EXPECT_FALSE(fs::exists(data / "x"));
  EXPECT_FALSE(fs::exists(scratch / "x"));
  // Some reasons appear in a tip and others in the log, so both are pooled before the search.
  if (c.reason) {
    std::vector<std::string> texts = ConsoleTexts();
    for (const Tip& tip : ErrorTips()) texts.push_back(tip.text);
    EXPECT_THAT(texts, Contains(HasSubstr(c.reason)));
  }
}

// A download gets five attempts. Two drops give 2 tips and success on the third; four manifest
// drops give 4 tips and success on the last; a fault that never ends gives 5. The oversized
// manifest adds the tip about the unreachable server, 5 + 1 = 6. The manifest that names a parent
// folder arrives intact and is refused when read, so it is not retried and gives 1 tip. The path
// /Packages/ does not match /Packages.manifest, so package faults let the manifest through.
INSTANTIATE_TEST_SUITE_P(
    Faults, HostileServerTest,
    ::testing::Values(
        ServerCase{"dropsThenServes", {"drop,path=/Packages/,times=2"}, true, 2, nullptr},
        ServerCase{"alwaysDrops", {"drop,path=/Packages/"}, false, 5, "Update package failed: success=0, failed=1"},
        ServerCase{"stallsPastTheTimeOut", {"stall=3000,path=/Packages/,times=1"}, true, 1, "timed out"},
        ServerCase{"truncates", {"truncate,path=/Packages/,times=1"}, true, 1, "differs from the manifest's"},
        ServerCase{"wrongMd5", {"corrupt,path=/Packages/"}, false, 5, "differs from the manifest's"},
        ServerCase{"wrongMd5Once", {"corrupt,path=/Packages/,times=1"}, true, 1, "differs from the manifest's"},
        ServerCase{"oversizedPackage", {"oversize=2000000,path=/Packages/"}, false, 5, "exceeds the limit"},
        ServerCase{"oversizedManifest", {"oversize=2000000,path=/Packages.manifest"}, false, 6, "exceeds the limit"},
        ServerCase{"manifestNamesParent", {"parent-name"}, false, 1, "not a plain file name"},
        ServerCase{"manifestDropsThenServes", {"drop,path=/Packages.manifest,times=4"}, true, 4, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdaterTest, AManifestThatIsNotJsonOrNamesBadPackagesIsRefused) {
  const PackageManifest local = Install(oldSet);
  // In order: no JSON at all, JSON that is not an object, a package name of 39 digits, a name of
  // 40 digits in upper case, and a version that is not numeric.
  const std::vector<std::string> bodies = {
      "<html>gateway error</html>",
      "[1, 2]",
      R"({"AppVersion": "1.0.15", "Version": "1.0.16", "PackageHash": {")" + PackageName(1).substr(1) + R"(": "00"}})",
      R"({"AppVersion": "1.0.15", "Version": "1.0.16", "PackageHash": {"ABCDEF0123456789ABCDEF0123456789ABCDEF01": "00"}})",
      R"({"AppVersion": "1.0.15", "Version": "newest", "PackageHash": {}})"};
  for (const std::string& body : bodies) {
    SCOPED_TRACE(body);
    WriteText(remote / "Packages.manifest", body);
    // Judges each body by its own tips. The loop can share one Install because a refused manifest
    // leaves the data directory as it was.
    tips.clear();
    EXPECT_EQ(Update(), false);
    EXPECT_THAT(ErrorTips(), ElementsAre(Tip{"Could not reach the update server", true}));
    EXPECT_EQ(ReadText(data / "Packages.manifest"), local.ToJson());
  }
}

TEST_F(UpdaterTest, DownloadsStartTogetherButOnlySoManyMoveAtOnce) {
  PackageConfig::DownloadsInFlightMax = 3;
  Install(oldSet);
  // Adds the twelve packages 10 to 21, each filled with its own letter, 'k' to 'v'. With the
  // changed package 2 that makes the 13 updates expected below.
  for (unsigned n = 10; n < 22; ++n) newSet.packages[PackageName(n)] = std::string(64 * 1024, static_cast<char>('a' + n));
  const PackageManifest published = Publish(newSet);
  // Holds each package answer for 50 ms, so transfers overlap long enough for the peak to be seen.
  server->AddFault(Serve::Fault::Parse("stall=50,path=/Packages/"));

  auto reported = std::make_shared<std::optional<bool>>();
  // Steps the routine by hand instead of using RunToEnd, because the number of transfers in flight
  // must be sampled after each frame.
  const auto handle = CoroutineRunner::Run(PackageUpdater::UpdatePackage([reported](bool ok) { *reported = ok; }));
  std::size_t most = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (handle.IsRunning() && std::chrono::steady_clock::now() < end) {
    runtime.Step();
    most = std::max(most, Engine::WebRequest::InFlightCount());
    Engine::WebRequest::SleepWhileTransferring(0.001);
  }
  EXPECT_EQ(*reported, true);
  // Exact on purpose: a higher peak would break the limit, and a lower one would mean that the
  // allowed slots are not used.
  EXPECT_EQ(most, 3u);
  EXPECT_EQ(PackageUpdater::LastCounters().updateCount, 13);
  EXPECT_THAT(Mismatches(data, published), IsEmpty());
}

TEST_F(UpdaterTest, TheContentUrlStandsInForTheUpdateUrlOfEveryManifest) {
  PackageConfig::ContentUrl = base;
  // Written without Install, which would put base in as the UpdateUrl. Both manifests name another
  // host, so the update can succeed only by going through ContentUrl.
  oldSet.Write(data, PackageConfig::AppVersion, "1.0.15", "http://update.korvel.example/");
  PackageLoader::SetPackageManifest(PackageManifest::Load(data / "Packages.manifest"));
  PackageManifest published = Publish(newSet);
  published.UpdateUrl = "http://update.korvel.example/";
  published.Save(remote / "Packages.manifest");
  EXPECT_EQ(Update(), true);
  EXPECT_THAT(Mismatches(data, published), IsEmpty());
}

// The fixture starts with no manifest in PackageLoader and Install is not called. The routine must
// still report false instead of ending without a report.
TEST_F(UpdaterTest, WithoutACurrentManifestTheUpdateFails) {
  EXPECT_EQ(Update(), false);
  EXPECT_THAT(ConsoleTexts(), Contains(HasSubstr("there is no package manifest")));
}

TEST_F(UpdaterTest, DownloadFileHandsTheBodyOrNone) {
  Publish(newSet);
  auto body = std::make_shared<std::optional<std::string>>();
  // The 2 is the number of attempts. The body is copied inside the callback so that it can be
  // checked after the routine has ended.
  EXPECT_EQ(RunToEnd(PackageUpdater::DownloadFile(PackageUrl(1), 2, [body](const auto& data) {
              if (data) *body = std::string(data->begin(), data->end());
            })),
            Engine::RoutineStatus::Done);
  EXPECT_EQ(*body, "a1");
  auto none = std::make_shared<bool>(false);
  EXPECT_EQ(RunToEnd(PackageUpdater::DownloadFile(PackageUrl(9), 2, [none](const auto& data) { *none = !data; })),
            Engine::RoutineStatus::Done);
  EXPECT_TRUE(*none);
  // Both tips come from the two failed attempts at package 9, which is not published; the first
  // download adds none.
  EXPECT_THAT(ErrorTips().size(), 2u);
}

}  // namespace
}  // namespace Korvel::Package::testing
