// Ping: the round trip to a host, measured as the time a TCP connection to it takes to open —
// the system's ICMP ping needs privileges an application does not have. The address is an IP
// literal with an optional port ("10.0.0.7", "10.0.0.7:8080", "[::1]:8080"; port 80 when none
// is given); host names are not resolved, so making a Ping never blocks. The connection is
// closed as soon as it is open. Polled: IsDone checks the socket without waiting. Main thread
// only.
#pragma once

#include <chrono>
#include <string>

namespace Engine {

class Ping {
 public:
  // Starts connecting to `address`. A connection not open within `timeoutSeconds` (wall
  // clock) counts as no answer.
  explicit Ping(std::string address, float timeoutSeconds = 1);
  ~Ping();
  Ping(const Ping&) = delete;
  Ping& operator=(const Ping&) = delete;

  const std::string& Address() const { return address_; }
  // The attempt is over: answered, refused, unreachable, timed out, or not an IP address.
  bool IsDone() const;
  // The round trip in whole milliseconds once answered; -1 while in progress or when there was
  // no answer.
  int Time() const;
  // Why there was no answer, once done without one.
  const std::string& Error() const { return error_; }

 private:
  void Poll() const;
  void Finish(int milliseconds, std::string error) const;

  std::string address_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point deadline_;
  mutable int socket_ = -1;
  mutable bool done_ = false;
  mutable int time_ = -1;
  mutable std::string error_;
};

}  // namespace Engine
