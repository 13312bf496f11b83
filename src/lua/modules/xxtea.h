// XXTEA (corrected block TEA) over byte strings, in the framing the "xxtea" Lua module
// speaks: the plaintext's words plus one word holding its length, encrypted as one block.
// Pure functions; thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Korvel::Xxtea {

// The key as the module reads it: the bytes up to 16 or to the first zero byte, zero-padded.
struct Key {
  std::uint32_t words[4] = {};
};
Key MakeKey(std::string_view key);

// Bytes Encrypt writes for `plainSize` bytes of input: 4 * ceil(plainSize / 4) + 4.
std::size_t EncryptedSize(std::size_t plainSize);
// Encrypts `plain` (not empty) in `work`, EncryptedSize(plain.size()) / 4 words, which
// afterwards hold the cipher text as bytes.
void Encrypt(std::string_view plain, const Key& key, std::uint32_t* work);
// Decrypts `cipher` in `work`, (cipher.size() + 3) / 4 words, which afterwards start with the
// plaintext bytes; returns the plaintext length, or -1 for a wrong key, corrupt data or input
// shorter than two words.
std::ptrdiff_t Decrypt(std::string_view cipher, const Key& key, std::uint32_t* work);

// The raw block cipher on n >= 2 words, in place.
void EncryptWords(std::uint32_t* words, std::size_t n, const Key& key);
void DecryptWords(std::uint32_t* words, std::size_t n, const Key& key);

}  // namespace Korvel::Xxtea
