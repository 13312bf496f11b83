/*
 * Checks the manifest as JSON text and as a file on disk. Sample() builds a manifest by hand,
 * ToJson turns it into text and Parse reads that text back, so most expectations compare the two
 * ends of a round trip. The failure tests feed Parse and Load damaged input and expect a
 * PackageError whose message says what is wrong. Save and Load are then run against a temporary
 * directory.
 */
#include "package/package_manifest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "package/package_error.h"
#include "package_test_support.h"

namespace Korvel::Package::testing {
namespace {

using ::testing::HasSubstr;

// The package names are added out of sorted order, so a container that sorted them would fail the
// order checks. Each hash differs in its last digit, so a mix-up between packages shows.
PackageManifest Sample() {
  PackageManifest manifest;
  manifest.AppVersion = "1.0.15";
  manifest.Version = "1.0.16";
  manifest.UpdateUrl = "https://update.example/1.0.15/";
  manifest.PackageHash["ffff"] = "00000000000000000000000000000001";
  manifest.PackageHash["0000"] = "00000000000000000000000000000002";
  manifest.PackageHash["8888"] = "00000000000000000000000000000003";
  return manifest;
}

std::vector<std::string> Names(const PackageManifest& manifest) {
  std::vector<std::string> names;
  for (const auto& [name, md5] : manifest.PackageHash) names.push_back(name);
  return names;
}

TEST(PackageManifestTest, JsonKeepsMemberOrderAndPackageOrder) {
  const std::string json = Sample().ToJson();
  const auto at = [&](const char* text) { return json.find(text); };
  EXPECT_LT(at("\"AppVersion\""), at("\"Version\""));
  EXPECT_LT(at("\"Version\""), at("\"UpdateUrl\""));
  EXPECT_LT(at("\"UpdateUrl\""), at("\"PackageHash\""));

  const PackageManifest back = PackageManifest::Parse(json);
  EXPECT_EQ(back.AppVersion, "1.0.15");
  EXPECT_EQ(back.Version, "1.0.16");
  EXPECT_EQ(back.UpdateUrl, "https://update.example/1.0.15/");
  EXPECT_EQ(Names(back), (std::vector<std::string>{"ffff", "0000", "8888"}));
  EXPECT_TRUE(back.Matches("0000", "00000000000000000000000000000002"));
  // This is the hash of package 8888: a hash that occurs in the manifest must still be refused
  // under another package's name.
  EXPECT_FALSE(back.Matches("0000", "00000000000000000000000000000003"));
  EXPECT_FALSE(back.Matches("1234", "00000000000000000000000000000002"));
  EXPECT_EQ(back.ToJson(), json);
}

TEST(PackageManifestTest, MembersAreReadByNameAndAbsentOnesStayEmpty) {
  // PackageHash comes before Version and an unknown member lies between them, so the reader can
  // rely neither on position nor on knowing every member.
  const auto manifest = PackageManifest::Parse(
      R"({"PackageHash": {"b": "2", "a": "1"}, "Extra": [1], "Version": "2.0"})");
  EXPECT_EQ(manifest.AppVersion, "");
  EXPECT_EQ(manifest.Version, "2.0");
  EXPECT_EQ(Names(manifest), (std::vector<std::string>{"b", "a"}));
}

TEST(PackageManifestTest, BadManifestsNameWhatIsWrong) {
  const std::string good = Sample().ToJson();
  struct Case {
    std::string json;
    const char* error;
  };
  // Each error is a substring of the message. The two deep cases would exhaust the stack of a
  // recursive parser without a depth limit; in the last one the brackets balance, so the nesting
  // itself is what must be reported.
  const Case cases[] = {
      {"", "not valid JSON"},
      {good.substr(0, good.size() / 2), "not valid JSON"},
      {good + "}", "not valid JSON"},
      {"[]", "must be a JSON object, not array"},
      {R"({"Version": 3})", "member Version must be a string, not number"},
      {R"({"UpdateUrl": {}})", "member UpdateUrl must be a string, not object"},
      {R"({"PackageHash": []})", "PackageHash must be an object, not array"},
      {R"({"PackageHash": {"a": 1}})", "hash of package a must be a string, not number"},
      {R"({"PackageHash": {"../evil": "0"}})", "not a plain file name: \"../evil\""},
      {R"({"PackageHash": {"a/b": "0"}})", "not a plain file name"},
      {R"({"PackageHash": {"..": "0"}})", "not a plain file name"},
      {R"({"PackageHash": {"": "0"}})", "not a plain file name"},
      {"{\"PackageHash\": {\"a\\u0000\": \"0\"}}", "not a plain file name"},
      {"{\"Version\": \"\xFF\"}", "not valid JSON"},
      {std::string(100000, '[') , "not valid JSON"},
      {"{\"PackageHash\": {\"a\": " + std::string(100000, '[') + std::string(100000, ']') + "}}",
       "not valid JSON: JSON nests arrays and objects deeper than 256 levels"},
  };
  for (const Case& c : cases) {
    // Cut to 60 characters because two of the documents run to 100000 brackets and more.
    SCOPED_TRACE(c.json.substr(0, 60));
    try {
      PackageManifest::Parse(c.json);
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const PackageError& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.error));
    }
  }
}

TEST(PackageManifestTest, SaveAndLoadWholeFiles) {
  TemporaryDirectory directory;
  const auto file = directory.Path() / "Packages.manifest";
  Sample().Save(file);
  EXPECT_EQ(PackageManifest::Load(file).ToJson(), Sample().ToJson());
  // No temporary may stay beside the manifest once the save is done.
  EXPECT_FALSE(std::filesystem::exists(directory.Path() / "Packages.manifest.tmp"));

  WriteFile(file, Bytes("{\"Version\": "));
  EXPECT_THAT([&] { PackageManifest::Load(file); },
              ::testing::ThrowsMessage<PackageError>(HasSubstr(file.string() + ": manifest is not valid JSON")));
  EXPECT_THAT([&] { PackageManifest::Load(directory.Path() / "absent"); },
              ::testing::ThrowsMessage<PackageError>(HasSubstr("cannot open manifest")));
}

}  // namespace
}  // namespace Korvel::Package::testing
