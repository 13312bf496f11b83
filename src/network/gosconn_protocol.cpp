/*
 * Runs an encrypted byte stream that can outlive a single connection. OnConnected sends a
 * new-session or a reuse request, ProcessRecvData gathers bytes until the response is complete,
 * and from then on it decrypts what arrives. The byte counts, the cipher positions and the cache
 * of sent bytes carry over a reconnect, which lets the reuse handshake work out what was lost. A
 * failed handshake goes back to a new session through Reset.
 */
#include "network/gosconn_protocol.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "base/base64.h"
#include "base/little_endian.h"
#include "base/text.h"
#include "crypto/dh64.h"
#include "crypto/digest.h"
#include "network/handshake_packet.h"

namespace Korvel::Network {
namespace {

// Reverses in place. Reversal is its own inverse, so the To and From functions share it: on a
// little-endian host, big-endian order turns {1, 2} into {2, 1} and little-endian order changes
// nothing.
std::span<std::uint8_t> ReverseUnless(std::endian order, std::span<std::uint8_t> bytes) {
  if (std::endian::native != order) std::reverse(bytes.begin(), bytes.end());
  return bytes;
}

}  // namespace

// Members are initialized in declaration order, so the class must declare secret_ before both
// ciphers. It must hold 8 bytes by then, or HMAC throws.
GosconnProtocol::GosconnProtocol(std::size_t bufferSize, Sender sender,
                                 ReuseFailAction onReuseFail,
                                 NewSessionFailAction onNewSessionFail)
    : encodeCipher_(NewRC4Cipher(secret_)),
      decodeCipher_(NewRC4Cipher(secret_)),
      sendCache_(bufferSize),
      sender_(std::move(sender)),
      onReuseFail_(std::move(onReuseFail)),
      onNewSessionFail_(std::move(onNewSessionFail)) {}

// Leaves session_, secret_ and the ciphers alone; the next successful HandleNewResp replaces them.
void GosconnProtocol::Reset() {
  handshakeType_ = HandshakeType::kNew;
  handshakeCount_ = 0;
  sendBytes_ = 0;
  recvBytes_ = 0;
  sendCache_.Clear();
  recvStream_.clear();
  handshaked_ = false;
}

// A lost connection only clears handshaked_, so the session can still be resumed. On a new
// connection, the leftovers of a half-received response are dropped before the request goes out.
void GosconnProtocol::OnConnected(bool connected) {
  handshaked_ = false;
  if (!connected) return;
  recvStream_.clear();
  const bool sent = handshakeType_ == HandshakeType::kReuse ? SendReuseReq() : SendNewReq();
  if (!sent) Reset();
}

// The cache stores the bytes after encryption, so a resend repeats them exactly without moving the
// cipher on. sendBytes_ must grow by the same amount as the cache, since HandleReuseResp compares
// the two.
Bytes GosconnProtocol::ProcessSendData(Bytes buff) {
  encodeCipher_.XORKeyStreamInPlace(buff);
  sendBytes_ += static_cast<std::int64_t>(buff.size());
  sendCache_.Write(buff);
  return buff;
}

// An empty result has three causes: the response is still incomplete, the handshake failed, or no
// payload followed the response.
std::optional<Bytes> GosconnProtocol::ProcessRecvData(Bytes buff) {
  if (handshaked_) {
    recvBytes_ += static_cast<std::int64_t>(buff.size());
    decodeCipher_.XORKeyStreamInPlace(buff);
    return buff;
  }
  recvStream_.insert(recvStream_.end(), buff.begin(), buff.end());
  const auto packet = PeekHandshakePacket(recvStream_);
  if (!packet) return std::nullopt;

  if (handshakeType_ == HandshakeType::kReuse) {
    if (!HandleReuseResp(packet->text)) {
      // Resetting before the callback lets it find the object ready for a new session.
      Reset();
      if (onReuseFail_) onReuseFail_();
      return std::nullopt;
    }
  } else if (!HandleNewResp(packet->text)) {
    Reset();
    if (onNewSessionFail_) onNewSessionFail_();
    return std::nullopt;
  }
  handshaked_ = true;

  // Payload may arrive in the same read as the response. With 25 bytes gathered and a packet of
  // 20, the last 5 are counted and decrypted here; they must not be lost, or the cipher and
  // recvBytes_ would fall out of step with the peer.
  Bytes rest(recvStream_.begin() + static_cast<std::ptrdiff_t>(packet->size), recvStream_.end());
  recvStream_.clear();
  if (rest.empty()) return std::nullopt;
  recvBytes_ += static_cast<std::int64_t>(rest.size());
  decodeCipher_.XORKeyStreamInPlace(rest);
  return rest;
}

bool GosconnProtocol::SendPacket(std::string_view body) {
  return sender_ && sender_(EncodeHandshakePacket(body));
}

bool GosconnProtocol::SendNewReq() {
  try {
    privKey_ = Crypto::DH64::PrivateKey();
  } catch (const std::runtime_error&) {
    return false;
  }
  // The 0 stands where a reuse request carries its session number.
  return SendPacket("0\n" + Base64Encode(ToLeu64(Crypto::DH64::PublicKey(privKey_))));
}

bool GosconnProtocol::HandleNewResp(std::string_view resp) {
  const auto parts = Split(resp, '\n');
  if (parts.size() != 2) return false;
  const auto session = ParseUInt64(parts[0]);
  if (!session) return false;
  const auto key = Base64Decode(parts[1]);
  if (!key || key->size() < 8) return false;
  const std::uint64_t serverKey = *ReadLittleEndian<std::uint64_t>(*key);
  if (serverKey == 0) return false;
  std::uint64_t secret = 0;
  try {
    // A private key of 0 (no request sent on this connection) fails here too.
    secret = Crypto::DH64::Secret(privKey_, serverKey);
  } catch (const std::invalid_argument&) {
    return false;
  }
  // State changes only after all checks have passed. Both ciphers start from the same key but are
  // separate objects, as each direction advances at its own pace.
  session_ = *session;
  secret_ = ToLeu64(secret);
  encodeCipher_ = NewRC4Cipher(secret_);
  decodeCipher_ = NewRC4Cipher(secret_);
  handshakeType_ = HandshakeType::kReuse;
  return true;
}

bool GosconnProtocol::SendReuseReq() {
  // Counting each attempt changes the signed text, and so the proof, even when recvBytes_ is
  // unchanged.
  ++handshakeCount_;
  const std::string text = Format("{0}\n{1}\n{2}\n", session_, handshakeCount_, recvBytes_);
  const Bytes proof = HMAC(Hash(ToBytes(text)), secret_);
  return SendPacket(text + Base64Encode(proof));
}

bool GosconnProtocol::HandleReuseResp(std::string_view resp) {
  const auto parts = Split(resp, '\n');
  if (parts.size() != 2) return false;
  const auto received = ParseInt64(parts[0]);
  const auto status = ParseInt32(parts[1]);
  if (!received || !status || *status != 200) return false;
  // With 1000 bytes sent and 940 received by the peer, the last 60 are resent from the cache. If
  // the cache holds only 50, or the peer claims more than was sent, resuming fails.
  const std::int64_t missed = sendBytes_ - *received;
  if (missed == 0) return true;
  if (missed < 0 || static_cast<std::uint64_t>(missed) > sendCache_.Length()) return false;
  auto resend = sendCache_.Read(static_cast<std::size_t>(missed));
  return resend && sender_ && sender_(std::move(*resend));
}

// Two 32-bit hashes run side by side, wrapping on overflow, and are written low byte first: h in
// bytes 0 to 3, a in 4 to 7. This gives the 8 bytes HMAC requires.
Bytes GosconnProtocol::Hash(std::span<const std::uint8_t> buff) {
  std::uint32_t h = 5381;
  std::uint32_t a = 1315423911;
  for (std::uint8_t c : buff) {
    h = h * 33 + c;
    a ^= (a >> 2) + (a << 5) + c;
  }
  Bytes out(8);
  for (int i = 0; i < 4; ++i) {
    out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(h >> (8 * i));
    out[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(a >> (8 * i));
  }
  return out;
}

// Not the standard HMAC: the 16 bytes of x and y are repeated three times to fill 48, digested
// with MD5, and the two digest halves are XORed into 8 bytes.
Bytes GosconnProtocol::HMAC(std::span<const std::uint8_t> x, std::span<const std::uint8_t> y) {
  if (x.size() != 8 || y.size() != 8) throw std::invalid_argument("HMAC takes two 8-byte values");
  std::uint8_t buffer[48];
  std::memcpy(buffer, x.data(), 8);
  std::memcpy(buffer + 8, y.data(), 8);
  std::memcpy(buffer + 16, buffer, 16);
  std::memcpy(buffer + 32, buffer, 16);
  const Bytes digest = Crypto::ComputeDigest(Crypto::DigestAlgorithm::MD5, buffer);
  return ToLeu64(*ReadLittleEndian<std::uint64_t>(digest, 0) ^ *ReadLittleEndian<std::uint64_t>(digest, 8));
}

// Four HMAC results of 8 bytes, for the counters 0 to 3, make up the 32-byte key.
Crypto::RC4 GosconnProtocol::NewRC4Cipher(std::span<const std::uint8_t> secret) {
  Bytes key;
  key.reserve(32);
  for (std::uint64_t i = 0; i < 4; ++i) {
    const Bytes part = HMAC(secret, ToLeu64(i));
    key.insert(key.end(), part.begin(), part.end());
  }
  return Crypto::RC4(std::span<const std::uint8_t>(key));
}

// Shifting makes the result independent of the host's byte order: 0x0102 becomes 2, 1 and six
// zeros.
Bytes GosconnProtocol::ToLeu64(std::uint64_t v) {
  Bytes out(8);
  for (int i = 0; i < 8; ++i) out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  return out;
}

std::span<std::uint8_t> GosconnProtocol::ToBigEndian(std::span<std::uint8_t> bytes) {
  return ReverseUnless(std::endian::big, bytes);
}
std::span<std::uint8_t> GosconnProtocol::FromBigEndian(std::span<std::uint8_t> bytes) {
  return ReverseUnless(std::endian::big, bytes);
}
std::span<std::uint8_t> GosconnProtocol::ToLittleEndian(std::span<std::uint8_t> bytes) {
  return ReverseUnless(std::endian::little, bytes);
}
std::span<std::uint8_t> GosconnProtocol::FromLittleEndian(std::span<std::uint8_t> bytes) {
  return ReverseUnless(std::endian::little, bytes);
}

}  // namespace Korvel::Network
