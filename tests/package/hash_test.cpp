/*
 * Checks the MD5 helpers against well-known digests in lower-case hex, from a file and from
 * memory, and that an unreadable path throws instead of giving a digest.
 */
#include "package/hash.h"

#include <gtest/gtest.h>

#include "package_test_support.h"

namespace Korvel::Package::testing {
namespace {

TEST(HashTest, FileMD5OfKnownContents) {
  TemporaryDirectory directory;
  const auto empty = directory.Path() / "empty";
  const auto abc = directory.Path() / "abc";
  WriteFile(empty, {});
  WriteFile(abc, Bytes("abc"));
  EXPECT_EQ(Hash::FileMD5(empty.string()), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Hash::FileMD5(abc.string()), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Hash::BytesMD5(Bytes("abc")), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(HashTest, FileMD5RaisesForMissingOrUnreadableFiles) {
  TemporaryDirectory directory;
  EXPECT_THROW(Hash::FileMD5((directory.Path() / "absent").string()), std::runtime_error);
  // A directory exists but has no contents to read, so checking for existence alone would not do.
  EXPECT_THROW(Hash::FileMD5(directory.Path().string()), std::runtime_error);
}

}  // namespace
}  // namespace Korvel::Package::testing
