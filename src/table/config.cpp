/*
 * Fills a Config from the bytes of a table file and answers lookups by key. Load checks the
 * header, ReadBody sends each table entry through kEntryReaders to its list, and BuildIndexes then
 * maps keys to list positions. The table number ties these together: it selects the TableInfo, the
 * entry reader, the slot in indexes_ and the Find behind each keyed getter. Because indexes hold
 * positions, a list may reallocate as it grows, but reordering or removing records calls for
 * BuildIndexes afterwards.
 */
#include "table/config.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "base/text.h"
#include "table/record_io.h"
#include "table/table_reader.h"
#include "table/table_schema.h"

namespace table {
namespace {

std::string DuplicateKeyMessage(std::string_view table, std::int32_t key) {
  return Korvel::Format("Duplicate key {0} in table {1}", key, table);
}

template <std::size_t Number>
void ReadEntry(TableReader& reader, Config& tables) {
  using Record = typename TableInfo<Number>::Record;
  // Filled where it will stay: a record is large, and a load that fails drops the whole set.
  Record& record = (tables.*TableInfo<Number>::List).emplace_back();
  reader.ReadRecordInto(record,
                        [](TableReader& nested, Record& row) { ReadRecordFields(nested, row); });
}

using EntryReader = void (*)(TableReader&, Config&);

// Slot N holds ReadEntry<N>, so slot 6 appends to the list that TableInfo<6> names. The shared
// signature lets a number known at run time choose a template instance.
constexpr auto kEntryReaders = []<std::size_t... N>(std::index_sequence<N...>) {
  return std::array<EntryReader, kTableCount>{&ReadEntry<N>...};
}(std::make_index_sequence<kTableCount>{});

// Entries until the end of the stream; tags that open no table are skipped as four bytes.
void ReadBody(TableReader& reader, Config& tables) {
  for (std::int32_t tag = reader.ReadTag(); tag != kEndTag; tag = reader.ReadTag()) {
    // Widened to 64 bits so that a very negative tag cannot wrap in the subtraction; it stays
    // negative and fails the range test. kTableEntryTagBase + 6 gives table 6.
    auto number = static_cast<std::int64_t>(tag) - kTableEntryTagBase;
    if (number >= 0 && number < static_cast<std::int64_t>(kTableCount)) {
      kEntryReaders[static_cast<std::size_t>(number)](reader, tables);
    }
  }
}

}  // namespace

Config::LoadResult Config::Load(std::span<const std::uint8_t> bytes,
                                std::optional<std::string_view> expectedBuildId) {
  TableStream stream(bytes);
  TableReader reader(stream);
  LoadResult result;
  result.State = reader.ReadHeader(expectedBuildId);
  if (result.State != TableFileState::OK) return result;
  auto tables = std::make_unique<Config>();
  ReadBody(reader, *tables);
  // The entry readers append without touching indexes_, so lookups would miss and duplicate keys
  // go unnoticed without this step. If it throws, the unique_ptr frees the partial set.
  tables->BuildIndexes();
  result.Tables = std::move(tables);
  return result;
}

void Config::BuildIndexes() {
  for (auto& index : indexes_) index.clear();
  try {
    ForEachTable([&](auto number) {
      using Info = TableInfo<number>;
      if constexpr (Info::Indexed) {
        const auto& list = this->*Info::List;
        auto& index = indexes_[number];
        index.reserve(list.size());
        for (std::size_t position = 0; position < list.size(); ++position) {
          std::int32_t key = list[position].*Info::Key;
          // emplace does not overwrite. Keys 10, 20, 10 store 10 -> 0 and 20 -> 1, then the third
          // insertion reports false and throws.
          if (!index.emplace(key, static_cast<std::uint32_t>(position)).second) {
            throw TableError(DuplicateKeyMessage(Info::Name, key));
          }
        }
      }
    });
  } catch (...) {
    // Tables handled before the failing one already have entries; dropping those too avoids
    // lookups that work for some tables and miss for others.
    for (auto& index : indexes_) index.clear();
    throw;
  }
}

template <TableRecord Record>
void Config::Add(Record record) {
  constexpr std::size_t number = TableNumberOf<Record>();
  using Info = TableInfo<number>;
  auto& list = this->*Info::List;
  if constexpr (Info::Indexed) {
    std::int32_t key = record.*Info::Key;
    // Indexing first finds a duplicate before the list changes. The position is the current size:
    // with three records it is 3, which is where push_back then puts the new one.
    auto [entry, added] = indexes_[number].emplace(key, static_cast<std::uint32_t>(list.size()));
    if (!added) throw TableError(DuplicateKeyMessage(Info::Name, key));
    try {
      list.push_back(std::move(record));
    } catch (...) {
      // push_back can fail to allocate. Without the erase, the key would point one past the end
      // and a second attempt would be refused as a duplicate.
      indexes_[number].erase(entry);
      throw;
    }
  } else {
    list.push_back(std::move(record));
  }
}

// Add is defined in this source file, so other files can link just to the instantiations listed
// here; a new record type needs its own line.
template void Config::Add<BrushDefine>(BrushDefine);
template void Config::Add<BuffDefine>(BuffDefine);
template void Config::Add<BulletDefine>(BulletDefine);
template void Config::Add<BulletEffectDefine>(BulletEffectDefine);
template void Config::Add<CommonDefine>(CommonDefine);
template void Config::Add<EffectDefine>(EffectDefine);
template void Config::Add<MonsterDefine>(MonsterDefine);
template void Config::Add<EnemyGroupDefine>(EnemyGroupDefine);
template void Config::Add<TowerDefine>(TowerDefine);
template void Config::Add<MapDefine>(MapDefine);
template void Config::Add<CheckpointDefine>(CheckpointDefine);
template void Config::Add<ItemDefine>(ItemDefine);
template void Config::Add<ShopDefine>(ShopDefine);
template void Config::Add<TowerQualityDefine>(TowerQualityDefine);
template void Config::Add<PassRewardDefine>(PassRewardDefine);

template <std::size_t Number, typename Record>
const Record* Config::Find(std::int32_t key, const Record* def) const {
  const auto& list = this->*TableInfo<Number>::List;
  const auto& index = indexes_[Number];
  // The lists are public and may have shrunk since they were indexed; the size test turns a
  // position past the end into a miss instead of an out-of-range access.
  if (auto found = index.find(key); found != index.end() && found->second < list.size()) {
    return &list[found->second];
  }
  // A default counts as an answer, so this miss is not logged.
  if (def) return def;
  TableLogger.Write(TableLogLevel::Error, Korvel::Format(TableInfo<Number>::LookupMessage, key));
  return nullptr;
}

const BrushDefine* Config::GetBrushByid(std::int32_t id, const BrushDefine* def) const {
  return Find<0>(id, def);
}
const BuffDefine* Config::GetBuffById(std::int32_t Id, const BuffDefine* def) const {
  return Find<1>(Id, def);
}
const BulletDefine* Config::GetBulletById(std::int32_t Id, const BulletDefine* def) const {
  return Find<2>(Id, def);
}
const BulletEffectDefine* Config::GetBulletEffectById(std::int32_t Id,
                                                      const BulletEffectDefine* def) const {
  return Find<3>(Id, def);
}
// The numbers jump from 3 to 5 because Common has no index; GetCommon serves it.
const EffectDefine* Config::GetEffectById(std::int32_t Id, const EffectDefine* def) const {
  return Find<5>(Id, def);
}
const MonsterDefine* Config::GetMonsterById(std::int32_t Id, const MonsterDefine* def) const {
  return Find<6>(Id, def);
}
const EnemyGroupDefine* Config::GetEnemyGroupById(std::int32_t Id,
                                                  const EnemyGroupDefine* def) const {
  return Find<7>(Id, def);
}
const TowerDefine* Config::GetTowerById(std::int32_t Id, const TowerDefine* def) const {
  return Find<8>(Id, def);
}
const MapDefine* Config::GetMapById(std::int32_t Id, const MapDefine* def) const {
  return Find<9>(Id, def);
}
const CheckpointDefine* Config::GetCheckpointById(std::int32_t Id,
                                                  const CheckpointDefine* def) const {
  return Find<10>(Id, def);
}
const ItemDefine* Config::GetItemByType(std::int32_t Type, const ItemDefine* def) const {
  return Find<11>(Type, def);
}
const ShopDefine* Config::GetShopByid(std::int32_t id, const ShopDefine* def) const {
  return Find<12>(id, def);
}
const TowerQualityDefine* Config::GetTowerQualityById(std::int32_t Id,
                                                      const TowerQualityDefine* def) const {
  return Find<13>(Id, def);
}
const PassRewardDefine* Config::GetPassRewardByid(std::int32_t id,
                                                  const PassRewardDefine* def) const {
  return Find<14>(id, def);
}

const CommonDefine& Config::GetCommon() const {
  if (Common.empty()) throw std::out_of_range("GetCommon: the Common table is empty");
  return Common.front();
}

void Config::Clear() {
  ForEachTable([&](auto number) { (this->*TableInfo<number>::List).clear(); });
  // Lists and indexes must be emptied together: a leftover key would make Add refuse a new record
  // with that key.
  for (auto& index : indexes_) index.clear();
}

}  // namespace table
