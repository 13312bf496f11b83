// The error raised by the package code for unreadable packages and manifests, and by the
// package writer. Its message names the file or package and what is wrong with it.
#pragma once

#include <stdexcept>

namespace Korvel::Package {

struct PackageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace Korvel::Package
