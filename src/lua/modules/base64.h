// Base64 (RFC 4648, standard alphabet). Pure functions; thread-safe.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace Korvel::Base64 {

std::size_t EncodedSize(std::size_t size);
// Writes EncodedSize(bytes.size()) characters, padded with '='.
void Encode(std::string_view bytes, char* out);

// Bytes Decode may write for `size` characters at most.
std::size_t MaxDecodedSize(std::size_t size);
// Decodes padded or unpadded text into `out`; returns the byte count, or the offset of the
// first bad character as `badAt` and nothing.
std::optional<std::size_t> Decode(std::string_view text, char* out, std::size_t& badAt);

}  // namespace Korvel::Base64
