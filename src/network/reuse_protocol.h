// The interface through which the transport drives a session protocol over one TCP byte
// stream, and the plain protocol without a session. Used on the transport's worker thread
// only; implementations need no lock.
#pragma once

#include <optional>

#include "network/bytes.h"

namespace Korvel::Network {

class IReuseProtocol {
 public:
  virtual ~IReuseProtocol() = default;

  // True when application data may flow.
  virtual bool Handshaked() const = 0;
  // A connection attempt succeeded (true) or the connection is gone (false).
  virtual void OnConnected(bool succ) = 0;
  // Takes outgoing application bytes; returns the bytes to write to the socket. Called only
  // while Handshaked().
  virtual Bytes ProcessSendData(Bytes buff) = 0;
  // Takes a chunk of received socket bytes; returns the application bytes it yields, or
  // nothing when it yields none.
  virtual std::optional<Bytes> ProcessRecvData(Bytes buff) = 0;
};

// No session: always handshaked, data passes through unchanged.
class NoReuseProtocol final : public IReuseProtocol {
 public:
  bool Handshaked() const override { return true; }
  void OnConnected(bool) override {}
  Bytes ProcessSendData(Bytes buff) override { return buff; }
  std::optional<Bytes> ProcessRecvData(Bytes buff) override { return buff; }
};

}  // namespace Korvel::Network
