/*
 * Serves package files below a content root over HTTP, answers version and analytics posts, and
 * distorts answers according to planned faults. The constructor checks the options, registers
 * faults and routes, and only then starts listening. For each request the pre-routing handler
 * stores a fault plan in a thread-local, a route handler checks the input and builds a body, and
 * Send applies the plan while streaming it. The logger then counts and reports the request.
 * Stopping first wakes stalled requests, then shuts the HTTP server down.
 */
#include "serve/content_server.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <regex>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "base/path.h"
#include "base/text.h"
#include "core/log.h"
#include "serve/http_server.h"

namespace Korvel::Serve {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

constexpr std::size_t kBlock = 64 * 1024;
// Analytics batches and version forms are small; anything larger is refused (413).
constexpr std::size_t kMaxRequestBody = 8 * 1024 * 1024;
// A dotted version of two to four numbers, as the packages' version compare reads them.
constexpr const char* kVersion = R"(\d+(?:\.\d+){1,3})";

// The request target as it may go into a log line: control characters percent-encoded.
std::string Printable(std::string_view text) {
  // A line break becomes %0A, so one request cannot spread over several log lines. A literal % is
  // left alone, so the result is for reading and cannot be decoded back reliably.
  std::string out;
  // Unsigned, so that bytes from 0x80 up do not turn negative and pass the test for control
  // characters.
  for (const unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      out += escaped;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

std::string Milliseconds(std::chrono::steady_clock::duration elapsed) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f",
                std::chrono::duration<double, std::milli>(elapsed).count());
  return text;
}

// A body to send: text, or the bytes of an open file.
struct Body {
  std::string text;
  // Shared because httplib stores the content provider in a std::function, which needs a copyable
  // lambda. Copies of a Body share one stream and its read position.
  std::shared_ptr<std::ifstream> file;
  std::uint64_t size = 0;

  static Body Text(std::string text) {
    Body body;
    body.size = text.size();
    body.text = std::move(text);
    return body;
  }
  // Empty (no file) when the file cannot be opened.
  static Body File(const fs::path& path) {
    Body body;
    auto in = std::make_shared<std::ifstream>(path, std::ios::binary);
    std::error_code error;
    // The size is fixed here and later announced to the client. If the file shrinks afterwards,
    // Read fails and the connection is closed early.
    const auto size = fs::file_size(path, error);
    if (!*in || error) return body;
    body.file = std::move(in);
    body.size = size;
    return body;
  }
  // Replaces `out` with exactly `count` bytes from `offset`, or returns false when the file cannot
  // supply them. Callers keep offset + count within `size`; for text, assign would otherwise
  // return less, or throw once the offset is past the end.
  bool Read(std::uint64_t offset, std::size_t count, std::string& out) const {
    if (!file) {
      out.assign(text, static_cast<std::size_t>(offset), count);
      return true;
    }
    out.resize(count);
    file->seekg(static_cast<std::streamoff>(offset));
    return static_cast<bool>(file->read(out.data(), static_cast<std::streamsize>(count)));
  }
};

// Sends `body` as the response, bent by the faults planned for this request.
void Send(httplib::Response& response, Body body, const std::string& contentType,
          const FaultPlan& plan) {
  // This fault replaces the real body and takes precedence over truncate, drop and corrupt. The
  // answer is chunked, so no length is announced. With 100000 bytes the calls write 65536, then
  // 34464, then finish.
  if (plan.oversizeBytes > 0) {
    const std::uint64_t total = plan.oversizeBytes;
    response.set_chunked_content_provider(
        contentType, [total](std::size_t offset, httplib::DataSink& sink) {
          static const std::string filler(kBlock, '#');
          if (offset >= total) {
            sink.done();
            return true;
          }
          const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, total - offset));
          if (!sink.write(filler.data(), n)) return false;
          // Streamed bytes never appear in response.body, so they are counted here for the log
          // line.
          detail::CurrentTrace().bodyBytes += n;
          return true;
        });
    return;
  }
  const std::uint64_t size = body.size;
  // For a body of 1000 bytes, truncate announces 500 and sends them as a complete answer, while
  // drop announces 1000 but stops after 500. Corrupt changes the byte at index 500, which is just
  // past the part that truncate or drop sends. UINT64_MAX stands for no corruption, as no offset
  // reaches it.
  const std::uint64_t announced = plan.truncate ? size / 2 : size;
  const std::uint64_t stopAt = plan.drop ? size / 2 : announced;
  const std::uint64_t corruptAt = plan.corrupt && size > 0 ? size / 2 : UINT64_MAX;
  // Reached by empty bodies and by a one-byte body that truncate halves to 0; there is nothing for
  // a provider to stream.
  if (announced == 0) {
    response.set_content("", contentType);
    return;
  }
  response.set_content_provider(
      static_cast<std::size_t>(announced), contentType,
      [body = std::move(body), stopAt, corruptAt](std::size_t offset, std::size_t length,
                                                  httplib::DataSink& sink) {
        // Returning false closes the connection: that is how a drop ends the body.
        if (offset >= stopAt) return false;
        // Each call sends one block at most, and httplib calls again with a higher offset until
        // the announced length is out.
        const std::size_t n = static_cast<std::size_t>(
            std::min<std::uint64_t>({length, kBlock, stopAt - offset}));
        std::string block;
        if (!body.Read(offset, n, block)) return false;
        // The index is relative to the block: in a body of 200000 bytes the target 100000 lies in
        // the block starting at 65536, at index 34464. Flipping all eight bits guarantees a
        // different value.
        if (corruptAt >= offset && corruptAt < offset + n) block[corruptAt - offset] ^= '\xff';
        if (!sink.write(block.data(), block.size())) return false;
        detail::CurrentTrace().bodyBytes += n;
        return true;
      });
}

// Error answers pass through Send too, so planned faults also affect them.
void SendJson(httplib::Response& response, int status, const Json& json, const FaultPlan& plan) {
  response.status = status;
  Send(response, Body::Text(json.dump()), "application/json", plan);
}

// Takes no fault plan: a 404 is sent unaltered.
void NotFound(httplib::Response& response) {
  response.status = 404;
  response.set_content("not found\n", "text/plain");
}

// The manifest text with "../x" added to its PackageHash; unchanged when it is not a
// manifest object.
std::string WithParentName(const std::string& manifest) {
  // With exceptions turned off, a parse failure yields a discarded value, which is not an object
  // either.
  Json json = Json::parse(manifest, nullptr, false);
  if (!json.is_object()) return manifest;
  // The ordered JSON type keeps the other keys in their original sequence, though dump(2) may
  // change the spacing.
  json["PackageHash"]["../x"] = std::string(32, '0');
  return json.dump(2);
}

}  // namespace

// `options` must stay declared before `http`, because members are initialised in declaration order
// and `http` reads options.threads.
struct ContentServer::Impl {
  explicit Impl(ContentServerOptions serverOptions)
      : options(std::move(serverOptions)), http(options.threads) {}

  ContentServerOptions options;
  fs::path root;  // canonical
  FaultSchedule faults;
  HttpServer http;
  std::atomic<std::uint64_t> requests{0};
  std::mutex analyticsMutex;
  std::mutex stallMutex;
  std::condition_variable stallWake;
  // Guarded by stallMutex. Once set it stays set, so later stalls end immediately.
  bool stopping = false;

  // The file at `relative` under the version folder (or the root), when it resolves to a
  // regular file inside the root.
  std::optional<fs::path> Resolve(const std::string& version, const fs::path& relative) const {
    std::error_code error;
    // An empty version leaves the path directly under the root. canonical follows symbolic links
    // and fails for a missing path, so the inside test compares the real location with the equally
    // canonical root.
    const fs::path real = fs::canonical(root / version / relative, error);
    if (error || !Korvel::IsInside(real, root) || !fs::is_regular_file(real, error)) return std::nullopt;
    return real;
  }

  // False when the server stops meanwhile.
  bool Stall(int milliseconds) {
    std::unique_lock lock(stallMutex);
    // wait_for returns the predicate's value, true when stopping, hence the negation. The
    // predicate also covers a stop that came before the wait and wake-ups without cause.
    return !stallWake.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return stopping; });
  }

  void Routes();
  void ServeFile(const std::string& version, const fs::path& relative, bool manifest,
                 httplib::Response& response, const FaultPlan& plan);
  void CheckVersion(const httplib::Request& request, httplib::Response& response,
                    const FaultPlan& plan);
  void TakeAnalytics(const httplib::Request& request, httplib::Response& response,
                     const FaultPlan& plan);
};

namespace {
// The faults planned for the request on this thread, set before routing.
thread_local FaultPlan currentPlan;
}  // namespace

void ContentServer::Impl::Routes() {
  http.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
    // Drawn once for each request that gets here, whether or not a route matches. Overwriting the
    // thread-local keeps a plan from carrying over to the next request on the same thread.
    currentPlan = faults.Next(request.path);
    if (currentPlan.stallMilliseconds > 0 && !Stall(currentPlan.stallMilliseconds)) {
      // Stopped while stalling: the answer is not sent after all.
      response.status = 503;
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // "/1.2/Packages.manifest" gives "1.2" as the first match and "/Packages.manifest" gives an
  // empty text, which Resolve takes as the root. kVersion has no capturing group of its own, so
  // the package route below can rely on match 2 being the file name.
  http.Get(Format(R"(/(?:({0})/)?Packages\.manifest)", kVersion),
           [this](const httplib::Request& request, httplib::Response& response) {
             ServeFile(request.matches[1], "Packages.manifest", true, response, currentPlan);
           });
  http.Get(Format(R"(/(?:({0})/)?Packages/([0-9a-f]{40}))", kVersion),
           [this](const httplib::Request& request, httplib::Response& response) {
             ServeFile(request.matches[1], fs::path("Packages") / std::string(request.matches[2]),
                       false, response, currentPlan);
           });
  http.Post(R"((?:/[A-Za-z0-9._~-]+)*/check_version\.php)",
            [this](const httplib::Request& request, httplib::Response& response) {
              CheckVersion(request, response, currentPlan);
            });
  http.Post("/analytics/events", [this](const httplib::Request& request, httplib::Response& response) {
    TakeAnalytics(request, response, currentPlan);
  });
  http.set_error_handler([](const httplib::Request&, httplib::Response& response) {
    // Gives a text to requests that no route matched; answers that already have a body or another
    // status are left as they are.
    if (response.status == 404 && response.body.empty()) NotFound(response);
  });
  http.set_logger([this](const httplib::Request& request, const httplib::Response& response) {
    ++requests;
    const auto& trace = detail::CurrentTrace();
    // The sum covers both ways of sending: bodies set as plain content are in response.body,
    // streamed ones in the trace.
    Log::Infof("serve: {0} {1} {2} {3} bytes {4} ms", request.method, Printable(request.target),
                     response.status, trace.bodyBytes + response.body.size(),
                     Milliseconds(std::chrono::steady_clock::now() - trace.start));
  });
  http.set_payload_max_length(kMaxRequestBody);
  http.set_keep_alive_max_count(1000);
}

void ContentServer::Impl::ServeFile(const std::string& version, const fs::path& relative,
                                    bool manifest, httplib::Response& response,
                                    const FaultPlan& plan) {
  const auto file = Resolve(version, relative);
  Body body = file ? Body::File(*file) : Body();
  // A missing file, one outside the root and one that cannot be opened all look the same to the
  // client.
  if (!body.file) return NotFound(response);
  // The manifest is read whole and replaced by a text body, so the announced size fits the altered
  // text. The remaining faults are then applied to that text by Send.
  if (manifest && plan.parentName) {
    std::string text;
    body.Read(0, static_cast<std::size_t>(body.size), text);
    body = Body::Text(WithParentName(text));
  }
  Send(response, std::move(body), manifest ? "application/json" : "application/octet-stream", plan);
}

void ContentServer::Impl::CheckVersion(const httplib::Request& request, httplib::Response& response,
                                       const FaultPlan& plan) {
  // Only the presence of the fields is checked, not their values; the first one missing in this
  // order is named.
  for (const char* field : {"appVersion", "appStore", "uniqid"}) {
    if (!request.has_param(field)) {
      return SendJson(response, 400, {{"error", Format("missing form field '{0}'", field)}}, plan);
    }
  }
  // Starts as an object because a default Json would be sent as null instead of {}.
  Json answer = Json::object();
  if (options.forceUpdateUrl) answer["updateUrl"] = *options.forceUpdateUrl;
  SendJson(response, 200, answer, plan);
}

void ContentServer::Impl::TakeAnalytics(const httplib::Request& request, httplib::Response& response,
                                        const FaultPlan& plan) {
  const Json batch = Json::parse(request.body, nullptr, false);
  // The order matters: a batch that failed to parse is not an object, and operator[] on a const
  // Json requires the key to exist.
  if (!batch.is_object() || !batch.contains("events") || !batch["events"].is_array()) {
    return SendJson(response, 400, {{"error", "the body must be a JSON object with an array \"events\""}}, plan);
  }
  Json acknowledged = Json::array();
  // Every event is checked before anything is stored, so one bad event rejects the whole batch.
  // Ids are echoed with their own type: "7" stays a string and 7 a number.
  for (const Json& event : batch["events"]) {
    if (!event.is_object() || !event.contains("id") ||
        !(event["id"].is_string() || event["id"].is_number_integer())) {
      return SendJson(response, 400, {{"error", "every event must be an object with a string or integer \"id\""}}, plan);
    }
    acknowledged.push_back(event["id"]);
  }
  std::string line;
  try {
    // Compact output escapes line breaks inside strings, so a batch takes exactly one line in the
    // file.
    line = batch.dump();
  } catch (const Json::type_error&) {
    return SendJson(response, 400, {{"error", "the batch is not valid UTF-8"}}, plan);
  }
  // A batch with no events is acknowledged with an empty list and leaves no line.
  if (!options.analyticsFile.empty() && !acknowledged.empty()) {
    // Held from opening to flushing, so that lines of concurrent batches do not mix.
    std::lock_guard lock(analyticsMutex);
    std::ofstream out(options.analyticsFile, std::ios::binary | std::ios::app);
    out << line << '\n';
    // Flushing before the test brings buffered write errors to light, so a batch is acknowledged
    // only after the system has accepted it.
    out.flush();
    if (!out) {
      Log::Errorf("serve: cannot append to {0}", options.analyticsFile.string());
      return SendJson(response, 500, {{"error", "the batch could not be stored"}}, plan);
    }
  }
  SendJson(response, 200, {{"acknowledged", acknowledged}}, plan);
}

ContentServer::ContentServer(ContentServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {
  Impl& impl = *impl_;
  std::error_code error;
  if (!fs::is_directory(impl.options.root, error)) {
    throw std::runtime_error("content root not found: " + impl.options.root.string());
  }
  impl.root = fs::canonical(impl.options.root);
  if (!impl.options.analyticsFile.empty()) {
    // Creates the file when it is missing and leaves existing content untouched, so a bad path
    // fails at start and not at the first batch.
    std::ofstream probe(impl.options.analyticsFile, std::ios::binary | std::ios::app);
    if (!probe) throw std::runtime_error("cannot append to " + impl.options.analyticsFile.string());
  }
  // Faults and routes are in place before Start, so even the first request meets the complete
  // setup. BaseUrl is used only afterwards, when the port is bound.
  for (const Fault& fault : impl.options.faults) impl.faults.Add(fault);
  impl.Routes();
  impl.http.Start(impl.options.bindAddress, impl.options.port);
  Log::Infof("serve: listening on {0}/ (root {1})", BaseUrl(), impl.root.string());
  if (!fs::exists(impl.root / "Packages.manifest")) {
    Log::Warnf("serve: {0} holds no Packages.manifest; only version folders are served",
                     impl.root.string());
  }
}

// Also runs after an explicit Stop, so everything Stop does must tolerate being repeated.
ContentServer::~ContentServer() { Stop(); }

int ContentServer::Port() const { return impl_->http.Port(); }

std::string ContentServer::BaseUrl() const {
  std::string host = impl_->options.bindAddress;
  // Wildcard addresses can be bound but are no destination, so loopback takes their place. "::"
  // becomes "::1" first and then gets the brackets an IPv6 host needs in a URL: "[::1]".
  if (host.empty() || host == "0.0.0.0") host = "127.0.0.1";
  if (host == "::") host = "::1";
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  return "http://" + host + ":" + std::to_string(Port());
}

void ContentServer::AddFault(Fault fault) { impl_->faults.Add(std::move(fault)); }
void ContentServer::ClearFaults() { impl_->faults.Clear(); }
std::uint64_t ContentServer::RequestCount() const { return impl_->requests; }

void ContentServer::Stop() {
  {
    // Setting the flag under the mutex prevents a lost wake-up: a stalling thread cannot miss the
    // change between testing the flag and going to sleep. Stalls end before Shutdown, which would
    // otherwise have to wait for them.
    std::lock_guard lock(impl_->stallMutex);
    impl_->stopping = true;
  }
  impl_->stallWake.notify_all();
  impl_->http.Shutdown();
}

}  // namespace Korvel::Serve
