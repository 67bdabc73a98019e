// pool_layout_test.cpp: the pool layout over a stand-in pool of 2 cross sections x 3
// observations: every cell once in every grouping, orientation and header choice; the names
// line; reads mapped back to the cells written.
#include "foreign/transfer/pool_layout.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace zolvin {
namespace {

// Two series X? and Y? over the cross sections US and UK, value = 100 x cross section + 10 x
// series + position.
class StandInPool final : public PoolTransferTarget {
public:
    vstring seriesWord(std::int64_t series) const override { return series == 0 ? "X?" : "Y?"; }
    vstring identifier(std::int64_t crossSection) const override
    {
        return crossSection == 0 ? "US" : "UK";
    }
    double value(std::int64_t crossSection, std::int64_t series,
                 std::int64_t position) const override
    {
        // Hundreds, tens and units hold the cross section, the series and the position, so the 12
        // values all differ: cross section 1, series 0, position 1 gives 101, and a mixed-up index
        // shows in the text.
        return 100.0 * crossSection + 10.0 * series + position;
    }
    // Offset by 1990 so that a position handed on in place of its observation shows: position 1
    // must arrive as 1991.
    std::int64_t observationAt(std::int64_t position) const override { return 1990 + position; }
};

// The cells a write hands over, as "row:column=text".
class RecordingFile final : public TransferFile {
public:
    void writeNumber(double value, const TransferCell &cell) override
    {
        // The pool's values are whole, so the cast loses nothing and gives 101 where
        // std::to_string of a double would give 101.000000.
        record(cell, std::to_string(static_cast<int>(value)));
    }
    void writeLabel(const vstring &text, const TransferCell &cell) override
    {
        record(cell, text.c_str());
    }
    void writeDate(std::int64_t observation, const TransferCell &cell) override
    {
        // The d keeps a date apart from a value with the same digits.
        record(cell, "d" + std::to_string(observation));
    }

    std::vector<std::string> cells;

private:
    void record(const TransferCell &cell, const std::string &text)
    {
        // The cross section is left out of the text: the file row and column alone place a written
        // cell.
        cells.push_back(std::to_string(cell.observation) + ":" + std::to_string(cell.member) + "=" +
                        text);
    }
};

PoolLayout layoutOf(bool byObservation, bool names, bool identifiers, bool byCross)
{
    FileInfo info;
    info.isWrite = true;
    info.byObservation = byObservation;
    info.namesOffset = names ? 1 : 0;
    info.writeIdentifiers = identifiers;
    info.groupByCrossSection = byCross;
    return poolLayoutOf(info, 2, 2, 3);
}

TEST(PoolLayout, AWriteVisitsEveryCellOnce)
{
    // The four bits of choice switch the four settings, so 0 to 15 runs through all combinations;
    // 5, for example, is by observation with identifier columns, no names line, grouped by period.
    for (int choice = 0; choice < 16; ++choice) {
        const bool byObservation = choice & 1;
        const bool names = choice & 2;
        const bool identifiers = choice & 4;
        const bool byCross = choice & 8;
        const PoolLayout layout = layoutOf(byObservation, names, identifiers, byCross);
        const std::int64_t count = poolWriteCellCount(layout);
        // Identifiers add two columns and names add one line: choice 6 expects 4 x 7 = 28 cells.
        EXPECT_EQ(count, (identifiers ? 4 : 2) * (6 + (names ? 1 : 0))) << choice;
        std::set<std::tuple<std::int64_t, std::int64_t, std::int64_t>> seen;
        int values = 0;
        int nameCells = 0;
        int identifierCells = 0;
        int dateCells = 0;
        for (std::int64_t k = 0; k < count; ++k) {
            const PoolCell cell = poolCellForIndex(layout, k);
            const PoolCellKind kind = poolCellKind(layout, cell);
            ASSERT_NE(kind, PoolCellKind::none) << choice << " cell " << k;
            // On the names line the cross section has no meaning, so the key puts 0 there; a names
            // cell visited twice is then caught even if the two visits differ in cross section.
            const auto key = std::make_tuple(cell.position, cell.series,
                                             cell.position < 0 ? 0 : cell.crossSection);
            EXPECT_TRUE(seen.insert(key).second) << choice << " cell " << k;
            values += kind == PoolCellKind::value;
            nameCells += kind == PoolCellKind::name;
            identifierCells += kind == PoolCellKind::identifier;
            dateCells += kind == PoolCellKind::date;
            // A read of the value's file cell finds the same cell.
            if (kind == PoolCellKind::value && byObservation) {
                // The series is passed as the column, which fits a file whose columns are series;
                // hence the byObservation condition.
                const PoolCell back = poolReadCell(layout, poolFileRow(layout, cell), cell.series);
                EXPECT_TRUE(poolIsDataCell(layout, back));
                EXPECT_EQ(std::tie(back.position, back.series, back.crossSection),
                          std::tie(cell.position, cell.series, cell.crossSection));
            }
        }
        EXPECT_EQ(values, 12) << choice;
        // With identifier columns the names line also heads those two, giving 4 names instead of
        // 2.
        EXPECT_EQ(nameCells, names ? (identifiers ? 4 : 2) : 0) << choice;
        EXPECT_EQ(identifierCells, identifiers ? 6 : 0) << choice;
        EXPECT_EQ(dateCells, identifiers ? 6 : 0) << choice;
    }
}

TEST(PoolLayout, WritesNamesIdentifiersAndDatesInFileOrder)
{
    const StandInPool pool;
    // By period with identifiers: date, identifier, then the series; the names line OBS, ID, X?,
    // Y?.
    {
        RecordingFile file;
        const PoolLayout layout = layoutOf(true, true, true, false);
        // The rows are four cells wide, so cells 0 to 3 are the names line and 4 to 7 the first
        // data row.
        for (std::int64_t k = 0; k < 8; ++k)
            writePoolCell(pool, layout, k, file);
        const std::vector<std::string> expected = {"-1:-2=OBS",  "-1:-1=ID", "-1:0=X?", "-1:1=Y?",
                                                   "0:-2=d1990", "0:-1=US",  "0:0=0",   "0:1=10"};
        EXPECT_EQ(file.cells, expected);
    }
    // By cross section with identifiers: identifier first; the second row of UK is row 4.
    {
        RecordingFile file;
        const PoolLayout layout = layoutOf(true, true, true, true);
        // Five lines of four cells come first: the names line and file rows 0 to 3. Row 4 is 1 x 3
        // + 1, that is UK at position 1, hence d1991, 101 and 111.
        for (std::int64_t k = 4 * 5; k < 4 * 6; ++k)
            writePoolCell(pool, layout, k, file);
        const std::vector<std::string> expected = {"4:-2=UK", "4:-1=d1991", "4:0=101", "4:1=111"};
        EXPECT_EQ(file.cells, expected);
    }
}

TEST(PoolLayout, ReadsPastTheObservationsFindNoCell)
{
    const PoolLayout layout = layoutOf(true, false, false, false);
    // Two cross sections of three observations fill rows 0 to 5, so row 6 is the first past the
    // end, as column 2 is past series 0 and 1.
    EXPECT_FALSE(poolIsDataCell(layout, poolReadCell(layout, 6, 0)));
    EXPECT_FALSE(poolIsDataCell(layout, poolReadCell(layout, -1, 0)));
    EXPECT_FALSE(poolIsDataCell(layout, poolReadCell(layout, 0, 2)));
    // Two cross sections share a period: 3 / 2 = 1 is the position and 3 % 2 = 1 the cross
    // section.
    const PoolCell cell = poolReadCell(layout, 3, 1); // by period: observation 1 of UK
    EXPECT_EQ(std::tie(cell.position, cell.series, cell.crossSection),
              std::make_tuple(std::int64_t{1}, std::int64_t{1}, std::int64_t{1}));
    // A default FileInfo has no names line and no identifier columns, so zero observations leave 2
    // x 0 cells.
    const PoolLayout empty = poolLayoutOf(FileInfo{}, 2, 2, 0);
    EXPECT_EQ(poolWriteCellCount(empty), 0);
    EXPECT_FALSE(poolIsDataCell(empty, poolReadCell(empty, 0, 0)));
}

} // namespace
} // namespace zolvin
