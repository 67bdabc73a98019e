// table_view_codes_test.cpp: the table's view codes stand once each, apart from the codes every
// object shares.
#include "output/table_view_codes.h"

#include "core/objects/view_codes.h"

#include <gtest/gtest.h>

#include <set>

namespace zolvin {
namespace {

TEST(TableViewCodes, NoCodeStandsTwice)
{
    std::set<int> seen;
    for (const int code : tableViewCodeList)
        EXPECT_TRUE(seen.insert(code).second) << "code " << code << " stands twice";
    for (const int code : sharedViewCodeList)
        EXPECT_FALSE(seen.count(code)) << "shared code " << code << " taken";
}

} // namespace
} // namespace zolvin
