// Injected faults as a client sees them, their counting (every Nth, so many times), and their
// text form.
#include "serve/fault.h"

#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include "package/package_error.h"
#include "serve/content_server.h"
#include "serve_test_support.h"

namespace Korvel::Serve {
namespace {

using ::testing::HasSubstr;
using Engine::WebRequest;
using Engine::WebRequestOptions;
using Engine::WebRequestResult;
using Testing::Fetch;
using Testing::Md5;
using Testing::ReadFile;

// The base constructor runs first, so root and manifest are already filled when this one starts a
// server on them. Each test gets its own server, and so its own faults and counts.
class FaultTest : public Testing::ContentRootTest {
 protected:
  FaultTest() {
    ContentServerOptions options;
    options.root = root;
    server = std::make_unique<ContentServer>(options);
    package = LargestPackage();
    // The request path and the file on disk come from the same name, so an answer can be compared
    // byte for byte with what the package writer stored.
    packagePath = "/Packages/" + package;
    packageBytes = ReadFile(root / "Packages" / package);
  }

  std::unique_ptr<ContentServer> server;
  std::string package;
  std::string packagePath;
  std::string packageBytes;
};

TEST_F(FaultTest, EachFaultBreaksTheAnswerTheWayItSays) {
  struct Case {
    const char* fault;
    float timeoutSeconds;
    WebRequestResult result;
    // Expectations on the received body; the error text for failures.
    std::function<void(const WebRequest&)> check;
  };
  // The tests of drop, truncate and corrupt all work from the middle of the body; an odd size
  // rounds down, so 7 bytes give offset 3.
  const std::size_t size = packageBytes.size();
  const Case cases[] = {
      {"drop", 10, WebRequestResult::ConnectionError,
       [&](const WebRequest& r) {
         // The client keeps what arrived before the connection closed, although the request as a
         // whole fails.
         EXPECT_EQ(r.Bytes().size(), size / 2);
         EXPECT_THAT(r.Error(), HasSubstr("transfer closed"));
       }},
      {"truncate", 10, WebRequestResult::Success,
       [&](const WebRequest& r) { EXPECT_EQ(r.Text(), packageBytes.substr(0, size / 2)); }},
      {"corrupt", 10, WebRequestResult::Success,
       [&](const WebRequest& r) {
         // The size must match before the byte in the middle is indexed below. A failed assertion
         // leaves this lambda only, and the remaining cases still run.
         ASSERT_EQ(r.Bytes().size(), size);
         EXPECT_NE(Md5(r.Text()), manifest.PackageHash.At(package));
         std::string repaired = r.Text();
         // XOR with 0xff is its own inverse: 0x3c is sent as 0xc3 and comes back as 0x3c. Equality
         // after this one repair shows that no other byte changed.
         repaired[size / 2] ^= '\xff';
         EXPECT_EQ(repaired, packageBytes);
       }},
      {"oversize=3000000", 10, WebRequestResult::DataProcessingError,
       [&](const WebRequest& r) { EXPECT_THAT(r.Error(), HasSubstr("exceeds the limit of 1048576 bytes")); }},
      {"stall=2000", 0.2f, WebRequestResult::ConnectionError,
       [&](const WebRequest& r) { EXPECT_THAT(r.Error(), HasSubstr("timed out")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    // One server runs through all the cases, so the previous fault has to go before the next is
    // added.
    server->ClearFaults();
    // The path is appended as one more setting, so the stall case reads
    // "stall=2000,path=/Packages/" followed by the package name.
    server->AddFault(Fault::Parse(std::string(c.fault) + ",path=" + packagePath));
    WebRequestOptions options;
    // Only the stall case depends on this being short: 0.2 s runs out well before the 2000 ms
    // stall ends.
    options.timeoutSeconds = c.timeoutSeconds;
    // The limit is 1048576 bytes. The 3000000 bytes of the oversize case pass it, while the
    // package itself must stay below it for the other cases to get their results.
    options.maxBodyBytes = 1024 * 1024;
    const auto answer = Fetch(server->BaseUrl() + packagePath, options);
    EXPECT_EQ(answer->Result(), c.result) << answer->Error();
    c.check(*answer);
    // The fault named the package only: the manifest is untouched.
    EXPECT_EQ(Fetch(server->BaseUrl() + "/Packages.manifest")->Text(), ReadFile(root / "Packages.manifest"));
  }
}

TEST_F(FaultTest, AManifestCanNameAPackageOutsideThePackageFolder) {
  server->AddFault(Fault::Parse("parent-name,path=/Packages.manifest"));
  const auto answer = Fetch(server->BaseUrl() + "/Packages.manifest");
  ASSERT_TRUE(answer->Succeeded());
  // Read as plain JSON first, which shows that the altered manifest is still well formed. The
  // exception expected below therefore comes from the manifest's own checks, not from broken
  // syntax.
  const auto json = nlohmann::ordered_json::parse(answer->Text());
  EXPECT_TRUE(json["PackageHash"].contains("../x"));
  // The bad name is added to the real entries and replaces none of them.
  EXPECT_EQ(json["PackageHash"].size(), manifest.PackageHash.Count() + 1);
  EXPECT_THROW(Package::PackageManifest::Parse(answer->Text()), Package::PackageError);
}

TEST_F(FaultTest, FaultsActOnEveryNthMatchingRequestAndOnlySoManyTimes) {
  // A path ending in a slash covers what lies below it, so the package requests count and the
  // manifest requests in between do not.
  server->AddFault(Fault::Parse("drop,path=/Packages/,every=2,times=2"));
  std::vector<bool> succeeded;
  for (int i = 0; i < 7; ++i) {
    succeeded.push_back(Fetch(server->BaseUrl() + packagePath)->Succeeded());
    // Other paths are not counted.
    EXPECT_TRUE(Fetch(server->BaseUrl() + "/Packages.manifest")->Succeeded());
  }
  // Of the seven package requests, the 2nd and 4th are dropped. The 6th would be next, but times=2
  // is used up by then, so it succeeds like the rest.
  EXPECT_THAT(succeeded, ::testing::ElementsAre(true, false, true, false, true, true, true));
}

TEST(FaultText, ReadsEveryKindAndRefusesWhatItCannotRead) {
  const Fault stall = Fault::Parse("stall=1500,path=/Packages.manifest,every=3,times=2");
  EXPECT_EQ(stall.kind, FaultKind::Stall);
  EXPECT_EQ(stall.stallMilliseconds, 1500);
  EXPECT_EQ(stall.path, "/Packages.manifest");
  EXPECT_EQ(stall.every, 3);
  EXPECT_EQ(stall.times, 2);
  // This value is beyond 32 bits (at most 4294967295), so the size must be parsed and stored in a
  // wider type.
  EXPECT_EQ(Fault::Parse("oversize=100000000000").oversizeBytes, 100000000000u);
  const Fault drop = Fault::Parse("drop");
  EXPECT_EQ(drop.kind, FaultKind::Drop);
  // Without a path setting a fault applies to every path.
  EXPECT_TRUE(drop.Names("/anything"));
  EXPECT_EQ(Fault::Parse("truncate").kind, FaultKind::Truncate);
  EXPECT_EQ(Fault::Parse("corrupt").kind, FaultKind::Corrupt);
  EXPECT_EQ(Fault::Parse("parent-name").kind, FaultKind::ParentName);
  const Fault folder = Fault::Parse("corrupt,path=/Packages/");
  EXPECT_TRUE(folder.Names("/Packages/abc"));
  // The two share the start "/Packages", but the trailing slash of the fault's path does not match
  // the dot.
  EXPECT_FALSE(folder.Names("/Packages.manifest"));

  // Each pair is a text to parse and a part of the message it must be refused with. The messages
  // quote the offending piece, so a changed wording has to be changed here too.
  const std::pair<const char*, const char*> refused[] = {
      {"", "unknown fault ''"},
      {"explode", "unknown fault 'explode'"},
      {"stall", "stall needs a time: stall=MS"},
      {"stall=soon", "the stall time must be a whole number of at least 1, not 'soon'"},
      {"oversize=0", "the oversize body size must be a whole number of at least 1, not '0'"},
      {"drop=3", "fault 'drop' takes no value"},
      {"drop,every=0", "every must be a whole number of at least 1, not '0'"},
      {"drop,times=-1", "times must be a whole number of at least 1, not '-1'"},
      {"drop,path=Packages", "a fault's path must start with '/': 'Packages'"},
      {"drop,when=later", "unknown fault setting 'when'"},
  };
  for (const auto& [text, message] : refused) {
    // The parse is wrapped in a lambda so that the matcher makes the call itself and can check
    // both the exception's type and its message.
    EXPECT_THAT([&] { Fault::Parse(text); },
                ::testing::ThrowsMessage<std::invalid_argument>(HasSubstr(message)))
        << text;
  }
}

}  // namespace
}  // namespace Korvel::Serve
