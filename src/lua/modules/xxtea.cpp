/*
 * Turns bytes into 32-bit words, runs the block cipher over them in the caller's buffer and turns
 * them back into bytes. Encryption appends the plaintext length as a last word; decryption uses
 * that word to judge whether the result is plausible. Words are assembled by shifts, so the bytes
 * come out the same on any host byte order.
 */
#include "lua/modules/xxtea.h"

namespace Korvel::Xxtea {

namespace {

constexpr std::uint32_t kDelta = 0x9e3779b9;

// y is the word after position p and z the one before, wrapping at the block's ends. With e below
// 4 the key index stays within 0 to 3.
std::uint32_t Mix(std::uint32_t sum, std::uint32_t y, std::uint32_t z, std::size_t p, std::uint32_t e,
                  const Key& key) {
  return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key.words[(p & 3) ^ e] ^ z));
}

std::uint32_t LoadWord(const unsigned char* bytes, std::size_t available) {
  std::uint32_t word = 0;
  // Missing bytes stay zero and are not read: 61 62 with two available gives 0x6261.
  for (std::size_t i = 0; i < 4 && i < available; ++i) word |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
  return word;
}

void StoreWord(std::uint32_t word, unsigned char* out) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(word >> (8 * i));
}

}  // namespace

Key MakeKey(std::string_view text) {
  Key key;
  std::size_t size = 0;
  while (size < 16 && size < text.size() && text[size] != '\0') ++size;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < size; ++i) key.words[i / 4] |= static_cast<std::uint32_t>(bytes[i]) << (8 * (i % 4));
  return key;
}

void EncryptWords(std::uint32_t* v, std::size_t n, const Key& key) {
  // Short blocks get more rounds: 2 words give 6 + 26 = 32, and from 53 words on it is 6.
  std::uint32_t rounds = 6 + 52 / static_cast<std::uint32_t>(n);
  std::uint32_t sum = 0;
  std::uint32_t z = v[n - 1];
  while (rounds-- > 0) {
    sum += kDelta;
    const std::uint32_t e = (sum >> 2) & 3;
    std::size_t p = 0;
    for (; p < n - 1; ++p) {
      const std::uint32_t y = v[p + 1];
      // The new value becomes z for the next word, so each change carries on through the block.
      z = v[p] += Mix(sum, y, z, p, e, key);
    }
    const std::uint32_t y = v[0];
    z = v[n - 1] += Mix(sum, y, z, p, e, key);
  }
}

void DecryptWords(std::uint32_t* v, std::size_t n, const Key& key) {
  std::uint32_t rounds = 6 + 52 / static_cast<std::uint32_t>(n);
  // Starts from the sum that encryption ended with; unsigned wrap-around makes both agree.
  std::uint32_t sum = rounds * kDelta;
  std::uint32_t y = v[0];
  while (rounds-- > 0) {
    const std::uint32_t e = (sum >> 2) & 3;
    std::size_t p = n - 1;
    // Runs from last to first, so y is already restored while z still has the value encryption
    // used.
    for (; p > 0; --p) {
      const std::uint32_t z = v[p - 1];
      y = v[p] -= Mix(sum, y, z, p, e, key);
    }
    const std::uint32_t z = v[n - 1];
    y = v[0] -= Mix(sum, y, z, p, e, key);
    sum -= kDelta;
  }
}

std::size_t EncryptedSize(std::size_t plainSize) { return (plainSize + 3) / 4 * 4 + 4; }

void Encrypt(std::string_view plain, const Key& key, std::uint32_t* words) {
  const std::size_t n = EncryptedSize(plain.size()) / 4;
  const auto* bytes = reinterpret_cast<const unsigned char*>(plain.data());
  for (std::size_t i = 0; i + 1 < n; ++i) words[i] = LoadWord(bytes + 4 * i, plain.size() - 4 * i);
  words[n - 1] = static_cast<std::uint32_t>(plain.size());
  EncryptWords(words, n, key);
  // Each word is passed by value before its own four bytes are overwritten, so converting in place
  // is sound.
  for (std::size_t i = 0; i < n; ++i) StoreWord(words[i], reinterpret_cast<unsigned char*>(words) + 4 * i);
}

std::ptrdiff_t Decrypt(std::string_view cipher, const Key& key, std::uint32_t* words) {
  const std::size_t n = (cipher.size() + 3) / 4;
  if (n < 2) return -1;
  const auto* bytes = reinterpret_cast<const unsigned char*>(cipher.data());
  for (std::size_t i = 0; i < n; ++i) words[i] = LoadWord(bytes + 4 * i, cipher.size() - 4 * i);
  DecryptWords(words, n, key);
  const std::uint32_t length = words[n - 1];
  const std::size_t room = 4 * n - 4;
  // The length must fit the padding: with room for 8 bytes only 5 to 8 pass. This is a
  // plausibility test, not an integrity check, so a wrong key can occasionally pass it.
  if (length > room || length + 3 < room) return -1;
  for (std::size_t i = 0; i + 1 < n; ++i) StoreWord(words[i], reinterpret_cast<unsigned char*>(words) + 4 * i);
  return static_cast<std::ptrdiff_t>(length);
}

}  // namespace Korvel::Xxtea
