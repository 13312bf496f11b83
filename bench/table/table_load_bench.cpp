// Loading a table file of about 10 MiB (header check, parse, indexes) against its natural
// limit: one MD5 pass over the same bytes, which the header check itself has to make.
// Goal: a load within 3 times the MD5 pass. The "vs_md5" counter is that ratio, measured in
// the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "crypto/digest.h"
#include "table/config.h"
#include "table/table_file.h"

namespace {

// A content mix like a real game's: many monsters and towers with their strings and lists,
// maps with long cell lists, checkpoints with wave lists.
const std::vector<std::uint8_t>& TableFile() {
  // The lambda runs once, on the first call, and later calls return a reference to the same bytes.
  // The MD5 pass and the load are therefore measured over identical input, and each benchmark
  // calls this before its timed loop so that the building cost stays out of the figures.
  static const std::vector<std::uint8_t> file = [] {
    table::Config tables;
    tables.Add(table::CommonDefine{.AssetsEffect = {"fx/a", "fx/b"}, .CrystalUpgrade = {10, 20, 40}});
    const std::size_t target = 10u << 20;
    // The size is estimated, not measured, at 1200 bytes for each id. 10 MiB is 10485760 bytes, so
    // the loop ends after 8739 rounds (8739 * 1200 = 10486800), leaving ids 1 to 8739 without a
    // gap. A change to the records' contents shifts the real file size but not the number of
    // rounds.
    std::size_t estimate = 0;
    for (std::int32_t id = 1; estimate < target; ++id) {
      std::string tag = std::to_string(id);
      tables.Add(table::MonsterDefine{
          .Id = id, .Name = "Monster " + tag, .Des = "A monster that walks the road to the crystal",
          .Icon = "icons/monster_" + tag, .MoveSpeed = 1.5f, .HP = 100.0f + id, .Gold = 5, .Exp = 3,
          .Model = "models/monsters/monster_" + tag, .Scale = 1.0f, .Skill = {1, 2, 3},
          .DeadEffect = "fx/death", .HitEffectOffsetPos = {0, 1.2f, 0},
          .DeadEffectOffsetPos = {0, 0.5f, 0}, .BloodBarOffsetPos = {0, 2.2f, 0},
          .SoundLive = {"sfx/live1", "sfx/live2"}, .SoundDie = "sfx/die"});
      tables.Add(table::TowerDefine{
          .Id = id, .Quality = id % 5, .Name = "Tower " + tag, .Icon = "icons/tower_" + tag,
          .Info = "Shoots the first enemy in range", .Assets = {"models/tower_" + tag},
          .Model = "models/towers/tower_" + tag, .Scale = 1.0f, .LevelMax = 5,
          .ShowCrit = {0.1f, 0.2f}, .Crit = {0.05f, 2.0f}, .AimSpeed = 180, .CD = 0.8f,
          .Range = 3.5f, .Buff = {1}, .Cost = {10, 20, 30, 40, 50}, .MaterialNum = {1, 2, 3},
          .Bullet = id, .BulletCreatTime = 0.1f, .SoundShoot = "sfx/shoot"});
      tables.Add(table::BulletDefine{.Id = id, .BulletType = table::BulletType::Trace,
                                     .BulletModel = "models/bullet_" + tag,
                                     .BulletParam = {.Speed = 12.0f, .FlyDist = 8.0f}});
      // Every twentieth id also gets a map and a checkpoint, 436 of each. The 384 cells match
      // SizeX * SizeY, and the checkpoint's MapId names the map added just before it.
      if (id % 20 == 0) {
        std::vector<std::int32_t> cells(24 * 16);
        for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<std::int32_t>(i % 7);
        tables.Add(table::MapDefine{.Id = id, .SizeX = 24, .SizeY = 16, .MapStr = cells,
                                    .MapName = "map_" + tag, .Door = {"0,0", "0,15"},
                                    .Path1 = std::vector<std::string>(40, "3,4"),
                                    .Path2 = std::vector<std::string>(40, "5,6")});
        tables.Add(table::CheckpointDefine{.Id = id, .Name = "Chapter " + tag, .MapId = id,
                                           .WaveNum = 20, .PoolA = {1, 2, 3},
                                           .WaveDifficult = std::vector<std::int32_t>(20, 3),
                                           .WaveItem = std::vector<std::string>(20, "1,2")});
      }
      estimate += 1200;
    }
    return table::WriteTableFile(tables);
  }();
  return file;
}

// Takes the fastest of ten passes, because interruptions by the system can only lengthen a pass.
// The start value of 1e9 seconds is merely larger than a real pass could be.
double SecondsPerMd5Pass() {
  const auto& file = TableFile();
  double best = 1e9;
  for (int i = 0; i < 10; ++i) {
    auto start = std::chrono::steady_clock::now();
    auto digest = Korvel::Crypto::ComputeDigest(Korvel::Crypto::DigestAlgorithm::MD5, file);
    benchmark::DoNotOptimize(digest);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

void BM_Md5Pass(benchmark::State& state) {
  const auto& file = TableFile();
  for (auto _ : state) {
    auto digest = Korvel::Crypto::ComputeDigest(Korvel::Crypto::DigestAlgorithm::MD5, file);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_Md5Pass)->Unit(benchmark::kMillisecond);

void BM_LoadTables(benchmark::State& state) {
  const auto& file = TableFile();
  // Measured before the loop, so these ten passes do not count towards the load's reported time.
  const double md5 = SecondsPerMd5Pass();
  double best = 1e9;
  for (auto _ : state) {
    // Each load is also timed by hand, since the ratio needs the fastest load to set against the
    // fastest MD5 pass, while the library reports averages. The clock is read before the result is
    // destroyed, so freeing the tables counts in the library's time but not in this one.
    auto start = std::chrono::steady_clock::now();
    auto result = table::Config::Load(file);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
  state.counters["MiB"] = static_cast<double>(file.size()) / (1 << 20);
  // A best load of 45 ms against a best pass of 15 ms gives 3, the edge of the goal.
  state.counters["vs_md5"] = best / md5;
}
BENCHMARK(BM_LoadTables)->Unit(benchmark::kMillisecond);

// Lookups stay constant-time: the same cost over the first 1 000 towers and over them all.
void BM_LookupTower(benchmark::State& state) {
  // Static, so the file is loaded once and both argument values look up in the same tables.
  static const auto tables = table::Config::Load(TableFile()).Tables;
  // The minimum turns an oversized argument into "all towers": 1 << 30 becomes the table's size,
  // while 1000 stays 1000.
  const auto count = static_cast<std::int32_t>(std::min<std::size_t>(state.range(0), tables->Tower.size()));
  std::int32_t id = 0;
  for (auto _ : state) {
    // Walks the ids 1 to count and wraps round: with a count of 1000, id 999 gives 1000 and id
    // 1000 gives 1. Ids in the file start at 1 and have no gaps, so each lookup finds a tower.
    id = id % count + 1;
    benchmark::DoNotOptimize(tables->GetTowerById(id));
  }
}
BENCHMARK(BM_LookupTower)->Arg(1000)->Arg(1 << 30);

// The same over table sizes far apart: 1 Ki and 256 Ki brushes.
void BM_LookupBrushByTableSize(benchmark::State& state) {
  const auto count = static_cast<std::int32_t>(state.range(0));
  table::Config tables;
  // Filled before the timed loop, with ids from 1 to count to match the cycle below, so lookups
  // hit at both sizes.
  for (std::int32_t id = 1; id <= count; ++id) tables.Add(table::BrushDefine{.id = id});
  std::int32_t id = 0;
  for (auto _ : state) {
    id = id % count + 1;
    benchmark::DoNotOptimize(tables.GetBrushByid(id));
  }
}
BENCHMARK(BM_LookupBrushByTableSize)->Arg(1 << 10)->Arg(1 << 18);

}  // namespace
