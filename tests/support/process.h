// A child process for the command-line tests: arguments without a shell, standard input from
// a pipe the test writes (or a file), standard output and error collected in files the test
// reads while it runs. The destructor kills a child still running.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Korvel::Testing {

struct ProcessOptions {
  // Standard input: this open descriptor (the child shares its file offset) when given, else
  // the file when given, else a pipe fed by Write and ended by CloseInput.
  int stdinFd = -1;
  std::optional<std::filesystem::path> stdinFile;
  // The child's limit of open file descriptors (RLIMIT_NOFILE), when given.
  std::optional<unsigned long> openFileLimit;
};

class Process {
 public:
  // Starts `program` with `arguments`. `stdinFile` given: standard input reads that file;
  // otherwise it is a pipe fed by Write and ended by CloseInput.
  Process(const std::string& program, const std::vector<std::string>& arguments,
          std::optional<std::filesystem::path> stdinFile = std::nullopt);
  Process(const std::string& program, const std::vector<std::string>& arguments,
          const ProcessOptions& options);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  void Write(const std::string& data);
  void CloseInput();
  void Signal(int signal);
  // The exit code once the child has exited within `timeout`; nothing otherwise (it keeps
  // running). A child ended by a signal gives 128 + the signal.
  std::optional<int> Wait(std::chrono::milliseconds timeout);

  std::string Out() const;
  std::string Err() const;
  // Waits until standard error contains `text`; false after `timeout`.
  bool WaitForErr(const std::string& text, std::chrono::milliseconds timeout) const;
  // Waits until standard error contains `text` `count` times; false after `timeout`.
  bool WaitForErrCount(const std::string& text, int count, std::chrono::milliseconds timeout) const;
  // The peak resident set of the child in KiB, once it has exited (from its resource use).
  long PeakKiB() const { return peakKiB_; }

 private:
  std::filesystem::path directory_;
  pid_t pid_ = -1;
  int input_ = -1;
  std::optional<int> exitCode_;
  long peakKiB_ = 0;
};

// The korvel binary of this build.
std::string KorvelBinary();

}  // namespace Korvel::Testing
