#include "Korvane.Cli/platform/Signals.h"

#include <pthread.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <iterator>

#include "Korvane.Cli/platform/Console.h"

namespace Korvane::Cli::Platform::Signals {

namespace {

// Handlers rather than a thread that waits for the signals: a thread's start and join cost more
// than the rest of a short command's run. What the handlers touch is lock-free.
std::atomic<CancellationSource*> running{nullptr};
std::atomic<int> firstSignal{0};
std::atomic<bool> finished{false};
std::atomic<std::int64_t> graceMilliseconds{0};
static_assert(std::atomic<CancellationSource*>::is_always_lock_free &&
              std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
              std::atomic<std::int64_t>::is_always_lock_free);

constexpr int Watched[] = {SIGINT, SIGTERM};

// The first interrupt or termination request cancels the run and starts the grace; later ones
// belong to the same run and are dropped.
void OnSignal(int signal) {
    int none = 0;
    if (!firstSignal.compare_exchange_strong(none, signal)) return;
    const int savedErrno = errno;
    if (CancellationSource* source = running.load()) source->Cancel();
    const std::int64_t milliseconds = std::max<std::int64_t>(graceMilliseconds.load(), 1);
    itimerval timer{};
    timer.it_value.tv_sec = static_cast<time_t>(milliseconds / 1000);
    timer.it_value.tv_usec = static_cast<suseconds_t>(milliseconds % 1000 * 1000);
    setitimer(ITIMER_REAL, &timer, nullptr);
    errno = savedErrno;
}

// The grace is over and the run goes on. No flush: the run may be writing the same buffers, or be
// blocked in a write to a pipe that nobody reads, which would block this exit too.
void OnGraceOver(int) {
    if (finished.load()) return;
    Console::RestoreInputMode();
    _exit(128 + firstSignal.load());
}

struct sigaction Handler(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    // Not restarted: a call that a signal interrupts answers EINTR, and every caller of a call
    // that can block goes on after it. A restarted write to a full pipe would leave a handler
    // that a sanitizer holds back until the call returns waiting for good.
    action.sa_flags = 0;
    sigemptyset(&action.sa_mask);
    for (const int signal : Watched) sigaddset(&action.sa_mask, signal);
    sigaddset(&action.sa_mask, SIGALRM);
    return action;
}

// The handlers for one run; the dispositions before it come back when it ends.
class Watch {
  public:
    // Installing a handler for these signals cannot fail.
    Watch(CancellationSource& source, std::chrono::milliseconds grace) {
        graceMilliseconds.store(grace.count());
        firstSignal.store(0);
        finished.store(false);
        running.store(&source);
        const struct sigaction graceOver = Handler(OnGraceOver);
        sigaction(SIGALRM, &graceOver, &previousAlarm_);
        const struct sigaction onSignal = Handler(OnSignal);
        for (std::size_t i = 0; i < std::size(Watched); ++i) sigaction(Watched[i], &onSignal, &previous_[i]);
    }

    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    ~Watch() {
        finished.store(true);
        for (std::size_t i = 0; i < std::size(Watched); ++i) sigaction(Watched[i], &previous_[i], nullptr);
        const itimerval off{};
        setitimer(ITIMER_REAL, &off, nullptr);
        sigaction(SIGALRM, &previousAlarm_, nullptr);
        running.store(nullptr);
    }

  private:
    struct sigaction previous_[std::size(Watched)]{};
    struct sigaction previousAlarm_ {};
};

}  // namespace

int RunInterruptible(CancellationSource& source, const std::function<int()>& body,
                     std::chrono::milliseconds grace) {
    const Watch watch(source, grace);
    return body();
}

void FailWritesPastTheFileSizeLimit() {
    // A handler that does nothing rather than SIG_IGN, which a child would inherit.
    struct sigaction action {};
    action.sa_handler = [](int) {};
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGXFSZ, &action, nullptr);
}

AllBlocked::AllBlocked() {
    static_assert(sizeof(sigset_t) <= sizeof previous_ && alignof(sigset_t) <= alignof(std::max_align_t));
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, reinterpret_cast<sigset_t*>(previous_));
}

AllBlocked::~AllBlocked() {
    pthread_sigmask(SIG_SETMASK, reinterpret_cast<const sigset_t*>(previous_), nullptr);
}

}  // namespace Korvane::Cli::Platform::Signals
