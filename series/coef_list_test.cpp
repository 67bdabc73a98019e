// coef_list_test.cpp: coefficient lists from texts and ranges, element members of vectors and
// matrices, and reading, writing and checking the coefficient values through a list.
#include "series/coef_list.h"

#include "core/dates/basedate.h"
#include "core/dates/sample_services.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/scalar_hook.h"
#include "core/objects/series_data_hook.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/string_tools.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/matrix_conversion.h"
#include "numeric/matrix/scalar.h"
#include "numeric/matrix/vector.h"
#include "series/series_services.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_services.h"

#include <gtest/gtest.h>

#include <string>

namespace zolvin {
namespace {

class CoefListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearError();
        installScalarServices();
        installWorkfileServices();
        installSeriesServices();
        wf = new workfile;
        setCurrentWorkfile(wf);
        ASSERT_TRUE(wf->create(freqAnnual, vstring("1990"), vstring("1999")));
        c = wf->coefs()->storage();
    }
    void TearDown() override
    {
        delete wf;
        setCurrentWorkfile(nullptr);
        installCurrentWorkfileHook(nullptr);
        installSeriesDataHook(nullptr);
        installScalarHook(nullptr);
        installSampleContext(nullptr);
        setUniqueNameMaker(nullptr);
        setSeriesServices(nullptr);
        installMatrixConversionServices(nullptr);
        clearError();
    }
    // The member texts joined by blanks.
    static std::string texts(const var_list &list)
    {
        std::string joined;
        for (int i = 0; i < list.count(); ++i)
            joined += (i ? " " : "") + list.getMemberText(i).toStdString();
        return joined;
    }

    workfile *wf = nullptr;
    double *c = nullptr; // the elements of the workfile's coefficient vector C
};

TEST_F(CoefListTest, TextWithoutDuplicates)
{
    coef_list list(vstring("C(1) C(2) C(2)"));
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(list.typeCode(), typeCoefList);
    EXPECT_EQ(list.memberType(), typeCoef);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(texts(list), "C(1) C(2)");
    EXPECT_EQ(list.memberLag(0), 0); // C(1) is element 0
    EXPECT_EQ(list.memberLag(1), 1);
    EXPECT_EQ(list.getMember(0), wf->coefs());
    EXPECT_EQ(list.capacity(), 2); // shrunk to the count
}

TEST_F(CoefListTest, RangeOfC)
{
    coef_list list(0);
    list.addCoefficientRange(3, 4);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(texts(list), "C(4) C(5) C(6)");
    EXPECT_EQ(list.memberLag(0), 3);
    EXPECT_EQ(list.memberLag(2), 5);

    // C has 751 elements: C(752) is no element of it.
    coef_list beyond(0);
    beyond.addCoefficientRange(2, 751);
    EXPECT_EQ(errorCode(), 132);
    clearError();
    EXPECT_EQ(texts(beyond), "C(751)");
}

TEST_F(CoefListTest, ElementsOfVectorsAndMatrices)
{
    auto *m = new Matrix(2, 3); // 3 rows, 2 columns
    ASSERT_TRUE(m->rename(vstring("M"), true, true));
    auto *v = new Vector(4);
    ASSERT_TRUE(v->rename(vstring("V"), true, true));
    auto *b = new coefficient(vstring("B"), 1, true, true);
    ASSERT_FALSE(errorPending());
    ASSERT_EQ(b->length(), 1);

    coef_list list(vstring("M(2,1) M(3,2) V(2) B(1) C(3) B"));
    EXPECT_FALSE(errorPending());
    // B alone is B(1): every coefficient vector element is written with its index.
    EXPECT_EQ(texts(list), "M(2,1) M(3,2) V(2) B(1) C(3)");
    EXPECT_EQ(list.memberLag(0), 1); // column 0 x 3 rows + row 1
    EXPECT_EQ(list.memberLag(1), 5); // column 1 x 3 rows + row 2
    EXPECT_EQ(list.memberLag(2), 1);
    EXPECT_EQ(list.memberLag(4), 2); // C(3) is element 2 of C
}

TEST_F(CoefListTest, ItemErrors)
{
    auto *m = new Matrix(2, 2);
    ASSERT_TRUE(m->rename(vstring("M"), true, true));
    struct Case {
        const char *text;
        int code;
        int membersBefore;
    };
    const Case cases[] = {
        {"C(1) NOPE(1)", 6, 1}, {"C(0)", 132, 0}, {"C(752)", 132, 0}, {"M(3,1)", 132, 0},
        {"C(1,2,3)", 216, 0},   {"C(K)", 132, 0}, {"RESID(1)", 6, 0}, // a series holds no
                                                                      // coefficients
    };
    for (const Case &item : cases) {
        coef_list list(vstring(item.text));
        EXPECT_EQ(errorCode(), item.code) << item.text;
        EXPECT_EQ(list.count(), item.membersBefore) << item.text;
        clearError();
    }
}

TEST_F(CoefListTest, CheckIncreasingWithAndWithoutRepair)
{
    c[0] = 1;
    c[1] = 3;
    c[2] = 2;
    coef_list list(vstring("C(1) C(2) C(3)"));
    double found = 0;
    EXPECT_FALSE(list.checkIncreasing(0, 99, false, &found, 0.5));
    EXPECT_EQ(found, 2);
    EXPECT_EQ(c[2], 2); // nothing repaired

    EXPECT_FALSE(list.checkIncreasing(-5, 99, true, nullptr, 0.5));
    EXPECT_EQ(c[2], 3.5); // 3 + 0.5
    EXPECT_TRUE(list.checkIncreasing(0, 2, false, nullptr, 0.5));
    EXPECT_TRUE(list.checkIncreasing(1, 1, false, nullptr, 0.5)); // one member

    // NA counts as not greater; the repair builds on the repaired value.
    c[1] = naValue;
    c[2] = 0;
    EXPECT_FALSE(list.checkIncreasing(0, 2, true, &found, 1));
    EXPECT_EQ(found, 0); // the last one found
    EXPECT_EQ(c[1], 2);  // 1 + 1
    EXPECT_EQ(c[2], 3);  // 2 + 1

    setErrorCode(errSyntax);
    EXPECT_FALSE(list.checkIncreasing(0, 2, false, nullptr, 1));
    clearError();
}

TEST_F(CoefListTest, RowsInAndOut)
{
    c[0] = 1;
    c[1] = 2;
    c[2] = 3;
    coef_list list(vstring("C(1) C(3)"));
    Vector values(2);
    list.getRow(values);
    EXPECT_EQ(values.storage()[0], 1);
    EXPECT_EQ(values.storage()[1], 3);

    Vector source(2);
    source.storage()[0] = 10;
    source.storage()[1] = 30;
    Vector old(2);
    wf->setModified(false);
    list.setRow(source, true, &old);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(c[0], 10);
    EXPECT_EQ(c[1], 2); // not a member: left alone
    EXPECT_EQ(c[2], 30);
    EXPECT_EQ(old.storage()[0], 1);
    EXPECT_EQ(old.storage()[1], 3);
    EXPECT_TRUE(wf->isModified());

    // A vector shorter than the list is refused before anything is read or written.
    Vector shortVector(1);
    list.getRow(shortVector);
    EXPECT_EQ(errorCode(), 19);
    clearError();
    list.setRow(shortVector, false, nullptr);
    EXPECT_EQ(errorCode(), 19);
    clearError();
    EXPECT_EQ(c[0], 10);
}

TEST_F(CoefListTest, ElementsBeyondAShrunkVectorReadNA)
{
    auto *b = new coefficient(vstring("B"), 3, true, true);
    coef_list list(vstring("B(1) B(3)"));
    ASSERT_EQ(list.count(), 2);
    b->resize(1, 2, 7.0, false); // B now has two elements: B(3) is gone
    ASSERT_FALSE(errorPending());

    Vector values(2);
    list.getRow(values);
    EXPECT_EQ(values.storage()[0], 7);
    EXPECT_TRUE(isNA(values.storage()[1]));

    Vector source(2);
    source.storage()[0] = 1;
    source.storage()[1] = 2;
    list.setRow(source, false, nullptr); // writes B(1) only
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(b->storage()[0], 1);
    EXPECT_EQ(b->storage()[1], 7);
}

} // namespace
} // namespace zolvin
