// x12_run_test.cpp: the X12 procedure: its options, its checks, the spec files against
// hand-written ones, and runs of the test stand-in (tests/seasonal/x12_standin.cpp) against SEAS,
// with the result files, the error file's rules, the spectra and the break.
#include "seasonal/x12_run.h"

#include "core/objects/object_label.h"
#include "core/settings/zolvin_ini.h"
#include "numeric/matrix/matrix.h"
#include "platform/process/process.h"
#include "platform/ui/ui.h"
#include "seasonal/seasonal_test_session.h"
#include "seasonal/x12_options.h"

#include <chrono>
#include <functional>
#include <thread>

namespace zolvin {
namespace {

namespace fs = std::filesystem;
using seasonal_testing::csvColumn;
using seasonal_testing::readFile;
using seasonal_testing::testdata;

class X12Session : public seasonal_testing::OutsideRunSession {
protected:
    void SetUp() override
    {
        OutsideRunSession::SetUp();
        installProgram("x12_standin", {"X12A"});
        // zolvinIni() outlives the fixture and one test turns autoLabel on, so the value is kept
        // here for TearDown to put back; otherwise later tests would inherit it.
        savedAutoLabel = zolvinIni().autoLabel;
    }
    void TearDown() override
    {
        zolvinIni().autoLabel = savedAutoLabel;
        OutsideRunSession::TearDown();
    }
    // X12 on the series with the option strings (upper-cased, as the command hands them on)
    // and the argument; the error code (cleared), the listing kept.
    int x12(const char *name, std::vector<std::string> items, const char *arguments)
    {
        std::vector<vstring> options;
        for (std::string item : items) {
            // The cast to unsigned char is needed because toupper is undefined for a negative
            // char.
            for (char &c : item)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            options.emplace_back(item.c_str());
        }
        // The listing of the run before is released here, and a null result just leaves lastTable
        // empty. The series must exist, since seriesNamed's result is dereferenced unchecked.
        lastTable.reset(x12Procedure(*seriesNamed(name), options, vstring(arguments)));
        // The code is read before it is cleared, and it has to be cleared: the steps of a run do
        // nothing while an error is pending, so the next call would otherwise be skipped.
        const int code = errorCode();
        clearError();
        return code;
    }
    std::string spec() const { return readFile(temp("QZX12TMP.SPC")); }
    // The golden files hold the marker @TEMP@ where the program needs the full path, since the
    // temporary folder differs from one session to the next. Every marker is replaced, 6 being its
    // length.
    std::string golden(const char *file) const
    {
        std::string want = readFile(testdata(file));
        for (std::size_t at; (at = want.find("@TEMP@")) != std::string::npos;)
            want.replace(at, 6, (root / "temp").string());
        return want;
    }
    // Creates the workfile and fills X with a plain yearly pattern, value to value + 11: with the
    // default 50 the months run 50, 51 ... 61 and start again. All are positive, so the
    // multiplicative default accepts them. A failed ASSERT here leaves only this helper, so the
    // calling test goes on.
    void monthly(const char *create, int count, double value = 50)
    {
        ASSERT_EQ(run(create), 0);
        std::vector<double> x(static_cast<std::size_t>(count));
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = value + static_cast<double>(i % 12);
        makeSeries("X", x);
    }
    bool savedAutoLabel = false;
};

TEST_F(X12Session, OptionWordsAndTheirChecks)
{
    struct Case {
        std::vector<std::string> options;
        int code;
        std::function<void(const X12Options &)> check;
    };
    // Two ways of handling a bad value are told apart. A number out of range or an unknown letter
    // falls back to a default with code 0, as hma=12 gives trend filter 0 while 13 is kept;
    // conflicting options and unusable names or files give an error code.
    const Case cases[] = {
        {{"hma=12"}, 0, [](const X12Options &o) { EXPECT_EQ(o.trendFilter, 0); }},
        {{"hma=103"}, 0, [](const X12Options &o) { EXPECT_EQ(o.trendFilter, 0); }},
        {{"hma=13"}, 0, [](const X12Options &o) { EXPECT_EQ(o.trendFilter, 13); }},
        {{"sigl=3", "sigh=2"},
         0,
         [](const X12Options &o) {
             // A lower limit of 3 above an upper limit of 2 sends both back to their defaults, not
             // just one of them.
             EXPECT_EQ(o.sigmaLow, 1.5);
             EXPECT_EQ(o.sigmaHigh, 2.5);
         }},
        {{"sigl=0"}, 0, [](const X12Options &o) { EXPECT_EQ(o.sigmaLow, 1.5); }},
        {{"flead=61"}, 0, [](const X12Options &o) { EXPECT_EQ(o.forecastLead, -1); }},
        {{"flead=-3"}, 0, [](const X12Options &o) { EXPECT_EQ(o.forecastLead, -1); }},
        {{"flead=0"}, 0, [](const X12Options &o) { EXPECT_EQ(o.forecastLead, 0); }},
        {{"mode=x"},
         0,
         [](const X12Options &o) {
             // The word is known although its value is not, so it counts as a given option while
             // the mode stays 0. The unknown word in the next case does not set optionsGiven.
             EXPECT_TRUE(o.optionsGiven);
             EXPECT_EQ(o.mode, 0);
         }},
        {{"nonsense=1"}, 0, [](const X12Options &o) { EXPECT_FALSE(o.optionsGiven); }},
        {{"arima=(0 1 1)", "amdl=b"}, 1104, nullptr},
        {{"ss", "h"}, 1105, nullptr},
        {{"amdl=f"},
         0,
         [](const X12Options &o) {
             // With no model file named, the default X12A.MDL in the seasonal folder is taken. The
             // environment variable must be set by now, as getenv's result goes into the path
             // without a null check.
             EXPECT_EQ(o.modelFile.toStdString(),
                       (fs::path(std::getenv("ZOLVIN_SEASONALPATH")) / "X12A.MDL").string());
         }},
        {{"save=\"d10 ../x\""}, 194, nullptr},
        {{"save=\"averyverylongname\""}, 194, nullptr},
        {{"sfile=missing.spc"}, 9, nullptr},
        {{"plotspectra", "save=\"d11\""},
         0,
         [](const X12Options &o) { EXPECT_EQ(o.saveTables.toStdString(), "D11 SP1 SP2"); }},
    };
    monthly("create m 1990:01 1999:12", 120);
    for (const Case &c : cases) {
        // The options are one shared object, so resetForRun has to come before each case; without
        // it a value from the case before could satisfy the next check.
        X12Options &o = x12Options();
        o.resetForRun();
        o.baseName = vstring("X");
        std::vector<vstring> options;
        for (std::string item : c.options) {
            for (char &ch : item)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            options.emplace_back(item.c_str());
        }
        o.parse(options);
        const bool valid = o.validate();
        // validate only says yes or no, so a refusal is matched through the pending error code and
        // a success counts as 0. The check functions run afterwards and look at the values
        // validate has settled.
        EXPECT_EQ(valid ? 0 : errorCode(), c.code) << c.options.front();
        clearError();
        if (c.check)
            c.check(o);
    }
    // Base names: the series' own name, cut to 20 characters; an empty one is refused.
    x12Options().baseName = vstring();
    EXPECT_FALSE(x12Options().validate());
    EXPECT_EQ(errorCode(), 1103);
    clearError();
}

TEST_F(X12Session, OutputSeriesAndTheirNames)
{
    monthly("create m 1990:01 1999:12", 120);
    // On GDP_SA, base GDP with D11 would write the source itself: 451 before anything is made.
    makeSeries("GDP_SA", std::vector<double>(120, 10.0));
    EXPECT_EQ(x12("GDP_SA", {"save=\"d11\""}, "gdp"), 451);
    // The base of 26 letters is cut to its first 20, A to T, before the suffixes are added: D11
    // gives _SA, D10 gives _SF, and B1 keeps its own name.
    ASSERT_EQ(x12("X", {"save=\"d11 d10 b1 sp1\""}, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"), 0);
    for (const char *name :
         {"ABCDEFGHIJKLMNOPQRST_SA", "ABCDEFGHIJKLMNOPQRST_SF", "ABCDEFGHIJKLMNOPQRST_B1"})
        EXPECT_NE(seriesNamed(name), nullptr) << name;
    EXPECT_EQ(currentWorkfile()->findObject(vstring("ABCDEFGHIJKLMNOPQRST_SP1"), 0, false) !=
                  nullptr,
              true);
    // The object is found by name just above but not as a series, which shows that a spectrum does
    // not become one.
    EXPECT_EQ(seriesNamed("ABCDEFGHIJKLMNOPQRST_SP1"), nullptr);
    // B1 was not written by the program: no error, NA where nothing was read.
    EXPECT_TRUE(std::isnan(values("ABCDEFGHIJKLMNOPQRST_B1", 0, 1)[0]));
}

TEST_F(X12Session, DataAndFolderChecks)
{
    struct Case {
        const char *create;
        int count;
        double first;
        const char *mode;
        int code;
    };
    // The cases sit on both sides of each limit. Three full years are needed, 36 months or 12
    // quarters, so 35 and 11 fail with 289; 1950:01 to 2000:01 is 50 * 12 + 1 = 601 observations
    // and fails with 1100. A single zero is refused with 232 in the multiplicative and
    // log-additive modes and accepted in the additive one.
    const Case cases[] = {
        {"create m 1990:01 1992:11", 35, 50, "mode=m", 289},
        {"create m 1990:01 1992:12", 36, 50, "mode=m", 0},
        {"create q 1990:1 1992:3", 11, 50, "mode=m", 289},
        {"create q 1990:1 1992:4", 12, 50, "mode=m", 0},
        {"create m 1950:01 2000:01", 601, 50, "mode=m", 1100},
        {"create m 1990:01 1999:12", 120, 0, "mode=m", 232},
        {"create m 1990:01 1999:12", 120, 0, "mode=a", 0},
        {"create m 1990:01 1999:12", 120, 0, "mode=l", 232},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(run(c.create), 0);
        std::vector<double> x(static_cast<std::size_t>(c.count), 50.0);
        x[0] = c.first;
        makeSeries("X", x);
        EXPECT_EQ(x12("X", {c.mode}, "x"), c.code) << c.create << " " << c.mode;
    }
    // X still holds the zero of the last case, so the additive mode is used: the data pass and
    // only the folder can cause the error.
    zolvinIni().tempPath = vstring((root / "missing").c_str());
    EXPECT_EQ(x12("X", {"mode=a"}, "x"), 998);
}

TEST_F(X12Session, SpecFilesMatchTheHandWrittenOnes)
{
    // The sample starts in March, so the start period in the spec file is not simply 1; 1985:03 to
    // 1995:02 is 120 months.
    monthly("create m 1985:03 1995:02", 120);
    ASSERT_EQ(x12("X", {"mode=m"}, "x"), 0);
    EXPECT_EQ(spec(), golden("x12_monthly_default.spc"));
    // Every block with the options that write it; the label's quotes become blanks.
    seriesNamed("X")->setLabelField(labelDisplayName, vstring("Gross \"product\""));
    ASSERT_EQ(x12("X",
                  {"mode=a",
                   "filter=s3x9",
                   "hma=13",
                   "sigl=1.8",
                   "sigh=2.8",
                   "type=trend",
                   "ea",
                   "f",
                   "final=ao",
                   "force=round",
                   "tf=auto",
                   "x11reg=\"td\"",
                   "aicx11",
                   "reg=\"td easter[8]\"",
                   "aicreg",
                   "arima=\"(0 1 1)(0 1 1)\"",
                   "es",
                   "o",
                   "c",
                   "flead=12",
                   "fback=6",
                   "ss",
                   "save=\"d10 d11\"",
                   "modelsmpl=\"1986:01 1990:12\""},
                  "x"),
              0);
    EXPECT_EQ(spec(), golden("x12_monthly_options.spc"));
    // FBACK=0 alone writes no forecast block.
    ASSERT_EQ(x12("X", {"fback=0"}, "x"), 0);
    EXPECT_EQ(spec().find("forecast{"), std::string::npos);
    // A user's spec file follows the series block unchanged.
    const fs::path user = root / "user.spc";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // run reads it.
    std::ofstream(user) << "x11{\n\tmode = add\n}\n";
    ASSERT_EQ(x12("X", {"sfile=\"" + user.string() + "\""}, "x"), 0);
    // The series block ends with a brace and a blank line; what follows those three characters has
    // to be the user's text and nothing else.
    const std::string text = spec();
    EXPECT_EQ(text.substr(text.find("}\n\n") + 3), "x11{\n\tmode = add\n}\n");
    // Quarterly from 1990Q2 with a forecast lead of 0.
    ASSERT_EQ(run("create q 1990:2 2000:1"), 0);
    makeSeries("Q", std::vector<double>(40, 7.0));
    ASSERT_EQ(x12("Q", {"flead=0"}, "q"), 0);
    EXPECT_EQ(spec(), golden("x12_quarterly_lead0.spc"));
}

TEST_F(X12Session, TheStandInsTablesEqualSeas)
{
    // The workfile runs six months past the 144 data values, which end in 1960:12. Those six
    // observations, 144 to 149, are where factor forecasts can show up.
    ASSERT_EQ(run("create m 1949:01 1961:06"), 0);
    makeSeries("AIR", csvColumn("air.csv"));
    // SEAS runs first and leaves MSA and MSF as the reference the program's tables are compared
    // with.
    ASSERT_EQ(seas("AIR", {"M"}, "msa msf"), 0);
    zolvinIni().autoLabel = true;
    ASSERT_EQ(x12("AIR", {"save=\"d10 d11\""}, "a"), 0);
    expectRelative(values("A_SA", 0, 144), values("MSA", 0, 144), 1e-10, "A_SA");
    expectRelative(values("A_SF", 0, 144), values("MSF", 0, 144), 1e-10, "A_SF");
    EXPECT_NE(
        seriesNamed("A_SF")->lastHistoryLine().toStdString().find("air.x12(save=\"d10 d11\") a_sf"),
        std::string::npos)
        << seriesNamed("A_SF")->lastHistoryLine().toStdString();
    EXPECT_TRUE(std::isnan(values("A_SF", 144, 1)[0]));
    // With F the factors run a year on, stopping at the workfile's end; the adjusted none.
    ASSERT_EQ(x12("AIR", {"save=\"d10 d11\"", "f"}, "a"), 0);
    // The months 1961:01 to 1961:06 are compared with the first six factors, January to June 1949,
    // because a month has the same factor in each year here.
    expectRelative(values("A_SF", 144, 6), values("MSF", 0, 6), 1e-10, "A_SF forecast");
    EXPECT_TRUE(std::isnan(values("A_SA", 144, 1)[0]));
    // The listing is the program's output file after the two-line error file's empty line.
    const std::string text = listing();
    // rfind with position 0 matches only at the very beginning, so this tests that the listing
    // starts with this text.
    EXPECT_EQ(text.rfind("\n X-12-ARIMA STAND-IN\n", 0), 0u) << text;
    // A table the program did not write leaves its series as it was.
    ASSERT_EQ(x12("AIR", {"save=\"d16 d10\""}, "a"), 0);
    EXPECT_TRUE(std::isnan(values("A_D16", 0, 1)[0]));
}

TEST_F(X12Session, SpectraGoIntoMatrices)
{
    ASSERT_EQ(run("create m 1949:01 1960:12"), 0);
    makeSeries("AIR", csvColumn("air.csv"));
    ASSERT_EQ(x12("AIR", {"save=\"d10 d11\"", "plotspectra"}, "a"), 0);
    auto *sp1 = dynamic_cast<Matrix *>(currentWorkfile()->findObject(vstring("A_SP1"), 0, false));
    ASSERT_NE(sp1, nullptr);
    EXPECT_EQ(sp1->rowCount(), 61);
    EXPECT_EQ(sp1->columnCount(), 2);
    // The column comes first and the row second: 60 is the last of the 61 rows, whose frequency is
    // 0.5.
    EXPECT_EQ(*sp1->elementAddress(0, 60), 0.5);
    EXPECT_EQ(*sp1->elementAddress(1, 60), 50.0);
    *sp1->elementAddress(1, 60) = 0;
    // The second value was just set to 0, so finding 50 again through the old pointer shows that a
    // rerun refills the same matrix and does not replace it.
    ASSERT_EQ(x12("AIR", {"save=\"d10 d11\"", "plotspectra"}, "a"), 0);
    EXPECT_EQ(*sp1->elementAddress(1, 60), 50.0);
    // The note shows the tables actually saved: plotspectra appears as the sp1 and sp2 it adds to
    // the list.
    EXPECT_EQ(sp1->noteLine(1).toStdString(), "Created by x12(save=\"d10 d11 sp1 sp2\")");
    // The name taken by a series, or by a matrix of another size.
    ASSERT_EQ(run("series b_sp1"), 0);
    EXPECT_EQ(x12("AIR", {"plotspectra"}, "b"), 83);
    // This matrix has 60 rows where the spectrum has 61, so the name is of the right kind but the
    // size is wrong.
    auto other = std::make_unique<Matrix>(2, 60);
    ASSERT_TRUE(other->rename(vstring("C_SP1"), true, true));
    (void)other.release();
    EXPECT_EQ(x12("AIR", {"plotspectra"}, "c"), 16);
}

// The error file's rules, over files laid down by hand and a runner that starts nothing.
TEST_F(X12Session, TheErrorFileDecides)
{
    ASSERT_EQ(run("create m 1949:01 1960:12"), 0);
    makeSeries("AIR", csvColumn("air.csv"));
    struct Case {
        const char *errors; // null: no error file
        int code;
    };
    // The first two lines are a heading and are passed over. From the third on, a line counts as
    // an error when ERROR: in capitals is its first text after any blanks; a file that is absent
    // counts as an error too.
    const Case cases[] = {
        {"  head\n  two\n   ERROR: something wrong\n", 1101},
        {"head\ntwo\n\nERROR: after a blank line\n", 1101},
        {"head\ntwo\nerror: lower case\n", 0},
        {"head\ntwo\nWARNING: and ERROR: later in the line\n", 0},
        {"ERROR: in the header lines\ntwo\n", 0},
        {nullptr, 1101},
    };
    for (const Case &c : cases) {
        // The run deletes the old files first; the runner stands in for the program.
        struct LayDown final : platform::ProcessRunner {
            const Case *c;
            fs::path folder;
            platform::ProcessOutcome run(const platform::ProcessRequest &) override
            {
                if (c->errors)
                    std::ofstream(folder / "QZX12TMP.ERR") << c->errors;
                // The output file is written in every case and the exit status is 0, so the error
                // file alone decides the code.
                std::ofstream(folder / "QZX12TMP.OUT") << "listing\n";
                platform::ProcessOutcome outcome;
                outcome.end = platform::ProcessEndKind::exited;
                outcome.exitStatus = 0;
                return outcome;
            }
        } layDown;
        layDown.c = &c;
        layDown.folder = root / "temp";
        // Declared after layDown, so it is destroyed first and the runner is never left pointing
        // at a dead object.
        platform::ScopedProcessRunner inner(layDown);
        EXPECT_EQ(x12("AIR", {"mode=m"}, "a"), c.code) << (c.errors ? c.errors : "none");
    }
}

TEST_F(X12Session, ABreakEndsTheRun)
{
    ASSERT_EQ(run("create m 1949:01 1960:12"), 0);
    makeSeries("AIR", csvColumn("air.csv"));
    ::setenv("X12_STANDIN_MODE", "hang", 1);
    std::thread breaker([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        platform::requestBreak();
    });
    EXPECT_EQ(x12("AIR", {"save=\"d11\""}, "a"), 1);
    breaker.join();
    (void)platform::takeBreakRequest();
    // The program reports an error: 1101.
    ::setenv("X12_STANDIN_MODE", "error", 1);
    EXPECT_EQ(x12("AIR", {"save=\"d11\""}, "a"), 1101);
    // Without the program: 9.
    ::unsetenv("X12_STANDIN_MODE");
    fs::remove(root / "programs" / "X12A");
    EXPECT_EQ(x12("AIR", {"save=\"d11\""}, "a"), 9);
}

} // namespace
} // namespace zolvin
