/*
 * Checks that RunOnce::Invoke runs its callback only while the caller's flag is false, and sets
 * the flag even when no callback is given.
 */
#include <gtest/gtest.h>

#include "core/run_once.h"

namespace Korvel {
namespace {

TEST(RunOnce, CallsOncePerFlagAndSetsTheFlagWithoutACallback) {
  bool flag = false;
  int calls = 0;
  RunOnce::Invoke(flag, [&] { ++calls; });
  RunOnce::Invoke(flag, [&] { ++calls; });
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(flag);

  bool bare = false;
  RunOnce::Invoke(bare);
  EXPECT_TRUE(bare);
  RunOnce::Invoke(bare, [&] { ++calls; });
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace Korvel
