// foreign_transfer_test.cpp: READ and WRITE of text files into and out of groups and matrices
// over real workfiles and files: targets, names, arguments, reports, progress, failures.
#include "foreign/foreign_transfer.h"

#include "command/read_write_command.h"
#include "command/testing/installed_services.h"
#include "core/app/shell_services.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/na.h"
#include "foreign/ascii_file.h"
#include "foreign/transfer_arguments.h"
#include "numeric/matrix/matrix.h"
#include "platform/fs/file_system_calls.h"
#include "platform/testing/test_files.h"
#include "platform/ui/status_listener.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "series/series_list.h"
#include "workfile/store/memory_spec.h"
#include "workfile/store/store_hooks.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

namespace fs = std::filesystem;

vstring workingFolder()
{
    return zolvinIni().currentFolder;
}

// The status texts shown, for the progress tests.
std::vector<std::string> &statusTexts()
{
    static std::vector<std::string> texts;
    return texts;
}

// READ and WRITE in a batch session over a fresh folder that is the default directory.
class ForeignTransfer : public ::testing::Test {
protected:
    void SetUp() override
    {
        command_testing::installCommandSession();
        installReadWriteCommand();
        installForeignServices();
        folder = fs::temp_directory_path() /
                 ("zolvin-foreign-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        savedFolder = zolvinIni().currentFolder;
        zolvinIni().currentFolder = vstring(std::string_view(folder.string()));
        storeHooks().defaultDirectory = workingFolder;
        statusTexts().clear();
    }
    void TearDown() override
    {
        platform::installStatusListener(nullptr);
        installForeignFileHook(nullptr);
        storeHooks().defaultDirectory = nullptr;
        zolvinIni().currentFolder = savedFolder;
        command_testing::uninstallCommandSession();
        clearError();
        fs::remove_all(folder);
    }

    static bool run(const char *text) { return executeCommandText(vstring(text)); }
    void writeFile(const char *name, const std::string &bytes) const
    {
        file_testing::writeFileText(folder / name, bytes);
    }
    std::string readFile(const char *name) const { return file_testing::fileText(folder / name); }
    // READ or WRITE through a temporary group; the error code it left (cleared).
    static int transfer(bool isWrite, const char *text, std::initializer_list<const char *> typed)
    {
        vstring options[20];
        int slot = 0;
        for (const char *option : typed)
            options[slot++] = option;
        series_list group(defaultGroupRoom);
        group.foreignFileIO(isWrite, vstring(text), options);
        const int code = errorCode();
        if (code == 0 && !isWrite)
            group.markMembersModified();
        clearError();
        return code;
    }
    static series *seriesNamed(const char *name)
    {
        return dynamic_cast<series *>(currentWorkfile()->findObject(vstring(name), 0, false));
    }
    // The series' values as text: %g, NA for NA, blank-separated.
    static std::string valuesOf(const char *name)
    {
        series *s = seriesNamed(name);
        if (!s)
            return "none";
        std::string text;
        for (int obs = 0; obs < currentWorkfile()->obsCount(); ++obs) {
            const double value = *s->elementAddress(0, obs);
            char number[32];
            std::snprintf(number, sizeof number, "%g", value);
            text += (text.empty() ? "" : " ") + (std::isfinite(value) ? std::string(number) : "NA");
        }
        return text;
    }

    fs::path folder;
    vstring savedFolder;
};

TEST_F(ForeignTransfer, WriteThenReadGivesEveryDoubleBackBitForBit)
{
    ASSERT_TRUE(run("CREATE U 6"));
    ASSERT_TRUE(run("GENR X = NA"));
    ASSERT_TRUE(run("GENR Y = NA"));
    const double values[6] = {0.1, 0.1 + 0.2, 1.0 / 3.0, std::ldexp(1.0, -1074), -0.0, 1e20};
    for (int obs = 0; obs < 6; ++obs) {
        *seriesNamed("X")->elementAddress(0, obs) = values[obs];
        *seriesNamed("Y")->elementAddress(0, obs) = obs == 2 ? naValue : -values[obs];
    }
    ASSERT_EQ(transfer(true, "out.csv X Y", {"D=C"}), 0);
    EXPECT_EQ(readFile("out.csv"), "X,Y\n"
                                   "0.1,-0.1\n"
                                   "0.30000000000000004,-0.30000000000000004\n"
                                   "0.3333333333333333,NA\n"
                                   "4.94065645841e-324,-4.94065645841e-324\n"
                                   "-0,0\n"
                                   "1e+20,-1e+20\n");
    ASSERT_TRUE(run("CREATE U 6"));
    ASSERT_EQ(transfer(false, "out.csv 2", {}), 0);
    for (int obs = 0; obs < 6; ++obs) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*seriesNamed("X")->elementAddress(0, obs)),
                  std::bit_cast<std::uint64_t>(values[obs]));
    }
    EXPECT_EQ(valuesOf("Y"), "-0.1 -0.3 NA -4.94066e-324 0 -1e+20");
}

TEST_F(ForeignTransfer, CountsNamesAndSamplePlaceTheColumns)
{
    ASSERT_TRUE(run("CREATE U 5"));
    ASSERT_TRUE(run("GENR SER02 = 7"));
    // Without names: SER01, SER03, SER04 past the taken name.
    writeFile("plain.txt", "1 2 3\n4 5 6\n");
    ASSERT_EQ(transfer(false, "plain.txt 3", {}), 0);
    EXPECT_EQ(valuesOf("SER01"), "1 4 NA NA NA");
    EXPECT_EQ(valuesOf("SER02"), "7 7 7 7 7");
    EXPECT_EQ(valuesOf("SER03"), "2 5 NA NA NA");
    EXPECT_EQ(valuesOf("SER04"), "3 6 NA NA NA");
    // A names line naming an existing series swaps it in (its sample values
    // NA first); a name given twice leaves the second column its made-up name.
    ASSERT_TRUE(run("GENR X = 9"));
    writeFile("named.csv", "x,new,x\n1,2,3\n");
    ASSERT_EQ(transfer(false, "named.csv 3", {}), 0);
    EXPECT_EQ(valuesOf("X"), "1 NA NA NA NA");
    EXPECT_EQ(valuesOf("NEW"), "2 NA NA NA NA");
    EXPECT_EQ(valuesOf("SER05"), "3 NA NA NA NA");
    // Series in rows: the second name comes after the first row's data, and
    // the series it swaps in is cleared all the same.
    ASSERT_TRUE(run("GENR Y = 9"));
    writeFile("rows.txt", "N1,1,2\nY,3,4\n");
    ASSERT_EQ(transfer(false, "rows.txt 2", {"T", "NAMES"}), 0);
    EXPECT_EQ(valuesOf("N1"), "1 2 NA NA NA");
    EXPECT_EQ(valuesOf("Y"), "3 4 NA NA NA");
    // Rows past the sample are ignored; observations outside keep their values.
    ASSERT_TRUE(run("SMPL 2 3"));
    writeFile("rows.csv", "X\n10\n20\n30\n40\n");
    ASSERT_EQ(transfer(false, "rows.csv X", {"NAMES"}), 0);
    EXPECT_EQ(valuesOf("X"), "1 10 20 NA NA");
    // SKIPROW=2: the names are looked for on the third line.
    writeFile("skip.csv", "junk\nmore junk\nZ\n5\n");
    ASSERT_EQ(transfer(false, "skip.csv 1", {"SKIPROW=2"}), 0);
    EXPECT_EQ(valuesOf("Z"), "NA 5 NA NA NA");
}

TEST_F(ForeignTransfer, PlainNumbersGoStraightIntoTheColumns)
{
    // Plain numbers of a rectangular read go straight into the members'
    // columns, the other items through the full rule and the target's
    // slots. Every item must land where the slots put it: items and line
    // ends falling across the 16,384-byte buffer's edges, every line end,
    // blanks, quotes, NA, empty, text and trailing items, over a sample with
    // and without gaps (with gaps the members have no columns).
    struct Item {
        const char *text;
        double value; // NA: stays NA (text, empty, NA)
    };
    const Item items[] = {{"1.25", 1.25},  {"-3", -3},     {" 4 ", 4},    {"\"5\"", 5},
                          {"NA", naValue}, {"1e3", 1000},  {"", naValue}, {"0.1", 0.1},
                          {"-.5", -0.5},   {"x7", naValue}};
    const char *ends[] = {"\n", "\r\n", "\r", ",\n", ",\r\n"};
    const int rows = 3000;
    const auto itemAt = [&items](int row, int column) {
        return items[(row * 7 + column * 3) % 10];
    };
    std::string file = "X,Y,Z\n";
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < 3; ++column)
            file += std::string(column ? "," : "") + itemAt(row, column).text;
        file += ends[row % 5];
    }
    writeFile("mixed.csv", file);
    ASSERT_TRUE(run("CREATE U 3200"));
    const char *names[] = {"X", "Y", "Z"};
    for (const char *smpl : {"SMPL @ALL", "SMPL 2 1000 1201 2990"}) {
        SCOPED_TRACE(smpl);
        ASSERT_TRUE(run("SMPL @ALL"));
        for (const char *name : names)
            ASSERT_TRUE(run(("GENR " + std::string(name) + " = 9").c_str()));
        ASSERT_TRUE(run(smpl));
        ASSERT_EQ(transfer(false, "mixed.csv X Y Z", {"NAMES"}), 0);
        // Row r of the file is the r-th included observation.
        std::vector<int> rowOfObs(3200, -1);
        int row = 0;
        for (int obs = 0; obs < 3200 && row < rows; ++obs)
            if (std::string(smpl) == "SMPL @ALL" || (obs >= 1 && obs < 1000) ||
                (obs >= 1200 && obs < 2990))
                rowOfObs[obs] = row++;
        for (int column = 0; column < 3; ++column)
            for (int obs = 0; obs < 3200; ++obs) {
                const double want =
                    rowOfObs[obs] < 0
                        ? (std::string(smpl) == "SMPL @ALL" && obs >= rows ? naValue : 9)
                        : itemAt(rowOfObs[obs], column).value;
                const double got = *seriesNamed(names[column])->elementAddress(0, obs);
                ASSERT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want))
                    << names[column] << " observation " << obs + 1;
            }
    }
}

TEST_F(ForeignTransfer, AFileWithoutDataChangesNothing)
{
    ASSERT_TRUE(run("CREATE U 3"));
    ASSERT_TRUE(run("GENR X = 4"));
    writeFile("empty.txt", "");
    EXPECT_EQ(transfer(false, "empty.txt X", {}), 49);
    EXPECT_EQ(valuesOf("X"), "4 4 4");
    // A count read of a file without numbers leaves no series behind.
    writeFile("names.csv", "A,B\n");
    EXPECT_EQ(transfer(false, "names.csv 2", {}), 49);
    EXPECT_EQ(valuesOf("A"), "none");
    EXPECT_EQ(valuesOf("SER01"), "none");
    // A workbook under a text name.
    writeFile("book.csv", std::string("PK\3\4\0\0", 6));
    EXPECT_EQ(transfer(false, "book.csv X", {}), 616);
    EXPECT_EQ(valuesOf("X"), "4 4 4");
}

// A names line of quoted names whose first is empty, quoted row names and
// texts among the numbers (as R's write.csv writes a data frame): read from a
// count with and without DROPSTRINGS, the names line names the series and
// every number stays in its series at its observation, by observation and
// by series alike; each column of texts becomes an all-NA series, which the
// status line names.
TEST_F(ForeignTransfer, DropStringsMovesNoValueAndKeepsTheNamesLine)
{
    const struct {
        const char *file;
        const char *option; // the orientation, or "" for by observation
    } cases[] = {
        {"\"\",\"x\",\"g\",\"y\"\n\"1\",1.5,\"a\",2\n\"2\",2.5,\"b\",NA\n\"3\",3.5,\"c\",4\n", ""},
        {"\"\",\"1\",\"2\",\"3\"\n\"x\",1.5,2.5,3.5\n\"g\",\"a\",\"b\",\"c\"\n\"y\",2,NA,4\n", "T"},
    };
    platform::installStatusListener([](const std::string &next) {
        if (next.rfind("No number", 0) == 0)
            statusTexts().push_back(next);
    });
    for (const auto &c : cases) {
        for (const char *drop : {"", "DROPSTRINGS"}) {
            SCOPED_TRACE(std::string(c.option) + " " + drop);
            ASSERT_TRUE(run("CREATE U 3"));
            writeFile("r.csv", c.file);
            statusTexts().clear();
            ASSERT_EQ(transfer(false, "r.csv 4", {c.option, drop}), 0);
            EXPECT_EQ(valuesOf("VAR01"), "1 2 3");
            EXPECT_EQ(valuesOf("X"), "1.5 2.5 3.5");
            EXPECT_EQ(valuesOf("G"), "NA NA NA");
            EXPECT_EQ(valuesOf("Y"), "2 NA 4");
            EXPECT_EQ(statusTexts(),
                      std::vector<std::string>{"No number in the file for G: all NA"});
        }
    }
}

// What a read leaves out or changes is told on the status line, in one text: the rows of the
// file past the target's last row, the series that received no number, the names of the names
// line that had to be made legal (letter case is no change; R's empty first name is none).
TEST_F(ForeignTransfer, TheStatusLineTellsWhatTheReadLeftOutOrRenamed)
{
    const struct {
        const char *file;
        const char *command;
        const char *option;
        const char *status; // the one status text the read leaves, "" for none
    } cases[] = {
        {"1\n2\n3\n", "r.csv X", "", ""},
        {"1\n2\n3\n4\n5\n", "r.csv X", "",
         "2 rows of the file were not read: the sample holds 3 observations"},
        {"1,2\n3,4\n5,6\n7,8\n", "r.csv X Y", "",
         "1 row of the file was not read: the sample holds 3 observations"},
        // A row past the end whose only number lies in a column the read does not take
        // loses nothing.
        {"1,2\n3,4\n5,6\n,,8\n", "r.csv X Y", "", ""},
        {"1,2,3,4,5\n6,7,8,9,10\n", "r.csv X Y", "T",
         "2 columns of the file were not read: the sample holds 3 observations"},
        {"\"\",\"x\",\"gnp.r\",\"Gdp\"\n\"1\",1,2,3\n\"2\",4,5,6\n\"3\",7,8,9\n", "r.csv 4", "",
         "Renamed gnp.r as GNP_R01"},
        {"\"\",\"gnp.r\",\"g\",\"wg.n\"\n\"1\",1,\"a\",2\n\"2\",3,\"b\",4\n\"3\",5,\"c\",6\n"
         "\"4\",7,\"d\",8\n",
         "r.csv 4", "",
         "1 row of the file was not read: the sample holds 3 observations; No number in the file "
         "for G: all NA; Renamed gnp.r as GNP_R01, wg.n as WG_N01"},
    };
    platform::installStatusListener([](const std::string &next) {
        if (!next.empty() && next.rfind("Reading file", 0) != 0 && next.rfind("Setting up", 0) != 0)
            statusTexts().push_back(next);
    });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(run("CREATE U 3"));
        writeFile("r.csv", c.file);
        statusTexts().clear();
        ASSERT_EQ(transfer(false, c.command, {c.option}), 0);
        EXPECT_EQ(statusTexts(),
                  *c.status ? std::vector<std::string>{c.status} : std::vector<std::string>{});
    }
    // A matrix: the rows past its last.
    writeFile("m.csv", "1\n2\n3\n");
    Matrix two(1, 2);
    statusTexts().clear();
    two.foreignFileIO(false, "m.csv", nullptr);
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(*two.elementAddress(0, 1), 2);
    EXPECT_EQ(statusTexts(),
              std::vector<std::string>{"1 row of the file was not read: the matrix has 2 rows"});
}

// An option that empties the NA code leaves the arguments incomplete: in
// batch use error 80, and the series keeps its values (no file is written).
TEST_F(ForeignTransfer, AnEmptyNACodeIsIncompleteAndChangesNothing)
{
    ASSERT_TRUE(run("CREATE U 3"));
    ASSERT_TRUE(run("GENR KEEP = 7"));
    writeFile("f.csv", "KEEP\n1\n2\n3\n");
    EXPECT_EQ(transfer(false, "f.csv KEEP", {"NA="}), 80);
    EXPECT_EQ(valuesOf("KEEP"), "7 7 7");
    EXPECT_EQ(transfer(true, "out.csv KEEP", {"NA="}), 80);
    EXPECT_FALSE(fs::exists(folder / "out.csv"));
    EXPECT_EQ(transfer(false, "f.csv KEEP", {"NA=-99"}), 0);
    EXPECT_EQ(valuesOf("KEEP"), "1 2 3");
}

// A count beyond what the file can fill (one item per series, the file's
// bytes plus one at most) fails before any series is made; up to the bound
// the series the file leaves empty are made all NA.
TEST_F(ForeignTransfer, ACountBeyondTheFileFailsBeforeAnySeriesIsMade)
{
    ASSERT_TRUE(run("CREATE U 2"));
    writeFile("f.csv", "A,B\n1,2\n"); // 8 bytes: at most 9 series
    for (const char *count : {"10", "1000000000", "99999999999999999999"}) {
        SCOPED_TRACE(count);
        EXPECT_EQ(transfer(false, (std::string("f.csv ") + count).c_str(), {}), 3);
        EXPECT_EQ(valuesOf("A"), "none");
        EXPECT_EQ(valuesOf("SER01"), "none");
    }
    EXPECT_EQ(transfer(false, "f.csv 9", {}), 0);
    EXPECT_EQ(valuesOf("A"), "1 NA");
    EXPECT_EQ(valuesOf("SER07"), "NA NA");
    EXPECT_EQ(valuesOf("SER08"), "none");
}

// Making the series of a count runs the busy pump: a break stops it with
// error 1 after the first block of series.
TEST_F(ForeignTransfer, MakingTheSeriesOfACountStopsAtABreak)
{
    ASSERT_TRUE(run("CREATE U 2"));
    series_list group(defaultGroupRoom);
    platform::requestBreak();
    group.appendEmptySeries(100000);
    EXPECT_EQ(errorCode(), 1);
    EXPECT_EQ(group.count(), 499);
    clearError();
}

TEST_F(ForeignTransfer, ArgumentErrors)
{
    ASSERT_TRUE(run("CREATE U 3"));
    writeFile("data.txt", "1\n");
    EXPECT_EQ(transfer(false, "data.txt X", {"NAMES", "LABEL=2"}), 276);
    EXPECT_EQ(transfer(false, "data.txt X", {"SKIPROW=-1"}), 267);
    EXPECT_EQ(transfer(false, "", {}), 142);
    EXPECT_EQ(transfer(false, "data.txt", {}), 80); // nothing to read into, and no dialog
    vstring options[20];
    options[0] = "NAMES";
    Matrix m(2, 2);
    m.foreignFileIO(false, "data.txt", options);
    EXPECT_EQ(errorCode(), 277);
    clearError();
    series_list group(defaultGroupRoom);
    group.foreignFileIO(false, "NoSuch.CSV X", nullptr);
    EXPECT_EQ(errorCode(), 9);
    EXPECT_NE(std::string(errorSubject().c_str()).find("NoSuch.CSV"), std::string::npos);
    clearError();
}

TEST_F(ForeignTransfer, WritesTextWithNamesAndDates)
{
    ASSERT_TRUE(run("CREATE A 2001 2003"));
    ASSERT_TRUE(run("GENR X = @TREND"));
    ASSERT_TRUE(run("GENR Y = X / 2"));
    ASSERT_EQ(transfer(true, "OUT.TXT X Y", {}), 0);
    EXPECT_EQ(readFile("OUT.TXT"), "X\tY\n0\t0\n1\t0.5\n2\t1\n");
    ASSERT_EQ(transfer(true, "OUT.CSV X Y", {"D=C", "id"}), 0);
    EXPECT_EQ(readFile("OUT.CSV"), "OBS,X,Y\n2001,0,0\n2002,1,0.5\n2003,2,1\n");
    // By series: one line per series.
    ASSERT_EQ(transfer(true, "ROWS.TXT X Y", {"T", "NONAMES"}), 0);
    EXPECT_EQ(readFile("ROWS.TXT"), "0\t1\t2\n0\t0.5\t1\n");
}

TEST_F(ForeignTransfer, MatricesVisitEveryCellEachWay)
{
    ASSERT_TRUE(run("CREATE U 3"));
    Matrix m(2, 3); // 2 columns, 3 rows
    for (int cell = 0; cell < 6; ++cell)
        *m.elementAddress(cell % 2, cell / 2) = cell + 1;
    m.foreignFileIO(true, "m.txt", nullptr);
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(readFile("m.txt"), "1\t2\n3\t4\n5\t6\n");
    m.foreignFileIO(true, "t.txt", std::array<vstring, 20>{"T"}.data());
    EXPECT_EQ(readFile("t.txt"), "1\t3\t5\n2\t4\t6\n");
    // A read ignores text and fills the matrix.
    writeFile("in.csv", "a,b\n7,8\n9,x\n");
    Matrix back(2, 3);
    back.foreignFileIO(false, "in.csv", nullptr);
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(*back.elementAddress(0, 1), 7);
    EXPECT_EQ(*back.elementAddress(1, 1), 8);
    EXPECT_EQ(*back.elementAddress(0, 2), 9);
    EXPECT_TRUE(!std::isfinite(*back.elementAddress(1, 2)));
    EXPECT_TRUE(!std::isfinite(*back.elementAddress(0, 0)));
    // A free-format read into a matrix without cells reads nothing.
    Matrix none(0, 0);
    none.foreignFileIO(false, "in.csv", std::array<vstring, 20>{"NORECT"}.data());
    EXPECT_EQ(errorCode(), 49);
    clearError();
}

TEST_F(ForeignTransfer, ReportsTheReadInReadLog)
{
    ASSERT_TRUE(run("CREATE U 2"));
    writeFile("log.csv", "X\n1\nx\n");
    ASSERT_EQ(transfer(false, "log.csv X", {"DEBUG", "NAMES"}), 0);
    const platform::TextWindow *log = nullptr;
    for (const platform::TextWindow *window : platform::textWindows())
        if (window->title == "READ.LOG")
            log = window;
    ASSERT_NE(log, nullptr);
    const std::string path = (folder / "log.csv").string();
    EXPECT_EQ(log->text, "Report for read of file: " + path +
                             "\n"
                             "Requested series to read: X\n"
                             "Sample: 1 2\n"
                             "Orientation: by observation (Series in columns)\n"
                             "Names expected 1 line before series data\n"
                             "Names in file will be ignored\n"
                             "Panels grouped by cross section\n"
                             "Dates based on Zolvin date format\n"
                             "Delimiters:\n" // none: no comma, tab or blank in the file
                             "\n"
                             "Formatted read\n"
                             "Item at row 0, col 1, str: \"X\"\n"
                             "Item at row 1, col 1, num: 1\n"
                             "Item at row 2, col 1, str: \"x\"\n"
                             "Item at row 3, col 1, invalid cell read or end of file\n");
}

TEST_F(ForeignTransfer, ShowsReadProgressAndStopsAtABreak)
{
    // 819,200 bytes in a 2-column matrix: ten steps of 81,920 bytes.
    std::string bytes;
    while (bytes.size() < 819200)
        bytes += "1.5,2.5\n";
    bytes.resize(819200);
    Matrix m(2, 102400);
    platform::installStatusListener([](const std::string &next) {
        if (next.rfind("Reading file: ", 0) == 0)
            statusTexts().push_back(next);
    });
    {
        MemorySpec stream(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        FileInfo info;
        parseTransferCommand(m, info, "big.csv", nullptr, false);
        info.ascii.commaDelimiter = true;
        runTransfer(m, info, stream, false);
        ASSERT_FALSE(errorPending());
    }
    std::vector<std::string> expected;
    for (int left = 88; left > 0; left -= 10)
        expected.push_back("Reading file: " + std::to_string(left) + "% remaining");
    EXPECT_EQ(statusTexts(), expected);
    // A break at the third: error 1, the values read before it stay.
    statusTexts().clear();
    platform::installStatusListener([](const std::string &next) {
        if (next.rfind("Reading file: ", 0) == 0 && statusTexts().size() == 2)
            platform::requestBreak();
        if (next.rfind("Reading file: ", 0) == 0)
            statusTexts().push_back(next);
    });
    Matrix again(2, 102400);
    MemorySpec stream(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    FileInfo info;
    parseTransferCommand(again, info, "big.csv", nullptr, false);
    info.ascii.commaDelimiter = true;
    runTransfer(again, info, stream, false);
    EXPECT_EQ(errorCode(), 1);
    clearError();
    EXPECT_EQ(statusTexts().size(), 3u);
    EXPECT_EQ(*again.elementAddress(1, 0), 2.5);
}

// A stream of 100 MB of one byte, made as it is read.
class EndlessItem final : public IOSpecification {
public:
    std::int64_t read(void *bytes, std::int64_t count) override
    {
        const std::int64_t taken = std::min(count, total - given);
        std::memset(bytes, '7', static_cast<std::size_t>(taken));
        given += taken;
        return taken;
    }
    void seekForReading(std::int64_t, int) override { given = 0; }
    std::int64_t size() override { return total; }

    std::int64_t total = 100'000'000;
    std::int64_t given = 0; // bytes handed out
};

TEST_F(ForeignTransfer, AnItemWithoutEndStopsAtTheBound)
{
    Matrix m(1, 1);
    EndlessItem stream;
    FileInfo info;
    parseTransferCommand(m, info, "endless.txt", nullptr, false);
    runTransfer(m, info, stream, false);
    EXPECT_EQ(errorCode(), 47);
    EXPECT_NE(std::string(errorDetail().c_str()).find("line 1, item 1 is longer"),
              std::string::npos);
    // The reader stopped within one buffer past the bound.
    EXPECT_LE(stream.given, std::int64_t{maxAsciiItemBytes} + 2 * 16384);
    clearError();
}

TEST_F(ForeignTransfer, AFailedWriteLeavesTheOldFile)
{
    ASSERT_TRUE(run("CREATE U 200"));
    ASSERT_TRUE(run("GENR X = @TREND / 7"));
    platform::RecordingFileSystemCalls calls;
    platform::ScopedFileSystemCalls scoped(calls);
    bool failedOnce = false;
    for (int n = 1; n < 200; ++n) {
        writeFile("old.txt", "the old contents\n");
        calls.reset();
        calls.failCall(platform::FsOperation::any, n, EIO);
        const int code = transfer(true, "old.txt X", {});
        if (!calls.failureHappened()) {
            EXPECT_EQ(code, 0);
            break;
        }
        failedOnce = true;
        if (code == 0)
            continue; // a failing call the write does not need (a folder sync)
        EXPECT_EQ(readFile("old.txt"), "the old contents\n") << "call " << n;
        int files = 0;
        for ([[maybe_unused]] const auto &entry : fs::directory_iterator(folder))
            ++files;
        EXPECT_EQ(files, 1) << "call " << n;
    }
    EXPECT_TRUE(failedOnce);
    EXPECT_EQ(readFile("old.txt").substr(0, 2), "X\n");
}

TEST_F(ForeignTransfer, WriteAsksBeforeReplacingAFile)
{
    ASSERT_TRUE(run("CREATE U 2"));
    ASSERT_TRUE(run("GENR X = 1"));
    writeFile("old.txt", "the old contents\n");
    platform::ScriptedQuestions &questions = platform::scriptedQuestions();
    questions.clearAsked();
    // Batch input replaces the file without asking.
    ASSERT_TRUE(run("WRITE old.txt X"));
    EXPECT_EQ(readFile("old.txt"), "X\n1\n1\n");
    EXPECT_TRUE(questions.asked().empty());
    // A user at hand is asked; No keeps the file and ends without an error.
    dialogState().dialogsAvailable = true;
    writeFile("old.txt", "the old contents\n");
    questions.queueAnswer(answerNo);
    EXPECT_TRUE(run("WRITE old.txt X"));
    EXPECT_EQ(readFile("old.txt"), "the old contents\n");
    ASSERT_EQ(questions.asked().size(), 1u);
    EXPECT_EQ(questions.asked()[0].text,
              (folder / "old.txt").string() + " already exists. Overwrite? ");
    questions.queueAnswer(answerYes);
    EXPECT_TRUE(run("WRITE old.txt X"));
    EXPECT_EQ(readFile("old.txt"), "X\n1\n1\n");
    // A new file needs no question.
    EXPECT_TRUE(run("WRITE new.txt X"));
    EXPECT_EQ(readFile("new.txt"), "X\n1\n1\n");
    EXPECT_EQ(questions.asked().size(), 2u);
    questions.clearAsked();
}

TEST_F(ForeignTransfer, AThreadedReadStopsAtABreak)
{
    // 40,000 lines in small chunks on threads; a break at the second progress line ends the
    // read with error 1 between two chunks: the first rows keep their values, the last ones
    // stay as the first data cell left them (NA).
    std::string bytes = "X,Y\n";
    for (int row = 0; row < 40000; ++row)
        bytes += "1.5,2.5\n";
    writeFile("big.csv", bytes);
    ASSERT_TRUE(run("CREATE U 40000"));
    ASSERT_TRUE(run("GENR X = 9"));
    const ReadThreading saved = readThreading();
    readThreading().minimumBytes = 0;
    readThreading().blockBytes = 1000;
    platform::installStatusListener([](const std::string &next) {
        if (next.rfind("Reading file: ", 0) != 0)
            return;
        statusTexts().push_back(next);
        if (statusTexts().size() == 2)
            platform::requestBreak();
    });
    EXPECT_EQ(transfer(false, "big.csv X Y", {"NAMES"}), 1);
    EXPECT_GT(readThreading().chunksRead, saved.chunksRead);
    readThreading() = saved;
    EXPECT_EQ(statusTexts().size(), 2u);
    EXPECT_EQ(*seriesNamed("X")->elementAddress(0, 0), 1.5);
    EXPECT_TRUE(isNA(*seriesNamed("X")->elementAddress(0, 39999)));
}

// What a read left: its error and the bits of the series' values.
struct ReadOutcome {
    int code = 0;
    std::string detail;
    std::string status; // the status text the read left
    std::vector<std::uint64_t> bits;
    bool operator==(const ReadOutcome &) const = default;
};

TEST_F(ForeignTransfer, ThreadedReadGivesTheOneThreadRead)
{
    // Each file is read on one thread, then on threads with blocks of many
    // sizes, so that every line of it starts a block and ends a gathered
    // chunk in some run: the same values bit for bit and the same error
    // (code and message with its line) every time.
    std::string mixed = "X,Y,Z\n";
    const char *items[] = {"1.25", "-3",  " 4 ", "\"5\"",    "NA", "1e3", "",
                           "0.1",  "-.5", "x7",  "2.5e-310", "7 ", " ",   "12345678901234567890"};
    const char *ends[] = {"\n", "\r\n", "\r", ",\n", ",\r\n", "\n\n", "\r\r\n"};
    for (int row = 0; row < 260; ++row) {
        const int width = 1 + row % 4; // short lines, whole lines and long ones
        for (int column = 0; column < width; ++column)
            mixed += std::string(column ? "," : "") + items[(row * 5 + column * 3) % 14];
        mixed += ends[row % 7];
    }
    std::string comments = "X,Y,Z\n";
    for (int row = 0; row < 120; ++row) {
        comments += row % 9 == 4 ? "# a comment line, 1,2,3\n" : "";
        comments += std::to_string(row) + "," + (row % 11 == 3 ? "\"two\nlines\"" : "0.5") +
                    (row % 13 == 5 ? ",4#6\n" : ",-1\n");
    }
    std::string tooLong = "X,Y,Z\n";
    for (int row = 0; row < 120; ++row)
        tooLong += row == 70 ? "1," + std::string(1100000, '7') + ",3\n"
                             : std::to_string(row) + ".5,2,3\n";
    std::string rows;
    for (int member = 0; member < 5; ++member) {
        for (int obs = 0; obs < 300; ++obs)
            rows += std::to_string(member * 1000 + obs) + (obs + 1 < 300 ? "," : "\n");
    }
    struct Case {
        const char *name;
        std::string bytes;
        const char *command;
        std::vector<const char *> options;
    };
    const Case cases[] = {
        {"mixed.csv", mixed, "mixed.csv X Y Z", {"NAMES"}},
        {"beyond.csv", mixed + mixed + mixed, "beyond.csv X Y", {"NAMES"}},
        {"comments.csv", comments, "comments.csv X Y Z", {"NAMES", "COMMENT=#"}},
        {"skipped.csv", mixed, "skipped.csv X Y Z", {"NONAMES", "SKIPROW=3"}},
        {"toolong.csv", tooLong, "toolong.csv X Y Z", {"NAMES"}},
        {"small.csv", "A,B\n1,2\n3,4\n5,6", "small.csv X Y", {"NONAMES"}},
        {"rows.csv", rows, "rows.csv X Y Z", {"NONAMES", "T"}},
    };
    ASSERT_TRUE(run("CREATE U 400"));
    const auto readWith = [](const Case &c) {
        ReadOutcome outcome;
        for (const char *name : {"X", "Y", "Z"})
            EXPECT_TRUE(run(("GENR " + std::string(name) + " = 9").c_str()));
        vstring options[20];
        int slot = 0;
        for (const char *option : c.options)
            options[slot++] = option;
        series_list group(defaultGroupRoom);
        statusTexts().clear();
        group.foreignFileIO(false, vstring(c.command), options);
        outcome.code = errorCode();
        outcome.detail = errorDetail().c_str();
        outcome.status = statusTexts().empty() ? std::string() : statusTexts().back();
        clearError();
        for (const char *name : {"X", "Y", "Z"})
            for (int obs = 0; obs < 400; ++obs)
                outcome.bits.push_back(
                    std::bit_cast<std::uint64_t>(*seriesNamed(name)->elementAddress(0, obs)));
        return outcome;
    };
    // The note of the rows not read (beyond.csv has 780 rows) comes out as on one thread.
    platform::installStatusListener([](const std::string &next) {
        if (next.rfind("Reading file", 0) != 0 && next.rfind("Setting up", 0) != 0)
            statusTexts().push_back(next);
    });
    const ReadThreading saved = readThreading();
    const std::size_t blockSizes[] = {1,  2,  3,  5,   8,    13,      21,
                                      34, 55, 89, 300, 4096, 1 << 19, 1 << 21};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.name, c.bytes);
        readThreading().threads = 1;
        const ReadOutcome alone = readWith(c);
        const std::int64_t chunksBefore = readThreading().chunksRead;
        EXPECT_EQ(chunksBefore, saved.chunksRead) << "a read with threads 1 used threads";
        for (const std::size_t blockBytes : blockSizes) {
            SCOPED_TRACE(blockBytes);
            readThreading().threads = 0;
            readThreading().minimumBytes = 0;
            readThreading().blockBytes = blockBytes;
            EXPECT_EQ(readWith(c), alone);
        }
        EXPECT_GT(readThreading().chunksRead, chunksBefore) << "no read went on threads";
        readThreading() = saved;
    }
    const std::string beyond = readWith(cases[1]).status;
    EXPECT_NE(beyond.find(" rows of the file were not read: the sample holds 400 observations"),
              std::string::npos)
        << beyond;
    // The item too long: row 71 of the data is line 72 of the file.
    const ReadOutcome failed = readWith(cases[4]);
    EXPECT_EQ(failed.code, 47);
    EXPECT_NE(failed.detail.find("line 72, item 2 is longer"), std::string::npos) << failed.detail;
}

} // namespace
} // namespace zolvin
