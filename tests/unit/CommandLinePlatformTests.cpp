/*
 * Checks signal handling and keyboard input against the real system: the tests send signals to
 * their own process, feed bytes through a pipe and open a pseudo-terminal. Runs that must end the
 * process happen in death-test children, with the exit code as the result. ActsAsUsual reads the
 * state of a signal before, during and after a run, and StdinFrom puts a pipe or terminal in place
 * of standard input. Since signals, descriptors and terminal modes belong to the whole process,
 * each has to be put back before the next test.
 */
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "Korvane.Cli/platform/Console.h"
#include "Korvane.Cli/platform/Signals.h"

using namespace Korvane::Cli::Platform;
using namespace std::chrono_literals;

namespace {

// Neither blocked nor caught: the signal ends the process, as it does by default.
bool ActsAsUsual(int signal) {
    sigset_t mask;
    // A null set, like the null action below, asks for the current state without changing it.
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    struct sigaction action {};
    sigaction(signal, nullptr, &action);
    // Both parts are needed: a signal that is blocked so that a thread can wait for it still has
    // the default action.
    return sigismember(&mask, signal) == 0 && action.sa_handler == SIG_DFL;
}

// Standard input replaced by another descriptor for the test's lifetime.
class StdinFrom {
  public:
    // dup2 makes descriptor 0 a duplicate of its own, so the caller may close `fd` right
    // afterwards.
    explicit StdinFrom(int fd) : saved_(::dup(STDIN_FILENO)) { ::dup2(fd, STDIN_FILENO); }
    ~StdinFrom() {
        ::dup2(saved_, STDIN_FILENO);
        ::close(saved_);
    }
    // A copy would restore standard input and close the saved descriptor a second time.
    StdinFrom(const StdinFrom&) = delete;
    StdinFrom& operator=(const StdinFrom&) = delete;

  private:
    int saved_;
};

}  // namespace

TEST(CommandLineSignals, AnInterruptCancelsTheRunWhichKeepsItsOwnExitCode) {
    CancellationSource source;
    const int exitCode = Signals::RunInterruptible(source, [&source] {
        EXPECT_FALSE(ActsAsUsual(SIGINT));
        ::kill(::getpid(), SIGINT);
        // Waits about five seconds at the least before giving up, so a lost signal gives 0 and a
        // failed test, not a hang.
        for (int i = 0; i < 5000 && !source.Token().IsCancellationRequested(); ++i)
            std::this_thread::sleep_for(1ms);
        return source.Token().IsCancellationRequested() ? 42 : 0;
    });
    // A run that returns within the grace decides the code itself: 42, not the 130 of a forced
    // end.
    EXPECT_EQ(exitCode, 42);
    // Outside the run the signals act as usual again.
    EXPECT_TRUE(ActsAsUsual(SIGINT));
    EXPECT_TRUE(ActsAsUsual(SIGTERM));
}

// Standard output becomes a pipe that is full and that nobody reads.
void StdoutToFullPipe() {
    // What stdio holds belongs to the old standard output (and ThreadSanitizer flushes it at exit).
    std::fflush(stdout);
    // The reading end stays open although nobody uses it: without a reader, a write would raise
    // SIGPIPE instead of blocking.
    int unread[2];
    if (::pipe(unread) != 0 || ::dup2(unread[1], STDOUT_FILENO) < 0) std::abort();
    ::fcntl(STDOUT_FILENO, F_SETFL, O_NONBLOCK);
    const std::string chunk(4096, 'x');
    // In non-blocking mode a write to a full pipe fails, which ends the loop. Blocking mode is set
    // again below, so the next writer really gets stuck.
    while (::write(STDOUT_FILENO, chunk.data(), chunk.size()) > 0) {
    }
    ::fcntl(STDOUT_FILENO, F_SETFL, 0);
}

// Also while the run holds output in the buffer, or is blocked writing it.
TEST(CommandLineSignals, ARunThatOutlivesTheGraceEndsTheProcessWithItsCode) {
    // This style runs the test program anew for the child, which does not then depend on threads
    // that a plain fork would leave behind.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The codes are 128 plus the signal number: 2 for SIGINT and 15 for SIGTERM.
    for (const auto& [signal, code] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
        for (const bool blockedInWrite : {false, true}) {
            EXPECT_EXIT(
                {
                    StdoutToFullPipe();
                    CancellationSource source;
                    Signals::RunInterruptible(
                        source,
                        [signal = signal, blockedInWrite] {
                            // This text stays in the buffer, so an end that tried to flush it
                            // first would hang on the full pipe.
                            Console::Out().Write("buffered");
                            ::kill(::getpid(), signal);
                            if (blockedInWrite) Console::Out().Flush();
                            // Far longer than the grace of 100 ms; returning from here would not
                            // exit the child, and the test would fail.
                            std::this_thread::sleep_for(30s);
                            return 0;
                        },
                        100ms);
                },
                testing::ExitedWithCode(code), "");
        }
    }
}

TEST(CommandLineSignals, ASecondInterruptDuringTheGraceIsConsumedByTheRun) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CancellationSource source;
            const int exitCode = Signals::RunInterruptible(source, [&source] {
                ::kill(::getpid(), SIGINT);
                // The second signal has to wait until the first was taken: two pending SIGINTs
                // merge into one.
                for (int i = 0; i < 5000 && !source.Token().IsCancellationRequested(); ++i)
                    std::this_thread::sleep_for(1ms);
                ::kill(::getpid(), SIGINT);
                // If the second SIGINT were still pending when the default action returns, it
                // would kill the child, and the exit code would not be 5.
                return 5;
            });
            std::exit(exitCode);
        },
        testing::ExitedWithCode(5), "");
}

TEST(CommandLineSignals, AnExceptionFromTheRunPassesOnAndRestoresTheSignals) {
    CancellationSource source;
    EXPECT_THROW(Signals::RunInterruptible(source, []() -> int { throw std::runtime_error("boom"); }),
                 std::runtime_error);
    EXPECT_TRUE(ActsAsUsual(SIGINT));
}

TEST(CommandLineKeys, ReadKeyReportsKeysAndSwallowsEscapeSequencesWhole) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    // The literal is cut before the C because a hex escape takes in as many hex digits as follow,
    // and C is one.
    const std::string typed =
        "a\x03\r\x7f\b\x1b[A\x1b[1;5C\x1bOP\x1b[[A\x1b[15~\t\xC3\xA9\xE2\x82\xAC"
        "C\x1b";
    // The few bytes fit into the pipe, so writing them before anyone reads does not block. Once
    // the writing end is closed, the last ESC is followed by the end of input and so is a key by
    // itself.
    ASSERT_EQ(::write(pipeFds[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    ::close(pipeFds[1]);
    const StdinFrom input(pipeFds[0]);
    ::close(pipeFds[0]);

    struct Expected {
        char32_t character;
        bool enter, backspace, cKey, control, noCharacter;
    };
    // Both 0x7F and \b are reported as a backspace. The five escape sequences give one key without
    // a character each; if "\x1b[1;5C" were not swallowed whole, its last letter would arrive as a
    // C. Ctrl+C is the byte 0x03 and counts as the C key with Control.
    const std::vector<Expected> expected = {
        {U'a', false, false, false, false, false},  {0x03, false, false, true, true, false},
        {U'\r', true, false, false, false, false},  {U'\b', false, true, false, false, false},
        {U'\b', false, true, false, false, false},  {0, false, false, false, false, true},
        {0, false, false, false, false, true},      {0, false, false, false, false, true},
        {0, false, false, false, false, true},      {0, false, false, false, false, true},
        {U'\t', false, false, false, false, false}, {U'é', false, false, false, false, false},
        {U'€', false, false, false, false, false},  {U'C', false, false, true, false, false},
        {0x1B, false, false, false, false, false},
    };
    for (std::size_t k = 0; k < expected.size(); ++k) {
        SCOPED_TRACE(k);
        const std::optional<Console::KeyPress> key = Console::ReadKey();
        ASSERT_TRUE(key);
        EXPECT_EQ(key->Character, expected[k].character);
        EXPECT_EQ(key->Enter, expected[k].enter);
        EXPECT_EQ(key->Backspace, expected[k].backspace);
        EXPECT_EQ(key->CKey, expected[k].cKey);
        EXPECT_EQ(key->Control, expected[k].control);
        EXPECT_EQ(key->NoCharacter, expected[k].noCharacter);
    }
    // At the end of input there is no key, which callers have to tell apart from a key without a
    // character.
    EXPECT_FALSE(Console::ReadKey());
}

TEST(CommandLineKeys, RawInputScopeSwitchesTheTerminalAndRestoresIt) {
    int master = -1, slave = -1;
    // A pseudo-terminal has real terminal settings even where the tests run without a terminal.
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    {
        const StdinFrom input(slave);
        termios before{};
        ASSERT_EQ(::tcgetattr(STDIN_FILENO, &before), 0);
        // If echo were off from the start, the checks for switching it off and on would prove
        // nothing.
        ASSERT_TRUE(before.c_lflag & ECHO);
        {
            const Console::RawInputScope raw;
            termios during{};
            ::tcgetattr(STDIN_FILENO, &during);
            // Without ISIG the terminal no longer turns Ctrl+C into a signal, and it arrives as a
            // byte to read.
            EXPECT_FALSE(during.c_lflag & (ECHO | ICANON | ISIG));
            // A second scope while one is alive changes nothing, and ending it keeps raw mode.
            { const Console::RawInputScope nested; }
            ::tcgetattr(STDIN_FILENO, &during);
            EXPECT_FALSE(during.c_lflag & ECHO);
        }
        termios after{};
        ::tcgetattr(STDIN_FILENO, &after);
        EXPECT_EQ(after.c_lflag, before.c_lflag);

        // The forced end after an interrupt puts the terminal back too.
        const Console::RawInputScope raw;
        // Called while `raw` is still alive, so the mode must come back without its destructor.
        // That one runs afterwards, before `input` gives standard input back, and so still meets
        // this terminal.
        Console::RestoreInputMode();
        ::tcgetattr(STDIN_FILENO, &after);
        EXPECT_EQ(after.c_lflag, before.c_lflag);
    }
    ::close(slave);
    ::close(master);
}
