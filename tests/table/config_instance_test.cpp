// The process-wide instance, loaded through the package reader from a package fixture.
#include <gtest/gtest.h>

#include "package/package_test_support.h"
#include "package/package_writer.h"
#include "table/config.h"
#include "table/table_file.h"
#include "table_test_support.h"

namespace table {
namespace {

using Korvel::Package::PackageLoader;
using Korvel::Package::PackageWriter;

// Runs on freshly written package files with no process-wide Config installed before or after a
// test, so what one test loads or installs cannot reach the next.
class ConfigInstanceTest : public Korvel::Package::testing::PackageTest {
 protected:
  void SetUp() override {
    PackageTest::SetUp();
    // The first Config::Instance() in a test must go to the packages, not return tables left over
    // from before.
    Config::SetInstance(nullptr);
  }
  void TearDown() override {
    Config::SetInstance(nullptr);
    PackageTest::TearDown();
  }
  // Writes a package set holding `config` as Data/Config.bin (or no such file).
  void WritePackages(const std::optional<testing::Bytes>& config) {
    PackageWriter writer;
    writer.Add("Other.txt", "x");
    if (config) writer.Add("Data/Config.bin", *config);
    writer.Write(directory.Path(), "1", "1", "");
    PackageLoader::Reset();
  }
  // Counts entries that match in both kind and whole text; each comparison result adds 0 or 1.
  static int Count(const std::string& text, Engine::ConsoleEntryKind kind) {
    int count = 0;
    for (const auto& entry : Engine::Console::Entries()) count += entry.kind == kind && entry.text == text;
    return count;
  }
  static testing::Bytes GoodFile() {
    Config tables;
    tables.Add(TowerDefine{.Id = 9, .Name = "Archer"});
    return WriteTableFile(tables);
  }
};

TEST_F(ConfigInstanceTest, LoadsOnceAndLogsMissesToTheEngine) {
  WritePackages(GoodFile());
  Config* tables = Config::Instance();
  ASSERT_NE(tables, nullptr);
  EXPECT_EQ(tables->GetTowerById(9)->Name, "Archer");
  // The file is not read again: a later change does not show.
  WritePackages(testing::FileWithBody({}));
  EXPECT_EQ(Config::Instance(), tables);
  EXPECT_EQ(tables->GetTowerById(3), nullptr);
  EXPECT_EQ(Count("Table [Error] GetTowerById failed, Id: 3", Engine::ConsoleEntryKind::Error), 1);
}

TEST_F(ConfigInstanceTest, FailedHeaderCheckYieldsNullAndRetries) {
  auto damaged = GoodFile();
  // Flipping one bit keeps the file's length but changes its last byte, which belongs to the body,
  // so the stored digest no longer fits.
  damaged.back() ^= 1;
  // "TT", version 3, and a digest that matches the body.
  const testing::Bytes body = WriteTableBody(Config{});
  TableWriter version3;
  version3.WriteString("TT");
  version3.WriteInt32(3);
  version3.WriteString(Config::GetBuildID());
  version3.WriteString(BodyDigest(body));
  version3.WriteBytes(body);
  for (const auto& file : {damaged, version3.Take()}) {
    // Entries from the previous file would otherwise add to the count of 2 expected below.
    Engine::Console::ClearEntries();
    WritePackages(file);
    EXPECT_EQ(Config::Instance(), nullptr);
    EXPECT_EQ(Config::Instance(), nullptr);  // read and checked again
    EXPECT_EQ(Count("combin file crack!", Engine::ConsoleEntryKind::Error), 2);
  }
  // No SetInstance(nullptr) is needed here: the failed attempts left nothing installed, so the
  // next call reads the good file.
  WritePackages(GoodFile());
  ASSERT_NE(Config::Instance(), nullptr);
  EXPECT_EQ(Config::Instance()->Tower.size(), 1u);
}

TEST_F(ConfigInstanceTest, MissingOrMalformedFileThrowsAndStoresNothing) {
  WritePackages(std::nullopt);
  EXPECT_THROW(Config::Instance(), TableError);

  TableWriter body;
  // The string claims 100 bytes but the record ends right after the count, so the header passes
  // and parsing the body throws.
  testing::WriteEntry(body, 8, [](TableWriter& r) {
    r.WriteTag(TableFieldType::String, 4);
    r.WriteInt32(100);
  });
  WritePackages(testing::FileWithBody(body.Take()));
  EXPECT_THROW(Config::Instance(), TableError);

  WritePackages(GoodFile());
  EXPECT_NE(Config::Instance(), nullptr);
}

TEST_F(ConfigInstanceTest, SetInstanceInstallsTablesBuiltInMemory) {
  auto tables = std::make_unique<Config>();
  tables->Add(MapDefine{.Id = 4});
  // SetInstance takes ownership, so the address is noted before the move empties the unique_ptr.
  Config* raw = tables.get();
  Config::SetInstance(std::move(tables));
  EXPECT_EQ(Config::Instance(), raw);
  // Installing attaches one log target, whereas a Config straight from Config::Load has none.
  EXPECT_EQ(raw->TableLogger.TargetCount(), 1u);
  EXPECT_EQ(raw->GetMapById(4)->Id, 4);
}

}  // namespace
}  // namespace table
