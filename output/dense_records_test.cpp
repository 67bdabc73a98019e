// dense_records_test.cpp: table records (type 29): the bytes written, hand-made records read in
// both byte orders and older versions, damaged records refused, and save and load round trips (one
// by the program itself).
#include "output/dense_records.h"

#include "output/dense_table.h"
#include "output/output_test_fixtures_internal.h"
#include "platform/testing/program_run.h"
#include "platform/testing/test_files.h"
#include "workfile/store/memory_spec.h"
#include "workfile/store/object_factory.h"
#include "workfile/store/wf_format.h"
#include "workfile/store/work_io_file.h"
#include "workfile/store/workfile_io.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// A byte image written at explicit offsets, in little- or big-endian order.
struct Bytes {
    Bytes(std::size_t size, bool bigEndian) : data(size, 0), bigEndian(bigEndian) {}
    void put(std::size_t at, std::uint64_t value, int size)
    {
        for (int i = 0; i < size; ++i)
            data[at + static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(value >> (8 * (bigEndian ? size - 1 - i : i)));
    }
    void i16(std::size_t at, int value) { put(at, static_cast<std::uint16_t>(value), 2); }
    void i32(std::size_t at, std::int64_t value) { put(at, static_cast<std::uint32_t>(value), 4); }
    void text(std::size_t at, const char *value)
    {
        std::memcpy(&data[at], value, std::strlen(value));
    }
    // An 18-byte object entry: type, total, trailing, position, attached 0.
    void entry(std::size_t at, int type, int total, int trailing, int position)
    {
        i16(at, type);
        i32(at + 2, total);
        i32(at + 6, trailing);
        i32(at + 10, position);
    }

    std::vector<std::uint8_t> data;
    bool bigEndian;
};

// Offsets of the hand-made file.
constexpr std::size_t titleAt = 244;    // "T" + NUL, string record of 2 bytes
constexpr std::size_t longTextAt = 246; // "A long text here" + NUL, 17 bytes
constexpr std::size_t recordAt = 263;   // body of 132 bytes, then 96 bytes of cells
constexpr std::size_t cellsAt = recordAt + 132;

// A workfile-layout file of the given version holding one table record,
// written field by field from the record's layout table:
//   0   header (144 bytes); directory entry at 70 -> 144
//   144 directory head and one free entry (100 bytes)
//   244 title string, 246 the long text, 263 the record, 491 end
// The table: 2 columns x 3 rows, title "T"; widths 250 and 120; row flags
// 0, 0x01, 0x04; rule after row 0; row-label column 1; font Arial 12 points
// bold italic. Cells, row by row: (0,0) the long text, flags 0; (1,0) inline
// "ab", flags 2; (0,1) empty, flags 4; (1,1) 1.5 in format 8.3, flags 2;
// (0,2) and (1,2) empty, flags 4.
Bytes tableFile(int versionMinor, bool bigEndian)
{
    Bytes f(cellsAt + 96, bigEndian);
    f.text(0, "New Vantrope Workfile");
    f.data[32] = bigEndian ? 1 : 0;
    f.i16(34, 8);
    f.i16(36, versionMinor);
    f.i32(42, -1); // no label
    f.i16(46, 33); // a workfile
    f.entry(70, 1, 100, 0, 144);
    f.i32(114, 1); // root index
    f.i32(144, 1); // directory: entries 1 .. 1
    f.i32(148, 1);
    f.text(titleAt, "T");
    f.text(longTextAt, "A long text here");
    // Body.
    const std::size_t b = recordAt;
    f.entry(b + 0, 3, 2, 0, titleAt);
    f.i16(b + 18, 1);   // kindCode
    f.i32(b + 20, 2);   // C
    f.i32(b + 24, 3);   // R
    f.i32(b + 28, 2);   // countedColumns
    f.i16(b + 32, 1);   // fixedLeftColumn (a sheet resets it)
    f.i16(b + 40, 1);   // sampleRowsOnly
    f.i16(b + 48, 0);   // ruleAfterRow
    f.i16(b + 50, 250); // widths
    f.i16(b + 52, 120);
    f.i16(b + 54, 0); // row flags
    f.i16(b + 56, 0x01);
    f.i16(b + 58, 0x04);
    f.entry(b + 60, 3, 17, 0, longTextAt); // the one kind-1 cell
    f.i16(b + 78, 1);                      // rowLabelColumn
    f.i16(b + 80, 12);                     // font: height
    f.i16(b + 88, 700);                    //   weight
    f.data[b + 90] = 1;                    //   italic
    f.text(b + 98, "Arial");
    f.i16(b + 130, 1); // view flag word
    // Cells.
    const auto cellAt = [](int col, int row) {
        return cellsAt + 16 * static_cast<std::size_t>(row * 2 + col);
    };
    f.data[cellAt(0, 0) + 5] = 1;
    f.data[cellAt(1, 0) + 4] = 2;
    f.data[cellAt(1, 0) + 5] = 5;
    f.text(cellAt(1, 0) + 6, "ab");
    f.data[cellAt(0, 1) + 4] = 4;
    f.data[cellAt(1, 1) + 4] = 2;
    f.data[cellAt(1, 1) + 5] = 3;
    f.data[cellAt(1, 1) + 6] = 8;
    f.data[cellAt(1, 1) + 7] = 3;
    f.put(cellAt(1, 1) + 8, 0x3FF8000000000000u, 8); // 1.5
    f.data[cellAt(0, 2) + 4] = 4;
    f.data[cellAt(1, 2) + 4] = 4;
    return f;
}

constexpr int recordTotal = 132 + 96;

class TableRecords : public OutputWorkfileTest {
protected:
    // The object of the record at recordAt read from the bytes; null with the error set.
    std::unique_ptr<DenseSheet> read(const Bytes &f, int total = recordTotal, int trailing = 96)
    {
        std::unique_ptr<workIOFile> file =
            workIOFile::openOnStream(std::make_unique<MemorySpec>(f.data));
        if (!file)
            return nullptr;
        ObjEntry entry;
        entry.recordType = recordDenseSheet;
        entry.totalLength = total;
        entry.trailingLength = trailing;
        entry.filePosition = static_cast<std::uint32_t>(recordAt);
        object *made = createObjectFromRecord(*file, entry, nullptr);
        auto *sheet = dynamic_cast<DenseSheet *>(made);
        if (made && !sheet)
            delete made;
        return std::unique_ptr<DenseSheet>(sheet);
    }
    // Runs the program on the commands in the test's folder.
    platform::ProcessOutcome runProgram(const std::string &commands)
    {
        return platform::runCommandsInFolder(ZOLVIN_BINARY, folder, commands);
    }
};

// The bytes of the image from `at`, `count` of them.
std::string slice(const Bytes &f, std::size_t at, std::size_t count)
{
    return std::string(reinterpret_cast<const char *>(&f.data[at]), count);
}

std::string textAt(Table &table, int col, int row)
{
    const std::optional<vstring> text = table.cellText(col, row, false);
    return text ? text->toStdString() : std::string("<none>");
}

// The cells, widths, row flags, row-label column and font of the fixture.
void expectFixtureTable(DenseSheet &sheet, bool withRowLabel, bool withFont)
{
    ASSERT_EQ(sheet.columnCount(), 2);
    ASSERT_EQ(sheet.rowCount(), 3);
    EXPECT_EQ(sheet.title().toStdString(), "T");
    EXPECT_EQ(textAt(sheet, 0, 0), "A long text here");
    EXPECT_EQ(sheet.cellFlags(0, 0), 0);
    EXPECT_EQ(textAt(sheet, 1, 0), "ab");
    EXPECT_EQ(sheet.cellFlags(1, 0), 2);
    EXPECT_TRUE(sheet.isCellEmpty(0, 1, true));
    EXPECT_EQ(sheet.cellFlags(0, 1), 4);
    EXPECT_EQ(textAt(sheet, 1, 1), "1.500");
    EXPECT_EQ(sheet.cellFlags(1, 1), 2);
    EXPECT_EQ(sheet.columnWidth(0), 250);
    EXPECT_EQ(sheet.columnWidth(1), 120);
    EXPECT_EQ(sheet.rowFlags(1), 0x01);
    EXPECT_EQ(sheet.rowFlags(2), 0x04);
    EXPECT_EQ(sheet.ruleAfterRow(), 0);
    EXPECT_TRUE(sheet.sampleRowsOnly());
    EXPECT_FALSE(sheet.fixedLeftColumn());
    EXPECT_EQ(sheet.countedColumns(), 2);
    EXPECT_EQ(sheet.rowLabelColumn(), withRowLabel ? 1 : 0);
    if (!withFont) {
        EXPECT_EQ(sheet.ownFont(), nullptr);
        return;
    }
    ASSERT_NE(sheet.ownFont(), nullptr);
    EXPECT_EQ(sheet.ownFont()->height, 12);
    EXPECT_EQ(sheet.ownFont()->weight, 700);
    EXPECT_TRUE(sheet.ownFont()->italic);
    EXPECT_EQ(sheet.ownFont()->faceName.toStdString(), "Arial");
}

TEST_F(TableRecords, HandMadeRecordsRead)
{
    struct Case {
        int versionMinor;
        bool bigEndian;
        bool withRowLabel;
        bool withFont;
    };
    const Case cases[] = {
        {438, false, true, true}, {438, true, true, true}, {3, false, false, false},
        {13, false, true, false}, {14, false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.versionMinor << " big " << c.bigEndian);
        std::unique_ptr<DenseSheet> sheet = read(tableFile(c.versionMinor, c.bigEndian));
        ASSERT_NE(sheet, nullptr) << errorMessageText().toStdString();
        expectFixtureTable(*sheet, c.withRowLabel, c.withFont);
    }

    // A kind the table does not know reads as an empty cell keeping its
    // flags; an inline text fills at most bytes 6 to 14.
    Bytes f = tableFile(438, false);
    f.data[cellsAt + 16 * 4 + 5] = 9; // (0,2): kind 9, flags 4
    f.data[cellsAt + 16 * 4 + 4] = 0x08 | 0x04;
    f.text(cellsAt + 16 + 6, "abcdefghij"); // (1,0): ten bytes, no zero
    std::unique_ptr<DenseSheet> sheet = read(f);
    ASSERT_NE(sheet, nullptr) << errorMessageText().toStdString();
    EXPECT_EQ(sheet->getCell(0, 2)->kind(), cellKindHeapText);
    EXPECT_TRUE(sheet->isCellEmpty(0, 2, true));
    EXPECT_EQ(sheet->cellFlags(0, 2), 0x0C);
    EXPECT_EQ(textAt(*sheet, 1, 0), "abcdefghi");
}

TEST_F(TableRecords, DamagedRecordsGiveTheFormatError)
{
    struct Case {
        const char *what;
        std::size_t at; // offset of a 32-bit or 8-bit change, 0: none
        std::int64_t value;
        int size;
        int total;
        int trailing;
    };
    const std::size_t b = recordAt;
    const Case cases[] = {
        {"a kind-1 cell too many", cellsAt + 16 * 2 + 5, 1, 1, recordTotal, 96},
        {"a kind-1 cell too few", cellsAt + 5, 5, 1, recordTotal, 96},
        {"trailing part short", 0, 0, 0, recordTotal - 16, 80},
        {"trailing part long", 0, 0, 0, recordTotal, 112},
        {"C x R overflowing", b + 20, 0x40000000, 4, recordTotal, 96},
        {"R overflowing", b + 24, 0x7FFFFFFF, 4, recordTotal, 96},
        {"no column", b + 20, 0, 4, recordTotal, 96},
        {"negative rows", b + 24, -3, 4, recordTotal, 96},
        {"more columns, same cells", b + 20, 3, 4, recordTotal, 96},
    };
    for (const Case &c : cases) {
        Bytes f = tableFile(438, false);
        if (c.size == 1)
            f.data[c.at] = static_cast<std::uint8_t>(c.value);
        else if (c.size == 4)
            f.i32(c.at, c.value);
        std::unique_ptr<DenseSheet> sheet = read(f, c.total, c.trailing);
        EXPECT_EQ(sheet, nullptr) << c.what;
        EXPECT_EQ(errorCode(), errReadingFile)
            << c.what << ": " << errorMessageText().toStdString();
        clearError();
    }
    // The undamaged file reads.
    EXPECT_NE(read(tableFile(438, false)), nullptr);
}

// The record of a table written into a memory stream: the main part and the trailing part.
struct WrittenRecord {
    ObjEntry entry;
    std::vector<std::uint8_t> body;
    std::vector<std::uint8_t> cells;
};

WrittenRecord writeToMemory(DenseTable &table)
{
    auto stream = std::make_unique<MemorySpec>();
    MemorySpec &memory = *stream;
    std::unique_ptr<workIOFile> file =
        workIOFile::createOnStream(std::move(stream), 5, nullptr, false);
    WrittenRecord written;
    if (!file || !writeObjectRecord(table, *file, written.entry))
        return written;
    const std::vector<std::uint8_t> &bytes = memory.bytes();
    const auto start = bytes.begin() + written.entry.filePosition;
    written.body.assign(start, start + written.entry.mainLength());
    written.cells.assign(start + written.entry.mainLength(), start + written.entry.totalLength);
    return written;
}

TEST_F(TableRecords, WrittenBytesFollowTheLayout)
{
    // The fixture's table, made through the setters.
    DenseSheet table(2, 3, 100, false);
    table.setTitle("T");
    table.setCStringWithFlags(0, 0, "A long text here", 0);
    table.setCStringWithFlags(1, 0, "ab", 2);
    table.setNumberWithFlags(1, 1, 1.5, 8.3, 2);
    table.setColumnWidth(0, 250);
    table.setColumnWidth(1, 120);
    table.setRowFlags(1, 0x01);
    table.setRowFlags(2, 0x04);
    table.setRuleAfterRow(0);
    table.setSampleRowsOnly(true);
    table.setRowLabelColumn(1);
    FontDescription font;
    font.height = 12;
    font.weight = 700;
    font.italic = true;
    font.faceName = "Arial";
    table.setFont(&font);

    const WrittenRecord written = writeToMemory(table);
    ASSERT_EQ(written.entry.recordType, recordDenseSheet) << errorMessageText().toStdString();
    ASSERT_EQ(written.body.size(), 132u);
    ASSERT_EQ(written.cells.size(), 96u);
    const Bytes expected = tableFile(438, false);
    // The fixture's record less its fixedLeftColumn (a sheet has none) and
    // the entries (file positions differ), which are checked apart.
    std::vector<std::uint8_t> body(expected.data.begin() + recordAt,
                                   expected.data.begin() + cellsAt);
    body[32] = 0;
    std::vector<std::uint8_t> got = written.body;
    EXPECT_EQ(got[0], 3); // the title's entry is a string record of 2 bytes
    EXPECT_EQ(got[2], 2);
    EXPECT_EQ(got[60], 3); // the long text's entry: 17 bytes
    EXPECT_EQ(got[62], 17);
    for (std::size_t i : {std::size_t{0}, std::size_t{60}})
        for (std::size_t k = 0; k < 18; ++k)
            got[i + k] = body[i + k] = 0;
    EXPECT_EQ(got, body);
    EXPECT_EQ(written.cells,
              std::vector<std::uint8_t>(expected.data.begin() + cellsAt, expected.data.end()));

    // Three long texts: 104 + 2C + 2R + 54 bytes; no font: 50 zero bytes.
    DenseTable three(4, 5, 100, false);
    for (int i = 0; i < 3; ++i)
        three.setCString(i, i, "a text longer than nine");
    const WrittenRecord threeTexts = writeToMemory(three);
    EXPECT_EQ(threeTexts.body.size(), 104u + 8 + 10 + 54);
    EXPECT_EQ(threeTexts.cells.size(), 16u * 20);
    EXPECT_EQ(std::vector<std::uint8_t>(threeTexts.body.begin() + 50 + 8 + 10 + 54 + 2,
                                        threeTexts.body.begin() + 50 + 8 + 10 + 54 + 52),
              std::vector<std::uint8_t>(50, 0));
}

TEST_F(TableRecords, SaveAndLoadKeepTheTable)
{
    ASSERT_TRUE(run("CREATE U 5"));
    auto *sheet = new DenseSheet(3, 2, 100, false);
    sheet->setTitle("Round trip");
    sheet->setCString(0, 0, "first long text cell");
    sheet->setCString(2, 1, "second long text cell");
    sheet->setNumberWithFlags(1, 0, -2.5e-7, -9, 2);
    sheet->setCellFlags(1, 1, 0x08);
    sheet->setColumnWidth(2, 333);
    sheet->setRowFlags(1, 0x20);
    sheet->setRowLabelColumn(1);
    FontDescription font;
    font.height = 9;
    font.faceName = "Courier New";
    font.pitchAndFamily = 1;
    sheet->setFont(&font);
    ASSERT_TRUE(sheet->rename("TAB01", true, true));
    ASSERT_TRUE(saveWorkfileToFile(*currentWorkfile(), pathOf("t.zf1"), false));
    std::unique_ptr<workfile> loaded(loadWorkfileFromFile(pathOf("t.zf1")));
    ASSERT_NE(loaded, nullptr) << errorMessageText().toStdString();
    auto *back = dynamic_cast<DenseSheet *>(loaded->findObject("TAB01", 0, false));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->title().toStdString(), "Round trip");
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col) {
            EXPECT_EQ(textAt(*back, col, row), textAt(*sheet, col, row)) << col << row;
            EXPECT_EQ(back->cellFlags(col, row), sheet->cellFlags(col, row)) << col << row;
            EXPECT_EQ(back->columnWidth(col), sheet->columnWidth(col));
        }
    EXPECT_EQ(back->rowFlags(1), 0x20);
    EXPECT_EQ(back->rowLabelColumn(), 1);
    ASSERT_NE(back->ownFont(), nullptr);
    EXPECT_EQ(back->ownFont()->faceName.toStdString(), "Courier New");
    EXPECT_EQ(back->ownFont()->height, 9);
    EXPECT_EQ(back->ownFont()->pitchAndFamily, 1);
    EXPECT_EQ(back->countHeapTextCells(), 2);
}

TEST_F(TableRecords, ProgramLoadsAndSavesTablesUnchanged)
{
    // The hand-made record, named TAB01 in the workfile T saved as t.zf1:
    // its cells go out as the fixture has them.
    ASSERT_TRUE(run("CREATE T U 5"));
    const Bytes fixture = tableFile(438, false);
    std::unique_ptr<DenseSheet> sheet = read(fixture);
    ASSERT_NE(sheet, nullptr) << errorMessageText().toStdString();
    ASSERT_TRUE(sheet->rename("TAB01", true, true));
    sheet.release(); // the workfile owns it now
    ASSERT_TRUE(saveWorkfileToFile(*currentWorkfile(), pathOf("t.zf1"), false));
    const std::string bytes = file_testing::fileText(folder / "t.zf1");
    const std::string cells = slice(fixture, cellsAt, 96);
    EXPECT_NE(bytes.find(cells), std::string::npos);

    // The program loads t and saves it as t2: the same size and the table's
    // cells unchanged (the saves' time stamps may differ by a second), and the
    // table read back from t2 is the fixture's.
    const platform::ProcessOutcome outcome = runProgram("load t\nsave t2\n");
    ASSERT_TRUE(outcome.succeeded()) << outcome.failure << outcome.errorTail;
    EXPECT_EQ(outcome.errorTail, "");
    const std::string saved = file_testing::fileText(folder / "t2.zf1");
    EXPECT_EQ(saved.size(), bytes.size());
    EXPECT_NE(saved.find(cells), std::string::npos);
    std::unique_ptr<workfile> loaded(loadWorkfileFromFile(pathOf("t2.zf1")));
    ASSERT_NE(loaded, nullptr) << errorMessageText().toStdString();
    auto *back = dynamic_cast<DenseSheet *>(loaded->findObject("TAB01", 0, false));
    ASSERT_NE(back, nullptr);
    expectFixtureTable(*back, true, true);
}

// The record-29 seeds of the workfile loader's fuzz target (made by saving the
// hand-made table, and a sheet of three long texts with a font, then damaging
// the first file's cells and counts) still load, or fail, as they were made to.
TEST_F(TableRecords, FuzzSeedsLoadAsMade)
{
    const std::filesystem::path seeds = std::filesystem::path(ZOLVIN_SOURCE_DIR) /
                                        "workfile/store/fuzz_corpus/workfile_reader_fuzz";
    const auto load = [&](const char *name) {
        return std::unique_ptr<workfile>(
            loadWorkfileFromFile(vstring(std::string_view((seeds / name).string()))));
    };
    std::unique_ptr<workfile> table = load("frozen_table");
    ASSERT_NE(table, nullptr) << errorMessageText().toStdString();
    auto *sheet = dynamic_cast<DenseSheet *>(table->findObject("TAB01", 0, false));
    ASSERT_NE(sheet, nullptr);
    expectFixtureTable(*sheet, true, true);

    std::unique_ptr<workfile> two = load("frozen_tables_with_font");
    ASSERT_NE(two, nullptr) << errorMessageText().toStdString();
    auto *withFont = dynamic_cast<DenseSheet *>(two->findObject("TAB02", 0, false));
    ASSERT_NE(withFont, nullptr);
    EXPECT_EQ(withFont->countHeapTextCells(), 3);
    EXPECT_EQ(textAt(*withFont, 2, 4), "third long text in the sheet");
    ASSERT_NE(withFont->ownFont(), nullptr);
    EXPECT_EQ(withFont->ownFont()->faceName.toStdString(), "Courier New");

    const std::pair<const char *, int> damaged[] = {
        {"frozen_table_kind1_too_many", errReadingFile},
        {"frozen_table_counts_overflow", errReadingFile},
        {"frozen_table_cut", errUnexpectedEndOfFile},
    };
    for (const auto &[name, code] : damaged) {
        EXPECT_EQ(load(name), nullptr) << name;
        EXPECT_EQ(errorCode(), code) << name << ": " << errorMessageText().toStdString();
        clearError();
    }
}

} // namespace
} // namespace zolvin
