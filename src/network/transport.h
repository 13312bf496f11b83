// Moves bytes between the main thread and one TCP connection to the game server through the
// resumable session. The main thread posts requests (connect, disconnect, send) and takes
// the produced events once per frame; a worker thread, turning every millisecond and at once
// when the socket reports an event, executes the requests, runs the socket's events through
// the session protocol, and writes queued application data as one encrypted block whenever
// no application write is in flight. Requests wait for the next turn, so what one frame
// sends is written together.
//
// Thread safety: Connect, Disconnect, Send and GetEventList may be called from any thread
// (each takes the lock for the list operation only); Dispose from one thread, not the worker.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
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
  Transport();
  // Over the given connection (tests inject one). The worker starts at once.
  explicit Transport(std::unique_ptr<Connection> connection);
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

  std::vector<Request> requestList_;
  std::vector<Event> eventList_;
  std::unique_ptr<Connection> connection_;
  std::unique_ptr<IReuseProtocol> reuseProtocol_;
  Bytes sendStream_;
  bool waitForSending_ = false;
  int writesInFlight_ = 0;  // socket writes started and not completed; worker only
  mutable std::mutex lock_;
  bool flushed_ = false;  // guarded by lock_
  bool wake_ = false;     // guarded by lock_: work arrived since the worker's last turn
  std::condition_variable wakeSignal_;
  std::atomic<bool> running_{false};
  std::thread thread_;
  bool disposed_ = false;
};

}  // namespace Korvel::Network
