// The single-instance component through which the scripts use the game-server session. It
// owns one Transport, resolves host names, forwards connect, reconnect, disconnect and send,
// and once per frame hands the transport's events to the script's dispatch function and to
// the native OnConnected subscribers: LuaDispatch(true) on a connection, (false) when a
// connect failed or the connection is gone, () when the server refused to resume the session,
// and (bytes) for received, decrypted data in the chunks in which it arrived.
//
// The instance (NetworkManager::Instance()) makes its transport when it wakes up and disposes
// of it when destroyed, waiting for the worker thread to end. Main thread only, except
// OnConnected, whose subscriptions may change from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/event.h"
#include "core/singleton_behaviour.h"
#include "lua/bind/function.h"
#include "network/bytes.h"

namespace Korvel {

namespace Network {
class Transport;
struct Event;
}

class NetworkManager : public SingletonBehaviour<NetworkManager> {
 public:
  NetworkManager();
  ~NetworkManager() override;

  // Told of connects (true) and disconnects (false), before the script function.
  Event<bool> OnConnected;
  // The script's receiver of every network event; may be unset (an event then logs an error).
  LuaBind::LuaFunction LuaDispatch;

  // Disposes the current transport (its worker ends, its socket closes), makes a new one with
  // a fresh session, and clears OnConnected and LuaDispatch. Events of the old transport not
  // yet dispatched are dropped, also when a handler resets during the dispatch.
  void Reset();

  // Resolves a host name, or parses an address literal, through the system resolver: the first
  // IPv6 address of the result, else the first address. Throws std::runtime_error when the
  // name does not resolve.
  static std::string GetIPAddress(const std::string& hostNameOrAddress);
  // The first IPv6 address among `addresses` (literals in the resolver's order), else the
  // first; empty when there are none.
  static std::string PreferIPv6(std::span<const std::string> addresses);

  // Resolves `host`, stores the address and port, and connects. A name that does not resolve
  // throws, and the stored address and port stay as they were.
  void Connect(const std::string& host, int port);
  // Connects again to the stored address without resolving; the session resumes. Throws when
  // Connect was never called.
  void Reconnect();
  void Disconnect();
  // Queues the bytes after everything sent before; they go out once the session is ready.
  void Send(Network::Bytes buff);
  // True when the session is handshaked and everything passed to Send has been written to the
  // socket. Native callers only (a tool that must not exit with data unsent).
  bool Flushed() const;
  // Bytes passed to Send and not yet written to the socket. Native callers only (a tool that
  // reads its input as the session drains it).
  std::size_t Unsent() const;
  // Session handshakes completed by the current transport. Native callers only (a tool that
  // counts reconnects per completed handshake).
  std::uint64_t Handshakes() const;
  // Why the last connection attempt failed or the last connection ended, as the last
  // dispatched false event said; empty before one.
  const std::string& LastDisconnectReason() const { return lastDisconnectReason_; }
  // The time a connection has to complete its session handshake before it is closed; for
  // the current transport's next connections and every later transport.
  void SetHandshakeTimeout(std::chrono::milliseconds timeout);

  // The address and port of the last successful Connect (empty and 0 before one).
  const std::string& Address() const { return addr_; }
  int Port() const { return port_; }

 protected:
  void OnAwake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void Dispatch(const Network::Event& ev);
  Network::Transport& RequireTransport(const char* operation);

  std::unique_ptr<Network::Transport> transport_;
  std::string addr_;
  int port_ = 0;
  std::string lastDisconnectReason_;
  std::chrono::milliseconds handshakeTimeout_;
  // Counts transports made; a Reset during dispatch ends that frame's dispatch.
  std::uint64_t generation_ = 0;
};

}  // namespace Korvel
