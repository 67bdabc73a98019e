// cboc_command_test.cpp: CBOC against the stand-in data service on 127.0.0.1: the request file,
// the options, the waits on the program clock, the error codes and where the password may go.
#include "foreign/cboc/cboc_command.h"

#include "command/command_interpreter.h"
#include "command/testing/session_test.h"
#include "core/app/program_state.h"
#include "core/dates/basedate.h"
#include "core/objects/fetch_overwrite.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "foreign/cboc/cboc_config.h"
#include "numeric/misc/random.h"
#include "platform/clock/clock.h"
#include "platform/testing/ftp_test_server.h"
#include "platform/testing/scratch_folder.h"
#include "platform/ui/dialog.h"
#include "platform/ui/status_listener.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "workfile/store/store_hooks.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

namespace fs = std::filesystem;
using platform::FtpTestServer;
using platform::FtpTestServerOptions;
using session_testing::SessionTest;

// The request time of every test: the test clock stands at it.
constexpr std::int64_t requestTime = 1800000000;
constexpr const char *jobName = "me1800000000";
// The password of the tests: looked for in every file a run leaves.
constexpr const char *secret = "s3cretWord";

#define REQUIRE_FTP_SERVER()                                                                       \
    do {                                                                                           \
        std::string reason;                                                                        \
        if (!FtpTestServer::available(reason))                                                     \
            GTEST_SKIP() << reason;                                                                \
    } while (false)

// A clock whose elapsed time moves on by a step at every reading, so that the
// waits' limits pass within a test; pause moves it on as the test clock does.
// It raises the user break at a chosen pause.
class SteppingClock final : public platform::Clock {
public:
    explicit SteppingClock(std::int64_t stepNanoseconds, std::int64_t wall = requestTime)
        : step_(stepNanoseconds), wall_(wall)
    {
    }
    std::int64_t wallSeconds() override { return wall_; }
    bool localTime(std::int64_t seconds, std::tm &out) override
    {
        return test_.localTime(seconds, out);
    }
    bool wallSecondsOfLocalTime(const std::tm &local, std::int64_t &seconds) override
    {
        return test_.wallSecondsOfLocalTime(local, seconds);
    }
    std::int64_t elapsedNanoseconds() override { return elapsed_ += step_; }
    void pause(int milliseconds) override
    {
        elapsed_ += std::int64_t{milliseconds} * 1000000;
        pausedMilliseconds += milliseconds;
        if (++pauses == breakAtPause)
            platform::requestBreak();
    }

    std::int64_t pausedMilliseconds = 0; // moved on by pause
    int pauses = 0;                      // pause calls so far
    int breakAtPause = -1;               // the pause that raises the break

private:
    platform::TestClock test_{requestTime};
    std::int64_t step_;        // added at every reading
    std::int64_t wall_;        // the calendar, seconds
    std::int64_t elapsed_ = 0; // nanoseconds
};

std::vector<std::string> &shownStatusTexts()
{
    static std::vector<std::string> texts;
    return texts;
}

// Whether the data-transfer flag was set when a status text came.
bool &transferFlagSeen()
{
    static bool seen = false;
    return seen;
}

void recordShownStatus(const std::string &text)
{
    shownStatusTexts().push_back(text);
    transferFlagSeen() = transferFlagSeen() || programState().dataTransfer;
}

std::string wholeFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The command in an interactive session whose settings, temporary and data
// folders are scratch folders, against a stand-in server started per test.
class CBOCCommand : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        installCBOCCommand();
        cbocPassword() = vstring();
        for (const char *name : {"ini", "temp", "Data", "private"})
            fs::create_directories(folder.file(name));
        saved = zolvinIni();
        zolvinIni().iniPath = vstring(folder.file("ini"));
        zolvinIni().tempPath = vstring(folder.file("temp"));
        // The data folder has capitals: only file names are lower-cased.
        zolvinIni().currentFolder = vstring(folder.file("Data"));
        storeHooks().defaultDirectory = [] { return zolvinIni().currentFolder; };
        const char *tmp = std::getenv("TMPDIR");
        savedTmp = tmp ? tmp : "";
        hadTmp = tmp != nullptr;
        ::setenv("TMPDIR", folder.file("private").c_str(), 1);
        writeText(folder.file("temp/db.lst"), "  BASIC \n\nCANSIM\n");
        shownStatusTexts().clear();
        platform::installStatusListener(recordShownStatus);
        for (platform::TextWindow *window : platform::textWindows())
            platform::closeTextWindow(window);
        openWorkfile("Q", freqQuarterly, "1990", "1992");
    }
    void TearDown() override
    {
        platform::installStatusListener(nullptr);
        storeHooks().defaultDirectory = nullptr;
        zolvinIni().iniPath = saved.iniPath;
        zolvinIni().tempPath = saved.tempPath;
        zolvinIni().currentFolder = saved.currentFolder;
        if (hadTmp)
            ::setenv("TMPDIR", savedTmp.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        cbocPassword() = vstring();
        SessionTest::TearDown();
    }

    static FtpTestServerOptions serverOptions(bool tls, double delay)
    {
        FtpTestServerOptions options;
        options.tls = tls;
        options.jobDelay = delay;
        options.fixtures = std::string(ZOLVIN_SOURCE_DIR) + "/foreign/cboc/testdata";
        return options;
    }
    // CBOC_FTP.INI naming the server, with further lines.
    void configure(const FtpTestServer &server, const std::string &more = "")
    {
        // The further lines come first: a key's first line holds.
        std::string text = "[FTPConfig]\n" + more + "HostName=" + server.hostAndPort() +
                           "\nNumberOfServers=1\nCBDatabase=CANSIM\n";
        if (more.find("CBUserName=") == std::string::npos)
            text += "CBUserName=me\n";
        if (!server.certificate().empty() && fs::exists(server.certificate()))
            text += "CAFile=" + server.certificate() + "\n";
        writeText(folder.file("ini/CBOC_FTP.INI"), text);
    }
    // Runs a command; the error code it left (cleared), its detail kept in lastDetail.
    int run(const std::string &text)
    {
        (void)runNestedCommand(vstring(std::string_view(text)));
        const int code = errorCode();
        lastDetail = errorDetail().toStdString();
        clearError();
        return code;
    }
    static std::vector<double> valuesOf(const char *name)
    {
        const auto *s =
            dynamic_cast<series *>(currentWorkfile()->findObject(vstring(name), 0, false));
        if (!s)
            return {};
        const double *v = s->elementAddress(0, 0);
        return std::vector<double>(v, v + currentWorkfile()->obsCount());
    }
    // Whether the path lies in a stand-in server's folder (made under TMPDIR, the private folder).
    static bool inServerFolder(const fs::path &path)
    {
        return path.string().find("/private/zolvin-test-") != std::string::npos;
    }
    // The files under the scratch folders that hold the password (the server's own aside).
    std::vector<std::string> filesWithSecret() const
    {
        std::vector<std::string> found;
        for (const auto &entry : fs::recursive_directory_iterator(folder.path()))
            if (entry.is_regular_file() && !inServerFolder(entry.path()) &&
                wholeFile(entry.path()).find(secret) != std::string::npos)
                found.push_back(entry.path().string());
        return found;
    }
    bool statusShown(const std::string &text) const
    {
        for (const std::string &shown : shownStatusTexts())
            if (shown.find(text) != std::string::npos)
                return true;
        return false;
    }
    bool statusHoldsSecret() const { return statusShown(secret); }
    // Files left in the private temporary folder (where the request file is made).
    std::vector<std::string> privateFiles() const
    {
        std::vector<std::string> files;
        for (const auto &entry : fs::recursive_directory_iterator(folder.file("private")))
            if (entry.is_regular_file() && !inServerFolder(entry.path()))
                files.push_back(entry.path().string());
        return files;
    }
    std::string data(const std::string &name) const { return folder.file("Data/" + name); }
    // The texts of the windows showing the status file.
    static std::vector<std::string> logWindows()
    {
        std::vector<std::string> texts;
        for (const platform::TextWindow *window : platform::textWindows())
            if (window->title == "found.log")
                texts.push_back(window->text);
        return texts;
    }

    platform::ScratchFolder folder;
    TZolvinIni saved;
    std::string savedTmp;
    bool hadTmp = false;
    std::string lastDetail;
};

TEST_F(CBOCCommand, FetchesMergesAndLeavesNoSecretBehind)
{
    REQUIRE_FTP_SERVER();
    FtpTestServer server(serverOptions(true, 0));
    ASSERT_TRUE(server.started()) << server.startError();
    configure(server, "LogTransactions=TRUE\n");
    platform::TestClock clock(requestTime);
    const platform::ScopedClock installed(clock);

    ASSERT_EQ(run(std::string("cboc(u=me,p=proj,w=") + secret + ") gdp"), 0) << lastDetail;
    // The ten lines of the request, as the service reads them.
    EXPECT_EQ(server.request("server1"),
              (std::vector<std::string>{"1800000000", "me", secret, "proj", "data", "CANSIM", "ALL",
                                        "ALL", "TSD", "GDP"}));
    // The fixture's values from 1990Q1, NA after 1991Q1 (make_fixtures.py).
    const std::vector<double> gdp = valuesOf("GDP");
    ASSERT_EQ(gdp.size(), 12u);
    const double expected[] = {100.5, 101.25, 102.0, 103.75, 104.125};
    for (int obs = 0; obs < 5; ++obs)
        EXPECT_EQ(gdp[static_cast<std::size_t>(obs)], expected[obs]) << obs;
    EXPECT_FALSE(std::isfinite(gdp[5]));
    // Kept (arguments given): the result, lines ending LF alone.
    EXPECT_EQ(wholeFile(data("getdata.tsd")).find('\r'), std::string::npos);
    EXPECT_TRUE(fs::exists(data("getdata.tsd")));
    EXPECT_EQ(privateFiles(), std::vector<std::string>{});
    // Arguments clear logging: no transaction log.
    EXPECT_FALSE(fs::exists(data("xferlog.txt")));
    EXPECT_TRUE(server.received("AUTH"));
    EXPECT_TRUE(server.received("QUIT"));
    EXPECT_EQ(filesWithSecret(), std::vector<std::string>{});
    EXPECT_FALSE(statusHoldsSecret());

    // Logging on (X): the log opens and closes as it should and holds no password.
    platform::ScriptedQuestions answers;
    answers.queueAnswer(fetchAnswerOverwriteAll); // GDP exists: replaced
    platform::installQuestionService(&answers);
    ASSERT_EQ(run("cboc(x,k,b=1990:1,e=2000.4,d=basic) gdp"), 0) << lastDetail;
    EXPECT_EQ(valuesOf("GDP")[4], 104.125);
    EXPECT_EQ(server.request("server1")[5], "BASIC");
    EXPECT_EQ(server.request("server1")[6], "199001");
    EXPECT_EQ(server.request("server1")[7], "200001");
    const std::string log = wholeFile(data("xferlog.txt"));
    EXPECT_EQ(log.rfind("Download started at ", 0), 0u) << log;
    EXPECT_NE(log.find("\nDownload ended at "), std::string::npos) << log;
    EXPECT_EQ(log.find("Download ended at "), log.rfind("Download ended at "));
    EXPECT_EQ(log.find('\n', log.find("Download ended at ")), log.size() - 1);
    // K: merged, then the result and status files deleted.
    EXPECT_FALSE(fs::exists(data("getdata.tsd")));
    EXPECT_FALSE(fs::exists(data("found.log")));
    EXPECT_EQ(filesWithSecret(), std::vector<std::string>{});
    EXPECT_EQ(privateFiles(), std::vector<std::string>{});
    platform::installQuestionService(nullptr);
}

TEST_F(CBOCCommand, OptionsAndConfigurationErrors)
{
    REQUIRE_FTP_SERVER();
    FtpTestServer server(serverOptions(true, 0));
    ASSERT_TRUE(server.started()) << server.startError();
    platform::TestClock clock(requestTime);
    const platform::ScopedClock installed(clock);

    // F: fetched and kept, nothing merged.
    configure(server);
    ASSERT_EQ(run("cboc(f,u=me,w=pw) gdp"), 0) << lastDetail;
    EXPECT_TRUE(fs::exists(data("getdata.tsd")));
    EXPECT_TRUE(valuesOf("GDP").empty());

    // Four servers: with the generator's seed fixed, each of the four is reached.
    configure(server, "NumberOfServers=4\n");
    seedRandomGenerator(12345);
    for (int request = 0; request < 12; ++request)
        ASSERT_EQ(run("cboc(f) gdp"), 0) << lastDetail;
    for (const char *name : {"server1", "server2", "server3", "server4"})
        EXPECT_FALSE(server.request(name).empty()) << name;
    EXPECT_TRUE(server.request("server5").empty());

    struct Case {
        const char *setting; // CBOC_FTP.INI beside the host, or "nohost"
        const char *line;
        int code;
    };
    const Case cases[] = {
        {"", "cboc(d=nosuch) gdp", errNoDatabaseNames},
        {"FTPUserName=\n", "cboc(f) gdp", 0}, // an empty value counts as missing: "ftp"
        {"RemoteInputPath=\n", "cboc(f) gdp", 0},
        {"nohost", "cboc gdp", errFtpConfiguration},
        {"", "cboc(u=me\r\nextra) gdp", errInvalidArgument},
        {"", "cboc(b=19x0) gdp", errInvalidArgument},
    };
    for (const Case &item : cases) {
        if (std::string(item.setting) == "nohost")
            writeText(folder.file("ini/CBOC_FTP.INI"), "[FTPConfig]\nNumberOfServers=1\n");
        else
            configure(server, item.setting);
        EXPECT_EQ(run(item.line), item.code) << item.line << " " << lastDetail;
        EXPECT_EQ(privateFiles(), std::vector<std::string>{}) << item.line;
    }
    // A line break in a series name would add a request line: refused before any file.
    configure(server);
    cbocPassword() = vstring("pw\r\nTSD");
    EXPECT_EQ(run("cboc(u=me) gdp"), errInvalidArgument);
    EXPECT_EQ(lastDetail.find("pw"), std::string::npos);
    EXPECT_EQ(privateFiles(), std::vector<std::string>{});

    // The database list: missing is 9, empty is 263 naming it.
    fs::remove(folder.file("temp/db.lst"));
    EXPECT_EQ(run("cboc gdp"), errFileNotFound);
    writeText(folder.file("temp/db.lst"), "\n  \n");
    EXPECT_EQ(run("cboc gdp"), errNoDatabaseNames);
    EXPECT_EQ(lastDetail, folder.file("temp/db.lst"));
}

TEST_F(CBOCCommand, IdentificationDialogAndProgramRuns)
{
    REQUIRE_FTP_SERVER();
    FtpTestServer server(serverOptions(true, 0));
    ASSERT_TRUE(server.started()) << server.startError();
    configure(server, "CBProject=proj\n");
    platform::TestClock clock(requestTime);
    const platform::ScopedClock installed(clock);

    // No password yet: the dialog asks; Cancel ends the command without an error or a request.
    driver.scriptDialog("FTPPASSWORDDLG").press(platform::buttonCancel);
    EXPECT_EQ(run("cboc gdp"), 0);
    EXPECT_FALSE(server.received("USER"));

    // A password typed; a later "*..." keeps it.
    driver.scriptDialog("FTPPASSWORDDLG").type(1313, "typed").press(platform::buttonOk);
    ASSERT_EQ(run("cboc(f) gdp"), 0) << lastDetail;
    EXPECT_EQ(cbocPassword(), "typed");
    EXPECT_EQ(server.request("server1")[2], "typed");
    cbocPassword() = vstring("first");
    // Without a user the dialog asks again; its "*****" keeps the stored password.
    configure(server, "CBUserName=\n");
    driver.scriptDialog("FTPPASSWORDDLG")
        .type(1312, "me")
        .type(1313, "*****")
        .press(platform::buttonOk);
    ASSERT_EQ(run("cboc(f) gdp"), 0) << lastDetail;
    EXPECT_EQ(server.request("server1")[1], "me");
    EXPECT_EQ(server.request("server1")[2], "first");
    EXPECT_EQ(cbocPassword(), "first");
    cbocPassword() = vstring();

    // In a program no dialog is shown: the request ends silently.
    dialogState().dialogsAvailable = false;
    const std::size_t requests = server.recordedLines().size();
    EXPECT_EQ(run("cboc gdp"), 0);
    EXPECT_EQ(server.recordedLines().size(), requests);
}

// The fetch dialog (no series typed): its database list from db.lst, its buttons opening the
// identification and the configuration while it stays open, and what each writes to the ini file.
TEST_F(CBOCCommand, FetchDialogListsDatabasesAndOpensTheOtherDialogs)
{
    REQUIRE_FTP_SERVER();
    FtpTestServerOptions options = serverOptions(true, 0);
    options.password = "Me"; // the service user, as the identification gives it
    FtpTestServer server(options);
    ASSERT_TRUE(server.started()) << server.startError();
    configure(server, "CBProject=proj\n");
    platform::TestClock clock(requestTime);
    const platform::ScopedClock installed(clock);
    cbocPassword() = vstring(secret);
    const std::string ini = folder.file("ini/CBOC_FTP.INI");

    // The configuration dialog shows the settings; Cancel writes nothing.
    std::vector<std::string> databases;
    int selected = -1;
    std::vector<std::string> shownSettings;
    const auto textOf = [](platform::Dialog &dialog, int id) {
        const auto *edit = dynamic_cast<platform::Edit *>(dialog.control(id));
        return edit ? edit->text() : std::string("(none)");
    };
    std::string proposed;
    driver.scriptDialog("FTPFETCHDLG")
        .then([&](platform::Dialog &dialog) {
            const auto *list = dynamic_cast<platform::DropDownList *>(dialog.control(1315));
            ASSERT_NE(list, nullptr);
            databases = list->items();
            selected = list->selected();
            proposed = textOf(dialog, 1302);
        })
        .press(999)
        .press(platform::buttonCancel);
    driver.scriptDialog("FTPCONFIGDLG")
        .then([&](platform::Dialog &dialog) {
            for (const int id : {1310, 1311, 1316, 1317, 1320, 1321})
                shownSettings.push_back(textOf(dialog, id));
        })
        .type(1310, "elsewhere")
        .press(platform::buttonCancel);
    const std::string before = wholeFile(ini);
    ASSERT_EQ(run("series cpi=1"), 0);
    EXPECT_EQ(run("cboc"), 0);
    // The workfile's series proposed, in lower case, its own constant series and RESID left out.
    EXPECT_EQ(proposed, "cpi ");
    EXPECT_EQ(databases, (std::vector<std::string>{"BASIC", "CANSIM"}));
    EXPECT_EQ(selected, 1); // CBDatabase=CANSIM
    EXPECT_EQ(shownSettings, (std::vector<std::string>{server.hostAndPort(), "ftp", "/input",
                                                       "/output", data("found.log"), "0"}));
    EXPECT_EQ(wholeFile(ini), before);
    EXPECT_FALSE(server.received("USER"));

    // Another database chosen, a new identification and settings given from the fetch dialog,
    // then the series typed: the request carries them all, and the ini file keeps the settings
    // but no password.
    driver.scriptDialog("FTPFETCHDLG")
        .choose(1315, 0)
        .press(998)
        .press(999)
        .type(1302, "gdp")
        .press(platform::buttonOk);
    driver.scriptDialog("FTPPASSWORDDLG")
        .type(1312, "Me") // the case typed is kept
        .type(1314, "proj2")
        .type(1313, "n3wWord")
        .press(platform::buttonOk);
    driver.scriptDialog("FTPCONFIGDLG")
        .type(1320, "Stat.LOG")
        .type(1321, "-3")
        .press(platform::buttonOk);
    ASSERT_EQ(run("cboc"), 0) << lastDetail;
    const std::vector<std::string> request = server.request("server1");
    ASSERT_EQ(request.size(), 10u);
    EXPECT_EQ(request[1], "Me");
    EXPECT_EQ(request[2], "n3wWord");
    EXPECT_EQ(request[3], "proj2");
    EXPECT_EQ(request[5], "BASIC");
    EXPECT_EQ(request[9], "gdp");
    EXPECT_EQ(cbocPassword(), "n3wWord");
    const std::string written = wholeFile(ini);
    for (const std::string &line : std::vector<std::string>{
             "CBUserName=Me", "CBProject=proj2", "CBDatabase=BASIC", "PollingDelay=0",
             "NumberOfServers=1", "HostName=" + server.hostAndPort(), "FTPUserName=ftp",
             "RemoteInputPath=/input", "RemoteOutputPath=/output", "StatusFile=" + data("stat.log"),
             "MergeData=TRUE", "KeepFiles=TRUE", "LogTransactions=FALSE",
             "OutputFile=" + data("getdata.tsd")})
        EXPECT_NE(written.find(line + "\n"), std::string::npos) << line << "\n" << written;
    EXPECT_EQ(written.find("n3wWord"), std::string::npos);
    EXPECT_EQ(filesWithSecret(), std::vector<std::string>{});
    EXPECT_EQ(valuesOf("GDP")[1], 101.25);

    // A host name emptied in the configuration dialog: 261, and nothing is sent.
    const std::size_t requests = server.recordedLines().size();
    driver.scriptDialog("FTPFETCHDLG").press(999).type(1302, "gdp").press(platform::buttonOk);
    driver.scriptDialog("FTPCONFIGDLG").type(1310, "").press(platform::buttonOk);
    EXPECT_EQ(run("cboc"), errFtpConfiguration);
    EXPECT_EQ(server.recordedLines().size(), requests);
    EXPECT_EQ(privateFiles(), std::vector<std::string>{});

    // So does an FTP user name emptied there, the host given again.
    configure(server, "CBProject=proj\n");
    driver.scriptDialog("FTPFETCHDLG").press(999).type(1302, "gdp").press(platform::buttonOk);
    driver.scriptDialog("FTPCONFIGDLG").type(1311, "").press(platform::buttonOk);
    EXPECT_EQ(run("cboc"), errFtpConfiguration);
    EXPECT_EQ(server.recordedLines().size(), requests);
    EXPECT_EQ(privateFiles(), std::vector<std::string>{});
}

// With logging on the status file opens in a window of its own, and the frame's data-transfer
// flag is set while the connection lasts and cleared after it.
TEST_F(CBOCCommand, LogWindowAndTheDataTransferFlag)
{
    REQUIRE_FTP_SERVER();
    FtpTestServer server(serverOptions(true, 0));
    ASSERT_TRUE(server.started()) << server.startError();
    configure(server);
    platform::TestClock clock(requestTime);
    const platform::ScopedClock installed(clock);
    transferFlagSeen() = false;
    ASSERT_EQ(run("cboc(f,u=me,w=x) gdp"), 0) << lastDetail;
    EXPECT_TRUE(transferFlagSeen());
    EXPECT_FALSE(programState().dataTransfer);
    EXPECT_EQ(logWindows(), std::vector<std::string>{});
    ASSERT_EQ(run("cboc(f,x) gdp"), 0) << lastDetail;
    EXPECT_EQ(logWindows(), std::vector<std::string>{"GDP found\n"});
    EXPECT_FALSE(programState().dataTransfer);
}

TEST_F(CBOCCommand, WaitsEndOnTheProgramClock)
{
    REQUIRE_FTP_SERVER();
    // A job never made: listings come without it for 240 clock seconds, the job folder is then
    // missing (257), and the request file goes all the same.
    {
        FtpTestServer server(serverOptions(true, -1));
        ASSERT_TRUE(server.started()) << server.startError();
        configure(server);
        SteppingClock clock(0);
        const platform::ScopedClock installed(clock);
        EXPECT_EQ(run(std::string("cboc(g=5,u=me,w=") + secret + ") gdp"), errFtpError);
        EXPECT_TRUE(statusShown(std::string("Request for ") + jobName + " failed"));
        // G=5: five clock seconds between listings, about 240 seconds in all.
        EXPECT_GE(clock.pausedMilliseconds, 240000);
        EXPECT_LE(clock.pausedMilliseconds, 250000);
        EXPECT_EQ(server.request("server1")[6], "ALL");
        EXPECT_EQ(privateFiles(), std::vector<std::string>{});
        EXPECT_TRUE(server.received("QUIT"));
        EXPECT_EQ(filesWithSecret(), std::vector<std::string>{});
        EXPECT_FALSE(statusHoldsSecret());
    }
    // A break during the wait between listings: "User Break", and the server still hears QUIT.
    {
        FtpTestServer server(serverOptions(true, -1));
        ASSERT_TRUE(server.started()) << server.startError();
        configure(server);
        SteppingClock clock(0);
        clock.breakAtPause = 3;
        const platform::ScopedClock installed(clock);
        EXPECT_EQ(run("cboc(g=5,u=me,w=x) gdp"), errUserBreak);
        EXPECT_TRUE(statusShown("User Break"));
        EXPECT_TRUE(server.received("QUIT"));
        EXPECT_EQ(privateFiles(), std::vector<std::string>{});
    }
    // A server that never greets: 256 after the connect limit.
    {
        FtpTestServerOptions options = serverOptions(false, 0);
        options.silent = true;
        FtpTestServer server(options);
        ASSERT_TRUE(server.started()) << server.startError();
        configure(server);
        SteppingClock clock(std::int64_t{20} * 1000000000);
        const platform::ScopedClock installed(clock);
        EXPECT_EQ(run("cboc(u=me,w=x) gdp"), errFtpTimeout);
        EXPECT_EQ(lastDetail, "Waiting for connect");
        EXPECT_EQ(privateFiles(), std::vector<std::string>{});
    }
    // Nobody listens: 259.
    int freePort = 0;
    {
        FtpTestServer server(serverOptions(false, 0));
        ASSERT_TRUE(server.started()) << server.startError();
        freePort = server.port();
    }
    writeText(folder.file("ini/CBOC_FTP.INI"),
              "[FTPConfig]\nNumberOfServers=1\nHostName=127.0.0.1:" + std::to_string(freePort) +
                  "\n");
    platform::TestClock clock(requestTime);
    const platform::ScopedClock installed(clock);
    EXPECT_EQ(run("cboc(u=me,w=x) gdp"), errFtpConnectFailed);
    EXPECT_EQ(privateFiles(), std::vector<std::string>{});
}

TEST_F(CBOCCommand, JudgesTheWholeListingByExactNames)
{
    REQUIRE_FTP_SERVER();
    FtpTestServer server(serverOptions(true, -1));
    ASSERT_TRUE(server.started()) << server.startError();
    configure(server);
    // The job among 3,000 other names, late in the listing, and a longer name beside it.
    const std::string output = server.root() + "/output/";
    for (int index = 0; index < 3000; ++index)
        fs::create_directories(output + "job" + std::to_string(100000 + index));
    fs::create_directories(output + jobName + "0");
    fs::create_directories(output + "zz" + jobName);
    fs::create_directories(output + jobName);
    fs::copy_file(std::string(ZOLVIN_SOURCE_DIR) + "/foreign/cboc/testdata/GETDATA.TSD",
                  output + jobName + "/GETDATA.TSD");
    fs::copy_file(std::string(ZOLVIN_SOURCE_DIR) + "/foreign/cboc/testdata/FOUND.LOG",
                  output + jobName + "/FOUND.LOG");
    platform::TestClock clock(requestTime);
    const platform::ScopedClock installed(clock);
    ASSERT_EQ(run("cboc(u=me,w=x) gdp"), 0) << lastDetail;
    EXPECT_EQ(valuesOf("GDP")[0], 100.5);

    // A job only "me18000000001" is listed for: not taken for "me1800000000".
    fs::create_directories(output + "me18000000010");
    SteppingClock stepping(0, requestTime + 1); // job me1800000001, never made
    const platform::ScopedClock again(stepping);
    EXPECT_EQ(run("cboc(g=30,u=me,w=x) gdp"), errFtpError);
    EXPECT_TRUE(statusShown("Request for me1800000001 failed"));
}

TEST_F(CBOCCommand, PlainServerAndUnencryptedSetting)
{
    REQUIRE_FTP_SERVER();
    FtpTestServer server(serverOptions(false, 0));
    ASSERT_TRUE(server.started()) << server.startError();
    platform::TestClock clock(requestTime);
    const platform::ScopedClock installed(clock);

    // The default asks for TLS: refused before the password goes out.
    configure(server);
    EXPECT_EQ(run(std::string("cboc(u=me,w=") + secret + ") gdp"), errFtpError);
    EXPECT_FALSE(server.received("PASS"));
    EXPECT_TRUE(server.request("server1").empty());
    EXPECT_EQ(privateFiles(), std::vector<std::string>{});

    // UseTLS=FALSE: plain, with the warning on the status line.
    configure(server, "UseTLS=false\n");
    ASSERT_EQ(run("cboc gdp"), 0) << lastDetail;
    EXPECT_TRUE(statusShown("unencrypted"));
    EXPECT_EQ(valuesOf("GDP")[3], 103.75);
    EXPECT_EQ(filesWithSecret(), std::vector<std::string>{});
}

TEST_F(CBOCCommand, ARefusedRetrieveReportsTheServerOrTheStatusFile)
{
    REQUIRE_FTP_SERVER();
    FtpTestServer server(serverOptions(true, -1));
    ASSERT_TRUE(server.started()) << server.startError();
    configure(server);
    const std::string job = server.root() + "/output/" + jobName;
    fs::create_directories(job);
    platform::TestClock clock(requestTime);
    const platform::ScopedClock installed(clock);

    // No result file: the server's 550 text, the status file being empty.
    writeText(job + "/FOUND.LOG", "");
    EXPECT_EQ(run("cboc(u=me,w=x) nosuch"), errFtpError);
    EXPECT_NE(lastDetail.find("550"), std::string::npos) << lastDetail;
    // One line and blanks: the line is the detail, no window.
    writeText(job + "/FOUND.LOG", "NOSUCH not in CANSIM\r\n  \r\n");
    EXPECT_EQ(run("cboc(u=me,w=x) nosuch"), errFtpError);
    EXPECT_EQ(lastDetail, ": NOSUCH not in CANSIM");
    EXPECT_EQ(logWindows(), std::vector<std::string>{});
    // A status file with a further line: the first becomes the detail, the whole is shown.
    writeText(job + "/FOUND.LOG", "NOSUCH not in CANSIM\r\nsee the catalogue\r\n");
    EXPECT_EQ(run("cboc(u=me,w=x) nosuch"), errFtpError);
    EXPECT_EQ(lastDetail, ": NOSUCH not in CANSIM");
    EXPECT_EQ(logWindows(), std::vector<std::string>{"NOSUCH not in CANSIM\nsee the catalogue\n"});
    // The status file is listed but cannot be retrieved (a folder): the local file an earlier
    // run left is not taken for this job's.
    fs::remove(job + "/FOUND.LOG");
    fs::create_directory(job + "/FOUND.LOG");
    EXPECT_EQ(run("cboc(u=me,w=x) nosuch"), errFtpError);
    EXPECT_NE(lastDetail.find("550"), std::string::npos) << lastDetail;
    EXPECT_EQ(privateFiles(), std::vector<std::string>{});
    EXPECT_TRUE(server.received("QUIT"));
}

} // namespace
} // namespace zolvin
