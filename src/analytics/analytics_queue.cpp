/*
 * Mirrors a list of JSON records between memory and a file. The constructor replays the file line
 * by line and then rewrites it through Acknowledge, which also opens the append stream that Append
 * relies on. Append adds one line at the end, while Acknowledge replaces the whole file and
 * reopens the stream on the new one. A queue without a path has no stream either, and the same
 * methods then work on memory alone.
 */
#include "analytics/analytics_queue.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>

#include "core/log.h"
#include "engine/file_writer.h"
#include "engine/json_reader.h"

namespace Korvel {
namespace {

constexpr const char* kNextId = "nextId";

}  // namespace

AnalyticsQueue::AnalyticsQueue(std::filesystem::path file) : file_(std::move(file)) {
  std::error_code error;
  if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), error);
  if (std::filesystem::exists(file_, error)) {
    std::ifstream in(file_, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the analytics queue " + file_.string());
    std::string line;
    std::size_t number = 0, skipped = 0;
    while (std::getline(in, line)) {
      ++number;
      if (line.empty()) continue;
      Json value;
      try {
        value = Engine::ParseJson<Json>(line);
      } catch (const std::exception&) {
        ++skipped;
        continue;
      }
      if (!value.is_object()) {
        ++skipped;
      } else if (value.contains(kNextId) && value[kNextId].is_number_integer()) {
        // The stored counter outlives the records: with nextId 8 and no records left, the next
        // Append still gives 8 instead of starting again at 1.
        nextId_ = std::max(nextId_, value[kNextId].get<std::int64_t>());
      } else if (value.contains("id") && value["id"].is_number_integer()) {
        // Records appended since the first line was written may have ids beyond it: nextId 5
        // followed by a record with id 7 gives 8.
        nextId_ = std::max(nextId_, value["id"].get<std::int64_t>() + 1);
        records_.push_back(std::move(value));
      } else {
        ++skipped;
      }
    }
    if (skipped > 0) {
      Log::Warnf("analytics: skipped {0} damaged lines of {1} in {2}", skipped, number, file_.string());
    }
  }
  // A file whose last line was cut off would glue the next record to it: start afresh.
  Acknowledge({});
}

void AnalyticsQueue::OpenForAppending() {
  out_ = std::make_unique<std::ofstream>(file_, std::ios::binary | std::ios::app);
  if (!*out_) throw std::runtime_error("cannot append to the analytics queue " + file_.string());
}

std::int64_t AnalyticsQueue::Append(Json record) {
  const std::int64_t id = nextId_++;
  record["id"] = id;
  if (out_) {
    std::string line;
    try {
      line = record.dump() + "\n";
    } catch (const Json::type_error&) {
      // Text that is not UTF-8: stored with replacement characters rather than lost.
      line = record.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
    }
    out_->write(line.data(), static_cast<std::streamsize>(line.size()));
    out_->flush();
    if (!*out_) {
      Log::Errorf("analytics: cannot append to {0}; record {1} is kept in memory only", file_.string(), id);
      // A stream in a failed state refuses further writes, so the state is cleared to let the next
      // Append try the file again.
      out_->clear();
    }
  }
  records_.push_back(std::move(record));
  return id;
}

std::vector<AnalyticsQueue::Json> AnalyticsQueue::Front(std::size_t count) const {
  const std::size_t n = std::min(count, records_.size());
  return {records_.begin(), records_.begin() + static_cast<std::ptrdiff_t>(n)};
}

void AnalyticsQueue::Acknowledge(const std::vector<std::int64_t>& ids) {
  const std::set<std::int64_t> done(ids.begin(), ids.end());
  // Ids that no record has are ignored. The lookup needs an integer "id" in each record, which
  // both the constructor and Append ensure.
  std::erase_if(records_, [&done](const Json& record) { return done.contains(record["id"].get<std::int64_t>()); });
  if (file_.empty()) return;
  std::string text = Json{{kNextId, nextId_}}.dump() + "\n";
  for (const Json& record : records_) text += record.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
  // Closed before the file is replaced, since an open stream would go on writing to the old file
  // after the rename.
  out_.reset();
  try {
    Engine::WriteFileAtomically(file_, text);
  } catch (const std::system_error& error) {
    // Reopened on failure too, so that later records still reach the file.
    OpenForAppending();
    throw std::runtime_error(std::string("cannot write the analytics queue: ") + error.what());
  }
  OpenForAppending();
}

}  // namespace Korvel
