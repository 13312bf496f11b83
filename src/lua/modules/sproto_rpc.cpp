/*
 * Builds and reads RPC messages in three layers: header and body are encoded back to back, packed,
 * then given a length prefix. Framed is the common end of Request and Response; ReadHeader undoes
 * the packing for ReadRequest and ReadResponse, which then decode the body from the offset where
 * the header ended. FrameReader works only on the length layer, so its payloads go to the read
 * methods still packed.
 */
#include "lua/modules/sproto_rpc.h"

#include <stdexcept>

namespace Korvel::Sproto {
namespace {

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

const Type& HeaderType(const Schema& schema, std::string_view name) {
  const Type* type = schema.FindType(name);
  if (!type) throw std::invalid_argument("the schema has no header type " + std::string(name));
  return *type;
}

}  // namespace

std::string Frame(std::string_view payload) {
  // A length up to 65535 fits the two bytes below; 300 goes out as 0x01 0x2c.
  if (payload.size() > kMaxFrameSize) {
    throw EncodeError("a message of " + std::to_string(payload.size()) + " bytes does not fit in a frame");
  }
  std::string out;
  out.reserve(2 + payload.size());
  out.push_back(static_cast<char>(payload.size() >> 8));
  out.push_back(static_cast<char>(payload.size() & 0xff));
  out += payload;
  return out;
}

void FrameReader::Append(std::span<const std::uint8_t> bytes) {
  if (at_ > 0 && at_ == buffer_.size()) {
    buffer_.clear();
    at_ = 0;
  }
  buffer_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::optional<std::string> FrameReader::Next() {
  if (buffer_.size() - at_ < 2) return std::nullopt;
  const std::size_t size = (static_cast<std::size_t>(static_cast<std::uint8_t>(buffer_[at_])) << 8) |
                           static_cast<std::uint8_t>(buffer_[at_ + 1]);
  // Returning before at_ moves means the length is read again next time: after 00 03 and two
  // payload bytes, 2 is less than 3, so nothing is handed out.
  if (buffer_.size() - at_ - 2 < size) return std::nullopt;
  std::string payload = buffer_.substr(at_ + 2, size);
  at_ += 2 + size;
  // Drop what was handed out once it is most of the buffer, so a long stream stays small.
  if (at_ > 4096 && at_ * 2 > buffer_.size()) {
    // Fewer bytes remain than are dropped here, so the move costs less than what was already read.
    buffer_.erase(0, at_);
    at_ = 0;
  }
  return payload;
}

RpcCodec::RpcCodec(const Schema& schema, std::string_view headerType)
    : schema_(schema), header_(HeaderType(schema, headerType)) {}

const Protocol& RpcCodec::Find(std::string_view protocol) const {
  const Protocol* found = schema_.FindProtocol(protocol);
  if (!found) throw EncodeError("unknown protocol " + std::string(protocol));
  return *found;
}

std::string RpcCodec::Framed(const Message& header, const Type* bodyType, const Message& body,
                             std::string_view what) const {
  std::string plain = Encode(header_, header);
  if (bodyType) {
    Encode(*bodyType, body, plain);
  } else if (!body.Empty()) {
    // A body that no type can encode is refused rather than silently dropped; an empty one passes.
    throw EncodeError(std::string(what) + " has no body type");
  }
  return Frame(Pack(Bytes(plain)));
}

std::string RpcCodec::Request(std::string_view protocol, std::int64_t session, const Message& body) const {
  const Protocol& found = Find(protocol);
  Message header;
  header["type"] = static_cast<std::int64_t>(found.tag);
  header["session"] = session;
  return Framed(header, found.request, body, "the request of " + found.name);
}

std::string RpcCodec::Response(std::string_view protocol, std::int64_t session, const Message& body) const {
  const Protocol& found = Find(protocol);
  Message header;
  header["session"] = session;
  return Framed(header, found.response, body, "the response of " + found.name);
}

// Leaves the unpacked bytes with the caller, because the body is decoded from that string at
// bodyAt.
RpcMessage RpcCodec::ReadHeader(std::span<const std::uint8_t> payload, std::string& unpacked,
                                std::size_t& bodyAt) const {
  unpacked = Unpack(payload);
  // One zero byte unpacks to 8, so a 65535-byte payload could grow to 524280 bytes.
  if (unpacked.size() > kMaxMessageSize) {
    throw WireError("the message unpacks to " + std::to_string(unpacked.size()) + " bytes, more than " +
                    std::to_string(kMaxMessageSize));
  }
  RpcMessage message;
  const Message header = Decode(header_, Bytes(unpacked), &bodyAt);
  if (const auto* type = FieldOf<std::int64_t>(header, "type")) message.type = *type;
  if (const auto* session = FieldOf<std::int64_t>(header, "session")) message.session = *session;
  return message;
}

RpcMessage RpcCodec::ReadRequest(std::span<const std::uint8_t> payload) const {
  std::string unpacked;
  std::size_t bodyAt = 0;
  RpcMessage message = ReadHeader(payload, unpacked, bodyAt);
  if (!message.type) throw WireError("a request without a type");
  // Without the range test the cast could turn 4294967297 into 1 and pick protocol 1.
  if (*message.type >= INT32_MIN && *message.type <= INT32_MAX) {
    message.protocol = schema_.FindProtocol(static_cast<int>(*message.type));
  }
  // An unknown tag is not an error here: the caller gets a null protocol, an empty body and the
  // session, if one was sent.
  if (message.protocol && message.protocol->request) {
    message.body = Decode(*message.protocol->request, Bytes(unpacked).subspan(bodyAt));
  }
  return message;
}

RpcMessage RpcCodec::ReadResponse(std::string_view protocol, std::span<const std::uint8_t> payload) const {
  const Protocol* found = schema_.FindProtocol(protocol);
  // Thrown as WireError here, where Find would throw EncodeError.
  if (!found) throw WireError("unknown protocol " + std::string(protocol));
  std::string unpacked;
  std::size_t bodyAt = 0;
  RpcMessage message = ReadHeader(payload, unpacked, bodyAt);
  message.protocol = found;
  if (found->response) message.body = Decode(*found->response, Bytes(unpacked).subspan(bodyAt));
  return message;
}

}  // namespace Korvel::Sproto
