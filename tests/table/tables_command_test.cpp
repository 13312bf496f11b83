// `korvel tables build` and `dump`, run as the tool is run.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/wait.h>

namespace {

struct RunResult {
  int exitCode;
  std::string output;  // standard output and standard error
};

RunResult RunKorvel(const std::string& arguments) {
  std::string command = std::string(KORVEL_BINARY) + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  std::array<char, 4096> buffer;
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
  int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

class TablesCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device entropy;
    dir_ = std::filesystem::temp_directory_path() / ("korvel-tables-" + std::to_string(entropy()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::filesystem::path dir_;
};

TEST_F(TablesCommandTest, BuildThenDumpRoundTrips) {
  Write("a.json", R"({"Tower": [{"Id": 1, "Name": "Archer", "CD": 0.8}]})");
  Write("b.json", R"({"Common": [{"CrystalUpgrade": [1, 2]}]})");
  auto build = RunKorvel("tables build " + Path("a.json") + " " + Path("b.json") + " -o " + Path("c.bin"));
  ASSERT_EQ(build.exitCode, 0) << build.output;
  auto dump = RunKorvel("tables dump " + Path("c.bin") + " -o " + Path("c.json"));
  ASSERT_EQ(dump.exitCode, 0) << dump.output;
  EXPECT_NE(Read("c.json").find("\"CD\": 0.8,"), std::string::npos);
  ASSERT_EQ(RunKorvel("tables build " + Path("c.json") + " -o " + Path("d.bin")).exitCode, 0);
  EXPECT_EQ(Read("c.bin"), Read("d.bin"));
  auto toStdout = RunKorvel("tables dump " + Path("d.bin"));
  EXPECT_EQ(toStdout.exitCode, 0);
  EXPECT_NE(toStdout.output.find(Read("c.json")), std::string::npos);
}

TEST_F(TablesCommandTest, FailuresExitOneWithAMessage) {
  Write("bad.json", R"({"Tower": [{"Id": 1}, {"Id": 2, "Scale": "big"}]})");
  auto build = RunKorvel("tables build " + Path("bad.json") + " -o " + Path("x.bin"));
  EXPECT_EQ(build.exitCode, 1);
  EXPECT_NE(build.output.find("table Tower, row 1, field Scale"), std::string::npos) << build.output;
  EXPECT_FALSE(std::filesystem::exists(Path("x.bin")));

  Write("ok.json", R"({"Tower": [{"Id": 1}]})");
  ASSERT_EQ(RunKorvel("tables build " + Path("ok.json") + " -o " + Path("ok.bin")).exitCode, 0);
  std::string bytes = Read("ok.bin");
  bytes.back() ^= 1;
  Write("damaged.bin", bytes);
  auto dump = RunKorvel("tables dump " + Path("damaged.bin"));
  EXPECT_EQ(dump.exitCode, 1);
  EXPECT_NE(dump.output.find("InvalidData"), std::string::npos) << dump.output;

  Write("short.bin", bytes.substr(0, 5));
  auto cut = RunKorvel("tables dump " + Path("short.bin"));
  EXPECT_EQ(cut.exitCode, 1);
  EXPECT_NE(cut.output.find("Out of struct bound"), std::string::npos) << cut.output;

  EXPECT_EQ(RunKorvel("tables").exitCode, 2);
  EXPECT_EQ(RunKorvel("tables build " + Path("ok.json")).exitCode, 2);
}

}  // namespace
