/*
 * Answers handshake requests and keeps the sessions by number, so that a client can continue one
 * on a new connection. Handshake splits the request into lines and passes two-line requests to
 * NewSession and four-line ones to Resume; both return an Outcome with the reply bytes.
 * Application data then goes through the session's Encrypt and Decrypt, whose byte counts and ring
 * Resume later compares with what the client reports.
 */
#include "network/server_session.h"

#include <stdexcept>

#include "base/base64.h"
#include "base/little_endian.h"
#include "base/text.h"
#include "crypto/dh64.h"
#include "network/gosconn_protocol.h"
#include "network/handshake_packet.h"

namespace Korvel::Network {
namespace {

// Unlike a malformed request, whose reply is empty, a refusal is answered with the received count
// and a status. The outcome carries no session.
SessionRegistry::Outcome Refuse(std::int64_t received, int status, std::string description) {
  SessionRegistry::Outcome outcome;
  outcome.reply = EncodeHandshakePacket(Format("{0}\n{1}", received, status));
  outcome.description = std::move(description);
  return outcome;
}

}  // namespace

ServerSession::ServerSession(std::uint64_t id, std::span<const std::uint8_t> secret,
                             std::size_t ringSize)
    : id_(id),
      secret_(secret.begin(), secret.end()),
      encodeCipher_(GosconnProtocol::NewRC4Cipher(secret)),
      decodeCipher_(GosconnProtocol::NewRC4Cipher(secret)),
      sendCache_(ringSize) {}

void ServerSession::Decrypt(std::span<std::uint8_t> data) {
  // This count goes into the resume reply, so it must cover exactly the bytes the cipher has
  // consumed. Each received byte has to pass here once and in order, or the key stream falls out
  // of step.
  recvBytes_ += static_cast<std::int64_t>(data.size());
  decodeCipher_.XORKeyStreamInPlace(data);
}

void ServerSession::Encrypt(std::span<std::uint8_t> data) {
  encodeCipher_.XORKeyStreamInPlace(data);
  sendBytes_ += static_cast<std::int64_t>(data.size());
  // The ring takes the bytes after encryption, so a resend repeats them as they were and leaves
  // the cipher state alone.
  sendCache_.Write(data);
}

std::shared_ptr<ServerSession> SessionRegistry::Find(std::uint64_t id) const {
  auto it = sessions_.find(id);
  return it == sessions_.end() ? nullptr : it->second;
}

SessionRegistry::Outcome SessionRegistry::Handshake(std::string_view request) {
  const auto parts = Split(request, '\n');
  if (parts.size() == 2 && parts[0] == "0") return NewSession(parts[1]);
  if (parts.size() == 4) return Resume(parts[0], parts[1], parts[2], parts[3]);
  return Outcome{{}, nullptr, false, 0, "malformed handshake request"};
}

SessionRegistry::Outcome SessionRegistry::NewSession(std::string_view clientKey) {
  const auto key = Base64Decode(clientKey);
  // Zero stands for an undecodable key, one under 8 bytes, and a public key that is itself zero.
  const std::uint64_t clientPublic = key && key->size() >= 8 ? *ReadLittleEndian<std::uint64_t>(*key) : 0;
  if (clientPublic == 0) return Outcome{{}, nullptr, false, 0, "malformed new-session request"};
  // Checked before a number is taken, so a refused request uses none up. Resuming a kept session
  // is not subject to this limit.
  if (sessions_.size() >= maxSessions_) {
    return Outcome{{}, nullptr, false, 0,
                   Format("refused a new session: {0} sessions are kept, the limit", sessions_.size())};
  }
  const std::uint64_t privKey = Crypto::DH64::PrivateKey();
  // The client reaches the same secret from its own private key and the public key sent in the
  // reply; the secret itself is never put in the reply.
  const Bytes secret = GosconnProtocol::ToLeu64(Crypto::DH64::Secret(privKey, clientPublic));
  const std::uint64_t id = nextId_++;
  auto session = std::make_shared<ServerSession>(id, secret, ringSize_);
  sessions_[id] = session;
  Outcome outcome;
  outcome.reply = EncodeHandshakePacket(
      Format("{0}\n{1}", id,
             Base64Encode(GosconnProtocol::ToLeu64(Crypto::DH64::PublicKey(privKey)))));
  outcome.session = std::move(session);
  outcome.description = Format("new session {0}", id);
  return outcome;
}

SessionRegistry::Outcome SessionRegistry::Resume(std::string_view sessionText,
                                                 std::string_view countText,
                                                 std::string_view receivedText,
                                                 std::string_view proofText) {
  const auto id = ParseUInt64(sessionText);
  const auto count = ParseInt32(countText);
  const auto received = ParseInt64(receivedText);
  const auto proof = Base64Decode(proofText);
  if (!id || !count || !received || !proof) {
    return Outcome{{}, nullptr, false, 0, "malformed resume request"};
  }
  const auto session = Find(*id);
  if (!session) return Refuse(0, 404, Format("refused resume of unknown session {0} (404)", *id));

  // Built from the text as received, not from the parsed numbers, because the proof covers the
  // exact characters: "07" and "7" hash differently.
  const std::string text = Format("{0}\n{1}\n{2}\n", sessionText, countText, receivedText);
  const Bytes expected = GosconnProtocol::HMAC(GosconnProtocol::Hash(ToBytes(text)), session->secret_);
  // The count must rise with each accepted resume: after 3 was accepted, a repeated 3 is refused
  // and 4 passes.
  if (*proof != expected || *count <= session->handshakeCount_) {
    return Refuse(session->recvBytes_, 403,
                  Format("refused resume of session {0}: wrong proof or stale request (403)", *id));
  }
  // With 1000 bytes sent and 900 received by the client, 100 were missed, and the ring must still
  // hold that many. A negative result means the client claims more than was sent.
  const std::int64_t missed = session->sendBytes_ - *received;
  if (missed < 0 || static_cast<std::uint64_t>(missed) > session->sendCache_.Length()) {
    return Refuse(session->recvBytes_, 410,
                  Format("refused resume of session {0}: client missed {1} bytes (410)", *id, missed));
  }
  // Stored only once every check has passed, so a refused request does not use up its count.
  session->handshakeCount_ = *count;
  Outcome outcome;
  outcome.reply = EncodeHandshakePacket(Format("{0}\n200", session->recvBytes_));
  if (missed > 0) {
    // The length check above ensures that Read returns a value here. The bytes follow the packet
    // and are not part of its length; they are already encrypted.
    const auto resend = session->sendCache_.Read(static_cast<std::size_t>(missed));
    outcome.reply.insert(outcome.reply.end(), resend->begin(), resend->end());
  }
  // The same object is handed back, so the ciphers and byte counts carry on where the old
  // connection stopped.
  outcome.session = session;
  outcome.resumed = true;
  outcome.resent = missed;
  outcome.description =
      Format("resumed session {0}: server received {1}, client received {2}, resent {3}", *id,
             session->recvBytes_, *received, missed);
  return outcome;
}

}  // namespace Korvel::Network
