// The server side of the session handshake, without sockets: a registry that answers
// new-session and resume requests, and the per-session state (ciphers, byte counts, resend
// ring). Used by one thread at a time (the server's io thread, or a test).
//
// Resume answers: "<bytes received>\n200" followed by the resend; a refusal carries a
// status other than 200: 404 for an unknown session, 403 for a wrong proof or a request
// count that does not advance, 410 when the client missed more than the ring still holds.
#pragma once

#include <cstdint>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "crypto/rc4.h"
#include "network/bytes.h"
#include "network/ring_buffer.h"

namespace Korvel::Network {

class ServerSession {
 public:
  ServerSession(std::uint64_t id, std::span<const std::uint8_t> secret, std::size_t ringSize);

  std::uint64_t Id() const { return id_; }
  std::int64_t SendBytes() const { return sendBytes_; }
  std::int64_t RecvBytes() const { return recvBytes_; }

  // Decrypts received application bytes in place and counts them.
  void Decrypt(std::span<std::uint8_t> data);
  // Encrypts outgoing application bytes in place, counts them and keeps them for resends.
  void Encrypt(std::span<std::uint8_t> data);

 private:
  friend class SessionRegistry;
  std::uint64_t id_;
  Bytes secret_;
  Crypto::RC4 encodeCipher_;
  Crypto::RC4 decodeCipher_;
  std::int64_t sendBytes_ = 0;
  std::int64_t recvBytes_ = 0;
  std::int32_t handshakeCount_ = 0;
  RingBuffer sendCache_;
};

class SessionRegistry {
 public:
  // `maxSessions`: sessions kept at once; a new-session request beyond it is not served.
  explicit SessionRegistry(std::size_t ringSize = 65536, std::size_t maxSessions = SIZE_MAX)
      : ringSize_(ringSize), maxSessions_(maxSessions) {}

  struct Outcome {
    // What to write back: the response packet, then any resend. Empty for a malformed
    // request or a new session beyond the limit, after which the connection should be closed.
    Bytes reply;
    // The session now carried by the connection; null when refused or malformed.
    std::shared_ptr<ServerSession> session;
    bool resumed = false;
    std::int64_t resent = 0;
    std::string description;  // one line for the server's log
  };

  // Answers one handshake packet's text.
  Outcome Handshake(std::string_view request);

  std::size_t Count() const { return sessions_.size(); }
  std::shared_ptr<ServerSession> Find(std::uint64_t id) const;
  // Forgets a session: a later resume of it is refused as unknown.
  void Erase(std::uint64_t id) { sessions_.erase(id); }

 private:
  Outcome NewSession(std::string_view clientKey);
  Outcome Resume(std::string_view session, std::string_view count, std::string_view received,
                 std::string_view proof);

  std::size_t ringSize_;
  std::size_t maxSessions_;
  std::uint64_t nextId_ = 1;
  std::map<std::uint64_t, std::shared_ptr<ServerSession>> sessions_;
};

}  // namespace Korvel::Network
