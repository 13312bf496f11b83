// The demo content's own components, which its catalog names beside the system's: a director
// that loads the effect templates by label, ray-casts from the camera onto the ground and
// spawns an effect at each hit, and effects that give themselves back to the loader when they
// fade. Every program that reads the demo catalog registers them (InstallSystem). Main thread
// only.
#pragma once

#include <string>

namespace KorvelDemo {

// What the demo scene's components did, for korvel demo's closing line.
struct DemoTotals {
  int spawned = 0;
  int missed = 0;
  int released = 0;
};
DemoTotals& Totals();

// A number rounded to `places` decimals, for log lines a reader can scan.
std::string Rounded(double value, int places);

void RegisterDemoComponents();

}  // namespace KorvelDemo
