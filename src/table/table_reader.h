// TableReader: reads the tagged table format from an in-memory byte stream through a
// bounds-checked cursor. A reader may read up to the end of its region: the whole stream
// for the top-level reader, the end of the record for a nested one. Every value read checks
// that it ends inside the region (and the stream) and throws TableError("Out of struct
// bound") when it does not. Not thread-safe; a stream serves one load at a time.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "base/little_endian.h"
#include "table/table_format.h"

namespace table {

// The bytes and the read position, shared by a reader and the readers of its nested
// records. The bytes must outlive the stream.
class TableStream {
 public:
  explicit TableStream(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::span<const std::uint8_t> Bytes() const { return bytes_; }
  std::int64_t Length() const { return static_cast<std::int64_t>(bytes_.size()); }
  std::int64_t Position() const { return position_; }
  void SetPosition(std::int64_t position) { position_ = position; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::int64_t position_ = 0;
};

class TableReader {
 public:
  // A reader whose region is the whole stream.
  explicit TableReader(TableStream& stream) : stream_(stream), end_(stream.Length()) {}

  // Reads and checks the header: the file tag "TT", the format version 4, the build id
  // (compared only when `expectedBuildId` is given) and the lowercase hexadecimal MD5 of
  // every byte after the digest field. Stops at the first failing test. Leaves the position
  // just after the digest field when every field could be read; a header cut short throws.
  TableFileState ReadHeader(std::optional<std::string_view> expectedBuildId = std::nullopt);

  // The next tag, or kEndTag when fewer than four bytes remain before the region's end.
  std::int32_t ReadTag() {
    if (end_ - stream_.Position() < 4) return kEndTag;
    return ReadInt32();
  }

  std::int32_t ReadInt32() { return Load<std::int32_t>(Take(4)); }
  float ReadFloat() { return Load<float>(Take(4)); }
  bool ReadBool() { return *Take(1) != 0; }
  // A byte count, then that many bytes taken as they stand (no escapes are converted).
  std::string ReadString();
  template <typename Enum>
  Enum ReadEnum() {
    return static_cast<Enum>(ReadInt32());
  }

  // Reads a record: its byte count (read from the stream, past the region's end if need
  // be), then `fill(reader, record)` over a nested reader whose region ends with the record.
  // A negative count, or a record that would end past this region or the stream, is out of
  // bound. The parent goes on from wherever the nested reader stopped.
  template <typename Record, typename Filler>
  Record ReadRecord(Filler&& fill) {
    Record record{};
    ReadRecordInto(record, std::forward<Filler>(fill));
    return record;
  }
  // The same, filling a record the caller has already made with its defaults.
  template <typename Record, typename Filler>
  void ReadRecordInto(Record& record, Filler&& fill) {
    std::int32_t size = Load<std::int32_t>(TakeFromStream(4));
    std::int64_t position = stream_.Position();
    if (size < 0 || size > end_ - position || size > stream_.Length() - position) {
      ThrowOutOfBound();
    }
    TableReader nested(stream_, position + size);
    fill(nested, record);
  }

  std::int64_t Position() const { return stream_.Position(); }
  std::int64_t End() const { return end_; }

 private:
  TableReader(TableStream& stream, std::int64_t end) : stream_(stream), end_(end) {}

  // The next `count` bytes, which must end inside the region and the stream.
  const std::uint8_t* Take(std::int64_t count) {
    std::int64_t position = stream_.Position();
    if (count > end_ - position || count > stream_.Length() - position) ThrowOutOfBound();
    stream_.SetPosition(position + count);
    return stream_.Bytes().data() + position;
  }
  const std::uint8_t* TakeFromStream(std::int64_t count) {
    std::int64_t position = stream_.Position();
    if (count > stream_.Length() - position) ThrowOutOfBound();
    stream_.SetPosition(position + count);
    return stream_.Bytes().data() + position;
  }
  [[noreturn]] static void ThrowOutOfBound();

  // Four little-endian bytes, already taken from the region.
  template <typename T>
  static T Load(const std::uint8_t* bytes) {
    static_assert(sizeof(T) == 4);
    return std::bit_cast<T>(*Korvel::ReadLittleEndian<std::uint32_t>({bytes, 4}));
  }

  TableStream& stream_;
  std::int64_t end_;
};

}  // namespace table
