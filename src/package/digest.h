// Internal: MD5 and SHA-1 through OpenSSL's EVP interface, fed in pieces or at once.
// One Digest object per stream; not thread-safe, the free functions are.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Korvel::Digest {

enum class Algorithm { MD5, SHA1 };

class Digest {
 public:
  explicit Digest(Algorithm algorithm);
  ~Digest();
  Digest(const Digest&) = delete;
  Digest& operator=(const Digest&) = delete;

  void Update(std::span<const std::uint8_t> bytes);
  // The digest of everything fed so far; the object must not be fed again.
  std::vector<std::uint8_t> Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

std::vector<std::uint8_t> Compute(Algorithm algorithm, std::span<const std::uint8_t> bytes);
// Two lower-case hex digits per byte, in order.
std::string ToHex(std::span<const std::uint8_t> bytes);

}  // namespace Korvel::Digest
