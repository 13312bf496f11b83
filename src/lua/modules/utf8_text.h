// Walking UTF-8 text one character at a time, leniently: a byte that does not start a
// well-formed sequence (overlong forms, surrogates and values past U+10FFFF included) counts
// as one character of its own, so every text has a length and every cut falls on a byte the
// walk stopped at. Pure functions; thread-safe.
#pragma once

#include <cstddef>
#include <string_view>

namespace Korvel::Utf8 {

// The byte length of the character starting at `at` (1 for a malformed byte); at < size.
std::size_t CharacterLength(std::string_view text, std::size_t at);
// True when `text` is well-formed UTF-8 throughout.
bool IsValid(std::string_view text);
// The number of characters.
std::size_t Length(std::string_view text);
// The byte offset of character `index` (0-based); text.size() for index >= Length(text).
std::size_t OffsetOf(std::string_view text, std::size_t index);

}  // namespace Korvel::Utf8
