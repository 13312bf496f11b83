// The content server over real HTTP on loopback: the layout `korvel pack` writes, nothing
// outside it, the version service, analytics batches, the request log, and a stop that does
// not wait for stalled answers or idle connections.
#include "serve/content_server.h"

#include <gmock/gmock.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <regex>

#include "engine/console.h"
#include "serve_test_support.h"

namespace Korvel::Serve {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using Engine::WebRequest;
using Engine::WebRequestResult;
using Testing::Fetch;
using Testing::Finish;
using Testing::Md5;
using Testing::ReadFile;
namespace fs = std::filesystem;

// Sends `target` as it is (no client cleans it up) on a new connection and returns the status
// code and the whole response; status 0 when no answer came within 3 seconds.
std::pair<int, std::string> RawGet(int port, const std::string& target) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Limits each single recv, not the whole exchange, so a server that never answers cannot hang
  // the test.
  const timeval limit{3, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    // A connection that fails gives -1, apart from the 0 for an answer without a readable status
    // line.
    return {-1, ""};
  }
  // "Connection: close" makes the server end the connection after its answer. Without it the read
  // loop below would sit on a kept-alive connection until the receive limit.
  const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string response;
  char buffer[4096];
  // Ends at 0, when the server has closed, and at -1, on an error or the time limit; what was
  // received until then is kept.
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) response.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  std::smatch status;
  if (!std::regex_search(response, status, std::regex("^HTTP/1\\.1 (\\d+)"))) return {0, response};
  return {std::stoi(status[1]), response};
}

class ContentServerTest : public Testing::ContentRootTest {
 protected:
  // Console entries are shared by the whole process, so older ones are cleared before LogTexts is
  // used.
  ContentServerTest() { Engine::Console::ClearEntries(); }

  std::unique_ptr<ContentServer> StartServer(ContentServerOptions options = {}) {
    // Replaces whatever root the caller set. A test that needs another root must construct
    // ContentServer itself.
    options.root = root;
    return std::make_unique<ContentServer>(std::move(options));
  }

  static std::vector<std::string> LogTexts() {
    std::vector<std::string> texts;
    for (const auto& entry : Engine::Console::Entries()) texts.push_back(entry.text);
    return texts;
  }
};

TEST_F(ContentServerTest, ServesTheLayoutThatPackWritesAtTheTopAndInVersionFolders) {
  // A link inside the root to a file inside the root is served like the file.
  const std::string linked(40, 'b');
  fs::create_symlink(root / "Packages" / LargestPackage(), root / "Packages" / linked);
  auto server = StartServer();
  // The empty folder stands for the top of the root, the other for a version folder with the same
  // layout.
  for (const std::string folder : {"", "1.0.15/"}) {
    SCOPED_TRACE(folder);
    const auto manifestRequest = Fetch(server->BaseUrl() + "/" + folder + "Packages.manifest");
    ASSERT_TRUE(manifestRequest->Succeeded()) << manifestRequest->Error();
    EXPECT_EQ(manifestRequest->Text(), ReadFile(root / folder / "Packages.manifest"));
    const auto served = Package::PackageManifest::Parse(manifestRequest->Text());
    // Keeps the loop below from passing on an empty manifest.
    ASSERT_EQ(served.PackageHash.Count(), 3u);
    for (const auto& [name, md5] : served.PackageHash) {
      const auto package = Fetch(server->BaseUrl() + "/" + folder + "Packages/" + name);
      ASSERT_TRUE(package->Succeeded()) << package->Error();
      EXPECT_EQ(Md5(package->Text()), md5) << name;
    }
  }
  const auto viaLink = Fetch(server->BaseUrl() + "/Packages/" + linked);
  EXPECT_EQ(viaLink->Text(), ReadFile(root / "Packages" / LargestPackage()));
}

TEST_F(ContentServerTest, ServesNothingButTheDocumentedNamesInsideTheRoot) {
  const std::string package = manifest.PackageHash.begin()->first;
  // The texts written here and into notes.txt are markers: the loop below searches each response
  // for them, so a leak is noticed whatever the status is.
  std::ofstream(scratch / "secret.txt") << "outside the root";
  std::ofstream(root / "notes.txt") << "not a documented name";
  std::ofstream(root / "Packages.lock") << "";
  fs::create_symlink(scratch / "secret.txt", root / "Packages" / std::string(40, 'a'));
  // A folder whose name has the form of a package name, so the name check alone would let it
  // through.
  fs::create_directory(root / "Packages" / std::string(40, 'c'));
  fs::create_directory(root / "1.0" );
  fs::create_symlink(scratch / "secret.txt", root / "1.0" / "Packages.manifest");
  auto server = StartServer();

  // The targets vary the name's length, letter case and kind of file, and climb out with "..",
  // both plain and percent-encoded: %2e%2e decodes to ".." and %2f to "/".
  const std::string targets[] = {
      "/Packages/" + std::string(40, 'a'),                // a link out of the root
      "/1.0/Packages.manifest",                           // the same in a version folder
      "/Packages/" + std::string(40, 'c'),                // a folder
      "/Packages/" + std::string(40, 'd'),                // absent
      "/Packages/" + package.substr(0, 39),               // 39 digits
      "/Packages/" + package + "0",                       // 41 digits
      "/Packages/" + std::string(40, 'A'),                // upper case
      "/Packages/" + package + "/x",
      "/Packages/../notes.txt",
      "/Packages/%2e%2e/notes.txt",
      "/1.0.15/../notes.txt",
      "/../secret.txt",
      "/%2e%2e/secret.txt",
      "/..%2fsecret.txt",
      "/notes.txt",
      "/Packages.lock",
      "/Packages/",
      "/",
  };
  for (const auto& target : targets) {
    // Sent raw, because an HTTP client may resolve ".." itself before the request leaves.
    const auto [status, response] = RawGet(server->Port(), target);
    EXPECT_EQ(status, 404) << target;
    EXPECT_THAT(response, Not(HasSubstr("outside the root"))) << target;
    EXPECT_THAT(response, Not(HasSubstr("not a documented name"))) << target;
  }
  // The counterpart: a listed package is served over the same path, so the 404s above do not come
  // from a server that refuses everything.
  EXPECT_EQ(RawGet(server->Port(), "/Packages/" + package).first, 200);
}

TEST_F(ContentServerTest, TheVersionServiceAnswersTheLaunchFormAndCanForceAnUpdate) {
  auto plain = StartServer();
  ContentServerOptions forcing;
  forcing.forceUpdateUrl = "https://store.example/korvel";
  auto forced = StartServer(forcing);
  // The service requires the fields of this form. The last case below sends the first two alone
  // and must be told that uniqid is missing.
  const WebRequest::Fields form{{"appVersion", "1.0.15"}, {"appStore", "GooglePlay"}, {"uniqid", "device-1"}};

  struct Case {
    std::string url;
    WebRequest::Fields fields;
    long code;
    std::string body;
  };
  const Case cases[] = {
      {plain->BaseUrl() + "/check_version.php", form, 200, "{}"},
      {plain->BaseUrl() + "/api/v1/check_version.php", form, 200, "{}"},
      {forced->BaseUrl() + "/check_version.php", form, 200,
       R"({"updateUrl":"https://store.example/korvel"})"},
      {plain->BaseUrl() + "/check_version.php", {form[0], form[1]}, 400,
       R"({"error":"missing form field 'uniqid'"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const auto answer = Finish(WebRequest::PostForm(c.url, c.fields));
    EXPECT_EQ(answer->ResponseCode(), c.code);
    EXPECT_EQ(answer->Text(), c.body);
    EXPECT_EQ(answer->ResponseHeader("Content-Type"), "application/json");
  }
  // The same path by GET is not found: the service answers posted forms.
  EXPECT_EQ(Fetch(plain->BaseUrl() + "/check_version.php")->ResponseCode(), 404);
}

TEST_F(ContentServerTest, AnalyticsBatchesAreAppendedOneLineEachAndAcknowledgedById) {
  ContentServerOptions options;
  options.analyticsFile = scratch / "analytics.jsonl";
  auto server = StartServer(options);
  const std::string url = server->BaseUrl() + "/analytics/events";
  // One numeric id and one text id; the acknowledgement must return each in its own JSON type, as
  // [1,"e-2"].
  const std::string first = R"({"client":"d1","events":[{"id":1,"name":"login"},{"id":"e-2","name":"level","properties":{"level":3}}]})";
  // In a raw string \n stays a backslash and an n, a JSON escape rather than a real line break, so
  // the stored batch still takes one line.
  const std::string second = R"({"events":[{"id":3,"name":"quit","text":"line\nbreak"}]})";

  const auto ackFirst = Finish(WebRequest::Post(url, first, "application/json"));
  EXPECT_EQ(ackFirst->Text(), R"({"acknowledged":[1,"e-2"]})");
  const auto ackSecond = Finish(WebRequest::Post(url, second, "application/json"));
  EXPECT_EQ(ackSecond->Text(), R"({"acknowledged":[3]})");
  EXPECT_EQ(ReadFile(options.analyticsFile), first + "\n" + second + "\n");

  // In order: no JSON, no object at the top, events that are not a list, an event without an id, a
  // fractional id, and a good event followed by one that is not an object.
  const char* refused[] = {
      "not json",
      R"([{"id":1}])",
      R"({"events":{"id":1}})",
      R"({"events":[{"name":"no id"}]})",
      R"({"events":[{"id":1.5}]})",
      R"({"events":[{"id":1},"not an object"]})",
  };
  for (const char* body : refused) {
    const auto answer = Finish(WebRequest::Post(url, body, "application/json"));
    EXPECT_EQ(answer->ResponseCode(), 400) << body;
    EXPECT_THAT(answer->Text(), HasSubstr("\"error\"")) << body;
  }
  // Unchanged, so a refused batch is dropped whole: even the valid first event of the last body
  // was not written.
  EXPECT_EQ(ReadFile(options.analyticsFile), first + "\n" + second + "\n");
}

TEST_F(ContentServerTest, EachRequestIsLoggedOnOneLineAndPortZeroIsAnnounced) {
  auto server = StartServer();
  const auto manifestSize = fs::file_size(root / "Packages.manifest");
  Fetch(server->BaseUrl() + "/Packages.manifest");
  Fetch(server->BaseUrl() + "/nothing%0Ahere");
  // The log is read after the server has stopped, when both requests are finished.
  server->Stop();
  const auto texts = LogTexts();
  const auto has = [&](const std::string& pattern) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& text) { return std::regex_search(text, std::regex(pattern)); });
  };
  // The options leave the port at zero, so Port must give the one really bound, and the log line
  // must name the same.
  EXPECT_NE(server->Port(), 0);
  EXPECT_TRUE(has("serve: listening on http://127\\.0\\.0\\.1:" + std::to_string(server->Port()) + "/ \\(root "));
  EXPECT_TRUE(has("serve: GET /Packages\\.manifest 200 " + std::to_string(manifestSize) + " bytes [0-9.]+ ms$"));
  // The encoded line feed is logged as it was sent; decoded, it would split the entry over two
  // lines.
  EXPECT_TRUE(has("serve: GET /nothing%0Ahere 404 10 bytes [0-9.]+ ms$"));
  EXPECT_EQ(server->RequestCount(), 2u);
}

TEST_F(ContentServerTest, StopEndsStallsAndIdleConnectionsAtOnce) {
  ContentServerOptions options;
  options.faults.push_back(Fault::Parse("stall=60000,path=/Packages.manifest"));
  auto server = StartServer(options);
  // An idle kept-alive connection, and an answer that would take a minute.
  Fetch(server->BaseUrl() + "/Packages/" + manifest.PackageHash.begin()->first);
  auto stalled = WebRequest::Get(server->BaseUrl() + "/Packages.manifest");
  // Drives the transfer for at least 50 x 2 ms = 100 ms, so the request can reach the server and
  // be stalling there when Stop is called.
  for (int i = 0; i < 50; ++i) {
    WebRequest::PollAll();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const auto start = std::chrono::steady_clock::now();
  server->Stop();
  // Four seconds is below both the 5 s keep-alive time and the 60 s stall, so waiting for either
  // would fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  Finish(stalled);
  EXPECT_FALSE(stalled->Succeeded());
  // After Stop nothing listens on the port, so a new request fails to connect instead of getting
  // an HTTP error.
  EXPECT_EQ(Fetch(server->BaseUrl() + "/Packages.manifest")->Result(), WebRequestResult::ConnectionError);
}

TEST_F(ContentServerTest, IdleKeptAliveConnectionsMakeWayForNewOnes) {
  ContentServerOptions options;
  options.threads = 2;
  auto server = StartServer(options);
  // Two connections, each holding one of the two threads while it is kept alive.
  const auto first = WebRequest::Get(server->BaseUrl() + "/Packages.manifest");
  // Started before the first is finished, so the two run at the same time on separate connections
  // and occupy both threads.
  const auto second = WebRequest::Get(server->BaseUrl() + "/Packages.manifest");
  Finish(first);
  Finish(second);
  ASSERT_TRUE(first->Succeeded() && second->Succeeded());
  // A third is answered long before their keep-alive time of 5 s runs out.
  EXPECT_EQ(RawGet(server->Port(), "/Packages.manifest").first, 200);
}

// Twenty rounds make an unlucky timing between start and stop more likely to occur. Nothing is
// asserted: a Stop that waits for ever shows as a test that does not end.
TEST_F(ContentServerTest, AServerStoppedRightAfterItStartsStops) {
  // Stopping before the listening thread ran once left it accepting for ever.
  for (int i = 0; i < 20; ++i) StartServer()->Stop();
}

TEST_F(ContentServerTest, RefusesWhatItCannotServe) {
  ContentServerOptions noRoot;
  noRoot.root = scratch / "missing";
  // Built directly, since StartServer would put the valid root back. The error must come from the
  // constructor, before anything is served.
  EXPECT_THAT([&] { ContentServer server(noRoot); },
              ::testing::ThrowsMessage<std::runtime_error>(HasSubstr("content root not found")));
  // Kept alive to the end of the test, so its port is still taken when the second server asks for
  // it.
  auto first = StartServer();
  ContentServerOptions samePort;
  samePort.port = first->Port();
  EXPECT_THAT([&] { StartServer(samePort); },
              ::testing::ThrowsMessage<std::runtime_error>(HasSubstr("cannot listen on 127.0.0.1 port")));
  ContentServerOptions badFile;
  // The parent folder does not exist, so the file cannot be opened. This must show at start, not
  // when the first batch arrives.
  badFile.analyticsFile = scratch / "no-folder" / "analytics.jsonl";
  EXPECT_THAT([&] { StartServer(badFile); },
              ::testing::ThrowsMessage<std::runtime_error>(HasSubstr("cannot append to")));
}

}  // namespace
}  // namespace Korvel::Serve
