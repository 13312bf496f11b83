/*
 * Turns a table set into bytes: every row becomes an entry tag followed by its record, and the
 * finished body goes to TableFileBytes with the build id.
 */
#include "table/table_file.h"

#include "table/record_io.h"
#include "table/table_schema.h"
#include "table/table_writer.h"

namespace table {

std::vector<std::uint8_t> WriteTableBody(const Config& tables) {
  TableWriter writer;
  ForEachTable([&](auto number) {
    using Info = TableInfo<number>;
    for (const auto& record : tables.*Info::List) {
      // Repeated for each row: every row of table 3 opens with 0xA0003.
      writer.WriteTag(kTableEntryTagBase + static_cast<std::int32_t>(number));
      writer.WriteRecord([&](TableWriter& nested) { WriteRecordFields(nested, record); });
    }
  });
  return writer.Take();
}

std::vector<std::uint8_t> WriteTableFile(const Config& tables, std::string_view buildId) {
  return TableFileBytes(WriteTableBody(tables), buildId);
}

}  // namespace table
