// PackageExtractor: the three states of the data directory, the lock, progress, failed copies,
// and built-in files served through web requests.
#include "package/update/package_extractor.h"

#include "serve/content_server.h"
#include "update_test_support.h"

namespace Korvel::Package::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Gives each test a built-in set of three packages and the manifest that describes it. The tests
// run the extraction to its end, then compare the data directory, the lock, the progress values
// and the tips with what that set calls for.
class ExtractorTest : public UpdateTest {
 protected:
  ExtractorTest() {
    // The contents differ in both number and length, so a package copied under the wrong name
    // shows as a mismatch.
    for (unsigned n = 1; n <= 3; ++n) set.packages[PackageName(n)] = "package " + std::to_string(n) + std::string(n * 1000, 'x');
    manifest = set.Write(builtin, PackageConfig::AppVersion, "1.0.15", "http://127.0.0.1:1/");
  }

  // An empty marker file that says an extraction has begun and not finished. While it exists, the
  // next launch extracts again, whatever the data manifest says.
  fs::path Lock() const { return data / "Packages.lock"; }

  PackageSet set;
  PackageManifest manifest;
};

TEST_F(ExtractorTest, AFirstLaunchCopiesEveryPackageUnderTheLockAndAdvancesBy100) {
  // Shared with the handler, which overwrites it at every progress notice. The value left at the
  // end is therefore that of the last notice, the one for 100.
  auto lockedWhileCopying = std::make_shared<bool>(false);
  const auto watch = PackageNotify::OnProgressChanged.Add([lockedWhileCopying, lock = Lock()](float) {
    *lockedWhileCopying = fs::exists(lock);
  });
  const auto status = RunToEnd(PackageExtractor::ExtractPackage());
  // Removed before the assertions, since a failed ASSERT returns at once and would leave the
  // handler registered for later tests.
  PackageNotify::OnProgressChanged.Remove(watch);
  EXPECT_EQ(status, Engine::RoutineStatus::Done);

  EXPECT_TRUE(*lockedWhileCopying) << "the lock is there until the last copy";
  EXPECT_FALSE(fs::exists(Lock()));
  EXPECT_THAT(Mismatches(data, manifest), IsEmpty());
  EXPECT_EQ(ReadText(data / "Packages.manifest"), ReadText(builtin / "Packages.manifest"));
  ASSERT_TRUE(PackageLoader::PackageManifest());
  EXPECT_EQ(PackageLoader::PackageManifest()->ToJson(), manifest.ToJson());
  // 20 comes before the packages, and the remaining 80 is split evenly among them: with three
  // packages, 20, 46.67, 73.33 and 100.
  EXPECT_THAT(progress, ::testing::Pointwise(::testing::FloatNear(1e-3f), {20.0f, 20 + 80.0f / 3, 20 + 2 * 80.0f / 3, 100.0f}));
  EXPECT_THAT(tips, ElementsAre(Tip{"Unpacking game content", false}));
}

// What each state of the data directory makes the extraction do.
struct StateCase {
  const char* name;
  const char* manifestText;  // the data manifest; nullptr: none
  bool lock;
  // False for a single case: a readable manifest of the running app version with no lock beside
  // it.
  bool extracts;
};
// Named in the test listing by its case name.
inline void PrintTo(const StateCase& c, std::ostream* out) { *out << c.name; }

class ExtractorStateTest : public ExtractorTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(ExtractorStateTest, EachStateOfTheDataDirectory) {
  const StateCase& c = GetParam();
  // A package the updater downloaded before, and a temporary an interrupted copy left.
  const std::string downloaded = PackageName(1);
  // This text matches no built-in package, so it tells the outcomes apart: an extraction
  // overwrites it, a skipped one leaves it. Packages 2 and 3 are absent in every case, which shows
  // that the manifest and the lock decide, not the package files.
  WriteText(data / "Packages" / downloaded, "a newer package");
  WriteText(data / "Packages" / (downloaded + ".tmp"), "half");
  if (c.manifestText) WriteText(data / "Packages.manifest", Format(c.manifestText, manifest.ToJson()));
  if (c.lock) WriteText(Lock(), "");

  EXPECT_EQ(RunToEnd(PackageExtractor::ExtractPackage()), Engine::RoutineStatus::Done);
  EXPECT_FALSE(fs::exists(Lock()));
  // The leftover temporary has to go even when nothing is copied.
  EXPECT_FALSE(fs::exists(data / "Packages" / (downloaded + ".tmp")));
  if (c.extracts) {
    EXPECT_THAT(Mismatches(data, manifest), IsEmpty());
    // The 20 at the start and one step for each of the three packages.
    EXPECT_EQ(progress.size(), 4u);
  } else {
    EXPECT_EQ(ReadText(data / "Packages" / downloaded), "a newer package") << "nothing is copied";
    EXPECT_THAT(progress, ElementsAre(100)) << "one step of 100";
  }
  EXPECT_EQ(progress.back(), 100);
  ASSERT_TRUE(PackageLoader::PackageManifest());
}

// "{0}" is the built-in manifest's text.
INSTANTIATE_TEST_SUITE_P(
    States, ExtractorStateTest,
    ::testing::Values(StateCase{"absent", nullptr, false, true},
                      StateCase{"extracted", "{0}", false, false},
                      StateCase{"anotherAppVersion",
                                R"({"AppVersion": "1.0.14", "Version": "1.0.14", "PackageHash": {}})", false, true},
                      StateCase{"interrupted", "{0}", true, true},
                      StateCase{"damagedManifest", R"({"AppVersion": "1.0.15", "Vers)", false, true},
                      StateCase{"manifestNotAVersion", R"({"AppVersion": "one", "PackageHash": {}})", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExtractorTest, AnEmptyPackageSetCopiesNothingAndRemovesTheLock) {
  // Replaces the fixture's built-in manifest with one that lists no packages; the folder is then
  // removed, so the extraction must cope without it.
  const PackageManifest empty = PackageSet{}.Write(builtin, PackageConfig::AppVersion, "1.0.15", "");
  fs::remove_all(builtin / "Packages");
  EXPECT_EQ(RunToEnd(PackageExtractor::ExtractPackage()), Engine::RoutineStatus::Done);
  EXPECT_FALSE(fs::exists(Lock()));
  EXPECT_THAT(Mismatches(data, empty), IsEmpty());
  // With no package to share the remaining 80, the progress goes from 20 straight to 100.
  EXPECT_THAT(progress, ElementsAre(20, 100));
}

TEST_F(ExtractorTest, AFailedCopyKeepsTheLockSoTheNextLaunchExtractsAgain) {
  // The built-in manifest still lists this package, so its copy has to fail.
  fs::remove(builtin / "Packages" / PackageName(2));
  // The routine still ends as Done: one failed copy does not stop the others, and the lock and the
  // error tip carry the failure.
  EXPECT_EQ(RunToEnd(PackageExtractor::ExtractPackage()), Engine::RoutineStatus::Done);
  EXPECT_TRUE(fs::exists(Lock())) << "reporting success would leave the package missing for good";
  ASSERT_EQ(ErrorTips().size(), 1u);
  EXPECT_THAT(ErrorTips()[0].text, HasSubstr("Could not unpack " + (builtin / "Packages" / PackageName(2)).string() + ": "));
  EXPECT_THAT(Mismatches(data, manifest), ElementsAre(PackageName(2) + " missing"));
  EXPECT_THAT(ConsoleTexts(), ::testing::Contains(HasSubstr("1 of 3 packages were not copied")));

  // Puts the missing built-in file back. The data manifest is already current by now, so it is the
  // kept lock that makes the second run copy again.
  set.Write(builtin, PackageConfig::AppVersion, "1.0.15", "http://127.0.0.1:1/");
  EXPECT_EQ(RunToEnd(PackageExtractor::ExtractPackage()), Engine::RoutineStatus::Done);
  EXPECT_FALSE(fs::exists(Lock()));
  EXPECT_THAT(Mismatches(data, manifest), IsEmpty());
}

TEST_F(ExtractorTest, NoBuiltInManifestIsAnErrorWithTheLockKept) {
  fs::remove(builtin / "Packages.manifest");
  // Unlike a failed package copy this ends as Failed: with no manifest in either place there is no
  // list of packages to go by.
  EXPECT_EQ(RunToEnd(PackageExtractor::ExtractPackage()), Engine::RoutineStatus::Failed);
  EXPECT_TRUE(fs::exists(Lock()));
  EXPECT_THAT(ConsoleTexts(), ::testing::Contains(HasSubstr("cannot copy the built-in manifest")));

  // An interrupted extraction had copied the manifest already: the extraction goes on by it.
  WriteText(data / "Packages.manifest", manifest.ToJson());
  // The lock from the failed run is still there, and the built-in manifest is still missing.
  EXPECT_EQ(RunToEnd(PackageExtractor::ExtractPackage()), Engine::RoutineStatus::Done);
  EXPECT_THAT(Mismatches(data, manifest), IsEmpty());
  EXPECT_FALSE(fs::exists(Lock()));
}

// Where the platform serves the built-in content through web requests, the files come by GET,
// each within the time-out.
TEST_F(ExtractorTest, BuiltInFilesServedOverHttpAreFetchedWithATimeOut) {
  Serve::ContentServerOptions options;
  options.root = builtin;
  Serve::ContentServer server(options);
  Engine::Platform::SetBuiltinUrl(server.BaseUrl() + "/");
  EXPECT_EQ(RunToEnd(PackageExtractor::ExtractPackage()), Engine::RoutineStatus::Done);
  EXPECT_THAT(Mismatches(data, manifest), IsEmpty());
  EXPECT_FALSE(fs::exists(Lock()));

  fs::remove(Lock());
  // The first run left a current manifest and no lock, so without this file the second run would
  // skip the copying and never reach the stalled request.
  WriteText(Lock(), "");
  // Far below the 3000 ms stall set next, so the request for package 3 runs out of time long
  // before the server answers.
  PackageConfig::DownloadTimeoutSeconds = 0.3f;
  server.AddFault(Serve::Fault::Parse("stall=3000,path=/Packages/" + PackageName(3)));
  EXPECT_EQ(RunToEnd(PackageExtractor::ExtractPackage()), Engine::RoutineStatus::Done);
  ASSERT_EQ(ErrorTips().size(), 1u);
  EXPECT_THAT(ErrorTips()[0].text, HasSubstr("Could not unpack " + server.BaseUrl() + "/Packages/" + PackageName(3) + ": Operation timed out"));
  EXPECT_TRUE(fs::exists(Lock()));
  // The first run had put package 3 in place. That it is missing now shows that a new extraction
  // does not fall back on the earlier copy when a fetch fails.
  EXPECT_THAT(Mismatches(data, manifest), ElementsAre(PackageName(3) + " missing"));
  server.Stop();
}

}  // namespace
}  // namespace Korvel::Package::testing
