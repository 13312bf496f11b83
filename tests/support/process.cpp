/*
 * Starts a program with fork and exec, feeds its standard input and polls for its output and its
 * end. Output goes to files in a directory of its own, so the child never blocks on a full output
 * pipe and the readers can reread everything at any moment. Wait is the one place that reaps the
 * child and stores its exit code; Signal and the destructor look at that code before they touch
 * the process id.
 */
#include "support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace Korvel::Testing {
namespace {

// A file that does not exist yet reads as empty text, which matters because the child creates its
// output files itself, some time after the constructor returns.
std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::string KorvelBinary() {
  // The environment variable, when set, takes precedence over the directory compiled into the
  // tests.
  const char* binaryDir = std::getenv("KORVEL_BINARY_DIR");
  return std::string(binaryDir ? binaryDir : KORVEL_TEST_BINARY_DIR) + "/apps/korvel/korvel";
}

Process::Process(const std::string& program, const std::vector<std::string>& arguments,
                 std::optional<std::filesystem::path> stdinFile)
    : Process(program, arguments, ProcessOptions{-1, std::move(stdinFile), std::nullopt}) {}

Process::Process(const std::string& program, const std::vector<std::string>& arguments,
                 const ProcessOptions& options) {
  const bool piped = options.stdinFd < 0 && !options.stdinFile;
  static std::atomic<int> counter{0};
  // The process id separates test programs running side by side, the counter the children of one
  // program: "korvel-process-4242-0", then "korvel-process-4242-1".
  directory_ = std::filesystem::temp_directory_path() /
               ("korvel-process-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(directory_);
  const std::string out = (directory_ / "stdout").string();
  const std::string err = (directory_ / "stderr").string();

  int pipeFds[2] = {-1, -1};
  if (piped && ::pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> cargv;
  // These pointers refer to the strings in argv, which must not grow or change from here until
  // execv.
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // Set before the child opens anything, so the files opened below must fit within the limit
    // too.
    if (options.openFileLimit) {
      const rlimit limit{*options.openFileLimit, *options.openFileLimit};
      if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(125);
    }
    // An open descriptor wins over a file, and a file over the pipe.
    const int in = options.stdinFd >= 0 ? options.stdinFd
                   : options.stdinFile ? ::open(options.stdinFile->c_str(), O_RDONLY)
                                       : pipeFds[0];
    const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A failed setup shows up as an exit code: 125 for the limit, 126 for a stream, 127 when the
    // program cannot be executed. Using _exit keeps the child from running the test program's exit
    // handlers and flushing its copied buffers.
    if (in < 0 || outFd < 0 || errFd < 0) ::_exit(126);
    ::dup2(in, STDIN_FILENO);
    ::dup2(outFd, STDOUT_FILENO);
    ::dup2(errFd, STDERR_FILENO);
    // The child's copy of the write end must go, or its standard input would never reach its end
    // after CloseInput.
    if (piped) ::close(pipeFds[1]);
    ::execv(program.c_str(), cargv.data());
    ::_exit(127);
  }
  if (piped) {
    ::close(pipeFds[0]);
    input_ = pipeFds[1];
  }
}

// Kills first, then waits, so that no zombie remains, and removes the output files last. The error
// code keeps a failed removal from throwing out of the destructor.
Process::~Process() {
  CloseInput();
  if (!exitCode_) {
    Signal(SIGKILL);
    Wait(std::chrono::seconds(5));
  }
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

void Process::Write(const std::string& data) {
  std::size_t done = 0;
  while (input_ >= 0 && done < data.size()) {
    // A pipe may take only part of the data: of 100 bytes it may accept 60, and the next turn
    // offers the other 40.
    const ssize_t n = ::write(input_, data.data() + done, data.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

void Process::CloseInput() {
  if (input_ >= 0) ::close(input_);
  // With -1 a second call does nothing, and Write sends nothing more.
  input_ = -1;
}

void Process::Signal(int signal) {
  // Once the child is reaped its id may belong to another process, so no signal is sent after
  // that.
  if (pid_ > 0 && !exitCode_) ::kill(pid_, signal);
}

std::optional<int> Process::Wait(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!exitCode_) {
    int status = 0;
    rusage usage{};
    // WNOHANG returns 0 while the child runs. This variant of wait also reports the resource use,
    // from which the peak memory is taken.
    const pid_t done = ::wait4(pid_, &status, WNOHANG, &usage);
    if (done == pid_) {
      // A child killed by SIGKILL (9) gives 137. Later calls return the stored code without
      // waiting again.
      exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      peakKiB_ = usage.ru_maxrss;
      break;
    }
    // Checked after the poll, so even a timeout of zero looks at the child once.
    if (std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return exitCode_;
}

bool Process::WaitForErrCount(const std::string& text, int count,
                              std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const std::string err = Err();
    int found = 0;
    // The search resumes one character after each hit, so overlapping hits count: "aa" is found
    // twice in "aaa".
    for (auto at = err.find(text); at != std::string::npos; at = err.find(text, at + 1)) ++found;
    if (found >= count) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::string Process::Out() const { return ReadAll(directory_ / "stdout"); }
std::string Process::Err() const { return ReadAll(directory_ / "stderr"); }

bool Process::WaitForErr(const std::string& text, std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Only the text or the deadline ends this loop; a child that has already exited does not cut the
  // wait short.
  while (Err().find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace Korvel::Testing
