// WebRequest: one HTTP request — a GET, a form POST or the POST of a body — made through
// libcurl and completed from the frame loop. Every request in flight shares one curl multi
// handle, so requests to the same server reuse its connections. Runtime::Step polls them once
// per frame, at its start, next to the asset loaders, without ever waiting on the network
// (a real-time Runtime also moves their bytes while it sleeps to its frame rate); without a
// Runtime nothing moves until somebody calls WebRequest::PollAll (a tool's own loop, a test).
//
// Every request has a time-out for the whole exchange and one for the connection, and a cap
// on the body it accepts, so neither a silent nor a hostile server can hold it for ever or
// exhaust memory. The body is kept in memory or streamed into a file; a file is written under
// a temporary name and moved into place only when the request succeeded.
//
// The caller owns the request: destroying the last handle (or Dispose) stops it, and its
// callbacks are never called. Routines await it with `co_await request`. Completion callbacks
// are tied to an owner and dropped once the owner is gone. Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/object.h"
#include "engine/ref.h"

namespace Engine {

enum class WebRequestResult {
  InProgress,
  Success,              // a 1xx–3xx status after the whole body arrived
  ConnectionError,      // no answer: refused, unresolved, timed out, connection lost
  ProtocolError,        // the server answered with status 400 or above
  DataProcessingError,  // the body broke the cap, or its file could not be written
  Aborted,              // Abort or Dispose
};

const char* ToString(WebRequestResult result);

struct WebRequestOptions {
  // Seconds the whole request may take, connection and body included; above 0.
  float timeoutSeconds = 10;
  // Seconds the connection may take to open; above 0. The whole time-out still applies.
  float connectTimeoutSeconds = 5;
  // Largest body accepted, in bytes; a longer one fails the request (DataProcessingError).
  std::uint64_t maxBodyBytes = 64ull * 1024 * 1024;
  // When set, the body goes into this file instead of memory. It is written as
  // "<file>.download" and renamed over the file on success; on failure the file is untouched.
  std::filesystem::path downloadFile;
  // Extra request headers, in order.
  std::vector<std::pair<std::string, std::string>> headers;
};

class WebRequest : public std::enable_shared_from_this<WebRequest> {
 public:
  using Pointer = std::shared_ptr<WebRequest>;
  using Fields = std::vector<std::pair<std::string, std::string>>;
  using Callback = std::function<void(WebRequest&)>;

  // Starts a request; it completes on a later poll, never within the call. Only http and
  // https URLs are fetched (redirects too); others fail as ConnectionError. Throws
  // std::invalid_argument for a time-out that is not above 0.
  static Pointer Get(std::string url, WebRequestOptions options = {});
  // POST of the fields, form-encoded (application/x-www-form-urlencoded), in their order.
  static Pointer PostForm(std::string url, const Fields& fields, WebRequestOptions options = {});
  // POST of `body` as it is, with the given content type.
  static Pointer Post(std::string url, std::string body, std::string contentType,
                      WebRequestOptions options = {});

  ~WebRequest();
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  const std::string& Url() const { return url_; }
  const std::string& Method() const { return method_; }

  bool IsDone() const { return result_ != WebRequestResult::InProgress; }
  WebRequestResult Result() const { return result_; }
  bool Succeeded() const { return result_ == WebRequestResult::Success; }
  // The HTTP status of the answer; 0 while none has arrived or when there was none.
  long ResponseCode() const { return responseCode_; }
  // Why the request failed, as a readable line ("HTTP 404 Not Found", "Failed to connect to
  // ..."); empty while in progress and on success.
  const std::string& Error() const { return error_; }

  // The body received so far (also the body of an HTTP error); empty when streamed to a file.
  const std::vector<std::uint8_t>& Bytes() const { return body_; }
  std::string Text() const { return std::string(body_.begin(), body_.end()); }
  // A response header by name (case-insensitive), the last one when repeated.
  std::optional<std::string> ResponseHeader(std::string_view name) const;

  // Body bytes received so far.
  std::uint64_t DownloadedBytes() const { return downloaded_; }
  // In [0, 1]: the share of the announced body received, 0 while the size is unknown, 1 once
  // done.
  float DownloadProgress() const;
  const std::filesystem::path& DownloadFile() const { return options_.downloadFile; }

  // Calls `callback` once the request is done, from the poll that completes it — or, when it
  // is already done, from the next poll — unless `owner` is gone by then. An exception from
  // a callback is reported on the console and the other callbacks still run.
  void OnCompleted(const Ref<Object>& owner, Callback callback);
  void OnCompleted(std::weak_ptr<const void> owner, Callback callback);

  // Stops the request now; it is done with result Aborted and its callbacks run on the next
  // poll. Does nothing when it is already done.
  void Abort();
  // Stops the request and drops its callbacks: nothing is called back any more.
  void Dispose();

  // Advances every request in flight without waiting, and calls back those that completed.
  // Runtime::Step calls it once per frame.
  static void PollAll();
  // Sleeps for `seconds`, moving the bytes of requests in flight as they arrive; no callback
  // runs (they wait for the next PollAll). A real-time Runtime sleeps through this, so the
  // idle time of a frame keeps downloads going.
  static void SleepWhileTransferring(double seconds);
  // Waits until a request in flight has finished or `maxSeconds` have passed, moving bytes
  // meanwhile; returns at once when none is in flight. No callback runs (the next PollAll
  // calls back). For loops that step frames only when there is something to do, such as a
  // headless tool waiting on the network without spinning.
  static void WaitForTransfers(double maxSeconds);
  // Requests started and not yet done.
  static std::size_t InFlightCount();

 private:
  struct Transfer;
  struct Subscription {
    std::function<bool()> ownerAlive;
    Callback callback;
  };
  friend struct WebRequestRegistry;

  WebRequest(std::string method, std::string url, WebRequestOptions options);
  static Pointer Start(std::string method, std::string url, std::optional<std::string> body,
                       std::string contentType, WebRequestOptions options);
  void Subscribe(Subscription subscription);
  // Records the outcome of a finished transfer; callbacks are run by the caller.
  void Finish(int curlCode);
  void Fail(WebRequestResult result, std::string error);
  void StopTransfer();
  void CallBack();

  std::uint64_t id_ = 0;
  std::string method_;
  std::string url_;
  WebRequestOptions options_;
  WebRequestResult result_ = WebRequestResult::InProgress;
  bool disposed_ = false;
  long responseCode_ = 0;
  std::string error_;
  std::vector<std::uint8_t> body_;
  std::vector<std::pair<std::string, std::string>> responseHeaders_;
  std::uint64_t downloaded_ = 0;
  std::uint64_t announcedBytes_ = 0;
  std::vector<Subscription> subscriptions_;
  std::unique_ptr<Transfer> transfer_;
};

}  // namespace Engine
