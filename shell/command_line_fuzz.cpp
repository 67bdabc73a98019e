// command_line_fuzz.cpp: libFuzzer target running a command line through the command road as
// batch input does, with a workfile open.
//
// Each input is one line of batch input (a line feed in it starts a further
// line, up to a few) run in a fresh quarterly workfile holding two series. The
// program runs in batch mode (no dialog, no prompt, nothing read from the
// terminal) with its working folder, settings and state in a scratch folder,
// and every file call that would open, rename or remove a file outside that
// folder fails, so SAVE of any name in fuzzed input writes nowhere else.
// An input still running after a few seconds (a huge matrix product, a long
// series over millions of observations) gets a user break, as Ctrl-C would
// give it: the work stops where it polls for breaks, and only work that
// cannot be broken runs into the fuzzer's time-out.
#include "command/command_interpreter.h"
#include "command/command_line.h"
#include "command/general_commands.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "database/database_object.h"
#include "numeric/misc/random.h"
#include "platform/fs/file_system_calls.h"
#include "platform/fs/paths.h"
#include "platform/testing/scratch_folder.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "shell/command_window.h"
#include "shell/start_up.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_list.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace zolvin;
using namespace zolvin::platform;

// Lines run per input; more would mostly repeat the road.
constexpr std::size_t maxLines = 8;

// The path made absolute against the working folder, "." and ".." parts
// taken out, so that a prefix test tells where it points.
std::string normalisedPath(const std::string &path, const std::string &workingFolder)
{
    const std::filesystem::path absolute = path.starts_with('/')
                                               ? std::filesystem::path(path)
                                               : std::filesystem::path(workingFolder) / path;
    return absolute.lexically_normal().string();
}

// The POSIX calls, refusing every call that would open, rename or remove a
// file or make a folder outside one folder (EACCES). A status, a listing and
// a link's target may be read anywhere: they write nothing and never wait.
class ConfinedFileSystemCalls final : public FileSystemCalls {
public:
    explicit ConfinedFileSystemCalls(std::string folder) : folder_(std::move(folder)) {}

    int open(const std::string &path, OpenKind kind, unsigned permissions, int &error) override
    {
        return isInside(path, error) ? real_.open(path, kind, permissions, error) : -1;
    }
    std::int64_t read(int fd, void *bytes, std::size_t count, int &error) override
    {
        return real_.read(fd, bytes, count, error);
    }
    std::int64_t write(int fd, const void *bytes, std::size_t count, int &error) override
    {
        return real_.write(fd, bytes, count, error);
    }
    std::int64_t seek(int fd, std::int64_t offset, int &error) override
    {
        return real_.seek(fd, offset, error);
    }
    bool truncate(int fd, std::int64_t size, int &error) override
    {
        return real_.truncate(fd, size, error);
    }
    bool sync(int fd, int &error) override { return real_.sync(fd, error); }
    bool close(int fd, int &error) override { return real_.close(fd, error); }
    bool lock(int fd, bool exclusive, int &error) override
    {
        return real_.lock(fd, exclusive, error);
    }
    bool status(const std::string &path, FileStatus &out, int &error) override
    {
        return real_.status(path, out, error);
    }
    bool openStatus(int fd, FileStatus &out, int &error) override
    {
        return real_.openStatus(fd, out, error);
    }
    bool rename(const std::string &from, const std::string &to, int &error) override
    {
        return isInside(from, error) && isInside(to, error) && real_.rename(from, to, error);
    }
    bool remove(const std::string &path, int &error) override
    {
        return isInside(path, error) && real_.remove(path, error);
    }
    bool listFolder(const std::string &path, std::vector<std::string> &names, int &error) override
    {
        return real_.listFolder(path, names, error);
    }
    bool syncFolder(const std::string &path, int &error) override
    {
        return isInside(path, error) && real_.syncFolder(path, error);
    }
    bool makeFolder(const std::string &path, int &error) override
    {
        return isInside(path, error) && real_.makeFolder(path, error);
    }
    bool resolveLink(const std::string &path, std::string &target, int &error) override
    {
        return real_.resolveLink(path, target, error);
    }
    bool setPermissions(int fd, unsigned permissions, int &error) override
    {
        return real_.setPermissions(fd, permissions, error);
    }
    bool mayWrite(const std::string &path, int &error) override
    {
        return real_.mayWrite(path, error);
    }

private:
    // True for a path in the folder; else false with EACCES.
    bool isInside(const std::string &path, int &error) const
    {
        const std::string normal = normalisedPath(path, folder_);
        if (normal == folder_ || normal.starts_with(folder_ + "/"))
            return true;
        error = EACCES;
        return false;
    }

    PosixFileSystemCalls real_;
    std::string folder_; // absolute, without a final '/'
};

// Raises the break flag, every tenth of a second, once an input has run
// longer than its allowance.
class BreakWatchdog {
public:
    BreakWatchdog()
        : thread_([this] { watch(); })
    {
    }
    ~BreakWatchdog()
    {
        {
            std::lock_guard lock(mutex_);
            ending_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

    void arm(std::chrono::milliseconds allowance)
    {
        std::lock_guard lock(mutex_);
        deadline_ = std::chrono::steady_clock::now() + allowance;
        armed_ = true;
        wake_.notify_one();
    }
    // Stops watching and lowers a break raised for the input that ended.
    void disarm()
    {
        std::lock_guard lock(mutex_);
        armed_ = false;
        (void)takeBreakRequest();
    }

private:
    void watch()
    {
        std::unique_lock lock(mutex_);
        while (!ending_) {
            if (!armed_) {
                wake_.wait(lock);
            } else if (wake_.wait_until(lock, deadline_) == std::cv_status::timeout && armed_ &&
                       std::chrono::steady_clock::now() >= deadline_) {
                // Again and again: the input's later lines get a break too.
                requestBreak();
                deadline_ += std::chrono::milliseconds(100);
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::chrono::steady_clock::time_point deadline_{};
    bool armed_ = false;
    bool ending_ = false;
    std::thread thread_;
};

BreakWatchdog &breakWatchdog()
{
    static BreakWatchdog watchdog;
    return watchdog;
}

// The scratch folder everything happens in; made once, removed at exit.
const ScratchFolder &scratchFolder()
{
    static const ScratchFolder folder;
    return folder;
}

vstring scratchFolderText()
{
    return vstring(std::string_view(scratchFolder().path()));
}

// Leaves the scratch folder empty but for the settings and state folders, so
// that files saved by one input are not there for the next.
void emptyScratchFolder()
{
    std::error_code ignored;
    for (const auto &entry : std::filesystem::directory_iterator(scratchFolder().path(), ignored)) {
        const std::string name = entry.path().filename().string();
        if (name != "config" && name != "state")
            std::filesystem::remove_all(entry.path(), ignored);
    }
}

// The state a line may leave behind, put back before the next input: the
// workfiles and databases it opened close, as at the program's end.
void resetSession()
{
    openWorkfiles().removeAll();
    closeAllOpenDatabases();
    setCurrentWorkfile(nullptr);
    clearError();
    clearProgramExitRequest();
    clearCommandLineContinuation();
    programState() = ProgramState{};
    dialogState() = DialogState{};
    ErrorLog::reset();
    clearStatusLine();
    scriptedQuestions().clearAsked();
    zolvinIni().currentFolder = scratchFolderText();
}

// The fixture workfile: quarterly 1990:1 to 2000:4, series X and Y.
void openFixtureWorkfile()
{
    (void)runCommandLine(vstring("CREATE FUZZ Q 1990:1 2000:4"));
    clearError();
    for (const char *name : {"X", "Y"}) {
        auto *made = new series(vstring(name), true, true);
        for (int obs = 0; obs < made->length(); ++obs)
            made->storage()[obs] = obs % 7 - 3.0 * (name[0] == 'Y');
    }
    clearError();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Settings and state in the scratch folder, which is also the working
    // folder, as a program started there has them.
    const std::string &folder = scratchFolder().path();
    if (folder.empty())
        std::abort();
    setenv("HOME", folder.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    setenv("XDG_STATE_HOME", (folder + "/state").c_str(), 1);
    std::filesystem::current_path(folder);
    static ConfinedFileSystemCalls confined(folder);
    installFileSystemCalls(&confined);

    // The start-up of the program, in batch mode: no dialog can be answered
    // and no prompt is installed; nothing is echoed.
    seedRandomGenerator(12345);
    ReadAllSettings();
    clearError();
    installLayerServices();
    setTextWindowEcho(false);
    setViewOutput(false);
    resetSession();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    resetSession();
    dialogState().dialogsAvailable = false;
    breakWatchdog().arm(std::chrono::seconds(3));
    openFixtureWorkfile();
    std::size_t start = 0;
    for (std::size_t line = 0; line < maxLines && start <= input.size(); ++line) {
        std::size_t end = input.find('\n', start);
        if (end == std::string_view::npos)
            end = input.size();
        const bool goOn = runCommandLine(vstring(input.substr(start, end - start)));
        showCommandError();
        if (!goOn)
            break;
        start = end + 1;
    }
    breakWatchdog().disarm();
    resetSession();
    emptyScratchFolder();
    return 0;
}
