// korvel gameserver: the server side of the game-server session on a TCP port. It agrees new
// sessions, resumes them with byte counts and a resend from its own ring, refuses sessions it
// does not know, and by default echoes every application byte; with --demo it serves the demo
// game's login, chapter list and battle verification instead. Runs until SIGINT or SIGTERM.
// Its limits and time-outs keep one client from exhausting it.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "core/log.h"
#include "gameserver/demo_server.h"
#include "network/session_server.h"
#include "stop_signals.h"

namespace korvel_cli {
namespace {

// Runs one of two servers, the plain session server or the demo server, until a stop signal
// arrives. GameServer copies the parsed options into the chosen server's own options, creates it,
// logs the port, waits on StopSignals and then stops it. Both modes share the session limits,
// time-outs and address; the demo adds a content root and this program's own path for replaying
// battles. Member order matters in the options: limits and demoDefaults must stay above the fields
// initialised from them.
struct GameServerOptions {
  int port = 0;
  std::string bind = "127.0.0.1";
  std::vector<std::int64_t> dropAfter;
  bool noEcho = false;
  // The limits start at the server's defaults; the time-outs are in milliseconds here.
  Korvel::Network::SessionServerOptions limits;
  std::int64_t sessionLingerMs = limits.sessionLinger.count();
  std::int64_t handshakeTimeoutMs = limits.handshakeTimeout.count();
  std::int64_t idleTimeoutMs = limits.idleTimeout.count();
  bool demo = false;
  std::string content = KORVEL_DEFAULT_CONTENT_ROOT;
  Korvel::GameServer::DemoServerOptions demoDefaults;
  int verifyJobs = demoDefaults.verifyJobs;
  std::int64_t verifyTimeoutMs = demoDefaults.verifyTimeout.count();
};

// The program running now, which replays the demo's battles as `korvel battle`.
std::filesystem::path ThisProgram() {
  // The error_code overload avoids a filesystem exception, so that the failure reaches the user as
  // a CommandError saying what could not be found.
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw CommandError("cannot find the korvel program: " + error.message());
  return path;
}

// Returns only after a stop signal, with exit code 0; a server that cannot be created ends the
// command with a CommandError instead.
int GameServer(const GameServerOptions& options) {
  // Constructed before either server and alive until the function returns, so the signal handling
  // it sets up is in place before a server exists.
  const StopSignals stop;

  // Starts from the parsed limits, which already hold the session and connection maximums, then
  // fills in what the command line keeps in other fields. The time-outs are converted from plain
  // counts: 1500 becomes a duration of 1.5 seconds.
  Korvel::Network::SessionServerOptions serverOptions = options.limits;
  serverOptions.sessionLinger = std::chrono::milliseconds(options.sessionLingerMs);
  serverOptions.handshakeTimeout = std::chrono::milliseconds(options.handshakeTimeoutMs);
  serverOptions.idleTimeout = std::chrono::milliseconds(options.idleTimeoutMs);
  serverOptions.bindAddress = options.bind;
  serverOptions.port = options.port;
  serverOptions.echo = !options.noEcho;
  serverOptions.dropAfter = options.dropAfter;
  // Exactly one of these two pointers is set once the try block succeeds; the code below tests
  // demo to choose between them.
  std::unique_ptr<Korvel::Network::SessionServer> server;
  std::unique_ptr<Korvel::GameServer::DemoServer> demo;
  try {
    if (options.demo) {
      Korvel::GameServer::DemoServerOptions demoOptions;
      // The demo server takes the same session options as the plain one, so these have to be
      // complete before this copy.
      demoOptions.session = serverOptions;
      demoOptions.content = options.content;
      // A CommandError from here is a std::runtime_error too, so the handler below catches it and
      // throws it again with the same message.
      demoOptions.battleProgram = ThisProgram();
      demoOptions.verifyJobs = options.verifyJobs;
      demoOptions.verifyTimeout = std::chrono::milliseconds(options.verifyTimeoutMs);
      demo = std::make_unique<Korvel::GameServer::DemoServer>(demoOptions);
    } else {
      server = std::make_unique<Korvel::Network::SessionServer>(serverOptions);
    }
  } catch (const std::runtime_error& error) {
    throw CommandError(error.what());
  }
  // The port is asked of the server and not taken from the options, because port 0 lets the system
  // choose a free one and this log line is how the user learns it.
  Korvel::Log::Info(Korvel::Format("gameserver: listening on {0} port {1}{2}", options.bind,
                                   demo ? demo->Port() : server->Port(), demo ? " (demo services)" : ""));

  // Blocks this thread until a stop signal comes; the value is the signal's number, used only for
  // the log.
  const int received = stop.Wait();
  Korvel::Log::Info(Korvel::Format("gameserver: stopping on signal {0}", received));
  if (demo) {
    // Stopped before the totals are read, so that battles counted up to the stop are included in
    // the log line.
    demo->Stop();
    Korvel::Log::Info(Korvel::Format("gameserver: {0} logins, {1} battles verified, {2} rejected", demo->Logins(),
                                     demo->Verified(), demo->Rejected()));
  } else {
    server->Stop();
  }
  return kExitOk;
}

CommandRegistration registration{
    "gameserver",
    "Serve the game-server session protocol (new sessions, resume, echo) on a TCP port",
    [](CLI::App& app) -> CommandAction {
      // Held by both this setup function and the returned action, since the options bound below
      // are written during parsing, after the setup has returned.
      auto options = std::make_shared<GameServerOptions>();
      app.add_option("--port", options->port, "TCP port to listen on (default 0: a free port, logged)")
          ->check(CLI::Range(0, 65535));
      app.add_option("--bind", options->bind, "Address to listen on (default: 127.0.0.1)");
      // Each flag takes exactly one number, so "--drop-after 100 --drop-after 50" gives the list
      // {100, 50}. Without allow_extra_args(false) a vector option would also take further values
      // that follow a single flag.
      app.add_option("--drop-after", options->dropAfter,
                     "Close a client's connection once it has received N more bytes; once per "
                     "flag given, in order")
          ->check(CLI::NonNegativeNumber)
          ->allow_extra_args(false);
      app.add_flag("--no-echo", options->noEcho, "Receive and count, but send nothing back");

      // The help text is formatted here, before anything is parsed, so the number it shows is the
      // server's own default. The same holds for the other limits and time-outs below.
      app.add_option("--max-sessions", options->limits.maxSessions,
                     Korvel::Format("Sessions kept at once, with or without a connection; a new "
                                    "session beyond them is refused by closing the connection "
                                    "(default {0})",
                                    options->limits.maxSessions))
          ->check(CLI::PositiveNumber);
      app.add_option("--max-connections", options->limits.maxConnections,
                     Korvel::Format("Connections open at once; accepting pauses at the limit "
                                    "(default {0})",
                                    options->limits.maxConnections))
          ->check(CLI::PositiveNumber);
      // Bound to a plain millisecond count and not to the duration in limits; GameServer converts
      // it, so a new time-out option needs a line there as well.
      app.add_option("--session-linger-ms", options->sessionLingerMs,
                     Korvel::Format("How long a session whose connection is gone is kept for a "
                                    "resume, in milliseconds (default {0})",
                                    options->sessionLingerMs))
          ->check(CLI::PositiveNumber);
      app.add_option("--handshake-timeout-ms", options->handshakeTimeoutMs,
                     Korvel::Format("Close a connection that has not completed its handshake "
                                    "this many milliseconds after it was accepted (default {0})",
                                    options->handshakeTimeoutMs))
          ->check(CLI::PositiveNumber);
      app.add_option("--idle-timeout-ms", options->idleTimeoutMs,
                     Korvel::Format("Close a connection that has received nothing for this many "
                                    "milliseconds after its handshake (default {0})",
                                    options->idleTimeoutMs))
          ->check(CLI::PositiveNumber);
      // The returned option pointer is kept so that the options below can name it in needs():
      // giving one of them without --demo is then a parse error instead of being silently ignored.
      auto* demo = app.add_flag("--demo", options->demo,
                                "Serve the demo game (login, chapters, battle verification by replay) "
                                "instead of echoing");
      app.add_option("--content", options->content, "With --demo: the content root whose chapters it serves")
          ->capture_default_str()
          ->needs(demo);
      app.add_option("--verify-jobs", options->verifyJobs, "With --demo: battles replayed at once")
          ->capture_default_str()
          ->check(CLI::Range(1, 64))
          ->needs(demo);
      app.add_option("--verify-timeout-ms", options->verifyTimeoutMs,
                     "With --demo: a replay running longer than this many milliseconds is killed "
                     "and the battle rejected")
          ->capture_default_str()
          ->check(CLI::PositiveNumber)
          ->needs(demo);
      return [options] { return GameServer(*options); };
    }};

}  // namespace
}  // namespace korvel_cli
