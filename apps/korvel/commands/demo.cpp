// korvel demo: the main job on the embedded demo content.
#include "command.h"
#include "core/log.h"

namespace korvel_cli {
namespace {

CommandRegistration registration{
    "demo", "Run the embedded demo content headlessly", [](CLI::App&) -> CommandAction {
      return [] {
        Korvel::Log::Info("korvel demo: nothing to run yet");
        return kExitOk;
      };
    }};

}  // namespace
}  // namespace korvel_cli
