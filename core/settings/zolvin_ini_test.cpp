// zolvin_ini_test.cpp: the settings object against settings files in a scratch configuration
// folder.
#include "core/settings/zolvin_ini.h"

#include "core/app/program_state.h"
#include "core/dates/basedate.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/text_case.h"
#include "platform/fs/file_system_calls.h"
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace zolvin {
namespace {

namespace fs = std::filesystem;

// Points HOME, XDG_CONFIG_HOME, XDG_STATE_HOME and TMPDIR into a scratch
// folder and clears the ZOLVIN_ overrides, so that the user's real settings are
// never read or written; puts back the environment and every program-wide
// option the settings touch at the end.
class Settings : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *name : variables) {
            const char *value = std::getenv(name);
            saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
        }
        static int counter = 0;
        root_ = fs::temp_directory_path() / ("zolvin-settings-test-" + std::to_string(::getpid()) +
                                             "-" + std::to_string(++counter));
        fs::remove_all(root_);
        for (const char *folder : {"home", "config", "state", "tmp"})
            fs::create_directories(root_ / folder);
        setVariable("HOME", path("home"));
        setVariable("XDG_CONFIG_HOME", path("config"));
        setVariable("XDG_STATE_HOME", path("state"));
        setVariable("TMPDIR", path("tmp"));
        for (const char *name : {"ZOLVIN_INIPATH", "ZOLVIN_DBINIPATH", "ZOLVIN_TEMPPATH"})
            ::unsetenv(name);
        savedCaseFlags_ = textCaseFlags();
        savedFonts_ = programFonts();
        clearError();
    }

    void TearDown() override
    {
        programState().programRunning = false;
        clearError();
        setErrorBoxEnabled(true);
        setDateDisplayOptionsSource(nullptr);
        setGraphDefaultsLoader(nullptr);
        setFrameRefresher(nullptr);
        installDatabaseRegistry(nullptr);
        textCaseFlags() = savedCaseFlags_;
        programFonts() = savedFonts_;
        zolvinIni() = TZolvinIni();
        for (const auto &[name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    static void setVariable(const char *name, const std::string &value)
    {
        ::setenv(name, value.c_str(), 1);
    }
    std::string path(const std::string &relative) const { return (root_ / relative).string(); }
    std::string settingsFolder() const { return path("config/zolvin"); }
    std::string settingsFile() const { return settingsFolder() + "/Zolvin32.ini"; }

    // Writes the settings file (making its folder) before the settings are read.
    void writeSettings(const std::string &text) const
    {
        fs::create_directories(settingsFolder());
        std::ofstream(settingsFile(), std::ios::binary) << text;
    }
    std::string settingsText() const
    {
        std::ifstream file(settingsFile(), std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // A settings object read at start-up from the scratch folder.
    static TZolvinIni readSettings(FramePlacement *frame = nullptr)
    {
        TZolvinIni settings;
        ReadAllSettings(settings, frame);
        return settings;
    }

private:
    static constexpr const char *variables[] = {
        "HOME",           "XDG_CONFIG_HOME",  "XDG_STATE_HOME", "TMPDIR",
        "ZOLVIN_INIPATH", "ZOLVIN_DBINIPATH", "ZOLVIN_TEMPPATH"};
    std::map<std::string, std::optional<std::string>> saved_;
    fs::path root_;
    TextCaseFlags savedCaseFlags_;
    ProgramFonts savedFonts_;
};

TEST_F(Settings, WithoutASettingsFileEveryDefaultHolds)
{
    FramePlacement frame;
    const TZolvinIni settings = readSettings(&frame);

    EXPECT_EQ(settings.maxIterations, 500);
    EXPECT_DOUBLE_EQ(settings.convergenceTolerance, 1e-4);
    EXPECT_TRUE(settings.errorBox);
    EXPECT_TRUE(settings.buttonBar);
    EXPECT_EQ(settings.frequencyConversion, 0x101);
    EXPECT_EQ(settings.dbStorageOptions, 238);
    EXPECT_EQ(settings.dateFormat, 0);
    EXPECT_FALSE(settings.freqInDateFormat);
    EXPECT_EQ(settings.estimationOptions, 0);
    EXPECT_TRUE(settings.backupWorkfile && settings.backupDatabase && settings.backupProgram);
    EXPECT_TRUE(settings.autoLabel);
    EXPECT_TRUE(settings.verbosePrograms);
    EXPECT_FALSE(settings.seriesTable);
    EXPECT_TRUE(settings.groupTable);
    EXPECT_FALSE(settings.denseTable);
    EXPECT_FALSE(settings.commandFocus);
    EXPECT_TRUE(settings.noCommandFocus);
    EXPECT_TRUE(settings.workfileLowerCase);
    EXPECT_TRUE(settings.warnWorkfile && settings.warnMatrix && settings.warnList &&
                settings.warnGraph && settings.warnEquation && settings.warnEdit);
    // One-untitled defaults per kind: workfile 1, matrix 0, list 1, graph 0, equation 1, edit 1.
    EXPECT_TRUE(settings.oneUntitledWorkfile);
    EXPECT_FALSE(settings.oneUntitledMatrix);
    EXPECT_TRUE(settings.oneUntitledList);
    EXPECT_FALSE(settings.oneUntitledGraph);
    EXPECT_TRUE(settings.oneUntitledEquation);
    EXPECT_TRUE(settings.oneUntitledEdit);
    EXPECT_TRUE(settings.metafileKern && settings.metafileColor && settings.metafileFourth);
    EXPECT_FALSE(settings.metafileDialog);
    EXPECT_EQ(settings.twoDigitYearPivot, 30);
    EXPECT_TRUE(settings.dialogLowerCase);
    EXPECT_FALSE(settings.outputLowerCase || settings.sheetLowerCase);

    // The main window: "X" 6000 is above 2000, so not placed: (10, 5); maximized.
    EXPECT_TRUE(frame.maximized);
    EXPECT_EQ(frame.x, 10);
    EXPECT_EQ(frame.y, 5);
    EXPECT_EQ(frame.width, 620);
    EXPECT_EQ(frame.height, 460);
    EXPECT_EQ(frame.commandWindowHeight, 61); // 2 x 4 border + 2.8 x 19 caption = 61.2

    EXPECT_EQ(settings.iniPath, vstring(settingsFolder()));
    EXPECT_TRUE(fs::is_directory(settingsFolder())); // made at start-up
    EXPECT_EQ(settings.dbIniPath, settings.iniPath);
    EXPECT_EQ(settings.aliasFilePath, vstring(settingsFolder() + "/obalias.ini"));
    EXPECT_EQ(settings.tempPath, vstring(path("tmp") + "/zolvin-" + std::to_string(::geteuid())));
    EXPECT_EQ(settings.currentFolder, vstring(path("home"))); // the documents folder
    EXPECT_FALSE(settings.programFolder.isEmpty());
    EXPECT_TRUE(settings.recentFiles[0].isEmpty());
    EXPECT_EQ(settings.defaultDatabaseName(), "none");
    EXPECT_EQ(settings.printerFont.height, 11);
    EXPECT_EQ(settings.printerFont.faceName, "Arial");
    EXPECT_FALSE(errorPending());
    EXPECT_FALSE(fs::exists(settingsFile())); // reading writes nothing
}

TEST_F(Settings, ConvergenceIsANumberTextClampedOrTheDefault)
{
    struct Case {
        const char *text;
        double expected;
    };
    const Case cases[] = {
        {"1e-30", 1e-24}, // clamped from below
        {"abc", 1e-4},    // not a number: the default
        {"0.5", 0.2},     // clamped from above
        {"-1", 1e-24},    {"1e-6", 1e-6},  {" 0.001 ", 0.001},
        {"NA", 1e-4},     {"1e999", 1e-4}, // overflows to NA
        {"", 1e-4},       {"1.5.2", 1e-4},
    };
    for (const Case &c : cases) {
        writeSettings(std::string("[Options]\nConvergence=") + c.text + "\n");
        EXPECT_DOUBLE_EQ(readSettings().convergenceTolerance, c.expected) << c.text;
    }
}

TEST_F(Settings, FrequencyConversionAlwaysHasALowToHighMethod)
{
    struct Case {
        const char *text;
        int expected;
    };
    const Case cases[] = {
        {"1", 0x101},                     // no bit of 8-11 set: 0x100 added
        {"513", 0x201},                   // 0x201 stays
        {"0x201", 0x201},                 // the hexadecimal form reads too
        {"0", 0x100},     {"130", 0x182}, // NA propagation bit 0x80 with method 2
        {"3840", 0xF00},
    };
    for (const Case &c : cases) {
        writeSettings(std::string("[Options]\nFrequencyConversion=") + c.text + "\n");
        EXPECT_EQ(readSettings().frequencyConversion, c.expected) << c.text;
    }
}

TEST_F(Settings, PositionKeysPlaceTheFrame)
{
    struct Case {
        const char *keys;
        bool maximized;
        int x, y, width, height, commandHeight;
    };
    const Case cases[] = {
        {"X=2500\nY=300\n", true, 10, 5, 620, 460, 61},     // above 2000: not placed
        {"X=2000\nY=300\n", true, 2000, 300, 620, 460, 61}, // 2000 itself is a position
        {"X=100\n", true, 100, 100, 620, 460, 61},          // "Y" defaults to "X"
        {"X=100\nY=50\nW=800\nH=600\nMax=0\nEdV=90\n", false, 100, 50, 800, 600, 90},
    };
    for (const Case &c : cases) {
        writeSettings(std::string("[Position]\n") + c.keys);
        FramePlacement frame;
        readSettings(&frame);
        EXPECT_EQ(frame.maximized, c.maximized) << c.keys;
        EXPECT_EQ(frame.x, c.x) << c.keys;
        EXPECT_EQ(frame.y, c.y) << c.keys;
        EXPECT_EQ(frame.width, c.width) << c.keys;
        EXPECT_EQ(frame.height, c.height) << c.keys;
        EXPECT_EQ(frame.commandWindowHeight, c.commandHeight) << c.keys;
    }
}

TEST_F(Settings, SavedFramePlacementReadsBack)
{
    TZolvinIni settings = readSettings();
    settings.saveFramePlacement({false, false, 120, 80, 700, 500, 70});
    FramePlacement frame;
    readSettings(&frame);
    EXPECT_FALSE(frame.maximized);
    EXPECT_EQ(frame.x, 120);
    EXPECT_EQ(frame.y, 80);
    EXPECT_EQ(frame.width, 700);
    EXPECT_EQ(frame.height, 500);
    EXPECT_EQ(frame.commandWindowHeight, 70);

    // A window partly off the screen is stored as not placed.
    settings.saveFramePlacement({false, false, -4, 80, 700, 500, 70});
    readSettings(&frame);
    EXPECT_EQ(frame.x, 10);
    EXPECT_EQ(frame.y, 5);

    // A maximized window keeps the last normal size and position.
    settings.saveFramePlacement({false, false, 120, 80, 700, 500, 70});
    settings.saveFramePlacement({true, false, 0, 0, 1920, 1080, 75});
    readSettings(&frame);
    EXPECT_TRUE(frame.maximized);
    EXPECT_EQ(frame.x, 120);
    EXPECT_EQ(frame.width, 700);
    EXPECT_EQ(frame.commandWindowHeight, 75);
}

TEST_F(Settings, WriteThatChangesNoValueLeavesTheFileAlone)
{
    TZolvinIni settings = readSettings();
    const FramePlacement placement{false, false, 120, 80, 700, 500, 70};
    settings.saveFramePlacement(placement);
    ASSERT_TRUE(settings.writeString(SettingsSection::options, SettingsKey::convergence, "1e-6"));
    // A save writes a new file and renames it over the old one: a fresh inode.
    struct stat before {};
    ASSERT_EQ(::stat(settingsFile().c_str(), &before), 0);
    settings.saveFramePlacement(placement);
    EXPECT_TRUE(settings.writeString(SettingsSection::options, SettingsKey::convergence, "1e-6"));
    struct stat unchanged {};
    ASSERT_EQ(::stat(settingsFile().c_str(), &unchanged), 0);
    EXPECT_EQ(unchanged.st_ino, before.st_ino);

    // A changed value, or a key not there yet, is written.
    settings.saveFramePlacement({false, false, 120, 80, 700, 500, 71});
    struct stat changed {};
    ASSERT_EQ(::stat(settingsFile().c_str(), &changed), 0);
    EXPECT_NE(changed.st_ino, before.st_ino);
    // An empty value is still a value: the key missing so far is written.
    EXPECT_TRUE(settings.writeString(SettingsSection::options, SettingsKey::maxIterations, ""));
    EXPECT_NE(settingsText().find("Max Iterations="), std::string::npos);
}

// Start-up reads the settings file once; later reads make no file call, and
// writes that change nothing only look at the file's size; a changed key is
// saved once (one rename), and a save keeps the keys another run wrote
// meanwhile. A file removed or changed in size behind the object's back is
// read again before a write is judged unneeded.
TEST_F(Settings, FileIsReadOnceAndOnlyAChangeIsWritten)
{
    writeSettings("[Options]\nMax Iterations=250\n[Position]\nX=120\nY=80\nW=700\nH=500\n"
                  "Max=0\nEdV=70\n");
    platform::RecordingFileSystemCalls calls;
    platform::ScopedFileSystemCalls installed(calls);
    const auto opensOfTheFile = [&calls, this] {
        int opens = 0;
        for (const auto &call : calls.calls())
            opens += call.operation == platform::FsOperation::open && call.path == settingsFile();
        return opens;
    };

    FramePlacement frame;
    TZolvinIni settings;
    ReadAllSettings(settings, &frame);
    EXPECT_EQ(opensOfTheFile(), 1);
    EXPECT_EQ(settings.maxIterations, 250);
    EXPECT_EQ(frame.width, 700);

    calls.reset();
    settings.readRecentFiles();
    settings.readWindowOptions();
    EXPECT_EQ(settings.readInt(SettingsSection::options, SettingsKey::maxIterations, 0), 250);
    settings.saveFramePlacement(frame);
    EXPECT_TRUE(settings.writeInt(SettingsSection::options, SettingsKey::maxIterations, 250));
    EXPECT_EQ(calls.count(platform::FsOperation::any), calls.count(platform::FsOperation::status));
    EXPECT_EQ(calls.count(platform::FsOperation::open), 0);

    // Another run adds a key behind this object's back; the change written here keeps it.
    writeSettings(settingsText() + "[History]\nF0=/elsewhere/Other.prg\n");
    calls.reset();
    ASSERT_TRUE(settings.writeInt(SettingsSection::options, SettingsKey::maxIterations, 9));
    EXPECT_EQ(calls.count(platform::FsOperation::rename), 1);
    EXPECT_EQ(settings.readInt(SettingsSection::options, SettingsKey::maxIterations, 0), 9);
    calls.reset();
    EXPECT_TRUE(settings.writeInt(SettingsSection::options, SettingsKey::maxIterations, 9));
    EXPECT_EQ(calls.count(platform::FsOperation::rename), 0);
    EXPECT_EQ(settingsText(), "[Options]\nMax Iterations=9\n[Position]\nX=120\nY=80\nW=700\n"
                              "H=500\nMax=0\nEdV=70\n[History]\nF0=/elsewhere/Other.prg\n");

    // Removed: the same value is written again.
    fs::remove(settingsFile());
    calls.reset();
    EXPECT_TRUE(settings.writeInt(SettingsSection::options, SettingsKey::maxIterations, 9));
    EXPECT_EQ(calls.count(platform::FsOperation::rename), 1);
    EXPECT_EQ(settingsText(), "[Options]\nMax Iterations=9\n");
}

TEST_F(Settings, RecentFilesMoveUpDropTheOldestAndKeepCase)
{
    TZolvinIni settings = readSettings();
    for (int i = 1; i <= 10; ++i)
        settings.addRecentFile(vstring("/Data/File" + std::to_string(i) + ".ZF1"), true);
    EXPECT_EQ(settings.recentFiles[0], "/Data/File10.ZF1");
    EXPECT_EQ(settings.recentFiles[9], "/Data/File1.ZF1");

    // Re-adding the one at place 5 moves it to the top without a duplicate.
    settings.addRecentFile("/Data/File5.ZF1", true);
    EXPECT_EQ(settings.recentFiles[0], "/Data/File5.ZF1");
    EXPECT_EQ(settings.recentFiles[1], "/Data/File10.ZF1");
    EXPECT_EQ(settings.recentFiles[5], "/Data/File6.ZF1");
    EXPECT_EQ(settings.recentFiles[6], "/Data/File4.ZF1");
    EXPECT_EQ(settings.recentFiles[9], "/Data/File1.ZF1");

    // An eleventh distinct file drops the oldest; a name differing only in case is distinct.
    settings.addRecentFile("\"/Data/file5.zf1\"", true);
    EXPECT_EQ(settings.recentFiles[0], "/Data/file5.zf1");
    EXPECT_EQ(settings.recentFiles[1], "/Data/File5.ZF1");
    EXPECT_EQ(settings.recentFiles[9], "/Data/File2.ZF1");

    // A fresh settings object reads the same list from the file.
    const TZolvinIni fresh = readSettings();
    EXPECT_EQ(fresh.recentFiles, settings.recentFiles);
}

TEST_F(Settings, RecentFileKindTest)
{
    TZolvinIni settings = readSettings();
    const struct {
        const char *name;
        bool taken;
    } cases[] = {
        {"/d/a.ZF1", true},  {"/d/b.prg", true},        {"/d/c.Txt", true}, {"/d/d.wf", true},
        {"/d/e.zdb", true}, // a native database file
        {"/d/f.doc", false}, {"/d/noextension", false}, {"/d.x/g", false},  {"", false},
    };
    for (const auto &c : cases) {
        settings.recentFiles = {};
        settings.addRecentFile(c.name, true);
        EXPECT_EQ(settings.recentFiles[0] == c.name && *c.name != '\0', c.taken) << c.name;
    }
    settings.recentFiles = {};
    settings.addRecentFile("/d/f.doc", false); // without the test every name is taken
    EXPECT_EQ(settings.recentFiles[0], "/d/f.doc");
}

TEST_F(Settings, RecentFilesUnchangedWhileAProgramRunsOrAnErrorIsPending)
{
    TZolvinIni settings = readSettings();
    programState().programRunning = true;
    settings.addRecentFile("/d/a.zf1", true);
    EXPECT_TRUE(settings.recentFiles[0].isEmpty());
    programState().programRunning = false;
    setErrorCode(errSyntax);
    settings.addRecentFile("/d/a.zf1", true);
    EXPECT_TRUE(settings.recentFiles[0].isEmpty());
    clearError();
    EXPECT_FALSE(fs::exists(settingsFile()));
}

TEST_F(Settings, RecentFileIterationQuotesEachEntry)
{
    writeSettings("[History]\nF0=/d/One File.zf1\nF1=none\nF2=\nF3=/d/b.prg\n");
    TZolvinIni settings = readSettings();
    EXPECT_EQ(settings.firstRecentFile(), "\"/d/One File.zf1\"");
    EXPECT_EQ(settings.nextRecentFile(), "\"/d/b.prg\""); // "none" and empty skipped
    EXPECT_EQ(settings.nextRecentFile(), "");
    for (int i = 0; i < 12; ++i)
        settings.nextRecentFile();
    EXPECT_EQ(settings.nextRecentFile(), "");
    EXPECT_EQ(settings.recentIndex, 10);
}

TEST_F(Settings, WrittenKeysReadBackAndTheRestOfTheFileStays)
{
    writeSettings("; my notes about these settings\n"
                  "[Options]\n"
                  "Max Iterations=250\n"
                  "Unknown Key=kept as it was\n"
                  "[Extra]\n"
                  "Anything=1\n");
    TZolvinIni settings = readSettings();
    EXPECT_EQ(settings.maxIterations, 250);
    const std::string longPath = "/data/" + std::string(300, 'L') + "/Results.zf1";
    ASSERT_TRUE(settings.writeInt(SettingsSection::options, SettingsKey::maxIterations, 100));
    ASSERT_TRUE(settings.writeString(SettingsSection::options, SettingsKey::convergence, "1e-6"));
    ASSERT_TRUE(
        settings.writeVstring(SettingsSection::history, recentFileKey(0), vstring(longPath)));

    const TZolvinIni fresh = readSettings();
    EXPECT_EQ(fresh.maxIterations, 100);
    EXPECT_DOUBLE_EQ(fresh.convergenceTolerance, 1e-6);
    EXPECT_EQ(fresh.recentFiles[0], vstring(longPath)); // longer than 128: kept whole
    EXPECT_EQ(settingsText(), "; my notes about these settings\n"
                              "[Options]\n"
                              "Max Iterations=100\n"
                              "Unknown Key=kept as it was\n"
                              "Convergence=1e-6\n"
                              "[Extra]\n"
                              "Anything=1\n"
                              "[History]\n"
                              "F0=" +
                                  longPath + "\n");
}

// The lines of a text, each without its line break; a last line without one
// is kept with a "!" in front, so that a torn line shows.
std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back("!" + text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Fails each file call in turn (N = 1, 2, ...) of saving one key and of
// writing a line to the error log. Every run ends in a clean success or a
// clean failure: the settings file is the old one byte for byte or the new
// one, no temporary file is left, no error is raised, and the log holds its
// earlier lines and only whole lines after them.
TEST_F(Settings, FailingEachFileCallOfASaveAndOfTheLogLeavesTheOldFileWhole)
{
    const std::string old = "; my notes\r\n[Options]\r\nMax Iterations=250\r\nUnknown=kept\r\n";
    const std::string changed = "; my notes\r\n[Options]\r\nMax Iterations=9\r\nUnknown=kept\r\n";
    writeSettings(old);
    TZolvinIni settings = readSettings();
    fs::create_directories(path("state/zolvin"));
    const std::string logFile = path("state/zolvin/log.out");
    const std::string earlier = "an earlier line\n";
    int failedSaves = 0;
    int failedLogCalls = 0;
    for (int n = 1; n < 200; ++n) {
        SCOPED_TRACE("failing call " + std::to_string(n));
        writeSettings(old);
        std::ofstream(logFile, std::ios::binary) << earlier;
        platform::RecordingFileSystemCalls calls;
        platform::ScopedFileSystemCalls installed(calls);
        calls.failCall(platform::FsOperation::any, n, EIO);

        const bool saved =
            settings.writeInt(SettingsSection::options, SettingsKey::maxIterations, 9);
        traceToConsole("the test's own line");

        EXPECT_FALSE(errorPending());
        EXPECT_EQ(settingsText(), saved ? changed : old);
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(settingsFolder()))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"Zolvin32.ini"});

        std::ifstream log(logFile, std::ios::binary);
        std::ostringstream logText;
        logText << log.rdbuf();
        const std::vector<std::string> lines = linesOf(logText.str());
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front() + "\n", earlier);
        bool reportedFailure = false;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const bool notSaved = lines[i].rfind("settings not saved: ", 0) == 0 &&
                                  lines[i].find("Zolvin32.ini") != std::string::npos;
            EXPECT_TRUE(notSaved || lines[i] == "the test's own line") << lines[i];
            reportedFailure = reportedFailure || notSaved;
        }
        // A failed save is logged; the log's line went in unless the failing
        // call was one of its own.
        const bool logCallFailed = calls.failureHappened() &&
                                   calls.calls()[static_cast<std::size_t>(n) - 1].path == logFile;
        if (!saved && !logCallFailed) {
            EXPECT_TRUE(reportedFailure);
        }
        if (!calls.failureHappened()) {
            EXPECT_TRUE(saved);
            EXPECT_EQ(lines.size(), 2u);
            break;
        }
        failedSaves += saved ? 0 : 1;
        failedLogCalls += logCallFailed ? 1 : 0;
    }
    EXPECT_GE(failedSaves, 7);    // read: open, read, close; save: open, write, sync, rename
    EXPECT_GE(failedLogCalls, 4); // open, seek, write, close at least
    EXPECT_EQ(readSettings().maxIterations, 9);
}

TEST_F(Settings, WorkingFolderTakesAbsolutePathsOnly)
{
    TZolvinIni settings = readSettings();
    struct Case {
        const char *path;
        const char *folder; // null: refused
    } cases[] = {
        {"/home/User/Data/", "/home/User/Data"},
        {"/srv/Work  ", "/srv/Work"},
        {"/a//", "/a"},
        {"/", "/"},
        {"relative/Data", nullptr},
        {"d:\\work", nullptr},
        {"", nullptr},
    };
    for (const Case &c : cases) {
        settings.currentFolder = "/before";
        const bool taken = settings.setDefaultPath(c.path, false);
        EXPECT_EQ(taken, c.folder != nullptr) << c.path;
        EXPECT_EQ(settings.currentFolder, c.folder ? c.folder : "/before") << c.path;
        EXPECT_EQ(errorCode(), c.folder ? 0 : 415) << c.path;
        if (!c.folder) {
            EXPECT_EQ(errorDetail(), c.path);
        }
        clearError();
    }
    EXPECT_FALSE(fs::exists(settingsFile())); // nothing saved without save

    static int refreshed = 0;
    setFrameRefresher([] { ++refreshed; });
    ASSERT_TRUE(settings.setDefaultPath("/srv/Projects/", true));
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(readSettings().currentFolder, "/srv/Projects");
}

TEST_F(Settings, StoredWorkingFolderIsCheckedAtStartUp)
{
    writeSettings("[Position]\nPath=/srv/Case Kept\n");
    EXPECT_EQ(readSettings().currentFolder, "/srv/Case Kept");
    writeSettings("[Position]\nPath=C:\\DATA\n"); // not a folder here: the documents folder
    EXPECT_EQ(readSettings().currentFolder, vstring(path("home")));
    EXPECT_FALSE(errorPending());
}

TEST_F(Settings, FoldersFromTheUsersValuesAndWorkdir)
{
    fs::create_directories(path("Other Settings"));
    fs::create_directories(path("Db Settings"));
    fs::create_directories(path("Temp Files"));
    setVariable("ZOLVIN_INIPATH", path("Other Settings"));
    setVariable("ZOLVIN_DBINIPATH", path("Db Settings"));
    setVariable("ZOLVIN_TEMPPATH", path("Temp Files"));
    TZolvinIni settings = readSettings();
    EXPECT_EQ(settings.iniPath, vstring(path("Other Settings")));
    EXPECT_EQ(settings.dbIniPath, vstring(path("Db Settings")));
    EXPECT_EQ(settings.tempPath, vstring(path("Temp Files"))); // case kept
    EXPECT_EQ(settings.aliasFilePath, vstring(path("Db Settings") + "/obalias.ini"));

    // A value naming no existing folder falls back.
    setVariable("ZOLVIN_INIPATH", path("missing"));
    EXPECT_EQ(readSettings().iniPath, vstring(settingsFolder()));

    // WORKDIR.ini's first line, trailing separators dropped and case kept, names the temp folder.
    ::unsetenv("ZOLVIN_INIPATH");
    std::ofstream(settingsFolder() + "/WORKDIR.ini") << "/Data/Work Temp//\nignored\n";
    EXPECT_EQ(readSettings().tempPath, "/Data/Work Temp");
}

// A registry that knows one database, MACRO, at /db/Macro.zdb.
class OneEntryRegistry final : public DatabaseRegistry {
public:
    OneEntryRegistry()
    {
        entry.alias = "MACRO";
        entry.path = "/db/Macro.zdb";
        entry.format = 1;
    }
    const DBSpec *findDatabaseEntry(const vstring &text) override
    {
        return text == "MACRO" || text == "/db/Macro.zdb" ? &entry : nullptr;
    }
    vstring resolveDatabaseName(const vstring &text) override
    {
        return text == "/db/Macro.zdb" ? vstring("MACRO") : vstring();
    }
    bool isRegisteredAlias(const vstring &alias) override { return alias == "FAME"; }
    int getDatabaseFormat(const vstring &) override { return 0; }
    bool isFileDatabaseFormat(int format) override { return format == 1; }
    DBSpec entry;
};

TEST_F(Settings, DefaultDatabaseIsSavedWithoutItsPassword)
{
    TZolvinIni settings = readSettings();
    DBSpec entry;
    entry.alias = "Sales";
    entry.path = "/db/Sales.zdb";
    entry.server = "dbhost";
    entry.user = "analyst";
    entry.password = "s3cret";
    entry.format = 1;
    settings.setDefaultDatabase(entry);
    EXPECT_EQ(settings.defaultDatabaseName(), "sales");
    EXPECT_EQ(settings.defaultDatabaseEntry().password, "s3cret"); // in memory only
    EXPECT_EQ(settingsText().find("s3cret"), std::string::npos);

    const TZolvinIni fresh = readSettings();
    const DBSpec &read = fresh.defaultDatabaseEntry();
    EXPECT_EQ(read.alias, "Sales");
    EXPECT_EQ(read.path, "/db/Sales.zdb");
    EXPECT_EQ(read.server, "dbhost");
    EXPECT_EQ(read.user, "analyst");
    EXPECT_EQ(read.format, 1);
    EXPECT_TRUE(read.password.isEmpty());
}

// "Metafile Type" names the picture type in [Options] and the default database in [History]:
// each is written and read back in its own section, the other left as it was.
TEST_F(Settings, TheTwoMetafileTypeKeysKeepToTheirSections)
{
    TZolvinIni settings = readSettings();
    DBSpec entry;
    entry.alias = "Sales";
    entry.path = "/db/Sales.zdb";
    entry.format = 1;
    settings.setDefaultDatabase(entry);
    ASSERT_TRUE(settings.writeInt(SettingsSection::options, SettingsKey::metafileFourth, 0));
    const std::string text = settingsText();
    EXPECT_NE(text.find("[Options]"), std::string::npos);
    EXPECT_NE(text.find("Metafile Type=0"), std::string::npos) << text;

    TZolvinIni fresh = readSettings();
    fresh.readGraphSettings();
    EXPECT_FALSE(fresh.metafileFourth);
    EXPECT_EQ(fresh.defaultDatabaseEntry().path, "/db/Sales.zdb");
    EXPECT_EQ(fresh.readInt(SettingsSection::options, SettingsKey::metafileFourth, 1), 0);
}

TEST_F(Settings, DefaultDatabaseComesFromTheRegistry)
{
    OneEntryRegistry registry;
    installDatabaseRegistry(&registry);
    TZolvinIni settings = readSettings();

    DBSpec byPath;
    byPath.path = "/db/Macro.zdb";
    settings.setDefaultDatabase(byPath); // the registry's entry for the path
    EXPECT_EQ(settings.defaultDatabaseName(), "macro");

    DBSpec unknown;
    unknown.path = "/db/Other.zdb";
    settings.setDefaultDatabase(unknown); // not registered: taken as it is, no alias
    EXPECT_EQ(settings.defaultDatabaseName(), "none");
    EXPECT_EQ(settings.defaultDatabaseEntry().path, "/db/Other.zdb");

    // Recent databases: files by path, others only by a registered alias.
    settings.addRecentDatabase(byPath);
    EXPECT_EQ(settings.recentFiles[0], "/db/Macro.zdb");
    DBSpec server;
    server.alias = "FAME";
    server.format = 10;
    settings.addRecentDatabase(server);
    EXPECT_EQ(settings.recentFiles[0], "FAME");
    server.alias = "UNREGISTERED";
    settings.addRecentDatabase(server);
    EXPECT_EQ(settings.recentFiles[0], "FAME");
}

TEST_F(Settings, StoredDefaultDatabaseWithoutFormatIsCompleted)
{
    writeSettings("[Position]\nPath=/srv/data\n[History]\nMetafile Type=macro,MAC,T,,,,\"\"\n");
    const TZolvinIni settings = readSettings();
    EXPECT_EQ(settings.defaultDatabaseEntry().path, "/srv/data/macro.ZDB");
    EXPECT_EQ(settings.defaultDatabaseEntry().format, 1);
    EXPECT_EQ(settings.defaultDatabaseEntry().searchFlag, 1);
    EXPECT_EQ(settings.defaultDatabaseName(), "mac");
}

TEST_F(Settings, OptionsReachTheErrorDisplayCaseFlagsAndDates)
{
    writeSettings("[Options]\nError Box=0\nDateFormat=1\nFreq in Date Format=1\n");
    textCaseFlags() = TextCaseFlags{false, true, true};
    ReadAllSettings(zolvinIni(), nullptr);
    EXPECT_TRUE(textCaseFlags().dialogLowerCase);
    EXPECT_FALSE(textCaseFlags().outputLowerCase);
    EXPECT_FALSE(textCaseFlags().sheetLowerCase);
    EXPECT_TRUE(dateDisplayOptions().dayFirst);
    EXPECT_TRUE(dateDisplayOptions().freqInDateFormat);

    // With "Error Box" off, an error goes to the status line, not into a box.
    platform::scriptedQuestions().clearAsked();
    setErrorCode(errSyntax);
    showPendingError();
    EXPECT_TRUE(platform::scriptedQuestions().asked().empty());
    EXPECT_NE(platform::statusText().find("Syntax error"), std::string::npos);
}

TEST_F(Settings, FontKeysReplaceTheDefaults)
{
    writeSettings("[Options]\nWFH=12\nWFW=700\nWFI=1\nWorkfile Font=DejaVu Sans\n"
                  "TFH=0\nTFW=900\nEFH=-14\nEditor Font=none\n"
                  "[Printers]\nPFH=9\nPrinter Font=Courier\n");
    const TZolvinIni settings = readSettings();
    const ProgramFonts &fonts = programFonts();
    EXPECT_EQ(fonts.workfile.height, 12);
    EXPECT_EQ(fonts.workfile.weight, 700);
    EXPECT_TRUE(fonts.workfile.italic);
    EXPECT_EQ(fonts.workfile.faceName, "DejaVu Sans");
    EXPECT_EQ(fonts.table.height, 10); // height 0 keeps the default, weight ignored
    EXPECT_EQ(fonts.table.weight, 400);
    EXPECT_EQ(fonts.editor.height, -14);
    EXPECT_EQ(fonts.editor.faceName, "Arial"); // "none" keeps the face
    EXPECT_EQ(settings.printerFont.height, 9);
    EXPECT_EQ(settings.printerFont.weight, 400);
    EXPECT_EQ(settings.printerFont.faceName, "Courier");
    EXPECT_EQ(fonts.workfileMetrics.lineHeight, measureFontMetrics(fonts.workfile).lineHeight);
}

TEST(FontMetrics, MeasuresFromFixedProportions)
{
    FontDescription editor = defaultEditorFont();
    // 9 points at 96 dpi = 12 px em; height 12 x 1.117 = 13.4 -> 13; leading 0.4 -> 0;
    // width 12 x 10.284 / 21 = 5.88 -> 6.
    FontMetrics metrics = measureFontMetrics(editor);
    EXPECT_EQ(metrics.lineHeight, 13);
    EXPECT_EQ(metrics.charWidth, 6);
    EXPECT_EQ(metrics.externalLeading, 0);
    // A 30-point cell: 40 px cell, 35.81 px em; leading 1.18 -> 1; line 40 + 1.
    editor.height = 30;
    metrics = measureFontMetrics(editor);
    EXPECT_EQ(metrics.lineHeight, 41);
    EXPECT_EQ(metrics.charWidth, 18); // 35.81 x 0.4897 = 17.5 -> 18
    editor.pitchAndFamily = 49;       // fixed pitch: 0.6 em = 21.5 -> 21
    EXPECT_EQ(measureFontMetrics(editor).charWidth, 21);
}

TEST_F(Settings, GraphDefaultsHookGetsGraphIniAndItsErrorIsCleared)
{
    static std::string loadedFrom;
    static int failure = errSyntax; // a damaged Graph.ini
    setGraphDefaultsLoader([](const vstring &file) {
        loadedFrom = file.toStdString();
        setErrorCode(failure);
    });
    readSettings();
    EXPECT_EQ(loadedFrom, settingsFolder() + "/Graph.ini");
    EXPECT_FALSE(errorPending());
    // Out of memory or a user break while loading is no damaged file: it stays.
    for (int code : {int(errOutOfMemory), int(errUserBreak)}) {
        failure = code;
        readSettings();
        EXPECT_EQ(errorCode(), code);
        clearError();
    }
    failure = errSyntax;
}

TEST(ClampConvergence, LimitsToTheRange)
{
    EXPECT_EQ(clampConvergence(1e-30), 1e-24);
    EXPECT_EQ(clampConvergence(1.0), 0.2);
    EXPECT_EQ(clampConvergence(1e-5), 1e-5);
    EXPECT_EQ(clampConvergence(0.2), 0.2);
    EXPECT_TRUE(isNA(clampConvergence(naValue)));
}

TEST(SettingsKeys, NamesAsTheFileSpellsThem)
{
    EXPECT_STREQ(settingsKeyName(SettingsKey::warnWorkfile), "WarnWorkFile");
    EXPECT_STREQ(settingsKeyName(SettingsKey::graphLabelHeight), "GLableH");
    EXPECT_STREQ(settingsKeyName(SettingsKey::metafileFourth), "Metafile Type");
    EXPECT_STREQ(settingsKeyName(SettingsKey::commandWindowHeight), "EdV");
    EXPECT_STREQ(settingsKeyName(recentFileKey(9)), "F9");
    EXPECT_STREQ(settingsKeyName(SettingsKey::defaultDatabaseEntry), "Metafile Type");
    EXPECT_STREQ(settingsKeyName(SettingsKey::dbSpec), "DB Spec");
    EXPECT_STREQ(settingsSectionName(SettingsSection::history), "History");
}

} // namespace
} // namespace zolvin
