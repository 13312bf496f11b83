// Loopback peers for the network tests, each on its own thread and a port chosen at run
// time: scripted raw servers (close at once, answer garbage, stay silent) and a proxy that
// breaks connections after a random number of forwarded bytes.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "network/bytes.h"

namespace Korvel::Network::Testing {

// Threads of this process, from /proc/self/task.
int ThreadCount();
// ThreadCount once it has come down to `expected`, or after 2 s. A joined thread can still be
// listed for a moment after its join returns, until the kernel has reaped it.
int ThreadCountOnceDown(int expected);

// A port on 127.0.0.1 where nothing listens (bound, then released).
int UnusedPort();

// A blocking loopback client socket for scripting a peer by hand.
class RawClient {
 public:
  explicit RawClient(int port);  // connects to 127.0.0.1:port; throws on failure
  ~RawClient();
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  void Write(std::span<const std::uint8_t> data);
  // Reads until `done(received so far)` holds or the peer closes; false after `timeout`.
  bool ReadUntil(const std::function<bool(const Bytes&)>& done, std::chrono::milliseconds timeout);
  // Reads until the peer closes the connection; false after `timeout`.
  bool ReadUntilClosed(std::chrono::milliseconds timeout);
  bool PeerClosed() const { return closed_; }
  const Bytes& Received() const { return received_; }
  void Close();

 private:
  int fd_ = -1;
  bool closed_ = false;
  Bytes received_;
};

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
