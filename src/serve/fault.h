// Faults the content server can inject, so clients can be tested against a hostile or broken
// update server: drop the connection half-way through a body, stall before answering, send a
// truncated or corrupted body, send an oversized body, or list a package named "../x" in the
// manifest. Each fault acts on the requests whose path it names and can be limited to every
// Nth of them and to a number of times. Written as text on the command line:
//
//   KIND[=VALUE][,path=PATH][,every=N][,times=N]
//
//   drop                 the body stops half-way and the connection closes (the announced
//                        length stays whole)
//   stall=MS             the answer waits MS milliseconds first
//   truncate             only the first half of the body is sent, announced as complete
//   corrupt              the body's middle byte is inverted (same length)
//   oversize=BYTES       BYTES bytes of filler are sent instead, chunked (no length announced)
//   parent-name          the manifest's PackageHash also lists "../x"
//
// PATH is a request path ("/Packages.manifest"); one ending in "/" names every path under it
// ("/Packages/"); without it the fault acts on every path.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Korvel::Serve {

enum class FaultKind { Drop, Stall, Truncate, Corrupt, Oversize, ParentName };

struct Fault {
  FaultKind kind = FaultKind::Drop;
  std::string path;  // empty: every path
  int every = 1;     // acts on the every-th matching request: the Nth, the 2Nth, ...
  int times = 0;     // acts at most this many times; 0: no limit
  int stallMilliseconds = 0;
  std::uint64_t oversizeBytes = 0;

  // Reads the text form above; throws std::invalid_argument naming what is wrong.
  static Fault Parse(std::string_view text);
  bool Names(std::string_view requestPath) const;
};

// What the faults do to one request.
struct FaultPlan {
  int stallMilliseconds = 0;
  bool drop = false;
  bool truncate = false;
  bool corrupt = false;
  bool parentName = false;
  std::uint64_t oversizeBytes = 0;  // 0: no oversize
};

// The faults of a server and their counts of matching requests. Thread-safe.
class FaultSchedule {
 public:
  void Add(Fault fault);
  void Clear();
  // Counts the request against every fault that names its path and returns what acts on it.
  FaultPlan Next(std::string_view requestPath);

 private:
  struct Entry {
    Fault fault;
    std::uint64_t matched = 0;
    int acted = 0;
  };
  std::mutex mutex_;
  std::vector<Entry> entries_;
};

}  // namespace Korvel::Serve
