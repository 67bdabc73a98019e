// output_filter_test.cpp: the spools and the text, CSV and RTF filters: bytes of small tables,
// borders, merging, alignment, escapes, a golden rich text, graph pictures and disk spools.
#include "output/output_filter.h"

#include "core/text/error_state.h"
#include "output/dense_table.h"
#include "output/spool.h"
#include "platform/fs/paths.h"
#include "platform/settings/user_folders.h"
#include "platform/testing/scratch_folder.h"
#include "platform/testing/test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace zolvin {
namespace {

class OutputFilterTest : public ::testing::Test {
protected:
    void SetUp() override { clearError(); }
    void TearDown() override
    {
        installGraphPictureHook(nullptr);
        clearError();
    }
};

// The bytes one filter writes for the whole table: begin, the table, end.
std::string written(int code, Table &table, bool fullPrecision = false)
{
    std::unique_ptr<OutputFilter> filter = makeOutputFilter(code);
    RamSpool spool(100);
    filter->begin(spool, table.font());
    filter->writeTable(spool, table, 0, table.rowCount(), 0, table.columnCount(), fullPrecision);
    filter->end(spool);
    return std::string(spool.view());
}

// The rows of the RTF of a table, without the document head and end.
std::string rtfRows(Table &table)
{
    const std::string all = written(2, table);
    const std::size_t start = all.find("\\trowd");
    return start == std::string::npos ? std::string() : all.substr(start, all.size() - 3 - start);
}

FontDescription fontOf(const char *face, int height)
{
    FontDescription font;
    font.faceName = face;
    font.height = height;
    return font;
}

TEST_F(OutputFilterTest, FactoryAndFormats)
{
    struct Case {
        int code;
        const char *extension;
        const char *format;
    };
    for (const Case &c :
         {Case{1, "txt", "Text"}, Case{2, "rtf", "Rich Text Format"}, Case{3, "csv", "Csv"}}) {
        std::unique_ptr<OutputFilter> filter = makeOutputFilter(c.code);
        ASSERT_NE(filter, nullptr);
        EXPECT_EQ(filter->extension(), c.extension);
        EXPECT_EQ(filter->clipboardFormat(), c.format);
        RamSpool spool(0);
        EXPECT_TRUE(filter->writeText(spool, "line"));
        EXPECT_EQ(spool.view(), "line\r\n");
    }
    EXPECT_EQ(makeOutputFilter(0), nullptr);
    EXPECT_EQ(makeOutputFilter(4), nullptr);
}

TEST_F(OutputFilterTest, TextAndCsvCells)
{
    DenseTable table(2, 2, 100, false);
    table.setCString(0, 0, "a");
    table.setCString(1, 0, "b");
    table.setCString(0, 1, "c");
    table.setCString(1, 1, "d");
    EXPECT_EQ(written(1, table), std::string("a\tb\r\nc\td\r\n") + '\0');
    EXPECT_EQ(written(3, table), std::string("a,b\r\nc,d\r\n") + '\0');

    // CSV quoting: a comma, CR or LF quotes the text and doubles its quotes;
    // a double quote alone does not.
    struct Case {
        const char *text;
        const char *csv;
    };
    const Case cases[] = {
        {"1,5", "\"1,5\""},
        {"say \"hi\"", "say \"hi\""},
        {"a \"b\", c", "\"a \"\"b\"\", c\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\rhere", "\"cr\rhere\""},
        {"plain", "plain"},
    };
    for (const Case &c : cases) {
        DenseTable one(1, 1, 100, false);
        one.setCString(0, 0, c.text);
        EXPECT_EQ(written(3, one), std::string(c.csv) + "\r\n" + '\0') << c.text;
    }

    // Number texts keep the blanks of their field; full precision on request;
    // hidden rows are not visited; an empty bar cell still writes its bar.
    DenseTable numbers(2, 3, 60, false);
    numbers.setNumber(0, 0, 2.5, 8.3);
    numbers.setCString(0, 1, "hidden");
    numbers.setRowFlags(1, rowHidden);
    numbers.setNumber(0, 2, 1.0 / 3.0, 8.3);
    graphCell bar;
    bar.setMark(3, 126);
    numbers.storeCell(1, 2, bar);
    // The bar by hand: centre 6 x 126 / 253 = 2; the unset marks 1 and 2
    // run at 2 + (129 x 5 + 127) div 253 = 5.
    EXPECT_EQ(written(1, numbers), std::string(" 2.500\t\r\n 0.333\t  |  *\r\n") + '\0');
    EXPECT_EQ(written(1, numbers, true), std::string("2.5\t\r\n0.333333333333\t  |  *\r\n") + '\0');
}

TEST_F(OutputFilterTest, RichTextRowsBordersAndMerging)
{
    const FontDescription arial11 = fontOf("Arial", 11); // 8 pixels a character
    // Widths 100 and 120 at 8 pixels: ceil(100 x 1.55 x 8) = 1240, 220: 2728.
    DenseTable widths(2, 1, 100, false);
    widths.setColumnWidth(1, 120);
    widths.setFont(&arial11);
    EXPECT_EQ(
        rtfRows(widths),
        "\\trowd\\trgaph30\\trleft30\\cellx1240\\cellx2728\\intbl \\qc \\cell \\cell \\row\r\n");

    // A double-rule row between two rows is no row; the row above carries the
    // double border with spacing, or without it among the last two rows.
    DenseTable ruled(1, 3, 100, false);
    ruled.setFont(&arial11);
    ruled.setCStringWithFlags(0, 0, "a", 0);
    ruled.addDoubleRule(1);
    ruled.setCStringWithFlags(0, 2, "b", 0);
    EXPECT_EQ(rtfRows(ruled), "\\trowd\\trgaph30\\trleft30\\clbrdrb\\brdrdb\\brsp50\\cellx1240"
                              "\\intbl a\\cell \\row\r\n"
                              "\\trowd\\trgaph30\\trleft30\\cellx1240\\intbl b\\cell \\row\r\n");
    DenseTable lastRule(1, 2, 100, false);
    lastRule.setFont(&arial11);
    lastRule.setCStringWithFlags(0, 0, "a", 0);
    lastRule.drawRule(1, 0, 0); // a rule made of cells with flag 0x08
    EXPECT_EQ(rtfRows(lastRule), "\\trowd\\trgaph30\\trleft30\\clbrdrb\\brdrdb\\cellx1240"
                                 "\\intbl a\\cell \\row\r\n");

    // A left-justified label followed by two empty cells merges them; two
    // right-justified cells write "\qr " once; braces and backslashes escaped.
    DenseTable merged(3, 2, 100, false);
    merged.setFont(&arial11);
    merged.setCStringWithFlags(0, 0, "Label", 0);
    merged.setCStringWithFlags(0, 1, "a{b}", cellRightJustified);
    merged.setCStringWithFlags(1, 1, "c\\d", cellRightJustified);
    merged.setCStringWithFlags(2, 1, "e", cellUnderlined | cellRuleAtRight);
    EXPECT_EQ(rtfRows(merged),
              "\\trowd\\trgaph30\\trleft30\\clmgf\\cellx1240\\clmrg\\cellx2480\\clmrg\\cellx3720"
              "\\intbl Label\\cell \\qc \\cell \\cell \\row\r\n"
              "\\trowd\\trgaph30\\trleft30\\cellx1240\\cellx2480\\clbrdrr\\brdrs\\cellx3720"
              "\\intbl \\qr a\\{b\\}\\cell c\\\\d\\cell \\ql \\ul e\\cell \\row\r\n");

    // A single-rule row puts a single border under each cell.
    DenseTable single(1, 1, 100, false);
    single.setFont(&arial11);
    single.setRowFlags(0, rowSingleRule);
    single.setCStringWithFlags(0, 0, "x", cellSingleRuleUnder);
    EXPECT_EQ(rtfRows(single), "\\trowd\\trgaph30\\trleft30\\clbrdrb\\brdrs\\clbrdrb\\brdrs"
                               "\\cellx1240\\intbl x\\cell \\row\r\n");
}

TEST_F(OutputFilterTest, RichTextDocumentMatchesTheGoldenFile)
{
    // Two columns (100 and 80), a heading, a rule and a row with "Größe",
    // Arial 10 points (7 pixels a character): the golden file is worked out
    // by hand from the row rules (edges ceil(100 x 1.55 x 7) = 1085 and
    // ceil(180 x 1.55 x 7) = 1953).
    DenseTable table(2, 3, 100, false);
    table.setColumnWidth(1, 80);
    const FontDescription arial10 = fontOf("Arial", 10);
    table.setFont(&arial10);
    table.setTitle("Heading");
    table.setCStringWithFlags(0, 0, "Name", 0);
    table.setCStringWithFlags(1, 0, "Value", cellRightJustified);
    table.addDoubleRule(1);
    table.setCStringWithFlags(0, 2,
                              "Gr\xC3\xB6\xC3\x9F"
                              "e",
                              0);
    table.setNumberWithFlags(1, 2, 1.5, 8.3, cellRightJustified);
    const std::string golden = file_testing::fileText(std::filesystem::path(ZOLVIN_SOURCE_DIR) /
                                                      "output/test_data/heading_rule_table.rtf");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(written(2, table), golden);

    // The face name is escaped like cell text; bold and italic follow the size.
    FontDescription odd = fontOf("Caf\xC3\xA9 {Sans}", -12);
    odd.weight = 700;
    odd.italic = true;
    std::unique_ptr<OutputFilter> filter = makeOutputFilter(2);
    RamSpool spool(10);
    filter->begin(spool, odd);
    EXPECT_EQ(spool.view(), "{\\rtf1\\ansi\\deff0\n{\\fonttbl{\\f0\\fnil Caf\\u233?"
                            " \\{Sans\\}}}\n\\fs24\n\\b\\i");
    // Characters beyond U+FFFF as a surrogate pair, signed; stray bytes as hex.
    DenseTable wide(1, 1, 100, false);
    wide.setCStringWithFlags(0, 0, "\xF0\x9F\x98\x80\xEF\xBF\xBD\xFF",
                             0); // U+1F600, U+FFFD, a stray byte
    EXPECT_NE(rtfRows(wide).find("\\intbl \\u-10179?\\u-8704?\\u-3?\\'ff\\cell "),
              std::string::npos)
        << rtfRows(wide);
}

TEST_F(OutputFilterTest, MemorySpoolGrowsByDoubling)
{
    RamSpool spool(100);
    EXPECT_EQ(spool.capacity(), 100u);
    const std::string bytes(250, 'x');
    spool.putBytes(bytes.data(), bytes.size());
    EXPECT_EQ(spool.capacity(), 400u);
    EXPECT_EQ(spool.length(), 250u);
    spool.putCString("ab");
    spool.putByte('c');
    const std::unique_ptr<ClipboardBlock> block = spool.toGlobalMemory();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->size(), 253u);
    EXPECT_EQ(std::string(block->begin() + 250, block->end()), "abc");
    spool.clear();
    EXPECT_EQ(spool.length(), 0u);
    EXPECT_EQ(spool.capacity(), 400u);
    EXPECT_EQ(RamSpool(-5).capacity(), 100u);
}

// A graph layer that saves a picture of known bytes, remembering the file name.
class FakePictures : public GraphPictureHook {
public:
    bool saveMetafile(viewObject &, const std::string &fileName) override
    {
        savedTo = fileName;
        std::ofstream(fileName, std::ios::binary) << std::string(300, '\x01') << "\xAB";
        return true;
    }
    std::string savedTo;
};

TEST_F(OutputFilterTest, GraphPicturesUseAPrivateTemporaryFile)
{
    DenseTable graph(1, 1, 100, false); // any view stands for the graph
    std::unique_ptr<OutputFilter> rtf = makeOutputFilter(2);
    RamSpool spool(100);
    // Without the graph layer: error 950 and nothing written.
    EXPECT_FALSE(rtf->writeGraph(spool, graph));
    EXPECT_EQ(errorCode(), errNotAvailable);
    EXPECT_EQ(spool.length(), 0u);
    clearError();
    // The text filters write no picture.
    EXPECT_FALSE(makeOutputFilter(1)->writeGraph(spool, graph));
    EXPECT_FALSE(errorPending());

    FakePictures pictures;
    installGraphPictureHook(&pictures);
    ASSERT_TRUE(rtf->writeGraph(spool, graph));
    std::string expectedHex;
    for (int i = 0; i < 300; ++i)
        expectedHex += "01";
    EXPECT_EQ(spool.view(), "{\\pict\\emfblip\\picw5760\\pich5632\\picwgoal3266\\pichgoal3193"
                            "\\picscalex140\\picscaley140\r\n" +
                                expectedHex + "AB}\r\n");
    // The picture went to the user's private temporary folder and is gone.
    EXPECT_EQ(pictures.savedTo.rfind(platform::privateTempFolder() + "/", 0), 0u)
        << pictures.savedTo;
    EXPECT_FALSE(std::filesystem::exists(pictures.savedTo));
    EXPECT_FALSE(std::filesystem::exists("temp.emf"));
}

TEST_F(OutputFilterTest, DiskSpoolReplacesItsFileOnlyWhenComplete)
{
    platform::ScratchFolder folder;
    const std::string target = folder.file("out.txt");
    std::ofstream(target) << "old contents";
    {
        DiskSpool spool{vstring(std::string_view(target))};
        ASSERT_TRUE(spool.isOpen());
        spool.putCString("new");
        // Before the spool closes, the old file is still there whole.
        EXPECT_EQ(file_testing::fileText(target), "old contents");
        setErrorCode(errOutOfMemory); // a failure while writing
    }
    EXPECT_EQ(file_testing::fileText(target), "old contents");
    clearError();
    {
        DiskSpool spool{vstring(std::string_view(target))};
        spool.putCString("new");
        // Hexadecimal from a disk spool breaks the line after every 256 bytes.
        const std::string data = folder.file("data.bin");
        std::ofstream(data, std::ios::binary) << std::string(256, '\x10') << "\x11";
        spool.putFileAsHex(data);
        EXPECT_TRUE(spool.close());
    }
    std::string expected = "new";
    for (int i = 0; i < 256; ++i)
        expected += "10";
    expected += "\r\n11";
    EXPECT_EQ(file_testing::fileText(target), expected);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              2);
}

} // namespace
} // namespace zolvin
