// HttpServer: a cpp-httplib server that keeps track of its open connections, so that Stop
// closes them all at once — idle keep-alive connections included, which httplib alone would
// wait out for their whole keep-alive time. Each connection holds one of its threads; an idle
// kept-alive connection is closed as soon as a new one waits for a thread. It also notes, per
// request, when it began and how many body bytes went out, for the request log. Used by the content server and by tests that
// need a plain HTTP server.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace Korvel::Serve {

namespace detail {

// The request being served on this thread.
struct RequestTrace {
  std::chrono::steady_clock::time_point start;
  std::uint64_t bodyBytes = 0;  // sent through content providers
};
RequestTrace& CurrentTrace();

}  // namespace detail

class HttpServer : public httplib::Server {
 public:
  explicit HttpServer(int threads);
  ~HttpServer() override;

  // Binds and starts serving on a thread of its own; port 0 picks a free port. Throws
  // std::runtime_error when the address cannot be bound.
  void Start(const std::string& address, int port);
  int Port() const { return port_; }
  // Closes the listening socket and every open connection, and waits for the threads.
  // Handlers that wait should watch Stopping(). Safe to call more than once.
  void Shutdown();
  bool Stopping() const { return stopping_; }

 private:
  bool process_and_close_socket(socket_t sock) override;
  // Waits for the next request on a kept-alive connection; false when it is time to close.
  bool WaitForNextRequest(socket_t sock, int keepAliveMilliseconds) const;

  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> listenEnded_{false};
  std::atomic<int> waiting_{0};  // accepted connections waiting for a thread
  std::mutex connectionsMutex_;
  std::set<socket_t> connections_;
};

}  // namespace Korvel::Serve
