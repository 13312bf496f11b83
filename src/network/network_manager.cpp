/*
 * Keeps one transport from OnAwake or Reset until OnDestroy and turns its queued events into calls
 * on the main thread. Connect resolves the host to one address literal and stores it, so that
 * Reconnect can use it again without a lookup. Update takes the transport's event list and passes
 * the events in order to Dispatch, which calls the native subscribers and the script function.
 * Handlers may call back into this class, so a generation number tells the loop when Reset has
 * swapped the transport.
 */
#include "network/network_manager.h"

#include <netdb.h>
#include <sys/socket.h>

#include <exception>
#include <stdexcept>
#include <utility>

#include <asio/ip/address.hpp>

#include "core/log.h"
#include "network/event.h"
#include "network/transport.h"

namespace Korvel {
namespace {

// Returns address literals in the resolver's order, which PreferIPv6 relies on. The call blocks
// until the resolver answers.
std::vector<std::string> Resolve(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Without a socket type, getaddrinfo may list the same address once per type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  const int status = ::getaddrinfo(host.c_str(), nullptr, &hints, &result);
  if (status != 0) {
    throw std::runtime_error(Format("cannot resolve {0}: {1}", host, ::gai_strerror(status)));
  }
  std::vector<std::string> addresses;
  for (const addrinfo* entry = result; entry != nullptr; entry = entry->ai_next) {
    if (entry->ai_family == AF_INET6) {
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(entry->ai_addr);
      asio::ip::address_v6::bytes_type bytes;
      std::copy_n(in6->sin6_addr.s6_addr, bytes.size(), bytes.begin());
      // The scope id stays in the text, since a link-local IPv6 address cannot be reached without
      // its interface.
      addresses.push_back(asio::ip::address_v6(bytes, in6->sin6_scope_id).to_string());
    } else if (entry->ai_family == AF_INET) {
      const auto* in4 = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
      // s_addr is in network byte order, while address_v4 takes a host-order integer.
      addresses.push_back(asio::ip::address_v4(ntohl(in4->sin_addr.s_addr)).to_string());
    }
  }
  ::freeaddrinfo(result);
  return addresses;
}

}  // namespace

NetworkManager::NetworkManager()
    : handshakeTimeout_(Network::Transport::kDefaultHandshakeTimeout) {}

NetworkManager::~NetworkManager() {
  // Does nothing after OnDestroy, which leaves the pointer null.
  if (transport_) transport_->Dispose();
}

void NetworkManager::OnAwake() { Reset(); }

void NetworkManager::OnDestroy() {
  if (transport_) transport_->Dispose();
  transport_.reset();
}

void NetworkManager::Reset() {
  if (transport_) transport_->Dispose();
  transport_.reset();
  // The stored timeout is handed on, so a value set earlier survives the reset. The address and
  // port are kept too, so Reconnect still works afterwards.
  transport_ = std::make_unique<Network::Transport>(handshakeTimeout_);
  lastDisconnectReason_.clear();
  // Ends a dispatch loop in progress, because Update and Dispatch compare this number with the one
  // they started with.
  ++generation_;
  OnConnected.Clear();
  LuaDispatch = {};
}

std::string NetworkManager::PreferIPv6(std::span<const std::string> addresses) {
  for (const auto& address : addresses) {
    // The error_code overload makes an unparsable entry count as not IPv6 instead of throwing.
    asio::error_code error;
    const auto ip = asio::ip::make_address(address, error);
    if (!error && ip.is_v6()) return address;
  }
  return addresses.empty() ? std::string() : addresses.front();
}

std::string NetworkManager::GetIPAddress(const std::string& hostNameOrAddress) {
  const auto addresses = Resolve(hostNameOrAddress);
  if (addresses.empty()) {
    throw std::runtime_error(Format("cannot resolve {0}: no address found", hostNameOrAddress));
  }
  return PreferIPv6(addresses);
}

Network::Transport& NetworkManager::RequireTransport(const char* operation) {
  if (!transport_) {
    throw std::logic_error(Format("NetworkManager.{0}: the manager has been destroyed", operation));
  }
  return *transport_;
}

void NetworkManager::Connect(const std::string& host, int port) {
  // Checked first, so a destroyed manager fails before any name lookup.
  RequireTransport("Connect");
  if (port < 0 || port > 65535) {
    throw std::invalid_argument(Format("NetworkManager.Connect: port {0} is out of range", port));
  }
  // GetIPAddress throws before the assignment, so a failed lookup leaves the old address and port
  // in place for Reconnect.
  addr_ = GetIPAddress(host);
  port_ = port;
  Reconnect();
}

void NetworkManager::Reconnect() {
  auto& transport = RequireTransport("Reconnect");
  if (addr_.empty()) throw std::logic_error("NetworkManager.Reconnect: Connect was never called");
  transport.Connect(addr_, port_);
}

void NetworkManager::Disconnect() { RequireTransport("Disconnect").Disconnect(); }

void NetworkManager::Send(Network::Bytes buff) { RequireTransport("Send").Send(std::move(buff)); }

bool NetworkManager::Flushed() const { return transport_ && transport_->Flushed(); }

std::size_t NetworkManager::Unsent() const { return transport_ ? transport_->Unsent() : 0; }

std::uint64_t NetworkManager::Handshakes() const {
  return transport_ ? transport_->Handshakes() : 0;
}

void NetworkManager::SetHandshakeTimeout(std::chrono::milliseconds timeout) {
  // Stored even without a transport; the next Reset passes it to the one it makes.
  handshakeTimeout_ = timeout;
  if (transport_) transport_->SetHandshakeTimeout(timeout);
}

void NetworkManager::Update() {
  if (!transport_) return;
  auto events = transport_->GetEventList();
  if (!events) return;
  const std::uint64_t generation = generation_;
  for (const auto& ev : *events) {
    // A Reset from a handler replaced the transport: the rest belong to a closed connection.
    if (generation != generation_) break;
    // Caught per event, so a failing handler costs only its own event and the rest of the list is
    // still delivered.
    try {
      Dispatch(ev);
    } catch (const std::exception& error) {
      Log::Error(error.what());
    }
  }
}

void NetworkManager::Dispatch(const Network::Event& ev) {
  using Type = Network::Event::Type;
  // Called after the native subscribers have run, so a missing script function does not keep a
  // connect or disconnect from them.
  const auto requireDispatch = [this] {
    if (!LuaDispatch) throw std::runtime_error("NetworkManager.LuaDispatch is not set");
  };
  switch (ev.type) {
    case Type::kConnected:
    case Type::kDisconnected: {
      const bool connected = ev.type == Type::kConnected;
      // Set before the handlers run, so they can already read the reason. A later connect leaves
      // it unchanged.
      if (!connected) lastDisconnectReason_ = ev.reason;
      const std::uint64_t generation = generation_;
      OnConnected.Invoke(connected);
      // Reset has also cleared LuaDispatch, so going on would throw for an event of the old
      // connection.
      if (generation != generation_) return;  // a subscriber reset the manager
      requireDispatch();
      LuaDispatch.Call(connected);
      break;
    }
    case Type::kReuseFailed:
      requireDispatch();
      LuaDispatch.Call();
      break;
    case Type::kReadCompleted:
      requireDispatch();
      LuaDispatch.Call(ev.data);
      break;
    case Type::kWriteCompleted:
      break;  // never forwarded by the transport
  }
}

}  // namespace Korvel
