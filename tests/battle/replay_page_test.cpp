// `korvel battle --replay` end to end in Debian's headless Chromium: the page of a demo battle
// is loaded at chosen frames (its address names the frame), and what it says it drew — the
// enemies and towers — must match the report at that frame, with no script error on the
// console; a screenshot of it must not be blank (its PNG is decoded here with zlib).
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/korvel_tool.h"
#include "support/process.h"
#include "support/scratch_directory.h"

namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

const fs::path kPlans = fs::path(KORVEL_TEST_SOURCE_DIR) / "content" / "demo" / "plans";

// Chromium from KORVEL_CHROMIUM, else the first "chromium" on PATH; empty when there is none.
std::string FindChromium() {
  // A set but empty variable counts as unset. The value is not checked, so a wrong path shows up
  // as a failing test, not a skipped one.
  if (const char* set = std::getenv("KORVEL_CHROMIUM"); set != nullptr && *set != '\0') return set;
  const char* path = std::getenv("PATH");
  std::string rest = path ? path : "";
  // Takes the directories in order and stops at the first executable match. An empty entry in the
  // middle gives the relative path "chromium", which means the current directory.
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const fs::path candidate = fs::path(rest.substr(0, colon)) / "chromium";
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    // Must come before the next line: npos + 1 wraps to 0, and the loop would then look at the
    // last directory forever.
    if (colon == std::string::npos) break;
    rest = rest.substr(colon + 1);
  }
  return {};
}

struct Browser {
  std::string program;
  // Set to a directory inside the test's scratch space, which keeps the run apart from the user's
  // own profile.
  fs::path profile;

  // Runs headless Chromium on `url` with `extra` arguments; its standard output and error.
  std::pair<std::string, std::string> Run(const std::vector<std::string>& extra, const std::string& url) {
    // The virtual time budget gives the page 5000 ms of its own clock to run its scripts before it
    // is dumped or captured. Logging to standard error brings the page's console messages into the
    // second string returned.
    std::vector<std::string> arguments{"--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                                       "--disable-background-networking", "--disable-component-update",
                                       "--disable-sync", "--user-data-dir=" + profile.string(),
                                       "--enable-logging=stderr", "--v=0", "--virtual-time-budget=5000",
                                       "--window-size=1400,900"};
    // Chromium refuses to start its sandbox as root, which is the usual user in a container.
    if (geteuid() == 0) arguments.push_back("--no-sandbox");
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    arguments.push_back(url);
    Korvel::Testing::Process chromium(program, arguments);
    // No value means that the minute ran out. value_or(-1) then fails the exit code check too, so
    // the browser's error output is printed.
    const std::optional<int> code = chromium.Wait(std::chrono::seconds(60));
    EXPECT_TRUE(code.has_value()) << "chromium did not finish";
    EXPECT_EQ(code.value_or(-1), 0) << chromium.Err();
    return {chromium.Out(), chromium.Err()};
  }
};

// The attributes of the dumped page's <body>.
std::map<std::string, std::string> BodyAttributes(const std::string& dom) {
  // Takes the text between "<body" and the next ">" and collects its name="value" pairs. Names
  // must be lower-case letters and hyphens, and values are kept as written, without decoding
  // entities. A page without a body gives an empty map.
  std::map<std::string, std::string> attributes;
  std::smatch body;
  if (!std::regex_search(dom, body, std::regex("<body([^>]*)>"))) return attributes;
  const std::string text = body[1];
  const std::regex attribute("([a-z-]+)=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), attribute); it != std::sregex_iterator(); ++it) {
    attributes[(*it)[1]] = (*it)[2];
  }
  return attributes;
}

// RGB(A) pixels of an 8-bit PNG, decoded with zlib; empty when it is not one.
struct Image {
  // Rows run from top to bottom without padding, channels bytes per pixel. A width of 0 tells the
  // caller that decoding failed.
  std::uint32_t width = 0, height = 0, channels = 0;
  std::vector<std::uint8_t> pixels;
};

// The bytes go through uint8_t first because char may be signed, and a byte such as 0xFF would
// otherwise spread ones over the higher bits. The bytes 00 00 05 78 give 1400. The caller makes
// sure that four bytes are there.
std::uint32_t BigEndian(const std::string& bytes, std::size_t at) {
  return (std::uint32_t(std::uint8_t(bytes[at])) << 24) | (std::uint32_t(std::uint8_t(bytes[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(bytes[at + 2])) << 8) | std::uint32_t(std::uint8_t(bytes[at + 3]));
}

Image DecodePng(const std::string& file) {
  Image image;
  if (file.size() < 8 || file.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return image;
  std::string compressed;
  int colorType = -1, depth = 0;
  // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum. The data therefore
  // starts 8 bytes in, and the next chunk 12 + length bytes on. The checksum is not compared.
  for (std::size_t at = 8; at + 8 <= file.size();) {
    const std::uint32_t length = BigEndian(file, at);
    const std::string type = file.substr(at + 4, 4);
    // A chunk that claims to reach past the end of the file makes the whole image count as
    // unreadable.
    if (at + 12 + length > file.size()) return {};
    if (type == "IHDR") {
      image.width = BigEndian(file, at + 8);
      image.height = BigEndian(file, at + 12);
      depth = std::uint8_t(file[at + 16]);
      colorType = std::uint8_t(file[at + 17]);
    } else if (type == "IDAT") {
      // The image data may be split over several chunks that form one zlib stream, so they are
      // joined before unpacking.
      compressed += file.substr(at + 8, length);
    }
    at += 12 + length;
  }
  // Colour type 2 is RGB and 6 is RGBA. The starting values of -1 and 0 also end here when no
  // header chunk was found.
  if (depth != 8 || (colorType != 2 && colorType != 6)) return {};
  image.channels = colorType == 6 ? 4 : 3;
  const std::size_t stride = std::size_t(image.width) * image.channels;
  // One filter byte precedes the pixels of a row: 1400 RGBA pixels take 5600 bytes and 5601 in the
  // stream.
  std::vector<std::uint8_t> raw((stride + 1) * image.height);
  // Goes in as the room available and comes back as the bytes written. Anything but an exact fit
  // means a damaged or cut-off image.
  uLongf size = raw.size();
  if (uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(compressed.data()), compressed.size()) != Z_OK ||
      size != raw.size()) {
    return {};
  }
  image.pixels.resize(stride * image.height);
  const std::size_t bpp = image.channels;
  // Undoes the row filters. Rows go down and bytes go right because a filtered byte builds on
  // neighbours that are already decoded.
  for (std::size_t y = 0; y < image.height; ++y) {
    const std::uint8_t filter = raw[y * (stride + 1)];
    const std::uint8_t* in = &raw[y * (stride + 1) + 1];
    std::uint8_t* out = &image.pixels[y * stride];
    const std::uint8_t* up = y > 0 ? &image.pixels[(y - 1) * stride] : nullptr;
    for (std::size_t x = 0; x < stride; ++x) {
      // The same channel of the pixel to the left, above, and above left. Neighbours outside the
      // image count as 0.
      const int a = x >= bpp ? out[x - bpp] : 0, b = up ? up[x] : 0, c = (up && x >= bpp) ? up[x - bpp] : 0;
      int value = in[x];
      switch (filter) {
        case 1: value += a; break;
        case 2: value += b; break;
        // The sum is made in int, so it does not wrap before it is halved: 200 and 100 give 150.
        case 3: value += (a + b) / 2; break;
        case 4: {
          // The Paeth filter picks the neighbour closest to a + b - c, with ties going to a, then
          // b. For a = 10, b = 20, c = 12, p is 18 and the distances are 8, 2 and 6, so b is
          // added.
          const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          value += (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
          break;
        }
        default: break;
      }
      // The cast keeps the sum modulo 256, as PNG filters require: 200 + 100 is stored as 44.
      out[x] = static_cast<std::uint8_t>(value);
    }
  }
  return image;
}

class ReplayPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    browser.program = FindChromium();
    // Skipping here also keeps the test body from running. The battle is played after this check,
    // so no time goes into it without a browser.
    if (browser.program.empty()) GTEST_SKIP() << "no chromium on PATH (scripts/setup.sh installs it)";
    browser.profile = scratch / "profile";
    const Korvel::Testing::ToolRun run = Korvel::Testing::RunKorvel(
        "battle --chapter 101 --events none --plan '" + (kPlans / "chapter101-win.plan.json").string() +
            "' --replay '" + page.string() + "' --report '" + reportFile.string() + "'",
        scratch.Path());
    // Stops before the report is read, since a failed run may not have written one.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    report = Json::parse(Korvel::Testing::ReadText(reportFile));
  }

  // What the report says stands in the field at the end of logic frame `frame`: the entries
  // of `list` whose `from` is at most `frame` and whose `until` is null or later.
  int StandingAt(const char* list, const char* from, const char* until, int frame) const {
    int count = 0;
    for (const Json& unit : report[list]) {
      // The last frame is exclusive: a unit with from 10 and until 50 counts at frames 10 to 49.
      const bool gone = !unit[until].is_null() && unit[until].get<int>() <= frame;
      count += unit[from].get<int>() <= frame && !gone;
    }
    return count;
  }
  int EnemiesAt(int frame) const { return StandingAt("enemies", "enterFrame", "endFrame", frame); }
  int TowersAt(int frame) const { return StandingAt("towers", "placedFrame", "removedFrame", frame); }
  std::string Url(int frame) const { return "file://" + page.string() + "#frame=" + std::to_string(frame); }

  // Declared before the two paths because they are built from it.
  const Korvel::Testing::ScratchDirectory scratch{"korvel-replay-page"};
  const fs::path page = scratch / "replay.html";
  const fs::path reportFile = scratch / "report.json";
  Json report;
  Browser browser;
};

TEST_F(ReplayPageTest, ThePageIsSelfContainedAndShowsWhatTheReportHasAtTheChosenFrame) {
  const std::string html = Korvel::Testing::ReadText(page);
  EXPECT_EQ(html.find("http://"), std::string::npos);
  EXPECT_EQ(html.find("https://"), std::string::npos);
  EXPECT_EQ(html.find(" src="), std::string::npos) << "no external scripts or images";
  int checked = 0;
  for (const int frame : {150, 900, 2500}) {
    SCOPED_TRACE(frame);
    const auto [dom, log] = browser.Run({"--dump-dom"}, Url(frame));
    const std::map<std::string, std::string> body = BodyAttributes(dom);
    // Asserted first, as at() below throws for a missing attribute.
    ASSERT_EQ(body.count("data-ready"), 1u) << dom.substr(0, 400);
    EXPECT_EQ(body.at("data-ready"), "1");
    EXPECT_EQ(body.at("data-frame"), std::to_string(frame));
    // The page counts what it drew and the report is counted here on its own, so agreement links
    // the two.
    EXPECT_EQ(std::stoi(body.at("data-enemies")), EnemiesAt(frame));
    EXPECT_EQ(std::stoi(body.at("data-towers")), TowersAt(frame));
    EXPECT_GT(std::stoi(body.at("data-painted")), 1000) << "the map was drawn";
    EXPECT_EQ(log.find("Uncaught"), std::string::npos) << log;
    EXPECT_EQ(log.find(":CONSOLE"), std::string::npos) << "the page logs nothing: " << log;
    // Guards against comparisons that hold just because both sides are 0.
    checked += EnemiesAt(frame) > 0;
  }
  EXPECT_GT(checked, 0) << "some chosen frame has enemies on the field";
}

TEST_F(ReplayPageTest, AScreenshotOfThePageIsNotBlank) {
  const fs::path shot = scratch / "shot.png";
  browser.Run({"--screenshot=" + shot.string()}, Url(900));
  const Image image = DecodePng(Korvel::Testing::ReadText(shot));
  ASSERT_GT(image.width, 0u) << "a PNG of 8-bit RGB(A)";
  // Pixels that are neither the page's background (#1d2321) nor white.
  std::size_t drawn = 0;
  std::map<std::uint32_t, int> colors;
  // Steps pixel by pixel and leaves out alpha when there is one.
  for (std::size_t i = 0; i + image.channels <= image.pixels.size(); i += image.channels) {
    const int r = image.pixels[i], g = image.pixels[i + 1], b = image.pixels[i + 2];
    // The three channel differences are added, so slightly off shades still count as background:
    // (31, 37, 35) differs by 6 from (29, 35, 33).
    const bool page = std::abs(r - 0x1d) + std::abs(g - 0x23) + std::abs(b - 0x21) < 12;
    const bool white = r > 245 && g > 245 && b > 245;
    if (!page && !white) drawn += 1;
    // Packs the pixel into one number, 0xRRGGBB, to use as the key.
    colors[(r << 16) | (g << 8) | b] += 1;
  }
  const std::size_t total = std::size_t(image.width) * image.height;
  // At the window size of 1400 by 900, more than 252000 of 1260000 pixels must be drawn.
  EXPECT_GT(drawn, total / 5) << "the map and the plot fill a good part of the page";
  EXPECT_GT(colors.size(), 20u) << "cells, routes, towers and counters in their colours";
}

}  // namespace
