// A tower kind: attack, bullets, cost, upgrades and looks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "table/record_schema.h"

namespace table {

// One row of plain data covering numbers, text and lists, together with the schema that lists the
// same members in declaration order. The generic reader, writer and JSON code see the row only
// through that schema, so a member missing from it would be neither stored nor loaded.
struct TowerDefine {
  std::int32_t Id = 0;
  std::int32_t Quality = 0;
  std::int32_t Type = 0;
  std::int32_t TowerType = 0;
  std::string Name;
  std::string Icon;
  std::string Info;
  std::vector<std::string> Assets;
  std::string Model;
  float Scale = 0.0f;
  std::int32_t LevelMax = 0;
  std::int32_t AttackType = 0;
  // ShowCrit, ShowCD and ShowRange are columns separate from Crit, CD and Range, and nothing here
  // keeps the pairs in step; ShowCD and ShowRange are text where their counterparts are floats.
  std::vector<float> ShowCrit;
  std::string ShowCD;
  std::string ShowRange;
  std::vector<float> Crit;
  float AimSpeed = 0.0f;
  float CD = 0.0f;
  float Range = 0.0f;
  // The one number here that does not start at 0: a JSON row that omits it gets 1, so a zero must
  // be given explicitly.
  std::int32_t TargetFlag = 1;
  std::vector<std::int32_t> Buff;
  std::vector<std::int32_t> Cost;
  std::int32_t MaterialType = 0;
  std::vector<std::int32_t> MaterialNum;
  std::int32_t CombineTower = 0;
  std::int32_t GoodsA = 0;
  std::int32_t GoodsB = 0;
  std::int32_t GoodsC = 0;
  std::int32_t Bullet = 0;
  float BulletCreatTime = 0.0f;
  // An integer, as is CanSet, so JSON must give a number; true or false is refused.
  std::int32_t CanRotate = 0;
  std::int32_t BulletCount = 0;
  std::int32_t CanSet = 0;
  std::string SoundShoot;

  bool operator==(const TowerDefine&) const = default;
};

// Index 33 is 0x21, so SoundShoot, a string, gets tag 0x60021; Crit, a list of floats at index 15,
// gets 0x5000F.
template <>
struct RecordSchema<TowerDefine> {
  static constexpr std::string_view Name = "TowerDefine";
  static constexpr auto Fields = std::make_tuple(
      Field(0, "Id", &TowerDefine::Id),
      Field(1, "Quality", &TowerDefine::Quality),
      Field(2, "Type", &TowerDefine::Type),
      Field(3, "TowerType", &TowerDefine::TowerType),
      Field(4, "Name", &TowerDefine::Name),
      Field(5, "Icon", &TowerDefine::Icon),
      Field(6, "Info", &TowerDefine::Info),
      Field(7, "Assets", &TowerDefine::Assets),
      Field(8, "Model", &TowerDefine::Model),
      Field(9, "Scale", &TowerDefine::Scale),
      Field(10, "LevelMax", &TowerDefine::LevelMax),
      Field(11, "AttackType", &TowerDefine::AttackType),
      Field(12, "ShowCrit", &TowerDefine::ShowCrit),
      Field(13, "ShowCD", &TowerDefine::ShowCD),
      Field(14, "ShowRange", &TowerDefine::ShowRange),
      Field(15, "Crit", &TowerDefine::Crit),
      Field(16, "AimSpeed", &TowerDefine::AimSpeed),
      Field(17, "CD", &TowerDefine::CD),
      Field(18, "Range", &TowerDefine::Range),
      Field(19, "TargetFlag", &TowerDefine::TargetFlag),
      Field(20, "Buff", &TowerDefine::Buff),
      Field(21, "Cost", &TowerDefine::Cost),
      Field(22, "MaterialType", &TowerDefine::MaterialType),
      Field(23, "MaterialNum", &TowerDefine::MaterialNum),
      Field(24, "CombineTower", &TowerDefine::CombineTower),
      Field(25, "GoodsA", &TowerDefine::GoodsA),
      Field(26, "GoodsB", &TowerDefine::GoodsB),
      Field(27, "GoodsC", &TowerDefine::GoodsC),
      Field(28, "Bullet", &TowerDefine::Bullet),
      Field(29, "BulletCreatTime", &TowerDefine::BulletCreatTime),
      Field(30, "CanRotate", &TowerDefine::CanRotate),
      Field(31, "BulletCount", &TowerDefine::BulletCount),
      Field(32, "CanSet", &TowerDefine::CanSet),
      Field(33, "SoundShoot", &TowerDefine::SoundShoot));
};

}  // namespace table
