/*
 * Opens a library with all its symbols resolved at once and looks functions up by name, turning
 * loader failures into exceptions.
 */
#include "base/shared_library.h"

#include <dlfcn.h>

#include <stdexcept>

namespace Korvel {

SharedLibrary::SharedLibrary(std::string soname) : soname_(std::move(soname)) {
  handle_ = dlopen(soname_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* reason = dlerror();
    throw std::runtime_error(soname_ + " could not be loaded: " + (reason ? reason : "unknown reason"));
  }
}

void* SharedLibrary::Find(const char* symbol) const {
  // Clears any older error, so the reason read below belongs to this lookup.
  dlerror();
  void* address = dlsym(handle_, symbol);
  if (address == nullptr) {
    const char* reason = dlerror();
    throw std::runtime_error(soname_ + " has no " + symbol + (reason ? std::string(": ") + reason : ""));
  }
  return address;
}

}  // namespace Korvel
