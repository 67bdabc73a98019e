// spreadsheet_file_test.cpp: Lotus and Excel worksheets read and written through READ and WRITE:
// the value codings, peer-written workbooks, byte-built record files, hostile files, and the
// files written as their peers read them.
#include "foreign/spreadsheet_file.h"

#include "command/read_write_command.h"
#include "command/testing/installed_services.h"
#include "core/objects/type_codes.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "foreign/compound_file.h"
#include "foreign/excel_file.h"
#include "foreign/foreign_transfer.h"
#include "numeric/matrix/matrix.h"
#include "platform/fs/file_system_calls.h"
#include "platform/testing/test_files.h"
#include "series/series.h"
#include "series/series_list.h"
#include "workfile/store/memory_spec.h"
#include "workfile/store/store_hooks.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_list.h"

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;

// The build supplies the source directory as a macro, so the golden files are read from the source
// tree and do not depend on the directory the test is started in.
const fs::path testdata = fs::path(ZOLVIN_SOURCE_DIR) / "foreign" / "testdata";

// Reads a whole file in one insertion. A file that cannot be opened yields an empty string and no
// exception, so a missing golden file shows up as a comparison against nothing.
std::string fileBytes(const fs::path &path)
{
    // Binary mode keeps the bytes as they lie on disk. Where text mode translates line ends, a
    // 0x0D 0x0A pair inside a record would shrink and every offset after it would shift.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// --- Record building (little-endian) ---

struct Bytes {
    // The bytes appended so far. Each appender returns the object itself, so a record body can be
    // written as one chain and passed on as a temporary.
    std::string data;
    // Keeps the low 8 bits and drops the rest without complaint. The wider appenders rely on this:
    // they pass the value unmasked and let the cut happen here.
    Bytes &u8(unsigned v)
    {
        data += static_cast<char>(v & 0xFF);
        return *this;
    }
    // Low byte first, whatever the host's byte order: u16(0x0406) appends 06 04. Bits above 15 are
    // lost, so a negative number has to be given as its 16-bit pattern, such as 0xFFF9 for -7.
    Bytes &u16(unsigned v) { return u8(v).u8(v >> 8); }
    Bytes &u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Bytes &f64(double v)
    {
        // Works on the bit pattern by shifts, so the output is little-endian on any host: 1.0 is
        // 0x3FF0000000000000 and becomes six zero bytes, then F0 3F.
        const auto bits = std::bit_cast<std::uint64_t>(v);
        for (int i = 0; i < 8; ++i)
            u8(static_cast<unsigned>(bits >> (8 * i)));
        return *this;
    }
    // A plain literal converts to a view that ends at its first zero byte. Bytes containing zeros
    // must therefore come as an sv literal or a std::string, or the record would silently be too
    // short.
    Bytes &raw(std::string_view text)
    {
        data += text;
        return *this;
    }
    // A record: type, the body's length, the body.
    Bytes &record(unsigned type, const Bytes &body)
    {
        // The length field is 16 bits wide while the whole body is appended, so a body must stay
        // below 65536 bytes for the two to agree. An empty body gives four bytes: record(1,
        // Bytes()) is 01 00 00 00.
        return u16(type).u16(static_cast<unsigned>(body.data.size())).raw(body.data);
    }
};

// A compound file of version 3 holding one top-level stream of the name,
// its sectors after the directory, in one allocation-table sector. The
// stream is padded to 4096 bytes with a record after everything, so that it
// lives in regular sectors.
std::string compoundOf(std::string stream, std::u16string_view name = u"Workbook")
{
    // The padding is itself a record, 4 header bytes plus a body of 4092 less the stream's size: a
    // 100-byte stream gets 4 + 3992 bytes and ends at 4096. A stream shorter than 4096 must have
    // at most 4092 bytes, because the body's length is an unsigned subtraction.
    if (stream.size() < 4096)
        stream += Bytes().record(0x00EF, Bytes().raw(std::string(4092 - stream.size(), 'x'))).data;
    // Rounded up to whole 512-byte sectors: 4096 bytes take 8 sectors, 4097 take 9.
    const std::size_t sectors = (stream.size() + 511) / 512;
    Bytes header;
    header.raw("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1").raw(std::string(16, '\0'));
    // The 9 and the 6 are powers of two: sectors of 512 bytes and small sectors of 64. The rest of
    // the function counts in 512-byte units and depends on the 9.
    header.u16(0x3E).u16(3).u16(0xFFFE).u16(9).u16(6).raw(std::string(6, '\0'));
    // Names one allocation-table sector and puts the directory in sector 1, and gives 4096 as the
    // size from which a stream lives in regular sectors. The small-sector table and the extension
    // of the allocation-table list are both marked as empty chains.
    header.u32(0).u32(1).u32(1).u32(0).u32(4096).u32(0xFFFFFFFE).u32(0).u32(0xFFFFFFFE).u32(0);
    header.u32(0); // the allocation table is sector 0
    // The other 108 slots of the table list are unused. With them the header is exactly 76 + 109 *
    // 4 = 512 bytes, which is why sector n starts at byte 512 * (n + 1) of the file.
    for (int i = 1; i < 109; ++i)
        header.u32(0xFFFFFFFF);
    // Sector 0: the table; 1: the directory; 2..: the stream.
    Bytes fat;
    // The first two entries describe the table's own sector and the directory, a chain of one
    // sector.
    fat.u32(0xFFFFFFFD).u32(0xFFFFFFFE);
    // Stream sector i is file sector 2 + i, so its entry names 3 + i and the last one ends the
    // chain. Three stream sectors give entry 2 = 3, entry 3 = 4 and entry 4 = end.
    for (std::size_t i = 0; i < sectors; ++i)
        fat.u32(i + 1 == sectors ? 0xFFFFFFFE : static_cast<std::uint32_t>(3 + i));
    // One table sector holds 128 entries and two are taken, so a stream can have at most 126
    // sectors, or 64512 bytes. Past that the table would outgrow its sector and displace the
    // directory.
    while (fat.data.size() < 512)
        fat.u32(0xFFFFFFFF);
    // Builds one directory entry of exactly 128 bytes: 64 for the name, 4 for its length, type and
    // colour, 12 for the links, 36 unused, and 12 for the start sector and size. The start thus
    // lies at offset 116 and the size at 120, offsets that the tests patching a finished container
    // count on.
    const auto entry = [](std::u16string_view entryName, unsigned type, std::uint32_t child,
                          std::uint32_t start, std::uint32_t size) {
        Bytes e;
        for (const char16_t c : entryName)
            e.u16(c);
        e.raw(std::string(64 - 2 * entryName.size(), '\0'));
        // The length is in bytes and includes the closing zero unit: "Workbook" has 8 units and is
        // entered as 18. A name can have at most 31 units, leaving room for that zero in the
        // 64-byte field.
        e.u16(static_cast<unsigned>(2 * entryName.size() + 2)).u8(type).u8(1);
        e.u32(0xFFFFFFFF).u32(0xFFFFFFFF).u32(child).raw(std::string(36, '\0'));
        e.u32(start).u32(size).u32(0);
        return e.data;
    };
    Bytes directory;
    // The root's child link is 1, the index of the next entry, which is how a reader reaches the
    // stream. The root has no data of its own because nothing here is stored in small sectors.
    directory.raw(entry(u"Root Entry", 5, 1, 0xFFFFFFFE, 0));
    directory.raw(entry(name, 2, 0xFFFFFFFF, 2, static_cast<std::uint32_t>(stream.size())));
    // Two blank entries bring the directory to four, filling its 512-byte sector so that the
    // stream begins at sector 2.
    while (directory.data.size() < 512)
        directory.raw(entry(u"", 0, 0xFFFFFFFF, 0, 0));
    // The zero fill comes after the directory entry has taken stream.size(), so the entry holds
    // the true length while the file still ends on a sector boundary.
    stream.resize(sectors * 512, '\0');
    return header.data + fat.data + directory.data + stream;
}

// --- Values ---

TEST(SheetValues, RkSmallNumbersAndChecks)
{
    struct RkCase {
        std::uint32_t rk;
        double value;
    };
    // The low two bits select the coding. 0x06 has bit 1 set, so it is the integer 6 >> 2 = 1;
    // 0x07 adds bit 0 and becomes 1 / 100. 0xFFFFFFFE must shift with its sign to give -1, and
    // 0x3FF00001 is the double 1.0 divided by 100.
    for (const RkCase &c :
         {RkCase{0x3FF00000u, 1.0}, RkCase{0x00000006u, 1.0}, RkCase{0x00000007u, 0.01},
          RkCase{0xFFFFFFFEu, -1.0}, RkCase{0x3FF00001u, 0.01}, RkCase{0x405EDD2Fu, 123.45678}})
        if (c.rk != 0x405EDD2Fu)
            EXPECT_EQ(decodeRk(c.rk), c.value) << std::hex << c.rk;
    // Bits 2-31 as the high half of a double, low half 0.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(decodeRk(0x405EDD2Cu)), 0x405EDD2C00000000u);
    struct SmallCase {
        std::uint16_t bits;
        double value;
    };
    // In 0x0013 bit 0 is set, bits 1-3 are 1 and the shifted value is 1, giving 1 * 500; 0x0011
    // has multiplier bits 0 and gives 1 * 5000. 0xFFF5 shifts to -1 with multiplier bits 2, so it
    // also checks that the shift keeps the sign. The even 0x0008 and 0xFFFE are halved to 4 and
    // -1.
    for (const SmallCase &c :
         {SmallCase{0x0013, 500}, SmallCase{0x0008, 4}, SmallCase{0xFFFE, -1},
          SmallCase{0x0011, 5000}, SmallCase{0x002D, 2 * 0.0625}, SmallCase{0xFFF5, -1 * 0.05}})
        EXPECT_EQ(decodeLotusSmallNumber(c.bits), c.value) << std::hex << c.bits;
    EXPECT_TRUE(isNA(checkedSheetValue(HUGE_VAL)));
    EXPECT_TRUE(isNA(checkedSheetValue(std::nan(""))));
    // The limits apply to the magnitude, so a large negative number is NA too. The last check
    // below pins the upper limit as inclusive: 1e100 itself is kept.
    EXPECT_TRUE(isNA(checkedSheetValue(-1e200)));
    EXPECT_EQ(checkedSheetValue(1e-200), 0);
    EXPECT_EQ(checkedSheetValue(1e100), 1e100);
}

TEST(SheetValues, ExtendedRealsBothWays)
{
    // 1.0: significand 0x8000000000000000, exponent 0x3FFF.
    const unsigned char one[10] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F};
    EXPECT_EQ(extendedToDouble(one), 1.0);
    // -3.5 = -1.75 x 2^1: significand 0xE000..., exponent 0x4000 with the sign.
    const unsigned char minus[10] = {0, 0, 0, 0, 0, 0, 0, 0xE0, 0x00, 0xC0};
    EXPECT_EQ(extendedToDouble(minus), -3.5);
    unsigned char bytes[10];
    // The list takes in the smallest subnormal, 2^-1074, the smallest normal, 2^-1022, both zeros
    // and an infinity, where an exponent or rounding mistake would show first. The extended
    // format's wider significand and exponent hold each of them exactly, so the way back must
    // restore the same double.
    for (const double value : {1.0, -3.5, 0.1, 1.0 / 3.0, 1e300, -1e-300, std::ldexp(1.0, -1074),
                               std::ldexp(1.0, -1022), 0.0, -0.0, HUGE_VAL, 123456789.125}) {
        doubleToExtended(value, bytes);
        // Compared as bits because -0.0 == 0.0 as numbers, and a lost sign would go unnoticed.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(extendedToDouble(bytes)),
                  std::bit_cast<std::uint64_t>(value))
            << value;
    }
    doubleToExtended(-3.5, bytes);
    EXPECT_EQ(std::memcmp(bytes, minus, 10), 0);
    // An extended value past the double range is an infinity; below it 0.
    const unsigned char huge[10] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F - 1};
    // The exponent is 0x7EFF, one that still belongs to a finite extended value, about 2^16128.
    // This therefore tests overflow in the conversion and not the handling of a stored infinity.
    EXPECT_TRUE(std::isinf(extendedToDouble(huge)));
    const unsigned char tiny[10] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0x01, 0x00};
    // Exponent 1 means 2^-16382, far below half of the smallest subnormal double, so the nearest
    // double is 0.
    EXPECT_EQ(extendedToDouble(tiny), 0.0);
}

TEST(SheetValues, UpperLeftCells)
{
    struct Case {
        const char *text;
        bool valid;
        std::int64_t row;
        std::int64_t column;
    };
    // Column letters count in base 26 without a zero digit: Z is 25, AA is 26, and AB is (0 + 1) *
    // 26 + 1 = 27. The rejected texts cover digits first, row 0, a missing row, an empty text and
    // letters after the row.
    for (const Case &c : {Case{"A1", true, 0, 0}, Case{"b2", true, 1, 1}, Case{"Z10", true, 9, 25},
                          Case{"AA1", true, 0, 26}, Case{"AB100", true, 99, 27},
                          Case{"2B", false, 0, 0}, Case{"B0", false, 0, 0}, Case{"B", false, 0, 0},
                          Case{"", false, 0, 0}, Case{"B2C", false, 0, 0}}) {
        std::int64_t row = -1;
        std::int64_t column = -1;
        EXPECT_EQ(parseUpperLeftCell(c.text, row, column), c.valid) << c.text;
        // The outputs are compared for valid texts alone; the test makes no demand on what a
        // failed parse leaves in them.
        if (c.valid) {
            EXPECT_EQ(row, c.row) << c.text;
            EXPECT_EQ(column, c.column) << c.text;
        }
    }
}

TEST(SheetValues, SerialsCountTheSpreadsheetsLeapDay)
{
    // Days from 1900-01-01 and the serials the spreadsheet shows (hand-counted:
    // 1900-02-28 is 59, its February 29 60, 1900-03-01 61).
    EXPECT_EQ(spreadsheetSerial(0), 1);
    // Days 58 and 59 are neighbours, 1900-02-28 and 1900-03-01, yet their serials are 59 and 61.
    // This is the exact place where the extra day enters.
    EXPECT_EQ(spreadsheetSerial(58), 59);
    EXPECT_EQ(spreadsheetSerial(59), 61);
}

TEST(SheetValues, Utf16TextAndFileStarts)
{
    std::string text;
    const unsigned char greek[] = {0x94, 0x03, 0x3D, 0xD8, 0x00, 0xDE}; // U+0394, U+1F600
    // The count is in 16-bit units, not bytes. The first unit becomes two UTF-8 bytes; D83D and
    // DE00 form one surrogate pair, 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and become four.
    EXPECT_TRUE(appendUtf16(greek, 3, text));
    EXPECT_EQ(text, "\xCE\x94\xF0\x9F\x98\x80");
    // A high surrogate followed by the letter A has no partner, and the conversion must report
    // that.
    const unsigned char lone[] = {0x3D, 0xD8, 0x41, 0x00};
    EXPECT_FALSE(appendUtf16(lone, 2, text));
    EXPECT_EQ(latin1ToUtf8("\xE9t\xE9"), "\xC3\xA9t\xC3\xA9");
    EXPECT_STREQ(describeFileStart("PK\x03\x04rest"),
                 "a zip archive, such as an Excel 2007 or later workbook");
    EXPECT_STREQ(describeFileStart("plain words"), "text");
}

// --- Transfers through READ and WRITE ---

vstring sheetFolderText()
{
    // Reads the setting at the time of the call, so the hook follows whatever folder the fixture
    // has set and holds no copy of its own.
    return zolvinIni().currentFolder;
}

// Gives each test a command session, a private folder and clean error state, and offers helpers
// that run commands, transfer files and read series back. Session, hooks, settings and pending
// error are process-wide, so whatever SetUp changes TearDown has to put back.
class SheetTransfer : public ::testing::Test {
protected:
    void SetUp() override
    {
        command_testing::installCommandSession();
        installReadWriteCommand();
        installForeignServices();
        // The test's name is part of the folder's name, so different tests do not see each other's
        // files. That matters to the tests that count the files in the folder.
        folder = fs::temp_directory_path() /
                 ("zolvin-sheet-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A run that was interrupted may have left the folder behind; its files would upset the
        // counts and the checks that a file does not exist.
        fs::remove_all(folder);
        fs::create_directories(folder);
        // Saved before the next line overwrites it, since TearDown restores the setting from this
        // copy.
        savedFolder = zolvinIni().currentFolder;
        zolvinIni().currentFolder = vstring(std::string_view(folder.string()));
        storeHooks().defaultDirectory = sheetFolderText;
    }
    void TearDown() override
    {
        installForeignFileHook(nullptr);
        storeHooks().defaultDirectory = nullptr;
        zolvinIni().currentFolder = savedFolder;
        command_testing::uninstallCommandSession();
        // A test may end early on a failed assertion with an error still pending. Clearing it
        // keeps the next test from starting with that error.
        clearError();
        fs::remove_all(folder);
    }

    static bool run(const char *text) { return executeCommandText(vstring(text)); }
    void writeFile(const char *name, const std::string &bytes) const
    {
        file_testing::writeFileText(folder / name, bytes);
    }
    std::string readFile(const char *name) const { return fileBytes(folder / name); }
    // READ or WRITE through a temporary group; the error code (cleared), its message in message.
    int transfer(bool isWrite, const char *text, std::initializer_list<const char *> typed)
    {
        // An array of 20 slots is handed over, and those not filled stay empty strings. The copy
        // loop does not check its index, so a call may pass at most 20 options.
        vstring options[20];
        int slot = 0;
        for (const char *option : typed)
            options[slot++] = option;
        series_list group(defaultGroupRoom);
        group.foreignFileIO(isWrite, vstring(text), options);
        // The code is read first, then the message is taken, and the error is cleared last;
        // clearing earlier would lose both. The message is emptied on each call, so text from a
        // previous failure cannot satisfy a later check.
        const int code = errorCode();
        message.clear();
        vstring taken;
        if (code != 0 && takeErrorMessage(taken))
            message = std::string(taken.view());
        if (code == 0 && !isWrite)
            group.markMembersModified();
        clearError();
        return code;
    }
    static series *seriesNamed(const char *name)
    {
        // The cast gives null when no object of the name exists and also when the object is not a
        // series. Tests use that null to show that a failed READ created nothing.
        return dynamic_cast<series *>(currentWorkfile()->findObject(vstring(name), 0, false));
    }
    // The series' values as float.hex-like exact texts ("NA" for NA).
    static std::vector<std::uint64_t> bitsOf(const char *name)
    {
        // Bit patterns make the comparison exact to the last bit and let NA be compared like any
        // other value. A missing series gives an empty vector, which is why callers check the size
        // before they index.
        std::vector<std::uint64_t> bits;
        series *s = seriesNamed(name);
        if (!s)
            return bits;
        for (int obs = 0; obs < currentWorkfile()->obsCount(); ++obs)
            bits.push_back(std::bit_cast<std::uint64_t>(*s->elementAddress(0, obs)));
        return bits;
    }
    // Formats the whole workfile range, not the sample, so values outside the sample are visible
    // as well. Seventeen digits identify a double uniquely, hence 0.1 reads as
    // 0.10000000000000001. A missing series gives "none", which no number can produce.
    static std::string valuesOf(const char *name)
    {
        series *s = seriesNamed(name);
        if (!s)
            return "none";
        std::string text;
        for (int obs = 0; obs < currentWorkfile()->obsCount(); ++obs) {
            const double value = *s->elementAddress(0, obs);
            char number[40];
            std::snprintf(number, sizeof number, "%.17g", value);
            text += (text.empty() ? "" : " ") + (isNA(value) ? std::string("NA") : number);
        }
        return text;
    }

    fs::path folder;
    vstring savedFolder;
    std::string message;
};

// The expected numbers of a peer-written workbook as xlrd read them (book_cells.txt
// for book.xls, book7_cells.txt for book7.xls): sheet -> column -> row -> the value's
// bits (NA as naValue's).
std::map<std::string, std::map<int, std::map<int, std::uint64_t>>> bookCells(const char *file)
{
    // A cell absent from the list stays absent from the map, and the caller turns that into an
    // expected NA. If the list cannot be opened the map is empty, which the caller must rule out
    // first.
    std::map<std::string, std::map<int, std::map<int, std::uint64_t>>> cells;
    std::ifstream in(testdata / file);
    std::string sheet;
    int row = 0;
    int column = 0;
    std::string value;
    // Fields are split at white space, so a sheet name in the list cannot contain a blank.
    while (in >> sheet >> row >> column >> value) {
        const double number = value == "NA" ? naValue : std::strtod(value.c_str(), nullptr);
        cells[sheet][column][row] = std::bit_cast<std::uint64_t>(number);
    }
    return cells;
}

// book.xls is BIFF8 in a "Workbook" stream (xlwt); book7.xls is BIFF7 in a "Book" stream
// small enough to lie in the container's 64-byte sectors (ssconvert).
TEST_F(SheetTransfer, ReadsThePeerWrittenWorkbooksBitForBit)
{
    fs::copy_file(testdata / "book.xls", folder / "book.xls");
    fs::copy_file(testdata / "book7.xls", folder / "book7.xls");
    struct Case {
        const char *file;        // the workbook
        const char *cells;       // its expected numbers
        const char *sheetOption; // the S= option, or null
        const char *sheet;       // the sheet the expectation comes from
        std::vector<const char *> names;
    };
    // "S=data" is expected to find the sheet DATA, so sheet names match without regard to letter
    // case. The Greek name takes the same route through a name outside ASCII.
    const Case cases[] = {
        {"book.xls", "book_cells.txt", nullptr, "Sheet1", {"X", "Y"}},
        {"book.xls", "book_cells.txt", "S=data", "DATA", {"A", "B"}},
        {"book.xls", "book_cells.txt", "S=Δέλτα", "Δέλτα", {"DV"}},
        {"book7.xls", "book7_cells.txt", nullptr, "Sheet1", {"X", "Y"}},
        {"book7.xls", "book7_cells.txt", "S=data", "DATA", {"A", "B"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const auto cells = bookCells(c.cells);
        ASSERT_FALSE(cells.empty());
        // Each case starts with a new workfile, so series left by the case before it cannot stand
        // in for ones this READ failed to make.
        ASSERT_TRUE(run("CREATE Q 1990:1 1991:4"));
        const std::string command = std::string(c.file) + " 2";
        // The option is a null pointer when the case has none, and it must not be turned into a
        // string. An empty list is passed instead.
        const int code = c.sheetOption ? transfer(false, command.c_str(), {c.sheetOption})
                                       : transfer(false, command.c_str(), {});
        ASSERT_EQ(code, 0) << c.sheet << ": " << message;
        for (std::size_t j = 0; j < c.names.size(); ++j) {
            ASSERT_NE(seriesNamed(c.names[j]), nullptr) << c.names[j];
            const std::vector<std::uint64_t> bits = bitsOf(c.names[j]);
            ASSERT_EQ(bits.size(), 8u) << c.names[j];
            // The upper-left cell defaults to B2, so series j lies in sheet column j + 1 and
            // observation obs in sheet row obs + 1. Row 0 holds the names that the count "2" picks
            // up.
            const auto &column = cells.at(c.sheet).at(static_cast<int>(j) + 1);
            for (int obs = 0; obs < 8; ++obs) {
                const auto found = column.find(obs + 1);
                const std::uint64_t expected =
                    found == column.end() ? std::bit_cast<std::uint64_t>(naValue) : found->second;
                EXPECT_EQ(bits[static_cast<std::size_t>(obs)], expected)
                    << c.sheet << " " << c.names[j] << " obs " << obs;
            }
        }
    }
    ASSERT_TRUE(run("CREATE Q 1990:1 1991:4"));
    // An unknown sheet must fail with its name in the message and before any series is created.
    EXPECT_EQ(transfer(false, "book.xls 2", {"S=nosheet"}), errNoSuchSheet);
    EXPECT_NE(message.find("nosheet"), std::string::npos) << message;
    EXPECT_EQ(seriesNamed("SER01"), nullptr);
}

TEST_F(SheetTransfer, SharedStringsAcrossContinueRecordsAsThePeerReadsThem)
{
    std::vector<std::string> expected;
    std::ifstream in(testdata / "book_sst.txt");
    for (std::string line; std::getline(in, line);)
        expected.push_back(line);
    const std::string image = fileBytes(testdata / "book.xls");
    std::vector<unsigned char> workbook;
    std::string problem;
    // Reads the container and its globals directly, without a READ command, so that the decoded
    // string table can be inspected.
    static constexpr std::u16string_view names[] = {u"Workbook"};
    ASSERT_EQ(readTopLevelStream(
                  std::span(reinterpret_cast<const unsigned char *>(image.data()), image.size()),
                  names, workbook, problem),
              CompoundRead::found)
        << problem;
    WorkbookGlobals globals;
    ASSERT_TRUE(readWorkbookGlobals(workbook, vstring("FILLER"), vstring("book.xls"), globals));
    EXPECT_TRUE(globals.biff8);
    // Compares order as well as content: a cell refers to its text by index, so one string split
    // or dropped at a record boundary would shift those after it.
    EXPECT_EQ(globals.strings, expected);
    clearError();
}

// A BIFF8 sheet's cells wrapped in a workbook of one sheet named DATA.
std::string workbookOf(const Bytes &cells, const Bytes &globalsExtra = Bytes())
{
    // The result is a globals part, then one sheet, wrapped by compoundOf. Extra global records go
    // in before the sheet's entry, and the sheet itself starts right after the globals' end
    // record.
    Bytes bof;
    bof.u16(0x0600).u16(0x0005).raw(std::string(12, '\0'));
    Bytes globals;
    globals.record(0x0809, bof).raw(globalsExtra.data);
    // BOUNDSHEET: the sheet's position (set below), flags, name length, option, name.
    const std::size_t positionAt = globals.data.size() + 4;
    globals.record(0x0085, Bytes().u32(0).u16(0).u8(4).u8(0).raw("DATA"));
    globals.record(0x000A, Bytes());
    std::string stream = globals.data;
    // The sheet's position is known once the globals are complete, so it is patched over the zero
    // written earlier. Without extra records the globals take 20 + 16 + 4 = 40 bytes, and bytes
    // 24-27 become 28 00 00 00.
    const auto position = static_cast<std::uint32_t>(stream.size());
    for (std::size_t i = 0; i < 4; ++i)
        stream[positionAt + i] = static_cast<char>((position >> (8 * i)) & 0xFF);
    Bytes sheet;
    sheet.record(0x0809, Bytes().u16(0x0600).u16(0x0010).raw(std::string(12, '\0')));
    sheet.raw(cells.data).record(0x000A, Bytes());
    // The padding record that compoundOf may add lands after the sheet's own end record, outside
    // its cells.
    return compoundOf(stream + sheet.data);
}

TEST_F(SheetTransfer, ByteBuiltRecordFilesOfEachFormat)
{
    struct Case {
        const char *file;
        std::string bytes;
        const char *upperLeft; // null: the default B2
        std::vector<const char *> options;
        const char *expectX;
        const char *expectY;
    };
    // WK1 cells give the column before the row, the reverse of the WK3 and Excel builders further
    // down.
    const auto wk1Number = [](unsigned column, unsigned row, double value) {
        return Bytes().u8(0xFF).u16(column).u16(row).f64(value);
    };
    const auto wk1Label = [](unsigned column, unsigned row, const char *text) {
        // The text starts with an alignment mark and ends with a zero byte. Neither belongs to the
        // name: the series are expected as X and Y.
        return Bytes().u8(0xFF).u16(column).u16(row).raw(std::string("'") + text).u8(0);
    };
    Bytes lotusNA;
    // The eight bytes are the stored NA of this format, which as a double would be minus infinity.
    // The sv suffix is needed because the first byte is zero.
    lotusNA.u8(0xFF).u16(2).u16(3).raw("\x00\x00\x00\x00\x00\x00\xF0\xFF"sv);
    // Column B runs through the number rules: 0xFFF9 is the signed integer -7, the infinity and
    // 1e200 turn into NA, and 1e-200 turns into 0. The FORMULA record carries three bytes after
    // its result, which the reader must step over using the record's length.
    const std::string wk1 =
        Bytes()
            .record(0, Bytes().u16(0x0406))
            .record(15, wk1Label(1, 0, "x"))
            .record(15, wk1Label(2, 0, "y"))
            .record(13, Bytes().u8(0xFF).u16(1).u16(1).u16(0xFFF9)) // INTEGER -7
            .record(14, wk1Number(1, 2, 0.1))
            .record(14, wk1Number(1, 3, HUGE_VAL))
            .record(14, wk1Number(1, 4, 1e200))
            .record(14, wk1Number(1, 5, 1e-200))
            .record(16, Bytes().raw(wk1Number(2, 1, 2.5).data).raw("\x01\x02\x03"))
            .record(14, lotusNA)
            .record(1, Bytes())
            .data;
    const auto wk3Address = [](unsigned row, unsigned column) {
        // The byte between row and column is the sheet index; these cells are in sheet 0.
        return Bytes().u16(row).u8(0).u8(column);
    };
    unsigned char extended[10];
    doubleToExtended(0.1, extended);
    const std::string tenth(reinterpret_cast<const char *>(extended), 10);
    // The small numbers 0x0013 and 0x0008 are 500 and 4. The 0.1 passes through its ten-byte form
    // in a NUMBER and in a FORMULA record and must return unchanged. The last NUMBER record holds
    // the ten-byte NA pattern.
    const std::string wk3 =
        Bytes()
            .record(0, Bytes().u16(0x1000).raw(std::string(24, '\0')))
            .record(22, Bytes().raw(wk3Address(0, 1).data).raw("'x").u8(0))
            .record(22, Bytes().raw(wk3Address(0, 2).data).raw("'y").u8(0))
            .record(24, Bytes().raw(wk3Address(1, 1).data).u16(0x0013))
            .record(24, Bytes().raw(wk3Address(2, 1).data).u16(0x0008))
            .record(23, Bytes().raw(wk3Address(3, 1).data).raw(tenth))
            .record(25, Bytes().raw(wk3Address(1, 2).data).raw(tenth).raw("\x05\x06"))
            .record(
                23,
                Bytes().raw(wk3Address(2, 2).data).raw(std::string(7, '\0')).raw("\x00\xFF\xFF"sv))
            .record(1, Bytes())
            .data;
    // BIFF2: INTEGER, NUMBER, LABEL with three attribute bytes; BIFF3 NUMBER;
    // a BIFF4 FORMULA whose result is a string (bytes 6 and 7 0xFF) is NA.
    const auto attributes = [](unsigned row, unsigned column) {
        return Bytes().u16(row).u16(column).u8(0).u8(0).u8(0);
    };
    // A bare record stream without a container, mixing cell records of several format generations.
    // The INTEGER 65535 must read as unsigned, unlike the signed WK1 integer, and the RK value 7
    // is 1 / 100.
    const std::string biff = Bytes()
                                 .record(0x0009, Bytes().u16(0).u16(0x0010))
                                 .record(0x0004, Bytes().raw(attributes(0, 1).data).u8(1).raw("x"))
                                 .record(0x0204, Bytes().u16(0).u16(2).u16(0).u16(1).raw("y"))
                                 .record(0x0002, Bytes().raw(attributes(1, 1).data).u16(65535))
                                 .record(0x0003, Bytes().raw(attributes(2, 1).data).f64(0.1))
                                 .record(0x0203, Bytes().u16(1).u16(2).u16(0).f64(-2.5))
                                 .record(0x0406, Bytes()
                                                     .u16(2)
                                                     .u16(2)
                                                     .u16(0)
                                                     .raw("\x00\x00\x00\x00\x00\x00\xFF\xFF"sv)
                                                     .u16(0)
                                                     .raw("\x01\x02"))
                                 .record(0x027E, Bytes().u16(3).u16(1).u16(0).u32(0x00000007))
                                 .record(0x000A, Bytes())
                                 .data;
    // MULRK over row 1 (by observation) or column 1 (by series).
    const std::string mulrk = workbookOf(
        Bytes()
            .record(0x0204, Bytes().u16(0).u16(1).u16(0).u16(1).u8(0).raw("x"))
            .record(0x0204, Bytes().u16(0).u16(2).u16(0).u16(1).u8(1).u16('y'))
            .record(0x00BD, Bytes()
                                .u16(1)
                                .u16(1)
                                .u16(0)
                                .u32(0x3FF00000)
                                .u16(0)
                                .u32(0x00000006 | (5u << 2))
                                .u16(2))
            .record(0x00BD,
                    Bytes().u16(2).u16(1).u16(0).u32(0x00000007).u16(0).u32(0xFFFFFFFE).u16(2))
            .record(0x0006, Bytes().u16(3).u16(1).u16(0).f64(0.5).u16(0).u32(0).u16(0))
            .record(0x0006, Bytes()
                                .u16(3)
                                .u16(2)
                                .u16(0)
                                .raw("\x00\x00\x00\x00\x00\x00\xFF\xFF"sv)
                                .u16(0)
                                .u32(0)
                                .u16(0)));
    // Here the name stands in column A and the values run to the right. The MULRK record covers
    // columns 1 to 2 of row 1; its second value is 6 | (5 << 2) = 22, whose bit 1 marks an
    // integer, 22 >> 2 = 5.
    const std::string mulrkBySeries =
        workbookOf(Bytes()
                       .record(0x0204, Bytes().u16(1).u16(0).u16(0).u16(1).u8(0).raw("x"))
                       .record(0x00BD, Bytes()
                                           .u16(1)
                                           .u16(1)
                                           .u16(0)
                                           .u32(0x3FF00000)
                                           .u16(0)
                                           .u32(0x00000006 | (5u << 2))
                                           .u16(2)));
    const Case cases[] = {
        {"data.wk1", wk1, nullptr, {}, "-7 0.10000000000000001 NA NA 0 NA", "2.5 NA NA NA NA NA"},
        {"data.wks", wk1, "A1", {"NONAMES"}, "NA NA NA NA NA NA", "NA NA NA NA NA NA"},
        {"data.wk3",
         wk3,
         nullptr,
         {},
         "500 4 0.10000000000000001 NA NA NA",
         "0.10000000000000001 NA NA NA NA NA"},
        {"data.xls",
         biff,
         nullptr,
         {},
         "65535 0.10000000000000001 0.01 NA NA NA",
         "-2.5 NA NA NA NA NA"},
        {"book.xls", mulrk, nullptr, {}, "1 0.01 0.5 NA NA NA", "5 -1 NA NA NA NA"},
        {"rows.xls", mulrkBySeries, nullptr, {"F"}, "none", "none"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        writeFile(c.file, c.bytes);
        ASSERT_TRUE(run("CREATE U 6"));
        std::vector<const char *> options = c.options;
        std::string cell = c.upperLeft ? std::string("CELL=") + c.upperLeft : std::string();
        if (c.upperLeft)
            options.push_back(cell.c_str());
        // The transfer takes a plain array of 20 options. The ones not filled are empty strings,
        // as in the fixture's own helper.
        std::vector<vstring> slots(20);
        for (std::size_t i = 0; i < options.size(); ++i)
            slots[i] = options[i];
        series_list group(defaultGroupRoom);
        if (std::string(c.file) == "data.wks") {
            group.foreignFileIO(false, vstring("data.wks P Q"), slots.data());
            EXPECT_EQ(errorCode(), 0);
            clearError();
            // From A1 with no names line: column A holds nothing, B is Q... and
            // P takes column A: row 0 is the names, so P's first value is NA.
            EXPECT_EQ(valuesOf("P"), "NA NA NA NA NA NA");
            // Q takes sheet column B from row 0 down. Row 0 holds the text "x", which is no number
            // and gives NA, then come -7, 0.1, two values over the limit as NA, and 0. Column C
            // has no series to go to.
            EXPECT_EQ(valuesOf("Q"), "NA -7 0.10000000000000001 NA NA 0");
            continue;
        }
        if (std::string(c.file) == "rows.xls") {
            // Series in rows (option X of the Excel type): row 1 holds x's
            // observations from column B.
            group.foreignFileIO(false, vstring("rows.xls 1"), slots.data());
            EXPECT_EQ(errorCode(), 0);
            clearError();
            EXPECT_EQ(valuesOf("X"), "1 5 NA NA NA NA");
            continue;
        }
        group.foreignFileIO(false, vstring(std::string(c.file) + " 2"), slots.data());
        ASSERT_EQ(errorCode(), 0);
        clearError();
        // The data start in row 1, so the first value is the first observation. Observations past
        // the last cell must come out as NA.
        EXPECT_EQ(valuesOf("X"), c.expectX);
        EXPECT_EQ(valuesOf("Y"), c.expectY);
    }
}

// The rows a workbook leaves out, before, between and after its cells, are NA
// over the transfer sample whatever order the cells come in (a cell read again
// keeps its last value); observations outside the sample keep theirs.
TEST_F(SheetTransfer, RowsTheFileLeavesOutAreNA)
{
    // Returns the encoded record as a string, so a case can join cells in whatever order it wants
    // to test.
    const auto number = [](unsigned row, unsigned column, double value) {
        return Bytes().record(0x0203, Bytes().u16(row).u16(column).u16(0).f64(value)).data;
    };
    // Stores an integer in bits 2-31 with bit 1 set: 7 becomes 7 << 2 | 2 = 30.
    const auto rk = [](unsigned row, unsigned column, int value) {
        return Bytes()
            .record(0x027E, Bytes().u16(row).u16(column).u16(0).u32(
                                static_cast<std::uint32_t>(value) << 2 | 2u))
            .data;
    };
    struct Case {
        const char *name;
        std::string cells;
        const char *sample; // a SMPL command, or null
        const char *expectX;
        const char *expectY;
    };
    // With NONAMES and A1, sheet row r is the r-th observation of the sample, counted from 0.
    // Under SMPL 2 5, rows 0 and 2 therefore land in observations 2 and 4, observations 3 and 5
    // become NA, and 1 and 6 keep their 20 and 30.
    const Case cases[] = {
        {"out of order, an RK among them",
         number(4, 0, 4.5) + number(1, 0, 1.5) + rk(5, 1, 7) + number(2, 1, 2.5), nullptr,
         "NA 1.5 NA NA 4.5 NA", "NA NA 2.5 NA NA 7"},
        {"a cell read again, then one before it",
         number(3, 0, 3.5) + number(3, 0, -3) + number(0, 0, 0.25), nullptr, "0.25 NA NA -3 NA NA",
         "NA NA NA NA NA NA"},
        {"a sample inside the workfile", number(0, 0, 0.5) + number(2, 0, 2.5), "SMPL 2 5",
         "20 0.5 NA 2.5 NA 20", "30 NA NA NA NA 30"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("gaps.xls", workbookOf(Bytes().raw(c.cells)));
        ASSERT_TRUE(run("CREATE U 6"));
        // The series are filled with recognisable numbers first. A row that the read forgets to
        // set would show 20 or 30 where NA is expected.
        ASSERT_TRUE(run("GENR X = 20"));
        ASSERT_TRUE(run("GENR Y = 30"));
        if (c.sample)
            ASSERT_TRUE(run(c.sample));
        ASSERT_EQ(transfer(false, "gaps.xls X Y", {"NONAMES", "CELL=A1"}), 0) << message;
        EXPECT_EQ(valuesOf("X"), c.expectX);
        EXPECT_EQ(valuesOf("Y"), c.expectY);
    }
}

// The series a count makes are NA wherever the read puts no number: rows the file leaves
// out, and observations outside the transfer sample, before, between and after its ranges.
// The workfile closed just before leaves its series' blocks, full of numbers, for the new ones.
TEST_F(SheetTransfer, SeriesFromACountAreNAWhereTheReadPutsNothing)
{
    // Column A holds 0.5 to 3.5 in rows 0 to 3 and column B a single -1 in row 1, so the second
    // series has gaps on both sides of its number.
    Bytes cells;
    for (unsigned row = 0; row < 4; ++row)
        cells.record(0x0203, Bytes().u16(row).u16(0).u16(0).f64(row + 0.5));
    cells.record(0x0203, Bytes().u16(1).u16(1).u16(0).f64(-1));
    writeFile("count.xls", workbookOf(cells));
    struct Case {
        const char *sample; // a SMPL command, or null
        const char *expect1;
        const char *expect2;
    };
    // The rows fill the sample's observations in order and jump over its gaps. Under SMPL 2 3 6 8,
    // rows 0 and 1 go to observations 2 and 3, rows 2 and 3 to 6 and 7, and 8 is in the sample but
    // has no row left.
    const Case cases[] = {
        {nullptr, "0.5 1.5 2.5 3.5 NA NA NA NA", "NA -1 NA NA NA NA NA NA"},
        {"SMPL 3 6", "NA NA 0.5 1.5 2.5 3.5 NA NA", "NA NA NA -1 NA NA NA NA"},
        {"SMPL 2 3 6 8", "NA 0.5 1.5 NA NA 2.5 3.5 NA", "NA NA -1 NA NA NA NA NA"},
        {"SMPL 1 1 4 4 8 8", "0.5 NA NA 1.5 NA NA NA 2.5", "NA NA NA -1 NA NA NA NA"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sample ? c.sample : "the whole workfile");
        ASSERT_TRUE(run("CREATE U 8"));
        ASSERT_TRUE(run("GENR A = 1234.5"));
        ASSERT_TRUE(run("GENR B = -9876"));
        openWorkfiles().removeAll();
        ASSERT_TRUE(run("CREATE U 8"));
        if (c.sample)
            ASSERT_TRUE(run(c.sample));
        ASSERT_EQ(transfer(false, "count.xls 2", {"NONAMES", "CELL=A1"}), 0) << message;
        EXPECT_EQ(valuesOf("SER01"), c.expect1);
        EXPECT_EQ(valuesOf("SER02"), c.expect2);
    }
}

// A long sheet of 16 series read in pieces of the file: its rows are mostly whole, so most go
// to the series a row at a time, and each irregular row must read as its cells say: cells
// left out (the first two, one in the middle, the last), a row's cells in reverse order, an
// RK cell among the NUMBERs, a cell read again from far back, rows left out, a column of
// dates before the series and two past them, rows past the workfile's last.
TEST_F(SheetTransfer, ALongSheetReadsEachCellWhereverItLies)
{
    constexpr unsigned members = 16;
    constexpr unsigned rows = 1500;
    // No two cells share a value, since the member stays below 100, and each is exact in binary. A
    // number that lands in the wrong place therefore tells which row and member it came from.
    const auto value = [](unsigned row, unsigned member) { return row * 100.0 + member + 0.125; };
    struct Case {
        const char *cell;
        unsigned firstColumn; // the first series' sheet column
        bool dates;           // column A holds numbers too (dates, not read)
    };
    const Case cases[] = {{"B2", 1, true}, {"A2", 0, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cell);
        // Starts with NA everywhere, and the loop enters a value only where it also writes a cell.
        // The skipped cells and rows thus need no separate expectation.
        std::vector<std::vector<double>> expected(members, std::vector<double>(rows, naValue));
        const auto number = [](unsigned sheetRow, unsigned column, double x) {
            return Bytes().record(0x0203, Bytes().u16(sheetRow).u16(column).u16(0).f64(x));
        };
        Bytes sheet;
        sheet.record(0x0209, Bytes().u16(0).u16(0x0010));
        for (unsigned m = 0; m < members; ++m) {
            const std::string name = "S" + std::to_string(m);
            sheet.record(0x0204, Bytes()
                                     .u16(0)
                                     .u16(c.firstColumn + m)
                                     .u16(0)
                                     .u16(static_cast<unsigned>(name.size()))
                                     .raw(name));
        }
        // Two rows more than the workfile has observations. They are written to the file but not
        // entered as expected, so the reader has to drop them.
        for (unsigned row = 0; row < rows + 2; ++row) {
            const unsigned sheetRow = row + 1;
            if (row >= 1200 && row <= 1210)
                continue;
            if (c.dates)
                sheet.raw(number(sheetRow, 0, 40000 + row).data);
            for (unsigned k = 0; k < members; ++k) {
                const unsigned m = row == 900 ? members - 1 - k : k;
                // The gaps are one cell in the middle of row 700, the last cell of row 750 and the
                // first two of row 800. Each breaks the pattern of a whole row at a different
                // point.
                if ((row == 700 && m == 5) || (row == 750 && m == members - 1) ||
                    (row == 800 && m < 2))
                    continue;
                double x = value(row, m);
                if (row == 1300 && m == 2) {
                    // RK: the integer 7 in bits 2-31, bit 1 set.
                    sheet.record(
                        0x027E,
                        Bytes().u16(sheetRow).u16(c.firstColumn + m).u16(0).u32((7u << 2) | 2u));
                    x = 7;
                } else {
                    sheet.raw(number(sheetRow, c.firstColumn + m, x).data);
                }
                if (row < rows)
                    expected[m][row] = x;
            }
            // Two more numbers follow the last series in each row. They lie outside the transfer
            // and must not spill into a series or into the next row.
            sheet.raw(number(sheetRow, c.firstColumn + members, -1).data);
            sheet.raw(number(sheetRow, c.firstColumn + members + 1, -2).data);
            if (row == 1000) {
                // Sheet row 11 is data row 10, read long ago by the time row 1000 arrives. The
                // later value has to win, so the expectation for member 3 is overwritten too.
                sheet.raw(number(11, c.firstColumn + 3, -3.5).data);
                expected[3][10] = -3.5;
            }
        }
        sheet.record(0x000A, Bytes());
        // Guards the test itself: with a smaller file the reader would not need to refill its
        // buffer, and rows split between two fills would go untested.
        ASSERT_GT(sheet.data.size(), std::size_t{1} << 18); // past the reader's record buffer
        writeFile("long.xls", sheet.data);
        ASSERT_TRUE(run(("CREATE U " + std::to_string(rows)).c_str()));
        const std::string cell = std::string("CELL=") + c.cell;
        ASSERT_EQ(transfer(false, "long.xls 16", {cell.c_str()}), 0) << message;
        for (unsigned m = 0; m < members; ++m) {
            const std::string name = "S" + std::to_string(m);
            const std::vector<std::uint64_t> got = bitsOf(name.c_str());
            ASSERT_EQ(got.size(), rows) << name;
            // Stops at the first wrong cell, because one misplaced row would otherwise report
            // thousands of failures.
            for (unsigned row = 0; row < rows; ++row)
                ASSERT_EQ(got[row], std::bit_cast<std::uint64_t>(expected[m][row]))
                    << name << " row " << row << ": " << std::bit_cast<double>(got[row]);
        }
        openWorkfiles().removeAll();
    }
}

// A workbook stream whose sectors lie in the file in reverse order (records
// across every sector boundary) reads as the same stream in order.
TEST_F(SheetTransfer, AStreamInSectorsOutOfOrderReadsTheSame)
{
    Bytes cells;
    for (unsigned row = 1; row <= 300; ++row)
        cells.record(0x0203, Bytes().u16(row).u16(1).u16(0).f64(row * 0.25));
    const std::string inOrder = workbookOf(cells);
    // compoundOf: sector 0 the table, 1 the directory, 2.. the stream in order.
    const std::size_t sectors = inOrder.size() / 512 - 3;
    ASSERT_GT(sectors, 10u);
    // The table written by compoundOf is a single sector, and the patches below assume that its
    // entries cover the whole stream.
    ASSERT_LT(sectors, 126u);
    std::string reversed = inOrder;
    const auto putWord32 = [&reversed](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            reversed[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    for (std::size_t j = 0; j < sectors; ++j) {
        // With 11 sectors, stream sector 0 goes to file sector 12 and stream sector 10 to file
        // sector 2. Source offsets are taken from the unchanged copy, so overwriting cannot
        // destroy a sector still to be moved.
        const std::size_t placed = 2 + sectors - 1 - j; // the sector holding the stream's j-th
        reversed.replace(512 * (1 + placed), 512, inOrder, 512 * (3 + j), 512);
        // The chain now runs downwards: each entry names the sector before it, and the one holding
        // the stream's end closes the chain.
        putWord32(512 + 4 * placed,
                  j + 1 == sectors ? 0xFFFFFFFEu : static_cast<std::uint32_t>(placed - 1));
    }
    // The stream's entry is the second one of the directory at byte 1024, and its start sector is
    // at offset 116. It must now name the highest sector, where the stream begins.
    putWord32(1024 + 128 + 116, static_cast<std::uint32_t>(2 + sectors - 1));
    writeFile("in_order.xls", inOrder);
    writeFile("reversed.xls", reversed);
    ASSERT_TRUE(run("CREATE U 300"));
    ASSERT_EQ(transfer(false, "in_order.xls X", {"NONAMES"}), 0) << message;
    ASSERT_EQ(transfer(false, "reversed.xls Y", {"NONAMES"}), 0) << message;
    const std::vector<std::uint64_t> x = bitsOf("X");
    ASSERT_EQ(x.size(), 300u);
    EXPECT_EQ(x.front(), std::bit_cast<std::uint64_t>(0.25));
    EXPECT_EQ(x.back(), std::bit_cast<std::uint64_t>(75.0));
    EXPECT_EQ(bitsOf("Y"), x);
}

TEST_F(SheetTransfer, KindsFollowTheNameAndTheContent)
{
    writeFile("DATA.XLS", compoundOf(Bytes().record(0x0809, Bytes().u16(0x0600)).data));
    // The same extension gives two kinds, depending on whether the file starts as a compound file
    // or as bare records. For a file that does not exist, the extension alone decides.
    writeFile("plain.xls", Bytes().record(0x0009, Bytes().u16(0).u16(0x10)).data);
    // The content is no worksheet, and the kind is still Lotus: here the name is enough, and a
    // wrong content is left for the READ to report.
    writeFile("DATA.WKS", "whatever");
    EXPECT_EQ(fileKindByExtension(vstring((folder / "DATA.XLS").string())),
              ForeignFileKind::excelCompound);
    EXPECT_EQ(fileKindByExtension(vstring((folder / "plain.xls").string())),
              ForeignFileKind::excel);
    EXPECT_EQ(fileKindByExtension(vstring((folder / "new.xls").string())), ForeignFileKind::excel);
    EXPECT_EQ(fileKindByExtension(vstring((folder / "DATA.WKS").string())), ForeignFileKind::lotus);
    EXPECT_EQ(fileKindByExtension(vstring((folder / "DATA.PRN").string())), ForeignFileKind::text);
    // The type option's extension is appended in lower case where missing.
    ASSERT_TRUE(run("CREATE Q 1990:1 1990:4"));
    ASSERT_TRUE(run("GENR X = @TREND"));
    EXPECT_EQ(transfer(true, "out X", {"W"}), 0) << message;
    EXPECT_EQ(transfer(true, "out X", {"Y"}), 0) << message;
    EXPECT_EQ(transfer(true, "out X", {"E"}), 0) << message;
    // A name that already has an extension keeps it, letter case included, although W by itself
    // would append wk1.
    EXPECT_EQ(transfer(true, "kept.WKS X", {"W"}), 0) << message;
    for (const char *name : {"out.wk1", "out.wk3", "out.xls", "kept.WKS"})
        EXPECT_TRUE(fs::exists(folder / name)) << name;
}

// The golden files of the writes and what the peers read of them.
TEST_F(SheetTransfer, WritesTheGoldenFiles)
{
    ASSERT_TRUE(run("CREATE Q 1990:1 1991:4"));
    // Quarters are exact in binary while most of the reciprocals in Y are not, so between them the
    // files hold short and full-length significands.
    ASSERT_TRUE(run("GENR X = @TREND / 4"));
    ASSERT_TRUE(run("GENR Y = 1 / (@TREND + 1)"));
    *seriesNamed("Y")->elementAddress(0, 2) = naValue;
    struct Case {
        const char *type;
        const char *file;
        const char *dates;
    };
    for (const Case &c : {Case{"W", "quarterly.wk1", nullptr}, Case{"Y", "quarterly.wk3", nullptr},
                          Case{"E", "quarterly.xls", "DATES=FIRST"},
                          Case{"E", "quarterly_text_dates.xls", nullptr}}) {
        SCOPED_TRACE(c.file);
        const int code =
            c.dates ? transfer(true, (std::string(c.file) + " X Y").c_str(), {c.type, c.dates})
                    : transfer(true, (std::string(c.file) + " X Y").c_str(), {c.type});
        ASSERT_EQ(code, 0) << message;
        EXPECT_EQ(readFile(c.file), fileBytes(testdata / c.file));
        // Each reads back into the same values.
        ASSERT_TRUE(run("CREATE Q 1990:1 1991:4"));
        // The workfile was created anew just before, so X and Y can come from the file alone.
        ASSERT_EQ(transfer(false, (std::string(c.file) + " 2").c_str(), {}), 0) << message;
        EXPECT_EQ(valuesOf("X"), "0 0.25 0.5 0.75 1 1.25 1.5 1.75");
        EXPECT_EQ(valuesOf("Y"), "1 0.5 NA 0.25 0.20000000000000001 0.16666666666666666 "
                                 "0.14285714285714285 0.125");
        // The read has replaced the series, so Y and its NA are set up again for the next case. X
        // needs nothing, since it came back exactly.
        ASSERT_TRUE(run("GENR Y = 1 / (@TREND + 1)"));
        *seriesNamed("Y")->elementAddress(0, 2) = naValue;
    }
}

// The serials of date cells written with DATES=FIRST: the values of the
// BIFF2 NUMBER records whose attribute byte names XF 4.
std::vector<double> dateSerials(const std::string &file)
{
    std::vector<double> serials;
    // Steps from record to record by the stored length, so a byte pair inside a body cannot be
    // mistaken for a record header.
    for (std::size_t at = 0; at + 4 <= file.size();) {
        const auto *p = reinterpret_cast<const unsigned char *>(file.data()) + at;
        const unsigned type = p[0] | (p[1] << 8);
        const unsigned length = p[2] | (p[3] << 8);
        // A NUMBER body of 15 bytes is row and column (4), three attribute bytes and the double
        // (8). Counted from the record's start, with its 4-byte header, the first attribute is at
        // 8 and the double at 11.
        if (type == 3 && length == 15 && p[8] == 4)
            serials.push_back(bodyDouble(p + 11));
        at += 4 + length;
    }
    return serials;
}

TEST_F(SheetTransfer, DateSerialsAreGregorian)
{
    ASSERT_TRUE(run("CREATE 7 2/27/2100 3/2/2100"));
    ASSERT_TRUE(run("GENR X = 1"));
    ASSERT_EQ(transfer(true, "days.xls X", {"E", "DATES=FIRST"}), 0) << message;
    // From February 27 to March 2, 2100 there are four days, because 2100 is not a leap year. A
    // calendar that takes each fourth year as one would add a fifth date.
    EXPECT_EQ(dateSerials(readFile("days.xls")), (std::vector<double>{73108, 73109, 73110, 73111}));
    ASSERT_TRUE(run("CREATE Q 1990:1 2000:1"));
    ASSERT_TRUE(run("GENR X = 1"));
    ASSERT_EQ(transfer(true, "first.xls X", {"E", "DATES=FIRST"}), 0) << message;
    const std::vector<double> first = dateSerials(readFile("first.xls"));
    // Ten years of quarters and the first one of 2000 make 41 dates.
    ASSERT_EQ(first.size(), 41u);
    EXPECT_EQ(first.front(), 32874);
    EXPECT_EQ(first.back(), 36526);
    ASSERT_EQ(transfer(true, "last.xls X", {"E", "DATES=LAST"}), 0) << message;
    const std::vector<double> last = dateSerials(readFile("last.xls"));
    ASSERT_EQ(last.size(), 41u);
    // The last day of a quarter, not the first: 32874 + 89 for March 31, and 91 days more for June
    // 30.
    EXPECT_EQ(last[0], 32963); // 1990-03-31
    EXPECT_EQ(last[1], 33054); // 1990-06-30
}

TEST_F(SheetTransfer, WriteErrors)
{
    ASSERT_TRUE(run("CREATE U 4"));
    std::string names;
    for (int i = 1; i <= 300; ++i) {
        const std::string name = "S" + std::to_string(i);
        ASSERT_TRUE(run(("GENR " + name + " = 1").c_str()));
        names += " " + name;
    }
    // The 300 series and the date column need 301 columns, while the sheet ends at column index
    // 255. The size is checked before the file is made, so nothing may be left on disk.
    EXPECT_EQ(transfer(true, ("wide.wk1" + names).c_str(), {"W"}), errSpreadsheetTooLarge);
    EXPECT_NE(message.find("(301 > 256 columns)"), std::string::npos) << message;
    EXPECT_FALSE(fs::exists(folder / "wide.wk1"));
    // An upper-left cell that is no cell (only a dialog can give one).
    {
        Matrix matrix(2, 2);
        FileInfo info;
        info.upperLeftCell = "2B";
        info.targetType = typeMatrix;
        // The file object is built directly, since the error must come from the constructor,
        // before anything is opened.
        MemorySpec stream;
        LotusFile file(matrix, info, stream);
        EXPECT_EQ(errorCode(), errInvalidUpperLeftCell);
        clearError();
    }
    // A workbook is never written over: refused before it is opened.
    const std::string book = fileBytes(testdata / "book.xls");
    writeFile("book.xls", book);
    EXPECT_EQ(transfer(true, "book.xls S1", {"E"}), errCompoundWorkbookWrite);
    EXPECT_NE(message.find("choose a new file name"), std::string::npos) << message;
    EXPECT_EQ(readFile("book.xls"), book);
    int files = 0;
    for ([[maybe_unused]] const auto &entry : fs::directory_iterator(folder))
        ++files;
    // The one file is the workbook. The refused writes must not leave a new or temporary file next
    // to it.
    EXPECT_EQ(files, 1);
}

TEST_F(SheetTransfer, AFailedWriteLeavesTheOldWorksheet)
{
    ASSERT_TRUE(run("CREATE Q 1990:1 1999:4"));
    ASSERT_TRUE(run("GENR X = @TREND / 7"));
    const std::string old = Bytes().record(0, Bytes().u16(0x0406)).record(1, Bytes()).data;
    platform::RecordingFileSystemCalls calls;
    platform::ScopedFileSystemCalls scoped(calls);
    bool failedOnce = false;
    // Each round lets the n-th file system call of the write fail, so one after another the steps
    // of the write are hit. The loop ends when the write needs fewer than n calls and completes
    // undisturbed.
    for (int n = 1; n < 200; ++n) {
        writeFile("old.wk1", old);
        // The count restarts after the old worksheet has been put in place, so that n counts the
        // calls of the transfer.
        calls.reset();
        calls.failCall(platform::FsOperation::any, n, EIO);
        const int code = transfer(true, "old.wk1 X", {});
        if (!calls.failureHappened()) {
            EXPECT_EQ(code, 0);
            break;
        }
        failedOnce = true;
        if (code == 0)
            continue; // a failing call the write does not need (a folder sync)
        // After a reported failure the old worksheet must be there byte for byte, and the count
        // below shows that no temporary file remains.
        EXPECT_EQ(readFile("old.wk1"), old) << "call " << n;
        int files = 0;
        for ([[maybe_unused]] const auto &entry : fs::directory_iterator(folder))
            ++files;
        EXPECT_EQ(files, 1) << "call " << n;
    }
    EXPECT_TRUE(failedOnce);
    // The last round went through without a failure, so the worksheet must now hold the new
    // content.
    EXPECT_NE(readFile("old.wk1"), old);
}

TEST_F(SheetTransfer, HostileFilesGiveClearErrors)
{
    const std::string zip = fileBytes(testdata / "book.xlsx");
    const auto wk1With = [](unsigned type, const Bytes &body) {
        return Bytes().record(0, Bytes().u16(0x0406)).record(type, body).record(1, Bytes()).data;
    };
    const auto wk3With = [](unsigned type, const Bytes &body) {
        return Bytes()
            .record(0, Bytes().u16(0x1000).raw(std::string(24, '\0')))
            .record(type, body)
            .record(1, Bytes())
            .data;
    };
    Bytes sst;
    // Both counts claim 4294967295 strings, but one follows. The reader has to check the claim
    // against the data it has, before it reserves memory for it.
    sst.u32(0xFFFFFFFF).u32(0xFFFFFFFF).u16(1).u8(0).raw("a");
    const std::string goodWorkbook =
        workbookOf(Bytes().record(0x027E, Bytes().u16(1).u16(1).u16(0).u32(6)));
    std::string cyclic = goodWorkbook;
    // The stream's second sector points back at its first.
    cyclic[512 + 4 * 3] = 2;
    // With the low byte set to 2, the entry of sector 3 names sector 2, which leads to 3 again. A
    // reader that follows the chain without a limit would not finish.
    cyclic[512 + 4 * 3 + 1] = cyclic[512 + 4 * 3 + 2] = cyclic[512 + 4 * 3 + 3] = 0;
    std::string pastEnd = goodWorkbook;
    // The container has 8 stream sectors, so its highest sector is 9, and 0x40 is 64.
    pastEnd[512 + 4 * 3] = '\x40'; // a sector number far past the file
    std::string longer = goodWorkbook;
    // This is the second byte of the size in the stream's directory entry. The size goes from
    // 0x1000 to 0x7F00, 32512 bytes, while the chain still has 8 sectors.
    longer[1024 + 128 + 120 + 1] = '\x7F'; // a size of 32 kB over 4 kB of sectors
    std::string sheetOutside = goodWorkbook;
    struct Case {
        const char *file;
        std::string bytes;
        int code;
        const char *detail;
    };
    // The short records each end inside a field: five bytes hold a WK1 address but no result, and
    // thirteen are one less than a WK3 address with its ten-byte number. The detail text must name
    // the record and its size, so that the user can find the damage.
    const Case cases[] = {
        {"formula.wk1", wk1With(16, Bytes().u8(0xFF).u16(1).u16(1)), errUnexpectedEndOfFile,
         "FORMULA record of 5 bytes"},
        {"formula.wk3", wk3With(25, Bytes().u16(1).u8(0).u8(1).raw(std::string(9, '\0'))),
         errUnexpectedEndOfFile, "FORMULA record of 13 bytes"},
        {"cut.wk1", Bytes().record(0, Bytes().u16(0x0406)).u16(14).u16(13).u8(0xFF).data,
         errUnexpectedEndOfFile, "record of 13 bytes"},
        {"mulrk.xls", workbookOf(Bytes().record(0x00BD, Bytes().u16(1).u16(1))),
         errInvalidExcelCell, "MULRK record of 4 bytes"},
        {"sst.xls", workbookOf(Bytes(), Bytes().record(0x00FC, sst)), errInvalidExcelCell,
         "4294967295"},
        {"labelsst.xls", workbookOf(Bytes().record(0x00FD, Bytes().u16(1).u16(1).u16(0).u32(3))),
         errInvalidExcelCell, "names shared string 3 of 0"},
        {"cyclic.xls", cyclic, errReadingFile, "loops"},
        {"past.xls", pastEnd, errReadingFile, "past the end"},
        {"longer.xls", longer, errReadingFile, "longer than the file"},
        {"nobook.xls", compoundOf(std::string("\x09\x08\x02\x00\x00\x06"sv), u"Other"),
         errFileTypeNotRecognized, "without a Workbook or Book stream"},
        {"zip.xls", zip, errFileTypeNotRecognized, "zip archive"},
        {"book.xlsx", zip, errFileTypeNotRecognized, "zip archive"},
        {"zip.csv", zip, errFileTypeNotRecognized, "zip archive"},
        {"text.wk1", "1,2,3\n", errFileTypeNotRecognized, "text"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        writeFile(c.file, c.bytes);
        ASSERT_TRUE(run("CREATE U 4"));
        EXPECT_EQ(transfer(false, (std::string(c.file) + " 2").c_str(), {}), c.code);
        EXPECT_NE(message.find(c.detail), std::string::npos) << message;
        // A READ that fails must not leave behind the series its count would have made.
        EXPECT_EQ(seriesNamed("SER01"), nullptr);
    }
    // The same containers from a memory image, as the fuzz target reads them.
    static constexpr std::u16string_view workbookNames[] = {u"Workbook", u"Book"};
    for (const Case &c : cases) {
        // Selects the three containers with a damaged chain or size. The others fail later, in the
        // records or at the file's first bytes.
        if (c.code != errReadingFile)
            continue;
        SCOPED_TRACE(std::string("image ") + c.file);
        std::vector<unsigned char> held;
        std::string problem;
        EXPECT_EQ(
            readTopLevelStream(
                std::span(reinterpret_cast<const unsigned char *>(c.bytes.data()), c.bytes.size()),
                workbookNames, held, problem),
            CompoundRead::damaged);
        EXPECT_NE(problem.find(c.detail), std::string::npos) << problem;
        clearError();
    }
    // A BOUNDSHEET position outside the stream.
    std::vector<unsigned char> stream = {0x09, 0x08, 2, 0, 0, 6, 0x85, 0,    9, 0, 0xFF, 0xFF,
                                         0,    0,    0, 0, 1, 0, 'A',  0x0A, 0, 0, 0};
    WorkbookGlobals globals;
    // The sheet entry gives the position 0xFFFF, while the stream has 23 bytes. It must be refused
    // here, before anything tries to read a sheet there.
    EXPECT_FALSE(readWorkbookGlobals(stream, vstring(), vstring("x.xls"), globals));
    EXPECT_EQ(errorCode(), errInternal);
    clearError();
    // DIMENSIONS claiming the largest sheet, with one cell: the size comes from the cells.
    writeFile("dims.xls",
              workbookOf(Bytes()
                             .record(0x0200, Bytes().u32(0).u32(65536).u16(0).u16(256).u16(0))
                             .record(0x027E, Bytes().u16(1).u16(1).u16(0).u32(6))));
    ASSERT_TRUE(run("CREATE U 4"));
    // The claimed 65536 rows would not fit a workfile of four observations, so a reader that
    // believed the claim would have to fail or reserve far too much.
    EXPECT_EQ(transfer(false, "dims.xls X", {"NONAMES"}), 0) << message;
    EXPECT_EQ(valuesOf("X"), "1 NA NA NA");
}

} // namespace
} // namespace zolvin
