/*
 * Serves a small game protocol over a session server: login, the chapter list, and verification of
 * a claimed battle result by replaying it. Incoming bytes are cut into frames and decoded on the
 * session server's thread, which answers login and chapters at once and puts verify requests on a
 * queue. Worker threads take the jobs, run the replay through BattleReplayer without holding the
 * lock, compare it with the claim and send the verdict. One mutex guards the sessions, the queue
 * and the stopping flag; the counters are atomic. Shutting down goes from the session server to
 * the replays to the workers, so that no join waits for a long replay.
 */
#include "gameserver/demo_server.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/text.h"
#include "core/log.h"
#include "crypto/digest.h"
#include "gameserver/battle_replay.h"
#include "lua/modules/sproto_message.h"
#include "lua/modules/sproto_rpc.h"
#include "lua/modules/utf8_text.h"
#include "package/package_config.h"
#include "package/package_loader.h"
#include "table/config.h"

namespace Korvel::GameServer {
namespace {

using Sproto::Array;
using Sproto::Message;

constexpr const char* kSchemaPath = "Scripts/net/demo.spb";
constexpr const char* kTablesPath = "Data/Config.bin";
// Counted in bytes, not characters: 64 ASCII letters fit, but just 21 characters of three bytes
// each.
constexpr std::size_t kMaxAccountBytes = 64;

// A view, not a copy: the text must outlive the span.
std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::vector<std::uint8_t> ByteVector(std::string_view text) { return {text.begin(), text.end()}; }

// Both content files are needed to run at all, so a missing one throws and the server is not
// constructed.
std::vector<std::uint8_t> ReadContentFile(const std::filesystem::path& content, const char* path) {
  auto bytes = Package::PackageLoader::ReadAllBytesFrom(content / Package::PackageConfig::PackagePath, path);
  if (!bytes) throw std::runtime_error(Format("the content {0} has no {1}", content.string(), path));
  return std::move(*bytes);
}

// 1 to 64 bytes of well-formed UTF-8 without control characters.
// A player's number follows from the account name alone (the first six bytes of its SHA-1),
// so the server keeps no table that a client could grow by logging in under ever new names.
std::int64_t PlayerNumber(const std::string& account) {
  const auto digest = Crypto::ComputeDigest(
      Crypto::DigestAlgorithm::SHA1,
      std::span(reinterpret_cast<const std::uint8_t*>(account.data()), account.size()));
  std::int64_t number = 0;
  // Builds the number with the first byte highest: digest bytes 01 02 03 04 05 06 give
  // 0x010203040506. Six bytes are 48 bits, so the result is never negative.
  for (int at = 0; at < 6; ++at) number = (number << 8) | digest[at];
  return number;
}

// Well-formedness is checked first because the byte scan relies on it: in valid UTF-8 0xc2 is a
// lead byte, so one look at the next byte is enough. U+0085, bytes c2 85, is refused, while
// U+00A0, bytes c2 a0, passes.
bool IsAccount(const std::string& account) {
  if (account.empty() || account.size() > kMaxAccountBytes || !Utf8::IsValid(account)) return false;
  for (std::size_t at = 0; at < account.size(); ++at) {
    const auto byte = static_cast<std::uint8_t>(account[at]);
    if (byte < 0x20 || byte == 0x7f) return false;
    // C1 controls, U+0080 to U+009F.
    if (byte == 0xc2 && at + 1 < account.size() && static_cast<std::uint8_t>(account[at + 1]) < 0xa0) return false;
  }
  return true;
}

// Starts out as a refusal, so a path that forgets to set the flag cannot verify anything. The
// reason is sent to the client and written to the log.
struct Verdict {
  bool verified = false;
  std::string reason;
  std::string digest;  // the server's, when its replay ran
};

}  // namespace

// Holds all state behind DemoServer. It lives on the heap and stays put, which matters because the
// worker threads and the session server's callbacks capture its address.
struct DemoServer::Impl {
  // The reader keeps an incomplete frame until more data comes. The player is empty until a login
  // succeeds, and verifying is true from queueing a verify until its replay is judged.
  struct Session {
    Sproto::FrameReader reader;
    std::optional<std::int64_t> player;
    bool verifying = false;
    bool closed = false;
  };
  // Copies all a worker needs, because the session may end while the job waits. The first number
  // names the connection, the second the request to be answered on it.
  struct Job {
    std::uint64_t session = 0;
    std::int64_t requestSession = 0;
    std::int64_t player = 0;
    Message request;
  };

  explicit Impl(DemoServerOptions opts)
      : options(std::move(opts)),
        schemaBinary(ReadContentFile(options.content, kSchemaPath)),
        schema(Sproto::Schema::Read(schemaBinary)),
        replayer(options.battleProgram, options.content, options.verifyTimeout) {
    if (!schema) throw std::runtime_error(Format("{0} in {1} is not a schema binary", kSchemaPath, options.content.string()));
    // Checked at start-up, so a schema that lacks one fails here and not at the first request for
    // it.
    for (const char* protocol : {"login", "chapters", "verify"}) {
      if (!schema->FindProtocol(protocol)) throw std::runtime_error(Format("{0} has no protocol {1}", kSchemaPath, protocol));
    }
    codec = std::make_unique<Sproto::RpcCodec>(*schema);
    const auto tables = table::Config::Load(ReadContentFile(options.content, kTablesPath));
    if (tables.State != table::TableFileState::OK || !tables.Tables) {
      throw std::runtime_error(Format("the tables of {0} do not load", options.content.string()));
    }
    // Keeps just the id and name of each chapter. Sorting the pairs orders the list by id, and
    // nothing changes it after construction.
    for (const auto& chapter : tables.Tables->Checkpoint) chapters.emplace_back(chapter.Id, chapter.Name);
    std::sort(chapters.begin(), chapters.end());
  }

  void Start() {
    // A setting of zero or less still gives one worker; without any, queued verifies would wait
    // forever.
    for (int n = 0; n < std::max(1, options.verifyJobs); ++n) workers.emplace_back([this] { Work(); });
    Network::SessionServerOptions sessionOptions = options.session;
    // The options are a copy, in which the echo setting and both callbacks are replaced whatever
    // the caller put there.
    sessionOptions.echo = false;
    sessionOptions.onData = [this](std::uint64_t id, std::span<const std::uint8_t> data) { Received(id, data); };
    sessionOptions.onSessionEnd = [this](std::uint64_t id) {
      std::lock_guard lock(mutex);
      sessions.erase(id);
    };
    try {
      server = std::make_unique<Network::SessionServer>(sessionOptions);
    } catch (...) {
      // The workers are already running, and destroying a std::thread that is still joinable ends
      // the process, so they are joined before the exception goes on.
      StopWorkers();
      throw;
    }
  }

  // The order matters: the session server goes first to end the supply of requests, then the
  // replays are killed so that workers blocked in them return, then the workers are joined. The
  // server object itself is kept, because a worker on its last job still calls Send on it. A
  // second call finds nothing left to join.
  void Stop() {
    if (server) server->Stop();
    replayer.Stop();
    StopWorkers();
  }

  void StopWorkers() {
    {
      std::lock_guard lock(mutex);
      // Set under the mutex, so that a worker between testing the condition and falling asleep
      // cannot miss the wake-up. Jobs still queued are dropped without an answer.
      stopping = true;
      queue.clear();
    }
    wake.notify_all();
    for (std::thread& worker : workers) {
      if (worker.joinable()) worker.join();
    }
  }

  // On the session server's thread.
  void Received(std::uint64_t id, std::span<const std::uint8_t> data) {
    // Held for the whole batch, including Handle, which therefore reads and changes the session
    // and the queue without locking.
    std::lock_guard lock(mutex);
    // Creates the session on its first data; onSessionEnd erases it.
    Session& session = sessions[id];
    if (session.closed) return;
    session.reader.Append(data);
    // One piece of data may hold several frames or part of one, so all complete frames are handled
    // and the rest stays in the reader.
    while (auto frame = session.reader.Next()) {
      Sproto::RpcMessage message;
      try {
        message = codec->ReadRequest(Bytes(*frame));
        // Thrown to share the path of undecodable bytes: both end with the session closed.
        if (!message.protocol) throw Sproto::WireError(Format("unknown protocol {0}", *message.type));
        if (!message.session) throw Sproto::WireError("a request without a session");
      } catch (const Sproto::WireError& error) {
        CloseSession(id, session, Format("sent a malformed message ({0}); closed", error.what()));
        return;
      }
      try {
        Handle(id, session, message);
      } catch (const Sproto::EncodeError& error) {
        CloseSession(id, session, Format("could not be answered ({0}); closed", error.what()));
        return;
      }
    }
  }

  // The entry stays in the map, marked closed, so that data still arriving is ignored until the
  // session's end erases it.
  void CloseSession(std::uint64_t id, Session& session, std::string why) {
    session.closed = true;
    server->Close(id, std::move(why));
  }

  // Called by Handle with the mutex held and by Work without it, so it must not touch anything the
  // mutex guards, nor lock it.
  void Answer(std::uint64_t id, const std::string& protocol, std::int64_t requestSession, const Message& body) {
    server->Send(id, ByteVector(codec->Response(protocol, requestSession, body)));
  }

  // Needs the mutex held. Login and chapters fall through to the single Answer at the end; an
  // accepted verify returns early and is answered by Work.
  void Handle(std::uint64_t id, Session& session, const Sproto::RpcMessage& message) {
    const std::string& name = message.protocol->name;
    const std::int64_t requestSession = *message.session;
    Message answer;
    if (name == "login") {
      const auto* account = Sproto::FieldOf<std::string>(message.body, "account");
      if (!account || !IsAccount(*account)) {
        answer["ok"] = false;
        answer["error"] = "the account must be 1 to 64 bytes of printable UTF-8";
        Log::Info(Format("gameserver: login refused on session {0}: not an account name", id));
      } else {
        const std::int64_t player = PlayerNumber(*account);
        // A later login on the same session replaces the player; a job already queued keeps the
        // number it was given.
        session.player = player;
        ++logins;
        answer["ok"] = true;
        answer["player"] = player;
        Log::Info(Format("gameserver: login of account '{0}' as player {1} on session {2}", *account, player, id));
      }
    } else if (name == "chapters") {
      if (!session.player) {
        answer["error"] = "not logged in";
      } else {
        Array list;
        for (const auto& [chapterId, chapterName] : chapters) {
          Message chapter;
          chapter["id"] = static_cast<std::int64_t>(chapterId);
          chapter["name"] = chapterName;
          list.emplace_back(std::move(chapter));
        }
        answer["chapters"] = std::move(list);
      }
    } else if (name == "verify") {
      // Allows one verify per session at a time, waiting or running. Refusals made here are
      // counted as rejected, like verdicts that fail.
      const char* refusal = !session.player ? "not logged in" : session.verifying ? "busy" : nullptr;
      if (!refusal && stopping) refusal = "the server is stopping";
      if (refusal) {
        answer["verdict"] = "rejected";
        answer["reason"] = refusal;
        ++rejected;
        Log::Info(Format("gameserver: verify on session {0}: rejected ({1})", id, refusal));
      } else {
        session.verifying = true;
        queue.push_back({id, requestSession, *session.player, message.body});
        wake.notify_one();
        return;
      }
    } else {
      return;  // a protocol of the schema this server does not serve: no answer
    }
    Answer(id, name, requestSession, answer);
  }

  // On a worker thread.
  void Work() {
    for (;;) {
      Job job;
      {
        std::unique_lock lock(mutex);
        // The condition is tested before sleeping and after each wake-up, so a job queued earlier
        // is not missed and a spurious wake-up does no harm.
        wake.wait(lock, [this] { return stopping || !queue.empty(); });
        if (stopping) return;
        job = std::move(queue.front());
        queue.pop_front();
      }
      // Runs without the lock, as it may block for as long as a replay takes while other sessions
      // are being served.
      const Verdict verdict = Verify(job.request);
      Message answer;
      answer["verdict"] = verdict.verified ? "verified" : "rejected";
      if (!verdict.verified) answer["reason"] = verdict.reason;
      // Sent with a rejection too, so the client can see what the server's own replay came to.
      if (!verdict.digest.empty()) answer["digest"] = verdict.digest;
      {
        std::lock_guard lock(mutex);
        // Looked up with find, because indexing would bring back an ended session. The flag is
        // cleared before the answer goes out, so a client that asks again on receiving its verdict
        // is not told it is busy.
        if (const auto found = sessions.find(job.session); found != sessions.end()) found->second.verifying = false;
      }
      ++(verdict.verified ? verified : rejected);
      Log::Info(Format("gameserver: verify for player {0} on session {1}: {2}", job.player, job.session,
                       verdict.verified ? "verified" : "rejected (" + verdict.reason + ")"));
      Answer(job.session, "verify", job.requestSession, answer);
    }
  }

  // Does the cheap checks first and starts a process only for a request that passes them. Several
  // workers may be in here at once.
  Verdict Verify(const Message& request) const {
    const auto integer = [&](const char* field) { return Sproto::FieldOf<std::int64_t>(request, field); };
    const auto text = [&](const char* field) { return Sproto::FieldOf<std::string>(request, field); };
    // Once these two loops have passed, the required fields can be dereferenced below without a
    // test; the plan alone is optional.
    for (const char* field : {"chapter", "seed", "gold", "crystal", "logicFrames"}) {
      if (!integer(field)) return {false, Format("{0} is missing", field), ""};
    }
    for (const char* field : {"result", "digest"}) {
      if (!text(field)) return {false, Format("{0} is missing", field), ""};
    }
    const std::int64_t chapter = *integer("chapter");
    // Also makes the narrowing cast below sound: known ids are 32-bit, so a value equal to one of
    // them fits.
    if (std::none_of(chapters.begin(), chapters.end(), [&](const auto& c) { return c.first == chapter; })) {
      return {false, Format("unknown chapter {0}", chapter), ""};
    }
    const std::int64_t seed = *integer("seed");
    // Accepts 0 to 4294967295; 4294967296 would otherwise wrap to seed 0 in the cast and replay a
    // different battle.
    if (seed < 0 || seed > UINT32_MAX) return {false, Format("seed {0} is out of range", seed), ""};
    // A plan is bounded by the message: a request unpacks to at most 64 KiB.
    const std::string* plan = text("plan");
    ReplayOutcome outcome = replayer.Replay(static_cast<std::int32_t>(chapter), static_cast<std::uint32_t>(seed),
                                            plan ? *plan : std::string());
    if (!outcome.report) return {false, "the replay failed: " + outcome.error, ""};
    const nlohmann::ordered_json& report = *outcome.report;
    Verdict verdict{false, "", report.value("digest", "")};
    try {
      const std::string result = report.at("result").get<std::string>();
      // Compared in the order result, digest, numbers, and the first difference becomes the
      // reason.
      if (*text("result") != result) {
        verdict.reason = Format("result {0} differs from {1}", *text("result"), result);
      } else if (*text("digest") != verdict.digest) {
        verdict.reason = Format("digest {0} differs from {1}", *text("digest"), verdict.digest);
      } else {
        // Pairs each request field with its place in the report. A missing key throws here and
        // ends in the catch below.
        const std::pair<const char*, const nlohmann::ordered_json*> numbers[] = {
            {"gold", &report.at("totals").at("KillGoldTotal")},
            {"crystal", &report.at("crystal").at("CrystalBlood")},
            {"logicFrames", &report.at("logicFrames")}};
        // The message carries integers: the report's gold, a float, travels rounded down.
        for (const auto& [field, number] : numbers) {
          // A report gold of 1234.75 becomes 1234, so a claim of 1234 matches and one of 1235 is
          // rejected with both numbers in the reason.
          const double actual = std::floor(number->get<double>());
          if (static_cast<double>(*integer(field)) != actual) {
            verdict.reason = Format("{0} {1} differs from {2}", field, *integer(field), static_cast<std::int64_t>(actual));
            return verdict;
          }
        }
        verdict.verified = true;
      }
    } catch (const nlohmann::json::exception&) {
      verdict.reason = "the replay's report lacks its totals";
    }
    return verdict;
  }

  DemoServerOptions options;
  std::vector<std::uint8_t> schemaBinary;
  std::unique_ptr<Sproto::Schema> schema;
  std::unique_ptr<Sproto::RpcCodec> codec;
  std::vector<std::pair<std::int32_t, std::string>> chapters;
  // Mutable because Verify is const and Replay is not.
  mutable BattleReplayer replayer;

  std::mutex mutex;  // guards what follows, up to the counters
  std::map<std::uint64_t, Session> sessions;
  std::deque<Job> queue;
  bool stopping = false;
  std::condition_variable wake;

  // Atomic because workers raise them outside the mutex and the accessors read them from any
  // thread.
  std::atomic<std::int64_t> logins{0};
  std::atomic<std::int64_t> verified{0};
  std::atomic<std::int64_t> rejected{0};
  std::vector<std::thread> workers;
  std::unique_ptr<Network::SessionServer> server;
};

// Files are loaded and checked in Impl's constructor, before Start creates any thread, so a
// failure there has none to clean up.
DemoServer::DemoServer(DemoServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {
  impl_->Start();
}

DemoServer::~DemoServer() { Stop(); }

// The session server exists once construction has succeeded, and Stop does not reset it, so there
// is no null check.
int DemoServer::Port() const { return impl_->server->Port(); }

void DemoServer::Stop() { impl_->Stop(); }

// Counts accepted logins, so one session logging in twice adds two.
std::int64_t DemoServer::Logins() const { return impl_->logins; }
std::int64_t DemoServer::Verified() const { return impl_->verified; }
std::int64_t DemoServer::Rejected() const { return impl_->rejected; }

}  // namespace Korvel::GameServer
