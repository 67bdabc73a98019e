// tramo_run_test.cpp: the TRAMOSEATS procedure: the sample checks, the option words, the input
// files against hand-written ones, the table readers, and runs of the test stand-ins
// (tests/seasonal/tramo_standin.cpp, seats_standin.cpp) against SEAS, with the break.
#include "seasonal/tramo_run.h"

#include "core/objects/object_label.h"
#include "core/settings/zolvin_ini.h"
#include "numeric/matrix/matrix.h"
#include "platform/process/process.h"
#include "seasonal/outside_programs.h"
#include "seasonal/seasonal_test_session.h"
#include "series/series_list.h"

#include <chrono>
#include <thread>

namespace zolvin {
namespace {

namespace fs = std::filesystem;
using seasonal_testing::readFile;
using seasonal_testing::testdata;

// Each test runs against a private temporary folder with test programs installed in place of TRAMO
// and SEATS, and talks to the procedure through the one settings record that tramoSeatsOptions()
// returns. Since that record outlives a test, the fixture copies it before the test and puts it
// back afterwards; without this, outliers, flags or folder paths set by one test would steer the
// next.
class TramoSession : public seasonal_testing::OutsideRunSession {
protected:
    void SetUp() override
    {
        OutsideRunSession::SetUp();
        installProgram("tramo_standin", {"tramo"});
        installProgram("seats_standin", {"SEATS"});
        ::unsetenv("TRAMO_STANDIN_MODE");
        ::unsetenv("SEATS_STANDIN_MODE");
        // Assignment copies the whole record, strings and lists included, so whatever a test does
        // to the live record leaves this copy as it was.
        savedOptions = tramoSeatsOptions();
    }
    void TearDown() override
    {
        ::unsetenv("TRAMO_STANDIN_MODE");
        ::unsetenv("SEATS_STANDIN_MODE");
        tramoSeatsOptions() = savedOptions;
        OutsideRunSession::TearDown();
    }
    // Runs the whole procedure as a command would and returns its error code, 0 for success. The
    // error state is cleared before returning, so a test can expect a failure and go straight on
    // to its next run.
    int tramo(const char *name, std::vector<std::string> items, const char *arguments)
    {
        std::vector<vstring> options;
        for (std::string item : items) {
            // The procedure takes its option words in upper case, while the tests write them in
            // lower case. The items were passed by value, so they can be changed in place; the
            // base name goes through as written.
            for (char &c : item)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            options.emplace_back(item.c_str());
        }
        // The fixture takes ownership of the returned listing and drops the one before. A failed
        // run returns null, so listing() is only worth reading after a run that gave 0.
        lastTable.reset(runTramoSeatsProcedure(*seriesNamed(name), options, vstring(arguments)));
        const int code = errorCode();
        if (code != 0)
            lastError = errorSubject().toStdString() + " " + errorDetail().toStdString();
        clearError();
        return code;
    }
    // Subject and detail of the latest failed run, joined by one space. A run that succeeds leaves
    // the old text, so read it only after a nonzero code. An empty detail still leaves the space
    // at the end, which is why some expected messages end in a blank.
    std::string lastError;
    std::string golden(const char *file) const
    {
        std::string want = readFile(testdata(file));
        // The expected files hold @TEMP@ where the run's own temporary path belongs, as that path
        // differs between runs. The mark is 6 characters long, and the search starts again from
        // the front after each replacement until none is left.
        for (std::size_t at; (at = want.find("@TEMP@")) != std::string::npos;)
            want.replace(at, 6, (root / "temp").string());
        return want;
    }
    std::string work(const char *relative) const { return readFile(root / "temp" / relative); }
    static const sample &current() { return *currentWorkfile()->currentSample(); }
    // A series of the values 1, 2, ... over the workfile.
    void counting(const char *name, int count, double from = 1)
    {
        std::vector<double> x(static_cast<std::size_t>(count));
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = from + static_cast<double>(i);
        // Observation i, counted from 0, holds from + i. A value in an output file thus tells
        // which observation it came from: with from = 200, the value 237 is observation 37.
        makeSeries(name, x);
    }
    qzTramoSeatsOptions savedOptions;
};

// The cases sit on both sides of each limit: 15 and 16 quarters, 11 and 12 years or half-years, 35
// and 36 months, and 601 and 600 months at the upper end. The sample with a gap has 24 + 16 = 40
// quarters, long enough to pass, so 99 can only come from the gap.
TEST_F(TramoSession, SampleLengthFrequencyAndGaps)
{
    struct Case {
        const char *create;
        const char *smpl;
        int code;
        const char *detail;
    } const cases[] = {
        {"create q 1990 2030", "smpl 1990:1 1993:3", 29,
         "TRAMO/SEATS requires at least 16 observations."},
        {"create q 1990 2030", "smpl 1990:1 1993:4", 0, ""},
        {"create a 1900 2100", "smpl 1900 1910", 29,
         "TRAMO/SEATS requires at least 12 observations."},
        {"create a 1900 2100", "smpl 1900 1911", 0, ""},
        {"create s 1990 2030", "smpl 1990:1 1995:1", 29,
         "TRAMO/SEATS requires at least 12 observations."},
        {"create s 1990 2030", "smpl 1990:1 1995:2", 0, ""},
        {"create m 1990 2050", "smpl 1990:1 1992:11", 29,
         "TRAMO/SEATS requires at least 36 observations."},
        {"create m 1990 2050", "smpl 1990:1 1992:12", 0, ""},
        {"create m 1990 2050", "smpl 1990:1 2040:1", 1150, ""},
        {"create m 1990 2050", "smpl 1990:1 2039:12", 0, ""},
        // Weekly and undated data fail before their length is looked at.
        {"create w 1/1/1990 1/1/1991", "smpl @all", 1151, ""},
        {"create u 1 5", "smpl @all", 1151, ""},
        {"create q 1990 2030", "smpl 1990:1 1995:4 1997:1 2000:4", 99, ""},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(run(c.create), 0) << c.create;
        ASSERT_EQ(run(c.smpl), 0) << c.smpl;
        EXPECT_EQ(checkTramoSeatsSample(current()), c.code == 0) << c.smpl;
        EXPECT_EQ(errorCode(), c.code) << c.create << " " << c.smpl;
        if (*c.detail)
            EXPECT_EQ(errorDetail().toStdString(), c.detail);
        // A pending error would otherwise be read as the result of the next case, most visibly in
        // those that expect 0.
        clearError();
    }
}

TEST_F(TramoSession, OptionWordsAndChecks)
{
    ASSERT_EQ(run("create q 1990 2010"), 0);
    // The sample covers the first 64 of the workfile's 84 quarters. That sets the range for ilong
    // in the cases below: 63 is shorter than the sample and 85 runs past the workfile's end, and
    // both give 1157.
    ASSERT_EQ(run("smpl 1990:1 2005:4"), 0);
    counting("X", 84);
    ASSERT_EQ(run("group G3 X X X"), 0);
    // This matrix serves two cases. As a REGNAME it is an object of the wrong type (1156), and
    // with the base name XB it occupies the name of an output series (72), even though that case
    // asks to save only hat.
    auto matrix = std::make_unique<Matrix>(2, 2);
    ASSERT_TRUE(matrix->rename(vstring("XB_TRD"), true, true));
    (void)matrix.release();
    qzTramoSeatsOptions &o = tramoSeatsOptions();
    ASSERT_TRUE(o.setUpDirectories());
    struct Case {
        std::vector<std::string> options;
        const char *base;
        int code;
        const char *saved; // the flags set after the checks, by index
        // The type expected after parsing. An unknown word such as RUNTYPE=X leaves the type
        // alone, and each parse starts again from 2: the case with RUNTYPE=X by itself gives 2
        // although the case before it ended at 1.
        int runType;
    } const cases[] = {
        {{"SAVE=\"hat sa\"", "RUNTYPE=T"}, "A", 0, "10000000", 0},
        {{"SAVE=*"}, "A", 0, "11111111", 2},
        {{"SAVE=\"x sa\""}, "A", 0, "00010000", 2},
        {{"RUNTYPE=X", "RUN=S", "RUNTYPE=X"}, "A", 0, "00000000", 1},
        {{"RUNTYPE=X"}, "A", 0, "00000000", 2},
        {{"REG=\"iuser=-1 nser=1 ilong=64\""}, "A", 1152, "", 2},
        {{"REGNAME=X"}, "A", 1152, "", 2},
        {{"REG=\"iuser=-1 nser=2 ilong=64\"", "REGNAME=G3"}, "A", 1160, "", 2},
        {{"REG=\"iuser=-1 nser=1 ilong=64\"", "REGNAME=G3"}, "A", 1160, "", 2},
        {{"REG=\"iuser=1 nser=1 ilong=64\"", "REGNAME=X"}, "A", 1161, "", 2},
        {{"REG=\"iuser=-1 nser=1\"", "REGNAME=X"}, "A", 1162, "", 2},
        {{"REG=\"iuser=-1 nser=1 ilong=63\"", "REGNAME=X"}, "A", 1157, "", 2},
        {{"REG=\"iuser=-1 nser=1 ilong=85\"", "REGNAME=X"}, "A", 1157, "", 2},
        {{"REG=\"iuser=-1 ilong=64\"", "REGNAME=X"}, "A", 1159, "", 2},
        {{"REG=\"iuser=-1 nser=1 ilong=64\"", "REGNAME=XB_TRD"}, "A", 1156, "", 2},
        {{"REG=\"iuser=-1 nser=1 ilong=64\"", "REGNAME=X"}, "A", 0, "00000000", 2},
        {{"SAVE=hat"}, "ABCDEFGHIJKLMNOPQRSTU", 998, "", 2},
        {{"SAVE=hat"}, "ABCDEFGHIJKLMNOPQRST", 0, "10000000", 2},
        {{"SAVE=hat"}, "XB", 72, "", 2},
    };
    for (const Case &c : cases) {
        std::vector<vstring> options;
        for (const std::string &item : c.options)
            options.emplace_back(item.c_str());
        // The base name has to be in the record before parsing, because parseOptions ends with the
        // check of that name. The limit is 20 characters, so the name ending in U, with 21, is
        // refused and the one ending in T passes.
        o.baseName = vstring(c.base);
        // The orders are checked only when parsing succeeded, so the error code seen below belongs
        // to the first check that failed.
        const bool ok = o.parseOptions(options, current()) && o.checkOrders();
        EXPECT_EQ(errorCode(), c.code) << c.options.front() << " " << c.base;
        if (c.code == errMessageInSubject)
            EXPECT_EQ(errorSubject().toStdString(),
                      "Base name for TRAMO/SEATS output series cannot exceed 20 characters.");
        if (c.code == 72)
            EXPECT_EQ(errorSubject().toStdString(), "XB_TRD");
        clearError();
        if (c.code != 0)
            continue;
        EXPECT_TRUE(ok);
        std::string flags;
        // One digit for each saved kind in suffix order, with hat at index 0 and sa at index 3.
        // With RUNTYPE=T the words "hat sa" give 10000000: sa is not saved when SEATS does not
        // run.
        for (int i = 0; i < tramoSavedKinds; ++i)
            flags += o.isSaved(i) ? '1' : '0';
        EXPECT_EQ(flags, c.saved) << c.options.front();
        EXPECT_EQ(o.runType, c.runType) << c.options.front();
    }
    // The orders and the horizon of the record, checked in every run.
    struct OrderCase {
        // A pointer to member lets a single loop change a different field in each case. The upper
        // limits depend on the run type: an ar of 4 gives 1155 with type 2 but passes with type 0,
        // while a negative order is refused with type 0 as well.
        int qzTramoSeatsOptions::*field;
        int value;
        int runType;
        int code;
    } const orders[] = {
        {&qzTramoSeatsOptions::ar, -1, 0, 1153},
        {&qzTramoSeatsOptions::sd, -1, 2, 1153},
        {&qzTramoSeatsOptions::ar, 4, 2, 1155},
        {&qzTramoSeatsOptions::ar, 4, 0, 0},
        {&qzTramoSeatsOptions::sar, 2, 1, 1155},
        {&qzTramoSeatsOptions::sd, 2, 2, 0},
        {&qzTramoSeatsOptions::sd, 3, 2, 1155},
        {&qzTramoSeatsOptions::ma, 3, 2, 0},
        {&qzTramoSeatsOptions::forecastHorizon, -1, 2, 1154},
    };
    for (const OrderCase &c : orders) {
        // Each case changes one field of a fresh copy, so a bad value from one case cannot be what
        // makes the next one fail, and the shared record keeps its orders for the checks after the
        // loop.
        qzTramoSeatsOptions copy = o;
        copy.regList.clear();
        copy.*c.field = c.value;
        copy.runType = c.runType;
        EXPECT_EQ(copy.checkOrders(), c.code == 0) << c.value;
        EXPECT_EQ(errorCode(), c.code) << c.value;
        clearError();
    }
    // The REG text and its data file: the 64 values from the sample's start.
    ASSERT_EQ(o.regList.size(), 0u); // the last case reset the list
    // G3 holds X three times, so nser has to be 3. An ilong of 66 reaches two quarters past the 64
    // of the sample, which the workfile still covers.
    std::vector<vstring> options{vstring("REG=\"iuser=-1 nser=3 ilong=66\""),
                                 vstring("REGNAME=G3")};
    o.baseName = vstring("A");
    ASSERT_TRUE(o.parseOptions(options, current()));
    // One regressor takes two entries: the REG text at index 0 and the path of its data file at
    // index 1. Code that walks this list has to step by two.
    ASSERT_EQ(o.regList.size(), 2u);
    EXPECT_EQ(o.regList[1], (root / "temp" / "tramo" / "qzreg1.dat").string());
    const std::vector<std::string> lines = splitLines(work("tramo/qzreg1.dat"));
    ASSERT_EQ(lines.size(), 66u);
    EXPECT_EQ(lines[0], " 1 1 1");
    // A row holds one observation across the group's members. X counts up from 1 and the sample
    // starts at the workfile's first quarter, so row 66 reads 66 three times.
    EXPECT_EQ(lines[65], " 66 66 66");
}

TEST_F(TramoSession, InputFilesAgainstHandWrittenOnes)
{
    qzTramoSeatsOptions &o = tramoSeatsOptions();
    // A command run: the series block from 1990Q3 with its NA, the OPT text and the REG pair.
    ASSERT_EQ(run("create q 1990:3 1996:4"), 0);
    ASSERT_EQ(run("smpl 1990:3 1994:2"), 0);
    counting("X", 26);
    // Index 4 is 1991Q3, the fifth quarter from 1990Q3 and inside the sample, so the series block
    // has to write a missing value and not just plain numbers.
    seriesNamed("X")->storage()[4] = naValue;
    counting("Z", 26, 100);
    ASSERT_TRUE(o.setUpDirectories());
    o.baseName = vstring("X");
    std::vector<vstring> options{vstring("OPT=\"lam=0,inic=3\""),
                                 vstring("REG=\"iuser=-1 nser=1 ilong=20\""), vstring("REGNAME=Z")};
    ASSERT_TRUE(o.parseOptions(options, current()));
    std::string text;
    ASSERT_TRUE(o.tramoInput(*seriesNamed("X"), current(), text));
    EXPECT_EQ(text, golden("tramo_command_input.txt"));
    // An NA inside a regressor file's values is 38.
    seriesNamed("Z")->storage()[3] = naValue;
    // The regressor's data file is written while the options are parsed, so the missing value
    // stops the run here, before tramoInput is called. Index 3 lies within the 20 values that
    // ilong asks for.
    EXPECT_FALSE(o.parseOptions(options, current()));
    EXPECT_EQ(errorCode(), 38);
    clearError();
    // OPT empty and no REG: the series block only.
    ASSERT_TRUE(o.parseOptions({vstring("SAVE=hat")}, current()));
    ASSERT_TRUE(o.tramoInput(*seriesNamed("X"), current(), text));
    EXPECT_EQ(text, o.seriesBlock(*seriesNamed("X"), current()));
    // The earlier parse stored an OPT text and a REG pair. Finding no $ shows that a new parse
    // drops both and does not carry them into the next command's input.
    EXPECT_EQ(text.find('$'), std::string::npos);
    // An annual series starts at period 1.
    ASSERT_EQ(run("create a 1950 2000"), 0);
    counting("Y", 51);
    // The second line of the block gives the number of values, the starting year, the starting
    // period and the periods per year: 51 values from 1950 to 2000, period 1, one a year.
    EXPECT_EQ(splitLines(o.seriesBlock(*seriesNamed("Y"), current()))[1], "51 1950 1 1");

    // The record's defaults on a monthly series.
    ASSERT_EQ(run("create m 1990:01 1993:12"), 0);
    ASSERT_EQ(run("smpl 1990:01 1992:12"), 0);
    counting("X", 48);
    counting("Z", 48, 200);
    ASSERT_EQ(run("group G X Z X"), 0);
    ASSERT_TRUE(o.setUpDirectories());
    qzTramoSeatsOptions defaults;
    // Copying a default record over the live one also empties its folder paths, so
    // setUpDirectories has to run again before anything builds a path from them.
    o = defaults;
    ASSERT_TRUE(o.setUpDirectories());
    ASSERT_TRUE(o.inputNamelist(current(), text));
    EXPECT_EQ(text,
              "$INPUT mq=12,lam=-1,npred=8,inic=3,idif=3,iatip=0,ieast=0,itrad=0,seats=2,$\n");
    // Regressors, a holiday series, outliers: the sheet's lists.
    o.forecastHorizon = 2;
    o.easter = 2;
    o.tradingDays = 3;
    o.tradingDaysIfSignificant = true;
    o.regressorEntries = {"Z(regeff=cyc)", "G(regeff=add)"};
    o.useHolidaySeries = true;
    o.holidaySeries = "X";
    o.outlierEntries = {"ao=1990.1, regeff=cyc", "ls=1990.03, regeff=add"};
    ASSERT_TRUE(o.tramoInput(*seriesNamed("X"), current(), text));
    EXPECT_EQ(text, golden("tramo_dialog_input.txt"));
    const std::vector<std::string> group = splitLines(work("tramo/qzreg2.dat"));
    ASSERT_EQ(group.size(), 38u);
    // The columns follow the group's order X, Z, X. In row 38, X is 38 and Z, which starts at 200,
    // is 200 + 37 = 237.
    EXPECT_EQ(group[37], " 38 237 38");
    // A holiday series with an empty regressor list still writes its block.
    o.regressorEntries.clear();
    o.outlierEntries.clear();
    o.tradingDays = 1;
    o.tradingDaysIfSignificant = false;
    ASSERT_TRUE(o.inputNamelist(current(), text));
    // Easter and the horizon are still 2 from the block above. The holiday series turns ieast to
    // -1 and alone makes ireg 1, and its own $REG line carries iuser=-2 with the length 36 + 2 =
    // 38.
    EXPECT_EQ(
        splitLines(text)[0],
        "$INPUT mq=12,lam=-1,npred=2,inic=3,idif=3,iatip=0,ieast=-1,itrad=1,seats=2,ireg=1,$");
    EXPECT_EQ(splitLines(text)[1], "$REG iuser=-2, nser=1, ilong=38$");
    // A holiday series without a trading-day effect is refused.
    o.tradingDays = 0;
    EXPECT_FALSE(o.inputNamelist(current(), text));
    EXPECT_EQ(errorCode(), errMessageInSubject);
    EXPECT_EQ(errorSubject().toStdString(),
              "Holiday option must be used with trading day adjustment option");
    clearError();
}

TEST_F(TramoSession, TableFilesIntoSeries)
{
    ASSERT_EQ(run("create q 1990 1994"), 0);
    // The sample ends four quarters before the workfile does. Forecast tables therefore have
    // observations 16 to 19 to fill, and the starting value 7 shows which observations a read left
    // alone.
    ASSERT_EQ(run("smpl 1990:1 1993:4"), 0);
    makeSeries("T", std::vector<double>(20, 7));
    qzTramoSeatsOptions &o = tramoSeatsOptions();
    ASSERT_TRUE(o.setUpDirectories());
    const std::string temp = o.tempDirectory;
    // The stream is a temporary, so the file is flushed and closed when the statement ends and is
    // complete before the reader opens it.
    const auto write = [&](const char *relative, const std::string &text) {
        std::ofstream(root / "temp" / relative) << text;
    };
    std::vector<std::string> header;
    series &t = *seriesNamed("T");
    // A .T5 of count 17, flag 0: skip 9 numbers, 8 rows of one; the workfile keeps 4.
    std::string body = "17\nb\n0\nd\ne\nf\n";
    for (int i = 0; i < 9; ++i)
        body += " -5";
    for (int k = 1; k <= 8; ++k)
        body += " " + std::to_string(k);
    write("seats/graph/forecast/FSAFIN.T5", body);
    EXPECT_EQ(readTramoSeatsTable(false, 107, temp, current(), header, t, false), 0);
    ASSERT_EQ(header.size(), 6u);
    EXPECT_EQ(header[0], "17");
    // The eight forecasts start right after the sample, at observation 16; the last four have no
    // place in the workfile and are dropped. Observation 15 keeps its 7, and a wrong skip would
    // have let one of the -5 fillers through.
    EXPECT_EQ(values("T", 15, 5), (std::vector<double>{7, 1, 2, 3, 4}));
    // Flag 1: skip 27 numbers, rows of three, the last of each the value.
    body = "17\nb\n1\nd\ne\nf\n";
    for (int i = 0; i < 27; ++i)
        body += " -5";
    for (int k = 1; k <= 8; ++k)
        body += " 0 0 " + std::to_string(10 * k);
    write("seats/graph/forecast/fsafin.t5", body);
    // The table is now under a lower-case name. The upper-case file has to go, or the reader could
    // still find the old one; the read that follows shows that either spelling is accepted.
    fs::remove(root / "temp/seats/graph/forecast/FSAFIN.T5");
    EXPECT_EQ(readTramoSeatsTable(false, 107, temp, current(), header, t, false), 0);
    EXPECT_EQ(values("T", 16, 4), (std::vector<double>{10, 20, 30, 40}));
    // A TRAMO .T6 of 8: skip 27 numbers, 8 rows of three.
    body = "8\nb\nc\nd\ne\nf\n";
    for (int i = 0; i < 27; ++i)
        body += " -5";
    for (int k = 1; k <= 8; ++k)
        body += " 9 9 " + std::to_string(100 + k);
    write("tramo/graph/forecast/pred.t6", body);
    EXPECT_EQ(readTramoSeatsTable(true, 1, temp, current(), header, t, false), 0);
    EXPECT_EQ(values("T", 16, 4), (std::vector<double>{101, 102, 103, 104}));
    // A .T short of the sample: 49 naming the file; the labels as Auto Label says.
    body = "16\nb\nc\nd\ne\nf\n";
    for (int k = 1; k <= 15; ++k)
        body += " " + std::to_string(k);
    write("tramo/graph/series/XLIN.T", body);
    // The sample has 16 quarters and the file only 15 values, so the read fails and does not fill
    // part of the sample without notice.
    EXPECT_EQ(readTramoSeatsTable(true, 14, temp, current(), header, t, true), 49);
    EXPECT_EQ(errorSubject().toStdString(), (root / "temp/tramo/graph/series/XLIN.T").string());
    clearError();
    write("tramo/graph/series/XLIN.T", body + " 16\n");
    t.setLabelField(labelSource, vstring("kept"));
    // Labels are written only when the caller asks for them and Auto Label is on. The caller asks
    // in both of the next reads, so the setting alone decides whether "kept" survives.
    zolvinIni().autoLabel = false;
    EXPECT_EQ(readTramoSeatsTable(true, 14, temp, current(), header, t, true), 0);
    EXPECT_EQ(t.labelField(labelSource).toStdString(), "kept");
    zolvinIni().autoLabel = true;
    EXPECT_EQ(readTramoSeatsTable(true, 14, temp, current(), header, t, true), 0);
    EXPECT_EQ(t.labelField(labelSource).toStdString(), "TRAMO output file XLIN.T");
    EXPECT_EQ(t.labelField(labelDisplayName).toStdString(), "Linearized series");
    EXPECT_EQ(values("T", 0, 2), (std::vector<double>{1, 2}));
    EXPECT_EQ(values("T", 15, 1), (std::vector<double>{16}));
    // A missing file is no error and leaves the series.
    EXPECT_EQ(readTramoSeatsTable(false, 46, temp, current(), header, t, true), 0);
    EXPECT_FALSE(errorPending());
}

// Autocorrelation (.T2), spectrum (.T3) and filter (.T4, .T4F) tables: their header lines (six,
// or five for .T3 and .T4F) are read and kept, their bodies are not read into a series (500);
// one short of its header lines is 49. Indexes without a table and patterns are refused.
TEST_F(TramoSession, TablesThatAreNotSeries)
{
    ASSERT_EQ(run("create q 1990 1994"), 0);
    makeSeries("T", std::vector<double>(20, 7));
    qzTramoSeatsOptions &o = tramoSeatsOptions();
    ASSERT_TRUE(o.setUpDirectories());
    const std::string temp = o.tempDirectory;
    series &t = *seriesNamed("T");
    const std::string sixLines = "h1\nh2\nh3\nh4\nh5\nh6\n 1 2 3 4 5 6 7 8\n";
    struct Case {
        bool tramo;
        int index;
        const char *file; // under the temporary folder; null: none written
        std::string text;
        // The code the reader returns. -1 stands for a SEATS index that has no table: no error is
        // set, so the test expects errorCode() to be 0 there.
        int code;
        const char *subject;
        // How many header lines must come back; 0 means that the header is not looked at in this
        // case.
        std::size_t headerLines;
    };
    // The case table keeps bare pointers into this string and the next one, so both have to live
    // as long as the loop that reads them.
    const std::string spectra = (root / "temp/seats/graph/spectra/spectsa.t3").string();
    const std::string unknownExtension =
        "unknown data file extension in " + (root / "temp/seats/output/noserie.out").string();
    const Case cases[] = {
        {true, 4, "tramo/graph/acf/auto.t2", sixLines, 500, "not yet implemented!\n", 6},
        {false, 53, "seats/graph/acf/AUTORES.T2", sixLines, 500, "not yet implemented!\n", 6},
        {false, 71, "seats/graph/spectra/spectsa.t3", sixLines, 500, "not yet implemented!\n", 5},
        {false, 81, "seats/graph/filters/filtadj.t4", sixLines, 500, "not yet implemented!\n", 6},
        {false, 82, "seats/graph/filters/filtfadj.t4f", sixLines, 500, "not yet implemented!\n", 5},
        {false, 71, "seats/graph/spectra/spectsa.t3", "h1\nh2\nh3\nh4\n", 49, spectra.c_str(), 0},
        {false, 71, "seats/graph/spectra/spectsa.t3", "h1\nh2\nh3\nh4\nh5\n", 500,
         "not yet implemented!\n", 5},
        {false, 1, "seats/output/noserie.out", sixLines, 500, unknownExtension.c_str(), 0},
        {true, 19, nullptr, "", 500, "cannot read multiple files!", 0},
        {true, 3, nullptr, "", 500, "unknown output data file!", 0},
        {true, 0, nullptr, "", 500, "unknown output data file!", 0},
        {false, 51, nullptr, "", -1, "", 0},
        {false, 0, nullptr, "", -1, "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.file ? c.file : "no file") + " " + std::to_string(c.index));
        if (c.file)
            std::ofstream(root / "temp" / c.file) << c.text;
        // Starts with a leftover line to show that the reader replaces the list. If it appended,
        // both the count and the first line would be wrong.
        std::vector<std::string> header = {"stale"};
        EXPECT_EQ(readTramoSeatsTable(c.tramo, c.index, temp, current(), header, t, true), c.code);
        EXPECT_EQ(errorCode(), c.code < 0 ? 0 : c.code);
        EXPECT_EQ(errorSubject().toStdString(), c.subject);
        clearError();
        if (c.headerLines > 0) {
            ASSERT_EQ(header.size(), c.headerLines);
            EXPECT_EQ(header.front(), "h1");
            EXPECT_EQ(header.back(), "h" + std::to_string(c.headerLines));
        }
        // The series stays at 7 in each of these cases, so a table that cannot be read does not
        // leave it half changed.
        EXPECT_EQ(values("T", 0, 3), (std::vector<double>{7, 7, 7}));
        if (c.file)
            fs::remove(root / "temp" / c.file);
    }
}

TEST_F(TramoSession, RunsWithTheStandIns)
{
    airWorkfile();
    ASSERT_EQ(run("smpl 1949:01 1960:12"), 0);
    // SEAS's multiplicative adjustment as the reference of the stand-in's ratio method.
    ASSERT_EQ(seas("AIR", {"M"}, "AIR_SEAS AIR_F"), 0);
    ASSERT_EQ(tramo("AIR", {"opt=\"seats=2\"", "save=\"sa hat\""}, "xb"), 0) << lastError;
    const std::string text = listing();
    EXPECT_EQ(text.find("TRAMO stand-in"), 0u);
    EXPECT_NE(text.find("SEATS stand-in", text.find("TRAMO stand-in")), std::string::npos);
    // The sample is the first 144 months. SEAS ran on the same sample with the multiplicative
    // method, so the saved series must agree with its result up to rounding.
    expectRelative(values("XB_SA", 0, 144), values("AIR_SEAS", 0, 144), 1e-10, "XB_SA");
    // The forecasts: the same month a year before, over the workfile's six months left.
    const std::vector<double> air = values("AIR", 132, 6);
    EXPECT_EQ(values("XB_HAT", 144, 6), air);
    const std::vector<double> factors = values("AIR_F", 144, 6);
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(values("XB_SA", 144 + k, 1)[0], air[k] / factors[k], 1e-10 * air[k]);
    EXPECT_EQ(seriesNamed("XB_SA")->labelField(labelDisplayName).toStdString(),
              zolvinIni().autoLabel ? "Final seasonally adjusted series" : "");
    // The group of the saved series holds them in suffix order, whatever the words' order.
    {
        // The run leaves its base name and save flags in the record and its tables on disk, so the
        // group can be built once more from them. It is freed at the end of the block, before the
        // next run.
        const std::unique_ptr<series_list> group = tramoSavedSeries(tramoSeatsOptions(), current());
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(group->count(), 2);
        EXPECT_EQ(group->getMember(0), seriesNamed("XB_HAT"));
        EXPECT_EQ(group->getMember(1), seriesNamed("XB_SA"));
    }

    // SEATS writing only NOSERIE.OUT: that is its listing, and no earlier SAFIN.T is read.
    ::setenv("SEATS_STANDIN_MODE", "noserie", 1);
    // Filling the series with 3 makes a stale read visible: had the table of the previous run been
    // picked up, the first value would no longer be 3.
    makeSeries("XB_SA", std::vector<double>(150, 3));
    ASSERT_EQ(tramo("AIR", {"opt=\"seats=2\"", "save=sa"}, "xb"), 0);
    EXPECT_NE(listing().find("no series adjusted"), std::string::npos);
    EXPECT_EQ(values("XB_SA", 0, 1)[0], 3);
    ::unsetenv("SEATS_STANDIN_MODE");

    // Type 1 with _POL: SEATS alone, _POL made but not read.
    ASSERT_EQ(tramo("AIR", {"runtype=s", "save=pol"}, "yb"), 0);
    // The series is created for the requested word but gets no data, so it holds NA from its first
    // observation.
    EXPECT_TRUE(isNA(values("YB_POL", 0, 1)[0]));
    EXPECT_EQ(listing().find("SEATS stand-in"), 0u);

    // A program with no options: no $INPUT line, TRAMO then writes no seats.itr: 9 naming it.
    programState().programRunning = true;
    EXPECT_EQ(tramo("AIR", {}, "zb"), 9);
    EXPECT_EQ(work("tramo/serie").find('$'), std::string::npos);
    EXPECT_EQ(seriesNamed("ZB_HAT"), nullptr);
    programState().programRunning = false;

    // A missing program: 9 before any input file exists.
    fs::remove(root / "programs" / "SEATS");
    EXPECT_EQ(tramo("AIR", {"opt=\"seats=2\""}, "xb"), 9);
    // Earlier runs in this test wrote this file too, so its absence also shows that a run refused
    // for a missing program leaves no old input behind.
    EXPECT_FALSE(fs::exists(root / "temp/tramo/serie"));
}

TEST_F(TramoSession, TheRecordWithoutOptionsAndTheFolders)
{
    airWorkfile();
    ASSERT_EQ(run("smpl 1949:01 1960:12"), 0);
    qzTramoSeatsOptions &o = tramoSeatsOptions();
    // A default record has no last series, so AIR counts as a new one and the outlier entered next
    // has to be dropped by the run.
    o = qzTramoSeatsOptions();
    o.outlierEntries = {"ao=1950.01, regeff=add"};
    // Index 3 is the sa suffix. Setting the flag directly takes the place of a SAVE word, since
    // this run is given no options.
    o.saveFlags[3] = true;
    // Interactive, no options: the record's namelist, its outliers dropped for a new series.
    ASSERT_EQ(tramo("AIR", {}, "xb"), 0) << lastError;
    EXPECT_TRUE(o.outlierEntries.empty());
    EXPECT_FALSE(o.optionsGiven);
    EXPECT_NE(work("tramo/serie")
                  .find("$INPUT mq=12,lam=-1,npred=8,inic=3,idif=3,iatip=0,"
                        "ieast=0,itrad=0,seats=2,$"),
              std::string::npos);
    EXPECT_FALSE(isNA(values("XB_SA", 0, 1)[0]));
    // A holiday series that is not a series of the workfile.
    o.useHolidaySeries = true;
    o.holidaySeries = "nothere";
    EXPECT_EQ(tramo("AIR", {}, "xb"), errMessageInSubject);
    // The name was entered in lower case and is reported in upper case. This refusal and the next
    // one share the same code, so only the text tells them apart.
    EXPECT_EQ(lastError, "User holiday series NOTHERE does not exist or is not a series in the "
                         "current workfile ");
    // Work folders refused on an unmapped server path.
    zolvinIni().tempPath = vstring("\\\\server\\share");
    EXPECT_EQ(tramo("AIR", {"save=sa"}, "xb"), errMessageInSubject);
    EXPECT_EQ(lastError, "Cannot run TRAMO/SEATS from a server which has not been mapped to a "
                         "drive letter. ");
}

TEST_F(TramoSession, ALongTemporaryPathIsPassedWhole)
{
    // Past 165 characters the paths handed to the programs are longer than 180: passed whole.
    const fs::path deep = root / "temp" / std::string(100, 'a') / std::string(100, 'b');
    // The two nested folders add more than 200 characters to the path, while each single name
    // stays at 100, within the usual limit for one file name.
    fs::create_directories(deep);
    zolvinIni().tempPath = vstring(deep.c_str());
    airWorkfile();
    ASSERT_EQ(run("smpl 1949:01 1960:12"), 0);
    ASSERT_EQ(tramo("AIR", {"opt=\"seats=2\"", "save=sa"}, "xb"), 0) << lastError;
    // Checks the test's own setup: with a shorter path, the run would pass without having tried
    // the long one.
    EXPECT_GT((deep / "tramo" / "seats.itr").string().size(), 180u);
    EXPECT_TRUE(fs::exists(deep / "seats" / "serie2"));
    EXPECT_FALSE(isNA(values("XB_SA", 143, 1)[0]));
}

TEST_F(TramoSession, ABreakEndsTheRun)
{
    airWorkfile();
    ::setenv("TRAMO_STANDIN_MODE", "hang", 1);
    // The run blocks this thread while the TRAMO program hangs, so the break has to come from a
    // second thread. The 300 ms give the program time to start first.
    std::thread breaker([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        platform::requestBreak();
    });
    // EXPECT and not ASSERT: an early return here would destroy a thread that has not been joined,
    // and that ends the whole test process.
    EXPECT_EQ(tramo("AIR", {"opt=\"seats=2\"", "save=sa"}, "xb"), 1);
    // Joining first makes sure that the request has been made before the next line takes it.
    // Otherwise, after a run that ended early, a late break could hit a later test.
    breaker.join();
    (void)platform::takeBreakRequest();
}

} // namespace
} // namespace zolvin
