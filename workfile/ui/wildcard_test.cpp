// wildcard_test.cpp: matching names against wildcard patterns and mapping names between patterns.
#include "workfile/ui/wildcard.h"

#include "core/text/error_state.h"

#include <gtest/gtest.h>

#include <string>

namespace zolvin {
namespace {

TEST(Wildcard, MatchesNamesAgainstPatterns)
{
    struct Case {
        const char *name;
        const char *pattern;
        bool foldCase;
        bool matches;
    };
    const Case cases[] = {
        {"ABC", "A*C", false, true},
        {"ABC", "A*B", false, false},
        {"AB", "AB?", false, false},      // '?' needs a character
        {"ABCBC", "A*BC", false, true},   // the last segment is anchored at the end
        {"ABA", "AB*BA", false, false},   // prefix and end segment may not overlap
        {"AXBXC", "A*X*C", false, true},  // inner segment: leftmost occurrence
        {"ABXC", "A*XY*C", false, false}, // inner segment not found
        {"abc", "A?C", true, true},
        {"abc", "A?C", false, false},
        {"", "*", false, true},
        {"ABC", "", false, false},
        {"ABC", "**C", false, true},
        {"AB", "A*B*", false, true},     // a final '*' matches the empty rest
        {"ABC DEF", "ABC", false, true}, // the name ends at its first blank
        {"ABC", "ABC DEF", false, true}, // so does the pattern
    };
    for (const Case &c : cases)
        EXPECT_EQ(wildcardMatch(c.name, c.pattern, c.foldCase), c.matches)
            << c.name << " / " << c.pattern;
    EXPECT_TRUE(wildcardMatchNoCase("gdp", "G*"));
}

TEST(Wildcard, ReadsAtMost128Characters)
{
    const std::string name(129, 'A');
    const std::string pattern(128, 'A');
    EXPECT_TRUE(wildcardMatch(name, pattern, false)); // the name's 129th character is not read
    EXPECT_FALSE(wildcardMatch(std::string(127, 'A'), pattern, false));
}

TEST(Wildcard, MapsNamesBetweenPatterns)
{
    clearError();
    struct Case {
        const char *name;
        const char *source;
        const char *destination;
        const char *mapped;
    };
    const Case cases[] = {
        {"GDPA1", "GDP*", "X_*", "X_A1"},
        {"AXC", "A?C", "B?", "BX"},
        {"gdpa1", "GDP*", "X_*", "X_a1"}, // letter case ignored; name characters kept
        {"A12B34C", "A*B*C", "X*Y*Z", "X12Y34Z"},
        {"AB", "A*B", "N*", "N"}, // an empty run
        {"XY", "??", "?_?", "X_Y"},
    };
    for (const Case &c : cases) {
        vstring result;
        ASSERT_TRUE(mapWildcardName(c.name, result, c.source, c.destination)) << c.name;
        EXPECT_EQ(result.toStdString(), c.mapped) << c.name;
    }
    EXPECT_FALSE(errorPending());
}

TEST(Wildcard, InconsistentPatternsGiveError828)
{
    struct Case {
        const char *source;
        const char *destination;
    };
    const Case cases[] = {
        {"*", "*X*"}, // a wildcard left after the source's last
        {"A?", "B*"}, // kinds differ
        {"A*", "B"},  // the destination lacks the wildcard
        {"**", "**"}, // two '*' side by side
        {"*?*", "*?*"},
    };
    for (const Case &c : cases) {
        clearError();
        vstring result("KEPT");
        EXPECT_FALSE(mapWildcardName("ABC", result, c.source, c.destination)) << c.source;
        EXPECT_EQ(errorCode(), 828) << c.source;
        EXPECT_EQ(result.toStdString(), "KEPT");
    }
    clearError();

    vstring result;
    EXPECT_FALSE(mapWildcardName("ZZZ", result, "GDP*", "X_*")); // no match: no error
    EXPECT_FALSE(errorPending());
}

} // namespace
} // namespace zolvin
