// Fuzzes `korvel tables build`'s reading of JSON table documents: any text either raises
// TableJsonError or builds tables whose dump builds the same tables again (dump of build is
// a fixed point). Nothing else may escape.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "table/config.h"
#include "table/table_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  table::Config tables;
  try {
    table::AddTablesFromJson(
        tables, table::ParseTablesJson({reinterpret_cast<const char*>(data), size}));
  } catch (const table::TableJsonError&) {
    return 0;
  }
  const std::string json = table::TablesToJson(tables);
  table::Config again;
  table::AddTablesFromJson(again, table::ParseTablesJson(json));
  if (table::TablesToJson(again) != json) std::abort();
  return 0;
}
