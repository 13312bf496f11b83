// The error raised when an asset catalog cannot be read: the message names the catalog file
// and the place in it ("assets/catalog.json: templates.Hit.components[0].fields.ttl:
// expected a number"), so an author can find the fault without a debugger.
#pragma once

#include <stdexcept>
#include <string>

namespace Engine {

class CatalogError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace Engine
