#include "crypto/rc4.h"

#include <stdexcept>
#include <utility>

namespace Korvel::Crypto {

RC4::RC4(std::span<const std::uint8_t> key) {
  if (key.empty()) throw std::invalid_argument("RC4 key must not be empty");
  for (int i = 0; i < 256; ++i) s[i] = static_cast<std::uint8_t>(i);
  std::uint8_t j = 0;
  for (int i = 0; i < 256; ++i) {
    j = static_cast<std::uint8_t>(j + s[i] + key[i % key.size()]);
    std::swap(s[i], s[j]);
  }
}

RC4::RC4(std::string_view key)
    : RC4(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(key.data()),
                                        key.size())) {}

std::vector<std::uint8_t> RC4::XORKeyStream(std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> out(data.begin(), data.end());
  XORKeyStreamInPlace(out);
  return out;
}

void RC4::XORKeyStreamInPlace(std::span<std::uint8_t> data) {
  std::uint8_t i = m;
  std::uint8_t j = n;
  for (auto& byte : data) {
    i = static_cast<std::uint8_t>(i + 1);
    j = static_cast<std::uint8_t>(j + s[i]);
    std::swap(s[i], s[j]);
    byte ^= s[static_cast<std::uint8_t>(s[i] + s[j])];
  }
  m = i;
  n = j;
}

}  // namespace Korvel::Crypto
