/*
 * Plays the client's side of the demo protocol, matching answers to requests by session number.
 * Send notes the protocol under a fresh number and hands the frame to the transport; Poll drains
 * the transport's events and files each decoded answer under its number; Await polls until the
 * wanted answer is there. Poll runs only inside Await and WaitClosed, so between those calls
 * nothing is decoded and a disconnect goes unnoticed.
 */
#include "gameserver/demo_client.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace Korvel::Testing {
namespace {

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

const Sproto::Schema& DemoSchema() {
  static const std::unique_ptr<Sproto::Schema> schema = [] {
    std::ifstream in(KORVEL_DEMO_CONTENT "/staging/Scripts/net/demo.spb", std::ios::binary);
    const std::string binary{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto read = Sproto::Schema::Read(Bytes(binary));
    if (!read) throw std::runtime_error("the demo content has no demo.spb");
    return read;
  }();
  return *schema;
}

Sproto::Message Fields(std::initializer_list<std::pair<const char*, Sproto::Value>> fields) {
  Sproto::Message message;
  for (const auto& [name, value] : fields) message[name] = value;
  return message;
}

DemoClient::DemoClient(int port) : port_(port), codec_(DemoSchema()) { transport_.Connect("127.0.0.1", port); }

void DemoClient::Reconnect() {
  // Cleared because Await gives up once it is set. The session counter, asked_ and answers_ stay,
  // so a request sent before the drop can still be answered.
  closed_ = false;
  transport_.Connect("127.0.0.1", port_);
}

std::int64_t DemoClient::Send(const std::string& protocol, const Sproto::Message& body) {
  const std::int64_t session = nextSession_++;
  asked_[session] = protocol;
  const std::string frame = codec_.Request(protocol, session, body);
  transport_.Send(Network::Bytes(frame.begin(), frame.end()));
  return session;
}

void DemoClient::SendRaw(const Network::Bytes& bytes) { transport_.Send(bytes); }

void DemoClient::Poll() {
  auto events = transport_.GetEventList();
  if (!events) return;
  for (const Network::Event& event : *events) {
    if (event.type == Network::Event::Type::kDisconnected) closed_ = true;
    if (event.type != Network::Event::Type::kReadCompleted) continue;
    reader_.Append(event.data);
    // One read may bring several frames or part of one, so this runs until the reader has no whole
    // frame left.
    while (auto frame = reader_.Next()) {
      // The header names the session; the request of that session names the body's type.
      const std::string unpacked = Sproto::Unpack(Bytes(*frame));
      const Sproto::Message header = Sproto::Decode(*DemoSchema().FindType("package"), Bytes(unpacked));
      const auto* session = Sproto::FieldOf<std::int64_t>(header, "session");
      if (!session || !asked_.contains(*session)) {
        ADD_FAILURE() << "an answer to no request";
        continue;
      }
      answers_[*session] = codec_.ReadResponse(asked_[*session], Bytes(*frame));
    }
  }
}

std::optional<Sproto::RpcMessage> DemoClient::Await(std::int64_t session, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    Poll();
    if (const auto found = answers_.find(session); found != answers_.end()) {
      Sproto::RpcMessage answer = std::move(found->second);
      // Taken out, so each answer can be awaited once.
      answers_.erase(found);
      return answer;
    }
    // Tested after the lookup: an answer that came in the same poll as the disconnect is still
    // returned.
    if (closed_ || std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

Sproto::Message DemoClient::Call(const std::string& protocol, const Sproto::Message& body) {
  auto answer = Await(Send(protocol, body));
  if (!answer) {
    ADD_FAILURE() << "no answer to " << protocol;
    return {};
  }
  return std::move(answer->body);
}

bool DemoClient::WaitClosed(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!closed_) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // Answers that arrive meanwhile are kept for a later Await.
    Poll();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

}  // namespace Korvel::Testing
