// equation_view_codes_test.cpp: the equation's view and procedure codes stand once each, apart
// from the codes every object shares, and its keyword table gives its words those codes.
#include "equation/equation_view_codes.h"

#include "core/objects/keyword.h"
#include "equation/equation_commands.h"

#include <gtest/gtest.h>

#include <set>

namespace zolvin {
namespace {

TEST(EquationViewCodes, NoCodeStandsTwice)
{
    std::set<int> seen;
    for (const int code : equationViewCodeList)
        EXPECT_TRUE(seen.insert(code).second) << "code " << code << " stands twice";
    for (const int code : sharedViewCodeList)
        EXPECT_FALSE(seen.count(code))
            << "the equation gives shared code " << code << " a meaning of its own";
}

// Every code of the keyword table is a named one, and the views sit below
// the procedures.
TEST(EquationViewCodes, KeywordTableUsesTheNamedCodes)
{
    const std::set<int> named(std::begin(equationViewCodeList), std::end(equationViewCodeList));
    for (const KeywordEntry *entry = equationKeywords(); entry->name; ++entry) {
        EXPECT_TRUE(named.count(entry->code)) << entry->name << " " << entry->code;
        const bool procedure = entry->code > lastViewCode;
        EXPECT_EQ(procedure, entry->code >= procLeastSquares) << entry->name;
    }
}

} // namespace
} // namespace zolvin
