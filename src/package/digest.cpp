/*
 * Wraps an OpenSSL digest context that is set up on construction, fed by Update and read out once
 * by Finish; Compute runs the three steps for a single buffer.
 */
#include "package/digest.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace Korvel::Digest {

struct Digest::State {
  EVP_MD_CTX* context = nullptr;
};

Digest::Digest(Algorithm algorithm) : state_(std::make_unique<State>()) {
  state_->context = EVP_MD_CTX_new();
  const EVP_MD* md = algorithm == Algorithm::MD5 ? EVP_md5() : EVP_sha1();
  if (!state_->context || EVP_DigestInit_ex(state_->context, md, nullptr) != 1) {
    // The destructor does not run when the constructor throws, so the context is freed here;
    // EVP_MD_CTX_free accepts null.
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
  // The buffer has room for OpenSSL's largest digest and is cut to the real length, 16 bytes for
  // MD5 or 20 for SHA-1.
  out.resize(length);
  return out;
}

std::vector<std::uint8_t> Compute(Algorithm algorithm, std::span<const std::uint8_t> bytes) {
  Digest digest(algorithm);
  digest.Update(bytes);
  return digest.Finish();
}

std::string ToHex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (std::uint8_t byte : bytes) {
    // High half first: 0xA7 gives "a7".
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

}  // namespace Korvel::Digest
