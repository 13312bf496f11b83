#include "gameserver/battle_replay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace Korvel::GameServer {
namespace {

using Clock = std::chrono::steady_clock;

// A report is a few KiB without its events; more than this is not a report.
constexpr std::size_t kMaxReportBytes = 8u << 20;
constexpr std::size_t kKeptErrorBytes = 4096;

// The last non-empty line of a child's standard error, shortened.
std::string LastLine(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  const std::size_t newline = text.rfind('\n');
  if (newline != std::string::npos) text.erase(0, newline + 1);
  if (text.size() > 200) text = text.substr(0, 200) + "...";
  return text;
}

}  // namespace

BattleReplayer::BattleReplayer(std::filesystem::path program, std::filesystem::path content,
                               std::chrono::milliseconds timeout)
    : program_(std::move(program)), content_(std::move(content)), timeout_(timeout) {}

BattleReplayer::~BattleReplayer() { Stop(); }

void BattleReplayer::Stop() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
  for (pid_t pid : running_) kill(pid, SIGKILL);
}

// A file only this process can read, removed when it goes out of scope.
namespace {

class PrivateFile {
 public:
  explicit PrivateFile(const std::string& contents) {
    std::string name = (std::filesystem::temp_directory_path() / "korvel-plan-XXXXXX").string();
    const int fd = mkstemp(name.data());  // mode 0600
    if (fd < 0) return;
    path_ = name;
    std::size_t written = 0;
    while (written < contents.size()) {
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
  std::error_code ignored_;
};

}  // namespace

ReplayOutcome BattleReplayer::Replay(std::int32_t chapter, std::uint32_t seed, const std::string& plan) {
  std::vector<std::string> arguments = {
      program_.string(), "battle", "--content", content_.string(), "--chapter", std::to_string(chapter),
      "--seed", std::to_string(seed), "--events", "none"};
  if (plan.empty()) return Run(std::move(arguments));
  const PrivateFile file(plan);
  if (!file.Ok()) return {std::nullopt, std::string("cannot write the plan to a temporary file: ") + std::strerror(errno)};
  arguments.insert(arguments.end(), {"--plan", file.Path()});
  ReplayOutcome outcome = Run(std::move(arguments));
  // The client knows its plan, not the server's file for it.
  for (std::size_t at; (at = outcome.error.find(file.Path())) != std::string::npos;) {
    outcome.error.replace(at, file.Path().size(), "the plan");
  }
  return outcome;
}

ReplayOutcome BattleReplayer::Run(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  // Close-on-exec pipes, so that children spawned at the same time by other threads do not
  // hold this child's pipes open.
  int out[2] = {-1, -1}, err[2] = {-1, -1};
  if (pipe2(out, O_CLOEXEC) != 0) return {std::nullopt, std::string("cannot make a pipe: ") + std::strerror(errno)};
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return {std::nullopt, std::string("cannot make a pipe: ") + std::strerror(errno)};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  // The child starts with no signal blocked, whatever the serving thread blocks.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  int spawned = 0;
  bool stopped = false;
  {
    std::lock_guard lock(mutex_);
    stopped = stopped_;
    if (!stopped) {
      spawned = posix_spawn(&pid, program_.c_str(), &actions, &attributes, argv.data(), environ);
      if (spawned == 0) running_.insert(pid);
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(out[1]);
  close(err[1]);
  if (stopped || spawned != 0) {
    close(out[0]);
    close(err[0]);
    if (stopped) return {std::nullopt, "the server is stopping"};
    return {std::nullopt, "cannot start " + program_.string() + ": " + std::strerror(spawned)};
  }

  const auto deadline = Clock::now() + timeout_;
  std::string report, errors;
  bool timedOut = false, tooLong = false;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      timedOut = true;
      break;
    }
    if (poll(fds, 2, static_cast<int>(left)) < 0 && errno != EINTR) break;
    for (int n = 0; n < 2; ++n) {
      if (fds[n].fd < 0 || !(fds[n].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[16384];
      const ssize_t got = read(fds[n].fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        close(fds[n].fd);
        fds[n].fd = -1;
        continue;
      }
      std::string& into = n == 0 ? report : errors;
      into.append(buffer, static_cast<std::size_t>(got));
      if (n == 1 && errors.size() > 2 * kKeptErrorBytes) errors.erase(0, errors.size() - kKeptErrorBytes);
      if (n == 0 && report.size() > kMaxReportBytes) tooLong = true;
    }
    if (tooLong) break;
  }
  for (const pollfd& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }

  // Reaped under the lock, so that Stop never signals a process id already given back.
  bool killed = false;
  int status = 0;
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if ((timedOut || tooLong || Clock::now() > deadline) && !killed) {
        kill(pid, SIGKILL);
        killed = true;
        timedOut = timedOut || !tooLong;
      }
      const pid_t reaped = waitpid(pid, &status, WNOHANG);
      if (reaped == pid || (reaped < 0 && errno != EINTR)) {
        running_.erase(pid);
        stopped = stopped_;
        break;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  if (timedOut) return {std::nullopt, "the replay took longer than " + std::to_string(timeout_.count()) + " ms"};
  if (tooLong) return {std::nullopt, "the replay's report is too long"};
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
