// The gameserver's side of the handshake: a client's request text, answered by the session
// registry. A session is agreed first, so that resume requests can name a known session.
// Input: the request text. Every answer must be empty (malformed) or one well-formed packet
// with the resend after it, and a resume may never send more than the ring holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/base64.h"
#include "network/gosconn_protocol.h"
#include "network/handshake_packet.h"
#include "network/server_session.h"

using namespace Korvel::Network;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SessionRegistry server(64);
  const auto first = server.Handshake("0\n" + Korvel::Base64Encode(GosconnProtocol::ToLeu64(5)));
  if (!first.session) std::abort();
  Bytes encrypted(100, 1);
  first.session->Encrypt(encrypted);

  const auto outcome =
      server.Handshake(std::string_view(reinterpret_cast<const char*>(data), size));
  if (outcome.reply.empty()) {
    if (outcome.session) std::abort();
    return 0;
  }
  const auto packet = PeekHandshakePacket(outcome.reply);
  if (!packet) std::abort();
  const std::size_t resent = outcome.reply.size() - packet->size;
  if (static_cast<std::int64_t>(resent) != outcome.resent || resent > 64) std::abort();
  if (outcome.resumed && outcome.session != first.session) std::abort();
  return 0;
}
