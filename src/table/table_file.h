// Writing a whole table set as a table file: the header for the build id, then one entry per
// row, table by table in table-number order and rows in list order. Every scalar field is
// written, so a reader gets back the same records whatever their defaults.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "table/config.h"

namespace table {

std::vector<std::uint8_t> WriteTableFile(const Config& tables,
                                         std::string_view buildId = Config::GetBuildID());

// The body alone (no header), for tests that frame or damage it themselves.
std::vector<std::uint8_t> WriteTableBody(const Config& tables);

}  // namespace table
