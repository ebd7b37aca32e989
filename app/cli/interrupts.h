// Ctrl+C in the runner. While an InterruptHandler lives, SIGINT asks the
// run in progress to stop (platform/cancel.h) instead of ending the
// program. With `restart`, system calls the signal meets go on (a run's
// reads and writes); without, a wait for input returns with EINTR, which
// is how the shell's line editor learns of a Ctrl+C while a line is typed.
#pragma once

#include <csignal>

namespace qv::app {

class InterruptHandler {
 public:
  explicit InterruptHandler(bool restart = true);
  ~InterruptHandler();
  InterruptHandler(const InterruptHandler&) = delete;
  InterruptHandler& operator=(const InterruptHandler&) = delete;

 private:
  struct sigaction previous_ {};
  bool installed_ = false;
};

}  // namespace qv::app
