/*
 * Wraps three RC4 implementations behind Rc4Stream, drops those that give wrong bytes or throw,
 * and times the rest to find the fastest. The list is built on first use and then keeps its size,
 * so references into it stay valid for the life of the process. FastestRc4 writes its measurements
 * into that same list, so the speeds seen through Rc4Kinds are zero until it has run.
 */
#include "support/cipher_limit.h"

// The low-level routine is deprecated in OpenSSL 3.0 but still its fastest RC4.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/rc4.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <utility>

namespace Korvel::Bench {
namespace {

class PlainLoop final : public Rc4Stream {
 public:
  // Builds the key-dependent permutation of 0..255, repeating the key as needed, so the key must
  // not be empty. With the key "Key", i = 0 gives j = 0 + 0 + 75 and swaps entries 0 and 75; i = 1
  // then gives j = 75 + 1 + 101 = 177. The casts keep j modulo 256.
  explicit PlainLoop(std::span<const std::uint8_t> key) {
    for (int i = 0; i < 256; ++i) s_[i] = static_cast<std::uint8_t>(i);
    std::uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
      j = static_cast<std::uint8_t>(j + s_[i] + key[static_cast<std::size_t>(i) % key.size()]);
      std::swap(s_[i], s_[j]);
    }
  }
  void Apply(std::span<std::uint8_t> data) override {
    // A byte written to the data may alias the members, so local copies spare the loop from
    // reloading and storing the indices. They are stored back at the end so that the next Apply
    // continues the key stream instead of restarting it.
    std::uint8_t x = x_, y = y_;
    for (auto& byte : data) {
      x = static_cast<std::uint8_t>(x + 1);
      y = static_cast<std::uint8_t>(y + s_[x]);
      std::swap(s_[x], s_[y]);
      byte ^= s_[static_cast<std::uint8_t>(s_[x] + s_[y])];
    }
    x_ = x;
    y_ = y;
  }

 private:
  std::uint8_t s_[256];
  std::uint8_t x_ = 0, y_ = 0;
};

class OpenSslLowLevel final : public Rc4Stream {
 public:
  explicit OpenSslLowLevel(std::span<const std::uint8_t> key) {
    // RC4 has 256 state entries, so key bytes past 256 have no effect; the clamp matches
    // PlainLoop, whose schedule also stops there.
    RC4_set_key(&key_, static_cast<int>(std::min<std::size_t>(key.size(), 256)), key.data());
  }
  void Apply(std::span<std::uint8_t> data) override {
    RC4(&key_, data.size(), data.data(), data.data());
  }

 private:
  RC4_KEY key_;
};

// Owns its context but borrows the cipher, which LegacyRc4 keeps for the whole process.
class OpenSslEvp final : public Rc4Stream {
 public:
  OpenSslEvp(EVP_CIPHER* cipher, std::span<const std::uint8_t> key) : context_(EVP_CIPHER_CTX_new()) {
    // The cipher is set first without a key, because the key length must be changed before the key
    // is read; RC4 would otherwise take its default of 16 bytes. The null cipher in the last call
    // keeps the one already chosen.
    if (!context_ || EVP_EncryptInit_ex2(context_, cipher, nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_key_length(context_, static_cast<int>(key.size())) != 1 ||
        EVP_EncryptInit_ex2(context_, nullptr, key.data(), nullptr, nullptr) != 1) {
      // The destructor does not run when a constructor throws, so the context is freed here.
      EVP_CIPHER_CTX_free(context_);
      throw std::runtime_error("EVP RC4 set-up failed");
    }
  }
  ~OpenSslEvp() override { EVP_CIPHER_CTX_free(context_); }
  void Apply(std::span<std::uint8_t> data) override {
    // EVP takes an int length; larger spans go in pieces.
    while (!data.empty()) {
      // The cap of 2^30 bytes fits in an int. A 3 GiB span takes three calls, and the context
      // carries the key stream from one to the next.
      const int n = static_cast<int>(std::min<std::size_t>(data.size(), 1 << 30));
      int out = 0;
      EVP_EncryptUpdate(context_, data.data(), &out, data.data(), n);
      data = data.subspan(static_cast<std::size_t>(n));
    }
  }

 private:
  EVP_CIPHER_CTX* context_;
};

// The legacy provider, loaded once beside the default one; null when it cannot be loaded.
EVP_CIPHER* LegacyRc4() {
  static EVP_CIPHER* cipher = [] () -> EVP_CIPHER* {
    // Loading a provider explicitly turns off OpenSSL's automatic loading of the default one, so
    // the default is loaded by name too, or other algorithms in the process would no longer be
    // found.
    if (!OSSL_PROVIDER_load(nullptr, "legacy") || !OSSL_PROVIDER_load(nullptr, "default")) {
      return nullptr;
    }
    return EVP_CIPHER_fetch(nullptr, "RC4", "provider=legacy");
  }();
  return cipher;
}

std::vector<Rc4Kind> MakeKinds() {
  std::vector<Rc4Kind> kinds;
  kinds.push_back({"plain byte loop", [](auto key) { return std::make_unique<PlainLoop>(key); }});
  kinds.push_back({"OpenSSL RC4()", [](auto key) { return std::make_unique<OpenSslLowLevel>(key); }});
  if (EVP_CIPHER* cipher = LegacyRc4()) {
    kinds.push_back({"OpenSSL EVP rc4 (legacy provider)",
                     [cipher](auto key) { return std::make_unique<OpenSslEvp>(cipher, key); }});
  }
  // Each must give the published cipher's bytes, or it is no limit of the same work.
  const std::uint8_t key[] = {'K', 'e', 'y'};
  const std::uint8_t expected[] = {0xBB, 0xF3, 0x16, 0xE8, 0xD9, 0x40, 0xAF, 0x0A, 0xD3};
  // Each kind encrypts the nine bytes in place with a three-byte key. An exception counts as a
  // mismatch, so a kind that cannot be set up is removed rather than ending the program.
  std::erase_if(kinds, [&](const Rc4Kind& kind) {
    try {
      std::uint8_t text[] = {'P', 'l', 'a', 'i', 'n', 't', 'e', 'x', 't'};
      kind.make(key)->Apply(text);
      return !std::equal(std::begin(text), std::end(text), std::begin(expected));
    } catch (const std::exception&) {
      return true;
    }
  });
  return kinds;
}

std::vector<Rc4Kind>& MutableKinds() {
  static std::vector<Rc4Kind> kinds = MakeKinds();
  return kinds;
}

}  // namespace

const std::vector<Rc4Kind>& Rc4Kinds() { return MutableKinds(); }

const Rc4Kind& FastestRc4() {
  static const Rc4Kind& fastest = [] () -> const Rc4Kind& {
    auto& kinds = MutableKinds();
    std::vector<std::uint8_t> data(16 * 1024 * 1024);
    std::mt19937 random(11);
    for (auto& b : data) b = static_cast<std::uint8_t>(random());
    const std::uint8_t key[32] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Rounds alternate between the kinds so that each sees the same machine state; the best
    // round of each counts.
    for (int round = 0; round < 5; ++round) {
      for (auto& kind : kinds) {
        // A new stream per round keeps the key schedule outside the timed part. The buffer is
        // encrypted over its previous output, which does not matter, as RC4 does the same work for
        // any contents.
        auto stream = kind.make(key);
        const auto start = std::chrono::steady_clock::now();
        stream->Apply(data);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        kind.bytesPerSecond = std::max(kind.bytesPerSecond, static_cast<double>(data.size()) / seconds);
      }
    }
    const auto best = std::max_element(kinds.begin(), kinds.end(), [](const auto& a, const auto& b) {
      return a.bytesPerSecond < b.bytesPerSecond;
    });
    for (const auto& kind : kinds) {
      std::fprintf(stderr, "RC4 limit candidate: %-36s %8.1f MiB/s%s\n", kind.name.c_str(),
                   kind.bytesPerSecond / (1024.0 * 1024.0), &kind == &*best ? "  (chosen)" : "");
    }
    return *best;
  }();
  return fastest;
}

}  // namespace Korvel::Bench
