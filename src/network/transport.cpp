/*
 * Runs the worker side of the transport. A request goes from AddRequest into requestList_, which
 * RunTurn swaps out and executes; sent bytes move on to sendStream_, from which SendInternal cuts
 * one block at a time, passes it through the session protocol and gives it to the connection.
 * Events travel back through DispatchEventList, which updates the write and handshake state before
 * forwarding them to eventList_. Both lists, the byte counters, wake_ and flushed_ are guarded by
 * lock_, while the connection, the protocol and the send state belong to the worker from its start
 * until Dispose has joined it.
 */
#include "network/transport.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

#include "base/text.h"
#include "core/log.h"
#include "network/gosconn_protocol.h"
#include "network/tcp_connection.h"

namespace Korvel::Network {

// RunTurn takes a request that is neither a connect nor a disconnect for a send, so a further
// alternative needs its own branch there before this count may change.
static_assert(std::variant_size_v<Transport::Request> == 3);

Transport::Transport(std::chrono::milliseconds handshakeTimeout)
    : Transport(std::make_unique<TcpConnection>(kRecvBufferSize), handshakeTimeout) {}

Transport::Transport(std::unique_ptr<Connection> connection,
                     std::chrono::milliseconds handshakeTimeout)
    : connection_(std::move(connection)), handshakeTimeoutMs_(handshakeTimeout.count()) {
  reuseProtocol_ = std::make_unique<GosconnProtocol>(
      kReuseBufferSize, [this](Bytes data) { return SendDirect(std::move(data)); },
      [this] { StopReuse(); },
      [this] { CloseConnection("the server's new-session answer is malformed"); });
  connection_->SetEventNotify([this] { Wake(); });
  // Set before the thread starts, since Run would otherwise find it false and return at once.
  running_ = true;
  thread_ = std::thread([this] { Run(); });
}

Transport::~Transport() { Dispose(); }

void Transport::Connect(const std::string& addr, int port) { AddRequest(ReqConnect{addr, port}); }
void Transport::Disconnect() { AddRequest(ReqDisconnect{}); }
void Transport::Send(Bytes data) { AddRequest(ReqSend{std::move(data)}); }

// Requests wait for the next turn, so that what one frame sends goes out as one write.
void Transport::AddRequest(Request request) {
  std::lock_guard guard(lock_);
  if (const auto* send = std::get_if<ReqSend>(&request)) requestBytes_ += send->data.size();
  requestList_.push_back(std::move(request));
  // Cleared here and not by the worker, so a caller polling Flushed right after Send cannot read a
  // true left from an earlier turn.
  flushed_ = false;
}

void Transport::SetHandshakeTimeout(std::chrono::milliseconds timeout) {
  handshakeTimeoutMs_.store(timeout.count(), std::memory_order_relaxed);
}

void Transport::Wake() {
  {
    std::lock_guard guard(lock_);
    // The flag outlives the notification: a wake-up that comes while the worker is busy with a
    // turn is seen by its next wait instead of being lost.
    wake_ = true;
  }
  wakeSignal_.notify_one();
}

bool Transport::Flushed() const {
  std::lock_guard guard(lock_);
  return flushed_;
}

std::size_t Transport::Unsent() const {
  std::lock_guard guard(lock_);
  return requestBytes_ + workerUnsent_;
}

std::optional<std::vector<Event>> Transport::GetEventList() {
  std::lock_guard guard(lock_);
  if (eventList_.empty()) return std::nullopt;
  return std::exchange(eventList_, {});
}

void Transport::Run() {
  while (running_.load(std::memory_order_acquire)) {
    try {
      RunTurn();
    } catch (const std::exception& error) {
      Log::Error(error.what());
    }
    // A turn every millisecond, and at once when the socket reports something: a completed
    // write lets the next one start without waiting out the sleep.
    std::unique_lock guard(lock_);
    wakeSignal_.wait_for(guard, std::chrono::milliseconds(1),
                         [this] { return wake_ || !running_.load(std::memory_order_acquire); });
    wake_ = false;
  }
}

void Transport::RunTurn() {
  std::vector<Request> requests;
  std::size_t taken = 0;
  {
    std::lock_guard guard(lock_);
    requests.swap(requestList_);
    taken = std::exchange(requestBytes_, 0);
    // Until this turn ends, the taken sends count as the worker's.
    workerUnsent_ += taken;
  }
  for (auto& request : requests) {
    if (auto* connect = std::get_if<ReqConnect>(&request)) {
      connection_->Connect(connect->addr, connect->port);
    } else if (std::holds_alternative<ReqDisconnect>(request)) {
      connection_->Disconnect();
    } else if (Bytes& data = std::get<ReqSend>(request).data; !data.empty()) {
      sendStream_.bytes += data.size();
      sendStream_.chunks.push_back(std::move(data));
    }
  }
  // Events come before the send and the time-out check, so a handshake completed by data in this
  // batch lets queued bytes go out in the same turn and is not closed as late.
  if (auto events = connection_->GetEventList()) DispatchEventList(*events);
  SendInternal();
  CheckHandshake();

  std::size_t inFlight = 0;
  for (std::size_t size : writesInFlight_) inFlight += size;
  const bool flushed = connection_->Connected() && reuseProtocol_->Handshaked() &&
                       sendStream_.bytes == 0 && writesInFlight_.empty();
  std::lock_guard guard(lock_);
  // A request added since this turn took the list is not done yet.
  flushed_ = flushed && requestList_.empty();
  // Assigned, not added, so the bytes taken at the start of the turn are not counted twice: with
  // 100 bytes still queued and a write of 50 in flight it becomes 150.
  workerUnsent_ = sendStream_.bytes + inFlight;
}

void Transport::CheckHandshake() {
  if (!handshakeDeadline_ || std::chrono::steady_clock::now() < *handshakeDeadline_) return;
  handshakeDeadline_.reset();
  if (!connection_->Connected() || reuseProtocol_->Handshaked()) return;
  CloseConnection(Format("the server did not complete the session handshake within {0} ms",
                         handshakeTimeoutMs_.load(std::memory_order_relaxed)));
}

void Transport::CloseConnection(std::string reason) {
  handshakeDeadline_.reset();
  // Stored before the disconnect, because DispatchEventList moves it into the kDisconnected that
  // follows.
  closeReason_ = std::move(reason);
  connection_->Disconnect();
}

void Transport::DispatchEventList(std::vector<Event>& events) {
  std::vector<Event> forward;
  for (auto& ev : events) {
    switch (ev.type) {
      case Event::Type::kConnected:
      case Event::Type::kDisconnected: {
        // A write cut short by the loss never completes; sending resumes after the next
        // handshake.
        waitForSending_ = false;
        writesInFlight_.clear();
        handshaked_ = false;
        const bool connected = ev.type == Event::Type::kConnected;
        if (connected) {
          // Drops a reason that no kDisconnected has used up, so a later loss is not reported with
          // it.
          closeReason_.clear();
          handshakeDeadline_ = std::chrono::steady_clock::now() +
                               std::chrono::milliseconds(handshakeTimeoutMs_.load(std::memory_order_relaxed));
        } else {
          handshakeDeadline_.reset();
          if (!closeReason_.empty()) ev.reason = std::exchange(closeReason_, {});
        }
        // Called after the resets above, so that a packet the protocol sends from here through
        // SendDirect keeps its entry in writesInFlight_.
        reuseProtocol_->OnConnected(connected);
        forward.push_back(std::move(ev));
        break;
      }
      case Event::Type::kReuseFailed:
        // The handshake has ended with a refusal; the socket stays open for the caller.
        handshakeDeadline_.reset();
        forward.push_back(std::move(ev));
        break;
      case Event::Type::kReadCompleted:
        if (auto data = reuseProtocol_->ProcessRecvData(std::move(ev.data))) {
          ev.data = std::move(*data);
          forward.push_back(std::move(ev));
        }
        // Counts a handshake once per connection: handshaked_ stays true until the next connect or
        // disconnect event clears it.
        if (!handshaked_ && reuseProtocol_->Handshaked()) {
          handshaked_ = true;
          handshakeDeadline_.reset();
          handshakes_.fetch_add(1, std::memory_order_acq_rel);
        }
        break;
      case Event::Type::kWriteCompleted:
        waitForSending_ = false;
        // Writes go out one after another, so the front entry is the one that has finished.
        if (!writesInFlight_.empty()) writesInFlight_.pop_front();
        SendInternal();
        break;
    }
  }
  if (forward.empty()) return;
  std::lock_guard guard(lock_);
  if (eventList_.empty()) {
    eventList_ = std::move(forward);
  } else {
    for (auto& ev : forward) eventList_.push_back(std::move(ev));
  }
}

// Needs at least one queued chunk, which SendInternal ensures by checking bytes first. With chunks
// of 100 and 50 bytes, Take(120) copies the whole first chunk and 20 bytes of the second, leaving
// front at 20 and bytes at 30; the next Take(120) returns those 30.
Bytes Transport::SendStream::Take(std::size_t most) {
  const std::size_t size = std::min(bytes, most);
  bytes -= size;
  // A lone chunk that makes the whole block is handed over without a copy.
  if (front == 0 && chunks.front().size() == size) {
    Bytes block = std::move(chunks.front());
    chunks.pop_front();
    return block;
  }
  Bytes block;
  block.reserve(size);
  while (block.size() < size) {
    // Fetched anew in each round, since pop_front below destroys the chunk it refers to.
    const Bytes& chunk = chunks.front();
    const std::size_t n = std::min(chunk.size() - front, size - block.size());
    const auto from = chunk.begin() + static_cast<std::ptrdiff_t>(front);
    block.insert(block.end(), from, from + static_cast<std::ptrdiff_t>(n));
    front += n;
    if (front == chunk.size()) {
      chunks.pop_front();
      front = 0;
    }
  }
  return block;
}

void Transport::SendStream::Clear() {
  chunks.clear();
  front = 0;
  bytes = 0;
}

void Transport::SendInternal() {
  if (waitForSending_ || !connection_->Connected() || !reuseProtocol_->Handshaked()) return;
  if (sendStream_.bytes == 0) return;
  Bytes out = reuseProtocol_->ProcessSendData(sendStream_.Take(kMaxWriteSize));
  const std::size_t size = out.size();
  if (connection_->Send(std::move(out))) writesInFlight_.push_back(size);
  // Set even when Send returned false; the next connect, disconnect or write-completed event
  // clears it.
  waitForSending_ = true;
}

bool Transport::SendDirect(Bytes data) {
  const bool started = connection_->Send(std::move(data));
  // The 0 keeps one entry per started write, so completions stay matched and Flushed waits for
  // this one, while Unsent does not count its bytes.
  if (started) writesInFlight_.push_back(0);
  return started;
}

void Transport::StopReuse() { connection_->ReuseFailed(); }

void Transport::Dispose() {
  if (disposed_) return;
  {
    std::lock_guard guard(lock_);
    running_.store(false, std::memory_order_release);
  }
  wakeSignal_.notify_one();
  // The worker uses the connection and the protocol without a lock, so it must have ended before
  // they are torn down. Called on the worker, this would be a thread joining itself.
  if (thread_.joinable()) thread_.join();
  if (connection_) connection_->Dispose();
  sendStream_.Clear();
  {
    std::lock_guard guard(lock_);
    requestList_.clear();
    eventList_.clear();
    requestBytes_ = 0;
    workerUnsent_ = 0;
  }
  connection_.reset();
  reuseProtocol_.reset();
  disposed_ = true;
}

}  // namespace Korvel::Network
