// URL helpers: which addresses are web addresses, and joining with exactly one slash.
#include "base/url.h"

#include <gtest/gtest.h>

namespace Korvel {
namespace {

TEST(UrlTest, WebUrlsAreHttpOrHttpsInAnyCase) {
  for (const char* yes : {"http://a", "https://a/b", "HTTPS://A", "Http://x"}) EXPECT_TRUE(IsWebUrl(yes)) << yes;
  for (const char* no : {"", "http:/a", "ftp://a", "file:///etc/passwd", "javascript:alert(1)", " http://a", "httpx://a"}) {
    EXPECT_FALSE(IsWebUrl(no)) << no;
  }
}

TEST(UrlTest, JoiningInsertsASlashOnlyWhenTheBaseLacksOne) {
  EXPECT_EQ(JoinUrl("http://h/1.0.15", "Packages.manifest"), "http://h/1.0.15/Packages.manifest");
  EXPECT_EQ(JoinUrl("http://h/", "Packages"), "http://h/Packages");
  EXPECT_EQ(JoinUrl("", "x"), "/x");
}

}  // namespace
}  // namespace Korvel
