// member_codes_test.cpp: no member kind and no shared member code stands twice.
#include "core/objects/member_codes.h"

#include <gtest/gtest.h>

#include <map>

namespace zolvin {
namespace {

// The numbers of a list that stand more than once, with their counts.
template <std::size_t count> std::map<int, int> repeatedNumbers(const int (&list)[count])
{
    std::map<int, int> seen;
    for (const int number : list)
        ++seen[number];
    std::erase_if(seen, [](const auto &entry) { return entry.second == 1; });
    return seen;
}

TEST(MemberCodes, NoNumberStandsTwice)
{
    EXPECT_EQ(repeatedNumbers(memberKindList), (std::map<int, int>{}));
    EXPECT_EQ(repeatedNumbers(memberCodeList), (std::map<int, int>{}));
}

} // namespace
} // namespace zolvin
