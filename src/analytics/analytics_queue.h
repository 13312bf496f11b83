// AnalyticsQueue: the analytics records waiting for the server, kept in a file so that none is
// lost when the network is down or the process is killed. The file holds one JSON object per
// line: first {"nextId": N}, then the records in order, each with its own "id". A record is
// appended and flushed as it is made; acknowledged records are dropped by writing the file
// anew (temporary file, flush, rename), so once the server has acknowledged a record it is
// never sent again. A last line cut off by a crash is skipped when the file is read. Ids grow
// for the life of the file. Not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

namespace Korvel {

class AnalyticsQueue {
 public:
  using Json = nlohmann::ordered_json;

  // A queue held in memory only.
  AnalyticsQueue() = default;
  // Opens `file` (made, with its folder, when missing) and reads the records it holds. Throws
  // std::runtime_error naming the file when it cannot be read or appended to.
  explicit AnalyticsQueue(std::filesystem::path file);

  // Gives `record` (a JSON object) the next id, stores it and returns the id. A record the
  // file cannot take (a full disk) is kept in memory and reported on the console.
  std::int64_t Append(Json record);
  // The oldest records, at most `count`, in order.
  std::vector<Json> Front(std::size_t count) const;
  std::size_t Size() const { return records_.size(); }
  bool Empty() const { return records_.empty(); }
  // Drops the records with these ids and writes the file anew. Throws std::runtime_error when
  // the file cannot be written; the records stay dropped in memory.
  void Acknowledge(const std::vector<std::int64_t>& ids);

  // The file, or empty for a queue in memory.
  const std::filesystem::path& File() const { return file_; }
  std::int64_t NextId() const { return nextId_; }

 private:
  void OpenForAppending();

  std::filesystem::path file_;
  std::deque<Json> records_;
  std::int64_t nextId_ = 1;
  std::unique_ptr<std::ofstream> out_;
};

}  // namespace Korvel
