/*
 * Times a non-blocking TCP connect. The constructor parses the address and starts connecting;
 * after that IsDone and Time each look at the socket once through Poll, and every outcome ends in
 * Finish, which stores the result and closes the socket. Nothing advances between those calls, so
 * the caller must keep asking, and the time runs up to the poll that notices the connection.
 */
#include "engine/ping.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace Engine {
namespace {

// The storage fits either address family; `length` is the part that connect should read.
struct Endpoint {
  sockaddr_storage address{};
  socklen_t length = 0;
};

// "a.b.c.d", "a.b.c.d:port", "::1", "[::1]" or "[::1]:port"; none for anything else.
std::optional<Endpoint> ParseEndpoint(const std::string& text) {
  std::string host = text;
  int port = 80;
  const auto readPort = [&port](const std::string& digits) {
    // Five digits at most keep stoi in range: "99999" is converted and then refused by the range
    // check, "123456" is refused here.
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    port = std::stoi(digits);
    return port > 0 && port < 65536;
  };
  // Brackets set an IPv6 host apart from its port. Without them a single colon means host and
  // port, while two or more mean a bare IPv6 literal, so "::1" keeps port 80.
  if (!host.empty() && host.front() == '[') {
    const auto close = host.find(']');
    if (close == std::string::npos) return std::nullopt;
    const std::string rest = host.substr(close + 1);
    // For "[::1]:8080" `close` is 4, so the three characters from index 1 give "::1".
    host = host.substr(1, close - 1);
    if (!rest.empty() && (rest.front() != ':' || !readPort(rest.substr(1)))) return std::nullopt;
  } else if (const auto colon = host.find(':'); colon != std::string::npos && host.find(':', colon + 1) == std::string::npos) {
    if (!readPort(host.substr(colon + 1))) return std::nullopt;
    host = host.substr(0, colon);
  }
  Endpoint endpoint;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&endpoint.address);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&endpoint.address);
  if (::inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<std::uint16_t>(port));
    endpoint.length = sizeof(sockaddr_in);
  } else if (::inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<std::uint16_t>(port));
    endpoint.length = sizeof(sockaddr_in6);
  } else {
    return std::nullopt;
  }
  return endpoint;
}

int ElapsedMilliseconds(std::chrono::steady_clock::time_point start) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - start)
                              .count());
}

}  // namespace

Ping::Ping(std::string address, float timeoutSeconds) : address_(std::move(address)) {
  start_ = std::chrono::steady_clock::now();
  // A timeout of zero or less puts the deadline at the start, yet the first poll still looks at
  // the socket before the clock.
  deadline_ = start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(timeoutSeconds > 0 ? timeoutSeconds : 0));
  const auto endpoint = ParseEndpoint(address_);
  if (!endpoint) {
    Finish(-1, "not an IP address: " + address_);
    return;
  }
  socket_ = ::socket(endpoint->address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (socket_ < 0) {
    Finish(-1, std::string("cannot make a socket: ") + std::strerror(errno));
    return;
  }
  // The connection may open at once. EINPROGRESS is the usual case and leaves `done_` false for
  // Poll to settle; any other error is final.
  if (::connect(socket_, reinterpret_cast<const sockaddr*>(&endpoint->address), endpoint->length) == 0) {
    Finish(ElapsedMilliseconds(start_), {});
  } else if (errno != EINPROGRESS) {
    Finish(-1, std::strerror(errno));
  }
}

Ping::~Ping() {
  if (socket_ >= 0) ::close(socket_);
}

bool Ping::IsDone() const {
  Poll();
  return done_;
}

int Ping::Time() const {
  Poll();
  return time_;
}

void Ping::Poll() const {
  // After Finish there is no descriptor left to poll, and the first result must stand.
  if (done_) return;
  pollfd descriptor{socket_, POLLOUT, 0};
  if (::poll(&descriptor, 1, 0) > 0) {
    // A ready socket only says that the attempt has ended; SO_ERROR tells whether it succeeded.
    int error = 0;
    socklen_t length = sizeof error;
    ::getsockopt(socket_, SOL_SOCKET, SO_ERROR, &error, &length);
    if (error == 0) Finish(ElapsedMilliseconds(start_), {});
    else Finish(-1, std::strerror(error));
    return;
  }
  if (std::chrono::steady_clock::now() >= deadline_) Finish(-1, "no answer in time");
}

void Ping::Finish(int milliseconds, std::string error) const {
  done_ = true;
  time_ = milliseconds;
  error_ = std::move(error);
  // No socket exists yet when the address was refused. Resetting to -1 keeps the destructor from
  // closing a descriptor number that may have been reused.
  if (socket_ >= 0) {
    ::close(socket_);
    socket_ = -1;
  }
}

}  // namespace Engine
