/*
 * Gathers the JSON record of one battle. Counters and events build up through the WaveStarted,
 * Count and Event calls while the battle runs; Build joins them with the controller's current
 * figures and whatever Units stored last. Build changes nothing in the report, so it can be called
 * at any point and again later. Members keep their insertion order, so the order of the
 * assignments decides the text and with it the digest.
 */
#include "battle/sim/battle_report.h"

#include <cmath>
#include <span>

#include "base/hex.h"
#include "base/text.h"
#include "battle/field/battle_controller.h"
#include "battle/field/battle_data.h"
#include "crypto/digest.h"

namespace Battle {

using Json = nlohmann::ordered_json;

Json JsonNumber(float value) {
  // JSON has no spelling for NaN or the infinities, so their text could not be parsed below.
  if (!std::isfinite(value)) return nullptr;
  // Whole numbers come out as integers ("100", not "100.0").
  return Json::parse(Korvel::ToText(value));
}

std::string JsonDigest(const Json& document) {
  const std::string text = document.dump();
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  return Korvel::ToHex(Korvel::Crypto::ComputeDigest(Korvel::Crypto::DigestAlgorithm::SHA1, bytes));
}

BattleReport::Wave* BattleReport::Find(std::int32_t wave) {
  // Newest first, so a wave number that was started twice resolves to its later entry.
  for (auto it = waves_.rbegin(); it != waves_.rend(); ++it) {
    if (it->wave == wave) return &*it;
  }
  return nullptr;
}

void BattleReport::WaveStarted(std::int32_t wave, std::int32_t frame) { waves_.push_back({wave, frame, 0, 0, 0}); }

void BattleReport::CountSpawn(std::int32_t wave) {
  if (Wave* found = Find(wave)) found->spawned += 1;
}

void BattleReport::CountKill(std::int32_t wave) {
  if (Wave* found = Find(wave)) found->killed += 1;
}

void BattleReport::CountArrival(std::int32_t wave) {
  if (Wave* found = Find(wave)) found->arrived += 1;
}

void BattleReport::Event(std::int32_t frame, const char* type, Json body) {
  if (!listEvents_) return;
  Json event = Json::object();
  event["frame"] = frame;
  event["type"] = type;
  // A body member named "frame" or "type" would replace the value set above but keep its place.
  for (auto& [key, value] : body.items()) event[key] = std::move(value);
  events_.push_back(std::move(event));
}

Json BattleReport::Build(const BattleController& battle, std::int32_t chapter, std::int32_t mapId,
                         std::uint32_t seed, const std::string& result) const {
  Json report = Json::object();
  report["chapter"] = chapter;
  report["map"] = mapId;
  report["seed"] = seed;
  report["result"] = result;
  report["logicFrames"] = battle.LogicFrameCount;
  // Computed from logic frames, so the rendering rate has no part in it.
  report["gameSeconds"] = JsonNumber(static_cast<float>(battle.LogicFrameCount) * BattleData::FixFrameLen);
  Json waves = Json::array();
  for (const Wave& wave : waves_) {
    waves.push_back({{"wave", wave.wave},
                     {"startFrame", wave.startFrame},
                     {"spawned", wave.spawned},
                     {"killed", wave.killed},
                     {"arrived", wave.arrived}});
  }
  report["waves"] = std::move(waves);
  report["crystal"] = {{"CrystalBlood", battle.CrystalBlood},
                       {"CurrentCrystalLevel", battle.CurrentCrystalLevel},
                       {"CurrentCrystalLvPercent", JsonNumber(battle.CurrentCrystalLvPercent)},
                       {"IsMaxLevel", battle.IsMaxLevel}};
  Json items = Json::object();
  // JSON member names are strings, hence the converted item number.
  for (const auto& [item, count] : battle.GetItems) items[std::to_string(item)] = count;
  report["totals"] = {{"KillExpTotal", JsonNumber(battle.KillExpTotal)},
                      {"KillGoldTotal", JsonNumber(battle.KillGoldTotal)},
                      {"KillCrystalTotal", JsonNumber(battle.KillCrystalTotal)},
                      {"GetItems", std::move(items)}};
  // Without a player the member is left out rather than written as null, which gives a different
  // text and digest.
  if (!player_.is_null()) report["player"] = player_;
  report["towers"] = towers_;
  report["enemies"] = enemies_;
  if (listEvents_) report["events"] = events_;
  // Must stay last: the digest covers the members set so far and not itself. To check a report,
  // remove "digest" and hash the rest again.
  report["digest"] = JsonDigest(report);
  return report;
}

}  // namespace Battle
