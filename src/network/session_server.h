// A game-server peer of the session protocol on loopback or any address: it accepts many
// clients at once, agrees new sessions, resumes them with byte counts and a resend from its
// own ring, and refuses unknown sessions. By default it echoes every application byte back.
// Runs its own io_context thread; the public operations are safe from any thread.
//
// One client cannot exhaust it: sessions without a connection are freed after a linger (long
// enough to resume), sessions and connections are capped (accepting pauses at the connection
// limit), a connection that does not complete its handshake in time or stays idle is closed,
// a refused resume closes the connection once the refusal is written, and a failing accept
// (such as running out of file descriptors) is retried after a growing pause.
//
// Faults for testing: each `dropAfter` entry closes a session's connection once, after the
// session has received that many more application bytes (the rest of that chunk is
// discarded, so the client must send it again on resume).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Korvel::Network {

struct SessionServerOptions {
  std::string bindAddress = "127.0.0.1";
  int port = 0;  // 0: a free port chosen by the system
  bool echo = true;
  std::vector<std::int64_t> dropAfter;
  std::size_t ringSize = 65536;
  std::size_t maxSessions = 1000;     // sessions kept at once, with and without a connection
  std::size_t maxConnections = 1000;  // open connections at once
  // How long a session whose connection is gone is kept for a resume.
  std::chrono::milliseconds sessionLinger{60000};
  // From the accept to a completed handshake.
  std::chrono::milliseconds handshakeTimeout{5000};
  // Without received bytes, after the handshake.
  std::chrono::milliseconds idleTimeout{300000};
  // The first pause after a failed accept; it doubles up to 1 s while accepting fails.
  std::chrono::milliseconds acceptRetry{100};
  // Receives each session's decrypted application bytes, on the server's thread.
  std::function<void(std::uint64_t session, std::span<const std::uint8_t> data)> onData;
  // Told once a session is forgotten (its linger ended, or Close), on the server's thread.
  std::function<void(std::uint64_t session)> onSessionEnd;
};

class SessionServer {
 public:
  // Binds and starts serving. Throws std::runtime_error when the address cannot be bound.
  explicit SessionServer(SessionServerOptions options);
  ~SessionServer();
  SessionServer(const SessionServer&) = delete;
  SessionServer& operator=(const SessionServer&) = delete;

  int Port() const;
  // Closes every connection and ends the server's thread. Idempotent.
  void Stop();

  // Sends application bytes to a session, after everything sent to it before: they are
  // encrypted and kept for resends, so a session without a connection gets them on resume.
  // Nothing happens for a session the server does not keep. Safe from any thread; the
  // sending happens on the server's thread.
  void Send(std::uint64_t session, std::vector<std::uint8_t> data);
  // Closes a session's connection and forgets the session, so a resume of it is refused; the
  // log line gives `why`. Safe from any thread.
  void Close(std::uint64_t session, std::string why);

  // Application bytes received over all sessions.
  std::int64_t ReceivedBytes() const;
  // Connections accepted so far.
  std::int64_t Accepted() const;
  // Sessions whose connection was closed by a drop-after fault.
  std::int64_t Drops() const;
  // New sessions agreed so far.
  std::int64_t Sessions() const;
  // Sessions kept now (with or without a connection).
  std::int64_t LiveSessions() const;
  // Connections open now.
  std::int64_t Connections() const;
  // True while accepting is paused at the connection limit.
  bool AcceptPaused() const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;  // shared so that its handlers can hold it weakly
};

}  // namespace Korvel::Network
