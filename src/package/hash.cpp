/*
 * Computes MD5 text for a file, read in blocks of 65536 bytes, or for bytes in memory.
 */
#include "package/hash.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "base/hex.h"
#include "crypto/digest.h"

namespace Korvel {

std::string Hash::FileMD5(const std::string& fileName) {
  std::error_code error;
  // With an error code the check does not throw; a missing file gives false and fails at the open
  // below.
  if (std::filesystem::is_directory(fileName, error)) {
    throw std::runtime_error("cannot read a directory as a file: " + fileName);
  }
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open file for reading: " + fileName);
  Crypto::Digest digest(Crypto::DigestAlgorithm::MD5);
  std::vector<char> buffer(1 << 16);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // The last read usually comes up short and ends the loop, yet its bytes still count: 100000
    // bytes arrive as 65536 and 34464.
    const auto count = in.gcount();
    if (count > 0) {
      digest.Update({reinterpret_cast<const std::uint8_t*>(buffer.data()),
                     static_cast<std::size_t>(count)});
    }
  }
  if (in.bad()) throw std::runtime_error("cannot read file: " + fileName);
  return ToHex(digest.Finish());
}

std::string Hash::BytesMD5(std::span<const std::uint8_t> bytes) {
  return ToHex(Crypto::ComputeDigest(Crypto::DigestAlgorithm::MD5, bytes));
}

}  // namespace Korvel
