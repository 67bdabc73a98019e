// user_break_test.cpp: a user break met while the equation reads its options, its coefficient
// names or the members of its list reaches the command level as error 1, where the failures
// those steps expect are dropped.
#include "core/app/shell_services.h"
#include "core/objects/nobject.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "equation/equation_object.h"
#include "equation/equation_test_support_internal.h"
#include "equation/estimation_engine.h"
#include "equation/estimator_types.h"
#include "numeric/matrix/scalar.h"
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolvin::equation_testing {
namespace {

// An object whose data member @SLOW stands for a long computation during
// which the user presses Ctrl-C once: the busy-time pump turns that press into
// error 1. Read again, the member is the scalar 1.
class SlowMember final : public nobject {
public:
    int typeCode() const override { return typeTable; }
    ObjectRef evaluateDataMember(const vstring &) override
    {
        ++reads;
        if (reads == 1) {
            platform::requestBreak();
            (void)pumpAndCheckBreak();
            return {};
        }
        return ObjectRef{new Scalar(1.0), 1};
    }
    int reads = 0;
};

class UserBreak : public EquationSession {
protected:
    void SetUp() override
    {
        EquationSession::SetUp();
        installEqHandlerFactory(nullptr); // the equation's own engine
        for (const char *text : {"SERIES X = @TREND + 1", "SERIES Y = 2 + 3*@TREND"})
            ASSERT_EQ(run(text), 0) << text;
        slow = new SlowMember();
        ASSERT_TRUE(slow->rename(vstring("SLOW"), true, true));
    }
    void TearDown() override
    {
        (void)platform::takeBreakRequest();
        EquationSession::TearDown();
    }

    SlowMember *slow = nullptr; // owned by the workfile
};

TEST_F(UserBreak, DuringTheCommandsOptionsOrListMembersIsShownAsError1)
{
    // The V= value of COUNT(D=B) is read as a number (an unreadable one is
    // NA); the list member is compiled to check it for coefficients (one
    // that does not compile is reported when the list adds it).
    for (const char *line :
         {"EQUATION E1.COUNT(D=B, V=SLOW.@SLOW) Y C X", "EQUATION E2.LS Y C LOG(X)+SLOW.@SLOW"}) {
        slow->reads = 0;
        EXPECT_EQ(run(line), errUserBreak) << line;
        EXPECT_EQ(slow->reads, 1) << line;
        EXPECT_FALSE(platform::isBreakRequested()) << line;
    }
    // Without the break both commands get past those steps: the member now
    // reads as 1, so the list member is LOG(X)+1.
    slow->reads = 1;
    EXPECT_EQ(run("EQUATION E3.LS Y C LOG(X)+SLOW.@SLOW"), 0);
}

TEST_F(UserBreak, WhileTheCoefficientListIsMadeStaysPending)
{
    // The list pumps once every 500 names: a break pressed before the 500th
    // stops it, and the assignment leaves error 1 for the command level.
    std::string names;
    for (int i = 1; i <= 500; ++i)
        names += "C(" + std::to_string(i) + ") ";
    platform::requestBreak();
    assignCoefficientsByNames(vstring(names.c_str()), {7.0});
    EXPECT_EQ(errorCode(), errUserBreak);
    clearError();
    EXPECT_NE(coefficientC(1), 7.0);
    // A list that cannot be made for any other reason is passed over quietly.
    assignCoefficientsByNames(vstring("C(1) NOSUCH(2)"), {7.0});
    EXPECT_FALSE(errorPending());
    assignCoefficientsByNames(vstring("C(1) C(2)"), {7.0, 8.0});
    EXPECT_EQ(coefficientC(1), 7.0);
    EXPECT_EQ(coefficientC(2), 8.0);
}

} // namespace
} // namespace zolvin::equation_testing
