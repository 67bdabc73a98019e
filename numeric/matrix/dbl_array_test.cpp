// dbl_array_test.cpp: the light array of doubles and its numeric interface.
#include "numeric/matrix/dbl_array.h"

#include "core/text/error_state.h"
#include "core/text/na.h"

#include <gtest/gtest.h>

#include <memory>

namespace zolvin {
namespace {

class DblArrayTest : public ::testing::Test {
protected:
    void SetUp() override { clearError(); }
    void TearDown() override { clearError(); }
};

TEST_F(DblArrayTest, OneColumnOfItsLength)
{
    dblArray a(4, 2.5);
    EXPECT_EQ(a.length(), 4);
    EXPECT_EQ(a.columnCount(), 1);
    EXPECT_EQ(a.rowCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(a.values()[i], 2.5);
    a.values()[3] = 7.0;
    // Either index addresses an element; nothing outside the array.
    EXPECT_EQ(*a.elementAddress(0, 3), 7.0);
    EXPECT_EQ(*a.elementAddress(3, 0), 7.0);
    EXPECT_EQ(a.elementAddress(0, 4), nullptr);
    // The interface's default index check.
    EXPECT_TRUE(a.checkIndex(0, 3, true));
    EXPECT_FALSE(a.checkIndex(1, 0, true));
    EXPECT_EQ(errorCode(), 119);
}

TEST_F(DblArrayTest, ColumnPointerEntriesStartAtTheOrigin)
{
    dblArray a(3);
    a.values()[0] = 1;
    a.values()[1] = 2;
    a.values()[2] = 3;
    const ColumnPointers zero = a.columnPointers(0);
    const ColumnPointers two = a.columnPointers(2);
    EXPECT_EQ(zero[0][1], 2.0);
    EXPECT_EQ(two[0][0], 3.0);
    EXPECT_EQ(two[0][-2], 1.0);
    EXPECT_EQ(zero[0][0], 1.0); // the earlier array keeps its origin
}

TEST_F(DblArrayTest, LengthCopyAndPlaceholders)
{
    dblArray a(2, naValue);
    ASSERT_TRUE(a.setLength(3));
    EXPECT_TRUE(isNA(a.values()[1])); // kept
    a.values()[2] = 1e-37;
    a.replaceNAWithTiny();
    EXPECT_EQ(a.values()[0], 1e-37);
    a.replaceTinyWithNA();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(isNA(a.values()[i]));

    a.values()[1] = 4.0;
    std::unique_ptr<dblArray> copy(dblArray::copyOf(a));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->length(), 3);
    EXPECT_EQ(copy->values()[1], 4.0);

    EXPECT_FALSE(a.setLength(-1));
    EXPECT_EQ(errorCode(), 19);
    EXPECT_EQ(a.length(), 3);
    EXPECT_EQ(dblArray::copyOf(a), nullptr); // nothing while an error is pending
}

} // namespace
} // namespace zolvin
