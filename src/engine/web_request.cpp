/*
 * Runs HTTP transfers on one libcurl multi handle without a thread of its own. Start prepares a
 * transfer and adds it; data then moves while PollAll, SleepWhileTransferring or WaitForTransfers
 * runs multi_perform, which calls the body, header and progress functions on the calling thread.
 * PollAll alone collects ended transfers, settles their result through Finish and calls the
 * subscribers. The registry refers to requests by id and plain pointer without owning them, so ids
 * are looked up again before use. A request that cannot start is still returned and fails at the
 * next poll; bad time-outs throw instead.
 */
#include "engine/web_request.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <chrono>
#include <limits>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "base/shared_library.h"
#include "base/text.h"
#include "engine/console.h"

namespace Engine {
namespace {

// The libcurl functions web requests use. libcurl (with the many libraries it loads) is
// opened at the first request, not at start-up: most runs of the program make none.
#define KORVEL_CURL_FUNCTIONS(X) \
  X(global_init) X(multi_init) X(easy_init) X(easy_setopt) X(easy_getinfo) X(easy_strerror) \
  X(easy_cleanup) X(slist_append) X(slist_free_all) X(multi_add_handle) X(multi_remove_handle) \
  X(multi_perform) X(multi_info_read) X(multi_poll)

// One function pointer per name in the list above. The types come from libcurl's own declarations
// through decltype, which evaluates nothing and so needs no linking against the library.
struct CurlApi {
#define KORVEL_CURL_FIELD(name) decltype(&::curl_##name) name;
  KORVEL_CURL_FUNCTIONS(KORVEL_CURL_FIELD)
#undef KORVEL_CURL_FIELD

  explicit CurlApi(const Korvel::SharedLibrary& library) {
// The name is pasted into the symbol to look up: global_init loads "curl_global_init".
#define KORVEL_CURL_LOAD(name) name = library.Function<decltype(name)>("curl_" #name);
    KORVEL_CURL_FUNCTIONS(KORVEL_CURL_LOAD)
#undef KORVEL_CURL_LOAD
  }
};

// Null until the registry has loaded libcurl, and for good if loading fails. Start returns before
// its first use in that case, and the other users need a transfer or a count of transfers above 0.
const CurlApi* curlApi = nullptr;

// The loaded functions; only called once the registry has loaded them.
const CurlApi& Curl() { return *curlApi; }

}  // namespace

const char* ToString(WebRequestResult result) {
  switch (result) {
    case WebRequestResult::InProgress: return "InProgress";
    case WebRequestResult::Success: return "Success";
    case WebRequestResult::ConnectionError: return "ConnectionError";
    case WebRequestResult::ProtocolError: return "ProtocolError";
    case WebRequestResult::DataProcessingError: return "DataProcessingError";
    case WebRequestResult::Aborted: return "Aborted";
  }
  // Reached by a value outside the enumerators, such as one made by a cast.
  return "Unknown";
}

// The process's one multi handle and the requests it knows. Made on first use and kept for
// the life of the process, so a request destroyed during static destruction still finds it.
struct WebRequestRegistry {
  CURLM* multi = nullptr;
  // Counted up and not reused, so an id left in a queue cannot match a later request made at the
  // same address.
  std::uint64_t lastId = 0;
  std::map<std::uint64_t, WebRequest*> live;  // every request not yet destroyed
  std::vector<std::uint64_t> toCallBack;      // done, with callbacks for the next poll
  // Requests that could not start; they fail on the next poll.
  struct StartFailure {
    std::uint64_t id;
    WebRequestResult result;
    std::string error;
  };
  std::vector<StartFailure> startFailures;
  // Transfers added to `multi` and not yet removed, including ended ones PollAll has not
  // collected. Changes together with Transfer::inMulti.
  std::size_t inFlight = 0;
  // True while PollAll runs, callbacks included; keeps a callback from polling or waiting in a
  // nested call.
  bool polling = false;
  // Why libcurl could not be loaded; every request then fails to start with it.
  std::string loadError;

  static WebRequestRegistry& Get() {
    static WebRequestRegistry* registry = [] {
      auto* made = new WebRequestRegistry;
      try {
        static const Korvel::SharedLibrary library("libcurl.so.4");
        static const CurlApi api(library);
        curlApi = &api;
        Curl().global_init(CURL_GLOBAL_DEFAULT);
        made->multi = Curl().multi_init();
      } catch (const std::exception& error) {
        // Kept as text because loading is tried once per process; Start hands it to the requests
        // as their error.
        made->loadError = std::string("web requests need libcurl: ") + error.what();
      }
      return made;
    }();
    return *registry;
  }

  // Holds an id once, however many subscriptions arrive: a single CallBack serves them all.
  void ScheduleCallBack(std::uint64_t id) {
    if (std::find(toCallBack.begin(), toCallBack.end(), id) == toCallBack.end()) {
      toCallBack.push_back(id);
    }
  }
};

// What one transfer needs for as long as libcurl works on it. The easy handle keeps plain pointers
// to the post body, the header list and the error buffer, so the struct lives on the heap and must
// outlast the handle's use of them.
struct WebRequest::Transfer {
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::string postBody;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  std::string reason;  // of the last status line
  std::FILE* file = nullptr;
  std::filesystem::path partFile;
  bool inMulti = false;
  // Set by the body function, whose refusal libcurl reports as a mere write error; Finish reads
  // this flag and writeError for the real cause.
  bool limitExceeded = false;
  std::string writeError;

  // The handle must have left the multi handle by now, which StopTransfer sees to. It is cleaned
  // up before the header list it points to.
  ~Transfer() {
    if (easy) Curl().easy_cleanup(easy);
    if (headers) Curl().slist_free_all(headers);
    if (file) std::fclose(file);
  }
};

namespace {

constexpr const char* kAborted = "Request aborted";

// RFC 3986 percent-encoding, keeping only the unreserved characters.
std::string FormEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Unsigned, so that the shift below yields an index from 0 to 15 for bytes above 127 too. A
  // space (0x20) becomes "%20", not "+".
  for (const unsigned char c : text) {
    const bool letterOrDigit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (letterOrDigit || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::string Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  // Without this, a blank text would pass npos to substr, which throws.
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

// Header names ignore case. The sizes are compared first because std::equal reads as many
// characters of `b` as `a` has.
bool SameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// At least 1, since libcurl takes 0 as no time-out of the caller's: 0.0004 s would otherwise lift
// the limit instead of tightening it.
long Milliseconds(float seconds) { return std::max(1L, static_cast<long>(seconds * 1000.0f)); }

std::string LimitMessage(std::uint64_t limit) {
  return Korvel::Format("the body exceeds the limit of {0} bytes", limit);
}

}  // namespace

WebRequest::WebRequest(std::string method, std::string url, WebRequestOptions options)
    : method_(std::move(method)), url_(std::move(url)), options_(std::move(options)) {}

// The transfer is stopped first because libcurl holds this pointer for its callbacks. Leaving
// `live` makes ids still queued for this request lead nowhere.
WebRequest::~WebRequest() {
  StopTransfer();
  WebRequestRegistry::Get().live.erase(id_);
}

WebRequest::Pointer WebRequest::Get(std::string url, WebRequestOptions options) {
  return Start("GET", std::move(url), std::nullopt, {}, std::move(options));
}

WebRequest::Pointer WebRequest::PostForm(std::string url, const Fields& fields,
                                         WebRequestOptions options) {
  std::string body;
  for (const auto& [name, value] : fields) {
    // Works as a test for the first field because even an empty one adds "=". The fields a: "1 2"
    // and b: "x&y" give "a=1%202&b=x%26y".
    if (!body.empty()) body.push_back('&');
    body += FormEncode(name) + "=" + FormEncode(value);
  }
  return Start("POST", std::move(url), std::move(body), "application/x-www-form-urlencoded",
               std::move(options));
}

WebRequest::Pointer WebRequest::Post(std::string url, std::string body, std::string contentType,
                                     WebRequestOptions options) {
  return Start("POST", std::move(url), std::move(body), std::move(contentType),
               std::move(options));
}

// The presence of `body` decides between POST and GET here; `method` is merely stored in the
// request. An empty but present body still makes a POST.
WebRequest::Pointer WebRequest::Start(std::string method, std::string url,
                                      std::optional<std::string> body, std::string contentType,
                                      WebRequestOptions options) {
  // Written as a negated comparison so that NaN is refused as well.
  if (!(options.timeoutSeconds > 0) || !(options.connectTimeoutSeconds > 0)) {
    throw std::invalid_argument("a web request's time-outs must be above 0 seconds");
  }
  auto& registry = WebRequestRegistry::Get();
  Pointer request(new WebRequest(std::move(method), std::move(url), std::move(options)));
  request->id_ = ++registry.lastId;
  // Entered before anything can fail, since PollAll finds the request for a start failure through
  // this map.
  registry.live[request->id_] = request.get();

  if (!registry.loadError.empty()) {
    // Queued rather than set at once, so the caller can subscribe to the returned request before
    // it fails.
    registry.startFailures.push_back({request->id_, WebRequestResult::ConnectionError, registry.loadError});
    return request;
  }
  auto transfer = std::make_unique<Transfer>();
  Transfer& t = *transfer;
  t.easy = Curl().easy_init();
  if (!t.easy || !registry.multi) {
    registry.startFailures.push_back(
        {request->id_, WebRequestResult::ConnectionError, "libcurl could not make a transfer"});
    return request;
  }
  const WebRequestOptions& o = request->options_;
  CURL* easy = t.easy;
  Curl().easy_setopt(easy, CURLOPT_URL, request->url_.c_str());
  // The way back from an easy handle to its request, read by PollAll.
  Curl().easy_setopt(easy, CURLOPT_PRIVATE, request.get());
  // The function is variadic and converts nothing, so numbers must have the exact type libcurl
  // expects: long here, curl_off_t for the _LARGE options.
  Curl().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  Curl().easy_setopt(easy, CURLOPT_ERRORBUFFER, t.errorBuffer);
  Curl().easy_setopt(easy, CURLOPT_TIMEOUT_MS, Milliseconds(o.timeoutSeconds));
  Curl().easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, Milliseconds(o.connectTimeoutSeconds));
  // URLs come from servers (manifests): nothing but the web, also after a redirect.
  Curl().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  Curl().easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  Curl().easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  Curl().easy_setopt(easy, CURLOPT_MAXREDIRS, 8L);
  // Turns down a body whose announced size is too large; the body function counts the bytes itself
  // for those without one. The limit is capped because a larger unsigned value would turn negative
  // in curl_off_t.
  Curl().easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                   static_cast<curl_off_t>(std::min<std::uint64_t>(
                       o.maxBodyBytes, std::numeric_limits<curl_off_t>::max())));
  Curl().easy_setopt(easy, CURLOPT_WRITEDATA, request.get());
  // Returning anything but the size received makes libcurl end the transfer with a write error.
  Curl().easy_setopt(easy, CURLOPT_WRITEFUNCTION,
                   +[](char* data, std::size_t size, std::size_t count, void* self) -> std::size_t {
                     auto& r = *static_cast<WebRequest*>(self);
                     Transfer& t = *r.transfer_;
                     const std::size_t n = size * count;
                     // Tested before storing: with a limit of 100 and 90 bytes held, a piece of 20
                     // is refused whole and the count stays 90.
                     if (r.downloaded_ + n > r.options_.maxBodyBytes) {
                       t.limitExceeded = true;
                       return 0;
                     }
                     if (t.file) {
                       if (std::fwrite(data, 1, n, t.file) != n) {
                         t.writeError = "cannot write " + t.partFile.string() + ": " +
                                        std::strerror(errno);
                         return 0;
                       }
                     } else {
                       // Reserves once, at the first piece. The length is the server's word, so it
                       // is ignored when unknown (-1) or above the limit.
                       if (r.body_.empty()) {
                         curl_off_t length = -1;
                         Curl().easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
                         if (length > 0 && static_cast<std::uint64_t>(length) <= r.options_.maxBodyBytes) {
                           r.body_.reserve(static_cast<std::size_t>(length));
                         }
                       }
                       r.body_.insert(r.body_.end(), data, data + n);
                     }
                     r.downloaded_ += n;
                     return n;
                   });
  Curl().easy_setopt(easy, CURLOPT_HEADERDATA, request.get());
  // Called for one header line at a time, status lines included.
  Curl().easy_setopt(easy, CURLOPT_HEADERFUNCTION,
                   +[](char* data, std::size_t size, std::size_t count, void* self) -> std::size_t {
                     auto& r = *static_cast<WebRequest*>(self);
                     const std::size_t n = size * count;
                     const std::string_view line(data, n);
                     if (line.starts_with("HTTP/")) {
                       // A new answer (after a redirect or "100 Continue"): start over.
                       r.responseHeaders_.clear();
                       // In "HTTP/1.1 404 Not Found" the spaces at 8 and 12 leave "Not Found"; a
                       // status line without a reason gives an empty text.
                       const auto codeAt = line.find(' ');
                       const auto reasonAt =
                           codeAt == std::string_view::npos ? codeAt : line.find(' ', codeAt + 1);
                       r.transfer_->reason =
                           reasonAt == std::string_view::npos ? "" : Trim(line.substr(reasonAt + 1));
                     } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
                       // Split at the first colon, so a value such as a URL keeps its own.
                       // Repeated names stay as separate entries, in the order received.
                       r.responseHeaders_.emplace_back(Trim(line.substr(0, colon)),
                                                       Trim(line.substr(colon + 1)));
                     }
                     return n;
                   });
  // 0 switches the progress function on; libcurl leaves it uncalled by default.
  Curl().easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  Curl().easy_setopt(easy, CURLOPT_XFERINFODATA, request.get());
  Curl().easy_setopt(easy, CURLOPT_XFERINFOFUNCTION,
                   +[](void* self, curl_off_t total, curl_off_t, curl_off_t, curl_off_t) -> int {
                     // The total is 0 while the size is unknown, and must not overwrite a known
                     // one.
                     if (total > 0) {
                       static_cast<WebRequest*>(self)->announcedBytes_ =
                           static_cast<std::uint64_t>(total);
                     }
                     return 0;
                   });

  for (const auto& [name, value] : o.headers) {
    t.headers = Curl().slist_append(t.headers, (name + ": " + value).c_str());
  }
  if (body) {
    // Moved into the transfer because CURLOPT_POSTFIELDS keeps the pointer without copying. The
    // explicit size lets the body contain zero bytes.
    t.postBody = std::move(*body);
    t.headers = Curl().slist_append(t.headers, ("Content-Type: " + contentType).c_str());
    // No "100 Continue" round trip before the body.
    t.headers = Curl().slist_append(t.headers, "Expect:");
    Curl().easy_setopt(easy, CURLOPT_POST, 1L);
    Curl().easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.postBody.size()));
    Curl().easy_setopt(easy, CURLOPT_POSTFIELDS, t.postBody.data());
  }
  if (t.headers) Curl().easy_setopt(easy, CURLOPT_HTTPHEADER, t.headers);

  if (!o.downloadFile.empty()) {
    // The data goes to a file beside the target ("a.zip.download" for "a.zip"), and Finish renames
    // it after success, so a broken download does not appear under the final name.
    t.partFile = o.downloadFile;
    t.partFile += ".download";
    t.file = std::fopen(t.partFile.c_str(), "wb");
    if (!t.file) {
      registry.startFailures.push_back({request->id_, WebRequestResult::DataProcessingError,
                                        "cannot write " + t.partFile.string() + ": " +
                                            std::strerror(errno)});
      return request;
    }
  }
  // Handed over before the handle is added, so that StopTransfer can undo everything if adding
  // fails, the part file included. inMulti is still false then, and the count stays untouched.
  request->transfer_ = std::move(transfer);
  if (Curl().multi_add_handle(registry.multi, easy) != CURLM_OK) {
    request->StopTransfer();
    registry.startFailures.push_back(
        {request->id_, WebRequestResult::ConnectionError, "libcurl could not start the transfer"});
    return request;
  }
  request->transfer_->inMulti = true;
  ++registry.inFlight;
  return request;
}

std::optional<std::string> WebRequest::ResponseHeader(std::string_view name) const {
  // Searched from the end: of several headers with one name, the last received wins.
  for (auto it = responseHeaders_.rbegin(); it != responseHeaders_.rend(); ++it) {
    if (SameLetters(it->first, name)) return it->second;
  }
  return std::nullopt;
}

// 1 for any ended request, failed ones too, and 0 while the size is unknown. With 50 of 200
// announced bytes it is 0.25.
float WebRequest::DownloadProgress() const {
  if (IsDone()) return 1.0f;
  if (announcedBytes_ == 0) return 0.0f;
  return std::min(1.0f, static_cast<float>(static_cast<double>(downloaded_) /
                                           static_cast<double>(announcedBytes_)));
}

void WebRequest::OnCompleted(const Ref<Object>& owner, Callback callback) {
  Subscribe({[owner] { return static_cast<bool>(owner); }, std::move(callback)});
}

void WebRequest::OnCompleted(std::weak_ptr<const void> owner, Callback callback) {
  Subscribe({[owner = std::move(owner)] { return !owner.expired(); }, std::move(callback)});
}

// On a request that has already ended, the callback waits for the next poll instead of running
// inside this call.
void WebRequest::Subscribe(Subscription subscription) {
  if (disposed_) return;
  subscriptions_.push_back(std::move(subscription));
  if (IsDone()) WebRequestRegistry::Get().ScheduleCallBack(id_);
}

// Subscribers hear of it at the next poll, not from within this call.
void WebRequest::Abort() {
  if (IsDone()) return;
  StopTransfer();
  Fail(WebRequestResult::Aborted, kAborted);
  WebRequestRegistry::Get().ScheduleCallBack(id_);
}

// Ends the request like Abort but drops its subscribers. The flag also stops a CallBack loop in
// progress, whose subscriptions have been moved out of reach of clear().
void WebRequest::Dispose() {
  disposed_ = true;
  subscriptions_.clear();
  if (IsDone()) return;
  StopTransfer();
  Fail(WebRequestResult::Aborted, kAborted);
}

// Does nothing without a transfer, so repeated calls are harmless. The handle leaves the multi
// handle before reset() cleans it up, and the file is closed before it is removed.
void WebRequest::StopTransfer() {
  if (!transfer_) return;
  auto& registry = WebRequestRegistry::Get();
  if (transfer_->inMulti) {
    Curl().multi_remove_handle(registry.multi, transfer_->easy);
    transfer_->inMulti = false;
    --registry.inFlight;
  }
  if (transfer_->file) {
    std::fclose(transfer_->file);
    transfer_->file = nullptr;
  }
  // Finish empties this path after its rename, so a completed download is not deleted.
  if (!transfer_->partFile.empty()) {
    std::error_code ignored;
    std::filesystem::remove(transfer_->partFile, ignored);
  }
  transfer_.reset();
}

void WebRequest::Fail(WebRequestResult result, std::string error) {
  result_ = result;
  error_ = std::move(error);
}

// Local causes are tested first: when the body function refuses data, `curlCode` says no more than
// that writing failed. An HTTP status counts once the transfer itself went well.
void WebRequest::Finish(int curlCode) {
  Transfer& t = *transfer_;
  Curl().easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &responseCode_);
  const auto code = static_cast<CURLcode>(curlCode);
  if (t.limitExceeded || code == CURLE_FILESIZE_EXCEEDED) {
    Fail(WebRequestResult::DataProcessingError, LimitMessage(options_.maxBodyBytes));
  } else if (!t.writeError.empty()) {
    Fail(WebRequestResult::DataProcessingError, t.writeError);
  } else if (code != CURLE_OK) {
    Fail(WebRequestResult::ConnectionError,
         t.errorBuffer[0] ? std::string(t.errorBuffer) : Curl().easy_strerror(code));
  } else if (responseCode_ >= 400) {
    Fail(WebRequestResult::ProtocolError,
         Korvel::Format("HTTP {0}", responseCode_) + (t.reason.empty() ? "" : " " + t.reason));
  } else if (t.file) {
    // Closing flushes buffered data, so a full disk may show up here first.
    const bool closed = std::fclose(t.file) == 0;
    t.file = nullptr;
    std::error_code error;
    if (closed) std::filesystem::rename(t.partFile, options_.downloadFile, error);
    if (!closed || error) {
      Fail(WebRequestResult::DataProcessingError,
           "cannot write " + options_.downloadFile.string() +
               (error ? ": " + error.message() : std::string()));
    } else {
      t.partFile.clear();  // moved into place: nothing to remove
      result_ = WebRequestResult::Success;
    }
  } else {
    result_ = WebRequestResult::Success;
  }
  // Must come last, as it destroys the transfer that `t` refers to.
  StopTransfer();
}

void WebRequest::CallBack() {
  // Held here, so a callback that drops the last handle does not destroy the request under it.
  const Pointer keep = weak_from_this().lock();
  if (!keep) return;
  // Moved out so that a callback may subscribe again without disturbing this loop; the new
  // subscription is scheduled for the next poll.
  auto subscriptions = std::move(subscriptions_);
  subscriptions_.clear();
  for (auto& subscription : subscriptions) {
    // Dispose from an earlier callback drops the rest.
    if (disposed_) break;
    if (!subscription.ownerAlive() || !subscription.callback) continue;
    try {
      subscription.callback(*this);
    } catch (const std::exception& error) {
      Console::Error(Korvel::Format("Completion of web request '{0}' failed: {1}", url_, error.what()));
    } catch (...) {
      Console::Error(Korvel::Format("Completion of web request '{0}' failed: unknown exception", url_));
    }
  }
}

void WebRequest::PollAll() {
  auto& registry = WebRequestRegistry::Get();
  if (registry.polling) return;
  registry.polling = true;
  std::vector<std::uint64_t> ready;
  // Taken out first, so ids scheduled by the callbacks below wait for the next poll.
  ready.swap(registry.toCallBack);

  if (registry.inFlight > 0) {
    int running = 0;
    Curl().multi_perform(registry.multi, &running);
    int queued = 0;
    while (CURLMsg* message = Curl().multi_info_read(registry.multi, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      CURL* easy = message->easy_handle;
      // Copied before Finish, which removes the handle and with it invalidates `message`.
      const int code = message->data.result;
      char* owner = nullptr;
      Curl().easy_getinfo(easy, CURLINFO_PRIVATE, &owner);
      auto* request = reinterpret_cast<WebRequest*>(owner);
      request->Finish(code);
      // Callbacks wait until libcurl's queue is read, since they may start, abort or destroy
      // requests.
      ready.push_back(request->id_);
    }
  }
  auto failures = std::move(registry.startFailures);
  registry.startFailures.clear();
  for (auto& failure : failures) {
    const auto found = registry.live.find(failure.id);
    // The request may have been destroyed or aborted since it failed to start.
    if (found == registry.live.end() || found->second->IsDone()) continue;
    found->second->Fail(failure.result, std::move(failure.error));
    ready.push_back(failure.id);
  }

  for (const std::uint64_t id : ready) {
    // A callback may have destroyed any other request.
    const auto found = registry.live.find(id);
    if (found != registry.live.end()) found->second->CallBack();
  }
  registry.polling = false;
}

// Lasts the full time even if the transfers end sooner, as only PollAll collects them and lowers
// the count. Called from a completion callback, it merely sleeps.
void WebRequest::SleepWhileTransferring(double seconds) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  auto& registry = WebRequestRegistry::Get();
  while (!registry.polling && registry.inFlight > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left < 1) break;
    Curl().multi_poll(registry.multi, nullptr, 0, static_cast<int>(left), nullptr);
    int running = 0;
    Curl().multi_perform(registry.multi, &running);
  }
  // What remains is under a millisecond after the loop has run out, or the whole time when nothing
  // was in flight.
  const auto rest = end - Clock::now();
  if (rest > Clock::duration::zero()) std::this_thread::sleep_for(rest);
}

// Returns once a transfer ends or the time is up, leaving the results to PollAll. It returns at
// once when nothing is in flight or a poll already has something to deliver.
void WebRequest::WaitForTransfers(double maxSeconds) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(maxSeconds));
  auto& registry = WebRequestRegistry::Get();
  if (registry.polling || registry.inFlight == 0 || !registry.toCallBack.empty() || !registry.startFailures.empty()) return;
  int running = 0;
  Curl().multi_perform(registry.multi, &running);
  const int before = static_cast<int>(registry.inFlight);
  // Compares with the count that includes ended but uncollected transfers: with 3 in flight it
  // waits while 3 run and stops at 2.
  while (running >= before) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left < 1) break;
    Curl().multi_poll(registry.multi, nullptr, 0, static_cast<int>(left), nullptr);
    Curl().multi_perform(registry.multi, &running);
  }
}

std::size_t WebRequest::InFlightCount() { return WebRequestRegistry::Get().inFlight; }

}  // namespace Engine
