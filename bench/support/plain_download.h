// The download limit that benchmarks compare against: a plain libcurl multi loop over a list of
// URLs, a fixed number of transfers at a time (the next one started as one finishes), blocking
// in curl_multi_poll between reads, over reused connections. Benchmark programs only.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace Korvel::Bench {

// Downloads every URL, `inFlight` at a time, keeping each body in memory or, when `files` is
// given (one per URL), writing it to its file. Returns the body bytes received; throws
// std::runtime_error when a transfer fails.
std::size_t PlainDownload(const std::vector<std::string>& urls, std::size_t inFlight,
                          const std::vector<std::filesystem::path>& files = {});

}  // namespace Korvel::Bench
