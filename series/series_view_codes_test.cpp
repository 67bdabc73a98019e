// series_view_codes_test.cpp: the view and procedure codes of series and groups stand once each
// in their family, apart from the codes every object shares, and each keyword table gives its
// words only those codes.
#include "series/group_view_codes.h"
#include "series/series_view_codes.h"

#include "core/objects/view_codes.h"
#include "series/series_views.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>

namespace zolvin {
namespace {

// The family's codes as a set, with a failure for each code that stands
// twice or takes a code every object shares.
template <std::size_t count> std::set<int> distinctCodes(const int (&list)[count])
{
    std::set<int> seen;
    for (const int code : list)
        EXPECT_TRUE(seen.insert(code).second) << "code " << code << " stands twice";
    for (const int code : sharedViewCodeList)
        EXPECT_FALSE(seen.count(code)) << "shared code " << code << " taken";
    return seen;
}

TEST(SeriesViewCodes, NoCodeStandsTwiceAndTheTablesUseThem)
{
    struct Family {
        const char *name;
        std::set<int> codes;
        const KeywordEntry *table;
    };
    const Family families[] = {
        {"series", distinctCodes(seriesViewCodeList), seriesKeywordTable()},
        {"group", distinctCodes(groupViewCodeList), groupKeywordTable()},
    };
    for (const Family &family : families) {
        for (const KeywordEntry *entry = family.table; entry->name; ++entry)
            EXPECT_TRUE(family.codes.count(entry->code))
                << family.name << " " << entry->name << " " << entry->code;
    }
}

} // namespace
} // namespace zolvin
