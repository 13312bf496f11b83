/*
 * Gives the network tests loopback peers whose misbehaviour they control: a blocking raw client, a
 * server that can close at once or answer with garbage, and a proxy that cuts connections after a
 * drawn number of bytes. The server and the proxy each run an io_context on its own thread, and
 * their connections are handled only there. The test thread reaches them through posted work and
 * atomics, and destroying one stops that thread before its connections go.
 */
#include "network/support/test_peers.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>

#include <asio.hpp>

namespace Korvel::Network::Testing {
namespace {

using asio::ip::tcp;

// An io_context on its own thread with a loopback acceptor.
struct Loop {
  Loop() : work(asio::make_work_guard(io)), acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    thread = std::thread([this] { io.run(); });
  }
  ~Loop() { Stop(); }
  // Joins the io thread, so it must not be called from it. Once joined, a second call returns at
  // once, which lets an owner stop early and ~Loop stop again.
  void Stop() {
    if (!thread.joinable()) return;
    // The acceptor is not thread-safe, so it is closed on the io thread. io.stop() makes run()
    // return despite the work guard, leaving queued handlers unrun.
    asio::post(io, [this] {
      asio::error_code ignored;
      acceptor.close(ignored);
      io.stop();
    });
    thread.join();
  }
  int Port() const { return acceptor.local_endpoint().port(); }

  asio::io_context io;
  asio::executor_work_guard<asio::io_context::executor_type> work;
  tcp::acceptor acceptor;
  std::thread thread;
};

}  // namespace

int ThreadCount() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] != '.') ++count;
    }
    closedir(dir);
  }
  return count;
}

// A joined thread can stay listed in /proc for a moment, so this polls for up to two seconds. The
// last count is returned even if still too high.
int ThreadCountOnceDown(int expected) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  int count = ThreadCount();
  while (count > expected && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    count = ThreadCount();
  }
  return count;
}

// Port 0 lets the system pick; the acceptor closes on return, so it no longer listens there.
int UnusedPort() {
  asio::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  return acceptor.local_endpoint().port();
}

RawClient::RawClient(int port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // The destructor does not run when the constructor throws, so the descriptor is closed here.
    Close();
    throw std::runtime_error("RawClient: cannot connect");
  }
}

RawClient::~RawClient() { Close(); }

void RawClient::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void RawClient::Write(std::span<const std::uint8_t> data) {
  while (fd_ >= 0 && !data.empty()) {
    // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a closed
    // connection into an error instead of a fatal SIGPIPE.
    const ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    data = data.subspan(static_cast<std::size_t>(n));
  }
}

// True means that done holds or that the peer has closed, so callers who need the data must check
// it. Bytes kept from earlier calls count too.
bool RawClient::ReadUntil(const std::function<bool(const Bytes&)>& done,
                          std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::uint8_t buffer[65536];
  while (!done(received_) && !closed_) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || fd_ < 0) return false;
    pollfd fd{fd_, POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) {
      closed_ = true;
    } else {
      received_.insert(received_.end(), buffer, buffer + n);
    }
  }
  return true;
}

bool RawClient::ReadUntilClosed(std::chrono::milliseconds timeout) {
  return ReadUntil([](const Bytes&) { return false; }, timeout) && closed_;
}

struct RawServer::Impl {
  struct Peer {
    explicit Peer(asio::io_context& io) : socket(io) {}
    tcp::socket socket;
    std::array<std::uint8_t, 4096> buffer{};
    bool answered = false;
  };

  Impl(Behaviour b, Bytes g) : behaviour(b), garbage(std::move(g)) {}

  Loop loop;  // first, so that the sockets below go before their io_context

  void Accept() {
    auto peer = std::make_shared<Peer>(loop.io);
    loop.acceptor.async_accept(peer->socket, [this, peer](const asio::error_code& error) {
      if (error) return;
      ++accepted;
      if (behaviour == Behaviour::kCloseAtOnce) {
        asio::error_code ignored;
        peer->socket.close(ignored);
      } else {
        peers.push_back(peer);
        Read(peer);
      }
      Accept();
    });
  }

  // Reads and drops what arrives, one read at a time. Garbage goes out once per connection, after
  // the first bytes from the client.
  void Read(const std::shared_ptr<Peer>& peer) {
    peer->socket.async_read_some(asio::buffer(peer->buffer), [this, peer](const asio::error_code& error, std::size_t) {
      if (error) return;
      if (behaviour == Behaviour::kSendGarbage && !peer->answered) {
        peer->answered = true;
        asio::write(peer->socket, asio::buffer(garbage));
      }
      Read(peer);
    });
  }

  Behaviour behaviour;
  Bytes garbage;
  std::atomic<int> accepted{0};
  std::vector<std::shared_ptr<Peer>> peers;  // io thread only
};

RawServer::RawServer(Behaviour behaviour, Bytes garbage)
    : impl_(std::make_unique<Impl>(behaviour, std::move(garbage))) {
  asio::post(impl_->loop.io, [impl = impl_.get()] { impl->Accept(); });
}
// peers is declared after loop and so is destroyed before it; without this Stop the io thread
// could still be using it.
RawServer::~RawServer() { impl_->loop.Stop(); }
int RawServer::Port() const { return impl_->loop.Port(); }
int RawServer::Accepted() const { return impl_->accepted; }

struct BreakingProxy::Impl {
  struct Pair {
    Pair(asio::io_context& io) : client(io), server(io) {}
    tcp::socket client;
    tcp::socket server;
    std::size_t budget = 0;
    std::size_t forwarded = 0;
    bool serverSpoke = false;
    bool closed = false;
  };
  using PairPtr = std::shared_ptr<Pair>;

  Impl(int target, std::uint32_t seed, std::size_t minBytes, std::size_t maxBytes)
      : targetPort(target), random(seed), range(minBytes, maxBytes) {}

  Loop loop;  // first, so that the sockets below go before their io_context

  static void NoDelay(tcp::socket& socket) {
    asio::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
  }

  void Accept() {
    auto pair = std::make_shared<Pair>(loop.io);
    loop.acceptor.async_accept(pair->client, [this, pair](const asio::error_code& error) {
      if (error) return;
      NoDelay(pair->client);
      // Drawn on the io thread in accept order, so a seed gives the same sequence of budgets each
      // run.
      pair->budget = range(random);
      pair->server.open(tcp::v4());
      NoDelay(pair->server);
      pair->server.async_connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(targetPort)),
                                 [this, pair](const asio::error_code& connectError) {
                                   if (connectError) {
                                     Break(pair, false);
                                     return;
                                   }
                                   pairs.insert(pair);
                                   Pump(pair, true);
                                   Pump(pair, false);
                                 });
      Accept();
    });
  }

  // Forwards one direction: from the client when `upstream`, else from the server.
  void Pump(const PairPtr& pair, bool upstream) {
    // The handlers hold the buffer until the write is done, and only then does the next read
    // start, so bytes keep their order.
    auto buffer = std::make_shared<std::array<std::uint8_t, 2048>>();
    tcp::socket& from = upstream ? pair->client : pair->server;
    from.async_read_some(asio::buffer(*buffer), [this, pair, upstream, buffer](const asio::error_code& error, std::size_t n) {
      if (pair->closed) return;
      if (error) {
        Break(pair, false);
        return;
      }
      if (!upstream) pair->serverSpoke = true;
      // Dropping starts only once the server has sent something on this connection, so a handshake
      // request still gets through. Dropped bytes do not use up the budget.
      if (upstream && pair->serverSpoke && discard) {
        discarded += static_cast<std::int64_t>(n);
        Pump(pair, upstream);
        return;
      }
      std::size_t count = n;
      // Both directions share the budget. With 100000 allowed and 99000 forwarded, a read of 2048
      // sends 1000 bytes on, then breaks, and 1048 are lost. forwarded never passes the budget, so
      // the subtraction cannot wrap.
      const bool breakNow = pair->forwarded + n >= pair->budget;
      if (breakNow) count = pair->budget - pair->forwarded;
      pair->forwarded += count;
      tcp::socket& to = upstream ? pair->server : pair->client;
      asio::async_write(to, asio::buffer(buffer->data(), count),
                        [this, pair, upstream, buffer, breakNow](const asio::error_code& writeError, std::size_t) {
                          if (pair->closed) return;
                          if (breakNow || writeError) {
                            Break(pair, breakNow);
                            return;
                          }
                          Pump(pair, upstream);
                        });
    });
  }

  // Both directions can end up here, so closed lets only the first call act. breaks rises before
  // the sockets close, so a client that sees the disconnect finds it already counted; a peer's own
  // close or a failed connect is not counted.
  void Break(const PairPtr& pair, bool counted) {
    if (pair->closed) return;
    pair->closed = true;
    if (counted) ++breaks;
    asio::error_code ignored;
    pair->client.close(ignored);
    pair->server.close(ignored);
    pairs.erase(pair);
  }

  int targetPort;
  std::mt19937 random;
  std::uniform_int_distribution<std::size_t> range;
  std::atomic<int> breaks{0};
  std::atomic<bool> discard{false};
  std::atomic<std::int64_t> discarded{0};
  std::set<PairPtr> pairs;  // io thread only
};

BreakingProxy::BreakingProxy(int targetPort, std::uint32_t seed, std::size_t minBytes, std::size_t maxBytes)
    : impl_(std::make_unique<Impl>(targetPort, seed, minBytes, maxBytes)) {
  asio::post(impl_->loop.io, [impl = impl_.get()] { impl->Accept(); });
}
BreakingProxy::~BreakingProxy() { impl_->loop.Stop(); }
int BreakingProxy::Port() const { return impl_->loop.Port(); }
int BreakingProxy::Breaks() const { return impl_->breaks; }
// Applies to chunks handled from now on; wait for Discarded() before switching back, or bytes
// still on the way are forwarded.
void BreakingProxy::SetDiscardClientData(bool discard) { impl_->discard = discard; }
std::int64_t BreakingProxy::Discarded() const { return impl_->discarded; }
// Returns before the connections are cut. The copy is needed because Break erases from pairs,
// which would invalidate the loop's iterator.
void BreakingProxy::BreakAll() {
  asio::post(impl_->loop.io, [impl = impl_.get()] {
    auto all = impl->pairs;
    for (const auto& pair : all) impl->Break(pair, true);
  });
}

}  // namespace Korvel::Network::Testing
