// Message digests of package files, as lower-case hex text (two digits per byte, in digest
// order). Thread-safe.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace Korvel {

class Hash {
 public:
  // MD5 of the whole file. Throws std::runtime_error naming the file when it is missing or
  // cannot be read.
  static std::string FileMD5(const std::string& fileName);
  // MD5 of the bytes.
  static std::string BytesMD5(std::span<const std::uint8_t> bytes);
};

}  // namespace Korvel
