// The cipher limit that benchmarks compare against: every RC4 implementation available here
// (a plain byte loop, OpenSSL's low-level routine, OpenSSL's EVP cipher from its legacy
// provider), timed in the same run, and the fastest of them. Benchmark programs only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Korvel::Bench {

// One RC4 stream: the key schedule at creation, then the key stream XORed into the data.
class Rc4Stream {
 public:
  virtual ~Rc4Stream() = default;
  virtual void Apply(std::span<std::uint8_t> data) = 0;
};

struct Rc4Kind {
  std::string name;
  std::function<std::unique_ptr<Rc4Stream>(std::span<const std::uint8_t> key)> make;
  double bytesPerSecond = 0;  // measured by FastestRc4
};

// The implementations that work on this machine (a failing one, such as an EVP cipher whose
// provider does not load, is left out).
const std::vector<Rc4Kind>& Rc4Kinds();

// The fastest kind, chosen once per process by timing each over the same bytes; the figures
// of all are printed on standard error.
const Rc4Kind& FastestRc4();

}  // namespace Korvel::Bench
