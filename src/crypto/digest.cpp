#include "crypto/digest.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace Korvel::Crypto {

struct Digest::State {
  EVP_MD_CTX* context = nullptr;
};

Digest::Digest(DigestAlgorithm algorithm) : state_(std::make_unique<State>()) {
  state_->context = EVP_MD_CTX_new();
  const EVP_MD* md = algorithm == DigestAlgorithm::MD5 ? EVP_md5() : EVP_sha1();
  if (!state_->context || EVP_DigestInit_ex(state_->context, md, nullptr) != 1) {
    EVP_MD_CTX_free(state_->context);
    throw std::runtime_error("message digest could not be initialised");
  }
}

Digest::~Digest() { EVP_MD_CTX_free(state_->context); }

void Digest::Update(std::span<const std::uint8_t> bytes) {
  if (!bytes.empty() && EVP_DigestUpdate(state_->context, bytes.data(), bytes.size()) != 1) {
    throw std::runtime_error("message digest update failed");
  }
}

std::vector<std::uint8_t> Digest::Finish() {
  std::vector<std::uint8_t> out(EVP_MAX_MD_SIZE);
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(state_->context, out.data(), &length) != 1) {
    throw std::runtime_error("message digest could not be finished");
  }
  out.resize(length);
  return out;
}

std::vector<std::uint8_t> ComputeDigest(DigestAlgorithm algorithm, std::span<const std::uint8_t> bytes) {
  Digest digest(algorithm);
  digest.Update(bytes);
  return digest.Finish();
}

}  // namespace Korvel::Crypto
