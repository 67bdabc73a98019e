// x11_run_test.cpp: the X-11 run: its control files against hand-written ones, its checks, and
// runs of the test stand-in (tests/seasonal/x11_standin.cpp) against SEAS, with the run modes,
// the program versions, the time limit and the user break.
#include "seasonal/x11_run.h"

#include "core/settings/zolvin_ini.h"
#include "output/text_object.h"
#include "platform/clock/clock.h"
#include "platform/process/process.h"
#include "platform/ui/ui.h"
#include "seasonal/outside_programs.h"
#include "seasonal/seasonal_test_session.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace zolvin {
namespace {

namespace fs = std::filesystem;
using seasonal_testing::csvColumn;
using seasonal_testing::LeapingClock;
using seasonal_testing::readFile;
using seasonal_testing::testdata;

class X11Session : public seasonal_testing::OutsideRunSession {
protected:
    void SetUp() override
    {
        OutsideRunSession::SetUp();
        installPrograms(0);
    }
    // The X-11 stand-in as both programs, in upper case (found without regard to case). With no
    // padding each is a small script that runs the stand-in (an old version, whatever the size
    // of the stand-in's own build); with padding the stand-in itself, padded by that many bytes
    // (past 300,000: a new version).
    void installPrograms(std::size_t padding)
    {
        if (padding > 0) {
            installProgram("x11_standin", {"X11SS", "X11Q2"}, padding);
            return;
        }
        for (const char *name : {"X11SS", "X11Q2"}) {
            const fs::path target = root / "programs" / name;
            fs::remove(target);
            std::ofstream(target) << "#!/bin/sh\nexec '"
                                  << seasonal_testing::standInProgram("x11_standin").string()
                                  << "' \"$@\"\n";
            fs::permissions(target, fs::perms::owner_all);
        }
    }
};

TEST_F(X11Session, ControlFilesMatchTheHandWrittenOnes)
{
    struct Case {
        const char *create;
        const char *name;
        int count;
        std::vector<std::string> options;
        const char *arguments;
        const char *golden;
    };
    const Case cases[] = {
        {"create m 1990:01 1999:12",
         "AIRLINE",
         120,
         {"X", "M"},
         "xsa xsf",
         "x11_monthly_1990s.ctl"},
        {"create m 1990:01 2000:01",
         "XY",
         121,
         {"X", "A", "S", "T"},
         "xsa",
         "x11_monthly_2000_additive.ctl"},
        {"create q 1960:2 1986:4", "GAS", 107, {"X", "M"}, "xsa xsf", "x11_quarterly.ctl"},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(run(c.create), 0);
        std::vector<double> x(static_cast<std::size_t>(c.count));
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = 100 + static_cast<double>(i % 12) + 0.5 * static_cast<double>(i);
        makeSeries(c.name, x);
        std::vector<std::string> options = c.options;
        options.push_back("W");
        ASSERT_EQ(seas(c.name, options, c.arguments), 0) << c.golden;
        std::string want = readFile(testdata(c.golden));
        for (std::size_t at; (at = want.find("@TEMP@")) != std::string::npos;)
            want.replace(at, 6, (root / "temp").string());
        EXPECT_EQ(readFile(temp("QZX11TMP.CTL")), want) << c.golden;
        // The names file: the control file, then the error listing.
        EXPECT_EQ(readFile(temp("QZX11TMP.CTC")),
                  (temp("QZX11TMP.CTL").string() + "\n" + temp("QZX11TMP.ERR").string() + "\n"));
        // Write only: nothing shown, no series made.
        EXPECT_EQ(lastTable, nullptr);
        EXPECT_EQ(seriesNamed("XSA"), nullptr);
    }
}

TEST_F(X11Session, ChecksRefuseWhatTheProgramCannotTake)
{
    struct Case {
        const char *create;
        int count;
        double set;   // a value put at the first observation (0: none)
        bool setZero; // the first observation is 0
        std::vector<std::string> options;
        int code;
    };
    const Case cases[] = {
        {"create m 1980:01 1999:12", 240, 0, false, {"X", "M"}, 0},
        {"create m 1980:01 2000:01", 241, 0, false, {"X", "M"}, 236},
        {"create m 1990:01 1992:12", 36, 0, false, {"X", "M"}, 0},
        {"create m 1990:01 1992:11", 35, 0, false, {"X", "M"}, 289},
        {"create q 1970:1 1999:4", 120, 0, false, {"X", "M"}, 0},
        {"create q 1970:1 2000:1", 121, 0, false, {"X", "M"}, 236},
        {"create q 1990:1 1992:4", 12, 0, false, {"X", "M"}, 0},
        {"create q 1990:1 1992:3", 11, 0, false, {"X", "M"}, 289},
        {"create m 1990:01 1998:11", 107, 0, false, {"X", "M", "S"}, 238},
        {"create m 1990:01 1998:12", 108, 0, false, {"X", "M", "S"}, 0},
        {"create m 1990:01 1999:12", 120, 1e26, false, {"X", "M"}, 0},
        {"create m 1990:01 1999:12", 120, 1e27, false, {"X", "M"}, 1116},
        {"create m 1990:01 1999:12", 120, 1e-14, false, {"X", "M"}, 0},
        {"create m 1990:01 1999:12", 120, 9e-15, false, {"X", "M"}, 1116},
        {"create m 1990:01 1999:12", 120, 0, true, {"X", "M"}, 232},
        {"create m 1990:01 1999:12", 120, 0, true, {"X", "A"}, 0},
        {"create m 1990:01 1999:12", 120, 0, false, {"X", "A", "H"}, 237},
        {"create q 1990:1 1999:4", 40, 0, false, {"X", "M", "T"}, 291},
        {"create q 1990:1 1999:4", 40, 0, false, {"X", "M", "I"}, 291},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(run(c.create), 0);
        std::vector<double> x(static_cast<std::size_t>(c.count), 50.0);
        if (c.set != 0)
            x[0] = c.set;
        if (c.setZero)
            x[0] = 0;
        makeSeries("X", x);
        std::vector<std::string> options = c.options;
        options.push_back("W");
        std::string what = std::string(c.create) + " " + std::to_string(c.set);
        for (const std::string &o : options)
            what += " " + o;
        EXPECT_EQ(seas("X", options, "xsa"), c.code) << what;
        EXPECT_EQ(fs::exists(temp("QZX11TMP.CTL")), c.code == 0) << what;
        fs::remove(temp("QZX11TMP.CTL"));
    }
}

TEST_F(X11Session, DataValuesAlwaysFitTheirColumns)
{
    ASSERT_EQ(run("create m 1990:01 1992:12"), 0);
    std::vector<double> x(36, 2.5);
    x[0] = 1e11;
    x[1] = 1e26;
    makeSeries("X", x);
    ASSERT_EQ(seas("X", {"X", "M", "W"}, "xsa"), 0);
    std::istringstream data(readFile(temp("QZX11TMP.DAT")));
    std::vector<std::string> lines;
    for (std::string line; std::getline(data, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 36u);
    for (const std::string &line : lines)
        EXPECT_EQ(line.size(), 33u) << line;
    // "%32.20f" would take 33 columns for 1e11: "%32.17E" then.
    EXPECT_EQ(lines[0], std::string(10, ' ') + "1.00000000000000000E+11");
    EXPECT_EQ(lines[1], std::string(10, ' ') + "1.00000000000000005E+26");
    EXPECT_EQ(lines[2], std::string(11, ' ') + "2.50000000000000000000");
    EXPECT_EQ(std::strtod(lines[0].c_str(), nullptr), 1e11);
}

TEST_F(X11Session, TheStandInsTablesEqualSeasAndProjectTheFactors)
{
    airWorkfile();
    ASSERT_EQ(seas("AIR", {"M"}, "msa msf"), 0);
    ASSERT_EQ(seas("AIR", {"X", "M"}, "xsa xsf"), 0);
    const std::string text = listing();
    EXPECT_NE(text.find("X-11 STAND-IN LISTING FOR AIR"), std::string::npos) << text;
    // Before 2000 the listing is read as it stands.
    EXPECT_EQ(text.find("You have run an old version of X11."), std::string::npos);
    EXPECT_NE(text.find(" 19** "), std::string::npos);
    expectRelative(values("XSA", 0, 144), values("MSA", 0, 144), 1e-12, "XSA");
    expectRelative(values("XSF", 0, 144), values("MSF", 0, 144), 1e-12, "XSF");
    // D10's projected year fills 1961:01-1961:06, period by period, and stops at the end.
    expectRelative(values("XSF", 144, 6), values("MSF", 0, 6), 1e-12, "projected");
    EXPECT_TRUE(std::isnan(values("XSA", 144, 1)[0]));
    // The quarterly program on UKgas.
    ASSERT_EQ(run("create q 1960 1986"), 0);
    makeSeries("GAS", csvColumn("ukgas.csv"));
    ASSERT_EQ(seas("GAS", {"M"}, "msa msf"), 0);
    ASSERT_EQ(seas("GAS", {"X", "M"}, "xsa xsf"), 0);
    expectRelative(values("XSA", 0, 108), values("MSA", 0, 108), 1e-12, "GAS XSA");
    expectRelative(values("XSF", 0, 4), values("MSF", 0, 4), 1e-12, "GAS XSF");
}

TEST_F(X11Session, WriteThenReadAroundAnOutsideRun)
{
    airWorkfile();
    ASSERT_EQ(seas("AIR", {"X", "M", "W"}, "xsa"), 0);
    EXPECT_TRUE(fs::exists(temp("QZX11TMP.DAT")));
    EXPECT_FALSE(fs::exists(temp("x11ss.tbl")));
    // The user runs the program on the files by hand; then R reads what it left.
    platform::ProcessRequest request;
    request.program = (root / "programs" / "X11SS").string();
    request.inputFile = temp("QZX11TMP.CTC").string();
    request.workingFolder = (root / "temp").string();
    ASSERT_TRUE(platform::processRunner().run(request).succeeded());
    ASSERT_EQ(seas("AIR", {"X", "M", "R"}, "xsa"), 0);
    ASSERT_NE(seriesNamed("XSA"), nullptr);
    EXPECT_NEAR(values("XSA", 0, 1)[0], 112 / 0.9174543838757470, 1e-9);
    // A new write removes the old table whatever its case, so no stale table is read.
    ASSERT_EQ(seas("AIR", {"X", "M", "W"}, "xsa"), 0);
    EXPECT_FALSE(fs::exists(temp("x11ss.tbl")));
    EXPECT_EQ(seas("AIR", {"X", "M", "R"}, "xsb"), 9);
    EXPECT_EQ(seriesNamed("XSB"), nullptr);
}

TEST_F(X11Session, OldAndNewProgramVersionsBeyond2000)
{
    ASSERT_EQ(run("create m 1990:01 2001:12"), 0);
    makeSeries("AIR", csvColumn("air.csv"));
    ASSERT_EQ(seas("AIR", {"X", "M"}, "xsa"), 0);
    std::string text = listing();
    EXPECT_EQ(text.rfind("You have run an old version of X11.\n", 0), 0u) << text;
    // Year lines count on from the first year, and start again at each "YEAR".
    EXPECT_EQ(text.find(" 19** "), std::string::npos) << text;
    const std::size_t d11 = text.find(" D 11");
    ASSERT_NE(d11, std::string::npos);
    EXPECT_NE(text.find(" 1990 "), std::string::npos);
    EXPECT_NE(text.find(" 2001 "), std::string::npos);
    EXPECT_NE(text.find(" 1990 ", d11), std::string::npos);
    // An old version refuses holidays beyond 2000 before it runs.
    EXPECT_EQ(seas("AIR", {"X", "M", "H"}, "xsh"), 998);
    EXPECT_EQ(seriesNamed("XSH"), nullptr);
    // A program file past 300,000 bytes is a new version: no notice, the listing as written.
    installPrograms(310000);
    ASSERT_EQ(seas("AIR", {"X", "M", "H"}, "xsa"), 0);
    text = listing();
    EXPECT_EQ(text.find("old version"), std::string::npos) << text;
    EXPECT_NE(text.find(" 19** "), std::string::npos) << text;
}

TEST_F(X11Session, FailedRunsLeaveNoSeriesAndNoChild)
{
    airWorkfile();
    // The program's error listing is kept; no table means error 9 and no output series.
    ::setenv("X11_STANDIN_MODE", "errorlisting", 1);
    EXPECT_EQ(seas("AIR", {"X", "M"}, "xsa xsf"), 9);
    EXPECT_EQ(seriesNamed("XSA"), nullptr);
    EXPECT_EQ(seriesNamed("XSF"), nullptr);
    EXPECT_NE(readFile(temp("QZX11TMP.ERR")).find("stand-in asked to fail"), std::string::npos);
    // A hanging program is ended at the time limit: 245.
    ::setenv("X11_STANDIN_MODE", "hang", 1);
    {
        LeapingClock clock;
        platform::ScopedClock leaping(clock);
        EXPECT_EQ(seas("AIR", {"X", "M"}, "xsa"), 245);
    }
    // A break ends it too: the user-break error.
    std::thread breaker([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        platform::requestBreak();
    });
    EXPECT_EQ(seas("AIR", {"X", "M"}, "xsa"), 1);
    breaker.join();
    (void)platform::takeBreakRequest();
    EXPECT_EQ(seriesNamed("XSA"), nullptr);
    // Without the programs: 9 naming the program's path, before anything runs.
    ::unsetenv("X11_STANDIN_MODE");
    fs::remove_all(root / "programs");
    fs::create_directories(root / "programs");
    EXPECT_EQ(seas("AIR", {"X", "M"}, "xsa"), 9);
}

TEST_F(X11Session, TheTemporaryFolderMustExist)
{
    airWorkfile();
    zolvinIni().tempPath = vstring((root / "missing").c_str());
    EXPECT_EQ(seas("AIR", {"X", "M", "W"}, "xsa"), 998);
    std::string folder = (root / "temp").string() + "/";
    EXPECT_TRUE(checkX12Directory(folder));
    EXPECT_EQ(folder, (root / "temp").string());
    std::string network = "\\\\server\\share";
    EXPECT_FALSE(checkX12Directory(network));
    clearError();
}

} // namespace
} // namespace zolvin
