#include "Korvane.Cli/platform/Signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "Korvane.Cli/platform/Console.h"

namespace Korvane::Cli::Platform::Signals {

namespace {

// A thread that waits for the signals (blocked everywhere else, so only it receives them).
class Watcher {
  public:
    Watcher(CancellationSource& source, std::chrono::milliseconds grace) {
        sigemptyset(&signals_);
        sigaddset(&signals_, SIGINT);
        sigaddset(&signals_, SIGTERM);
        // Blocked before the thread starts, so that the thread inherits the mask too.
        pthread_sigmask(SIG_BLOCK, &signals_, &previous_);
        try {
            thread_ = std::thread([this, &source, grace] { Watch(source, grace); });
        } catch (...) {
            pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
            throw;
        }
    }

    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    ~Watcher() {
        {
            const std::lock_guard lock(mutex_);
            finished_ = true;
        }
        finishedChanged_.notify_all();
        // Wakes the thread if it still waits for a signal; it then sees `finished_`.
        pthread_kill(thread_.native_handle(), SIGINT);
        thread_.join();
        // A signal that came during the run (a second Ctrl+C, say) belongs to it: left
        // pending, it would end the process once unblocked and lose the run's exit code.
        const timespec now{};
        while (sigtimedwait(&signals_, nullptr, &now) > 0) {
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }

  private:
    void Watch(CancellationSource& source, std::chrono::milliseconds grace) {
        int signal = 0;
        if (sigwait(&signals_, &signal) != 0) return;
        std::unique_lock lock(mutex_);
        if (finished_) return;
        source.Cancel();
        if (finishedChanged_.wait_for(lock, grace, [this] { return finished_; })) return;
        // No flush: the main thread may be writing the same buffers, or be blocked in a write
        // to a pipe that nobody reads, which would block this exit too.
        Console::RestoreInputMode();
        _exit(128 + signal);
    }

    sigset_t signals_;
    sigset_t previous_;
    std::mutex mutex_;
    std::condition_variable finishedChanged_;
    bool finished_ = false;
    std::thread thread_;
};

}  // namespace

int RunInterruptible(CancellationSource& source, const std::function<int()>& body,
                     std::chrono::milliseconds grace) {
    const Watcher watcher(source, grace);
    return body();
}

}  // namespace Korvane::Cli::Platform::Signals
