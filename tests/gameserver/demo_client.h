// Test and benchmark helper: a client of the demo services over the real session
// (Transport), speaking the demo schema of this build's demo content through the C++ sproto
// codec. Test thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "lua/modules/sproto_message.h"
#include "lua/modules/sproto_rpc.h"
#include "lua/modules/sproto_schema.h"
#include "network/bytes.h"
#include "network/transport.h"

namespace Korvel::Testing {

// The demo schema, compiled by the build into the demo content's staging directory.
const Sproto::Schema& DemoSchema();

class DemoClient {
 public:
  explicit DemoClient(int port);

  // Sends a request; returns its session number, for Await.
  std::int64_t Send(const std::string& protocol, const Sproto::Message& body);
  // The answer to the request of `session`; nothing when none came within `timeout` (or
  // the connection closed).
  std::optional<Sproto::RpcMessage> Await(std::int64_t session,
                                          std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // Send and Await; fails the test when no answer comes.
  Sproto::Message Call(const std::string& protocol, const Sproto::Message& body);
  // Bytes as they are, for malformed input.
  void SendRaw(const Network::Bytes& bytes);
  // True once the server closed the connection, within `timeout`.
  bool WaitClosed(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Connects again, resuming the session.
  void Reconnect();

 private:
  void Poll();

  int port_;
  Sproto::RpcCodec codec_;
  Network::Transport transport_;
  Sproto::FrameReader reader_;
  std::int64_t nextSession_ = 1;
  std::map<std::int64_t, std::string> asked_;
  std::map<std::int64_t, Sproto::RpcMessage> answers_;
  bool closed_ = false;
};

// A message from name/value pairs.
Sproto::Message Fields(std::initializer_list<std::pair<const char*, Sproto::Value>> fields);

}  // namespace Korvel::Testing
