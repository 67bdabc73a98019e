// keyword_test.cpp: tests of keyword-table lookup.
#include "core/objects/keyword.h"

#include <gtest/gtest.h>

namespace zolvin {
namespace {

// Checks lookupKeyword against a small table whose terminator has subcode 9, so that an unknown
// word differs from an entry with subcode 0.
constexpr KeywordEntry table[] = {
    {"SHEET", 1, 0},
    {"STATS", 2, 7},
    {"LABEL", 1000, 0},
    {nullptr, -1, 9},
};

TEST(Keyword, WholeWordsWithoutRegardToCase)
{
    struct Case {
        const char *word;
        int code;
        int subcode;
    };
    const Case cases[] = {
        {"SHEET", 1, 0}, {"sheet", 1, 0},   {"Stats", 2, 7}, {"LABEL", 1000, 0},
        {"SHEE", -1, 9}, {"SHEETS", -1, 9}, {"", -1, 9},     {" SHEET", -1, 9},
    };
    for (const Case &c : cases) {
        // No row has -5, so a lookup that left the subcode unwritten would fail the comparison.
        int subcode = -5;
        EXPECT_EQ(lookupKeyword(table, c.word, &subcode), c.code) << c.word;
        EXPECT_EQ(subcode, c.subcode) << c.word;
    }
}

TEST(Keyword, NullTableAnswersMinusOne)
{
    // Starts at 4 so that the 0 expected below must come from the lookup.
    int subcode = 4;
    EXPECT_EQ(lookupKeyword(nullptr, "SHEET", &subcode), -1);
    EXPECT_EQ(subcode, 0);
    EXPECT_EQ(lookupKeyword(table, "STATS"), 2);
}

} // namespace
} // namespace zolvin
