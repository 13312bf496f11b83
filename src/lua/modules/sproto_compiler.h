// The sproto schema compiler: sproto's text schema language in, the schema binary that
// Schema::Read and the scripts' sproto.core.newproto accept out.
//
//   .Person {              # a type; '#' starts a comment
//     .Phone { number 0 : string }     # nested: its full name is Person.Phone
//     name 0 : string
//     phones 1 : *Phone               # array
//     byName 2 : *Person(name)        # array keyed by the element's field
//     money 3 : integer(2)            # fixed point with 2 decimals
//   }
//   get 1 { request Person response { ok 0 : boolean } }   # a protocol, inline types allowed
//   ping 2 { response nil }
//
// Built-in field types: integer, integer(N), boolean, string, binary, double; *T() is a map
// whose element type has exactly two fields (key, value). A type name resolves from the
// innermost enclosing type outwards. Pure functions; thread-safe.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace Korvel::Sproto {

// A schema text that does not compile; the message starts with "source:line: ".
class SchemaSyntaxError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Compiles `text`, named `source` in error messages (such as "demo.sproto"). Throws
// SchemaSyntaxError.
std::string CompileSchema(std::string_view text, std::string_view source = "schema");

}  // namespace Korvel::Sproto
