// The sproto wire format's building blocks: reading the field list of one encoded struct
// through a bounds-checked cursor, writing one, and the zero-packing of messages. Every
// reader fails with WireError on a bounds violation instead of reading past its input.
// Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace Korvel::Sproto {

class WireError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One field of an encoded struct: an inline value, or a data chunk.
struct WireField {
  std::int64_t tag;
  std::optional<std::uint32_t> inlineValue;  // v / 2 - 1 of an even word
  std::span<const std::uint8_t> data;        // the chunk's bytes when not inline
};

// Reads the fields of the struct at the start of `bytes` without allocating: the constructor
// checks the whole field list and every chunk against the bounds and learns the struct's
// size; Next then hands out the fields in order.
class StructReader {
 public:
  explicit StructReader(std::span<const std::uint8_t> bytes);
  bool Next(WireField& field);
  // The bytes the struct spans: header, field words and data chunks.
  std::size_t Size() const { return size_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t count_ = 0;
  std::size_t word_ = 0;
  std::size_t data_ = 0;
  std::int64_t tag_ = -1;
  std::size_t size_ = 0;
};

// The fields of the struct at the start of `bytes`, and the bytes it spans.
struct WireStruct {
  std::vector<WireField> fields;
  std::size_t size = 0;
};
WireStruct ReadStruct(std::span<const std::uint8_t> bytes);

// Walks a chunk of length-prefixed elements (uint32 size, then the bytes).
class ElementReader {
 public:
  explicit ElementReader(std::span<const std::uint8_t> chunk) : chunk_(chunk) {}
  bool Next(std::span<const std::uint8_t>& element);

 private:
  std::span<const std::uint8_t> chunk_;
  std::size_t at_ = 0;
};

// Builds one struct: fields must be added in ascending tag order.
class StructWriter {
 public:
  void AddInline(int tag, std::uint32_t value);  // value <= 0x7ffe
  void AddData(int tag, const std::string& bytes);
  std::string Finish() const;

 private:
  void Skip(int tag);
  std::vector<std::uint16_t> words_;
  std::string data_;
  int lastTag_ = -1;
};

std::uint32_t ReadUint32(std::span<const std::uint8_t> bytes, std::size_t offset);
std::uint64_t ReadUint64(std::span<const std::uint8_t> bytes, std::size_t offset);
void AppendUint32(std::string& out, std::uint32_t value);
void AppendUint64(std::string& out, std::uint64_t value);

// Zero-packing: groups of 8 bytes as a bit mask and the non-zero bytes, runs of dense
// groups as 0xff, count, raw bytes.
std::string Pack(std::span<const std::uint8_t> bytes);
// Reverses Pack; the result is a multiple of 8 bytes. Throws WireError on a broken stream.
std::string Unpack(std::span<const std::uint8_t> bytes);

}  // namespace Korvel::Sproto
