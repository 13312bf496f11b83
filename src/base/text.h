// Text forms of values and the numbered-placeholder format used across the system:
// "{0}", "{1}", ... replaced by the text form of the argument at that index.
// All functions are pure and thread-safe.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Korvel {

// Strings stand as they are, integers in decimal, floats in the shortest text that reads
// back to the same value ("0.033", "2", "1E+20"), booleans as "True"/"False".
inline std::string ToText(std::string_view value) { return std::string(value); }
inline std::string ToText(const std::string& value) { return value; }
inline std::string ToText(const char* value) { return value ? std::string(value) : std::string(); }
inline std::string ToText(char value) { return std::string(1, value); }
inline std::string ToText(bool value) { return value ? "True" : "False"; }
std::string ToText(std::int64_t value);
std::string ToText(std::uint64_t value);
std::string ToText(float value);
std::string ToText(double value);
// The general format with at most `significantDigits` digits, trailing zeros dropped:
// "0.3333333", "1234567", "1.234568E+07" for 7. The exponent form starts where the general
// format's does (exponents below -4, or from `significantDigits` up).
std::string ToGeneralText(float value, int significantDigits);

template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char>)
std::string ToText(T value) {
  if constexpr (std::is_signed_v<T>) {
    return ToText(static_cast<std::int64_t>(value));
  } else {
    return ToText(static_cast<std::uint64_t>(value));
  }
}

template <typename T>
  requires std::is_enum_v<T>
std::string ToText(T value) {
  return ToText(static_cast<std::underlying_type_t<T>>(value));
}

// The integer in decimal with its digits in groups of three, separated by `separator`, and
// no decimals: 1234567 -> "1 234 567", -1500 -> "-1 500".
std::string GroupedNumberText(std::int64_t value, char separator = ' ');

// An absent value is empty text.
template <typename T>
std::string ToText(const std::optional<T>& value) {
  return value ? ToText(*value) : std::string();
}
inline std::string ToText(std::nullptr_t) { return {}; }

// Fills "{n}" with args[n]. "{{" and "}}" stand for single braces; a placeholder whose
// index has no argument, or any other brace, is kept as it stands.
std::string FormatList(std::string_view format, std::span<const std::string> args);

// Fills "{n}" with args[n] as FormatList does, but refuses what FormatList lets stand: none
// when a placeholder's index has no argument, or a brace is neither part of a "{n}" nor
// doubled ("{{", "}}").
std::optional<std::string> TryFormatList(std::string_view format, std::span<const std::string> args);

template <typename... Args>
std::string Format(std::string_view format, const Args&... args) {
  const std::string texts[] = {std::string(), ToText(args)...};
  return FormatList(format, std::span<const std::string>(texts + 1, sizeof...(Args)));
}

// The text forms of the values joined with `separator`.
std::string JoinList(std::string_view separator, std::span<const std::string> parts);

template <typename... Args>
std::string Join(std::string_view separator, const Args&... args) {
  const std::string texts[] = {std::string(), ToText(args)...};
  return JoinList(separator, std::span<const std::string>(texts + 1, sizeof...(Args)));
}

// Splits on every occurrence of `separator`; an empty input gives one empty part.
std::vector<std::string> Split(std::string_view text, char separator);

}  // namespace Korvel
