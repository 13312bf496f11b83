/*
 * Spawns a program with its output and error on two pipes, gathers both through poll, and reaps
 * the child. The constructor makes the pipes and spawn settings, then keeps just the read ends in
 * streams_, where -1 marks a closed stream. The owner calls Read until it returns false, then Wait
 * or WaitFor, which both go through Reap to record status_ under mutex_. Kill takes the same lock
 * and signals only while status_ is empty.
 */
#include "base/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <thread>

extern char** environ;

namespace Korvel {
namespace {

class SpawnSettings {
 public:
  SpawnSettings(int out, int err) {
    posix_spawn_file_actions_init(&actions_);
    posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The copies dup2 makes lack close-on-exec, so descriptors 1 and 2 survive the exec while the
    // pipe originals close.
    posix_spawn_file_actions_adddup2(&actions_, out, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions_, err, STDERR_FILENO);
    posix_spawnattr_init(&attributes_);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes_, &signals);
    // Ignored signals stay ignored across exec; the child gets the default of each.
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes_, &signals);
    // Without these flags the mask and the default set stored above would be ignored.
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnSettings() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;

  const posix_spawn_file_actions_t* Actions() const { return &actions_; }
  const posix_spawnattr_t* Attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

// Resetting to -1 makes a second call harmless and lets a half-opened set of pipes be cleaned up.
void ClosePair(int pair[2]) {
  for (int n = 0; n < 2; ++n) {
    if (pair[n] >= 0) close(pair[n]);
    pair[n] = -1;
  }
}

}  // namespace

ChildStartError::ChildStartError(Step step, int error)
    : std::system_error(error, std::generic_category(), step == Step::kPipe ? "pipe" : "posix_spawn"), step_(step) {}

ChildProcess::ChildProcess(const std::vector<std::string>& arguments, ChildProcessOptions options)
    : options_(options) {
  if (arguments.empty()) throw ChildStartError(ChildStartError::Step::kSpawn, EINVAL);
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    // Saved first, because close may overwrite errno.
    const int error = errno;
    ClosePair(out);
    ClosePair(err);
    throw ChildStartError(ChildStartError::Step::kPipe, error);
  }
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  int spawned = 0;
  {
    const SpawnSettings settings(out[1], err[1]);
    spawned = posix_spawn(&pid_, argv[0], settings.Actions(), settings.Attributes(), argv.data(), environ);
  }
  // The parent must drop its write ends, or read would never report the end of a stream after the
  // child exits.
  close(out[1]);
  close(err[1]);
  if (spawned != 0) {
    close(out[0]);
    close(err[0]);
    throw ChildStartError(ChildStartError::Step::kSpawn, spawned);
  }
  streams_[0] = out[0];
  streams_[1] = err[0];
}

ChildProcess::~ChildProcess() {
  CloseStreams();
  if (!status_) {
    Kill();
    Wait();
  }
}

void ChildProcess::CloseStreams() { ClosePair(streams_); }

bool ChildProcess::Read(std::chrono::milliseconds wait) {
  pollfd ready[2];
  int which[2];
  nfds_t count = 0;
  for (int n = 0; n < 2; ++n) {
    if (streams_[n] < 0) continue;
    ready[count] = {streams_[n], POLLIN, 0};
    which[count++] = n;
  }
  if (count == 0) return false;
  // A negative timeout would make poll wait forever, so it becomes 0.
  const auto waitMs = std::clamp<std::chrono::milliseconds::rep>(wait.count(), 0, std::numeric_limits<int>::max());
  const int polled = poll(ready, count, static_cast<int>(waitMs));
  if (polled < 0 && errno != EINTR) {
    CloseStreams();
    return false;
  }
  // A timeout or an interrupting signal ends neither stream; the caller simply reads again.
  if (polled <= 0) return true;
  for (nfds_t k = 0; k < count; ++k) {
    // A hang-up also leads to read, which drains what is left and then returns 0 to end the
    // stream.
    if ((ready[k].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    const int n = which[k];
    char buffer[65536];
    const ssize_t got = read(streams_[n], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      close(streams_[n]);
      streams_[n] = -1;
      continue;
    }
    if (n == 0) {
      out_.append(buffer, static_cast<std::size_t>(got));
      // Checked after the append, so out_ can pass the cap by up to one buffer.
      if (out_.size() > options_.outputCap) {
        overCap_ = true;
        Kill();
        CloseStreams();
        return false;
      }
    } else {
      err_.append(buffer, static_cast<std::size_t>(got));
      const std::size_t kept = options_.keptErrorBytes;
      // Trims only past twice the limit, which spares an erase on each read: with kept at 100, 200
      // bytes stay and 201 shrink to the last 100. Subtracting avoids overflowing 2 * kept at the
      // default maximum.
      if (err_.size() > kept && err_.size() - kept > kept) err_.erase(0, err_.size() - kept);
    }
  }
  return streams_[0] >= 0 || streams_[1] >= 0;
}

void ChildProcess::Kill() {
  std::lock_guard lock(mutex_);
  if (!status_) kill(pid_, SIGKILL);
}

std::optional<int> ChildProcess::Reap(bool block) {
  if (block) {
    // Waits without reaping, so the process id stays ours until the reap under the lock.
    siginfo_t info{};
    while (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
  }
  std::lock_guard lock(mutex_);
  if (status_) return status_;
  int status = 0;
  // WNOHANG keeps the lock from being held while the child runs, so Kill can get in.
  const pid_t reaped = waitpid(pid_, &status, WNOHANG);
  if (reaped == pid_) {
    status_ = status;
  } else if (reaped < 0 && errno != EINTR) {
    status_ = status;  // not our child any more: nothing left to wait for
  }
  return status_;
}

int ChildProcess::Wait() {
  for (;;) {
    if (const std::optional<int> status = Reap(true)) return *status;
  }
}

std::optional<int> ChildProcess::WaitFor(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Tested before the deadline, so a zero timeout still checks once.
    if (const std::optional<int> status = Reap(false)) return status;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace Korvel
