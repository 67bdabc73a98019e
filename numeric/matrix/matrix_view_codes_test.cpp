// matrix_view_codes_test.cpp: the view and procedure codes of the matrix kinds stand once each,
// apart from the codes every object shares, and the keyword table gives its words only those.
#include "numeric/matrix/matrix_view_codes.h"

#include "core/objects/keyword.h"
#include "core/objects/view_codes.h"
#include "numeric/matrix/matrix_internal.h"

#include <gtest/gtest.h>

#include <set>

namespace zolvin {
namespace {

TEST(MatrixViewCodes, NoCodeStandsTwiceAndTheTableUsesThem)
{
    std::set<int> seen;
    for (const int code : matrixViewCodeList)
        EXPECT_TRUE(seen.insert(code).second) << "code " << code << " stands twice";
    for (const int code : sharedViewCodeList)
        EXPECT_FALSE(seen.count(code)) << "shared code " << code << " taken";
    for (const KeywordEntry *entry = matrixKeywords(); entry->name; ++entry)
        EXPECT_TRUE(seen.count(entry->code)) << entry->name << " " << entry->code;
}

} // namespace
} // namespace zolvin
