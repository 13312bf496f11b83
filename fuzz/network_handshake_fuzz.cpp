// ProcessRecvData of the client session before the handshake: the bytes are the server's
// response (and whatever follows it), split into chunks as a socket might deliver them.
// Input: byte 0 picks the pending request (even: new session, odd: resume of an agreed
// session); byte 1 is the chunk size; the rest is what the server sent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "network/gosconn_protocol.h"
#include "network/handshake_packet.h"
#include "network/server_session.h"

using namespace Korvel::Network;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const bool resume = data[0] % 2 == 1;
  const std::size_t chunk = data[1] == 0 ? size : data[1];
  Bytes lastWrite;
  int reuseFails = 0;
  GosconnProtocol protocol(64, [&](Bytes b) { lastWrite = std::move(b); return true; },
                           [&] { ++reuseFails; });
  if (resume) {
    SessionRegistry server;
    protocol.OnConnected(true);
    auto outcome = server.Handshake(PeekHandshakePacket(lastWrite)->text);
    protocol.ProcessRecvData(outcome.reply);
    if (!protocol.Handshaked()) std::abort();
    protocol.ProcessSendData(Bytes(100, 7));  // something for a resend
    protocol.OnConnected(false);
  }
  protocol.OnConnected(true);

  std::size_t offset = 2;
  std::int64_t delivered = 0;
  while (offset < size) {
    const std::size_t n = std::min(chunk, size - offset);
    const bool before = protocol.Handshaked();
    auto out = protocol.ProcessRecvData(Bytes(data + offset, data + offset + n));
    if (out) {
      if (out->empty() || out->size() > n || !protocol.Handshaked()) std::abort();
      delivered += static_cast<std::int64_t>(out->size());
    }
    if (before && !out) std::abort();  // once handshaked, every chunk yields its bytes
    offset += n;
  }
  if (protocol.recvBytes() != delivered) std::abort();
  if (reuseFails > 1 || (!resume && reuseFails != 0)) std::abort();
  return 0;
}
