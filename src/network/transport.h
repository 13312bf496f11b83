// Moves bytes between the main thread and one TCP connection to the game server through the
// resumable session. The main thread posts requests (connect, disconnect, send) and takes
// the produced events once per frame; a worker thread, turning every millisecond and at once
// when the socket reports an event, executes the requests, runs the socket's events through
// the session protocol, and writes queued application data as one encrypted block (of at
// most kMaxWriteSize bytes) whenever no application write is in flight. Requests wait for
// the next turn, so what one frame sends is written together.
//
// A connection whose session handshake has not completed within the handshake time-out (from
// the TCP connection), or whose new-session answer is malformed, is closed: it ends in an
// ordinary kDisconnected, whose reason says why.
//
// Thread safety: Connect, Disconnect, Send, GetEventList and the read-only views may be
// called from any thread (each takes the lock for the list operation only); Dispose from one
// thread, not the worker.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "network/bytes.h"
#include "network/connection.h"
#include "network/event.h"
#include "network/reuse_protocol.h"

namespace Korvel::Network {

class Transport {
 public:
  static constexpr std::size_t kRecvBufferSize = 8192;
  static constexpr std::size_t kReuseBufferSize = 65536;
  static constexpr std::chrono::milliseconds kDefaultHandshakeTimeout{5000};
  // The most application bytes one socket write carries; more waits for the next write. A
  // block larger than the socket's buffers would keep the worker waiting until the peer had
  // read most of it, so that encrypting the next block could not overlap the transfer.
  static constexpr std::size_t kMaxWriteSize = 512 * 1024;

  enum class RequestType : std::int32_t { kReqConnect = 0, kReqDisconnect = 1, kReqSend = 2 };
  struct ReqConnect {
    std::string addr;  // an IP address literal
    int port = 0;
  };
  struct ReqDisconnect {};
  struct ReqSend {
    Bytes data;
  };
  // The alternatives are in RequestType order.
  using Request = std::variant<ReqConnect, ReqDisconnect, ReqSend>;

  // Over a TcpConnection with a receive buffer of kRecvBufferSize bytes.
  explicit Transport(std::chrono::milliseconds handshakeTimeout = kDefaultHandshakeTimeout);
  // Over the given connection (tests inject one). The worker starts at once.
  explicit Transport(std::unique_ptr<Connection> connection,
                     std::chrono::milliseconds handshakeTimeout = kDefaultHandshakeTimeout);
  ~Transport();
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;

  void Connect(const std::string& addr, int port);
  void Disconnect();
  // Queues `data` after everything sent before; it goes out once the session is handshaked.
  void Send(Bytes data);
  // The pending events in order (never kWriteCompleted), handing the list over; nothing when
  // none is pending.
  std::optional<std::vector<Event>> GetEventList();
  // True when the session is handshaked and every byte given to Send has been written to the
  // socket (its write completed); false while any of it is queued, waits for the handshake
  // or is in flight. May lag the worker by one turn; callable from any thread.
  bool Flushed() const;
  // Bytes given to Send that have not been written to the socket yet (queued, waiting for the
  // handshake, or in a write not yet completed). May lag the worker by one turn.
  std::size_t Unsent() const;
  // Session handshakes completed (new sessions and resumes) since the transport was made.
  std::uint64_t Handshakes() const { return handshakes_.load(std::memory_order_acquire); }
  // Applies from the next connection on.
  void SetHandshakeTimeout(std::chrono::milliseconds timeout);

  // Stops the worker (waiting for it to end), closes the connection and drops all state.
  // Idempotent; a disposed transport is not used again.
  void Dispose();
  void Close() { Dispose(); }

 private:
  void AddRequest(Request request);
  void Wake();
  void Run();
  void RunTurn();
  void DispatchEventList(std::vector<Event>& events);
  void SendInternal();
  bool SendDirect(Bytes data);
  void StopReuse();
  // Closes the connection from the worker; its kDisconnected carries `reason`.
  void CloseConnection(std::string reason);
  void CheckHandshake();

  std::vector<Request> requestList_;
  std::vector<Event> eventList_;
  std::unique_ptr<Connection> connection_;
  std::unique_ptr<IReuseProtocol> reuseProtocol_;
  // Application bytes not yet written, in Send order; touched only by the worker.
  struct SendStream {
    std::deque<Bytes> chunks;
    std::size_t front = 0;  // bytes of the first chunk already taken
    std::size_t bytes = 0;  // bytes not yet taken
    // The next `most` bytes (or all, when fewer) as one block.
    Bytes Take(std::size_t most);
    void Clear();
  };
  SendStream sendStream_;
  bool waitForSending_ = false;
  // Sizes of the socket writes started and not completed, in order (0 for handshake packets
  // and resends); worker only.
  std::deque<std::size_t> writesInFlight_;
  std::atomic<std::int64_t> handshakeTimeoutMs_;
  // The worker's view of the handshake of the current connection.
  std::optional<std::chrono::steady_clock::time_point> handshakeDeadline_;
  bool handshaked_ = false;
  std::string closeReason_;  // for the kDisconnected of a close the worker made
  std::atomic<std::uint64_t> handshakes_{0};
  mutable std::mutex lock_;
  bool flushed_ = false;  // guarded by lock_
  std::size_t requestBytes_ = 0;  // guarded by lock_: bytes of the sends in requestList_
  std::size_t workerUnsent_ = 0;  // guarded by lock_: unsent bytes the worker holds
  bool wake_ = false;     // guarded by lock_: work arrived since the worker's last turn
  std::condition_variable wakeSignal_;
  std::atomic<bool> running_{false};
  std::thread thread_;
  bool disposed_ = false;
};

}  // namespace Korvel::Network
