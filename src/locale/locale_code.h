// LocaleCode maps the engine's system-language values (Afrikaans 0 … Chinese, traditional 41)
// to the locale codes that name the locale tables ("en", "zh-CN", "zh-hans"). Pure; safe from
// any thread.
#pragma once

#include <cstdint>
#include <string>

namespace Korvel::Locale {

class LocaleCode {
 public:
  // The code of `language`; the empty text for any other value (42, the engine's
  // "unknown", included).
  static std::string GetCode(std::int32_t language);
};

}  // namespace Korvel::Locale
