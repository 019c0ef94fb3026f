#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

#include "Korvane.Cli/platform/CancellationToken.h"

namespace Korvane::Cli::Platform::Signals {

// Runs `body` on the calling thread while an interrupt (SIGINT; Ctrl+C or Ctrl+Break on Windows)
// or a termination request (SIGTERM; the console closed, the user logging off or the system
// shutting down on Windows) cancels `source` instead of ending the process. When `body` has not
// returned `grace` after the first such signal, the process ends at once with 130 (interrupt) or
// 143 (termination), the terminal restored and output still buffered dropped. Answers what `body`
// answers; its exceptions pass on. Outside the call the signals act as usual.
//
// POSIX: handlers catch the signals while `body` runs (they are reset in a child at its exec), and
// the grace is timed with ITIMER_REAL and SIGALRM, which `body` leaves alone. A call that blocks
// (a read or write of a pipe or terminal, a wait) may answer EINTR when a signal comes.
// Windows: a console control handler, which the system runs on a thread of its own, cancels and
// times the grace there.
int RunInterruptible(CancellationSource& source, const std::function<int()>& body,
                     std::chrono::milliseconds grace = std::chrono::seconds(2));

// A write past the file-size limit (RLIMIT_FSIZE) then fails with EFBIG, as a write to a full
// disk fails, instead of ending the process with SIGXFSZ: the temporary file of a save is removed
// and the failure reported. Set once at start-up; a child's exec resets it. Windows has no such
// signal: a write past a quota fails there already.
void FailWritesPastTheFileSizeLimit();

// Every signal blocked on the calling thread for as long as it lives: threads started meanwhile
// inherit the mask, so that signals stay with the thread that runs the command. On Windows there
// is nothing to block: the console control handler runs on a thread of its own, never on these.
class AllBlocked {
  public:
    AllBlocked();
    ~AllBlocked();
    AllBlocked(const AllBlocked&) = delete;
    AllBlocked& operator=(const AllBlocked&) = delete;

  private:
    // The mask before, kept as the platform stores one (a sigset_t of 128 bytes on Linux).
    alignas(std::max_align_t) unsigned char previous_[128];
};

}  // namespace Korvane::Cli::Platform::Signals
