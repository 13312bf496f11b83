// The client side of the resumable encrypted session: a 64-bit Diffie-Hellman handshake that
// yields a session number and a shared secret, RC4 in both directions keyed from the secret,
// and resumption on a new connection with byte counts and a resend of what the server missed
// from a ring of recently sent bytes. Handshake packets are a 2-byte big-endian length and
// ASCII text; they are never encrypted. Used by one thread (the transport's worker).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "crypto/rc4.h"
#include "network/bytes.h"
#include "network/reuse_protocol.h"
#include "network/ring_buffer.h"

namespace Korvel::Network {

class GosconnProtocol final : public IReuseProtocol {
 public:
  static constexpr int kPacketHeaderSize = 2;

  enum class HandshakeType : std::int32_t { kNew = 0, kReuse = 1 };

  // Writes bytes straight to the socket; true when the write was started.
  using Sender = std::function<bool(Bytes)>;
  using ReuseFailAction = std::function<void()>;
  using NewSessionFailAction = std::function<void()>;

  // `bufferSize`: capacity of the resend ring. `sender` writes handshake packets and resends;
  // `onReuseFail` is called once per failed resume; `onNewSessionFail` once per malformed or
  // unusable new-session answer (after which no data can flow on the connection).
  GosconnProtocol(std::size_t bufferSize, Sender sender, ReuseFailAction onReuseFail,
                  NewSessionFailAction onNewSessionFail = {});

  bool Handshaked() const override { return handshaked_; }
  void OnConnected(bool connected) override;
  Bytes ProcessSendData(Bytes buff) override;
  std::optional<Bytes> ProcessRecvData(Bytes buff) override;

  // Forgets the session's progress: the next connection asks for a new session. The session
  // number, the secret and the cipher states stay until a new session replaces them.
  void Reset();

  // The protocol's 8-byte hash: djb2 then the JS hash, each as 4 little-endian bytes.
  static Bytes Hash(std::span<const std::uint8_t> buff);
  // The protocol's own 8-byte keyed digest of two 8-byte values (not RFC 2104).
  static Bytes HMAC(std::span<const std::uint8_t> x, std::span<const std::uint8_t> y);
  static Crypto::RC4 NewRC4Cipher(std::span<const std::uint8_t> secret);
  static Bytes ToLeu64(std::uint64_t v);

  // Reverse `bytes` in place when the machine's byte order differs from the named one, and
  // return it.
  static std::span<std::uint8_t> ToBigEndian(std::span<std::uint8_t> bytes);
  static std::span<std::uint8_t> FromBigEndian(std::span<std::uint8_t> bytes);
  static std::span<std::uint8_t> ToLittleEndian(std::span<std::uint8_t> bytes);
  static std::span<std::uint8_t> FromLittleEndian(std::span<std::uint8_t> bytes);

  // Read-only views for diagnostics and tests.
  HandshakeType handshakeType() const { return handshakeType_; }
  std::int32_t handshakeCount() const { return handshakeCount_; }
  std::uint64_t session() const { return session_; }
  std::int64_t sendBytes() const { return sendBytes_; }
  std::int64_t recvBytes() const { return recvBytes_; }

 private:
  bool SendPacket(std::string_view body);
  bool SendNewReq();
  bool HandleNewResp(std::string_view resp);
  bool SendReuseReq();
  bool HandleReuseResp(std::string_view resp);

  HandshakeType handshakeType_ = HandshakeType::kNew;
  std::int32_t handshakeCount_ = 0;
  std::uint64_t privKey_ = 0;
  std::uint64_t session_ = 0;
  Bytes secret_ = Bytes(8);
  Crypto::RC4 encodeCipher_;
  Crypto::RC4 decodeCipher_;
  std::int64_t sendBytes_ = 0;
  std::int64_t recvBytes_ = 0;
  RingBuffer sendCache_;
  Bytes recvStream_;
  Sender sender_;
  ReuseFailAction onReuseFail_;
  NewSessionFailAction onNewSessionFail_;
  bool handshaked_ = false;
};

}  // namespace Korvel::Network
