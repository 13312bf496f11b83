/*
 * Demangles a type's name and turns each "::" into a dot, so "Korvel::GameApp" becomes
 * "Korvel.GameApp".
 */
#include "core/type_name.h"

#include <cstdlib>
#include <memory>

#include <cxxabi.h>

namespace Korvel {

std::string DottedTypeName(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle returns a malloc'ed buffer, hence std::free as the deleter.
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  // If demangling fails, the raw name is used.
  std::string name = status == 0 && demangled ? demangled.get() : type.name();
  std::string dotted;
  dotted.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') {
      dotted.push_back('.');
      ++i;
    } else {
      dotted.push_back(name[i]);
    }
  }
  return dotted;
}

}  // namespace Korvel
