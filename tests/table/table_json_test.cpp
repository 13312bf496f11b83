/*
 * Checks the JSON form of the tables in both directions: text is parsed and added to a Config, and
 * a Config is dumped back to text. Build does the first half on an empty Config and DumpOfBuild
 * adds the second, so a test can run a round trip or compare one side with known text. Fields
 * missing from the input take their defaults, while the dump spells them out. Bad input raises
 * TableJsonError, whose message names the place of the fault.
 */
#include "table/table_json.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>
#include <random>

#include "table/table_file.h"

namespace table {
namespace {

// Both steps may throw TableJsonError and neither is caught here, so the test for bad documents
// sees the messages of parsing and of building alike.
Config Build(std::string_view text) {
  Config tables;
  AddTablesFromJson(tables, ParseTablesJson(text));
  return tables;
}

std::string DumpOfBuild(std::string_view text) { return TablesToJson(Build(text)); }

TEST(TableJsonTest, BuildFillsDefaultsAndDumpWritesEveryField) {
  Config tables = Build(R"({"Bullet": [{"Id": 4, "BulletType": 5,
      "BulletParam": {"Speed": 12.5, "JumpCount": 3}}], "Tower": [{"Id": 1, "Cost": [10, 20]}]})");
  ASSERT_EQ(tables.Tower.size(), 1u);
  EXPECT_EQ(tables.Tower[0].TargetFlag, 1);
  EXPECT_EQ(tables.Tower[0].Cost, (std::vector<std::int32_t>{10, 20}));
  EXPECT_EQ(tables.GetBulletById(4)->BulletType, BulletType::LightningChain);
  EXPECT_EQ(tables.Bullet[0].BulletParam.JumpCount, 3.0f);

  std::string dump = TablesToJson(tables);
  // A nested record is dumped on one line, including the fields the input left out; JumpCount is a
  // float, yet prints as 3.
  EXPECT_NE(dump.find(R"("BulletParam": { "Angle": 0, "Speed": 12.5, "JumpCount": 3, "R": 0, "Delay": 0, "FlyDist": 0 })"),
            std::string::npos) << dump;
  EXPECT_NE(dump.find("\"TargetFlag\": 1,"), std::string::npos);
  EXPECT_NE(dump.find("\"Cost\": [10, 20],"), std::string::npos);
  // Tables in table-number order, each present.
  std::size_t last = 0;
  for (const char* name : {"Brush", "Buff", "Bullet", "BulletEffect", "Common", "Effect", "Monster",
                           "EnemyGroup", "Tower", "Map", "Checkpoint", "Item", "Shop",
                           "TowerQuality", "PassReward"}) {
    // The closing quote keeps Bullet from matching BulletEffect, and the bracket keeps it from
    // matching a tower's Bullet field, which is a number.
    auto at = dump.find(std::string("\"").append(name).append("\": ["));
    ASSERT_NE(at, std::string::npos) << name;
    EXPECT_GT(at, last) << name;
    last = at;
  }
}

TEST(TableJsonTest, DumpOfBuildIsAFixedPoint) {
  const std::string first = DumpOfBuild(R"({"Monster": [{"Id": 2, "Name": "Sl\"ime\u00e9",
      "HP": 0.1, "Skill": [3, 1, 2], "HitEffectOffsetPos": [0, -0.5, 1e20], "IsBoss": true}],
      "Common": [{"CrystalUpgrade": [5]}], "Shop": [{"id": 3, "GoodsType": 2}]})");
  // The first dump may differ from the hand-written input in spacing and added defaults; a second
  // pass over it has nothing left to change.
  EXPECT_EQ(DumpOfBuild(first), first);
  EXPECT_NE(first.find("\"HitEffectOffsetPos\": [0, -0.5, 1E+20]"), std::string::npos) << first;
  EXPECT_NE(first.find("\"HP\": 0.1,"), std::string::npos);
  // The JSON round trip and the binary round trip agree.
  Config tables = Build(first);
  // Sends the same tables through the binary file; equal dumps show that the file kept all that
  // the dump displays.
  auto loaded = Config::Load(WriteTableFile(tables));
  EXPECT_EQ(TablesToJson(*loaded.Tables), first);
}

// Floats come back bit for bit, including values a parse through double would round to the
// neighbouring float.
TEST(TableJsonTest, FloatsRoundTripExactly) {
  // 16777217 is 2^24 + 1, which a float cannot hold, so that literal is already rounded to
  // 16777216. 1e-45f becomes the smallest subnormal.
  std::vector<float> values = {0.033f, 7.038531e-26f, -7.038531e-26f, -0.0f, 1e-45f,
                               std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::lowest(),
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(), 16777217.0f, 123456792.0f};
  // A fixed seed gives the same sequence on each run, so a failing value can be found again.
  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) {
    float value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    // NaN has many bit patterns, and the text "NaN" cannot tell them apart, so the bitwise
    // comparison could fail; NaN is checked by itself at the end.
    if (!std::isnan(value)) values.push_back(value);
  }
  Config tables;
  tables.Add(MonsterDefine{.Id = 1, .HitEffectOffsetPos = values});
  Config back = Build(TablesToJson(tables));
  const auto& read = back.Monster.at(0).HitEffectOffsetPos;
  ASSERT_EQ(read.size(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Comparing bits instead of values tells -0.0f from 0.0f, which == treats as equal.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(read[i]), std::bit_cast<std::uint32_t>(values[i]))
        << values[i];
  }
  Config nan = Build(R"({"Monster": [{"Id": 1, "HP": "NaN"}]})");
  EXPECT_TRUE(std::isnan(nan.Monster[0].HP));
}

TEST(TableJsonTest, BadDocumentsNameTableRowAndField) {
  struct Case {
    const char* json;
    const char* message;
  };
  // Rows count from 0, and a duplicate key is reported at the later row: Ids 5, 6, 5 name row 2.
  // The last case is an array, not a table document, yet its message is about the repeated member,
  // so that check comes before the one on the document's shape.
  const Case cases[] = {
      {R"([])", "a table document is an object with one member per table, got array []"},
      {R"({"Towers": []})", "unknown table \"Towers\""},
      {R"({"Tower": {}})", "table Tower: expected an array of rows, got object {}"},
      {R"({"Tower": [{"Id": 1}, 5]})", "table Tower, row 1: expected an object, got number 5"},
      {R"({"Tower": [{"Id": 1, "Rnage": 2}]})", "table Tower, row 0, field Rnage: unknown field of TowerDefine"},
      {R"({"Tower": [{"Id": "1"}]})", "table Tower, row 0, field Id: expected a 32-bit integer, got string \"1\""},
      {R"({"Tower": [{"Id": 1.5}]})", "table Tower, row 0, field Id: expected a 32-bit integer, got number 1.5"},
      {R"({"Tower": [{"Id": 2147483648}]})", "table Tower, row 0, field Id: out of range for a 32-bit integer: number 2147483648"},
      {R"({"Tower": [{"Scale": true}]})", "table Tower, row 0, field Scale: expected a number, got boolean true"},
      {R"({"Tower": [{"Scale": 1e39}]})", "table Tower, row 0, field Scale: out of range for a 32-bit float: number 1e+39"},
      {R"({"Tower": [{"Cost": 5}]})", "table Tower, row 0, field Cost: expected an array, got number 5"},
      {R"({"Tower": [{"Cost": [1, "2"]}]})", "table Tower, row 0, field Cost[1]: expected a 32-bit integer, got string \"2\""},
      {R"({"Monster": [{"IsBoss": 1}]})", "table Monster, row 0, field IsBoss: expected true or false, got number 1"},
      {R"({"Monster": [{"Name": 1}]})", "table Monster, row 0, field Name: expected a string, got number 1"},
      {R"({"Bullet": [{"BulletParam": {"Speed": "x"}}]})", "table Bullet, row 0, field BulletParam.Speed: expected a number, got string \"x\""},
      {R"({"Bullet": [{"BulletParam": {"Sped": 1}}]})", "table Bullet, row 0, field BulletParam.Sped: unknown field of BulletParam"},
      {R"({"Bullet": [{"BulletType": null}]})", "table Bullet, row 0, field BulletType: expected a 32-bit integer, got null null"},
      {R"({"Tower": [{"Id": 5}, {"Id": 6}, {"Id": 5}]})", "table Tower, row 2, field Id: duplicate key 5"},
      {R"({"Item": [{"Type": 5}, {"Type": 5}]})", "table Item, row 1, field Type: duplicate key 5"},
      {R"({"Tower": [{"Id": 1}], "Map": [], "Tower": [{"Id": 2}]})", "table Tower: given twice"},
      {R"({"Tower": [{"Id": 1}, {"Id": 2, "CD": 1, "CD": 2}]})", "table Tower, row 1, field CD: given twice"},
      {R"({"Bullet": [{"BulletParam": {"R": 1, "R": 1}}]})", "table Bullet, row 0, field BulletParam.R: given twice"},
      {R"([{"a": 1, "a": 2}])", "the document, field [0].a: given twice"},
  };
  for (const auto& c : cases) {
    try {
      Build(c.json);
      ADD_FAILURE() << "built " << c.json;
    } catch (const TableJsonError& error) {
      EXPECT_EQ(std::string(error.what()), c.message) << c.json;
    }
  }
  EXPECT_THROW(ParseTablesJson("{\"Tower\": ["), TableJsonError);
}

TEST(TableJsonTest, DocumentsMerge) {
  Config tables;
  AddTablesFromJson(tables, ParseTablesJson(R"({"Tower": [{"Id": 1}]})"));
  AddTablesFromJson(tables, ParseTablesJson(R"({"Tower": [{"Id": 2}], "Map": [{"Id": 1}]})"));
  // A second document adds to the tables already there; Id 1 in both Tower and Map is no clash
  // because keys are per table.
  EXPECT_EQ(tables.Tower.size(), 2u);
  EXPECT_NE(tables.GetMapById(1), nullptr);
}

}  // namespace
}  // namespace table
