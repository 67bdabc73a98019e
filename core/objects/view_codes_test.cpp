// view_codes_test.cpp: no shared view or procedure code stands twice, and each lies on its side
// of the last view code.
#include "core/objects/view_codes.h"

#include <gtest/gtest.h>

#include <set>

namespace zolvin {
namespace {

TEST(SharedViewCodes, NoCodeStandsTwice)
{
    std::set<int> seen;
    for (const int code : sharedViewCodeList)
        EXPECT_TRUE(seen.insert(code).second) << "code " << code << " stands twice";
    EXPECT_LE(viewCodeLabel, lastViewCode);
    EXPECT_GT(procedureCodeCopy, lastViewCode);
    EXPECT_GT(procedureCodeDisplayName, lastViewCode);
    EXPECT_GT(procedureCodeLabel, lastViewCode);
}

} // namespace
} // namespace zolvin
