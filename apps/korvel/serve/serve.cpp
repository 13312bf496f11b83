// korvel serve: the game's web peers on one HTTP port — a content root as an update server,
// the version service and the analytics endpoint (serve/content_server.h) — with faults that
// can be injected for testing clients. Runs until SIGINT or SIGTERM. Built into korvel-serve
// (serve_command.h).
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "command.h"
#include "core/log.h"
#include "serve/content_server.h"
#include "serve_command.h"
#include "stop_signals.h"

namespace korvel_cli {
namespace {

// The command line's values, bound by reference in the registration below. Faults stay as text
// until Serve parses them.
struct ServeOptions {
  std::string root;
  int port = 0;
  std::string bind = "127.0.0.1";
  std::optional<std::string> forceUpdate;
  std::string analyticsFile;
  std::vector<std::string> faults;
};

// Runs the server until a stop signal and returns kExitOk. A malformed fault becomes a UsageError,
// and a runtime_error from making the server a CommandError.
int Serve(const ServeOptions& options) {
  Korvel::Serve::ContentServerOptions serverOptions;
  serverOptions.root = options.root;
  serverOptions.port = options.port;
  serverOptions.bindAddress = options.bind;
  serverOptions.forceUpdateUrl = options.forceUpdate;
  serverOptions.analyticsFile = options.analyticsFile;
  for (const auto& text : options.faults) {
    // Faults are parsed before the server is made, so a bad flag ends the command with nothing to
    // shut down.
    try {
      serverOptions.faults.push_back(Korvel::Serve::Fault::Parse(text));
    } catch (const std::invalid_argument& error) {
      throw UsageError(std::string("--fault: ") + error.what());
    }
  }

  // Must stay above the server's construction: a thread started before the signals are blocked
  // could take one with its default action, ending the process without reaching Stop.
  const StopSignals stop;
  std::unique_ptr<Korvel::Serve::ContentServer> server;
  try {
    server = std::make_unique<Korvel::Serve::ContentServer>(std::move(serverOptions));
  } catch (const std::runtime_error& error) {
    throw CommandError(error.what());
  }
  // Both signals stay blocked after this returns, so a second Ctrl+C doesn't cut Stop short.
  const int received = stop.Wait();
  Korvel::Log::Infof("serve: stopping on signal {0}", received);
  server->Stop();
  return kExitOk;
}

CommandRegistration registration{
    "serve", kServeDescription,
    [](CLI::App& app) -> CommandAction {
      // Shared because this set-up function returns before the arguments are parsed: add_option
      // keeps references to the fields, and the copy captured by the returned action keeps them
      // alive until Serve has run.
      auto options = std::make_shared<ServeOptions>();
      app.add_option("--root", options->root,
                     "Content root: Packages.manifest and Packages/, as korvel pack writes them "
                     "(or version folders holding them)")
          ->required();
      app.add_option("--port", options->port, "TCP port to listen on (default 0: a free port, logged)")
          ->check(CLI::Range(0, 65535));
      app.add_option("--bind", options->bind, "Address to listen on (default: 127.0.0.1)");
      app.add_option("--force-update", options->forceUpdate,
                     "Make the version service demand an application update from this URL");
      app.add_option("--analytics-file", options->analyticsFile,
                     "Append each analytics batch to this file as one JSON line");
      // A vector option would otherwise take the words after it as further values; with extra
      // arguments off, each fault needs its own flag, as in --fault drop --fault corrupt.
      app.add_option("--fault", options->faults,
                     "Inject a fault: KIND[=VALUE][,path=PATH][,every=N][,times=N] with KIND "
                     "drop, stall=MS, truncate, corrupt, oversize=BYTES or parent-name; once "
                     "per flag given")
          ->allow_extra_args(false);
      return [options] { return Serve(*options); };
    }};

}  // namespace
}  // namespace korvel_cli
