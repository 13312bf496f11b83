#include "network/transport.h"

#include <chrono>
#include <exception>
#include <utility>

#include "core/log.h"
#include "network/gosconn_protocol.h"
#include "network/tcp_connection.h"

namespace Korvel::Network {

static_assert(std::variant_size_v<Transport::Request> == 3);

Transport::Transport() : Transport(std::make_unique<TcpConnection>(kRecvBufferSize)) {}

Transport::Transport(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)) {
  reuseProtocol_ = std::make_unique<GosconnProtocol>(
      kReuseBufferSize, [this](Bytes data) { return SendDirect(std::move(data)); },
      [this] { StopReuse(); });
  connection_->SetEventNotify([this] { Wake(); });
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
  requestList_.push_back(std::move(request));
  flushed_ = false;
}

void Transport::Wake() {
  {
    std::lock_guard guard(lock_);
    wake_ = true;
  }
  wakeSignal_.notify_one();
}

bool Transport::Flushed() const {
  std::lock_guard guard(lock_);
  return flushed_;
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
  {
    std::lock_guard guard(lock_);
    requests.swap(requestList_);
  }
  // The turn's sends are gathered with one allocation; a lone send into an empty stream is
  // taken over without a copy.
  std::size_t incoming = 0;
  int sends = 0;
  for (const auto& request : requests) {
    if (const auto* send = std::get_if<ReqSend>(&request)) {
      incoming += send->data.size();
      ++sends;
    }
  }
  const bool takeOver = sends == 1 && sendStream_.empty();
  if (!takeOver && incoming > 0) sendStream_.reserve(sendStream_.size() + incoming);
  for (auto& request : requests) {
    if (auto* connect = std::get_if<ReqConnect>(&request)) {
      connection_->Connect(connect->addr, connect->port);
    } else if (std::holds_alternative<ReqDisconnect>(request)) {
      connection_->Disconnect();
    } else {
      Bytes& data = std::get<ReqSend>(request).data;
      if (takeOver) {
        sendStream_ = std::move(data);
      } else {
        sendStream_.insert(sendStream_.end(), data.begin(), data.end());
      }
    }
  }
  if (auto events = connection_->GetEventList()) DispatchEventList(*events);
  SendInternal();

  const bool flushed = connection_->Connected() && reuseProtocol_->Handshaked() &&
                       sendStream_.empty() && writesInFlight_ == 0;
  std::lock_guard guard(lock_);
  // A request added since this turn took the list is not done yet.
  flushed_ = flushed && requestList_.empty();
}

void Transport::DispatchEventList(std::vector<Event>& events) {
  std::vector<Event> forward;
  for (auto& ev : events) {
    switch (ev.type) {
      case Event::Type::kConnected:
      case Event::Type::kDisconnected:
        // A write cut short by the loss never completes; sending resumes after the next
        // handshake.
        waitForSending_ = false;
        writesInFlight_ = 0;
        reuseProtocol_->OnConnected(ev.type == Event::Type::kConnected);
        forward.push_back(std::move(ev));
        break;
      case Event::Type::kReuseFailed:
        forward.push_back(std::move(ev));
        break;
      case Event::Type::kReadCompleted:
        if (auto data = reuseProtocol_->ProcessRecvData(std::move(ev.data))) {
          ev.data = std::move(*data);
          forward.push_back(std::move(ev));
        }
        break;
      case Event::Type::kWriteCompleted:
        waitForSending_ = false;
        if (writesInFlight_ > 0) --writesInFlight_;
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

void Transport::SendInternal() {
  if (waitForSending_ || !connection_->Connected() || !reuseProtocol_->Handshaked()) return;
  if (sendStream_.empty()) return;
  Bytes out = reuseProtocol_->ProcessSendData(std::exchange(sendStream_, {}));
  if (connection_->Send(std::move(out))) ++writesInFlight_;
  waitForSending_ = true;
}

bool Transport::SendDirect(Bytes data) {
  const bool started = connection_->Send(std::move(data));
  if (started) ++writesInFlight_;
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
  if (thread_.joinable()) thread_.join();
  if (connection_) connection_->Dispose();
  sendStream_.clear();
  {
    std::lock_guard guard(lock_);
    requestList_.clear();
    eventList_.clear();
  }
  connection_.reset();
  reuseProtocol_.reset();
  disposed_ = true;
}

}  // namespace Korvel::Network
