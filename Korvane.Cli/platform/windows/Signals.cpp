#include "Korvane.Cli/platform/Signals.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "Korvane.Cli/platform/Console.h"

namespace Korvane::Cli::Platform::Signals {

namespace {

// The system runs the handler on a thread of its own, so it may wait and take a lock.
std::mutex runningLock;
CancellationSource* running = nullptr;  // guarded by runningLock
std::atomic<int> firstExitCode{0};
std::atomic<DWORD> graceMilliseconds{0};

// Set when the run's body has returned; never closed, as a handler may still wait on it.
HANDLE Finished() {
    static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

[[noreturn]] void EndNow(int exitCode) {
    Console::RestoreInputMode();
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exitCode));
    for (;;) Sleep(INFINITE);  // TerminateProcess does not return for the calling process
}

// Ctrl+C and Ctrl+Break interrupt (130); closing the console, logging off and shutting down
// terminate (143). The first event of a run cancels it and waits out the grace on this thread.
// Windows ends the process as soon as the handler of a close returns, so that one never returns
// while the run still winds up: it ends the process itself once the grace is over. Outside a run
// the event goes on to the system's own handling, which ends the process.
BOOL WINAPI OnControl(DWORD event) {
    const bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
    const int exitCode = interrupt ? 130 : 143;
    bool first;
    {
        const std::lock_guard lock(runningLock);
        if (!running) return FALSE;
        int none = 0;
        first = firstExitCode.compare_exchange_strong(none, exitCode);
        if (first) running->Cancel();
    }
    if (!first && interrupt) return TRUE;
    const DWORD grace = std::max<DWORD>(graceMilliseconds.load(), 1);
    const bool ended = WaitForSingleObject(Finished(), grace) == WAIT_OBJECT_0;
    if (!ended) EndNow(firstExitCode.load());
    if (interrupt) return TRUE;
    Sleep(grace);
    EndNow(exitCode);
}

// The handler stays once added: the system holds its lock of the handlers while one runs, so
// removing it at the end of a run would wait for a handler that waits for that end.
class Watch {
  public:
    // Adding the handler fails only when the process has no console, which sends no events then.
    Watch(CancellationSource& source, std::chrono::milliseconds grace) {
        static const bool added = SetConsoleCtrlHandler(OnControl, TRUE) != 0;
        (void)added;
        graceMilliseconds.store(
            static_cast<DWORD>(std::clamp<std::chrono::milliseconds::rep>(grace.count(), 0, INFINITE - 1)));
        firstExitCode.store(0);
        ResetEvent(Finished());
        const std::lock_guard lock(runningLock);
        running = &source;
    }

    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    ~Watch() {
        {
            const std::lock_guard lock(runningLock);
            running = nullptr;
        }
        SetEvent(Finished());
    }
};

}  // namespace

int RunInterruptible(CancellationSource& source, const std::function<int()>& body,
                     std::chrono::milliseconds grace) {
    const Watch watch(source, grace);
    return body();
}

void FailWritesPastTheFileSizeLimit() {}

AllBlocked::AllBlocked() {}

AllBlocked::~AllBlocked() {}

}  // namespace Korvane::Cli::Platform::Signals
