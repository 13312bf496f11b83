// The sproto RPC layout over a byte stream, in C++: each message is a 2-byte big-endian
// length, then that many bytes of the packed concatenation of a header message and the body.
// A request's header carries `type` (the protocol's tag) and `session` (the client's number,
// echoed in the answer); a response's header carries only `session`.
//
// RpcCodec is immutable once made (thread-safe for reading); a FrameReader belongs to one
// stream and one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "lua/modules/sproto_message.h"
#include "lua/modules/sproto_schema.h"
#include "lua/modules/sproto_wire.h"

namespace Korvel::Sproto {

// The most bytes a frame carries (its length is 2 bytes).
constexpr std::size_t kMaxFrameSize = 0xffff;
// The largest unpacked message (header and body) a reader accepts.
constexpr std::size_t kMaxMessageSize = 64 * 1024;

// `payload` with its 2-byte length in front. Throws EncodeError when it is longer than
// kMaxFrameSize.
std::string Frame(std::string_view payload);

// Cuts a byte stream into frame payloads.
class FrameReader {
 public:
  void Append(std::span<const std::uint8_t> bytes);
  // The next complete payload, or nothing until more bytes arrive.
  std::optional<std::string> Next();
  // Bytes received and not yet handed out.
  std::size_t Buffered() const { return buffer_.size() - at_; }

 private:
  std::string buffer_;
  std::size_t at_ = 0;
};

// A decoded request or response.
struct RpcMessage {
  std::optional<std::int64_t> type;     // a request's protocol tag
  std::optional<std::int64_t> session;
  const Protocol* protocol = nullptr;   // a request's protocol, when the schema knows its tag
  Message body;
};

class RpcCodec {
 public:
  // Over `schema`, whose type `headerType` is the header; throws std::invalid_argument when
  // the schema has no such type. The schema must outlive the codec.
  explicit RpcCodec(const Schema& schema, std::string_view headerType = "package");

  // A framed request of protocol `protocol` (by name). Throws EncodeError (also for an
  // unknown protocol, or a body given to a protocol without a request type).
  std::string Request(std::string_view protocol, std::int64_t session, const Message& body) const;
  // A framed response to `protocol`'s request of `session`.
  std::string Response(std::string_view protocol, std::int64_t session, const Message& body) const;

  // Decodes a frame's payload as a request: header, then the body of its protocol's request
  // type (an empty body when the protocol has none, or the tag is unknown: protocol null).
  // Throws WireError for a malformed payload, one that unpacks past kMaxMessageSize, or a
  // header without a type.
  RpcMessage ReadRequest(std::span<const std::uint8_t> payload) const;
  // Decodes a frame's payload as the response of `protocol` (the caller knows it from the
  // session it picked). Throws WireError.
  RpcMessage ReadResponse(std::string_view protocol, std::span<const std::uint8_t> payload) const;

 private:
  std::string Framed(const Message& header, const Type* bodyType, const Message& body, std::string_view what) const;
  const Protocol& Find(std::string_view protocol) const;
  // The unpacked payload, its header, and where the body starts.
  RpcMessage ReadHeader(std::span<const std::uint8_t> payload, std::string& unpacked, std::size_t& bodyAt) const;

  const Schema& schema_;
  const Type& header_;
};

}  // namespace Korvel::Sproto
