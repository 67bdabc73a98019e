// scalar_test.cpp: the scalar object (copy, status-line show, the scalar maker) and the ring of
// temporary scalars (reuse in turn, held members passed over, members destroyed from outside).
#include "numeric/matrix/scalar.h"

#include "core/dates/sample_services.h"
#include "core/objects/object_values.h"
#include "core/objects/scalar_hook.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

namespace zolvin {
namespace {

class ScalarTest : public ::testing::Test {
protected:
    void SetUp() override { clearError(); }
    void TearDown() override
    {
        platform::setStatusText(std::string());
        clearError();
    }
};

TEST_F(ScalarTest, HoldsItsValueAndCopiesIt)
{
    Scalar x(1.5);
    EXPECT_EQ(x.typeCode(), typeScalar);
    EXPECT_EQ(typeNameOf(x), "SCALAR");
    EXPECT_EQ(x.value(), 1.5);
    std::unique_ptr<nobject> copied(x.copy(vstring()));
    auto *copy = dynamic_cast<Scalar *>(copied.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->value(), 1.5);
    EXPECT_STREQ(copy->name(), "");

    // Made while an error is pending: the value is not stored.
    setErrorCode(errSyntax);
    Scalar failed(2.0);
    EXPECT_TRUE(isNA(failed.value()));
    EXPECT_EQ(x.copy(vstring()), nullptr);
    EXPECT_EQ(errorCode(), 14);
}

TEST_F(ScalarTest, ShowPutsNameAndValueOnTheStatusLine)
{
    struct Case {
        double value;
        const char *shown; // "%.12g", NA as "NA"
    };
    const Case cases[] = {{1.5, "Scalar X = 1.5"},
                          {naValue, "Scalar X = NA"},
                          {1.0 / 3.0, "Scalar X = 0.333333333333"},
                          {-2.5e20, "Scalar X = -2.5e+20"}};
    for (const Case &c : cases) {
        Scalar x(c.value);
        ASSERT_EQ(x.setName("X", false), 0);
        EXPECT_EQ(x.show(nullptr, 0), nullptr);
        EXPECT_EQ(platform::statusText(), c.shown);
    }
}

TEST_F(ScalarTest, MakerInstalledForTheSamplesMakesScalars)
{
    installScalarServices();
    std::unique_ptr<object> made(makeScalarObject(11.0));
    setScalarMaker(nullptr);
    auto *scalar = dynamic_cast<Scalar *>(made.get());
    ASSERT_NE(scalar, nullptr);
    EXPECT_EQ(scalar->value(), 11.0);
    EXPECT_FALSE(isTemporaryScalar(scalar));
    // The object core reads the scalar's value through its scalar hook.
    EXPECT_EQ(numericValueOf(scalar), 11.0);
    installScalarHook(nullptr);
    EXPECT_TRUE(isNA(numericValueOf(scalar)));
    EXPECT_EQ(errorCode(), errNotAvailable);
    EXPECT_EQ(errorSubject(), "Scalars");
}

TEST_F(ScalarTest, RingHandsOutTenScalarsInTurn)
{
    std::vector<Scalar *> got;
    for (int i = 0; i < temporaryScalarCount; ++i)
        got.push_back(acquireTemporaryScalar(i + 0.5));
    EXPECT_EQ(std::set<Scalar *>(got.begin(), got.end()).size(), 10u);
    for (int i = 0; i < temporaryScalarCount; ++i) {
        EXPECT_TRUE(isTemporaryScalar(got[i]));
        EXPECT_EQ(got[i]->value(), i + 0.5);
    }
    // The eleventh is the first again, its value replaced.
    Scalar *eleventh = acquireTemporaryScalar(42.0);
    EXPECT_EQ(eleventh, got[0]);
    EXPECT_EQ(got[0]->value(), 42.0);
    // The base flag answers the ring's start without touching a value.
    Scalar *start = acquireTemporaryScalar(-1.0, true);
    EXPECT_TRUE(isTemporaryScalar(start));
    EXPECT_NE(start->value(), -1.0);
    // A copy is no temporary; nor is a plain scalar or nothing.
    Scalar copy(*got[3]);
    EXPECT_EQ(copy.value(), 3.5);
    EXPECT_FALSE(isTemporaryScalar(&copy));
    EXPECT_FALSE(isTemporaryScalar(nullptr));
}

TEST_F(ScalarTest, HeldTemporaryIsNeverReused)
{
    Scalar *kept = acquireTemporaryScalar(7.0);
    (void)kept->addReference();
    // Twenty further acquisitions pass the held scalar by.
    for (int i = 0; i < 2 * temporaryScalarCount; ++i)
        EXPECT_NE(acquireTemporaryScalar(i), kept) << i;
    EXPECT_EQ(kept->value(), 7.0);
    // Let go: the ring keeps it, and it comes round again within ten.
    EXPECT_FALSE(releaseObject(kept));
    bool reused = false;
    for (int i = 0; i < temporaryScalarCount && !reused; ++i)
        reused = acquireTemporaryScalar(i) == kept;
    EXPECT_TRUE(reused);
}

// The ring keeps the extra member from here on: the tests above that count
// ten members run first (declaration order).
TEST_F(ScalarTest, RingGrowsWhenEveryMemberIsHeld)
{
    std::vector<Scalar *> held;
    for (int i = 0; i < temporaryScalarCount; ++i) {
        held.push_back(acquireTemporaryScalar(i));
        (void)held.back()->addReference();
    }
    Scalar *extra = acquireTemporaryScalar(99.0);
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(std::count(held.begin(), held.end(), extra), 0);
    EXPECT_TRUE(isTemporaryScalar(extra));
    for (int i = 0; i < temporaryScalarCount; ++i)
        EXPECT_EQ(held[i]->value(), i);
    for (Scalar *s : held)
        (void)releaseObject(s);
}

TEST_F(ScalarTest, MemberDestroyedFromOutsideIsRebuilt)
{
    // A caller's mistake: releasing a temporary it never held destroys it.
    Scalar *lost = acquireTemporaryScalar(1.0);
    EXPECT_TRUE(releaseObject(lost));
    // The ring hands out only live scalars afterwards (AddressSanitizer
    // catches a use of the destroyed one).
    for (int i = 0; i < 2 * temporaryScalarCount; ++i) {
        Scalar *s = acquireTemporaryScalar(i);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->value(), i);
        EXPECT_TRUE(isTemporaryScalar(s));
    }
}

} // namespace
} // namespace zolvin
