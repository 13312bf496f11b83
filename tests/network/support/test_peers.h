// Loopback peers for the network tests, each on its own thread and a port chosen at run
// time: scripted raw servers (close at once, answer garbage, stay silent) and a proxy that
// breaks connections after a random number of forwarded bytes.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "network/bytes.h"

namespace Korvel::Network::Testing {

// Threads of this process, from /proc/self/task.
int ThreadCount();

// A port on 127.0.0.1 where nothing listens (bound, then released).
int UnusedPort();

// Accepts connections and treats each the same way.
class RawServer {
 public:
  enum class Behaviour {
    kCloseAtOnce,   // close right after accepting
    kSendGarbage,   // write `garbage` once the client's first bytes arrive, then stay open
    kSilent,        // read and discard everything, never answer
  };
  explicit RawServer(Behaviour behaviour, Bytes garbage = {});
  ~RawServer();
  int Port() const;
  int Accepted() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Forwards between clients and 127.0.0.1:`targetPort`. Each connection is broken (both sides
// closed) once it has forwarded a random number of bytes in [minBytes, maxBytes], counting
// both directions; what it had read and not yet forwarded is lost.
class BreakingProxy {
 public:
  BreakingProxy(int targetPort, std::uint32_t seed, std::size_t minBytes, std::size_t maxBytes);
  ~BreakingProxy();
  int Port() const;
  int Breaks() const;
  // While set, bytes from a client are discarded once the server has sent anything on that
  // connection (the handshake goes through, the data does not).
  void SetDiscardClientData(bool discard);
  std::int64_t Discarded() const;
  // Breaks every open connection now.
  void BreakAll();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace Korvel::Network::Testing
