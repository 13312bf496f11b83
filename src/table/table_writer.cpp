/*
 * Writes length-prefixed strings and the file header, and joins a header to a finished body. The
 * body must be complete before WriteHeader runs, because the header carries its digest and
 * precedes it in the file.
 */
#include "table/table_writer.h"

namespace table {

void TableWriter::WriteString(std::string_view value) {
  WriteInt32(static_cast<std::int32_t>(value.size()));
  bytes_.insert(bytes_.end(), value.begin(), value.end());
}

void TableWriter::WriteHeader(std::string_view buildId, std::span<const std::uint8_t> body) {
  WriteString(kTableFileTag);
  WriteInt32(kTableFormatVersion);
  WriteString(buildId);
  WriteString(BodyDigest(body));
}

std::vector<std::uint8_t> TableFileBytes(std::span<const std::uint8_t> body,
                                         std::string_view buildId) {
  TableWriter writer;
  writer.WriteHeader(buildId, body);
  writer.WriteBytes(body);
  return writer.Take();
}

}  // namespace table
