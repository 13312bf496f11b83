/*
 * Reads and writes the struct layout and its packing. A struct is a 16-bit word count, the words,
 * then the data chunks: an odd word skips tags, zero means the value is the next chunk, and other
 * even words hold a small value. StructReader and StructWriter mirror each other on this,
 * ElementReader splits a chunk into length-prefixed parts, and Pack and Unpack squeeze out zero
 * bytes. Chunks are handed out as views into the input, which must outlive them; malformed input
 * raises WireError.
 */
#include "lua/modules/sproto_wire.h"

#include <bit>
#include <cstring>

#include "base/little_endian.h"

namespace Korvel::Sproto {

namespace {

std::uint16_t ReadUint16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  if (const auto value = ReadLittleEndian<std::uint16_t>(bytes, offset)) return *value;
  throw WireError("truncated field word");
}

}  // namespace

std::uint32_t ReadUint32(std::span<const std::uint8_t> bytes, std::size_t offset) {
  if (const auto value = ReadLittleEndian<std::uint32_t>(bytes, offset)) return *value;
  throw WireError("truncated 32-bit value");
}

std::uint64_t ReadUint64(std::span<const std::uint8_t> bytes, std::size_t offset) {
  if (const auto value = ReadLittleEndian<std::uint64_t>(bytes, offset)) return *value;
  throw WireError("truncated 64-bit value");
}

void AppendUint32(std::string& out, std::uint32_t value) { AppendLittleEndian(out, value); }

void AppendUint64(std::string& out, std::uint64_t value) { AppendLittleEndian(out, value); }

// Walks all chunks up front, so Next can slice without checks of its own and the struct's full
// size is known before a field is read. Bytes after the struct are allowed, which lets a body
// follow a header.
StructReader::StructReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {
  count_ = ReadUint16(bytes, 0);
  data_ = 2 + 2 * count_;
  if (data_ > bytes.size()) throw WireError("truncated field list");
  std::size_t end = data_;
  for (std::size_t i = 0; i < count_; ++i) {
    if (ReadUint16(bytes, 2 + 2 * i) != 0) continue;
    const std::uint32_t size = ReadUint32(bytes, end);
    // The length read has shown that 4 bytes are there, so the subtraction cannot wrap.
    if (bytes.size() - end - 4 < size) throw WireError("truncated data chunk");
    end += 4 + static_cast<std::size_t>(size);
  }
  size_ = end;
}

bool StructReader::Next(WireField& field) {
  while (word_ < count_) {
    const std::uint16_t word = ReadUint16(bytes_, 2 + 2 * word_++);
    ++tag_;
    if (word & 1) {
      // With the increment above, word 5 after tag 1 moves to 4, and the next field gets tag 5.
      tag_ += word / 2;
      continue;
    }
    field.tag = tag_;
    if (word == 0) {
      const std::uint32_t size = ReadUint32(bytes_, data_);
      // The caller may pass the same field again, as ReadStruct does, so an old inline value has
      // to go.
      field.inlineValue.reset();
      field.data = bytes_.subspan(data_ + 4, size);
      data_ += 4 + static_cast<std::size_t>(size);
    } else {
      field.inlineValue = static_cast<std::uint32_t>(word / 2 - 1);
      field.data = {};
    }
    return true;
  }
  return false;
}

WireStruct ReadStruct(std::span<const std::uint8_t> bytes) {
  WireStruct result;
  StructReader reader(bytes);
  WireField field{};
  while (reader.Next(field)) result.fields.push_back(field);
  result.size = reader.Size();
  return result;
}

bool ElementReader::Next(std::span<const std::uint8_t>& element) {
  if (at_ >= chunk_.size()) return false;
  const std::uint32_t size = ReadUint32(chunk_, at_);
  at_ += 4;
  if (chunk_.size() - at_ < size) throw WireError("truncated element");
  element = chunk_.subspan(at_, size);
  at_ += size;
  return true;
}

void StructWriter::Skip(int tag) {
  if (tag <= lastTag_) throw WireError("fields out of order");
  if (tag > lastTag_ + 1) {
    // Going from tag 1 to 5 leaves 3 tags out and writes word 5.
    words_.push_back(static_cast<std::uint16_t>((tag - lastTag_ - 1) * 2 - 1));
  }
  lastTag_ = tag;
}

void StructWriter::AddInline(int tag, std::uint32_t value) {
  Skip(tag);
  // Adding 1 keeps value 0 apart from the zero word that announces a chunk; 3 is stored as 8.
  // Values must not exceed 32766, as 32767 would wrap to 0.
  words_.push_back(static_cast<std::uint16_t>((value + 1) * 2));
}

void StructWriter::AddData(int tag, const std::string& bytes) {
  Skip(tag);
  words_.push_back(0);
  // The reader pairs chunks with zero words by order alone, so both must be appended together.
  AppendUint32(data_, static_cast<std::uint32_t>(bytes.size()));
  data_ += bytes;
}

std::string StructWriter::Finish() const {
  std::string out;
  out.reserve(2 + 2 * words_.size() + data_.size());
  out.push_back(static_cast<char>(words_.size() & 0xff));
  out.push_back(static_cast<char>(words_.size() >> 8));
  for (std::uint16_t word : words_) {
    out.push_back(static_cast<char>(word & 0xff));
    out.push_back(static_cast<char>(word >> 8));
  }
  out += data_;
  return out;
}

std::string Pack(std::span<const std::uint8_t> bytes) {
  // At most a tag byte per group of 8, plus one run header.
  std::string out((bytes.size() + 7) / 8 * 9 + 2, '\0');
  auto* write = reinterpret_cast<std::uint8_t*>(out.data());
  std::uint8_t* runHeader = nullptr;  // the open run's 0xff byte
  int runGroups = 0;
  auto closeRun = [&] {
    // Stored less one, so that 256 groups fit in a byte.
    if (runGroups > 0) runHeader[1] = static_cast<std::uint8_t>(runGroups - 1);
    runGroups = 0;
  };
  for (std::size_t offset = 0; offset < bytes.size(); offset += 8) {
    // Zero fill pads a short last group: 01 00 02 packs to 05 01 02 and unpacks to 8 bytes, the
    // rest zeros.
    std::uint8_t group[8] = {};
    const std::size_t size = bytes.size() - offset < 8 ? bytes.size() - offset : 8;
    std::memcpy(group, bytes.data() + offset, size);
    int nonZero = 0;
    for (std::uint8_t b : group) nonZero += b != 0;
    // Dense groups join an open run; a full group starts one.
    if ((runGroups > 0 && nonZero >= 6) || nonZero == 8) {
      if (runGroups == 0) {
        runHeader = write;
        *write++ = 0xff;
        *write++ = 0;
      }
      std::memcpy(write, group, 8);
      write += 8;
      if (++runGroups == 256) closeRun();
      continue;
    }
    closeRun();
    std::uint8_t* tag = write++;
    std::uint8_t mask = 0;
    for (int i = 0; i < 8; ++i) {
      if (group[i] != 0) {
        mask |= static_cast<std::uint8_t>(1u << i);
        *write++ = group[i];
      }
    }
    *tag = mask;
  }
  closeRun();
  out.resize(static_cast<std::size_t>(write - reinterpret_cast<std::uint8_t*>(out.data())));
  return out;
}

std::string Unpack(std::span<const std::uint8_t> bytes) {
  // A first pass checks the stream and sizes the result.
  std::size_t total = 0;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::uint8_t header = bytes[at++];
    std::size_t need = 0;
    if (header == 0xff) {
      if (at >= bytes.size()) throw WireError("Invalid unpack stream");
      need = (static_cast<std::size_t>(bytes[at++]) + 1) * 8;
    } else {
      need = static_cast<std::size_t>(std::popcount(header));
      total += 8;
    }
    if (bytes.size() - at < need) throw WireError("Invalid unpack stream");
    if (header == 0xff) total += need;
    at += need;
  }
  std::string out(total, '\0');
  auto* write = reinterpret_cast<std::uint8_t*>(out.data());
  // The first pass has covered every read below, so this loop has no bounds tests.
  for (std::size_t at = 0; at < bytes.size();) {
    const std::uint8_t header = bytes[at++];
    if (header == 0xff) {
      const std::size_t size = (static_cast<std::size_t>(bytes[at++]) + 1) * 8;
      std::memcpy(write, bytes.data() + at, size);
      write += size;
      at += size;
      continue;
    }
    for (int i = 0; i < 8; ++i, ++write) {
      // Clear bits leave the zeros the string was made with.
      if (header & (1u << i)) *write = bytes[at++];
    }
  }
  return out;
}

}  // namespace Korvel::Sproto
