// StopSignals: how the serving commands run until SIGINT or SIGTERM (and korvel run notices
// them between frames). Made before the server
// starts its threads, it blocks both signals in the calling thread, and the threads started
// afterwards inherit that, so Wait, in this thread alone, takes them.
#pragma once

#include <pthread.h>

#include <csignal>

namespace korvel_cli {

class StopSignals {
 public:
  StopSignals() {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
  }
  // Takes one of the signals if it has come, without waiting; returns its number, or 0.
  int Poll() const {
    timespec now{};
    const int received = sigtimedwait(&signals_, nullptr, &now);
    return received > 0 ? received : 0;
  }
  // Waits for one of the signals; returns its number.
  int Wait() const {
    int received = 0;
    sigwait(&signals_, &received);
    return received;
  }

 private:
  sigset_t signals_;
};

}  // namespace korvel_cli
