// var_lists_test.cpp: lag-pair texts, endogenous-name matching, the lag-major regressor order
// and the help lines of the cointegration restrictions.
#include "var/var_lists.h"

#include "core/text/error_state.h"
#include "output/text_object.h"
#include "var/var_object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolvin {
namespace {

TEST(VarLists, LagPairTexts)
{
    struct Case {
        const char *text;
        std::vector<int> lags;
        int error;
    };
    const Case cases[] = {
        {"1 2", {1, 2}, 0},
        {"1 4", {1, 2, 3, 4}, 0},
        {"1 2 6 6", {1, 2, 6}, 0},
        {"1 1 1 2", {1, 1, 2}, 0}, // repeated lags stay
        {"", {}, 0},
        {"0", {}, 0},
        {"1 2 0 0", {}, 0}, // a first lag of 0 empties the whole list
        {"2 1", {}, errIllegalLagSpecification},
        {"3", {}, errIllegalLagSpecification},
        {"1 2 4", {}, errIllegalLagSpecification},
    };
    for (const Case &c : cases) {
        std::vector<int> lags{99};
        EXPECT_EQ(expandLagPairs(vstring(c.text), lags), c.error == 0) << c.text;
        EXPECT_EQ(errorCode(), c.error) << c.text;
        EXPECT_EQ(lags, c.lags) << c.text;
        clearError();
    }
    EXPECT_EQ(lagListOf(vstring("1 2 6 6"), 3), (std::vector<int>{1, 2, 6}));
    EXPECT_EQ(lagListOf(vstring("1 4"), 2), (std::vector<int>{1, 2}));
}

TEST(VarLists, EndogenousNamesMatchWithOrWithoutTheirDatabase)
{
    struct Case {
        const char *stored;
        const char *token;
        int match;
    };
    const Case cases[] = {
        {"GDP", "GDP", 1}, {"DB::GDP", "GDP", 1},   {"DB::GDP", "DB::GDP", 1}, {"DB::GDP", "DB", 0},
        {"GDP", "gdp", 0}, {"DB::GDP", "::GDP", 0}, {"A::B::C", "B::C", 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(matchEndogenousName(vstring(c.stored), vstring(c.token)), c.match)
            << c.stored << " / " << c.token;
}

TEST(VarLists, RegressorsReorderedByLag)
{
    VAR vec;
    vec.equationCount = 2;
    vec.lagCount = 2;
    EXPECT_EQ(reorderRegressorsByLag(vec, vstring("CointEq1 Y1(-1) Y1(-2) Y2(-1) Y2(-2) C")),
              "CointEq1 Y1(-1) Y2(-1) Y1(-2) Y2(-2)  C ");
    vec.lagCount = 1;
    vec.equationCount = 3;
    EXPECT_EQ(reorderRegressorsByLag(vec, vstring("A(-1) B(-1) C(-1)")), "A(-1) B(-1) C(-1)  ");
}

TEST(VarLists, CointegrationHelpWrapsTheCoefficientLine)
{
    // Golden text by hand: the B(r,k) line is written after the term that takes it past
    // 40 characters (B(r,4): 48 characters); the rest follows on a line of its own.
    TextObject text;
    writeCointRestrictionHelp(text, 0, vstring("Y1 Y2 Y3 Y4 Y5"), 5);
    const std::string expected =
        "Cointegration restrictions are not applied, and cannot be edited,\r\n"
        "until \"Impose Restrictions\" is checked below.\r\n"
        "Restrictions may be placed on the coefficients B(r,k) of the r-th\r\n"
        "cointegrating relation:\r\n"
        "\r\n"
        "   B(r,1)*Y1 + B(r,2)*Y2 + B(r,3)*Y3 + B(r,4)*Y4\r\n"
        "    + B(r,5)*Y5\r\n"
        "\r\n"
        "Restrictions may also be put on the adjustment coefficients, where\r\n"
        "A(k,r) is the coefficient of the r-th cointegrating relation in the k-th\r\n"
        "VEC equation, and where:\r\n"
        "\r\n"
        "   k = 1     D(Y1)  equation\r\n"
        "   k = 2     D(Y2)  equation\r\n"
        "   k = 3     D(Y3)  equation\r\n"
        "   k = 4     D(Y4)  equation\r\n"
        "   k = 5     D(Y5)  equation\r\n";
    EXPECT_EQ(std::string(text.view()), expected);

    // Imposed restrictions leave out the note; a line ending exactly at 40 stays open.
    TextObject imposed;
    writeCointRestrictionHelp(imposed, 1, vstring("ABCDEFGHIJKLMNOPQRSTUVWXYZABC"), 1);
    EXPECT_EQ(std::string(imposed.view()).substr(0, 67),
              "Restrictions may be placed on the coefficients B(r,k) of the r-th\r\n");
    EXPECT_NE(
        std::string(imposed.view()).find("\r\n   B(r,1)*ABCDEFGHIJKLMNOPQRSTUVWXYZABC\r\n\r\n"),
        std::string::npos);
}

} // namespace
} // namespace zolvin
