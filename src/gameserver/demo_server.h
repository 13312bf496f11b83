// The demo game's server side on the session server: login, the chapter list, and the
// verification of a battle's result by replaying it. Messages are sproto RPC frames
// (sproto_rpc.h) of the content's own schema, Scripts/net/demo.spb.
//
//   login    account (1 to 64 bytes of printable UTF-8) -> ok, player (a stable
//            number derived from the account name) or error
//   chapters -> the content's chapters (id, name) in ascending id; error before a login
//   verify   chapter, seed, plan, and the claimed result, digest, gold, crystal and logic
//            frames -> verdict "verified" when the server's own replay agrees on all of
//            them, else "rejected" with the reason; the server's digest
//
// One client cannot exhaust it: besides the session server's limits, a frame that is not a
// well-formed message (or unpacks past 64 KiB) closes that session, and each session has at
// most one verify waiting or running; replays run at most `verifyJobs` at once, each killed
// past `verifyTimeout`. Thread-safe; its work runs on the session server's thread and on its
// replay workers.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "network/session_server.h"

namespace Korvel::GameServer {

struct DemoServerOptions {
  Korvel::Network::SessionServerOptions session;  // port 0 picks one; echo is forced off
  std::filesystem::path content;                   // the content root whose chapters it serves and replays
  std::filesystem::path battleProgram;             // the korvel program that replays a battle
  int verifyJobs = 2;                              // replays at once; more wait in a queue
  std::chrono::milliseconds verifyTimeout{60000};  // a replay running longer is killed: "rejected"
};

class DemoServer {
 public:
  // Reads the content's schema and chapters, binds and starts. Throws std::runtime_error
  // when the content lacks them or the address cannot be bound.
  explicit DemoServer(DemoServerOptions options);
  // Stops, kills running replays, joins.
  ~DemoServer();
  DemoServer(const DemoServer&) = delete;
  DemoServer& operator=(const DemoServer&) = delete;

  int Port() const;
  // Closes every connection, kills running replays and joins the workers. Idempotent.
  void Stop();

  // Successful logins, and verify answers of each verdict, so far.
  std::int64_t Logins() const;
  std::int64_t Verified() const;
  std::int64_t Rejected() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace Korvel::GameServer
