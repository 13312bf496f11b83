/*
 * Runs real shell commands through ChildProcess and checks what the parent sees of their output
 * and their end. The usual path is to construct the child, call Read until both streams have
 * ended, then reap it with Wait, which gives a raw status for the WIFEXITED family of macros.
 * Other tests leave that path through a time limit, an output cap, a failed start, the destructor,
 * or Kill from other threads.
 */
#include "base/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

namespace Korvel {
namespace {

using std::chrono::milliseconds;

// Reads until both streams end (or `limit` passes) and reaps the child.
int RunToEnd(ChildProcess& child, milliseconds limit = milliseconds(10000)) {
  // The limit covers only the reading loop. The Wait after it has none, so a child that never ends
  // must be killed before this is called.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline && child.Read(milliseconds(50))) {
  }
  return child.Wait();
}

std::vector<std::string> Shell(const std::string& script) { return {"/bin/sh", "-c", script}; }

TEST(ChildProcess, CapturesBothStreamsAndTheExitStatus) {
  struct Case {
    std::string script;
    std::string out;
    std::string err;
    int exitCode;
  };
  const Case cases[] = {
      {"printf out; printf err >&2", "out", "err", 0},
      {"echo partial; echo why >&2; exit 3", "partial\n", "why\n", 3},
      {"if read line; then echo line; else echo none; fi", "none\n", "", 0},  // standard input is empty
  };
  for (const Case& test : cases) {
    ChildProcess child(Shell(test.script));
    const int status = RunToEnd(child);
    EXPECT_TRUE(WIFEXITED(status)) << test.script;
    EXPECT_EQ(WEXITSTATUS(status), test.exitCode) << test.script;
    EXPECT_EQ(child.Out(), test.out) << test.script;
    EXPECT_EQ(child.Err(), test.err) << test.script;
    // A process can be reaped only once, so the status has to be kept from the first wait.
    EXPECT_EQ(child.Wait(), status) << "a second wait gives the same status";
  }
}

TEST(ChildProcess, StartsWithDefaultSignalsWhateverTheParentBlocksOrIgnores) {
  sigset_t blocked, previous;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTERM);
  // A blocked mask and an ignored signal both pass to a new program unless they are reset. With
  // either one inherited, the shell would survive its own SIGTERM and exit normally after the
  // sleep.
  pthread_sigmask(SIG_BLOCK, &blocked, &previous);
  struct sigaction ignore {}, before {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGTERM, &ignore, &before);
  ChildProcess child(Shell("kill -TERM $$; sleep 5"));
  // The child has already started, so the parent's settings can be put back before anything in the
  // test can fail.
  sigaction(SIGTERM, &before, nullptr);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  const int status = RunToEnd(child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

TEST(ChildProcess, OutputOverTheCapKillsTheChild) {
  // The script never stops by itself, so only the cap of 1000 bytes can end it.
  ChildProcess child(Shell("while :; do echo xxxxxxxxxxxxxxxx; done"), ChildProcessOptions{1000});
  const int status = RunToEnd(child);
  EXPECT_TRUE(child.OutputOverCap());
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  // Output is more than the cap because the data that crossed it is kept.
  EXPECT_GT(child.Out().size(), 1000u);
}

TEST(ChildProcess, StandardErrorKeepsItsEnd) {
  ChildProcess child(Shell("i=0; while [ $i -lt 2000 ]; do echo line $i >&2; i=$((i+1)); done; echo last >&2"),
                     ChildProcessOptions{.keptErrorBytes = 100});
  EXPECT_TRUE(WIFEXITED(RunToEnd(child)));
  // The kept text may grow to twice keptErrorBytes before its front is cut away, so anything from
  // 100 to 200 bytes is right as long as the newest lines are there.
  EXPECT_GE(child.Err().size(), 100u);
  EXPECT_LE(child.Err().size(), 200u);
  EXPECT_TRUE(child.Err().ends_with("line 1999\nlast\n"));
}

TEST(ChildProcess, ATimeOutKillsAChildThatKeepsRunning) {
  // The second script closes its streams first, so reading ends while the process lives on. In
  // both, exec makes sleep replace the shell; otherwise the kill would hit the shell and leave
  // sleep running.
  for (const std::string script : {"exec sleep 30", "exec 1>&- 2>&-; exec sleep 30"}) {
    ChildProcess child(Shell(script));
    const auto end = std::chrono::steady_clock::now() + milliseconds(200);
    while (std::chrono::steady_clock::now() < end && child.Read(milliseconds(20))) {
    }
    // No value means still running, as distinct from any exit status.
    EXPECT_EQ(child.WaitFor(milliseconds(50)), std::nullopt) << script;
    child.Kill();
    const int status = RunToEnd(child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << script;
    child.Kill();  // reaped: nothing is signalled
  }
}

TEST(ChildProcess, WaitForGivesTheStatusOfAnEndedChild) {
  ChildProcess child(Shell("exit 4"));
  const std::optional<int> status = child.WaitFor(milliseconds(5000));
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 4);
}

TEST(ChildProcess, AMissingProgramFailsToStart) {
  try {
    // The failure must come out of the constructor, with the system's error code, and not as a
    // child that exits early.
    ChildProcess child({"/nonexistent/korvel-no-such-program"});
    FAIL() << "started";
  } catch (const ChildStartError& error) {
    EXPECT_EQ(error.step(), ChildStartError::Step::kSpawn);
    EXPECT_EQ(error.code().value(), ENOENT);
  }
}

TEST(ChildProcess, TheDestructorKillsAndReapsARunningChild) {
  // The pid is kept outside the block because the object is gone when it is needed.
  pid_t pid = -1;
  {
    ChildProcess child(Shell("exec sleep 30"));
    pid = child.Pid();
  }
  // ECHILD means there is no such child left to wait for. A running child would give 0 here, and
  // one killed but not reaped would give its pid.
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

// Children started by many threads at once each see only their own pipes: a pipe leaked into
// another child would show as an extra descriptor and hold the first child's streams open.
TEST(ChildProcess, ManyChildrenFromSeveralThreads) {
  // Here ls lists its own open descriptors, so an inherited pipe would appear as an extra line.
  const std::vector<std::string> listing = {"/bin/ls", "/proc/self/fd"};
  ChildProcess alone(listing);
  ASSERT_TRUE(WIFEXITED(RunToEnd(alone)));
  // The listing of a child started with no others around is the standard for the 8 * 25 = 200
  // below.
  const std::string expected = alone.Out();

  ChildProcess killer(Shell("exec sleep 30"));
  std::vector<std::thread> threads;
  // Each thread writes only its own element, so no lock is needed, and the results are read after
  // the join.
  std::vector<int> failures(8, 0);
  for (std::size_t t = 0; t < failures.size(); ++t) {
    threads.emplace_back([&failures, &listing, &expected, &killer, t] {
      for (int n = 0; n < 25; ++n) {
        ChildProcess child(listing);
        const int status = RunToEnd(child);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || child.Out() != expected) failures[t] += 1;
        killer.Kill();  // Kill from another thread than the owner's
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t t = 0; t < failures.size(); ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
  // The killed child is reaped only now, after the threads have ended, so its pid could not pass
  // to another process while they were still signalling it.
  const int status = RunToEnd(killer);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

}  // namespace
}  // namespace Korvel
