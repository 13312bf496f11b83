/*
 * Runs one client TCP connection at a time on its own io thread and reports connects, received
 * data and finished writes through the Completed methods. Connect stores the socket in client_ at
 * once and in stream_ once connected; CloseClient clears both, so a callback compares its own
 * pointer with them to learn whether its socket is still current. clientLock_ guards the two
 * pointers, and socket operations after set-up are posted to the io thread. Dispose joins that
 * thread, so it must be called from another one.
 */
#include "network/tcp_connection.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <deque>
#include <exception>
#include <utility>

#include "core/log.h"

namespace Korvel::Network {

// One socket with its own write queue. Callbacks hold it by shared_ptr, so it outlives its
// replacement until they have finished, and unsent data cannot pass to the next connection.
struct TcpConnection::Client {
  explicit Client(asio::io_context& io) : socket(io) {}
  asio::ip::tcp::socket socket;
  std::deque<Bytes> pending;  // queued writes; io thread only
  bool writing = false;
};

namespace {

void SetTimeout(asio::ip::tcp::socket& socket, int option, int milliseconds) {
  timeval value{};
  // tv_usec must stay below one million, hence the split: 1500 ms becomes 1 s and 500000 us, and
  // 100 ms becomes 0 s and 100000 us.
  value.tv_sec = milliseconds / 1000;
  value.tv_usec = (milliseconds % 1000) * 1000;
  ::setsockopt(socket.native_handle(), SOL_SOCKET, option, &value, sizeof value);
}

// Pending operations end with this error when their socket is closed on this side, so callers do
// not log it as a failure.
bool IsAbort(const asio::error_code& error) { return error == asio::error::operation_aborted; }

// Why a read or write ended the connection. A reset or a broken pipe is the server closing
// while data was in flight, so it reads as a close, with the system's words after it.
std::string CloseReason(const asio::error_code& error) {
  // ReadCallback also arrives here without an error, when a read completes with 0 bytes.
  if (!error || error == asio::error::eof) return "closed by the server";
  if (error == asio::error::connection_reset || error == asio::error::broken_pipe) {
    return "closed by the server (" + error.message() + ")";
  }
  return error.message();
}

}  // namespace

TcpConnection::TcpConnection(std::size_t buffSize, int socketBufferSize)
    : work_(asio::make_work_guard(io_)), readBuff_(buffSize), socketBufferSize_(socketBufferSize) {
  ioThread_ = std::thread([this] {
    // An exception from a handler is logged and run() is entered again, so the connection's thread
    // survives it. The work guard keeps run() from returning while there is nothing to do.
    for (;;) {
      try {
        io_.run();
        return;
      } catch (const std::exception& error) {
        Log::Warn(error.what());
      }
    }
  });
}

TcpConnection::~TcpConnection() { Dispose(); }

bool TcpConnection::Connected() const {
  std::lock_guard guard(clientLock_);
  // A socket that is still connecting is in client_ but not in stream_, so it does not count.
  return stream_ != nullptr;
}

void TcpConnection::Connect(const std::string& address, int port) {
  if (disposed_) return;
  CloseClient(nullptr, "replaced by a new connection");
  asio::error_code error;
  const auto ip = asio::ip::make_address(address, error);
  auto client = std::make_shared<Client>(io_);
  // Tested before the cast below, which would wrap: 70000 would turn into port 4464.
  if (!error && (port < 0 || port > 65535)) error = asio::error::invalid_argument;
  const asio::ip::tcp::endpoint endpoint(ip, static_cast<unsigned short>(port));
  if (!error) client->socket.open(endpoint.protocol(), error);
  if (error) {
    Log::Warn(error.message());
    ConnectCompleted(false, error.message());
    return;
  }
  asio::error_code ignored;
  client->socket.set_option(asio::socket_base::send_buffer_size(socketBufferSize_), ignored);
  client->socket.set_option(asio::socket_base::receive_buffer_size(socketBufferSize_), ignored);
  client->socket.set_option(asio::ip::tcp::no_delay(true), ignored);
  SetTimeout(client->socket, SO_SNDTIMEO, 100);
  SetTimeout(client->socket, SO_RCVTIMEO, 100);
  {
    // Stored before the connect begins, so that Disconnect can take it back while the attempt is
    // still running.
    std::lock_guard guard(clientLock_);
    client_ = client;
  }
  // Every operation on a socket runs on the io thread, so no socket is touched by two
  // threads at once.
  asio::post(io_, [this, client, endpoint] {
    client->socket.async_connect(endpoint, [this, client](const asio::error_code& result) {
      ConnectCallback(client, result);
    });
  });
}

void TcpConnection::ConnectCallback(const ClientPtr& client, const asio::error_code& error) {
  {
    std::lock_guard guard(clientLock_);
    // A socket that was closed or replaced meanwhile has had its kDisconnected already.
    if (client_ != client) return;
    // Reported under the lock, so that a CloseClient on another thread cannot announce the
    // disconnect before this connect.
    if (!error) {
      stream_ = client;
      ConnectCompleted(true);
    }
  }
  if (error) {
    if (!IsAbort(error)) Log::Warn(error.message());
    // CloseClient does the reporting of the failure, and only if this client is still the current
    // one.
    CloseClient(client, error.message());
    return;
  }
  StartRead(client);
}

void TcpConnection::StartRead(const ClientPtr& stream) {
  stream->socket.async_read_some(
      asio::buffer(readBuff_),
      [this, stream](const asio::error_code& error, std::size_t n) { ReadCallback(stream, error, n); });
}

void TcpConnection::ReadCallback(const ClientPtr& stream, const asio::error_code& error,
                                 std::size_t n) {
  if (!error && n > 0) {
    {
      // Checked under the lock so that no data of a closed socket follows its kDisconnected.
      std::lock_guard guard(clientLock_);
      if (stream_ != stream) return;
      ReadCompleted(readBuff_, 0, n);
    }
    // The next read reuses readBuff_, so it starts only after ReadCompleted has returned.
    StartRead(stream);
    return;
  }
  if (error && error != asio::error::eof && !IsAbort(error)) Log::Warn(error.message());
  CloseClient(stream, CloseReason(error));
}

// True means the bytes were queued, not that they were written. The handler checks again on the io
// thread: if the connection was closed or replaced meanwhile, the bytes are discarded and do not
// reach the new one.
bool TcpConnection::Send(Bytes buff) {
  ClientPtr stream;
  {
    std::lock_guard guard(clientLock_);
    stream = stream_;
  }
  if (!stream || disposed_) return false;
  asio::post(io_, [this, stream, data = std::move(buff)]() mutable {
    if (!IsCurrent(stream)) return;
    stream->pending.push_back(std::move(data));
    if (!stream->writing) StartWrite(stream);
  });
  return true;
}

// The front buffer must stay in place until WriteCallback removes it. `writing` keeps a second
// async_write from starting and mixing its bytes with this one.
void TcpConnection::StartWrite(const ClientPtr& stream) {
  stream->writing = true;
  asio::async_write(stream->socket, asio::buffer(stream->pending.front()),
                    [this, stream](const asio::error_code& error, std::size_t) {
                      WriteCallback(stream, error);
                    });
}

void TcpConnection::WriteCallback(const ClientPtr& stream, const asio::error_code& error) {
  stream->writing = false;
  stream->pending.pop_front();
  if (error) {
    if (!IsAbort(error)) Log::Warn(error.message());
    CloseClient(stream, CloseReason(error));
    return;
  }
  {
    std::lock_guard guard(clientLock_);
    // For a socket that is no longer current, the rest of its queue is dropped without a report.
    if (stream_ != stream) return;
    WriteCompleted();
  }
  if (!stream->pending.empty()) StartWrite(stream);
}

bool TcpConnection::IsCurrent(const ClientPtr& stream) const {
  std::lock_guard guard(clientLock_);
  return stream_ == stream;
}

void TcpConnection::Disconnect() { CloseClient(); }

// A null `only` closes whatever is current. Otherwise nothing happens unless that client is still
// current, so a late error from an old socket cannot close its successor. Taking client_ out under
// the lock means one disconnect is reported per client, even when a read and a write both fail.
void TcpConnection::CloseClient(const ClientPtr& only, std::string reason) {
  ClientPtr taken;
  {
    std::lock_guard guard(clientLock_);
    if (!client_ || (only && client_ != only)) return;
    taken = std::exchange(client_, nullptr);
    stream_.reset();
    ConnectCompleted(false, std::move(reason));
  }
  // The socket is closed on the io thread, where its other operations run; `taken` keeps it alive
  // until then.
  asio::post(io_, [taken] {
    asio::error_code ignored;
    taken->socket.close(ignored);
  });
}

void TcpConnection::Dispose() {
  if (disposed_) return;
  disposed_ = true;
  CloseClient();
  // The close above runs before the stop: handlers run in the order they were posted.
  asio::post(io_, [this] { io_.stop(); });
  work_.reset();
  if (ioThread_.joinable()) ioThread_.join();
  // Released after the join, when no read can still be writing into it.
  readBuff_.clear();
  readBuff_.shrink_to_fit();
}

}  // namespace Korvel::Network
