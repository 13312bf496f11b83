/*
 * Checks Config by building tables in memory, writing them to file bytes and loading those bytes
 * back, and by loading bodies assembled or damaged by hand. WriteTableFile and FileWithBody supply
 * a header that fits the body, so a failed load here comes from the entries themselves. A readable
 * file comes back with State OK and its Tables, while a broken body or a repeated key throws
 * TableError. Lookups go by key, and a miss either returns the caller's fallback or logs one error
 * to the attached LogRecorder.
 */
#include "table/config.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "table/table_file.h"
#include "table/table_schema.h"
#include "table_test_support.h"

namespace table {
namespace {

using testing::Bytes;
using testing::FileWithBody;
using testing::LogRecorder;

// Uses EXPECT because gtest's ASSERT macros cannot stand in a function that returns a value. The
// test goes on after a bad state, so the returned pointer needs its own check where a null would
// crash.
std::unique_ptr<Config> LoadOk(const Bytes& file) {
  auto result = Config::Load(file);
  EXPECT_EQ(result.State, TableFileState::OK);
  return std::move(result.Tables);
}

// Passes only when the load throws TableError with exactly this text. A load that returns, even
// with a state other than OK, counts as a failure, and `what` names the case in the output.
void ExpectOutOfBound(const Bytes& file, const std::string& what) {
  try {
    auto result = Config::Load(file);
    ADD_FAILURE() << what << ": loaded, state " << ToString(result.State);
  } catch (const TableError& error) {
    EXPECT_STREQ(error.what(), "Out of struct bound") << what;
  }
}

// One row in every table, every field away from its default.
Config SampleTables() {
  // One Add per table gives 15 rows. The test that cuts the body at each length counts on that
  // number, so a further row changes its expected total.
  Config tables;
  // Designated initializers must follow the order in which the members are declared, so moving a
  // field in a record means moving it here too.
  tables.Add(BrushDefine{.id = 2, .BrushType = 1, .CanPut = true, .CanWalk = true, .Random = true,
                         .CaskBlood = 5, .GetItem = 6, .GetNumber = 7, .WaveAppear = 8,
                         .Model = "rock", .Effect = "dust"});
  tables.Add(BuffDefine{.Id = 3, .EffectId = 4, .BuffType = 2, .AddRule = AddRule::ResetTime,
                        .MaxOverlayCount = 3, .Target = 1, .LifeTime = 2.5f});
  tables.Add(BulletDefine{.Id = 4, .BulletType = BulletType::LightningChain, .BulletModel = "bolt",
                          .BulletParam = {.Angle = 30, .Speed = 12.5f, .JumpCount = 3, .R = 1.25f,
                                          .Delay = 0.1f, .FlyDist = 9},
                          .AttackType = 2, .Model = "m", .EffectId = 7, .ExplosionRange = 1.5f});
  tables.Add(BulletEffectDefine{.Id = 5, .EffectModel = "boom", .ShowTime = 0.5f, .SoundEffect = "s"});
  tables.Add(CommonDefine{.AssetsEffect = {"a", "b"}, .CrystalUpgrade = {10, 20, 40},
                          .TowerTargetFlagIcon = {"i"}, .StrengthMax = 60,
                          .StrengthRefreshTime = 300, .DefaultTowers = {1001, 1002},
                          .WaveAttackTowers = 3});
  tables.Add(EffectDefine{.Id = 6, .AttachPos = AttachPos::Center, .EffectModel = "fx", .Type = 2,
                          .ShowTime = 1});
  tables.Add(MonsterDefine{.Id = 7, .Name = "Slime", .Des = "d", .Icon = "i", .IsBoss = true,
                           .MoveSpeed = 1.5f, .HP = 120, .CrystalDamage = 2, .Gold = 5, .Exp = 3,
                           .Model = "slime", .Scale = 0.8f, .Skill = {1, 2}, .DeadEffect = "pop",
                           .Flag = 1, .GroupWithNum = 2, .DizzyHeight = 1.1f, .HitEffectID = 6,
                           .DeadEffectID = 6, .HitEffectOffsetPos = {0, 1, 0},
                           .DeadEffectOffsetPos = {0.5f}, .BloodBarOffsetPos = {0, 2, 0},
                           .SoundLive = {"l1", "l2"}, .SoundDie = "die"});
  tables.Add(EnemyGroupDefine{.Id = 8, .Troops = {"7,3", "7,5"}});
  tables.Add(TowerDefine{.Id = 9, .Quality = 2, .Type = 1, .TowerType = 3, .Name = "Archer",
                         .Icon = "i", .Info = "t", .Assets = {"x"}, .Model = "m", .Scale = 1.2f,
                         .LevelMax = 5, .AttackType = 1, .ShowCrit = {0.1f}, .ShowCD = "1s",
                         .ShowRange = "3", .Crit = {0.05f, 2}, .AimSpeed = 90, .CD = 0.8f,
                         .Range = 3.5f, .TargetFlag = 4, .Buff = {3}, .Cost = {10, 20},
                         .MaterialType = 1, .MaterialNum = {1, 2}, .CombineTower = 10,
                         .GoodsA = 1, .GoodsB = 2, .GoodsC = 3, .Bullet = 4,
                         .BulletCreatTime = 0.2f, .CanRotate = 1, .BulletCount = 2, .CanSet = 1,
                         .SoundShoot = "pew"});
  tables.Add(MapDefine{.Id = 10, .SizeX = 3, .SizeY = 2, .MapStr = {1, 1, 2, 2, 1, 1},
                       .MapName = "m", .SenceName = "s", .StartHex = {0, 0}, .EndHex = {2, 1},
                       .CameraInfo = {1, 2, 3}, .SpecialHex = {"1,1"}, .Wall = 1,
                       .Door = {"0,0"}, .Path1 = {"0,0", "1,0"}, .Path2 = {}, .Path3 = {"x"}});
  tables.Add(CheckpointDefine{.Id = 11, .Name = "One", .MapId = 10, .Icon = "c", .WaveNum = 3,
                              .MaxLv = 4, .PoolA = {1}, .PoolB = {2}, .PoolC = {3},
                              .WaveDifficult = {8, 8, 8}, .WaveGold = 1.5f, .WaveExp = 2,
                              .WaveGem = 1, .PoolBuf = {3}, .CrystalBlood = 10, .TowerLimit = 6,
                              .StrengthCost = 5, .WaveItem = {"1"}, .Items = {"2"},
                              .WavePoolBuf = {"3"}});
  tables.Add(ItemDefine{.Type = 12, .Kind = "box", .Random = true, .Name = "Box", .Icon = "b",
                        .Info = "i", .TowerID = 9, .Quality = 1, .BoxParams = {1, 2},
                        .BoxFix = {3}});
  tables.Add(ShopDefine{.id = 13, .GoodsType = GoodsType::MonthlyCard, .Icon = "s", .Name = "n",
                        .Info = "i", .PriceType = 1, .PriceValue = 300, .Items = {12},
                        .RefreshTime = 24});
  tables.Add(TowerQualityDefine{.Id = 14, .CordBoard = "c", .ShowBoard = "s", .DetailsBoard = "d",
                                .Name = "Rare"});
  tables.Add(PassRewardDefine{.id = 15, .Chapter = 11, .Wave = 3, .Info = "i", .Items = {12, 12}});
  return tables;
}

// Number has to be a compile-time constant because it selects TableInfo, whose List is a pointer
// to a vector member of Config. Comparing the vectors checks row order as well as contents.
template <std::size_t Number>
void ExpectSameTable(const Config& expected, const Config& actual) {
  EXPECT_EQ(expected.*TableInfo<Number>::List, actual.*TableInfo<Number>::List)
      << TableInfo<Number>::Name;
}

TEST(ConfigTest, WrittenTablesLoadBackUnchanged) {
  const Config tables = SampleTables();
  // The build text differs from GetBuildID(), which shows that loading does not require the two to
  // agree.
  auto loaded = LoadOk(WriteTableFile(tables, "any build"));
  ASSERT_TRUE(loaded);
  ForEachTable([&](auto number) { ExpectSameTable<number>(tables, *loaded); });
  // Equal lists say nothing about the key indexes, so these lookups check that loading filled
  // them.
  EXPECT_EQ(loaded->GetTowerById(9)->Name, "Archer");
  EXPECT_EQ(loaded->GetItemByType(12)->Name, "Box");
  EXPECT_EQ(loaded->GetShopByid(13)->PriceValue, 300);
  EXPECT_EQ(loaded->GetBrushByid(2)->Model, "rock");
  EXPECT_EQ(loaded->GetPassRewardByid(15)->Wave, 3);
  EXPECT_EQ(loaded->GetCommon().StrengthMax, 60);
  EXPECT_EQ(loaded->TableLogger.TargetCount(), 0u);
}

TEST(ConfigTest, EmptyBodyLoadsAndEveryLookupLogsItsMessage) {
  auto tables = LoadOk(FileWithBody({}));
  ASSERT_TRUE(tables);
  LogRecorder log;
  log.AttachTo(*tables);
  const Config& c = *tables;
  struct Case {
    std::function<const void*()> lookup;
    const char* message;
  };
  // The keys include a negative number and the largest 32-bit integer to check how the message
  // prints them. The key's name in the text follows the record's field: id, Id or Type.
  const Case cases[] = {
      {[&] { return c.GetBrushByid(-4, nullptr); }, "GetBrushByid failed, id: -4"},
      {[&] { return c.GetBuffById(1, nullptr); }, "GetBuffById failed, Id: 1"},
      {[&] { return c.GetBulletById(2, nullptr); }, "GetBulletById failed, Id: 2"},
      {[&] { return c.GetBulletEffectById(3, nullptr); }, "GetBulletEffectById failed, Id: 3"},
      {[&] { return c.GetEffectById(4, nullptr); }, "GetEffectById failed, Id: 4"},
      {[&] { return c.GetMonsterById(5, nullptr); }, "GetMonsterById failed, Id: 5"},
      {[&] { return c.GetEnemyGroupById(6, nullptr); }, "GetEnemyGroupById failed, Id: 6"},
      {[&] { return c.GetTowerById(2147483647, nullptr); }, "GetTowerById failed, Id: 2147483647"},
      {[&] { return c.GetMapById(8, nullptr); }, "GetMapById failed, Id: 8"},
      {[&] { return c.GetCheckpointById(9, nullptr); }, "GetCheckpointById failed, Id: 9"},
      {[&] { return c.GetItemByType(10, nullptr); }, "GetItemByType failed, Type: 10"},
      {[&] { return c.GetShopByid(11, nullptr); }, "GetShopByid failed, id: 11"},
      {[&] { return c.GetTowerQualityById(12, nullptr); }, "GetTowerQualityById failed, Id: 12"},
      {[&] { return c.GetPassRewardByid(13, nullptr); }, "GetPassRewardByid failed, id: 13"},
  };
  for (const auto& entry : cases) {
    log.lines.clear();
    EXPECT_EQ(entry.lookup(), nullptr) << entry.message;
    ASSERT_EQ(log.lines.size(), 1u) << entry.message;
    EXPECT_EQ(log.lines[0].first, TableLogLevel::Error);
    EXPECT_EQ(log.lines[0].second, entry.message);
  }
  ForEachTable([&](auto number) { EXPECT_TRUE((c.*TableInfo<number>::List).empty()); });
  // Common is read without a key, so an empty table is reported by an exception instead of a log
  // line and null.
  EXPECT_THROW(c.GetCommon(), std::out_of_range);
}

TEST(ConfigTest, FallbackIsReturnedWithoutALogLine) {
  auto tables = LoadOk(WriteTableFile(SampleTables()));
  LogRecorder log;
  log.AttachTo(*tables);
  TowerDefine fallback;
  EXPECT_EQ(tables->GetTowerById(404, &fallback), &fallback);
  // With the key present the fallback is ignored and the pointer leads into the Tower vector;
  // growing that vector may move the row.
  EXPECT_EQ(tables->GetTowerById(9, &fallback), &tables->Tower[0]);
  EXPECT_TRUE(log.lines.empty());
}

TEST(ConfigTest, DuplicateKeysFailTheLoad) {
  Config tables;
  // Goes around Add, which would refuse the second 5, so that the duplicate reaches the file and
  // the loader has to find it.
  tables.Tower.push_back(TowerDefine{.Id = 5});
  tables.Tower.push_back(TowerDefine{.Id = 6});
  tables.Tower.push_back(TowerDefine{.Id = 5});
  try {
    Config::Load(WriteTableFile(tables));
    ADD_FAILURE() << "loaded a table with a duplicate key";
  } catch (const TableError& error) {
    EXPECT_STREQ(error.what(), "Duplicate key 5 in table Tower");
  }
  // Common has no key; its rows may be equal.
  Config common;
  common.Add(CommonDefine{});
  common.Add(CommonDefine{});
  EXPECT_EQ(LoadOk(WriteTableFile(common))->Common.size(), 2u);
}

TEST(ConfigTest, AddRefusesATakenKeyAndKeepsTheTable) {
  Config tables;
  tables.Add(MonsterDefine{.Id = 1, .Name = "first"});
  EXPECT_THROW(tables.Add(MonsterDefine{.Id = 1, .Name = "second"}), TableError);
  // The refused row must not stay behind: size 1 and the name "first" show that the list and the
  // lookup are as they were.
  ASSERT_EQ(tables.Monster.size(), 1u);
  EXPECT_EQ(tables.GetMonsterById(1)->Name, "first");
}

TEST(ConfigTest, EntriesInterleaveAndUnknownBodyTagsAreSkipped) {
  TableWriter body;
  auto tower = [&](std::int32_t id) {
    testing::WriteEntry(body, 8, [&](TableWriter& r) {
      r.WriteTag(TableFieldType::Int32, 0);
      r.WriteInt32(id);
    });
  };
  tower(3);
  body.WriteTag(0xA000F);  // no table 15: skipped as four bytes
  // Table 6 is Monster. Its Id 3 equals that of a tower, which is allowed because keys need to be
  // unique only within one table.
  testing::WriteEntry(body, 6, [](TableWriter& r) {
    r.WriteTag(TableFieldType::Int32, 0);
    r.WriteInt32(3);
  });
  tower(1);
  body.Bytes().insert(body.Bytes().end(), {0xA0, 0x00, 0x0A});  // three trailing bytes: the end
  auto tables = LoadOk(FileWithBody(body.Take()));
  ASSERT_EQ(tables->Tower.size(), 2u);
  // Rows keep the order of the file, 3 before 1, and are not sorted by key.
  EXPECT_EQ(tables->Tower[0].Id, 3);
  EXPECT_EQ(tables->Tower[1].Id, 1);
  EXPECT_EQ(tables->Monster.size(), 1u);
}

TEST(ConfigTest, DamagedBodiesFailWithOutOfBound) {
  // One pair is 8 bytes, a four-byte tag and a four-byte value; the counts 7 and 9 below miss that
  // by one on either side.
  auto pair = [](TableWriter& r) {
    r.WriteTag(TableFieldType::Int32, 0);
    r.WriteInt32(1);
  };
  // Writes the count by hand because WriteEntry would fill in the right one. With 7 the value's
  // last byte lies outside the record; with 9 the record runs one byte past the end of the file.
  auto entryWithCount = [&](std::int32_t count) {
    TableWriter body;
    body.WriteTag(kTableEntryTagBase + 8);
    body.WriteInt32(count);
    pair(body);
    return body.Take();
  };
  // The forged count comes before WriteString, which writes a count of its own, so 4 + 3 = 7 bytes
  // follow it. A claim of 20 is too long for the record, and 0x7ffffff0 would overflow a signed
  // 32-bit sum once 16 is added.
  auto stringWithCount = [](std::int32_t count) {
    TableWriter body;
    testing::WriteEntry(body, 8, [&](TableWriter& r) {
      r.WriteTag(TableFieldType::String, 4);
      r.WriteInt32(count);
      r.WriteString("abc");
    });
    return body.Take();
  };
  struct Case {
    const char* name;
    Bytes body;
  };
  // The third body holds a whole tag for table 8 but just two of the four bytes of its count.
  const Case cases[] = {
      {"record one byte short of its pairs", entryWithCount(7)},
      {"record longer than the file", entryWithCount(9)},
      {"record count cut short", {0x08, 0x00, 0x0A, 0x00, 0x10, 0x00}},
      {"string longer than its record", stringWithCount(20)},
      {"negative string count", stringWithCount(-1)},
      {"huge string count", stringWithCount(0x7ffffff0)},
  };
  for (const auto& c : cases) ExpectOutOfBound(FileWithBody(c.body), c.name);
}

// Cut a good body anywhere (with a digest that matches the cut): a cut inside a record
// fails, a cut between entries (or leaving fewer than four bytes) loads the entries before it.
TEST(ConfigTest, EveryCutOfTheBodyLoadsWholeEntriesOrFails) {
  const Bytes body = WriteTableBody(SampleTables());
  // The lengths that load lie 0 to 3 bytes past the start of an entry, 15 * 4 = 60 of them, and
  // the uncut body makes 61.
  std::size_t loaded = 0;
  for (std::size_t length = 0; length <= body.size(); ++length) {
    Bytes cut(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(length));
    try {
      auto result = Config::Load(FileWithBody(cut));
      ASSERT_EQ(result.State, TableFileState::OK);
      ++loaded;
    } catch (const TableError& error) {
      EXPECT_STREQ(error.what(), "Out of struct bound") << length;
    }
  }
  // One load per entry boundary, each with up to three trailing bytes, plus the empty body.
  EXPECT_EQ(loaded, 4 * 15u + 1);
}

TEST(ConfigTest, ClearEmptiesListsAndIndexes) {
  Config tables = SampleTables();
  tables.Clear();
  ForEachTable([&](auto number) { EXPECT_TRUE((tables.*TableInfo<number>::List).empty()); });
  TowerDefine fallback;
  // A stale index would still answer for key 9 with a row that is gone, so getting the fallback
  // shows that the index was cleared with the list.
  EXPECT_EQ(tables.GetTowerById(9, &fallback), &fallback);
  tables.Add(TowerDefine{.Id = 9});  // the key is free again
  EXPECT_EQ(tables.GetTowerById(9)->Id, 9);
}

TEST(ConfigTest, BuildIdAndCommon) {
  EXPECT_EQ(Config::GetBuildID(), "d41d8cd98f00b204e9800998ecf8427e");
  Config tables;
  tables.Add(CommonDefine{.StrengthMax = 1});
  tables.Add(CommonDefine{.StrengthMax = 2});
  // With several Common rows, the first one added is the one returned.
  EXPECT_EQ(tables.GetCommon().StrengthMax, 1);
}

}  // namespace
}  // namespace table
