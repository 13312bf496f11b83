// The process-wide instance and its lazy load from the package reader.
#include <utility>

#include "engine/console.h"
#include "package/package_loader.h"
#include "table/config.h"

namespace table {
namespace {

constexpr const char* kConfigPath = "Data/Config.bin";

std::unique_ptr<Config>& StoredInstance() {
  static std::unique_ptr<Config> instance;
  return instance;
}

}  // namespace

Config* Config::Instance() {
  auto& instance = StoredInstance();
  if (instance) return instance.get();
  // The bytes live only for this call, whichever way it ends.
  auto bytes = Korvel::Package::PackageLoader::ReadAllBytes(kConfigPath);
  if (!bytes) throw TableError(std::string("Table file not found: ") + kConfigPath);
  auto result = Load(*bytes);
  if (result.State != TableFileState::OK) {
    Engine::Console::Error("combin file crack!");
    return nullptr;
  }
  result.Tables->TableLogger.AddTarget(TableLog::EngineTarget());
  instance = std::move(result.Tables);
  return instance.get();
}

void Config::SetInstance(std::unique_ptr<Config> tables) {
  if (tables) tables->TableLogger.AddTarget(TableLog::EngineTarget());
  StoredInstance() = std::move(tables);
}

}  // namespace table
