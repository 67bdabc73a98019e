// specification_lists_test.cpp: the names of a list filtered by object type and the largest lag
// among the members of a variable list, expression members included.
#include "statespace/specification_lists.h"

#include "expr/expression_services.h"
#include "expr/testing/expr_test_fixture.h"
#include "series/series_list.h"

#include <string>

namespace zolvin {
namespace {

class SpecificationLists : public expr_testing::ExprTest {
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        installExpressionServices();
        for (const char *name : {"A", "B", "X", "Y", "Z"})
            addSeriesOf(name, [](int obs) { return 2.0 + obs; });
        (void)new coefficient(vstring("C2"), 3, true, true);
    }
    void TearDown() override
    {
        installSeriesExpressionHook(nullptr);
        ExprTest::TearDown();
    }
};

TEST_F(SpecificationLists, NamesOfAType)
{
    struct Case {
        const char *list;
        int type;
        const char *kept;
    };
    const Case cases[] = {
        // A and B are series, C is absent; B keeps its group.
        {"A B(2) C", 44, "A B(2) "},
        {"C2 A C2(1)", 43, "C2 C2(1) "},
        {"C2", 44, ""},
        {"", 44, ""},
    };
    for (const Case &c : cases) {
        command list(c.list);
        (void)list.nextToken(); // a reader reset the position first
        EXPECT_EQ(filterNamesByObjectType(list, c.type).toStdString(), c.kept) << c.list;
        EXPECT_EQ(list.position(), list.length()) << c.list;
    }
}

TEST_F(SpecificationLists, LargestMemberLag)
{
    struct Case {
        const char *members;
        int mode;
        int value, index;
    };
    const Case cases[] = {
        {"X(-1) Y Z(2)", 0, 2, 2},
        {"X(-3) Y Z(2)", 0, 3, 0},
        {"X(-3) Y Z(2)", 1, 3, 0},
        {"X(-3) Y Z(2)", 2, 2, 2},
        {"Z(2) X(-2)", 0, 2, 0}, // a tie keeps the earlier member
        // An expression member counts the lags inside its formula.
        {"Y LOG(X(-3))", 0, 3, 1},
        {"X Y", 0, 0, -1},
    };
    for (const Case &c : cases) {
        series_list list(0);
        list.addNameList(vstring(c.members), false, true, 1, false, false);
        ASSERT_EQ(errorCode(), 0) << c.members;
        int index = 99;
        EXPECT_EQ(largestMemberLag(list, index, c.mode), c.value) << c.members << " " << c.mode;
        EXPECT_EQ(index, c.index) << c.members << " " << c.mode;
    }
    // With an error pending: 0 and the index left alone.
    series_list list(0);
    list.addNameList(vstring("X(-4)"), false, true, 1, false, false);
    setErrorCode(errSyntax);
    int index = 99;
    EXPECT_EQ(largestMemberLag(list, index, 0), 0);
    EXPECT_EQ(index, 99);
    clearError();
}

} // namespace
} // namespace zolvin
