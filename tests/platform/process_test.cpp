// Child processes and priority classes.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <thread>

#include "platform/platform.h"
#include "support/test_support.h"

namespace tarvelo::platform {
namespace {

using test::TempDirTest;
using test::WriteFile;

// Starts real child processes through RunProcess and OpenDetached and checks exit codes, collected
// output, start failures, cancelling and scheduling. Cases that need only a command, a folder and
// a priority go through Capture, which turns output collection on; cases with a keep-waiting
// callback build their own ProcessOptions. Priorities are read back from the child's /proc entry
// or through the getters, and this process's own class is changed only in a forked child. The
// first clock test changes TZ for the whole process and must put it back.
ProcessResult Capture(const std::string& commandLine, const std::string& folder = "",
                      PriorityClass priority = PriorityClass::Normal) {
    ProcessOptions options;
    options.commandLine = commandLine;
    options.workingFolder = folder;
    options.priority = priority;
    options.captureOutput = true;
    return RunProcess(options);
}

TEST(SplitCommandLineTest, BlanksQuotesAndEscapedQuotes) {
    using Args = std::vector<std::string>;
    struct Case {
        const char* line;
        Args expected;
    } cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"7z a out.zip", {"7z", "a", "out.zip"}},
        {"  rar   a\t\"my archive.rar\"  ", {"rar", "a", "my archive.rar"}},
        {"prog \"\" x", {"prog", "", "x"}},
        {"prog pre\"fix mid\"post", {"prog", "prefix midpost"}},
        {"prog \\\"quoted\\\"", {"prog", "\"quoted\""}},
        {"prog C:\\Data\\ x", {"prog", "C:\\Data\\", "x"}},
        {"prog \"unclosed quote", {"prog", "unclosed quote"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, SplitCommandLine(c.line)) << c.line;
    }
}

TEST(RunProcessTest, ExitCodeAndMergedOutput) {
    auto result = Capture("/bin/sh -c \"echo out; echo err >&2; exit 3\"");
    ASSERT_TRUE(result.started) << result.errorText;
    EXPECT_EQ(3, result.exitCode);
    EXPECT_EQ("out\nerr\n", result.output);

    // The shell expands $$ to its own process number and kills itself. A child ended by a signal
    // reports 128 plus the signal number, here 137.
    EXPECT_EQ(128 + 9, Capture("/bin/sh -c \"kill -9 $$\"").exitCode);

    // Output larger than a pipe buffer must not block the child.
    result = Capture("/usr/bin/head -c 300000 /dev/zero");
    EXPECT_EQ(0, result.exitCode);
    // The output is nothing but zero bytes, so the count would come out short if it passed through
    // a C string on the way.
    EXPECT_EQ(300000u, result.output.size());

    // Standard input is empty unless inherited.
    EXPECT_EQ("", Capture("/bin/cat").output);
}

TEST(RunProcessTest, WithoutCaptureOutputIsNotCollected) {
    ProcessOptions options;
    options.commandLine = "/bin/true";
    auto result = RunProcess(options);
    EXPECT_TRUE(result.started);
    EXPECT_EQ(0, result.exitCode);
    EXPECT_EQ("", result.output);
}

class RunProcessFolderTest : public TempDirTest {};

TEST_F(RunProcessFolderTest, RunsInTheWorkingFolderAndFindsProgramsOnPath) {
    WriteFile(tmp / "marker.txt", "m");
    // "ls" has no slash and must be found on PATH. The folder holds just the marker, so this exact
    // output also proves where the child ran.
    auto result = Capture("ls", tmp.path());
    ASSERT_TRUE(result.started) << result.errorText;
    EXPECT_EQ("marker.txt\n", result.output);

    result = Capture("pwd", tmp.path());
    // The temporary path may lead through a symbolic link, so the resolved path is the one
    // compared. Given a null buffer, realpath allocates the result, which is why it is freed
    // below.
    char* real = realpath(tmp.path().c_str(), nullptr);
    EXPECT_EQ(std::string(real) + "\n", result.output);
    free(real);
}

// A failed start must be distinguishable from a program that ran and failed: started is false,
// exitCode is -1, which no exit status of 0 to 255 can equal, and errorText names the cause. In
// the last row the program is fine and the missing working folder is what gets named.
TEST_F(RunProcessFolderTest, StartFailuresAreNotExitCodes) {
    struct Case {
        const char* commandLine;
        std::string folder;
        const char* inError;
    } cases[] = {
        {"/no/such/program --x", "", "/no/such/program"},
        {"no-such-program-tarvelo", "", "no-such-program-tarvelo"},
        {"", "", "empty"},
        {"/bin/true", tmp / "missing", "missing"},
    };
    for (const auto& c : cases) {
        auto result = Capture(c.commandLine, c.folder);
        EXPECT_FALSE(result.started) << c.commandLine;
        EXPECT_EQ(-1, result.exitCode);
        EXPECT_NE(std::string::npos, result.errorText.find(c.inError)) << result.errorText;
    }
    WriteFile(tmp / "not-executable", "#!/bin/sh\n");
    EXPECT_FALSE(Capture(tmp / "not-executable").started);
}

TEST(RunProcessTest, KeepWaitingFalseStopsTheChild) {
    int calls = 0;
    auto start = std::chrono::steady_clock::now();
    ProcessOptions options;
    options.commandLine = "/bin/sh -c \"echo started; sleep 30; echo never\"";
    options.captureOutput = true;
    // The callback agrees twice and refuses on its third call, so a count of exactly 3 shows that
    // waiting ended with the first refusal.
    auto result = RunProcess(options, [&calls]() { return ++calls < 3; });
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(result.started);
    // SIGTERM is 15, so this is 143: the child went at the polite request and did not have to be
    // killed.
    EXPECT_EQ(128 + SIGTERM, result.exitCode);
    EXPECT_EQ(3, calls) << "not asked again once cancelled";
    EXPECT_EQ("started\n", result.output);
    // The sleep inherits the output pipe. Were only the shell stopped, a reader waiting for end of
    // file would be held for the full 30 seconds.
    EXPECT_LT(elapsed, std::chrono::seconds(10))
        << "the sleep started by the shell was stopped too";
}

TEST(RunProcessTest, ChildIgnoringTermIsKilled) {
    ProcessOptions options;
    // An ignored signal stays ignored in the programs the shell starts, so neither the shell nor
    // its sleep reacts to SIGTERM. The expected 137 is 128 plus SIGKILL's 9.
    options.commandLine = "/bin/sh -c \"trap '' TERM; while :; do sleep 0.1; done\"";
    auto result = RunProcess(options, []() { return false; });
    EXPECT_EQ(128 + SIGKILL, result.exitCode);
}

// The nice value and policy of the child's child (fields 19 and 41 of its own stat).
std::string ChildSchedule(PriorityClass priority) {
    // The shell's class is inherited by cut, which reads its own stat. The short sleep lets a
    // class applied just after the start take hold first. Counting fields by blanks works because
    // the name in field 2, "(cut)", contains none.
    auto result =
        Capture("/bin/sh -c \"sleep 0.05; cut -d' ' -f19,41 /proc/self/stat\"", "", priority);
    return result.output;
}

TEST(RunProcessTest, ChildGetsThePriorityClass) {
    EXPECT_EQ("19 5\n", ChildSchedule(PriorityClass::Idle));  // SCHED_IDLE is policy 5
    EXPECT_EQ("0 0\n", ChildSchedule(PriorityClass::Normal));
    // Negative nice values need privileges, so exact numbers are checked for root only; other
    // users just need the start to go ahead.
    if (geteuid() == 0) {
        EXPECT_EQ("-10 0\n", ChildSchedule(PriorityClass::High));
        EXPECT_EQ("-20 0\n", ChildSchedule(PriorityClass::RealTime));
    } else {
        EXPECT_TRUE(Capture("/bin/true", "", PriorityClass::RealTime).started)
            << "a refused priority does not stop the start";
    }
}

TEST(OwnPriorityTest, SetAndReadBackInAChildProcess) {
    // A lowered priority cannot always be raised again: change it in a forked child only.
    const PriorityClass before = GetOwnPriority();
    // The statement runs in a forked copy, which passes its verdict back as exit code 0 or 1.
    // Using _exit keeps the copy from running the exit handlers it inherited.
    EXPECT_EXIT(
        {
            bool ok =
                SetOwnPriority(PriorityClass::Idle) && GetOwnPriority() == PriorityClass::Idle;
            if (geteuid() == 0) {
                ok = ok && SetOwnPriority(PriorityClass::High) &&
                     GetOwnPriority() == PriorityClass::High &&
                     SetOwnPriority(PriorityClass::Normal) &&
                     GetOwnPriority() == PriorityClass::Normal;
            }
            ok = ok && !SetOwnPriority(PriorityClass::Other);
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(before, GetOwnPriority());
}

TEST(ThreadPriorityTest, ChangesOneThreadFromAnotherAndLeavesTheCallerAlone) {
    const ThreadId caller = CurrentThreadId();
    const PriorityClass callerBefore = GetThreadPriority(caller);
    std::atomic<ThreadId> workerId{0};
    std::atomic<bool> changed{false};
    // Not atomic: the worker writes it before ending and the test reads it after join, which
    // orders the two.
    PriorityClass seenByWorker = PriorityClass::Other;
    std::thread worker([&] {
        workerId = CurrentThreadId();
        // The worker must stay alive until its priority has been changed and read from outside;
        // its number would otherwise refer to no running thread.
        while (!changed) {
            std::this_thread::yield();
        }
        seenByWorker = GetThreadPriority(CurrentThreadId());
    });
    // Zero stands for "not published yet", which works because it is no valid thread number; the
    // call with 0 further down must be refused.
    while (workerId == 0) {
        std::this_thread::yield();
    }
    EXPECT_NE(workerId.load(), caller);
    EXPECT_TRUE(SetThreadPriority(workerId, PriorityClass::Idle));
    EXPECT_EQ(GetThreadPriority(workerId), PriorityClass::Idle);
    changed = true;
    worker.join();
    EXPECT_EQ(seenByWorker, PriorityClass::Idle);
    EXPECT_EQ(GetThreadPriority(caller), callerBefore);
    EXPECT_EQ(GetOwnPriority(), callerBefore);
    EXPECT_FALSE(SetThreadPriority(0, PriorityClass::Normal));
    EXPECT_FALSE(SetThreadPriority(caller, PriorityClass::Other));
}

// A program is started with its parameters and left running on its own: the call returns
// before the program has finished.
TEST_F(RunProcessFolderTest, OpenDetachedStartsAProgramWithoutWaiting) {
    // The blank, the quotes and the non-ASCII letter check that the program path is passed whole,
    // while the parameter text is split into two arguments.
    const std::string program = tmp / "after \"run\" ü.sh";
    WriteFile(program, "#!/bin/sh\nsleep 1\nprintf '%s|' \"$@\" > \"$0.out\"\n");
    ASSERT_EQ(0, chmod(program.c_str(), 0755));
    const auto start = std::chrono::steady_clock::now();
    const ProcessResult result = OpenDetached(program, "one \"two words\"");
    EXPECT_TRUE(result.started) << result.errorText;
    // The script sleeps for a full second before writing, so returning within 900 ms means nobody
    // waited for it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900))
        << "the caller does not wait for the program";
    // Polls for at most 100 times 50 ms, about 5 seconds.
    for (int i = 0; i < 100 && !FileExists(program + ".out"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(test::ReadFile(program + ".out"), "one|two words|");
}

TEST(ClockTest, LocalTimeAndItsOffsetFromUtc) {
    const char* saved = std::getenv("TZ");
    // The text is copied because setenv may invalidate the pointer from getenv; afterwards that
    // pointer only tells whether TZ was set.
    const std::string previous = saved ? saved : "";
    setenv("TZ", "XYZ-5:30", 1);  // POSIX form: 5 h 30 min ahead of UTC
    tzset();
    std::tm local{};
    // Time 0 is midnight UTC on 1 January 1970, hence 05:30 local time and an offset of 5 * 60 +
    // 30 = 330. tm_year counts from 1900.
    ASSERT_TRUE(ToLocalTime(0, local));
    EXPECT_EQ(local.tm_year, 70);
    EXPECT_EQ(local.tm_hour, 5);
    EXPECT_EQ(local.tm_min, 30);
    EXPECT_EQ(UtcOffsetMinutes(local), 330);
    if (saved) {
        setenv("TZ", previous.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    // Without this second call the C library could go on using the test zone in later tests.
    tzset();
}

TEST(ClockTest, MillisecondClockAdvances) {
    uint32_t before = MillisecondClock();
    usleep(30000);
    // Unsigned subtraction gives the right distance even if the counter wraps between the two
    // readings. The limit of 25 leaves slack for a coarse clock.
    uint32_t passed = MillisecondClock() - before;
    EXPECT_GE(passed, 25u);
    EXPECT_TRUE(IsWindowsNT());
}

}  // namespace
}  // namespace tarvelo::platform
