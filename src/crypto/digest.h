// The message digests MD5 and SHA-1 (OpenSSL's implementations), fed in pieces or at
// once; every digest of the system goes through here. Failures of OpenSSL throw
// std::runtime_error. One Digest object per stream; not thread-safe, the free function is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Korvel::Crypto {

enum class DigestAlgorithm { MD5, SHA1 };

// Bytes of the longest digest of DigestAlgorithm (SHA-1).
inline constexpr std::size_t kMaxDigestSize = 20;

class Digest {
 public:
  explicit Digest(DigestAlgorithm algorithm);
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

std::vector<std::uint8_t> ComputeDigest(DigestAlgorithm algorithm, std::span<const std::uint8_t> bytes);

}  // namespace Korvel::Crypto
