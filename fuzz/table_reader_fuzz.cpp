// Fuzzes the table file reader. The input is read twice: as a whole file (the header check
// and its states), and as a body behind a header with a matching digest, so that mutations
// reach the record parser instead of stopping at the digest. A load either keeps nothing
// (a failed check, or TableError) or gives tables that write back to the same bytes and dump
// to JSON that builds the same tables again. Nothing else may escape.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "table/config.h"
#include "table/table_file.h"
#include "table/table_json.h"
#include "table/table_writer.h"

namespace {

void CheckLoad(std::span<const std::uint8_t> file) {
  table::Config::LoadResult result;
  try {
    result = table::Config::Load(file);
  } catch (const table::TableError&) {
    return;
  }
  if ((result.State == table::TableFileState::OK) != static_cast<bool>(result.Tables)) {
    std::abort();
  }
  if (!result.Tables) return;

  const auto written = table::WriteTableFile(*result.Tables);
  auto again = table::Config::Load(written);
  if (!again.Tables || table::WriteTableFile(*again.Tables) != written) std::abort();

  const std::string json = table::TablesToJson(*result.Tables);
  table::Config built;
  table::AddTablesFromJson(built, table::ParseTablesJson(json));
  if (table::TablesToJson(built) != json) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  CheckLoad(input);
  CheckLoad(table::TableFileBytes(input, table::Config::GetBuildID()));
  return 0;
}
