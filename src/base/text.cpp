/*
 * Turns numbers into text, fills numbered placeholders, and joins or splits strings. Floats go
 * through to_chars and then ExponentText, which settles the exponent's form. FormatList and
 * TryFormatList share Fill and differ only in whether a stray brace is kept or refused.
 */
#include "base/text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Korvel {

std::string ToText(std::int64_t value) { return std::to_string(value); }
std::string ToText(std::uint64_t value) { return std::to_string(value); }

namespace {

// Rewrites "1e+20" as "1E+20" and "1e-5" as "1E-05".
std::string ExponentText(std::string text) {
  // Text without an exponent passes unchanged; otherwise the tail is rebuilt with a sign and at
  // least two digits, so "1e+100" becomes "1E+100".
  auto e = text.find('e');
  if (e == std::string::npos) return text;
  int exponent = std::atoi(text.c_str() + e + 1);
  char tail[16];
  std::snprintf(tail, sizeof tail, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  text.resize(e);
  text += tail;
  return text;
}

template <typename F>
std::string FloatText(F value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  char buffer[64];
  // Shortest text that reads back to the same value.
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ExponentText(std::string(buffer, end));
}

}  // namespace

std::string ToText(float value) { return FloatText(value); }
std::string ToText(double value) { return FloatText(value); }

std::string ToGeneralText(float value, int significantDigits) {
  // Not-a-number and the infinities take FloatText's spellings, since to_chars would write its
  // own.
  if (std::isnan(value) || std::isinf(value)) return FloatText(value);
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                    std::chars_format::general, significantDigits);
  return ExponentText(std::string(buffer, end));
}

namespace {

// Fills "{n}" with args[n] and stands "{{" and "}}" for single braces. What is neither — a
// placeholder whose argument is missing, any other brace — is kept as it stands, or, when
// `strict`, ends the fill with none.
std::optional<std::string> Fill(std::string_view format, std::span<const std::string> args, bool strict) {
  std::string out;
  out.reserve(format.size() + 16);
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    // Pairs are taken from the left before placeholders are tried: "{{0}}" gives "{0}", and
    // "{{{0}}}" with the argument x gives "{x}".
    const bool doubled = i + 1 < format.size() && format[i + 1] == c;
    if ((c == '{' || c == '}') && doubled) {
      out += c;
      ++i;
      continue;
    }
    if (c == '{') {
      std::size_t j = i + 1;
      std::size_t index = 0;
      // Reads at most nine digits, so index stays below 1000000000 and cannot overflow; a tenth
      // digit leaves no "}" at j, and the brace counts as stray.
      while (j < format.size() && format[j] >= '0' && format[j] <= '9' && j - i <= 9) {
        index = index * 10 + static_cast<std::size_t>(format[j] - '0');
        ++j;
      }
      // At least one digit is required, so "{}" is no placeholder. The argument is appended
      // without being scanned, so braces inside it stay as they are.
      if (j > i + 1 && j < format.size() && format[j] == '}' && index < args.size()) {
        out += args[index];
        i = j;
        continue;
      }
    }
    if (strict && (c == '{' || c == '}')) return std::nullopt;
    out += c;
  }
  return out;
}

}  // namespace

std::string FormatList(std::string_view format, std::span<const std::string> args) {
  // Dereferencing holds because Fill returns nothing only when strict.
  return *Fill(format, args, false);
}

std::optional<std::string> TryFormatList(std::string_view format, std::span<const std::string> args) {
  return Fill(format, args, true);
}

std::string GroupedNumberText(std::int64_t value, char separator) {
  // The magnitude as unsigned, so the most negative value has one too.
  const bool negative = value < 0;
  std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  std::string out;
  out.reserve(digits.size() + digits.size() / 3 + 1);
  if (negative) out += '-';
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A separator goes in wherever the digits left are a multiple of three: for 1234567 that is
    // before i = 1 (six left) and i = 4 (three left). The i > 0 test keeps 123456 from starting
    // with one.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
    out += digits[i];
  }
  return out;
}

std::string JoinList(std::string_view separator, std::span<const std::string> parts) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Each pass cuts one part and resumes after the separator, so "a,,b" gives "a", "" and "b", and
  // a trailing separator gives an empty last part.
  while (true) {
    auto at = text.find(separator, start);
    if (at == std::string_view::npos) {
      parts.emplace_back(text.substr(start));
      return parts;
    }
    parts.emplace_back(text.substr(start, at - start));
    start = at + 1;
  }
}

}  // namespace Korvel
