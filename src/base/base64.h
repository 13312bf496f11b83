// Base64 in the standard alphabet of RFC 4648, with "=" padding. Pure functions; thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Korvel {

std::string Base64Encode(std::span<const std::uint8_t> bytes);
// Characters Base64EncodeInto writes for `size` bytes.
std::size_t Base64EncodedSize(std::size_t size);
// Writes Base64EncodedSize(bytes.size()) characters, padded with '=', to `out`.
void Base64EncodeInto(std::span<const std::uint8_t> bytes, char* out);

// Decodes padded text. Returns nothing for text that is not valid Base64: a length that is
// not a multiple of 4, a character outside the alphabet, or misplaced padding.
std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text);
// Bytes Base64DecodeInto may write for `size` characters at most.
std::size_t Base64MaxDecodedSize(std::size_t size);
// Decodes padded or unpadded text into `out`; returns the byte count, or nothing and the
// offset of the first character that cannot stand there in `badAt`.
std::optional<std::size_t> Base64DecodeInto(std::string_view text, std::uint8_t* out,
                                            std::size_t& badAt);

}  // namespace Korvel
