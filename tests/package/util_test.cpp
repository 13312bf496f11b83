/*
 * Checks Util's version comparison, relative paths and scene paths, mostly through tables of
 * inputs and expected results. Version pairs are compared in both directions, so the sign must
 * flip with the order of the arguments.
 */
#include "package/util.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/scene_object.h"

namespace Korvel {
namespace {

TEST(UtilTest, VersionCompare) {
  struct Case {
    const char* a;
    const char* b;
    int result;
  };
  // Parts compare as numbers, so 15 is above 9 and "1.01" equals "1.1". When the shared parts are
  // equal, the version with fewer parts is lower: "1.0" comes before "1.0.0".
  const Case cases[] = {
      {"1.0.15", "1.0.9", 1}, {"1.0", "1.0.0", -1}, {"1.0.15", "1.0.15", 0},
      {"2.0", "10.0", -1},    {"1.2.3.4", "1.2.3", 1}, {"0.0", "0.0", 0},
      {"1.01", "1.1", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Util::VersionCompare(c.a, c.b), c.result) << c.a << " vs " << c.b;
    EXPECT_EQ(Util::VersionCompare(c.b, c.a), -c.result) << c.b << " vs " << c.a;
  }
}

TEST(UtilTest, VersionCompareRejectsWhatIsNotAVersion) {
  // A version has two to four parts made of digits alone; signs, spaces, empty parts and numbers
  // too large are refused on either side.
  for (const char* bad : {"", "1", "1.2.3.4.5", "a.b", "1.-2", "1..2", "1.2 ", "1.+2",
                          "1.99999999999", "1.2."}) {
    EXPECT_THROW(Util::VersionCompare(bad, "1.0"), std::invalid_argument) << bad;
    EXPECT_THROW(Util::VersionCompare("1.0", bad), std::invalid_argument) << bad;
  }
}

TEST(UtilTest, MakeRelativePath) {
  struct Case {
    const char* file;
    const char* start;
    const char* relative;
  };
  // Whole path segments are compared, not characters: /a/bc shares only /a with /a/b, which gives
  // "../bc/d.lua".
  const Case cases[] = {
      {"/a/b/c.lua", "/a/b", "c.lua"},
      {"/a/b/c/d.lua", "/a/b/", "c/d.lua"},
      {"/a/x/y.lua", "/a/b/c", "../../x/y.lua"},
      {"/a/bc/d.lua", "/a/b", "../bc/d.lua"},
      {"/a", "/a/b/c", "../.."},
      {"/a/b", "/a/b", ""},
      {"/a/./b/../c.lua", "/a", "c.lua"},
      {"/etc/x", "/", "etc/x"},
      {"/", "/a", ".."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Util::MakeRelativePath(c.file, c.start), c.relative) << c.file << " from " << c.start;
  }
  // Relative arguments, as file or as start, are taken from the current directory.
  const auto here = std::filesystem::current_path().generic_string();
  EXPECT_EQ(Util::MakeRelativePath("x/y.lua", here), "x/y.lua");
  EXPECT_EQ(Util::MakeRelativePath(here + "/x/y.lua", "."), "x/y.lua");
}

TEST(UtilTest, GetFullPathJoinsNamesFromTheRoot) {
  auto canvas = Engine::SceneObject::Create("Canvas");
  auto panel = Engine::SceneObject::Create("Panel");
  auto button = Engine::SceneObject::Create("Button");
  panel->transform().SetParent(&canvas->transform());
  button->transform().SetParent(&panel->transform());
  EXPECT_EQ(Util::GetFullPath(button->transform()), "Canvas/Panel/Button");
  EXPECT_EQ(Util::GetFullPath(canvas->transform()), "Canvas");
}

}  // namespace
}  // namespace Korvel
