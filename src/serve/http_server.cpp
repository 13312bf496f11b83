#include "serve/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>

namespace Korvel::Serve {
namespace {

// Waits until the socket can be read (or written); false on time-out or error. A socket shut
// down by Shutdown reads as ready, so the caller sees the end of the stream at once.
bool WaitFor(int fd, short events, int milliseconds) {
  pollfd entry{fd, events, 0};
  int ready;
  do {
    ready = ::poll(&entry, 1, milliseconds);
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

int Milliseconds(time_t seconds, time_t microseconds) {
  return static_cast<int>(seconds * 1000 + microseconds / 1000);
}

void AddressOf(const sockaddr_storage& address, std::string& ip, int& port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    port = ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    port = ntohs(v6.sin6_port);
  }
  ip = text;
}

// One connection's byte stream, with a read buffer: httplib reads request lines a byte at a
// time.
class SocketStream final : public httplib::Stream {
 public:
  SocketStream(int fd, int readTimeout, int writeTimeout)
      : fd_(fd), readTimeout_(readTimeout), writeTimeout_(writeTimeout) {}

  bool Buffered() const { return begin_ < end_; }

  bool is_readable() const override { return Buffered() || WaitFor(fd_, POLLIN, readTimeout_); }
  bool is_writable() const override { return WaitFor(fd_, POLLOUT, writeTimeout_); }

  ssize_t read(char* out, size_t size) override {
    if (!Buffered()) {
      if (!WaitFor(fd_, POLLIN, readTimeout_)) return -1;
      ssize_t received;
      do {
        received = ::recv(fd_, buffer_, sizeof buffer_, 0);
      } while (received < 0 && errno == EINTR);
      if (received <= 0) return received;
      begin_ = 0;
      end_ = static_cast<std::size_t>(received);
    }
    const std::size_t n = std::min(size, end_ - begin_);
    std::memcpy(out, buffer_ + begin_, n);
    begin_ += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* data, size_t size) override {
    if (!WaitFor(fd_, POLLOUT, writeTimeout_)) return -1;
    ssize_t sent;
    do {
      sent = ::send(fd_, data, size, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      AddressOf(address, ip, port);
    }
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      AddressOf(address, ip, port);
    }
  }
  socket_t socket() const override { return fd_; }

 private:
  int fd_;
  int readTimeout_;
  int writeTimeout_;
  char buffer_[16 * 1024];
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

// httplib's thread pool, counting the connections that wait for a thread.
class CountingQueue final : public httplib::TaskQueue {
 public:
  CountingQueue(std::size_t threads, std::atomic<int>& waiting) : pool_(threads), waiting_(waiting) {}
  void enqueue(std::function<void()> job) override {
    ++waiting_;
    pool_.enqueue([this, job = std::move(job)] {
      --waiting_;
      job();
    });
  }
  void shutdown() override { pool_.shutdown(); }

 private:
  httplib::ThreadPool pool_;
  std::atomic<int>& waiting_;
};

}  // namespace

detail::RequestTrace& detail::CurrentTrace() {
  thread_local RequestTrace trace;
  return trace;
}

HttpServer::HttpServer(int threads) {
  new_task_queue = [this, threads] { return new CountingQueue(static_cast<std::size_t>(threads), waiting_); };
  // Address reuse only: httplib's default also sets SO_REUSEPORT, which would let a second
  // server bind a port that is in use and share its connections.
  set_socket_options([](socket_t sock) {
    const int one = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  });
}

HttpServer::~HttpServer() { Shutdown(); }

void HttpServer::Start(const std::string& address, int port) {
  const int bound = port == 0 ? bind_to_any_port(address) : (bind_to_port(address, port) ? port : -1);
  if (bound <= 0) {
    throw std::runtime_error("cannot listen on " + address + " port " + std::to_string(port));
  }
  port_ = bound;
  // httplib listens with a backlog of 5: a burst of parallel connections would overflow it
  // and wait a second for the SYN to be sent again. Listening again raises it.
  ::listen(svr_sock_, SOMAXCONN);
  thread_ = std::thread([this] {
    listen_after_bind();
    listenEnded_ = true;
  });
  // Until it runs, httplib's stop would do nothing and the thread would accept for ever.
  while (!is_running() && !listenEnded_) std::this_thread::sleep_for(std::chrono::microseconds(100));
}

void HttpServer::Shutdown() {
  if (stopping_.exchange(true)) {
    if (thread_.joinable()) thread_.join();
    return;
  }
  {
    std::lock_guard lock(connectionsMutex_);
    for (const socket_t connection : connections_) ::shutdown(connection, SHUT_RDWR);
  }
  stop();
  if (thread_.joinable()) thread_.join();
}

bool HttpServer::WaitForNextRequest(socket_t sock, int keepAliveMilliseconds) const {
  // In slices, so that an idle connection makes way for one waiting for a thread.
  constexpr int kSlice = 50;
  for (int waited = 0; waited < keepAliveMilliseconds; waited += kSlice) {
    if (WaitFor(sock, POLLIN, std::min(kSlice, keepAliveMilliseconds - waited))) return true;
    if (waiting_ > 0 || stopping_) return false;
  }
  return false;
}

bool HttpServer::process_and_close_socket(socket_t sock) {
  {
    std::lock_guard lock(connectionsMutex_);
    connections_.insert(sock);
  }
  // Headers and body go out in separate writes; Nagle's wait on the second would cost a
  // delayed acknowledgement per answer.
  const int one = 1;
  ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  SocketStream stream(sock, Milliseconds(read_timeout_sec_, read_timeout_usec_),
                      Milliseconds(write_timeout_sec_, write_timeout_usec_));
  const int keepAlive = Milliseconds(keep_alive_timeout_sec_, 0);
  bool served = true;
  for (std::size_t left = keep_alive_max_count_; left > 0 && !stopping_; --left) {
    if (!stream.Buffered() && !WaitForNextRequest(sock, keepAlive)) break;
    if (stopping_) break;
    detail::CurrentTrace() = {std::chrono::steady_clock::now(), 0};
    bool closed = false;
    served = process_request(stream, left == 1, closed, [&stream](httplib::Request& request) {
      stream.get_remote_ip_and_port(request.remote_addr, request.remote_port);
      stream.get_local_ip_and_port(request.local_addr, request.local_port);
    });
    if (!served || closed) break;
  }
  {
    // Removed before the close, so Shutdown never touches a number the system reuses.
    std::lock_guard lock(connectionsMutex_);
    connections_.erase(sock);
  }
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return served;
}

}  // namespace Korvel::Serve
