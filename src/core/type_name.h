// The full, dot-separated name of a C++ type as the system writes it in messages and
// registries: Korvel::GameApp is "Korvel.GameApp", Korvel::Audio::AudioManager is
// "Korvel.Audio.AudioManager", a root-namespace type is its bare name. Thread-safe.
#pragma once

#include <string>
#include <typeinfo>

namespace Korvel {

// The dotted name of the type `type` names.
std::string DottedTypeName(const std::type_info& type);

template <typename T>
const std::string& FullTypeName() {
  static const std::string name = DottedTypeName(typeid(T));
  return name;
}

}  // namespace Korvel
