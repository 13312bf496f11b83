/*
 * Accepts many TCP clients on one io_context thread, passes the first packet of a connection to
 * the session registry, and then carries that session's encrypted bytes both ways. Data runs from
 * Accepted through Read and ReadDone to Received, which takes bytes as handshake until the peer
 * has a session state and as application data afterwards; replies, echoes and sends leave through
 * Write's queue. A SessionState outlives its Peer, so a client can return on a new socket and find
 * its session and drop schedule. Peers and sessions belong to the io thread and take no lock:
 * public operations post their work there, and the counters are atomics.
 */
#include "network/session_server.h"

#include <algorithm>
#include <deque>
#include <map>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <utility>

#include <asio.hpp>

#include "base/text.h"
#include "core/log.h"
#include "network/handshake_packet.h"
#include "network/server_session.h"

namespace Korvel::Network {
namespace {

using Clock = std::chrono::steady_clock;

// The size of a peer's read buffer, and so the largest chunk one Received call is given.
constexpr std::size_t kReadSize = 65536;
// Reading pauses while this much echo waits to be written, so a slow client bounds memory.
constexpr std::size_t kPendingLimit = 256 * 1024;
constexpr std::chrono::milliseconds kAcceptRetryLimit{1000};

std::int64_t Milliseconds(std::chrono::milliseconds d) { return static_cast<std::int64_t>(d.count()); }

}  // namespace

// Every completion handler holds the server weakly (Later) and does nothing once it is gone;
// timers of peers and sessions hold those weakly too, so a timer never keeps a closed
// connection or a freed session alive.
struct SessionServer::Impl : std::enable_shared_from_this<SessionServer::Impl> {
  struct Peer;
  using PeerPtr = std::shared_ptr<Peer>;

  // A session with the server's drop-after schedule for it, the connection carrying it, and
  // the timer that frees it once it has had no connection for the linger.
  struct SessionState {
    explicit SessionState(asio::io_context& io) : linger(io) {}
    std::shared_ptr<ServerSession> session;
    // Byte counts still to act on, front first, counted from the previous drop and not from the
    // start of the session. They live here and not in Peer, so that a resumed session carries on
    // with the remaining entries.
    std::deque<std::int64_t> drops;
    std::int64_t sinceDrop = 0;
    // Weak, because Peer::state points back with a shared_ptr: two owning pointers would keep both
    // objects alive for good.
    std::weak_ptr<Peer> peer;
    asio::steady_timer linger;
  };

  // One accepted connection. `state` is null until a handshake succeeds, and Received,
  // TimerExpired and Close branch on it. The peers map owns an open peer; reads and writes in
  // progress hold it too, so its socket and buffers last until their handlers are finished, even
  // after Close.
  struct Peer {
    explicit Peer(asio::io_context& io) : socket(io), timer(io) {}
    asio::ip::tcp::socket socket;
    asio::steady_timer timer;  // the handshake time-out, then the idle time-out
    Clock::time_point lastReceived = Clock::now();
    std::string name;
    Bytes handshake;  // bytes of a handshake packet not yet complete
    Bytes readBuff = Bytes(kReadSize);
    std::shared_ptr<SessionState> state;
    // The front element is the one being written and must stay untouched until WriteDone. Adding
    // at the back of a deque does not move the elements already in it.
    std::deque<Bytes> pending;
    std::size_t pendingBytes = 0;
    bool writing = false;
    bool readPaused = false;
    bool closeAfterWrite = false;  // a refusal is on its way; nothing more is read
    bool closed = false;
  };

  explicit Impl(SessionServerOptions opts)
      : options(std::move(opts)),
        registry(options.ringSize, options.maxSessions),
        acceptor(io),
        acceptTimer(io),
        work(asio::make_work_guard(io)) {
    asio::error_code error;
    const auto address = asio::ip::make_address(options.bindAddress, error);
    if (error) throw std::runtime_error(Format("bad bind address {0}: {1}", options.bindAddress, error.message()));
    const asio::ip::tcp::endpoint endpoint(address, static_cast<unsigned short>(options.port));
    // Each step runs only when those before it succeeded, so `error` still holds the first failure
    // when it is tested.
    acceptor.open(endpoint.protocol(), error);
    if (!error) acceptor.set_option(asio::socket_base::reuse_address(true), error);
    if (!error) acceptor.bind(endpoint, error);
    if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error) {
      throw std::runtime_error(Format("cannot listen on {0} port {1}: {2}", options.bindAddress,
                                      options.port, error.message()));
    }
    // With port 0 the system picks the port during bind, so the real number is read back from the
    // socket.
    port = acceptor.local_endpoint().port();
    acceptRetry = options.acceptRetry;
  }

  // Starts accepting and the server's thread; the object must be owned by a shared_ptr.
  void Start() {
    // Not done in the constructor, because Later uses weak_from_this, which is still empty there:
    // the handler would do nothing. The thread does not exist yet, so this first accept cannot
    // race with it.
    Accept();
    thread = std::thread([this] {
      // An exception from a handler, such as one thrown by onData, comes out of run() and is
      // logged; calling run() again goes on with the remaining handlers. A normal return means
      // Shutdown stopped the context, since the work guard keeps an idle one running.
      for (;;) {
        try {
          io.run();
          return;
        } catch (const std::exception& e) {
          Log::Error("gameserver:", e.what());
        }
      }
    });
  }

  // A completion handler that calls `method` with `bound` and the completion's arguments,
  // holding the server weakly: once the server is gone it does nothing.
  template <typename Method, typename... Bound>
  auto Later(Method method, Bound... bound) {
    // Constrained, so that asio's probing of other handler signatures fails quietly.
    return [weak = weak_from_this(), method, bound...](auto&&... results)
               requires std::is_invocable_v<Method, Impl&, const Bound&..., decltype(results)...>
    {
      if (const auto self = weak.lock()) {
        ((*self).*method)(bound..., std::forward<decltype(results)>(results)...);
      }
    };
  }

  // At most one accept is outstanding. The next one is started by Accepted, by RetryAccept after a
  // failure, or by Close when the connection limit had paused accepting.
  void Accept() {
    auto peer = std::make_shared<Peer>(io);
    acceptor.async_accept(peer->socket, Later(&Impl::Accepted, peer));
  }

  void Accepted(const PeerPtr& peer, const asio::error_code& error) {
    if (error) {
      if (error == asio::error::operation_aborted || !acceptor.is_open()) return;
      // Retrying at once would spin while the cause lasts (no file descriptor left, for
      // one): wait, longer each time, and log once per attempt.
      Log::Warn(Format("gameserver: accept failed ({0}); retrying in {1} ms", error.message(),
                       Milliseconds(acceptRetry)));
      acceptTimer.expires_after(acceptRetry);
      // With the default start the pauses are 100, 200, 400, 800 and then 1000 ms, as 1600 is cut
      // to the limit. A successful accept sets the pause back.
      acceptRetry = std::min(acceptRetry * 2, kAcceptRetryLimit);
      acceptTimer.async_wait(Later(&Impl::RetryAccept));
      return;
    }
    acceptRetry = options.acceptRetry;
    ++accepted;
    asio::error_code ignored;
    peer->socket.set_option(asio::ip::tcp::no_delay(true), ignored);
    // A client that is already gone gives a default endpoint here instead of an exception; the
    // read that follows then reports the loss.
    const auto remote = peer->socket.remote_endpoint(ignored);
    peer->name = Format("{0} port {1}", remote.address().to_string(), remote.port());
    peers[peer.get()] = peer;
    connections = static_cast<std::int64_t>(peers.size());
    Log::Info(Format("gameserver: accepted connection from {0}", peer->name));
    ArmTimer(peer, Clock::now() + options.handshakeTimeout);
    Read(peer);
    // The new peer is already stored and served; what stops is the next accept. With a limit of
    // 1000, the 1000th connection pauses accepting until a Close brings the count down to 999.
    if (peers.size() >= options.maxConnections) {
      paused = true;
      acceptPaused = true;
      Log::Warn(Format("gameserver: {0} connections open, the limit; accepting paused",
                       peers.size()));
      return;
    }
    Accept();
  }

  void RetryAccept(const asio::error_code& error) {
    if (!error && acceptor.is_open()) Accept();
  }

  // The peer's one timer: before the handshake it closes the connection at `at`; after it,
  // it closes a connection that has received nothing for the idle time-out.
  void ArmTimer(const PeerPtr& peer, Clock::time_point at) {
    // Setting the expiry cancels a wait still pending, which then completes with an error that
    // TimerExpired ignores. That is how the idle deadline takes over from the handshake deadline.
    peer->timer.expires_at(at);
    peer->timer.async_wait(Later(&Impl::TimerExpired, std::weak_ptr<Peer>(peer)));
  }

  void TimerExpired(const std::weak_ptr<Peer>& weak, const asio::error_code& error) {
    const auto peer = weak.lock();
    if (error || !peer || peer->closed) return;
    if (!peer->state) {
      Close(peer, Format("did not complete a handshake within {0} ms",
                         Milliseconds(options.handshakeTimeout)));
      return;
    }
    // Received bytes only update lastReceived and leave the timer alone. With a time-out of 300 s
    // armed at 0 s and the last bytes at 200 s, the timer fires at 300 s, finds the deadline is
    // now 500 s and arms itself for that.
    const auto idleUntil = peer->lastReceived + options.idleTimeout;
    if (Clock::now() >= idleUntil) {
      Close(peer, Format("idle for {0} ms", Milliseconds(options.idleTimeout)));
    } else {
      ArmTimer(peer, idleUntil);
    }
  }

  void Read(const PeerPtr& peer) {
    peer->socket.async_read_some(asio::buffer(peer->readBuff), Later(&Impl::ReadDone, peer));
  }

  void ReadDone(const PeerPtr& peer, const asio::error_code& error, std::size_t n) {
    if (peer->closed) return;
    if (error) {
      Close(peer, error == asio::error::eof ? "closed by the client" : "lost: " + error.message());
      return;
    }
    peer->lastReceived = Clock::now();
    Received(peer, std::span(peer->readBuff).first(n));
    if (peer->closed || peer->closeAfterWrite) return;
    // Tested after the chunk was handled, so a chunk of up to 65536 bytes can carry the queue past
    // the limit. No read is outstanding while paused; WriteDone starts the next one.
    if (peer->pendingBytes > kPendingLimit) {
      peer->readPaused = true;
    } else {
      Read(peer);
    }
  }

  // A connection carries one handshake: after it, its bytes are application data, or, when
  // the handshake was refused, the connection closes; so nothing after a refusal is parsed.
  void Received(const PeerPtr& peer, std::span<std::uint8_t> data) {
    if (peer->state) {
      Application(peer, data);
      return;
    }
    // TCP may split a packet over several reads, so bytes gather here until a whole one is
    // present. The handshake timer bounds the wait.
    peer->handshake.insert(peer->handshake.end(), data.begin(), data.end());
    const auto packet = PeekHandshakePacket(peer->handshake);
    if (!packet) return;
    // Moving the vector keeps its storage, so pointers into these bytes stay valid, and what
    // follows the packet can be decrypted in place below.
    Bytes handshake = std::exchange(peer->handshake, {});
    auto outcome = registry.Handshake(packet->text);
    liveSessions = static_cast<std::int64_t>(registry.Count());
    if (outcome.reply.empty()) {
      Close(peer, outcome.description);
      return;
    }
    Log::Info(Format("gameserver: {0} from {1}", outcome.description, peer->name));
    if (!outcome.session) {
      // Refused: the answer goes out, then the connection closes; no second guess.
      peer->closeAfterWrite = true;
      Write(peer, std::move(outcome.reply));
      return;
    }
    if (!outcome.resumed) ++sessions;
    // The order matters: Attach sets the state that Application needs, and the reply with its
    // resend is queued before any echo of the bytes that follow.
    Attach(peer, outcome.session);
    Write(peer, std::move(outcome.reply));
    ArmTimer(peer, peer->lastReceived + options.idleTimeout);
    // The client may send data right behind its request: of 120 bytes read with a packet size of
    // 100, the last 20 are application data.
    const auto rest = std::span(handshake).subspan(packet->size);
    if (!rest.empty()) Application(peer, rest);
  }

  void Attach(const PeerPtr& peer, const std::shared_ptr<ServerSession>& session) {
    auto& state = states[session->Id()];
    if (!state) {
      state = std::make_shared<SessionState>(io);
      state->session = session;
      state->drops.assign(options.dropAfter.begin(), options.dropAfter.end());
    }
    // A session with a connection must not be freed. Closing an old connection below does start a
    // new linger, because the state still points to that peer; LingerEnded then finds the new peer
    // and leaves the session alone.
    state->linger.cancel();
    if (auto old = state->peer.lock(); old && old != peer) {
      Close(old, Format("replaced by a resumed connection of session {0}", session->Id()));
    }
    state->peer = peer;
    peer->state = state;
  }

  // Frees the session once it has had no connection for the linger.
  void Linger(const std::shared_ptr<SessionState>& state) {
    state->linger.expires_after(options.sessionLinger);
    state->linger.async_wait(Later(&Impl::LingerEnded, std::weak_ptr<SessionState>(state)));
  }

  void LingerEnded(const std::weak_ptr<SessionState>& weak, const asio::error_code& error) {
    const auto state = weak.lock();
    // Checking the error is not enough: cancelling a timer cannot recall a completion that is
    // already queued, so a session with a connection is recognised by its peer.
    if (error || !state || state->peer.lock()) return;
    const std::uint64_t id = state->session->Id();
    Forget(id);
    Log::Info(Format("gameserver: session {0} freed after {1} ms without a connection", id,
                     Milliseconds(options.sessionLinger)));
  }

  // Removes the session from the registry and from `states` together, so that both agree on which
  // sessions exist. The callback comes last and finds the live count already updated.
  void Forget(std::uint64_t id) {
    registry.Erase(id);
    states.erase(id);
    liveSessions = static_cast<std::int64_t>(registry.Count());
    if (options.onSessionEnd) options.onSessionEnd(id);
  }

  void SendTo(std::uint64_t id, Bytes& data) {
    const auto found = states.find(id);
    if (found == states.end() || data.empty()) return;
    // Done before looking for a connection: encrypting also counts the bytes and keeps them for a
    // resend, which is how a session without a connection gets them later.
    found->second->session->Encrypt(data);
    if (const auto peer = found->second->peer.lock()) Write(peer, std::move(data));
  }

  void CloseSession(std::uint64_t id, const std::string& why) {
    const auto found = states.find(id);
    if (found == states.end()) return;
    const auto state = found->second;
    if (const auto peer = state->peer.lock()) {
      // Detached first, so that closing does not start the linger.
      state->peer.reset();
      Close(peer, why);
    } else {
      Log::Info(Format("gameserver: session {0} {1}", id, why));
    }
    state->linger.cancel();
    Forget(id);
  }

  void Application(const PeerPtr& peer, std::span<std::uint8_t> data) {
    auto& state = *peer->state;
    bool drop = false;
    if (!state.drops.empty()) {
      // With drops of 100 and 50, a chunk of 60 raises sinceDrop to 60. A chunk of 70 then meets
      // left = 40: 40 bytes are kept, 30 are discarded before they are decrypted or counted, and
      // the connection closes. The 50 counts from there. An entry of zero or less keeps no bytes,
      // which is why the size is clamped at 0.
      const std::int64_t left = state.drops.front() - state.sinceDrop;
      if (static_cast<std::int64_t>(data.size()) >= left) {
        data = data.first(static_cast<std::size_t>(std::max<std::int64_t>(left, 0)));
        drop = true;
      } else {
        state.sinceDrop += static_cast<std::int64_t>(data.size());
      }
    }
    state.session->Decrypt(data);
    received += static_cast<std::int64_t>(data.size());
    if (options.onData) options.onData(state.session->Id(), data);
    if (options.echo && !data.empty()) {
      // The queue needs bytes of its own, since `data` lies in a buffer that does not last until
      // the write is done. The echo is encrypted even when a drop follows, so a resend can supply
      // it.
      Bytes echo(data.begin(), data.end());
      state.session->Encrypt(echo);
      Write(peer, std::move(echo));
    }
    if (drop) {
      state.drops.pop_front();
      state.sinceDrop = 0;
      ++drops;
      Close(peer, Format("dropped (drop-after) at {0} received bytes", state.session->RecvBytes()));
    }
  }

  // Queues bytes that are ready for the wire. RC4 is a stream cipher, so encrypted data must be
  // queued in the order it was encrypted. One async_write runs at a time, because overlapping ones
  // could mix their bytes.
  void Write(const PeerPtr& peer, Bytes data) {
    if (peer->closed) return;
    peer->pendingBytes += data.size();
    peer->pending.push_back(std::move(data));
    if (!peer->writing) StartWrite(peer);
  }

  void StartWrite(const PeerPtr& peer) {
    peer->writing = true;
    asio::async_write(peer->socket, asio::buffer(peer->pending.front()),
                      Later(&Impl::WriteDone, peer));
  }

  void WriteDone(const PeerPtr& peer, const asio::error_code& error, std::size_t) {
    peer->writing = false;
    peer->pendingBytes -= peer->pending.front().size();
    peer->pending.pop_front();
    if (peer->closed) return;
    if (error) {
      Close(peer, "lost: " + error.message());
      return;
    }
    if (!peer->pending.empty()) {
      StartWrite(peer);
    } else if (peer->closeAfterWrite) {
      Close(peer, "closed after the refusal");
      return;
    }
    // Reading starts again at 131072 bytes, half the pause limit, so that it does not switch on
    // and off around a single value.
    if (peer->readPaused && peer->pendingBytes <= kPendingLimit / 2) {
      peer->readPaused = false;
      Read(peer);
    }
  }

  // Ends one connection but keeps its session for a resume. `closed` makes the body run once and
  // turns later completions into no-ops. Callers pass a pointer of their own, not the element in
  // `peers`, because the erase below destroys that element while `peer` is still a reference.
  void Close(const PeerPtr& peer, const std::string& why) {
    if (peer->closed) return;
    peer->closed = true;
    asio::error_code ignored;
    peer->socket.close(ignored);
    peer->timer.cancel();
    std::string session;
    if (peer->state) {
      session = Format(" (session {0}, {1} bytes received)", peer->state->session->Id(),
                       peer->state->session->RecvBytes());
      // CloseSession clears this link beforehand, so a session about to be forgotten starts no
      // linger.
      if (peer->state->peer.lock() == peer) {
        peer->state->peer.reset();
        Linger(peer->state);
      }
    }
    Log::Info(Format("gameserver: connection from {0}{1} {2}", peer->name, session, why));
    peers.erase(peer.get());
    connections = static_cast<std::int64_t>(peers.size());
    if (paused && peers.size() < options.maxConnections && acceptor.is_open()) {
      paused = false;
      acceptPaused = false;
      Log::Info("gameserver: accepting resumed");
      Accept();
    }
  }

  // Runs on the io thread. It does not go through Close, which would start a linger and write a
  // log line for each connection; onSessionEnd is not called either. io.stop() ends run() in spite
  // of the work guard.
  void Shutdown() {
    asio::error_code ignored;
    acceptor.close(ignored);
    acceptTimer.cancel();
    auto all = peers;
    for (auto& [key, peer] : all) {
      if (!peer->closed) {
        peer->closed = true;
        peer->socket.close(ignored);
        peer->timer.cancel();
      }
    }
    peers.clear();
    states.clear();
    io.stop();
  }

  // Declared before the registry, which is built from its sizes.
  SessionServerOptions options;
  SessionRegistry registry;
  // The acceptor, timers and maps come after the context, so they are destroyed before it.
  asio::io_context io;
  asio::ip::tcp::acceptor acceptor;
  asio::steady_timer acceptTimer;
  std::chrono::milliseconds acceptRetry{100};
  asio::executor_work_guard<asio::io_context::executor_type> work;
  std::map<Peer*, PeerPtr> peers;
  std::map<std::uint64_t, std::shared_ptr<SessionState>> states;
  bool paused = false;  // io thread only; mirrored in acceptPaused
  std::atomic<bool> acceptPaused{false};
  // Written before the thread starts and only read afterwards, so it needs no atomic.
  int port = 0;
  // These counters are written on the io thread and read from others. Each is atomic by itself, so
  // values read one after another may belong to different moments.
  std::atomic<std::int64_t> received{0};
  std::atomic<std::int64_t> accepted{0};
  std::atomic<std::int64_t> drops{0};
  std::atomic<std::int64_t> sessions{0};
  std::atomic<std::int64_t> liveSessions{0};
  std::atomic<std::int64_t> connections{0};
  std::thread thread;
};

SessionServer::SessionServer(SessionServerOptions options)
    : impl_(std::make_shared<Impl>(std::move(options))) {
  impl_->Start();
}

SessionServer::~SessionServer() { Stop(); }

int SessionServer::Port() const { return impl_->port; }

void SessionServer::Stop() {
  // Already stopped. Stop joins the server's thread, so it must be called from a different one,
  // not from onData or onSessionEnd.
  if (!impl_->thread.joinable()) return;
  // A raw pointer is enough, because the join below returns before impl_ can be released.
  asio::post(impl_->io, [impl = impl_.get()] { impl->Shutdown(); });
  impl_->thread.join();
}

void SessionServer::Send(std::uint64_t session, std::vector<std::uint8_t> data) {
  // `mutable` lets SendTo move the bytes on into the write queue. After Stop nothing runs the
  // context, so the posted handler has no effect.
  asio::post(impl_->io, [weak = std::weak_ptr<Impl>(impl_), session, data = std::move(data)]() mutable {
    if (const auto impl = weak.lock()) impl->SendTo(session, data);
  });
}

void SessionServer::Close(std::uint64_t session, std::string why) {
  asio::post(impl_->io, [weak = std::weak_ptr<Impl>(impl_), session, why = std::move(why)] {
    if (const auto impl = weak.lock()) impl->CloseSession(session, why);
  });
}

std::int64_t SessionServer::ReceivedBytes() const { return impl_->received; }
std::int64_t SessionServer::Accepted() const { return impl_->accepted; }
std::int64_t SessionServer::Drops() const { return impl_->drops; }
std::int64_t SessionServer::Sessions() const { return impl_->sessions; }
std::int64_t SessionServer::LiveSessions() const { return impl_->liveSessions; }
std::int64_t SessionServer::Connections() const { return impl_->connections; }
bool SessionServer::AcceptPaused() const { return impl_->acceptPaused; }

}  // namespace Korvel::Network
