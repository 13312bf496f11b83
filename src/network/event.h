// One network event, as the connection produces it and the transport hands it on.
#pragma once

#include <cstdint>
#include <string>

#include "network/bytes.h"

namespace Korvel::Network {

struct Event {
  enum class Type : std::int32_t {
    kConnected = 0,      // a connect attempt succeeded (the session handshake may still run)
    kDisconnected = 1,   // a connect attempt failed, or the connection is gone
    kReuseFailed = 2,    // the server refused to resume, or too much was lost to resend
    kReadCompleted = 3,  // bytes were received
    kWriteCompleted = 4, // a socket write finished; consumed by the transport's worker
  };

  Type type = Type::kConnected;
  Bytes data;          // set only for kReadCompleted
  std::string reason;  // for kDisconnected: why the attempt failed or the connection ended
};

const char* ToString(Event::Type type);

}  // namespace Korvel::Network
