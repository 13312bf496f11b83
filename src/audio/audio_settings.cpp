#include "audio/audio_settings.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "engine/console.h"
#include "engine/platform.h"

namespace Korvel::Audio {

std::filesystem::path AudioSettings::FilePath() {
  return Engine::Platform::DataDirectory() / "LocalData" / "appData.bin";
}

SavedSwitches AudioSettings::Read() {
  const auto path = FilePath();
  std::error_code ignored;
  if (!std::filesystem::exists(path, ignored)) return {};
  try {
    std::ifstream file(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file.good() && !file.eof()) throw std::runtime_error("cannot read " + path.string());
    if (!RunChunk) throw std::runtime_error("no Lua environment to run " + path.string());
    return RunChunk(bytes);
  } catch (const std::exception& error) {
    Engine::Console::Error(std::string("Reading the audio settings failed: ") + error.what());
  } catch (...) {
    Engine::Console::Error("Reading the audio settings failed: unknown error");
  }
  return {};
}

}  // namespace Korvel::Audio
