// Shared fixtures of the table tests: byte helpers and a table log target that records lines.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "table/config.h"
#include "table/table_writer.h"

namespace table::testing {

using Bytes = std::vector<std::uint8_t>;

// Records every line written to a table log.
struct LogRecorder {
  std::vector<std::pair<TableLogLevel, std::string>> lines;
  void AttachTo(const Config& tables) {
    const_cast<Config&>(tables).TableLogger.AddTarget(
        [this](TableLogLevel level, const std::string& text) { lines.emplace_back(level, text); });
  }
};

// A body entry of table `number` whose record holds what `fill` writes.
template <typename Fill>
void WriteEntry(TableWriter& body, std::int32_t number, Fill&& fill) {
  body.WriteTag(kTableEntryTagBase + number);
  body.WriteRecord(fill);
}

inline Bytes FileWithBody(const Bytes& body, std::string_view buildId = Config::GetBuildID()) {
  return TableFileBytes(body, buildId);
}

}  // namespace table::testing
