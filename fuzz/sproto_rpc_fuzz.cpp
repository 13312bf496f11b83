// The C++ sproto codec on arbitrary bytes, as the demo game server reads a client's frames:
// the input cut into frames, each decoded as a request (header, then the body of its
// protocol, with every kind of field reachable). Only WireError may come back; a decoded body
// must re-encode, and its re-encoding decode and encode to the same bytes again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "lua/modules/sproto_compiler.h"
#include "lua/modules/sproto_message.h"
#include "lua/modules/sproto_rpc.h"

namespace {

using namespace Korvel::Sproto;

// Every field kind but decimals, whose float form does not re-encode bit for bit.
constexpr const char* kSchema = R"(
  .package { type 0 : integer session 1 : integer }
  .Person { name 0 : string age 1 : integer children 2 : *Person }
  .Pair { key 0 : string value 1 : integer }
  .All { i 0 : integer b 1 : boolean s 2 : string bin 3 : binary d 4 : double person 5 : Person
         is 6 : *integer bs 7 : *boolean ss 8 : *string ds 9 : *double people 10 : *Person
         byname 11 : *Person(name) dict 12 : *Pair() far 300 : integer }
  all 1 { request All response All }
  person 2 { request Person }
  ping 3 {}
)";

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

const RpcCodec& Codec() {
  static const std::string binary = CompileSchema(kSchema);
  static const auto schema = Schema::Read(Bytes(binary));
  static const RpcCodec codec(*schema);
  return codec;
}

void OnePayload(std::span<const std::uint8_t> payload) {
  RpcMessage message;
  try {
    message = Codec().ReadRequest(payload);
  } catch (const WireError&) {
    return;
  }
  if (!message.protocol || !message.protocol->request) return;
  const Type& type = *message.protocol->request;
  const std::string once = Encode(type, message.body);
  const std::string twice = Encode(type, Decode(type, Bytes(once)));
  if (once != twice) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The whole input as one payload, and as a stream of frames.
  OnePayload({data, size});
  FrameReader reader;
  reader.Append({data, size});
  while (auto frame = reader.Next()) OnePayload(Bytes(*frame));
  return 0;
}
