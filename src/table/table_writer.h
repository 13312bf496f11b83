// TableWriter: writes the tagged table format, the reverse of TableReader. It appends tags
// and values to a byte buffer; `WriteRecord` frames a record with its byte count. It checks
// nothing, so tests can also write files that a reader must reject. Not thread-safe.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "table/table_format.h"

namespace table {

class TableWriter {
 public:
  // The header: file tag, format version, build id and the digest of `body`. Write it into
  // a fresh writer, then append the body's bytes (see TableFileBytes).
  void WriteHeader(std::string_view buildId, std::span<const std::uint8_t> body);

  void WriteTag(std::int32_t tag) { WriteInt32(tag); }
  void WriteTag(TableFieldType type, std::uint16_t index) { WriteInt32(MakeTag(type, index)); }
  void WriteInt32(std::int32_t value) { Store(value); }
  void WriteFloat(float value) { Store(value); }
  void WriteBool(bool value) { bytes_.push_back(value ? 1 : 0); }
  void WriteString(std::string_view value);
  template <typename Enum>
  void WriteEnum(Enum value) {
    WriteInt32(static_cast<std::int32_t>(value));
  }
  // A byte count, then whatever `fill(writer)` appends; the count is patched in afterwards.
  template <typename Filler>
  void WriteRecord(Filler&& fill) {
    std::size_t start = bytes_.size();
    WriteInt32(0);
    fill(*this);
    auto size = static_cast<std::int32_t>(bytes_.size() - start - 4);
    std::memcpy(bytes_.data() + start, &size, sizeof size);
  }
  void WriteBytes(std::span<const std::uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  }

  std::vector<std::uint8_t>& Bytes() { return bytes_; }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  std::vector<std::uint8_t> Take() { return std::move(bytes_); }

 private:
  template <typename T>
  void Store(T value) {
    const std::size_t at = bytes_.size();
    bytes_.resize(at + sizeof value);
    std::memcpy(bytes_.data() + at, &value, sizeof value);
  }

  std::vector<std::uint8_t> bytes_;
};

// A whole file: a header with a correct digest for `body`, then `body`.
std::vector<std::uint8_t> TableFileBytes(std::span<const std::uint8_t> body,
                                         std::string_view buildId);

}  // namespace table
