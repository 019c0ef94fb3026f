#pragma once

#include <signal.h>

#include <chrono>
#include <functional>

#include "Korvane.Cli/platform/CancellationToken.h"

namespace Korvane::Cli::Platform::Signals {

// Runs `body` on the calling thread while an interrupt (SIGINT) or a termination request
// (SIGTERM) cancels `source` instead of ending the process. When `body` has not returned
// `grace` after the first such signal, the process ends at once with 130 (interrupt) or
// 143 (termination), the terminal restored and output still buffered dropped. Answers what `body`
// answers; its exceptions pass on. Outside the call the signals act as usual.
//
// Handlers catch the signals while `body` runs (they are reset in a child at its exec), and the
// grace is timed with ITIMER_REAL and SIGALRM, which `body` leaves alone. A call that blocks
// (a read or write of a pipe or terminal, a wait) may answer EINTR when a signal comes.
int RunInterruptible(CancellationSource& source, const std::function<int()>& body,
                     std::chrono::milliseconds grace = std::chrono::seconds(2));

// A write past the file-size limit (RLIMIT_FSIZE) then fails with EFBIG, as a write to a full
// disk fails, instead of ending the process with SIGXFSZ: the temporary file of a save is removed
// and the failure reported. Set once at start-up; a child's exec resets it.
void FailWritesPastTheFileSizeLimit();

// Every signal blocked on the calling thread for as long as it lives: threads started meanwhile
// inherit the mask, so that signals stay with the thread that runs the command.
class AllBlocked {
  public:
    AllBlocked();
    ~AllBlocked();
    AllBlocked(const AllBlocked&) = delete;
    AllBlocked& operator=(const AllBlocked&) = delete;

  private:
    sigset_t previous_;
};

}  // namespace Korvane::Cli::Platform::Signals
