// SharedLibrary: a shared library opened with dlopen when a program first needs it, so a
// program that never uses it never loads it (nor what it depends on) at start-up. The library
// stays loaded until the process ends. Safe from any thread.
#pragma once

#include <string>

namespace Korvel {

class SharedLibrary {
 public:
  // Opens `soname` ("libcurl.so.4"); throws std::runtime_error naming it and the loader's
  // reason when it is not installed.
  explicit SharedLibrary(std::string soname);

  // The function `symbol` as a pointer of type F; throws std::runtime_error when the
  // library has no such symbol.
  template <typename F>
  F Function(const char* symbol) const {
    return reinterpret_cast<F>(Find(symbol));
  }

  const std::string& Soname() const { return soname_; }

 private:
  void* Find(const char* symbol) const;

  std::string soname_;
  void* handle_ = nullptr;
};

}  // namespace Korvel
