// An enemy kind: stats, rewards, model, effects and sounds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "table/record_schema.h"

namespace table {

// One row of plain data, scalars and lists together, with a schema that generic code follows to
// read, write, parse and dump it.
struct MonsterDefine {
  std::int32_t Id = 0;
  std::string Name;
  std::string Des;
  std::string Icon;
  bool IsBoss = false;
  float MoveSpeed = 0.0f;
  float HP = 0.0f;
  std::int32_t CrystalDamage = 0;
  std::int32_t Gold = 0;
  std::int32_t Exp = 0;
  std::string Model;
  // Starts at 0, not 1, so a JSON row that omits it has a scale of zero.
  float Scale = 0.0f;
  std::vector<std::int32_t> Skill;
  std::string DeadEffect;
  std::int32_t Flag = 0;
  std::int32_t GroupWithNum = 0;
  float DizzyHeight = 0.0f;
  std::int32_t HitEffectID = 0;
  std::int32_t DeadEffectID = 0;
  // These three are lists of any length, not fixed vectors; code that indexes components must
  // check the size first.
  std::vector<float> HitEffectOffsetPos;
  std::vector<float> DeadEffectOffsetPos;
  std::vector<float> BloodBarOffsetPos;
  // A list, while SoundDie is a single string; JSON needs an array here even for one sound.
  std::vector<std::string> SoundLive;
  std::string SoundDie;

  // Compares member by member, lists element by element. Floats follow the usual rules, so a row
  // holding NaN does not equal even a copy of itself.
  bool operator==(const MonsterDefine&) const = default;
};

// HitEffectOffsetPos, floats at index 19, gets tag 0x50013. New columns go at the end with the
// next index, 24, because inserting one earlier would shift the tags after it.
template <>
struct RecordSchema<MonsterDefine> {
  static constexpr std::string_view Name = "MonsterDefine";
  static constexpr auto Fields = std::make_tuple(
      Field(0, "Id", &MonsterDefine::Id),
      Field(1, "Name", &MonsterDefine::Name),
      Field(2, "Des", &MonsterDefine::Des),
      Field(3, "Icon", &MonsterDefine::Icon),
      Field(4, "IsBoss", &MonsterDefine::IsBoss),
      Field(5, "MoveSpeed", &MonsterDefine::MoveSpeed),
      Field(6, "HP", &MonsterDefine::HP),
      Field(7, "CrystalDamage", &MonsterDefine::CrystalDamage),
      Field(8, "Gold", &MonsterDefine::Gold),
      Field(9, "Exp", &MonsterDefine::Exp),
      Field(10, "Model", &MonsterDefine::Model),
      Field(11, "Scale", &MonsterDefine::Scale),
      Field(12, "Skill", &MonsterDefine::Skill),
      Field(13, "DeadEffect", &MonsterDefine::DeadEffect),
      Field(14, "Flag", &MonsterDefine::Flag),
      Field(15, "GroupWithNum", &MonsterDefine::GroupWithNum),
      Field(16, "DizzyHeight", &MonsterDefine::DizzyHeight),
      Field(17, "HitEffectID", &MonsterDefine::HitEffectID),
      Field(18, "DeadEffectID", &MonsterDefine::DeadEffectID),
      Field(19, "HitEffectOffsetPos", &MonsterDefine::HitEffectOffsetPos),
      Field(20, "DeadEffectOffsetPos", &MonsterDefine::DeadEffectOffsetPos),
      Field(21, "BloodBarOffsetPos", &MonsterDefine::BloodBarOffsetPos),
      Field(22, "SoundLive", &MonsterDefine::SoundLive),
      Field(23, "SoundDie", &MonsterDefine::SoundDie));
};

}  // namespace table
