// pool_sheet_test.cpp: the stacked sheet of a pool on a small pool worked by hand: identifiers US
// and UK, X? with XUS = 1 ... 20 and XUK = 101 ... 120 over 1935-1954; the two orders of rows,
// the rows of a sample with a gap, typed values reaching the cross section's series, and the
// order kept by the pool through a workfile file.
#include "system/pool_sheet.h"

#include "core/dates/sample.h"
#include "core/text/na.h"
#include "output/cell.h"
#include "output/table.h"
#include "platform/testing/scratch_folder.h"
#include "series/series.h"
#include "system/pool_list.h"
#include "system/pool_test_fixture_internal.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_io.h"

#include <memory>
#include <string>

namespace zolvin {
namespace {

using namespace pool_testing;

class PoolSheetTest : public PoolTest {
protected:
    void SetUp() override
    {
        PoolTest::SetUp();
        xus = addSeriesOf("XUS", [](int obs) { return obs + 1.0; });
        xuk = addSeriesOf("XUK", [](int obs) { return obs + 101.0; });
    }
    // A named pool of the identifiers in the current workfile.
    Panel &namedPool(const char *identifiers)
    {
        auto *pool = new Panel(vstring(identifiers));
        EXPECT_TRUE(pool->rename(vstring("P"), true, true));
        EXPECT_TRUE(wf->addObject(pool));
        return *pool;
    }
    static std::unique_ptr<PanelSpreadSheet> sheetOf(Panel &pool, const char *names)
    {
        viewObject *view = pool.stackedSheetView(vstring(names));
        EXPECT_NE(view, nullptr) << errorMessageText().text();
        auto *sheet = dynamic_cast<PanelSpreadSheet *>(view);
        EXPECT_NE(sheet, nullptr);
        return std::unique_ptr<PanelSpreadSheet>(sheet);
    }
    static std::string text(Table &table, int col, int row)
    {
        const std::optional<vstring> cell = table.cellText(col, row, false);
        return cell ? cell->trimmed().toStdString() : std::string();
    }
    static double number(Table &table, int col, int row)
    {
        const std::optional<vstring> cell = table.cellText(col, row, true);
        const std::string s = cell ? cell->trimmed().toStdString() : std::string();
        return s.empty() || s == "NA" ? naValue : std::stod(s);
    }

    series *xus = nullptr;
    series *xuk = nullptr;
};

TEST_F(PoolSheetTest, RowsStackByCrossSectionOrByDate)
{
    Panel pool{vstring("us uk")};
    std::unique_ptr<PanelSpreadSheet> sheet = sheetOf(pool, "x?");
    ASSERT_NE(sheet, nullptr);
    // Two columns (labels, X?) and 2 x 20 data rows under the header.
    EXPECT_EQ(sheet->columnCount(), 2);
    EXPECT_EQ(sheet->rowCount(), 41);
    EXPECT_EQ(text(*sheet, 0, 0), "obs");
    EXPECT_EQ(text(*sheet, 1, 0), "X?");
    // Annual dates (70 tenths) and two characters of identifier.
    EXPECT_EQ(sheet->columnWidth(0), 90);
    // Worked by hand: row r is US at 1934 + r up to row 20, then UK.
    const struct {
        bool transposed;
        int row;
        const char *label;
        double value;
    } cases[] = {
        {false, 1, "US-1935", 1},
        {false, 2, "US-1936", 2},
        {false, 20, "US-1954", 20},
        {false, 21, "UK-1935", 101},
        {false, 40, "UK-1954", 120},
        // By date: US and UK alternate at each year.
        {true, 1, "US-1935", 1},
        {true, 2, "UK-1935", 101},
        {true, 3, "US-1936", 2},
        {true, 4, "UK-1936", 102},
        {true, 40, "UK-1954", 120},
    };
    for (const auto &c : cases) {
        if (sheet->isTransposed() != c.transposed)
            sheet->transpose();
        EXPECT_EQ(sheet->rowCount(), 41) << "the counts stay";
        EXPECT_EQ(text(*sheet, 0, c.row), c.label) << c.row << " " << c.transposed;
        EXPECT_EQ(number(*sheet, 1, c.row), c.value) << c.label << " " << c.transposed;
    }
    // Data cells are editable; labels are not.
    EXPECT_EQ(sheet->getCell(0, 1)->flags() & cellReadOnly, cellReadOnly);
    EXPECT_EQ(sheet->getCell(1, 1)->flags() & cellReadOnly, 0);
}

TEST_F(PoolSheetTest, SampleRowsSkipExcludedYearsInBothOrders)
{
    Panel pool{vstring("us uk")};
    std::unique_ptr<PanelSpreadSheet> sheet = sheetOf(pool, "x?");
    ASSERT_NE(sheet, nullptr);
    // The sample leaves out 1937-1939 (observations 2-4).
    sample &current = *wf->currentSample();
    for (int obs = 2; obs <= 4; ++obs)
        current.setFlag(obs, false);
    current.countObs();
    sheet->hideRowsOutsideSample();
    EXPECT_TRUE(sheet->isLive());
    EXPECT_EQ(sheet->observationsShown(), 17);
    EXPECT_EQ(sheet->rowCount(), 35);
    EXPECT_EQ(text(*sheet, 0, 3), "US-1940");
    EXPECT_EQ(number(*sheet, 1, 3), 6);
    EXPECT_EQ(text(*sheet, 0, 18), "UK-1935");
    sheet->transpose();
    EXPECT_EQ(text(*sheet, 0, 5), "US-1940");
    EXPECT_EQ(text(*sheet, 0, 6), "UK-1940");
    EXPECT_EQ(number(*sheet, 1, 6), 106);
    // Every observation again.
    sheet->showAllRows();
    EXPECT_FALSE(sheet->isLive());
    EXPECT_EQ(sheet->rowCount(), 41);
    EXPECT_EQ(text(*sheet, 0, 5), "US-1937");
}

TEST_F(PoolSheetTest, TypedValuesReachTheCrossSectionsSeries)
{
    Panel pool{vstring("us uk")};
    std::unique_ptr<PanelSpreadSheet> sheet = sheetOf(pool, "x? y?");
    ASSERT_NE(sheet, nullptr);
    // Y? is new: YUS and YUK are made, empty.
    auto *yuk = dynamic_cast<series *>(wf->findObject(vstring("YUK"), 0, false));
    ASSERT_NE(yuk, nullptr);
    EXPECT_TRUE(isNA(number(*sheet, 2, 21)));
    // Stacked by cross section, row 22 is UK at 1936; by date, row 3 is US at 1936.
    ASSERT_TRUE(sheet->setCString(2, 22, "7.5"));
    EXPECT_EQ(yuk->storage()[1], 7.5);
    EXPECT_EQ(number(*sheet, 2, 22), 7.5);
    sheet->transpose();
    ASSERT_TRUE(sheet->setCString(1, 3, "-2"));
    EXPECT_EQ(xus->storage()[1], -2);
    EXPECT_EQ(xuk->storage()[1], 102) << "the other cross section is untouched";
    // Text without digits stores NA; a label or a header changes nothing.
    ASSERT_TRUE(sheet->setCString(1, 4, "abc"));
    EXPECT_TRUE(isNA(xuk->storage()[1]));
    ASSERT_TRUE(sheet->setCString(0, 1, "1"));
    ASSERT_TRUE(sheet->setCString(1, 0, "Z?"));
    EXPECT_EQ(text(*sheet, 1, 0), "X?");
    EXPECT_EQ(xus->storage()[0], 1);
    // Outside the table: refused.
    EXPECT_FALSE(sheet->setCString(3, 1, "1"));
}

TEST_F(PoolSheetTest, OrderByDateIsKeptByThePoolThroughAWorkfileFile)
{
    Panel &pool = namedPool("us uk");
    {
        std::unique_ptr<PanelSpreadSheet> sheet = sheetOf(pool, "x?");
        ASSERT_NE(sheet, nullptr);
        EXPECT_FALSE(sheet->isTransposed());
        sheet->transpose();
    }
    EXPECT_EQ(pool.optionByte(0) & sheetTransposed, sheetTransposed);
    platform::ScratchFolder folder;
    const std::string path = folder.file("pool.zf1");
    ASSERT_TRUE(saveWorkfileToFile(*wf, vstring(path), false)) << errorMessageText().text();
    workfile back;
    ASSERT_TRUE(loadWorkfileFile(back, vstring(path))) << errorMessageText().text();
    setCurrentWorkfile(&back);
    auto *loaded = dynamic_cast<Panel *>(back.findObject(vstring("P"), 0, false));
    ASSERT_NE(loaded, nullptr);
    {
        std::unique_ptr<PanelSpreadSheet> sheet = sheetOf(*loaded, "x?");
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(sheet->isTransposed());
        EXPECT_EQ(text(*sheet, 0, 2), "UK-1935");
        EXPECT_EQ(number(*sheet, 1, 2), 101);
        // Back to stacking by cross section: the pool forgets the order by date.
        sheet->transpose();
    }
    EXPECT_EQ(loaded->optionByte(0) & sheetTransposed, 0);
    setCurrentWorkfile(wf);
}

} // namespace
} // namespace zolvin
