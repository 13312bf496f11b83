// Config: the process-wide set of configuration tables read from Data/Config.bin, with its
// fifteen record lists and the lookups by key through which the battle reads them. The set
// is loaded once on first use; a load that fails keeps nothing. Records are owned by their
// list; lookups hand out pointers to them that stay valid until the list changes. Main
// thread only; not thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "table/table_format.h"
#include "table/table_log.h"
#include "table/table_records.h"

namespace table {

class Config {
 public:
  struct LoadResult;

  // Lines of lookups that miss go here; a loaded instance has the engine target on it.
  TableLog TableLogger;

  std::vector<BrushDefine> Brush;
  std::vector<BuffDefine> Buff;
  std::vector<BulletDefine> Bullet;
  std::vector<BulletEffectDefine> BulletEffect;
  std::vector<CommonDefine> Common;
  std::vector<EffectDefine> Effect;
  std::vector<MonsterDefine> Monster;
  std::vector<EnemyGroupDefine> EnemyGroup;
  std::vector<TowerDefine> Tower;
  std::vector<MapDefine> Map;
  std::vector<CheckpointDefine> Checkpoint;
  std::vector<ItemDefine> Item;
  std::vector<ShopDefine> Shop;
  std::vector<TowerQualityDefine> TowerQuality;
  std::vector<PassRewardDefine> PassReward;

  // The loaded table set. The first call reads Data/Config.bin through the package reader
  // and loads it; later calls return the same object. Returns null, after writing "combin
  // file crack!" to the engine error log, when the header check fails (the next call reads
  // the file again). Throws TableError when the file is missing or malformed (nothing is
  // stored then either).
  static Config* Instance();
  // Installs `tables` as the instance, with the engine log target added as a load adds it;
  // for tests and tools that build their tables in memory. Null empties the instance.
  static void SetInstance(std::unique_ptr<Config> tables);

  // Loads a table set from the bytes of a table file into a fresh object. A failed header
  // check answers its state and no tables; a malformed body or a duplicate key throws
  // TableError. The result has no log targets. The bytes may be freed afterwards.
  static LoadResult Load(std::span<const std::uint8_t> bytes,
                         std::optional<std::string_view> expectedBuildId = std::nullopt);

  // Each lookup returns the record under `key`; else `def` when it is not null; else null,
  // after writing the lookup's message with the key to the table log at error level.
  const BrushDefine* GetBrushByid(std::int32_t id, const BrushDefine* def = nullptr) const;
  const BuffDefine* GetBuffById(std::int32_t Id, const BuffDefine* def = nullptr) const;
  const BulletDefine* GetBulletById(std::int32_t Id, const BulletDefine* def = nullptr) const;
  const BulletEffectDefine* GetBulletEffectById(std::int32_t Id,
                                                const BulletEffectDefine* def = nullptr) const;
  const EffectDefine* GetEffectById(std::int32_t Id, const EffectDefine* def = nullptr) const;
  const MonsterDefine* GetMonsterById(std::int32_t Id, const MonsterDefine* def = nullptr) const;
  const EnemyGroupDefine* GetEnemyGroupById(std::int32_t Id,
                                            const EnemyGroupDefine* def = nullptr) const;
  const TowerDefine* GetTowerById(std::int32_t Id, const TowerDefine* def = nullptr) const;
  const MapDefine* GetMapById(std::int32_t Id, const MapDefine* def = nullptr) const;
  const CheckpointDefine* GetCheckpointById(std::int32_t Id,
                                            const CheckpointDefine* def = nullptr) const;
  const ItemDefine* GetItemByType(std::int32_t Type, const ItemDefine* def = nullptr) const;
  const ShopDefine* GetShopByid(std::int32_t id, const ShopDefine* def = nullptr) const;
  const TowerQualityDefine* GetTowerQualityById(std::int32_t Id,
                                                const TowerQualityDefine* def = nullptr) const;
  const PassRewardDefine* GetPassRewardByid(std::int32_t id,
                                            const PassRewardDefine* def = nullptr) const;

  // The first row of Common; throws std::out_of_range when the table is empty.
  const CommonDefine& GetCommon() const;
  static constexpr std::string_view GetBuildID() { return "d41d8cd98f00b204e9800998ecf8427e"; }
  // Empties all fifteen lists and fourteen indexes.
  void Clear();

  // Appends a record to its table and indexes it; a key already present throws TableError
  // and leaves the table as it was.
  template <TableRecord Record>
  void Add(Record record);
  // Rebuilds every index from the lists, table by table in table-number order. A duplicate
  // key throws TableError; the indexes are then empty.
  void BuildIndexes();

 private:
  using Index = std::unordered_map<std::int32_t, std::uint32_t>;

  template <std::size_t Number, typename Record>
  const Record* Find(std::int32_t key, const Record* def) const;

  // Key -> position in the table's list; the slot of Common stays empty.
  std::array<Index, kTableCount> indexes_;
};

struct Config::LoadResult {
  TableFileState State = TableFileState::OK;
  std::unique_ptr<Config> Tables;  // set exactly when State is OK
};

}  // namespace table
