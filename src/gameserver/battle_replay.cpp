/*
 * Runs one battle per child process and turns whatever happens to that child into a report or a
 * short error text. Replay builds the argument vector and, if there is a plan, a temporary file
 * for it; Run starts the child, reads its output against a deadline, reaps it and judges the
 * result. The mutex guards the set of running children and the stopped flag, which is how Stop,
 * called from another thread, can kill children that Run is still waiting for.
 */
#include "gameserver/battle_replay.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include "base/child_process.h"

namespace Korvel::GameServer {
namespace {

using Clock = std::chrono::steady_clock;

// A report is a few KiB without its events; more than this is not a report.
constexpr std::size_t kMaxReportBytes = 8u << 20;
// The cap on standard error handed to the child process; an outcome quotes no more than the last
// line of it.
constexpr std::size_t kKeptErrorBytes = 4096;

// The last non-empty line of a child's standard error, shortened.
std::string LastLine(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // With "a\nb\n\n" the loop above leaves "a\nb"; the newline found at 1 is erased with all before
  // it, and "b" remains.
  const std::size_t newline = text.rfind('\n');
  if (newline != std::string::npos) text.erase(0, newline + 1);
  // A line of 250 bytes comes out as 203: its first 200 and the three dots.
  if (text.size() > 200) text = text.substr(0, 200) + "...";
  return text;
}

}  // namespace

BattleReplayer::BattleReplayer(std::filesystem::path program, std::filesystem::path content,
                               std::chrono::milliseconds timeout)
    : program_(std::move(program)), content_(std::move(content)), timeout_(timeout) {}

// Stop does not wait for threads that are inside Run, and those still use the mutex and the set,
// so they must have returned before the object is destroyed.
BattleReplayer::~BattleReplayer() { Stop(); }

void BattleReplayer::Stop() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
  for (ChildProcess* child : running_) child->Kill();
}

// A file only this process can read, removed when it goes out of scope.
namespace {

// Check Ok before using Path: the constructor reports failure through the flag, not by throwing.
class PrivateFile {
 public:
  explicit PrivateFile(const std::string& contents) {
    std::string name = (std::filesystem::temp_directory_path() / "korvel-plan-XXXXXX").string();
    // Replaces the six X's in place, which is why the name is a mutable string.
    const int fd = mkstemp(name.data());  // mode 0600
    if (fd < 0) return;
    // Set before the first write, so that a file left half written is removed too; while it is
    // empty the destructor has nothing to remove.
    path_ = name;
    std::size_t written = 0;
    while (written < contents.size()) {
      // A write may take fewer bytes than asked, so the loop goes on from where it got to; an
      // interrupted call is simply repeated.
      const ssize_t n = write(fd, contents.data() + written, contents.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      written += static_cast<std::size_t>(n);
    }
    ok_ = written == contents.size();
    close(fd);
  }
  ~PrivateFile() {
    if (!path_.empty()) std::filesystem::remove(path_, ignored_);
  }
  PrivateFile(const PrivateFile&) = delete;
  PrivateFile& operator=(const PrivateFile&) = delete;

  bool Ok() const { return ok_; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  bool ok_ = false;
  // Receives the error of remove, which would otherwise be thrown out of the destructor.
  std::error_code ignored_;
};

}  // namespace

ReplayOutcome BattleReplayer::Replay(std::int32_t chapter, std::uint32_t seed, const std::string& plan) {
  std::vector<std::string> arguments = {
      program_.string(), "battle", "--content", content_.string(), "--chapter", std::to_string(chapter),
      "--seed", std::to_string(seed), "--events", "none"};
  if (plan.empty()) return Run(std::move(arguments));
  // Has to live until Run has returned, since the child opens it by path.
  const PrivateFile file(plan);
  if (!file.Ok()) return {std::nullopt, std::string("cannot write the plan to a temporary file: ") + std::strerror(errno)};
  arguments.insert(arguments.end(), {"--plan", file.Path()});
  ReplayOutcome outcome = Run(std::move(arguments));
  // The client knows its plan, not the server's file for it.
  for (std::size_t at; (at = outcome.error.find(file.Path())) != std::string::npos;) {
    // The search starts from the front each time, and ends because the replacement does not
    // contain the path.
    outcome.error.replace(at, file.Path().size(), "the plan");
  }
  return outcome;
}

ReplayOutcome BattleReplayer::Run(std::vector<std::string> arguments) {
  // Optional, so that the child can be started inside the locked block and still outlive it.
  std::optional<ChildProcess> child;
  {
    // Started under the lock, so that Stop either sees this child or has already stopped.
    std::lock_guard lock(mutex_);
    if (stopped_) return {std::nullopt, "the server is stopping"};
    try {
      child.emplace(arguments, ChildProcessOptions{kMaxReportBytes, kKeptErrorBytes});
    } catch (const ChildStartError& error) {
      if (error.step() == ChildStartError::Step::kPipe) {
        return {std::nullopt, std::string("cannot make a pipe: ") + std::strerror(error.code().value())};
      }
      return {std::nullopt, "cannot start " + program_.string() + ": " + std::strerror(error.code().value())};
    }
    running_.insert(&*child);
  }

  const auto deadline = Clock::now() + timeout_;
  bool timedOut = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // The cast drops fractions, so 0.7 ms left counts as 0 and ends the replay as timed out.
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    if (!child->Read(left)) break;
  }
  const bool tooLong = child->OutputOverCap();

  if (timedOut || tooLong) child->Kill();
  // A child may finish its output and still not exit, so the wait is held to the same deadline as
  // the reading.
  std::optional<int> ended = child->WaitFor(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
  if (!ended) {
    child->Kill();
    // A child killed for its long output may not be reaped by the deadline; its error stays the
    // length, not the time.
    timedOut = !tooLong;
    ended = child->Wait();
  }
  const int status = *ended;
  bool stopped = false;
  {
    std::lock_guard lock(mutex_);
    // Done under the lock before the child is destroyed, so Stop cannot reach a dangling pointer.
    running_.erase(&*child);
    stopped = stopped_;
  }
  const std::string& report = child->Out();
  const std::string& errors = child->Err();

  if (timedOut) return {std::nullopt, "the replay took longer than " + std::to_string(timeout_.count()) + " ms"};
  if (tooLong) return {std::nullopt, "the replay's report is too long"};
  // Needs both: a child that exited by itself just before Stop still has its report used.
  if (stopped && WIFSIGNALED(status)) return {std::nullopt, "the server is stopping"};
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    const std::string line = LastLine(errors);
    return {std::nullopt, line.empty() ? "the replay failed" : line};
  }
  try {
    return {nlohmann::ordered_json::parse(report), ""};
  } catch (const nlohmann::json::exception&) {
    return {std::nullopt, "the replay's report is not JSON"};
  }
}

}  // namespace Korvel::GameServer
