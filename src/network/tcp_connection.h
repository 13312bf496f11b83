// A TCP connection on standalone Asio. Connect, read and write are asynchronous; their
// completions run on an io_context thread owned by the connection and turn every outcome into
// an event. Connect, Disconnect, Send and Dispose are called from one thread (the transport's
// worker); Connected and the event list are safe from any thread.
//
// Socket options: 8192-byte send and receive buffers (by default), 100 ms send and receive time-outs,
// Nagle's algorithm off. One loss of a connection yields exactly one kDisconnected. Writes
// are queued and go out one after another, so bytes of two Sends never interleave.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <asio.hpp>

#include "network/connection.h"

namespace Korvel::Network {

class TcpConnection final : public Connection {
 public:
  static constexpr int kSocketBufferSize = 8192;

  // `buffSize`: size of the receive buffer, reused for every read. `socketBufferSize`: the
  // sockets' send and receive buffer sizes (a larger one lifts the throughput of bulk
  // transfers; the session's peers expect small messages).
  explicit TcpConnection(std::size_t buffSize, int socketBufferSize = kSocketBufferSize);
  ~TcpConnection() override;
  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;

  bool Connected() const override;
  // A socket still open is closed first (with its kDisconnected), so that none of its
  // pending reads can deliver into the new connection. An address that does not parse
  // yields kDisconnected and a warning.
  void Connect(const std::string& address, int port) override;
  void Disconnect() override;
  bool Send(Bytes buff) override;
  // Closes the socket and ends the io_context thread. Idempotent.
  void Dispose() override;

 private:
  struct Client;
  using ClientPtr = std::shared_ptr<Client>;

  void ConnectCallback(const ClientPtr& client, const asio::error_code& error);
  void StartRead(const ClientPtr& stream);
  void ReadCallback(const ClientPtr& stream, const asio::error_code& error, std::size_t n);
  void StartWrite(const ClientPtr& stream);
  void WriteCallback(const ClientPtr& stream, const asio::error_code& error);
  bool IsCurrent(const ClientPtr& stream) const;
  // Closes the current socket (when `only` is given: only if it is still that one); `reason`
  // goes with its kDisconnected.
  void CloseClient(const ClientPtr& only = nullptr, std::string reason = "disconnected");

  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  std::thread ioThread_;

  mutable std::mutex clientLock_;  // guards client_ and stream_; taken before lock_
  ClientPtr client_;
  ClientPtr stream_;
  Bytes readBuff_;  // touched on the io thread only
  int socketBufferSize_;
  bool disposed_ = false;
};

}  // namespace Korvel::Network
