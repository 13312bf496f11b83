/*
 * Checks MD5 and SHA-1 against known digests through both ways of hashing: ComputeDigest over the
 * whole text, and a Digest object fed by repeated Update calls and closed by Finish. Both results
 * are compared as hex text.
 */
#include "crypto/digest.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/hex.h"

namespace Korvel::Crypto {
namespace {

std::span<const std::uint8_t> Bytes(std::string_view text) {
  // The span only borrows the text, which must outlive it.
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Published test vectors (RFC 1321 for MD5, FIPS 180 for SHA-1), hashed at once and fed in
// uneven pieces that cross the 64-byte blocks, so the stream form is held to the same answer.
TEST(Digest, PublishedVectorsAtOnceAndInPieces) {
  // These strings are named locals because the cases keep only views of them.
  const std::string million(1000000, 'a');
  const std::string eighty =
      "12345678901234567890123456789012345678901234567890123456789012345678901234567890";
  struct Case {
    DigestAlgorithm algorithm;
    std::string_view text;
    const char* digest;
  };
  const Case cases[] = {
      {DigestAlgorithm::MD5, "", "d41d8cd98f00b204e9800998ecf8427e"},
      {DigestAlgorithm::MD5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
      {DigestAlgorithm::MD5, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {DigestAlgorithm::MD5, eighty, "57edf4a22be3c955ac49da2e2107b67a"},
      {DigestAlgorithm::MD5, million, "7707d6ae4e027c70eea2a935c2296f21"},
      {DigestAlgorithm::SHA1, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {DigestAlgorithm::SHA1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {DigestAlgorithm::SHA1, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {DigestAlgorithm::SHA1, million, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const auto& c : cases) {
    // Just the first 20 characters go into a failure message, since one text is a million long.
    EXPECT_EQ(ToHex(ComputeDigest(c.algorithm, Bytes(c.text))), c.digest) << c.text.substr(0, 20);

    Digest pieces(c.algorithm);
    std::size_t at = 0;
    // Sizes run 0, 7, 21, 49, 105 and so on, so a non-empty text starts with an empty Update. The
    // 80-character text is cut into 0, 7, 21, 49 and 3, and the piece of 49 crosses byte 64. An
    // empty text skips the loop and goes straight to Finish.
    for (std::size_t size = 0; at < c.text.size(); size = size * 2 + 7) {
      const std::string_view piece = c.text.substr(at, size);
      pieces.Update(Bytes(piece));
      at += piece.size();
    }
    EXPECT_EQ(ToHex(pieces.Finish()), c.digest) << c.text.substr(0, 20) << " in pieces";
  }
}

}  // namespace
}  // namespace Korvel::Crypto
