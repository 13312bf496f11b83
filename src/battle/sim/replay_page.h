// The replay page of one battle: a single self-contained HTML file (inline script, style and
// data; no network, no other files) that draws the battle frame by frame from the runner's
// trace (BattleRun::Trace) — the hex map with routes, doors, crystal, water and neutral
// objects, towers, enemies and bullets at their logic positions — with play, pause, speed, a
// slider, the wave, gold and crystal counters and a plot of crystal health and gold.
//
// For tests and tools the page takes the frame from its address ("#frame=N" shows logic
// frame N, paused) and writes what it shows into attributes of <body>: data-frame,
// data-enemies, data-towers, data-bullets, data-wave, data-gold, data-crystal, data-painted
// (pixels of the map canvas that are not background) and data-ready="1" once drawn.
// Thread-safe (a pure function).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace Battle {

std::string ReplayPage(const nlohmann::ordered_json& report, const nlohmann::ordered_json& trace);

}  // namespace Battle
