#include "table/record_io.h"

#include <gtest/gtest.h>

#include "table/table_records.h"
#include "table_test_support.h"

namespace table {
namespace {

using testing::Bytes;

template <typename Record>
Record ReadBack(const Bytes& recordBytes) {
  TableStream stream(recordBytes);
  TableReader reader(stream);
  return reader.ReadRecord<Record>(
      [](TableReader& nested, Record& record) { ReadRecordFields(nested, record); });
}

template <typename Fill>
Bytes RecordBytes(Fill&& fill) {
  TableWriter writer;
  writer.WriteRecord(fill);
  return writer.Take();
}

TEST(RecordIoTest, TagsCarryTypeCodeAndFieldIndex) {
  EXPECT_EQ(std::get<6>(RecordSchema<BuffDefine>::Fields).Tag(), 0x50006);   // float LifeTime
  EXPECT_EQ(std::get<9>(RecordSchema<BrushDefine>::Fields).Tag(), 0x60009);  // string Model
  EXPECT_EQ(std::get<3>(RecordSchema<BulletDefine>::Fields).Tag(), 0x90003); // BulletParam
  EXPECT_EQ(std::get<0>(RecordSchema<TowerDefine>::Fields).Tag(), 0x10000);  // int32 Id
  EXPECT_EQ(std::get<12>(RecordSchema<MonsterDefine>::Fields).Tag(), 0x1000C);  // Skill list
  EXPECT_EQ(std::get<22>(RecordSchema<MonsterDefine>::Fields).Tag(), 0x60016);  // SoundLive list
  EXPECT_EQ(std::get<3>(RecordSchema<BuffDefine>::Fields).Tag(), 0x80003);   // enum AddRule
  EXPECT_EQ(std::get<2>(RecordSchema<BrushDefine>::Fields).Tag(), 0x70002);  // bool CanPut
}

// The exact bytes of a record, written by hand, so reader and writer cannot agree on a
// wrong layout.
TEST(RecordIoTest, WriterProducesTheFormatsBytes) {
  BuffDefine buff;
  buff.Id = 7;
  buff.AddRule = AddRule::Overlay;
  buff.LifeTime = 1.5f;
  TableWriter writer;
  WriteRecordFields(writer, buff);
  const Bytes expected = {
      0x00, 0x00, 0x01, 0x00, 7, 0, 0, 0,        // Id
      0x01, 0x00, 0x01, 0x00, 0, 0, 0, 0,        // EffectId
      0x02, 0x00, 0x01, 0x00, 0, 0, 0, 0,        // BuffType
      0x03, 0x00, 0x08, 0x00, 1, 0, 0, 0,        // AddRule Overlay
      0x04, 0x00, 0x01, 0x00, 0, 0, 0, 0,        // MaxOverlayCount
      0x05, 0x00, 0x01, 0x00, 0, 0, 0, 0,        // Target
      0x06, 0x00, 0x05, 0x00, 0, 0, 0xC0, 0x3F,  // LifeTime 1.5f
  };
  EXPECT_EQ(writer.Bytes(), expected);
  EXPECT_EQ(ReadBack<BuffDefine>(RecordBytes([&](TableWriter& w) { WriteRecordFields(w, buff); })),
            buff);
}

TEST(RecordIoTest, AbsentPairsKeepDefaults) {
  auto tower = ReadBack<TowerDefine>(RecordBytes([](TableWriter& w) {
    w.WriteTag(TableFieldType::Int32, 0);
    w.WriteInt32(3);
  }));
  EXPECT_EQ(tower.Id, 3);
  EXPECT_EQ(tower.TargetFlag, 1);
  EXPECT_TRUE(tower.Crit.empty());

  auto bullet = ReadBack<BulletDefine>(RecordBytes([](TableWriter&) {}));
  EXPECT_EQ(bullet.BulletParam, BulletParam{});
  EXPECT_EQ(bullet.BulletParam.Speed, 0.0f);
  EXPECT_EQ(bullet.BulletType, BulletType::None);
  EXPECT_EQ(ReadBack<MonsterDefine>(RecordBytes([](TableWriter&) {})), MonsterDefine{});
}

TEST(RecordIoTest, ListsAppendInFileOrderAndScalarsKeepTheLast) {
  auto monster = ReadBack<MonsterDefine>(RecordBytes([](TableWriter& w) {
    for (std::int32_t skill : {30, 10, 20}) {
      w.WriteTag(TableFieldType::Int32, 12);
      w.WriteInt32(skill);
    }
    w.WriteTag(TableFieldType::Float, 6);  // HP twice: the last pair wins
    w.WriteFloat(10.0f);
    w.WriteTag(TableFieldType::String, 22);
    w.WriteString("roar");
    w.WriteTag(TableFieldType::Float, 6);
    w.WriteFloat(25.5f);
    w.WriteTag(TableFieldType::Int32, 0);  // pairs may come in any order
    w.WriteInt32(9);
  }));
  EXPECT_EQ(monster.Skill, (std::vector<std::int32_t>{30, 10, 20}));
  EXPECT_EQ(monster.HP, 25.5f);
  EXPECT_EQ(monster.SoundLive, std::vector<std::string>{"roar"});
  EXPECT_EQ(monster.Id, 9);
}

TEST(RecordIoTest, NestedRecordAndUnknownTags) {
  auto bullet = ReadBack<BulletDefine>(RecordBytes([](TableWriter& w) {
    w.WriteTag(TableFieldType::Int32, 99);  // no field 99: skipped as four bytes
    w.WriteTag(TableFieldType::Float, 0);   // index 0 is Id, an int32: this tag is unknown,
    w.WriteInt32(0x00070005);               // and so is the next word read as a tag
    w.WriteTag(TableFieldType::Struct, 3);
    w.WriteRecord([](TableWriter& param) {
      param.WriteTag(TableFieldType::Float, 1);
      param.WriteFloat(12.5f);
      param.WriteTag(TableFieldType::Float, 5);
      param.WriteFloat(3.0f);
    });
    w.WriteTag(TableFieldType::Int32, 0);
    w.WriteInt32(4);
  }));
  EXPECT_EQ(bullet.Id, 4);
  EXPECT_EQ(bullet.BulletParam.Speed, 12.5f);
  EXPECT_EQ(bullet.BulletParam.FlyDist, 3.0f);
  EXPECT_EQ(bullet.BulletParam.Angle, 0.0f);
}

}  // namespace
}  // namespace table
