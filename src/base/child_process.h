// A child process started from an argument vector (never a shell), with standard input from
// /dev/null and standard output and error captured through pipes. The pipes are close-on-exec,
// so children started at the same time by other threads never hold them open; the child starts
// with no signal blocked and every signal at its default action. Reading, waiting and the
// destructor belong to the owning thread; Kill may be called from any thread.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace Korvel {

struct ChildProcessOptions {
  // A child writing more than this to standard output is killed and read no further.
  std::size_t outputCap = std::numeric_limits<std::size_t>::max();
  // Standard error keeps at least its last this many bytes (at most twice as many).
  std::size_t keptErrorBytes = std::numeric_limits<std::size_t>::max();
};

// Thrown when a child cannot be started; code() is the system's error.
class ChildStartError : public std::system_error {
 public:
  enum class Step { kPipe, kSpawn };
  ChildStartError(Step step, int error);
  Step step() const { return step_; }

 private:
  Step step_;
};

class ChildProcess {
 public:
  // Starts arguments[0] (a path, not searched for) with `arguments` as its argument vector;
  // throws ChildStartError when it cannot (a missing program included).
  explicit ChildProcess(const std::vector<std::string>& arguments, ChildProcessOptions options = {});
  // Kills and reaps a child still running.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }

  // Reads what is ready on either stream, waiting at most `wait` for something to be; false
  // once both streams have ended (or the output went over its cap).
  bool Read(std::chrono::milliseconds wait);
  const std::string& Out() const { return out_; }
  const std::string& Err() const { return err_; }
  bool OutputOverCap() const { return overCap_; }

  // Sends SIGKILL unless the child has been reaped. Safe from any thread.
  void Kill();
  // Reaps the child and returns its wait status (as waitpid gives it), blocking until it ends.
  int Wait();
  // The wait status once the child has ended within `timeout`; nothing while it runs.
  std::optional<int> WaitFor(std::chrono::milliseconds timeout);

 private:
  std::optional<int> Reap(bool block);
  void CloseStreams();

  ChildProcessOptions options_;
  pid_t pid_ = -1;
  int streams_[2] = {-1, -1};
  std::string out_;
  std::string err_;
  bool overCap_ = false;
  // Guards the reaping against Kill, so a process id given back is never signalled.
  std::mutex mutex_;
  std::optional<int> status_;
};

}  // namespace Korvel
