// The report of one headless battle: what the runner saw happen (waves, events in order, each
// with the logic frame it happened in) and the battle's final state, as an insertion-ordered
// JSON document whose digest is the SHA-1 of its compact text. The runner feeds it from the
// battle's journal and event slots. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Battle {

class BattleController;

// A float as JSON: its shortest text read back as a number (0.033f is 0.033, not
// 0.032999999821186066); null for a value that is not finite.
nlohmann::ordered_json JsonNumber(float value);

// Hexadecimal SHA-1 of `document`'s compact text.
std::string JsonDigest(const nlohmann::ordered_json& document);

class BattleReport {
 public:
  struct Wave {
    std::int32_t wave = 0;
    std::int32_t startFrame = 0;
    std::int32_t spawned = 0;
    std::int32_t killed = 0;
    std::int32_t arrived = 0;
  };

  explicit BattleReport(bool listEvents) : listEvents_(listEvents) {}

  void WaveStarted(std::int32_t wave, std::int32_t frame);
  // Counts for the latest started wave numbered `wave` (nothing when none is).
  void CountSpawn(std::int32_t wave);
  void CountKill(std::int32_t wave);
  void CountArrival(std::int32_t wave);
  // Appends an event: `body` holds its own members, which follow "frame" and "type".
  void Event(std::int32_t frame, const char* type, nlohmann::ordered_json body = nlohmann::ordered_json::object());

  // The player (null without one), the placed towers and the enemies that entered, for the
  // next Build.
  void Units(nlohmann::ordered_json player, nlohmann::ordered_json towers, nlohmann::ordered_json enemies) {
    player_ = std::move(player);
    towers_ = std::move(towers);
    enemies_ = std::move(enemies);
  }

  // The whole report, ending with its digest. `result` is "won", "lost", "gaveUp" or
  // "unfinished".
  nlohmann::ordered_json Build(const BattleController& battle, std::int32_t chapter, std::int32_t mapId,
                               std::uint32_t seed, const std::string& result) const;

  const std::vector<Wave>& Waves() const { return waves_; }
  std::size_t EventCount() const { return events_.size(); }
  // Whether events are listed: callers of frequent events skip building them otherwise.
  bool Listing() const { return listEvents_; }

 private:
  Wave* Find(std::int32_t wave);

  bool listEvents_;
  std::vector<Wave> waves_;
  nlohmann::ordered_json events_ = nlohmann::ordered_json::array();
  nlohmann::ordered_json player_ = nullptr;
  nlohmann::ordered_json towers_ = nlohmann::ordered_json::array();
  nlohmann::ordered_json enemies_ = nlohmann::ordered_json::array();
};

}  // namespace Battle
