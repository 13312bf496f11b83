// The include check: every quoted include in a library's sources and headers names a header
// of that library or of a library it depends on, directly or through others. The facts (each
// library's folders and direct dependencies) come from the build, which writes them at
// configure time (korvel_write_layering in cmake/KorvelHelpers.cmake).
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct Library {
  std::string name;
  std::vector<std::string> folders;
  std::vector<std::string> dependsOn;
};

struct Layering {
  fs::path sourceDir;
  std::vector<Library> libraries;
};

Layering ReadLayering(const fs::path& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  const nlohmann::json json = nlohmann::json::parse(in);
  Layering layering{json.at("sourceDir").get<std::string>(), {}};
  for (const auto& library : json.at("libraries")) {
    layering.libraries.push_back({library.at("name").get<std::string>(),
                                  library.at("folders").get<std::vector<std::string>>(),
                                  library.at("dependsOn").get<std::vector<std::string>>()});
  }
  return layering;
}

// One line per include that leaves its library's reach: the file, the header, and both
// libraries. `scanned` counts the includes looked at.
std::vector<std::string> IncludeViolations(const Layering& layering, int& scanned) {
  std::map<std::string, std::string> ownerOfFolder;
  std::map<std::string, const Library*> byName;
  for (const Library& library : layering.libraries) {
    byName[library.name] = &library;
    for (const std::string& folder : library.folders) ownerOfFolder[folder] = library.name;
  }
  // The libraries a library may include from: itself and everything under it.
  std::map<std::string, std::set<std::string>> reach;
  for (const Library& library : layering.libraries) {
    std::set<std::string>& seen = reach[library.name];
    std::vector<std::string> open{library.name};
    while (!open.empty()) {
      const std::string next = open.back();
      open.pop_back();
      if (!seen.insert(next).second || !byName.contains(next)) continue;
      for (const std::string& dependency : byName[next]->dependsOn) open.push_back(dependency);
    }
  }

  static const std::regex kInclude(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<std::string> violations;
  scanned = 0;
  for (const Library& library : layering.libraries) {
    for (const std::string& folder : library.folders) {
      std::set<fs::path> files;
      for (const auto& entry : fs::directory_iterator(layering.sourceDir / folder)) {
        const auto extension = entry.path().extension();
        if (entry.is_regular_file() && (extension == ".h" || extension == ".cpp")) files.insert(entry.path());
      }
      for (const fs::path& file : files) {
        std::ifstream in(file);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
          std::smatch match;
          if (!std::regex_search(line, match, kInclude)) continue;
          ++scanned;
          const std::string header = match[1];
          const std::string where = (fs::path(folder) / file.filename()).string() + ":" + std::to_string(number);
          const auto owner = ownerOfFolder.find(fs::path(header).parent_path().string());
          if (owner == ownerOfFolder.end()) {
            violations.push_back(where + " (" + library.name + ") includes " + header + ", which no library provides");
          } else if (!reach[library.name].contains(owner->second)) {
            violations.push_back(where + " (" + library.name + ") includes " + header + " of " + owner->second +
                                 ", which " + library.name + " does not depend on");
          }
        }
      }
    }
  }
  return violations;
}

TEST(IncludeCheck, EveryLibraryIncludesOnlyWhatItDependsOn) {
  const Layering layering = ReadLayering(KORVEL_LAYERING_FILE);
  ASSERT_FALSE(layering.libraries.empty());
  int scanned = 0;
  EXPECT_THAT(IncludeViolations(layering, scanned), IsEmpty());
  EXPECT_GT(scanned, 500) << "the check saw too few includes to be reading the sources";
}

// The check on a small tree of its own: an include across the layers is reported with the
// file, the line, the header and both libraries; one through a dependency's dependency is not.
TEST(IncludeCheck, ReportsAnIncludeOfALibraryNotDependedOn) {
  const Korvel::Testing::ScratchDirectory source{"korvel-include-check"};
  auto write = [&](const std::string& file, const std::string& text) {
    fs::create_directories((source / file).parent_path());
    std::ofstream(source / file) << text;
  };
  write("base/text.h", "#pragma once\n");
  write("engine/object.h", "#pragma once\n#include \"base/text.h\"\n");
  write("net/socket.h", "#pragma once\n");
  write("ui/button.cpp", "#include \"engine/object.h\"\n#include \"base/text.h\"\n  #include  \"net/socket.h\"\n#include <vector>\n");
  write("ui/widgets/slider.h", "#include \"net/socket.h\"\n");  // not scanned: ui owns ui/ alone
  const Layering layering{source.Path(),
                          {{"base", {"base"}, {}},
                           {"engine", {"engine"}, {"base"}},
                           {"net", {"net"}, {"base"}},
                           {"ui", {"ui"}, {"engine"}}}};
  int scanned = 0;
  EXPECT_THAT(IncludeViolations(layering, scanned),
              ElementsAre("ui/button.cpp:3 (ui) includes net/socket.h of net, which ui does not depend on"));
  EXPECT_EQ(scanned, 4);
}

}  // namespace
