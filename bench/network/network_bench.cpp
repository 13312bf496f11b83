// The session's hot paths against their natural limits, in one run:
//
//   Bulk/*       one-way transfer of 64 KiB sends from a Transport to the gameserver's session
//                code (the client encrypts, the server decrypts), against the fastest RC4
//                available in the run over the same bytes (bench/support/cipher_limit.h) and
//                raw loopback TCP (default socket options, and the session's 8 KiB buffers,
//                which bound the session where they are used). The session runs with its own
//                8 KiB socket buffers and with 1 MiB and 4 MiB ones; each figure carries its
//                ratio to the RC4 limit (goal: at least 0.7).
//   Bulk/SystemRC4  the system's RC4 class over the same bytes, with its ratio to the limit.
//   RoundTrip/*  a 64-byte message to the echoing server and back at the transport level,
//                polling GetEventList without frames (goal: median under 3 ms), against a
//                raw blocking TCP echo of 64 bytes.
//   Idle/*       CPU share of one core used by an idle transport (its polling worker and io
//                thread), against a bare thread sleeping 1 ms per turn.
#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "crypto/rc4.h"
#include "network/session_server.h"
#include "network/tcp_connection.h"
#include "network/transport.h"
#include "support/cipher_limit.h"

namespace {

using Korvel::Network::Bytes;
using Korvel::Network::Event;
using Korvel::Network::SessionServer;
using Korvel::Network::SessionServerOptions;
using Korvel::Network::TcpConnection;
using Korvel::Network::Transport;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kBlock = 64 * 1024;
constexpr std::size_t kBulkBytes = 64 * 1024 * 1024;
// How far the sender may run ahead of what the server has received, as an application with
// a bounded queue would.
constexpr std::size_t kBulkWindow = 4 * 1024 * 1024;

Bytes RandomBytes(std::size_t size) {
  std::mt19937 random(7);
  Bytes out(size);
  for (auto& b : out) b = static_cast<std::uint8_t>(random());
  return out;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

constexpr std::string_view kCipherKey = "benchmark key of 32 bytes, fixed";

// The fastest RC4 of the run over the same amount, 64 KiB at a time.
double Rc4Seconds(std::size_t total) {
  const std::span<const std::uint8_t> key(reinterpret_cast<const std::uint8_t*>(kCipherKey.data()),
                                          kCipherKey.size());
  auto cipher = Korvel::Bench::FastestRc4().make(key);
  Bytes block = RandomBytes(kBlock);
  const auto start = Clock::now();
  for (std::size_t done = 0; done < total; done += kBlock) {
    cipher->Apply(block);
    benchmark::DoNotOptimize(block.data());
  }
  return Seconds(Clock::now() - start);
}

double SystemRc4Seconds(std::size_t total) {
  Korvel::Crypto::RC4 cipher(kCipherKey);
  Bytes block = RandomBytes(kBlock);
  const auto start = Clock::now();
  for (std::size_t done = 0; done < total; done += kBlock) {
    cipher.XORKeyStreamInPlace(block);
    benchmark::DoNotOptimize(block.data());
  }
  return Seconds(Clock::now() - start);
}

void Rc4Limit(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(Rc4Seconds(kBulkBytes));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBulkBytes));
  state.SetLabel(Korvel::Bench::FastestRc4().name);
}
BENCHMARK(Rc4Limit)->Name("Bulk/RC4Limit")->UseManualTime()->Unit(benchmark::kMillisecond);

// Interleaved with the limit; the best of each counts.
void SystemRc4(benchmark::State& state) {
  double best = 1e30;
  double bestLimit = 1e30;
  for (auto _ : state) {
    const double s = SystemRc4Seconds(kBulkBytes);
    state.SetIterationTime(s);
    best = std::min(best, s);
    bestLimit = std::min(bestLimit, Rc4Seconds(kBulkBytes));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBulkBytes));
  state.counters["vs_rc4_limit"] = bestLimit / best;
}
BENCHMARK(SystemRc4)->Name("Bulk/SystemRC4")->UseManualTime()->Unit(benchmark::kMillisecond);

// A connected loopback pair of blocking sockets: {client, accepted server side}. A nonzero
// `socketBufferSize` is set on the client's send and receive buffers.
std::pair<int, int> LoopbackPair(int socketBufferSize = 0) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 1) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("loopback listen failed");
  }
  const int client = ::socket(AF_INET, SOCK_STREAM, 0);
  if (socketBufferSize > 0) {
    ::setsockopt(client, SOL_SOCKET, SO_SNDBUF, &socketBufferSize, sizeof socketBufferSize);
    ::setsockopt(client, SOL_SOCKET, SO_RCVBUF, &socketBufferSize, sizeof socketBufferSize);
  }
  if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("loopback connect failed");
  }
  const int server = ::accept(listener, nullptr, nullptr);
  ::close(listener);
  const int one = 1;
  ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return {client, server};
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::recv(fd, data, size, 0);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Argument: the client's socket buffer size, 0 for the system's default. With the session's
// 8 KiB buffers this is the limit of Bulk/Session/8192.
void RawLoopbackTcp(benchmark::State& state) {
  const int socketBufferSize = static_cast<int>(state.range(0));
  const std::size_t total = socketBufferSize > 0 && socketBufferSize <= 8192 ? 4 * 1024 * 1024 : kBulkBytes;
  auto [client, server] = LoopbackPair(socketBufferSize);
  const Bytes block = RandomBytes(kBlock);
  for (auto _ : state) {
    std::thread reader([fd = server, total] {
      Bytes buffer(kBlock);
      std::size_t got = 0;
      while (got < total) {
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (n <= 0) return;
        got += static_cast<std::size_t>(n);
      }
    });
    const auto start = Clock::now();
    for (std::size_t done = 0; done < total; done += kBlock) WriteAll(client, block.data(), kBlock);
    reader.join();
    state.SetIterationTime(Seconds(Clock::now() - start));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total));
  ::close(client);
  ::close(server);
}
BENCHMARK(RawLoopbackTcp)
    ->Name("Bulk/RawLoopbackTCP")
    ->Arg(0)
    ->Arg(TcpConnection::kSocketBufferSize)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Polls the transport until `done`, as a main thread would without frames.
// `pause` between polls leaves the cores to the worker and the server, as frames would.
template <typename Done>
void Poll(Transport& transport, Done done, std::size_t* received = nullptr,
          std::chrono::microseconds pause = std::chrono::microseconds(0)) {
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (auto events = transport.GetEventList()) {
      for (auto& ev : *events) {
        if (ev.type == Event::Type::kReadCompleted && received) *received += ev.data.size();
        if (ev.type == Event::Type::kReuseFailed || ev.type == Event::Type::kDisconnected) {
          throw std::runtime_error("session lost during the benchmark");
        }
      }
    }
    if (Clock::now() > deadline) throw std::runtime_error("benchmark timed out");
    if (pause.count() > 0) std::this_thread::sleep_for(pause);
  }
}

// A handshaked session to a local gameserver; the client's sockets get `socketBufferSize`.
struct Session {
  explicit Session(bool echo, int socketBufferSize = TcpConnection::kSocketBufferSize)
      : server(Options(echo)),
        transport(std::make_unique<TcpConnection>(Transport::kRecvBufferSize, socketBufferSize)) {
    transport.Connect("127.0.0.1", server.Port());
    transport.Send(Bytes(1, 0));
    std::size_t received = 0;
    Poll(transport, [&] { return server.ReceivedBytes() == 1 && (!echo || received == 1); },
         &received);
  }
  static SessionServerOptions Options(bool echo) {
    SessionServerOptions options;
    options.echo = echo;
    return options;
  }
  SessionServer server;
  Transport transport;
};

// Argument: the client's socket buffer size. The session's own 8 KiB buffers bound a one-way
// transfer far below the cipher, so the run also shows larger ones.
void SessionBulk(benchmark::State& state) {
  const int socketBufferSize = static_cast<int>(state.range(0));
  // The small buffers move a few MiB a second; a shorter transfer says as much.
  const std::size_t total = socketBufferSize <= 8192 ? 4 * 1024 * 1024 : kBulkBytes;
  Session session(false, socketBufferSize);
  const Bytes block = RandomBytes(kBlock);
  std::int64_t serverTarget = session.server.ReceivedBytes();
  double seconds = 0;
  double rc4 = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    std::size_t sent = 0;
    const std::int64_t base = serverTarget;
    serverTarget += static_cast<std::int64_t>(total);
    Poll(session.transport, [&] {
      const auto got = static_cast<std::size_t>(session.server.ReceivedBytes() - base);
      while (sent < total && sent - got < kBulkWindow) {
        session.transport.Send(block);
        sent += kBlock;
      }
      return session.server.ReceivedBytes() >= serverTarget;
    }, nullptr, std::chrono::microseconds(100));
    const double s = Seconds(Clock::now() - start);
    seconds += s;
    state.SetIterationTime(s);
    // The cipher alone over the same bytes, right after, so that both see the same load.
    rc4 += Rc4Seconds(total);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total));
  state.counters["vs_rc4_limit"] = rc4 / seconds;
}
BENCHMARK(SessionBulk)
    ->Name("Bulk/Session")
    ->Arg(TcpConnection::kSocketBufferSize)
    ->Arg(1024 * 1024)
    ->Arg(4 * 1024 * 1024)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void ReportLatency(benchmark::State& state, std::vector<double>& samples) {
  std::sort(samples.begin(), samples.end());
  if (samples.empty()) return;
  state.counters["median_ms"] = samples[samples.size() / 2] * 1e3;
  state.counters["p99_ms"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)] * 1e3;
}

void SessionRoundTrip(benchmark::State& state) {
  Session session(true);
  const Bytes message = RandomBytes(64);
  std::vector<double> samples;
  for (auto _ : state) {
    const auto start = Clock::now();
    std::size_t received = 0;
    session.transport.Send(message);
    Poll(session.transport, [&] { return received >= message.size(); }, &received);
    const double s = Seconds(Clock::now() - start);
    samples.push_back(s);
    state.SetIterationTime(s);
  }
  ReportLatency(state, samples);
}
BENCHMARK(SessionRoundTrip)->Name("RoundTrip/Session64")->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

void RawRoundTrip(benchmark::State& state) {
  auto [client, server] = LoopbackPair();
  std::atomic<bool> stop{false};
  std::thread echo([fd = server] {
    std::uint8_t buffer[64];
    while (ReadAll(fd, buffer, sizeof buffer) && WriteAll(fd, buffer, sizeof buffer)) {
    }
  });
  std::uint8_t message[64] = {1};
  std::vector<double> samples;
  for (auto _ : state) {
    const auto start = Clock::now();
    WriteAll(client, message, sizeof message);
    ReadAll(client, message, sizeof message);
    const double s = Seconds(Clock::now() - start);
    samples.push_back(s);
    state.SetIterationTime(s);
  }
  ReportLatency(state, samples);
  ::shutdown(client, SHUT_RDWR);
  echo.join();
  ::close(client);
  ::close(server);
}
BENCHMARK(RawRoundTrip)->Name("RoundTrip/RawTCP64")->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

double ProcessCpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// CPU seconds per wall second while the main thread sleeps for `wall`.
double CpuShare(std::chrono::milliseconds wall) {
  const double cpu = ProcessCpuSeconds();
  const auto start = Clock::now();
  std::this_thread::sleep_for(wall);
  return (ProcessCpuSeconds() - cpu) / Seconds(Clock::now() - start);
}

void IdleTransport(benchmark::State& state) {
  double share = 0;
  for (auto _ : state) {
    Transport transport;
    share = CpuShare(std::chrono::milliseconds(2000));
  }
  state.counters["cpu_share_of_core"] = share;
}
BENCHMARK(IdleTransport)->Name("Idle/Transport")->Iterations(1)->Unit(benchmark::kMillisecond);

void IdleSleepLoop(benchmark::State& state) {
  double share = 0;
  for (auto _ : state) {
    std::atomic<bool> running{true};
    std::thread loop([&] {
      while (running) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    share = CpuShare(std::chrono::milliseconds(2000));
    running = false;
    loop.join();
  }
  state.counters["cpu_share_of_core"] = share;
}
BENCHMARK(IdleSleepLoop)->Name("Idle/BareSleepLoop")->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
