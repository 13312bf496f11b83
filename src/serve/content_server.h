// ContentServer: the game's web peers in one HTTP server — the update server (a content root
// as `korvel pack` writes it), the version service and the analytics endpoint — serving on its
// own threads from the moment it is made until Stop or destruction. `korvel serve` runs one;
// tests and `korvel run` make one in-process on a port chosen at run time.
//
//   GET  /Packages.manifest               the root's manifest
//   GET  /Packages/<40 hex digits>        a package file
//   GET  /<version>/Packages.manifest     the same from the sub-folder <version> (2 to 4 dotted
//   GET  /<version>/Packages/<name>       numbers), for manifests whose UpdateUrl ends in the
//                                         application version
//   POST [/<prefix>]/check_version.php    the version service: form fields appVersion,
//                                         appStore and uniqid; answers {} or, when an update
//                                         is forced, {"updateUrl": URL}
//   POST /analytics/events                a batch {"events": [{"id": ...}, ...]} is appended
//                                         as one line to the analytics file and answered with
//                                         {"acknowledged": [the ids]}
//
// Nothing else is served: package names are exactly 40 lower-case hex digits, and a file that
// resolves (through symbolic links) outside the root is not found. One log line per request:
// method, path, status, body bytes, time. Faults can be injected (serve/fault.h).
// Thread-safe.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "serve/fault.h"

namespace Korvel::Serve {

struct ContentServerOptions {
  std::filesystem::path root;
  std::string bindAddress = "127.0.0.1";
  int port = 0;  // 0: a free port
  // When set, the version service demands an application update from this address.
  std::optional<std::string> forceUpdateUrl;
  // Where analytics batches are appended; empty: batches are checked and acknowledged only.
  std::filesystem::path analyticsFile;
  std::vector<Fault> faults;
  // Connections served at once; more wait for a free thread.
  int threads = 64;
};

class ContentServer {
 public:
  // Starts serving. Throws std::runtime_error when the root is not a folder, the analytics
  // file cannot be opened for appending, or the address cannot be bound.
  explicit ContentServer(ContentServerOptions options);
  // Stops.
  ~ContentServer();
  ContentServer(const ContentServer&) = delete;
  ContentServer& operator=(const ContentServer&) = delete;

  // The bound port.
  int Port() const;
  // "http://HOST:PORT", without a trailing slash: the base of ApiUrl and UpdateUrl. A server
  // bound to every address is reached through loopback.
  std::string BaseUrl() const;

  void AddFault(Fault fault);
  void ClearFaults();
  // Requests answered so far.
  std::uint64_t RequestCount() const;

  // Closes every connection, ends stalls at once and waits for the server's threads.
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace Korvel::Serve
