// korvel netcat: a client of the game-server session built on NetworkManager, the way the
// scripts use it. Standard input is read as the session drains it (at most kInputWindow bytes
// wait to be written) and sent through the session; every received byte is written to
// standard output. A dropped connection is resumed with Reconnect(); the events reach a Lua
// dispatch function, as the scripts' would. A connection whose session handshake does not
// complete in time is closed by the transport and counts as a drop.
//
// Exit codes: 0 once standard input has ended, all of it has been written through the
// session, and the idle time has passed without received data; 1 when the connection cannot
// be made again within the retries (the message names the last cause); 3 when the server
// refuses to resume the session (or more was lost than can be sent again).
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "command.h"
#include "engine/runtime.h"
#include "lua/bind/function.h"
#include "lua/bind/state.h"
#include "network/network_manager.h"
#include "network/transport.h"

namespace korvel_cli {
namespace {

using Clock = std::chrono::steady_clock;
using Korvel::Network::Bytes;

constexpr int kExitReuseFailed = 3;
constexpr auto kRetryPause = std::chrono::milliseconds(100);
// Standard input is read only while fewer bytes than this wait to be written to the socket.
constexpr std::size_t kInputWindow = 1024 * 1024;
constexpr std::size_t kInputChunk = 64 * 1024;

struct NetcatOptions {
  std::string host;
  int port = 0;
  int idleMs = 500;
  int retries = 5;
  int handshakeTimeoutMs =
      static_cast<int>(Korvel::Network::Transport::kDefaultHandshakeTimeout.count());
};

// Reads standard input without blocking, one chunk at a time, when the caller asks.
class InputReader {
 public:
  // The next chunk when one is ready; nothing when none is ready or the input has ended.
  std::optional<Bytes> Read() {
    if (ended_) return std::nullopt;
    for (;;) {
      pollfd fd{STDIN_FILENO, POLLIN, 0};
      const int ready = ::poll(&fd, 1, 0);
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0) return std::nullopt;
      Bytes chunk(kInputChunk);
      const ssize_t n = ready < 0 ? -1 : ::read(STDIN_FILENO, chunk.data(), chunk.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n < 0) error_ = std::strerror(errno);
        ended_ = true;
        return std::nullopt;
      }
      chunk.resize(static_cast<std::size_t>(n));
      return chunk;
    }
  }
  bool Ended() const { return ended_; }
  const std::string& Error() const { return error_; }

 private:
  std::string error_;
  bool ended_ = false;
};

// What the dispatch function saw during one frame.
struct Events {
  int connected = 0;
  int disconnected = 0;
  bool reuseFailed = false;
  bool received = false;
  bool outputFailed = false;
};

// The Lua dispatch function: (true|false) for connection events, () for a reuse failure,
// (bytes) for received data, which goes straight to standard output. It raises no Lua error.
int Dispatch(lua_State* L) {
  auto* events = static_cast<Events*>(lua_touserdata(L, lua_upvalueindex(1)));
  if (lua_gettop(L) == 0) {
    events->reuseFailed = true;
  } else if (lua_isboolean(L, 1)) {
    ++(lua_toboolean(L, 1) ? events->connected : events->disconnected);
  } else if (lua_type(L, 1) == LUA_TSTRING) {
    std::size_t size = 0;
    const char* data = lua_tolstring(L, 1, &size);
    events->received = true;
    if (std::fwrite(data, 1, size, stdout) != size || std::fflush(stdout) != 0) {
      events->outputFailed = true;
    }
  }
  return 0;
}

int Netcat(const NetcatOptions& options) {
  // A closed standard output is reported as a write error, not a signal.
  std::signal(SIGPIPE, SIG_IGN);

  Engine::Runtime runtime;
  lua_State* L = Korvel::LuaBind::NewState();
  struct StateCloser {
    lua_State* L;
    ~StateCloser() { Korvel::LuaBind::CloseState(L); }
  } closer{L};

  auto manager = Korvel::NetworkManager::Instance();
  Events events;
  lua_pushlightuserdata(L, &events);
  lua_pushcclosure(L, Dispatch, 1);
  manager->LuaDispatch = Korvel::LuaBind::LuaFunction(L, -1);
  lua_pop(L, 1);

  manager->SetHandshakeTimeout(std::chrono::milliseconds(options.handshakeTimeoutMs));
  manager->Connect(options.host, options.port);  // an unknown host throws: exit 1

  InputReader input;
  const auto idle = std::chrono::milliseconds(options.idleMs);
  int retriesLeft = options.retries;
  std::uint64_t handshakes = 0;
  bool connected = false;
  bool reconnecting = false;
  Clock::time_point reconnectAt{};
  Clock::time_point lastActivity = Clock::now();

  for (;;) {
    // What the session has not written yet bounds what is read: a large input is never
    // held in memory whole.
    std::size_t queued = manager->Unsent();
    while (queued < kInputWindow) {
      auto chunk = input.Read();
      if (!chunk) break;
      queued += chunk->size();
      manager->Send(std::move(*chunk));
    }
    const bool inputEnded = input.Ended();

    events = {};
    runtime.Step();
    if (events.outputFailed) throw CommandError("cannot write to standard output");
    if (events.reuseFailed) {
      std::fprintf(stderr,
                   "korvel netcat: the server refused to resume the session, or more was lost "
                   "than can be sent again; stopping\n");
      return kExitReuseFailed;
    }
    const auto now = Clock::now();
    if (events.received || events.connected > 0 || events.disconnected > 0) lastActivity = now;
    if (events.connected > 0) connected = true;
    // Only a completed handshake proves that the server serves the session: a server that
    // accepts and then closes or stays silent uses up the retries.
    if (manager->Handshakes() != handshakes) {
      handshakes = manager->Handshakes();
      retriesLeft = options.retries;
    }
    // A connect and a loss in the same frame end disconnected: the loss comes last.
    if (events.disconnected > 0 && events.disconnected >= events.connected) {
      connected = false;
      if (retriesLeft == 0) {
        const std::string& reason = manager->LastDisconnectReason();
        throw CommandError(Korvel::Format("connection to {0} port {1} lost; gave up after {2} "
                                          "reconnects: {3}",
                                          options.host, options.port, options.retries,
                                          reason.empty() ? "no reason given" : reason));
      }
      --retriesLeft;
      reconnecting = true;
      reconnectAt = now + kRetryPause;
      std::fprintf(stderr, "korvel netcat: connection lost; reconnecting (%d of %d)\n",
                   options.retries - retriesLeft, options.retries);
    }
    if (reconnecting && now >= reconnectAt) {
      reconnecting = false;
      manager->Reconnect();
    }
    if (inputEnded && !input.Error().empty()) {
      throw CommandError("cannot read standard input: " + input.Error());
    }
    // The idle time counts only once everything read has been written to the socket, so no
    // input is left behind however short the idle time or slow the link.
    const bool flushed = manager->Flushed();
    if (!flushed) lastActivity = now;
    if (inputEnded && connected && flushed && now - lastActivity >= idle) return kExitOk;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

CommandRegistration registration{
    "netcat",
    "Send standard input through a game-server session and write what comes back to "
    "standard output",
    [](CLI::App& app) -> CommandAction {
      auto options = std::make_shared<NetcatOptions>();
      app.add_option("HOST", options->host, "Server host name or address")->required();
      app.add_option("PORT", options->port, "Server TCP port")
          ->required()
          ->check(CLI::Range(1, 65535));
      app.add_option("--idle-ms", options->idleMs,
                     "Once standard input has ended and all of it has been sent, exit "
                     "after this many milliseconds without received data (default 500)")
          ->check(CLI::NonNegativeNumber);
      app.add_option("--retries", options->retries,
                     "Reconnects in a row after a drop, 100 ms apart, before giving up "
                     "(default 5; a completed session handshake starts the count again)")
          ->check(CLI::NonNegativeNumber);
      app.add_option("--handshake-timeout-ms", options->handshakeTimeoutMs,
                     "Close a connection whose session handshake has not completed this many "
                     "milliseconds after it was made, and count it as a drop (default 5000)")
          ->check(CLI::PositiveNumber);
      app.footer(
          "Exit status: 0 when standard input has ended and the server has gone quiet, 1 on "
          "an error or when reconnecting failed, 2 on bad usage, 3 when the server refused to "
          "resume the session.");
      return [options] { return Netcat(*options); };
    }};

}  // namespace
}  // namespace korvel_cli
