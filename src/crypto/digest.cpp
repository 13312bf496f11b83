#include "crypto/digest.h"

// MD5 and SHA-1 through OpenSSL's low-level routines (the same code its default provider runs,
// kept under the deprecated 3.0 interface). The EVP interface would load OpenSSL's
// configuration file and set up its providers at the first digest of a process: many times
// the work of hashing a short name, paid by every small command that reads a package.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>
#include <openssl/sha.h>

#include <stdexcept>
#include <variant>

namespace Korvel::Crypto {

static_assert(MD5_DIGEST_LENGTH <= kMaxDigestSize && SHA_DIGEST_LENGTH <= kMaxDigestSize);

struct Digest::State {
  std::variant<MD5_CTX, SHA_CTX> context;
};

Digest::Digest(DigestAlgorithm algorithm) : state_(std::make_unique<State>()) {
  const int started = algorithm == DigestAlgorithm::MD5
                          ? MD5_Init(&state_->context.emplace<MD5_CTX>())
                          : SHA1_Init(&state_->context.emplace<SHA_CTX>());
  if (started != 1) throw std::runtime_error("message digest could not be initialised");
}

Digest::~Digest() = default;

void Digest::Update(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  int fed;
  if (auto* md5 = std::get_if<MD5_CTX>(&state_->context)) {
    fed = MD5_Update(md5, bytes.data(), bytes.size());
  } else {
    fed = SHA1_Update(&std::get<SHA_CTX>(state_->context), bytes.data(), bytes.size());
  }
  if (fed != 1) throw std::runtime_error("message digest update failed");
}

std::vector<std::uint8_t> Digest::Finish() {
  std::vector<std::uint8_t> out;
  int finished;
  if (auto* md5 = std::get_if<MD5_CTX>(&state_->context)) {
    out.resize(MD5_DIGEST_LENGTH);
    finished = MD5_Final(out.data(), md5);
  } else {
    out.resize(SHA_DIGEST_LENGTH);
    finished = SHA1_Final(out.data(), &std::get<SHA_CTX>(state_->context));
  }
  if (finished != 1) throw std::runtime_error("message digest could not be finished");
  return out;
}

std::vector<std::uint8_t> ComputeDigest(DigestAlgorithm algorithm, std::span<const std::uint8_t> bytes) {
  Digest digest(algorithm);
  digest.Update(bytes);
  return digest.Finish();
}

}  // namespace Korvel::Crypto
