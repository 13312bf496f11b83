/*
 * Reads length-prefixed strings and checks a table file's header through the bounds-checked
 * cursor. ReadHeader takes the fields in file order, then compares the stored digest with one
 * computed over the bytes that follow. The file writer fills that field through the same
 * BodyDigest, so both sides agree on its form.
 */
#include "table/table_reader.h"

#include "base/hex.h"
#include "crypto/digest.h"

namespace table {

void TableReader::ThrowOutOfBound() { throw TableError(std::string(kOutOfBoundMessage)); }

std::string TableReader::ReadString() {
  std::int32_t size = ReadInt32();
  // Take tests only the upper bound, so a negative size would pass it and move the position
  // backwards.
  if (size < 0) ThrowOutOfBound();
  const auto* bytes = Take(size);
  return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
}

TableFileState TableReader::ReadHeader(std::optional<std::string_view> expectedBuildId) {
  if (ReadString() != kTableFileTag) return TableFileState::InvalidTag;
  if (ReadInt32() != kTableFormatVersion) return TableFileState::InvalidVersion;
  std::string buildId = ReadString();
  // The build id is read even when none is expected, since the digest field comes after it.
  if (expectedBuildId && buildId != *expectedBuildId) return TableFileState::InvalidType;
  std::string digest = ReadString();
  // The digest covers the rest of the file; the position stays just after the digest field.
  auto rest = stream_.Bytes().subspan(static_cast<std::size_t>(stream_.Position()));
  if (digest != BodyDigest(rest)) return TableFileState::InvalidData;
  return TableFileState::OK;
}

std::string BodyDigest(std::span<const std::uint8_t> body) {
  return Korvel::ToHex(Korvel::Crypto::ComputeDigest(Korvel::Crypto::DigestAlgorithm::MD5, body));
}

std::string_view ToString(TableFileState state) {
  switch (state) {
    case TableFileState::OK: return "OK";
    case TableFileState::InvalidTag: return "InvalidTag";
    case TableFileState::InvalidVersion: return "InvalidVersion";
    case TableFileState::InvalidType: return "InvalidType";
    case TableFileState::InvalidData: return "InvalidData";
  }
  return "Unknown";
}

}  // namespace table
