// Web requests against a real HTTP server on loopback: bodies, form posts, readable failures
// (HTTP errors, refused, timed out, oversized), many in flight over reused connections,
// disposal that silences callbacks, streaming into files, and polling without a Runtime.
#include "engine/web_request.h"

#include <gmock/gmock.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "engine/component.h"
#include "engine/routine.h"
#include "engine/time.h"
#include "engine_fixture.h"
#include "support/scratch_directory.h"
#include "web_test_server.h"

namespace Engine {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pair;
using Testing::EngineTest;
using Testing::PatternBytes;
using Testing::WebTestServer;

// Adds nothing to Component: the tests need one to start routines on and to own callbacks.
class Host : public Component {};

// A loopback port nobody listens on.
int UnusedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0 from the empty braces, which asks the system to pick a free one at bind.
  // getsockname then reads the chosen number back, and closing the socket leaves the port without
  // a listener, so a connection to it is refused.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  // The socket address holds the port in network byte order, while a URL needs the plain number.
  return ntohs(address.sin_port);
}

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty string,
// so the comparison with the expected bytes fails instead of this function.
std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class WebRequestTest : public EngineTest {
 protected:
  // Steps frames (a millisecond apart in wall time) until `done` holds; false when it still
  // does not after `wallSeconds`.
  bool StepUntil(const std::function<bool()>& done, double wallSeconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
    // The condition is tested before the deadline, so one that already holds returns true without
    // stepping a frame.
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      Step();
      // Transfers need wall time, which stepping alone hardly uses up.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // Done does not mean successful: HTTP errors, time-outs and oversized bodies end a request too,
  // so the callers check the result separately.
  bool StepUntilDone(const WebRequest::Pointer& request) {
    return StepUntil([&] { return request->IsDone(); });
  }

  // Made anew for each test, so its connection count and last fields belong to that test alone.
  WebTestServer server;
};

TEST_F(WebRequestTest, AGetCompletesOnALaterFrameAndARoutineAwaitsIt) {
  auto host = SceneObject::Create("Host")->AddComponent<Host>();
  auto request = WebRequest::Get(server.Url("/text"));
  EXPECT_FALSE(request->IsDone());
  EXPECT_EQ(request->Result(), WebRequestResult::InProgress);
  std::string seen;
  // The request and the string are parameters and not captures, because the closure is a temporary
  // that dies at the end of this statement while the coroutine is still suspended. Parameters are
  // kept in the coroutine's own frame. `seen` is passed by reference and must outlive the routine.
  host->StartRoutine([](WebRequest::Pointer r, std::string& out) -> Routine {
    co_await r;
    out = r->Text();
  }(request, seen));

  // Waits for the text and not for IsDone, since it is the routine's resumption that is being
  // tested.
  ASSERT_TRUE(StepUntil([&] { return !seen.empty(); }));
  EXPECT_EQ(seen, "hello web");
  EXPECT_TRUE(request->Succeeded());
  EXPECT_EQ(request->ResponseCode(), 200);
  EXPECT_EQ(request->Error(), "");
  EXPECT_EQ(request->DownloadedBytes(), 9u);
  EXPECT_EQ(request->DownloadProgress(), 1.0f);
  // Asked for in lower case here and as "Content-Type" in the form test: header names match
  // without regard to case. A header that did not come gives nullopt, not an empty string.
  EXPECT_EQ(request->ResponseHeader("content-type"), "text/plain");
  EXPECT_EQ(request->ResponseHeader("X-Nothing"), std::nullopt);
  EXPECT_EQ(WebRequest::InFlightCount(), 0u);
}

TEST_F(WebRequestTest, AFormPostSendsItsFieldsEncodedAndInOrder) {
  auto form = WebRequest::PostForm(server.Url("/echo"), {{"appVersion", "1.0.15"},
                                                         {"appStore", "Google Play"},
                                                         {"uniqid", "a&b=c/\xC3\xBC+"}});
  ASSERT_TRUE(StepUntilDone(form));
  ASSERT_TRUE(form->Succeeded()) << form->Error();
  // A space is sent as %20 and a real plus as %2B, so neither can be taken for the other. The two
  // UTF-8 bytes of the accented letter are escaped one by one, as %C3%BC.
  EXPECT_EQ(form->Text(), "appVersion=1.0.15&appStore=Google%20Play&uniqid=a%26b%3Dc%2F%C3%BC%2B");
  EXPECT_EQ(form->ResponseHeader("Content-Type"), "application/x-www-form-urlencoded");
  // The server's decoded fields come sorted by name, "appStore" before "appVersion", so the
  // sending order is proved by the echoed text above and not by this check.
  EXPECT_THAT(server.LastFields(),
              ElementsAre(Pair("appStore", "Google Play"), Pair("appVersion", "1.0.15"),
                          Pair("uniqid", "a&b=c/\xC3\xBC+")));

  WebRequestOptions withHeader;
  withHeader.headers = {{"X-Test", "custom value"}};
  auto json = WebRequest::Post(server.Url("/echo"), R"({"events":[]})", "application/json");
  auto header = WebRequest::Get(server.Url("/header"), withHeader);
  ASSERT_TRUE(StepUntil([&] { return json->IsDone() && header->IsDone(); }));
  EXPECT_EQ(json->Text(), R"({"events":[]})");
  EXPECT_EQ(json->ResponseHeader("Content-Type"), "application/json");
  EXPECT_EQ(header->Text(), "custom value");
}

TEST_F(WebRequestTest, FailuresAreDoneWithAReadableError) {
  struct Case {
    const char* name;
    std::string url;
    std::uint64_t maxBodyBytes;
    WebRequestResult result;
    long code;
    const char* error;
  };
  // The result tells how far a request got. A ProtocolError has a full answer with its status
  // code, a ConnectionError has no answer and code 0, and an oversized body counts as
  // DataProcessingError although the code is 200. The two long bodies differ in that a chunked one
  // does not state its length beforehand, so the limit has to be applied as the bytes arrive.
  const Case cases[] = {
      {"not found", server.Url("/status/404"), 1000, WebRequestResult::ProtocolError, 404,
       "HTTP 404 Not Found"},
      {"server error", server.Url("/status/500"), 1000, WebRequestResult::ProtocolError, 500,
       "HTTP 500 Internal Server Error"},
      {"refused", "http://127.0.0.1:" + std::to_string(UnusedPort()) + "/text", 1000,
       WebRequestResult::ConnectionError, 0, "Couldn't connect to server"},
      {"not the web", "file:///etc/hostname", 1000, WebRequestResult::ConnectionError, 0,
       "not supported"},
      {"announced body too long", server.Url("/bytes/5000"), 1000,
       WebRequestResult::DataProcessingError, 200, "the body exceeds the limit of 1000 bytes"},
      {"chunked body too long", server.Url("/chunked/50000"), 1000,
       WebRequestResult::DataProcessingError, 200, "the body exceeds the limit of 1000 bytes"},
  };
  std::vector<WebRequest::Pointer> requests;
  // The requests all start before the wait, so each failure also has to stay apart from the others
  // in flight.
  for (const Case& c : cases) {
    WebRequestOptions options;
    options.maxBodyBytes = c.maxBodyBytes;
    requests.push_back(WebRequest::Get(c.url, options));
  }
  ASSERT_TRUE(StepUntil([&] {
    return std::all_of(requests.begin(), requests.end(), [](const auto& r) { return r->IsDone(); });
  }));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const WebRequest& request = *requests[i];
    EXPECT_EQ(request.Result(), cases[i].result) << ToString(request.Result());
    EXPECT_EQ(request.ResponseCode(), cases[i].code);
    EXPECT_THAT(request.Error(), HasSubstr(cases[i].error));
    // Holds for the oversized bodies too: no more than the limit is kept in memory.
    EXPECT_LE(request.Bytes().size(), cases[i].maxBodyBytes);
  }
  // The body of an error answer stays readable although the request failed.
  EXPECT_EQ(requests[0]->Text(), "status 404");
}

TEST_F(WebRequestTest, AStalledServerEndsInTheTimeOutWhileFramesGoOn) {
  WebRequestOptions options;
  // At about a millisecond a frame, 0.3 s leaves room for far more than the five frames asked for
  // below, so a slow machine still passes.
  options.timeoutSeconds = 0.3f;
  auto request = WebRequest::Get(server.Url("/stall"), options);
  const auto framesBefore = Time::FrameCount();
  ASSERT_TRUE(StepUntilDone(request));
  EXPECT_EQ(request->Result(), WebRequestResult::ConnectionError);
  EXPECT_THAT(request->Error(), HasSubstr("timed out"));
  // Stepped a millisecond apart, so a frame that waited on the network would show here.
  EXPECT_GT(Time::FrameCount() - framesBefore, 5);
  // Lets the server finish the answer it is still holding back before the test is torn down.
  server.Release();
}

TEST_F(WebRequestTest, WaitingForTransfersReturnsOnceOneHasFinished) {
  WebRequest::WaitForTransfers(5);  // none in flight: at once
  auto stalled = WebRequest::Get(server.Url("/stall"));
  WebRequest::WaitForTransfers(0.05);
  EXPECT_FALSE(stalled->IsDone()) << "the wait ends with its time";
  server.Release();
  const auto start = std::chrono::steady_clock::now();
  WebRequest::WaitForTransfers(30);
  // The bound lies below the 30 s given to the wait, so a wait that merely ran out would fail
  // here.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(25)) << "it returned as the answer came";
  EXPECT_FALSE(stalled->IsDone()) << "callbacks and results wait for the next poll";
  // One poll without any frame is enough to publish the result, because the bytes have already
  // arrived.
  WebRequest::PollAll();
  EXPECT_TRUE(stalled->Succeeded());
  EXPECT_EQ(stalled->Text(), "released");
}

TEST_F(WebRequestTest, TwentyRequestsInFlightAllCompleteOverReusedConnections) {
  auto host = SceneObject::Create("Host")->AddComponent<Host>();
  int calledBack = 0;
  // Each body has its own length, from 1000 to 1019 bytes, so an answer handed to the wrong
  // request would show. The count of 20 is read right after the calls, which shows that a request
  // is in flight from Get on and, in the second wave, that the first has left the count.
  auto wave = [&] {
    std::vector<WebRequest::Pointer> requests;
    for (int i = 0; i < 20; ++i) {
      requests.push_back(WebRequest::Get(server.Url("/bytes/" + std::to_string(1000 + i))));
      requests.back()->OnCompleted(Ref<Object>(host.Get()), [&](WebRequest&) { ++calledBack; });
    }
    EXPECT_EQ(WebRequest::InFlightCount(), 20u);
    EXPECT_TRUE(StepUntil([&] {
      return std::all_of(requests.begin(), requests.end(), [](const auto& r) { return r->IsDone(); });
    }));
    for (int i = 0; i < 20; ++i) {
      EXPECT_TRUE(requests[i]->Succeeded()) << requests[i]->Error();
      EXPECT_EQ(requests[i]->Text(), PatternBytes(1000 + i));
    }
  };
  wave();
  wave();
  EXPECT_EQ(calledBack, 40);
  // Two waves make 40 requests, so fewer than 40 connections means that at least one was reused.
  EXPECT_LT(server.ConnectionCount(), 40u);
}

TEST_F(WebRequestTest, ADisposedRequestOrOneWhoseOwnerIsGoneNeverCallsBack) {
  auto host = SceneObject::Create("Host")->AddComponent<Host>();
  auto owner = std::make_shared<int>(0);
  std::vector<std::string> calls;
  // Makes a callback that logs a name. The name is captured by value because the parameter is gone
  // when the inner lambda runs; the log is captured by reference and outlives the requests.
  auto record = [&calls](const char* name) {
    return [&calls, name](WebRequest&) { calls.push_back(name); };
  };
  auto disposed = WebRequest::Get(server.Url("/stall"));
  disposed->OnCompleted(Ref<Object>(host.Get()), record("disposed"));
  auto dropped = WebRequest::Get(server.Url("/stall"));
  dropped->OnCompleted(Ref<Object>(host.Get()), record("dropped"));
  auto componentGone = WebRequest::Get(server.Url("/stall"));
  auto doomed = SceneObject::Create("Doomed")->AddComponent<Host>();
  componentGone->OnCompleted(Ref<Object>(doomed.Get()), record("component gone"));
  auto pointerGone = WebRequest::Get(server.Url("/stall"));
  // A completion can also belong to any object held by a shared_ptr, watched through a weak_ptr
  // that does not keep it alive.
  pointerGone->OnCompleted(std::weak_ptr<const void>(owner), record("pointer gone"));
  auto aborted = WebRequest::Get(server.Url("/stall"));
  aborted->OnCompleted(Ref<Object>(host.Get()), record("aborted"));
  auto kept = WebRequest::Get(server.Url("/stall"));
  kept->OnCompleted(Ref<Object>(host.Get()), record("kept"));
  Step(3);

  // Dispose and Abort both leave the result Aborted, but only Abort still runs the completion.
  // Dropping the last pointer silences a request like Dispose does, while a vanished owner
  // silences just the callback: those two requests go on and finish.
  disposed->Dispose();
  dropped.reset();
  Object::Destroy(&doomed->sceneObject());
  owner.reset();
  aborted->Abort();
  EXPECT_EQ(aborted->Result(), WebRequestResult::Aborted);
  EXPECT_EQ(aborted->Error(), "Request aborted");
  Step();  // the destroyed component is gone at the end of this frame
  server.Release();
  // Waits for the two ownerless requests as well, so their silence is seen after they finished and
  // not merely before. The dropped one has no pointer left to ask, and the extra frames below give
  // a stray callback time to show up.
  ASSERT_TRUE(StepUntil([&] {
    return kept->IsDone() && componentGone->IsDone() && pointerGone->IsDone();
  }));
  Step(3);
  EXPECT_THAT(calls, ElementsAre("aborted", "kept"));
  EXPECT_EQ(disposed->Result(), WebRequestResult::Aborted);
  EXPECT_TRUE(componentGone->Succeeded());
}

TEST_F(WebRequestTest, ABodyStreamsIntoAFileThatOnlyASuccessReplaces) {
  Korvel::Testing::ScratchDirectory directory("korvel-web");
  const auto file = directory / "package";
  WebRequestOptions options;
  options.downloadFile = file;
  auto download = WebRequest::Get(server.Url("/bytes/1048576"), options);
  ASSERT_TRUE(StepUntilDone(download));
  ASSERT_TRUE(download->Succeeded()) << download->Error();
  EXPECT_EQ(ReadFile(file), PatternBytes(1048576));
  // The body went to the file, so nothing is held in memory, though the byte count still covers
  // it.
  EXPECT_TRUE(download->Bytes().empty());
  EXPECT_EQ(download->DownloadedBytes(), 1048576u);

  // Both failures aim at the file just downloaded, which must keep its old content. The first
  // fails by its status and the second in the middle of the body, when 5000000 bytes pass the
  // limit of 2000000.
  for (const char* path : {"/status/404", "/chunked/5000000"}) {
    SCOPED_TRACE(path);
    options.maxBodyBytes = 2000000;
    auto failed = WebRequest::Get(server.Url(path), options);
    ASSERT_TRUE(StepUntilDone(failed));
    EXPECT_FALSE(failed->Succeeded());
    EXPECT_EQ(ReadFile(file), PatternBytes(1048576));
  }
  // No partial download may be left beside the target after the failures.
  EXPECT_FALSE(std::filesystem::exists(directory / "package.download"));

  // A target that cannot be opened does not throw from Get. It is reported like other failures, as
  // a result on a later frame.
  options.downloadFile = directory / "no-such-folder" / "package";
  auto unwritable = WebRequest::Get(server.Url("/text"), options);
  EXPECT_FALSE(unwritable->IsDone());
  ASSERT_TRUE(StepUntilDone(unwritable));
  EXPECT_EQ(unwritable->Result(), WebRequestResult::DataProcessingError);
  EXPECT_THAT(unwritable->Error(), HasSubstr("cannot write"));
}

TEST_F(WebRequestTest, LateSubscribersAreServedOnceAndAFailingCallbackStopsOnlyItself) {
  auto host = SceneObject::Create("Host")->AddComponent<Host>();
  auto request = WebRequest::Get(server.Url("/text"));
  std::vector<std::string> calls;
  // Registered first, so its exception comes before the second callback, which must run all the
  // same. The failure goes to the console with the request's URL.
  request->OnCompleted(Ref<Object>(host.Get()), [](WebRequest&) { throw std::runtime_error("boom"); });
  request->OnCompleted(Ref<Object>(host.Get()), [&](WebRequest& r) { calls.push_back("first " + r.Text()); });
  ASSERT_TRUE(StepUntilDone(request));
  EXPECT_THAT(ConsoleTexts(),
              ElementsAre("Completion of web request '" + server.Url("/text") + "' failed: boom"));

  request->OnCompleted(Ref<Object>(host.Get()), [&](WebRequest&) { calls.push_back("late"); });
  // Subscribing to a finished request does not call back from within OnCompleted. The callback
  // comes with a later frame, and three frames bring it just once.
  EXPECT_THAT(calls, ElementsAre("first hello web"));
  Step(3);
  EXPECT_THAT(calls, ElementsAre("first hello web", "late"));
}

TEST(WebRequestInRealTime, BytesKeepMovingWhileTheFrameSleeps) {
  // Declared first and so destroyed last, after the request and the Runtime that use it.
  WebTestServer server;
  RuntimeOptions options;
  // In real time a Step sleeps out its frame, here a full second of wall time.
  options.realTime = true;
  options.frameDeltaTime = 1.0f;
  Runtime runtime(options);
  // 8 MiB is more than one poll reads, so only transfers made during the sleep finish it this
  // soon: frame 1 starts it, frame 2 sleeps a second first and then sees it done.
  auto request = WebRequest::Get(server.Url("/chunked/8388608"));
  runtime.Step();
  runtime.Step();
  EXPECT_TRUE(request->Succeeded()) << request->DownloadedBytes();
}

TEST(WebRequestWithoutRuntime, PollAllDrivesRequestsWhenNoFrameLoopRuns) {
  WebTestServer server;
  auto request = WebRequest::Get(server.Url("/text"));
  bool called = false;
  // The completion runs only while its owner lives, so this must stay in scope until the loop is
  // over. A plain shared object serves here because there is no Runtime to hold a component.
  auto owner = std::make_shared<int>(0);
  request->OnCompleted(std::weak_ptr<const void>(owner), [&](WebRequest&) { called = true; });
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!called && std::chrono::steady_clock::now() < end) {
    WebRequest::PollAll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(called);
  EXPECT_EQ(request->Text(), "hello web");
  WebRequestOptions noTimeOut;
  noTimeOut.timeoutSeconds = 0;
  // A time-out of 0 does not mean waiting without limit: Get refuses it at once, before there is a
  // request.
  EXPECT_THROW(WebRequest::Get(server.Url("/text"), noTimeOut), std::invalid_argument);
}

}  // namespace
}  // namespace Engine
