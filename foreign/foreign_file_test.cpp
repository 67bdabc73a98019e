// foreign_file_test.cpp: the row block that gathers a read's numbers before they go to the
// members' columns: the columns and their filled rows end as single stores leave them,
// across block edges, jumps and returns, whole rows and blocks renewed part-way.
#include "foreign/foreign_file.h"

#include "core/text/na.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using RowBlock = ForeignFile::RowBlock;

// A value the read never wrote: rows at and after a member's filled rows keep it.
constexpr double untouched = 777.0;

// One step of a read through a row block.
struct Step {
    enum Kind { store, wholeRow, flush, renew } kind;
    std::int64_t member = 0; // store
    std::int64_t row = 0;    // store, wholeRow
    double value = 0;        // store; wholeRow: member m takes value + m
};

// Members' columns and their filled rows as a read keeps them.
struct Columns {
    std::vector<std::vector<double>> values;
    std::vector<double *> pointers;
    std::vector<std::int64_t> filled;

    Columns(std::int64_t members, std::int64_t rows)
        : values(static_cast<std::size_t>(members),
                 std::vector<double>(static_cast<std::size_t>(rows), untouched)),
          filled(static_cast<std::size_t>(members), 0)
    {
        for (auto &column : values)
            pointers.push_back(column.data());
    }
    ForeignFile::ColumnView view()
    {
        return {pointers.data(), filled.data(), static_cast<std::int64_t>(values.size()),
                static_cast<std::int64_t>(values.front().size()), true};
    }
};

// What the steps must leave, by the rule of a read's single stores: a number
// at a member's row past its filled rows sets the rows in between NA and
// fills the member up to the row; a number at a row before that replaces it.
void expectedStore(Columns &columns, std::int64_t member, std::int64_t row, double value)
{
    auto &column = columns.values[static_cast<std::size_t>(member)];
    auto &filled = columns.filled[static_cast<std::size_t>(member)];
    for (std::int64_t r = filled; r < row; ++r)
        column[static_cast<std::size_t>(r)] = naValue;
    filled = std::max(filled, row + 1);
    column[static_cast<std::size_t>(row)] = value;
}

// The steps through row blocks in a buffer of their size: a renew ends the
// block (flushed as it is destroyed) and starts another, as a read does at
// the end of its record buffer.
void runBlocks(Columns &columns, const std::vector<Step> &steps,
               const std::vector<bool> &takesWhole = {})
{
    const auto members = static_cast<std::int64_t>(columns.values.size());
    std::vector<double> buffer(RowBlock::bufferSize(members));
    auto block = std::make_unique<RowBlock>(columns.view(), buffer.data());
    std::size_t wholeRows = 0;
    for (const Step &step : steps) {
        switch (step.kind) {
        case Step::store:
            block->store(step.member, step.row, step.value);
            break;
        case Step::wholeRow: {
            const bool takes = block->takesWholeRow(step.row);
            if (wholeRows < takesWhole.size()) {
                EXPECT_EQ(takes, takesWhole[wholeRows]) << "whole row " << step.row;
            }
            ++wholeRows;
            if (takes) {
                block->storeWholeRow(step.row, [&](std::int64_t m) { return step.value + m; });
            } else {
                for (std::int64_t m = 0; m < members; ++m)
                    block->store(m, step.row, step.value + m);
            }
            break;
        }
        case Step::flush:
            block->flush();
            break;
        case Step::renew:
            block.reset();
            block = std::make_unique<RowBlock>(columns.view(), buffer.data());
            break;
        }
    }
}

void runExpected(Columns &columns, const std::vector<Step> &steps)
{
    const auto members = static_cast<std::int64_t>(columns.values.size());
    for (const Step &step : steps) {
        if (step.kind == Step::store)
            expectedStore(columns, step.member, step.row, step.value);
        if (step.kind == Step::wholeRow)
            for (std::int64_t m = 0; m < members; ++m)
                expectedStore(columns, m, step.row, step.value + m);
    }
}

// The first row where the columns differ, as text, or "" when they agree bit for bit.
std::string firstDifference(const Columns &got, const Columns &expected)
{
    for (std::size_t m = 0; m < got.values.size(); ++m) {
        if (got.filled[m] != expected.filled[m])
            return "member " + std::to_string(m) + " filled " + std::to_string(got.filled[m]) +
                   ", expected " + std::to_string(expected.filled[m]);
        for (std::size_t r = 0; r < got.values[m].size(); ++r)
            if (std::bit_cast<std::uint64_t>(got.values[m][r]) !=
                std::bit_cast<std::uint64_t>(expected.values[m][r]))
                return "member " + std::to_string(m) + " row " + std::to_string(r) + ": " +
                       std::to_string(got.values[m][r]) + ", expected " +
                       std::to_string(expected.values[m][r]);
    }
    return "";
}

TEST(RowBlock, ColumnsEndAsSingleStoresLeaveThem)
{
    constexpr std::int64_t members = 3;
    constexpr std::int64_t rows = 3000;
    const std::int64_t blockRows = RowBlock::blockRows(members);
    ASSERT_GT(blockRows, 100);
    ASSERT_LT(blockRows * 2, rows);
    // Numbers for the rows from to to that kept keeps, the members of a row in
    // order or in reverse.
    const auto storesOf = [](std::int64_t from, std::int64_t to,
                             const std::function<bool(std::int64_t, std::int64_t)> &kept,
                             bool reversed = false) {
        std::vector<Step> steps;
        for (std::int64_t row = from; row < to; ++row)
            for (std::int64_t k = 0; k < members; ++k) {
                const std::int64_t m = reversed ? members - 1 - k : k;
                if (kept(m, row))
                    steps.push_back({Step::store, m, row, row * 10.0 + m + 0.5});
            }
        return steps;
    };
    const auto all = [](std::int64_t, std::int64_t) { return true; };
    const auto wholeRowsOf = [](std::int64_t from, std::int64_t to) {
        std::vector<Step> steps;
        for (std::int64_t row = from; row < to; ++row)
            steps.push_back({Step::wholeRow, 0, row, row * 10.0 + 0.25});
        return steps;
    };
    const auto joined = [](std::initializer_list<std::vector<Step>> parts) {
        std::vector<Step> steps;
        for (const auto &part : parts)
            steps.insert(steps.end(), part.begin(), part.end());
        return steps;
    };
    const auto one = [](std::int64_t member, std::int64_t row, double value) {
        return std::vector<Step>{{Step::store, member, row, value}};
    };
    const std::vector<Step> renew{{Step::renew}};
    const std::vector<Step> flush{{Step::flush}};
    struct Case {
        const char *name;
        std::vector<Step> steps;
        std::vector<std::int64_t> filledBefore; // empty: none
    };
    const Case cases[] = {
        {"rows in order over three blocks, member 1 leaving out a stretch across an edge",
         storesOf(0, 2 * blockRows + 50,
                  [&](std::int64_t m, std::int64_t row) {
                      return m != 1 || row < blockRows - 20 || row > blockRows + 30;
                  }),
         {}},
        {"a jump past the block, then numbers before it, one read again",
         joined({one(0, 10, 1.5), one(1, 2500, 2.5), one(2, 7, 3.5), one(0, 2499, 4.5),
                 one(0, 10, -1.5), one(1, 2501, 5.5), one(1, 2500, -2.5)}),
         {}},
        {"members in reverse order within each row, then one past the others and back",
         joined({storesOf(0, 40, all, true), one(2, 60, 6.5), one(1, 45, 7.5),
                 one(0, 2 * blockRows, 8.5), one(2, 41, 9.5), storesOf(41, 45, all, true)}),
         {}},
        {"whole rows, a row missing a member, whole rows across a block edge",
         joined({wholeRowsOf(0, 600),
                 storesOf(600, 601, [](std::int64_t m, std::int64_t) { return m != 1; }),
                 wholeRowsOf(601, blockRows + 200)}),
         {}},
        {"blocks renewed part-way, as at the end of the record buffer, one going back",
         joined({wholeRowsOf(0, 700), renew, storesOf(700, 900, all), flush, one(1, 650, -6.5),
                 wholeRowsOf(900, 950), renew, one(2, 10, -7.5), wholeRowsOf(950, blockRows + 10),
                 renew}),
         {}},
        {"members filled before the block starts",
         joined({one(1, 3, 0.5), one(1, 12, 1.5), one(0, 9, 2.5), one(2, 9, 3.5),
                 wholeRowsOf(13, 20)}),
         {5, 0, 9}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Columns got(members, rows);
        Columns expected(members, rows);
        for (std::size_t m = 0; m < c.filledBefore.size(); ++m) {
            // Rows a read filled before: numbers of their own.
            for (std::int64_t r = 0; r < c.filledBefore[m]; ++r)
                got.values[m][static_cast<std::size_t>(r)] =
                    expected.values[m][static_cast<std::size_t>(r)] = -100.0 - r;
            got.filled[m] = expected.filled[m] = c.filledBefore[m];
        }
        runBlocks(got, c.steps);
        runExpected(expected, c.steps);
        EXPECT_EQ(firstDifference(got, expected), "");
    }
}

// A small read written out by hand: where whole rows are taken and what the
// columns hold, NA for the rows a member was passed over.
TEST(RowBlock, WholeRowsOnlyWhereEveryMemberIsFilledUpToTheRow)
{
    Columns columns(2, 6);
    const std::vector<Step> steps = {
        {Step::wholeRow, 0, 0, 1.0}, // taken: both filled up to row 0
        {Step::store, 0, 2, 3.0},    // member 0 passes row 1
        {Step::wholeRow, 0, 1, 4.0}, // not taken: member 0 is past it; one by one
        {Step::wholeRow, 0, 3, 6.0}, // not taken: member 1 is at 2; one by one
        {Step::wholeRow, 0, 4, 8.0}, // taken again: both at 4
        {Step::store, 1, 1, -1.0},   // a row before: replaced
    };
    runBlocks(columns, steps, {true, false, false, true});
    const double na = naValue;
    const std::vector<double> expect0 = {1.0, 4.0, 3.0, 6.0, 8.0, untouched};
    const std::vector<double> expect1 = {2.0, -1.0, na, 7.0, 9.0, untouched};
    for (std::size_t r = 0; r < 6; ++r) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(columns.values[0][r]),
                  std::bit_cast<std::uint64_t>(expect0[r]))
            << "member 0 row " << r;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(columns.values[1][r]),
                  std::bit_cast<std::uint64_t>(expect1[r]))
            << "member 1 row " << r;
    }
    EXPECT_EQ(columns.filled, (std::vector<std::int64_t>{5, 5}));
}

// Without a buffer (too many members for a block) every number goes straight to its column.
TEST(RowBlock, ManyMembersStoreStraightThrough)
{
    EXPECT_EQ(RowBlock::blockRows(4096), 0);
    EXPECT_EQ(RowBlock::bufferSize(4096), 0u);
    Columns columns(2, 4);
    RowBlock block(columns.view(), nullptr);
    EXPECT_FALSE(block.takesWholeRow(0));
    block.store(1, 2, 2.5);
    block.store(0, 0, 0.5);
    EXPECT_EQ(columns.values[1][2], 2.5);
    EXPECT_TRUE(isNA(columns.values[1][0]));
    EXPECT_EQ(columns.values[0][0], 0.5);
    EXPECT_EQ(columns.filled, (std::vector<std::int64_t>{1, 3}));
}

} // namespace
} // namespace zolvin
