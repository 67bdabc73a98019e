// process_test.cpp: outside programs run through the system runner with the stand-in program
// (exit statuses, standard error's tail, folders and files, a user break, a time limit, a
// missing program) and the recording runner that tests of callers install.
#include "platform/process/process.h"

#include "platform/testing/scratch_folder.h"
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace zolvin::platform {
namespace {

// The stand-in asked to take the steps.
ProcessRequest standIn(std::vector<std::string> steps)
{
    ProcessRequest request;
    request.program = ZOLVIN_PROCESS_STAND_IN;
    request.arguments = std::move(steps);
    // The fields not set keep their defaults: no time limit, /dev/null as input, output discarded,
    // this process's folder.
    return request;
}

// Gives the whole file with its line ends. A file that cannot be opened gives an empty string, so
// the comparison in the test fails instead of throwing.
std::string fileText(const std::string &path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Seconds the call took.
template <class Call> double secondsTaken(Call call)
{
    const auto start = std::chrono::steady_clock::now();
    // The call's own result is not handed back. A caller that needs it stores it through a
    // capture, as the time limit test does with its outcome.
    call();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(SystemProcessRunner, ReportsTheExitStatusAndTheEndOfStandardError)
{
    struct Case {
        std::vector<std::string> steps;
        ProcessEndKind end;
        int status;
        std::string errorTail;
    };
    const Case cases[] = {
        {{}, ProcessEndKind::exited, 0, ""},
        {{"--exit=3"}, ProcessEndKind::exited, 3, ""},
        {{"--stderr=bad input on line 4", "--exit=2"},
         ProcessEndKind::exited,
         2,
         "bad input on line 4\n"},
        {{"--stderr=one", "--stderr=two"}, ProcessEndKind::exited, 0, "one\ntwo\n"},
        {{"--no-such-step"},
         ProcessEndKind::exited,
         100,
         "process_stand_in: unknown step --no-such-step\n"},
    };
    SystemProcessRunner runner;
    for (const Case &test : cases) {
        const ProcessOutcome outcome = runner.run(standIn(test.steps));
        EXPECT_TRUE(outcome.started());
        // The expected tail is printed to tell which row failed.
        EXPECT_EQ(outcome.end, test.end) << test.errorTail;
        EXPECT_EQ(outcome.exitStatus, test.status) << test.errorTail;
        EXPECT_EQ(outcome.errorTail, test.errorTail);
        // All rows end as exited, so the status alone decides: 3 is no success, while 0 is one
        // even with text on standard error.
        EXPECT_EQ(outcome.succeeded(), test.status == 0);
        EXPECT_TRUE(outcome.failure.empty());
    }
}

TEST(SystemProcessRunner, KeepsOnlyTheLastBytesOfALongStandardError)
{
    // 100000 bytes of 'a'..'z' repeated: more than a pipe holds, so the wait must
    // read while the child writes. The tail starts at byte 100000 - 4096 = 95904,
    // and 95904 = 26 x 3688 + 16: the letter 'q'.
    SystemProcessRunner runner;
    const ProcessOutcome outcome = runner.run(standIn({"--stderr-bytes=100000"}));
    EXPECT_TRUE(outcome.succeeded());
    // ASSERT, because substr and back below need a tail that is not empty.
    ASSERT_EQ(outcome.errorTail.size(), processErrorTailBytes);
    EXPECT_EQ(outcome.errorTail.substr(0, 3), "qrs");
    EXPECT_EQ(outcome.errorTail.back(), 'd'); // byte 99999 = 26 x 3846 + 3
}

TEST(SystemProcessRunner, RunsInTheFolderWithTheFilesAndVariablesAsked)
{
    ScratchFolder folder;
    {
        // The temporary stream is flushed and closed at the end of the statement, before the child
        // opens the file.
        std::ofstream(folder.file("in.txt")) << "load t\nsort x\n";
    }
    ProcessRequest request = standIn({"--cwd", "--env=ZOLVIN_STAND_IN", "--copy-input"});
    request.workingFolder = folder.path();
    // prepareSpawn queues the opening of the files before the change of folder, so a relative name
    // here would be looked up from this process's folder and not from workingFolder.
    request.inputFile = folder.file("in.txt");
    request.outputFile = folder.file("out.txt");
    request.environment = {{"ZOLVIN_STAND_IN", "it's; not a shell"}};
    SystemProcessRunner runner;
    const ProcessOutcome outcome = runner.run(request);
    EXPECT_TRUE(outcome.succeeded()) << outcome.errorTail;
    // The three parts stand in the order of the steps: folder, variable, copied input. The folder
    // must match what the child reports letter for letter.
    EXPECT_EQ(fileText(folder.file("out.txt")),
              folder.path() + "\nit's; not a shell\nload t\nsort x\n");
}

TEST(SystemProcessRunner, AMissingProgramOrFolderIsNotStartedAndSaysWhy)
{
    SystemProcessRunner runner;
    ProcessRequest missing;
    // Without a '/' the name is looked up on PATH; the second case below has one and is taken as a
    // path.
    missing.program = "zolvin-no-such-program";
    ProcessOutcome outcome = runner.run(missing);
    EXPECT_FALSE(outcome.started());
    EXPECT_EQ(outcome.end, ProcessEndKind::notStarted);
    EXPECT_EQ(outcome.failure, "cannot start zolvin-no-such-program: No such file or directory");

    missing.program = "/nonexistent/folder/engine";
    outcome = runner.run(missing);
    EXPECT_FALSE(outcome.started());
    EXPECT_EQ(outcome.failure,
              "cannot start /nonexistent/folder/engine: No such file or directory");

    ProcessRequest badFolder = standIn({});
    badFolder.workingFolder = "/nonexistent/folder";
    // The program itself exists here. The change of folder fails in the child before the program
    // is loaded, and posix_spawnp returns that error, so the run counts as not started and the
    // text names the program, not the folder.
    outcome = runner.run(badFolder);
    EXPECT_FALSE(outcome.started());
    EXPECT_NE(outcome.failure.find("No such file or directory"), std::string::npos);
}

TEST(SystemProcessRunner, AUserBreakFromAnotherThreadEndsAHangingChild)
{
    SystemProcessRunner runner;
    ScratchFolder folder;
    const double grace = processTerminationGraceMilliseconds / 1000.0;
    for (const bool ignoresTerm : {false, true}) {
        // Clears a flag left from before, which would end the child at the first pump, before it
        // is ready.
        takeBreakRequest();
        // The folder serves both rounds, so each needs its own file: with one name, the second
        // round would find the first round's file and break before its child ignores SIGTERM.
        const std::string ready = folder.file(ignoresTerm ? "ready-ignoring" : "ready");
        // The file is touched after the text is written, so its presence tells that the text is in
        // the pipe.
        std::vector<std::string> steps{"--stderr=waiting", "--touch=" + ready, "--hang"};
        if (ignoresTerm) // then only SIGKILL, after the grace period, ends it
            steps.insert(steps.begin(), "--ignore-term");
        // The break comes once the child has taken its steps and hangs.
        std::chrono::steady_clock::time_point breakTime;
        // The run blocks this thread, so the break must come from another. The wait is bounded at
        // 1000 x 10 ms = 10 s; after that the break is raised anyway, so a child that never gets
        // ready cannot hang the test.
        std::thread breaker([&] {
            for (int wait = 0; wait < 1000 && !std::filesystem::exists(ready); ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // Taken before the request: the other way round, the run could see the flag first and
            // the measured time would come out short of the grace period.
            breakTime = std::chrono::steady_clock::now();
            requestBreak();
        });
        const ProcessOutcome outcome = runner.run(standIn(steps));
        const double sinceBreak =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - breakTime).count();
        breaker.join();
        EXPECT_EQ(outcome.end, ProcessEndKind::broken);
        EXPECT_EQ(outcome.errorTail, "waiting\n");
        // The flag stays raised for the caller's pump to turn into the user-break error.
        EXPECT_TRUE(takeBreakRequest());
        // endChild looks at the child in rounds of 20 ms, 2000 / 20 = 100 of them, before it sends
        // SIGKILL. A child that ignores SIGTERM therefore lasts the full 2 s, while the other ends
        // in an early round.
        if (ignoresTerm) {
            EXPECT_GE(sinceBreak, grace);
        } else {
            EXPECT_LT(sinceBreak, grace);
        }
        EXPECT_LT(sinceBreak, grace + 5);
    }
}

TEST(SystemProcessRunner, TheTimeLimitEndsAHangingChild)
{
    // The run looks at the break flag before the time limit, so a flag left raised would give
    // broken instead of timedOut.
    takeBreakRequest();
    ProcessRequest request = standIn({"--hang"});
    request.timeLimitSeconds = 0.3;
    SystemProcessRunner runner;
    ProcessOutcome outcome;
    const double seconds = secondsTaken([&] { outcome = runner.run(request); });
    EXPECT_EQ(outcome.end, ProcessEndKind::timedOut);
    EXPECT_TRUE(outcome.started());
    EXPECT_FALSE(outcome.succeeded());
    EXPECT_GE(seconds, 0.3);
    // Staying below 0.3 + 2 = 2.3 s shows that SIGTERM was enough and the grace period was not
    // waited out.
    EXPECT_LT(seconds, 0.3 + processTerminationGraceMilliseconds / 1000.0);
    EXPECT_FALSE(isBreakRequested());

    // A child that ends in time is not touched by its limit.
    request = standIn({"--exit=4"});
    request.timeLimitSeconds = 30;
    outcome = runner.run(request);
    EXPECT_EQ(outcome.end, ProcessEndKind::exited);
    EXPECT_EQ(outcome.exitStatus, 4);
}

TEST(RecordingProcessRunner, RecordsRequestsAndAnswersTheScriptedOutcomes)
{
    RecordingProcessRunner recorder;
    ProcessOutcome missing;
    // Only the text is set: end keeps its default notStarted, which makes started() false.
    missing.failure = "cannot start x13: No such file or directory";
    recorder.script(missing);
    {
        // The guard's scope ends before the recorder's, so the installed pointer never outlives
        // the runner it points to.
        ScopedProcessRunner installed(recorder);
        ProcessRequest request;
        request.program = "x13";
        request.arguments = {"spec", "-g", "out"};
        request.workingFolder = "work";
        request.timeLimitSeconds = 60;
        const ProcessOutcome first = processRunner().run(request);
        EXPECT_FALSE(first.started());
        EXPECT_EQ(first.failure, missing.failure);
        const ProcessOutcome second = processRunner().run(request);
        EXPECT_TRUE(second.succeeded()); // nothing scripted: exited with 0
    }
    // Both runs are recorded, the one answered as not started too. ASSERT guards the indexing
    // below.
    ASSERT_EQ(recorder.requests().size(), 2u);
    EXPECT_EQ(recorder.requests()[0].program, "x13");
    EXPECT_EQ(recorder.requests()[0].arguments, (std::vector<std::string>{"spec", "-g", "out"}));
    EXPECT_EQ(recorder.requests()[1].workingFolder, "work");
    EXPECT_EQ(dynamic_cast<RecordingProcessRunner *>(&processRunner()),
              nullptr); // the system's again
}

TEST(OpenWithDesktop, GoesThroughTheInstalledRunnerOnlyWithADesktopSession)
{
    RecordingProcessRunner recorder;
    ScopedProcessRunner installed(recorder);
    const char *saved = std::getenv("DISPLAY");
    // Copied at once, because setenv and unsetenv may invalidate the text getenv points to.
    // Afterwards the pointer serves only to tell a variable that was unset from one that was
    // empty.
    const std::string savedDisplay = saved ? saved : "";
    const char *savedWayland = std::getenv("WAYLAND_DISPLAY");
    const std::string savedWaylandText = savedWayland ? savedWayland : "";
    // Both must go: either one alone counts as a desktop session.
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("DISPLAY");
    EXPECT_FALSE(openWithDesktop("manual.pdf"));
    EXPECT_TRUE(recorder.requests().empty());
    // Any text that is not empty will do, since the display is not contacted and the recorder
    // starts nothing.
    setenv("DISPLAY", ":0", 1);
    EXPECT_TRUE(openWithDesktop("manual pdf; rm -rf.pdf"));
    ASSERT_EQ(recorder.requests().size(), 1u);
    EXPECT_EQ(recorder.requests()[0].program, "xdg-open");
    // The spaces and the semicolon arrive within one argument, which shows that the target is not
    // split or joined into a command line.
    EXPECT_EQ(recorder.requests()[0].arguments, std::vector<std::string>{"manual pdf; rm -rf.pdf"});
    if (saved)
        setenv("DISPLAY", savedDisplay.c_str(), 1);
    else
        unsetenv("DISPLAY");
    // No else is needed: the test removed this variable and did not set it again.
    if (savedWayland)
        setenv("WAYLAND_DISPLAY", savedWaylandText.c_str(), 1);
}

} // namespace
} // namespace zolvin::platform
