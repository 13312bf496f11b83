// The sproto wire rules for typed values, shared by the Lua codec (sproto_codec.h) and the C++
// message codec (sproto_message.h): how a struct's field words and chunks are laid out, how
// integers, doubles and arrays of them are written, and which encodings of a field a decoder
// accepts. Encoders fail with EncodeError, decoders with WireError. Pure functions; thread-safe.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "lua/modules/sproto_schema.h"
#include "lua/modules/sproto_wire.h"

namespace Korvel::Sproto {

class EncodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Nesting deeper than this, in a value to encode or a message to decode, is refused.
constexpr int kMaxDepth = 64;
// The largest encoded message.
constexpr std::size_t kMaxEncodedSize = 16u << 20;
constexpr std::int64_t kMaxInline = 0x7ffe;

inline bool FitsInt32(std::int64_t value) { return value >= INT32_MIN && value <= INT32_MAX; }

// An integer(N) field's number as the integer it travels as; nothing when out of range.
inline std::optional<std::int64_t> ScaleDecimal(double number, std::int64_t scale) {
  const double scaled = std::round(number * static_cast<double>(scale));
  if (!(scaled >= -9.2e18 && scaled <= 9.2e18)) return std::nullopt;
  return static_cast<std::int64_t>(scaled);
}

// Fails once `out` would grow past kMaxEncodedSize with `bytes` more.
inline void Grow(const std::string& out, std::size_t bytes) {
  if (out.size() + bytes > kMaxEncodedSize) throw EncodeError("the encoded message is larger than 16 MiB");
}

// A data chunk: BeginChunk reserves its size, EndChunk fills it in from what was appended.
inline std::size_t BeginChunk(std::string& out) {
  Grow(out, 4);
  out.append(4, '\0');
  return out.size();
}
inline void EndChunk(std::string& out, std::size_t start) {
  const auto size = static_cast<std::uint32_t>(out.size() - start);
  for (int i = 0; i < 4; ++i) out[start - 4 + i] = static_cast<char>((size >> (8 * i)) & 0xff);
}

inline void AppendInteger(std::string& out, std::int64_t value, bool wide) {
  if (wide) AppendUint64(out, static_cast<std::uint64_t>(value));
  else AppendUint32(out, static_cast<std::uint32_t>(static_cast<std::int32_t>(value)));
}

inline void AppendDouble(std::string& out, double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  AppendUint64(out, bits);
}

// An integer field: its inline word, or 0 after appending its 4- or 8-byte chunk.
inline std::uint16_t IntegerField(std::string& out, std::int64_t value) {
  if (value >= 0 && value <= kMaxInline) return static_cast<std::uint16_t>((value + 1) * 2);
  const std::size_t chunk = BeginChunk(out);
  Grow(out, 8);
  AppendInteger(out, value, !FitsInt32(value));
  EndChunk(out, chunk);
  return 0;
}

inline std::uint16_t DoubleField(std::string& out, double value) {
  const std::size_t chunk = BeginChunk(out);
  Grow(out, 8);
  AppendDouble(out, value);
  EndChunk(out, chunk);
  return 0;
}

inline std::uint16_t StringField(std::string& out, const char* data, std::size_t size) {
  const std::size_t chunk = BeginChunk(out);
  Grow(out, size);
  out.append(data, size);
  EndChunk(out, chunk);
  return 0;
}

inline std::uint16_t BooleanWord(bool value) { return value ? 4 : 2; }

// Writes one struct of `type` at the end of `out`: its field count, field words (with skip
// words over missing tags) and the chunks `field(f)` appends. `field` returns f's word (0
// when it appended a chunk), or nothing for an absent field.
template <typename FieldFunction>
void WriteStruct(std::string& out, const Type& type, FieldFunction&& field) {
  const auto skipWords = [](std::int64_t missing) { return static_cast<std::size_t>((missing + 0x7fff) / 0x8000); };
  std::size_t maxWords = 0;
  std::int64_t last = -1;
  for (const Field& f : type.fields) {
    maxWords += 1 + skipWords(f.tag - last - 1);
    last = f.tag;
  }
  if (maxWords > 0xffff) throw EncodeError(type.name + " has too many fields");
  const std::size_t header = out.size();
  out.append(2 + 2 * maxWords, '\0');
  const auto put = [&out, header](std::size_t index, std::uint16_t word) {
    out[header + 2 + 2 * index] = static_cast<char>(word & 0xff);
    out[header + 3 + 2 * index] = static_cast<char>(word >> 8);
  };
  std::size_t words = 0;
  last = -1;
  for (const Field& f : type.fields) {
    const std::optional<std::uint16_t> word = field(f);
    if (!word) continue;
    for (std::int64_t missing = f.tag - last - 1; missing > 0;) {
      const std::int64_t skip = missing < 0x8000 ? missing : 0x8000;
      put(words++, static_cast<std::uint16_t>(skip * 2 - 1));
      missing -= skip;
    }
    put(words++, *word);
    last = f.tag;
  }
  out[header] = static_cast<char>(words & 0xff);
  out[header + 1] = static_cast<char>(words >> 8);
  out.erase(header + 2 + 2 * words, 2 * (maxWords - words));
}

// Calls field(f, wire) for each field of the struct of `type` at the start of `bytes` that
// the type knows, in wire order; returns the bytes the struct spans. `depth` is the struct's
// nesting, refused past kMaxDepth.
template <typename FieldFunction>
std::size_t ReadFields(const Type& type, std::span<const std::uint8_t> bytes, int depth, FieldFunction&& field) {
  if (depth > kMaxDepth) throw WireError("nested too deep");
  StructReader reader(bytes);
  WireField wire{};
  while (reader.Next(wire)) {
    if (const Field* known = type.FieldByTag(wire.tag)) field(*known, wire);
  }
  return reader.Size();
}

inline std::int64_t ReadInteger(std::span<const std::uint8_t> data, std::size_t at, std::size_t width) {
  if (width == 4) return static_cast<std::int32_t>(ReadUint32(data, at));
  return static_cast<std::int64_t>(ReadUint64(data, at));
}

inline double ReadDouble(std::span<const std::uint8_t> data, std::size_t at) {
  const std::uint64_t bits = ReadUint64(data, at);
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The accepted encodings of one non-array field; each throws WireError for any other.
inline std::int64_t DecodeInteger(const WireField& wire) {
  if (wire.inlineValue) return *wire.inlineValue;
  if (wire.data.size() == 4 || wire.data.size() == 8) return ReadInteger(wire.data, 0, wire.data.size());
  throw WireError("bad integer size");
}
inline bool DecodeBoolean(const WireField& wire) {
  if (!wire.inlineValue) throw WireError("boolean is not inline");
  return *wire.inlineValue != 0;
}
inline double DecodeDouble(const WireField& wire) {
  if (wire.inlineValue || wire.data.size() != 8) throw WireError("bad double");
  return ReadDouble(wire.data, 0);
}
inline std::span<const std::uint8_t> DecodeChunk(const WireField& wire, const char* what) {
  if (wire.inlineValue) throw WireError(std::string(what) + " is inline");
  return wire.data;
}

// The element width of a non-empty integer or double array chunk (its first byte), checked
// against the chunk's size.
inline std::size_t ArrayWidth(const Field& field, std::span<const std::uint8_t> chunk) {
  const std::size_t width = chunk[0];
  const bool ok = field.type == FieldType::Double ? width == 8 : width == 4 || width == 8;
  if (!ok || (chunk.size() - 1) % width != 0) throw WireError("bad array width");
  return width;
}

}  // namespace Korvel::Sproto
