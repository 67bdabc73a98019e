// arma_struct_test.cpp: ARMA terms: seasonal expansion, bracketed texts, inverted roots, the AR
// filter and the MA innovations against R's polyroot and filter (testdata/arma_reference.R).
#include "equation/arma_struct.h"

#include "command/testing/installed_services.h"
#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/arma_passes_internal.h"
#include "equation/equation_services.h"
#include "equation/reference_values_test_support_internal.h"
#include "expr/rpn_equation.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/vector.h"
#include "platform/ui/ui.h"
#include "series/coef_list.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// The reference values, one name and its numbers per line ("NA" for NA).
const std::map<std::string, std::vector<double>> &reference()
{
    // Read on the first call and kept for the life of the test program, so the tests share one map
    // and the references handed out by `referenceOf` stay valid.
    static const std::map<std::string, std::vector<double>> values =
        readReferenceValues("equation/testdata/arma_reference.txt");
    return values;
}

const std::vector<double> &referenceOf(const char *name)
{
    const auto found = reference().find(name);
    // A missing name is recorded as a failure but does not stop the test; the caller gets a shared
    // empty vector, which a size check or root count then catches. Returning `found->second`
    // without the test below would dereference the end iterator.
    EXPECT_NE(found, reference().end()) << name;
    static const std::vector<double> none;
    return found == reference().end() ? none : found->second;
}

// The lag table of setTerms from the four lists.
std::vector<int> lagTable(const std::vector<int> &ar, const std::vector<int> &ma,
                          const std::vector<int> &sar, const std::vector<int> &sma)
{
    // The table's blocks run AR, MA, SAR, SMA, which differs from the coefficient order AR, SAR,
    // MA, SMA. With 25 entries a block, a SAR lag 4 lands in table[50]. A list longer than 25
    // would run into the next block; the longest one used here has 24.
    std::vector<int> table(4 * armaLagListLength, 0);
    const std::vector<int> *lists[] = {&ar, &ma, &sar, &sma};
    for (int list = 0; list < 4; ++list)
        for (std::size_t k = 0; k < lists[list]->size(); ++k)
            table[list * armaLagListLength + k] = (*lists[list])[k];
    return table;
}

ARMAstruct termsOf(const std::vector<int> &ar, const std::vector<int> &ma,
                   const std::vector<int> &sar, const std::vector<int> &sma, int regressions = 0)
{
    // Requests backcasting, which matters to the tests that go on to compute innovations. The
    // object is built in the result or through the copy constructor, since assignment is deleted.
    ARMAstruct terms(true);
    const std::vector<int> table = lagTable(ar, ma, sar, sma);
    // EXPECT rather than ASSERT, because the fatal macros return without a value and so cannot
    // stand in a function that returns something. The counts come from the lists, so they agree
    // with the table.
    EXPECT_TRUE(terms.setTerms(static_cast<int>(ar.size()), static_cast<int>(ma.size()),
                               static_cast<int>(sar.size()), static_cast<int>(sma.size()), table,
                               regressions));
    return terms;
}

// One inverted root, or one half of a conjugate pair; a real root has im 0.
struct Root {
    double re, im;
};

// Collects the roots of one column pair: column 0 for the AR side, column 2 for the MA side. The
// list ends at the first row with both parts 0, which is unambiguous because no inverted root is 0
// + 0i.
std::vector<Root> rootsIn(const Matrix &roots, int column)
{
    std::vector<Root> found;
    for (int row = 0; row < roots.rowCount(); ++row) {
        const double re = *roots.elementAddress(column, row);
        const double im = *roots.elementAddress(column + 1, row);
        // Both parts must be tested: a root on the imaginary axis has a zero real part, and
        // stopping there would lose it and the roots after it.
        if (re == 0.0 && im == 0.0)
            break;
        found.push_back({re, im});
    }
    return found;
}

// Every expected root is found once within the tolerance, and the column
// lists them in descending real part.
void expectRoots(const std::vector<Root> &found, const std::vector<double> &expected,
                 const char *side)
{
    // The reference lists real and imaginary parts in turn, so six roots are twelve numbers. A
    // failed ASSERT here leaves this helper, and the calling test goes on.
    ASSERT_EQ(found.size() * 2, expected.size()) << side;
    // A found root is used up by its first match, so a double root in the reference needs two
    // separate found roots. Matching by distance leaves the order within a conjugate pair open.
    std::vector<bool> used(found.size(), false);
    for (std::size_t k = 0; k + 1 < expected.size(); k += 2) {
        bool matched = false;
        for (std::size_t j = 0; j < found.size() && !matched; ++j)
            if (!used[j] && std::fabs(found[j].re - expected[k]) < 1e-10 &&
                std::fabs(found[j].im - expected[k + 1]) < 1e-10)
                used[j] = matched = true;
        EXPECT_TRUE(matched) << side << " root " << expected[k] << " " << expected[k + 1];
    }
    // Equal neighbours are allowed because the two roots of a conjugate pair share their real
    // part. There is no tolerance, so the order must hold exactly in the stored numbers.
    for (std::size_t j = 1; j < found.size(); ++j)
        EXPECT_GE(found[j - 1].re, found[j].re) << side;
}

// Gives each test a fresh session, the equation services and an annual workfile whose coefficient
// vector C feeds the terms. Inside this unnamed namespace `ArmaTerms` means the fixture and hides
// the class of that name from which `ARMAstruct` derives.
class ArmaTerms : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The session comes first because the CREATE command below runs in it. The workfile covers
        // 1950 to 2000 with observation 0 for 1950, which is why 1961 is observation 11 in the
        // date tests.
        command_testing::installCommandSession();
        installEquationServices();
        ASSERT_TRUE(run("CREATE A 1950 2000"));
    }
    void TearDown() override
    {
        // Undone in the reverse order of `SetUp`. The error is cleared last so that one left by a
        // failed test does not reach the next. One test has already uninstalled the services
        // itself, so this call must bear being made a second time.
        uninstallEquationServices();
        command_testing::uninstallCommandSession();
        clearError();
    }
    static bool run(const std::string &text) { return executeCommandText(vstring(text.c_str())); }
    // Writes C(element) straight into the workfile's cell; element counts from 1, so C(3) is row
    // 2. Terms already built show the new value after their next `expandCoefficients`.
    static void setCoefficient(int element, double value)
    {
        coefficient *coefs = currentWorkfile()->coefs();
        ASSERT_NE(coefs, nullptr);
        double *cell = coefs->elementAddress(0, element - 1);
        ASSERT_NE(cell, nullptr);
        *cell = value;
    }
    static void setCoefficients(const std::vector<double> &values)
    {
        // Fills C from C(1) on; elements beyond the list keep their earlier values.
        for (std::size_t k = 0; k < values.size(); ++k)
            setCoefficient(static_cast<int>(k) + 1, values[k]);
    }
};

TEST_F(ArmaTerms, SeasonalTermsMultiplyOut)
{
    // The AR case below takes C(1) and C(2); the MA case skips two regression coefficients and
    // takes C(3) = 0.3 and C(4) = -0.6.
    setCoefficients({0.5, 0.4, 0.3, -0.6});
    ARMAstruct ar = termsOf({1}, {}, {4}, {});
    ar.expandCoefficients();
    EXPECT_EQ(ar.coefficientCount(), 2);
    EXPECT_EQ(ar.expandedArCount(), 3);
    // The product term has the sum of the two lags, 1 + 4 = 5, and is therefore the largest.
    EXPECT_EQ(ar.maxArLag(), 5);
    EXPECT_EQ(ar.maxMaLag(), 0);
    EXPECT_EQ((std::vector<int>{ar.lag(0), ar.lag(1), ar.lag(2)}), (std::vector<int>{1, 4, 5}));
    // (1 - 0.5L)(1 - 0.4L^4) = 1 - 0.5L - 0.4L^4 + 0.2L^5. The polynomial is written as 1 minus
    // the terms, so the value at lag 5 is -0.2.
    EXPECT_DOUBLE_EQ(ar.value(2), -(0.5 * 0.4));

    // (1 + 0.3L)(1 - 0.6L^12) gives -0.18 at lag 13. The MA polynomial is written with plus signs,
    // so the product keeps its sign, unlike on the AR side.
    ARMAstruct ma = termsOf({}, {1}, {}, {12}, 2);
    ma.expandCoefficients();
    EXPECT_EQ(ma.maStart(), 0);
    EXPECT_EQ(ma.expandedMaCount(), 3);
    EXPECT_EQ((std::vector<int>{ma.lag(0), ma.lag(1), ma.lag(2)}), (std::vector<int>{1, 12, 13}));
    EXPECT_EQ(ma.maxMaLag(), 13);
    // The coefficients follow the two regression coefficients: C(3), C(4).
    EXPECT_DOUBLE_EQ(ma.value(2), 0.3 * -0.6);

    // With no plain AR term to multiply, `setTerms` counts the SAR term as a plain one: arCount
    // becomes 1, sarCount 0, and no product slot is made.
    ARMAstruct seasonalAlone = termsOf({}, {}, {4}, {});
    EXPECT_EQ(seasonalAlone.arCount(), 1);
    EXPECT_EQ(seasonalAlone.sarCount(), 0);
    EXPECT_EQ(seasonalAlone.expandedArCount(), 1);
    EXPECT_EQ(seasonalAlone.lag(0), 4);
}

TEST_F(ArmaTerms, CoefficientsAreNamedInTheOrderArSarMaSma)
{
    // C(1) and C(2) stand for the two regression coefficients; the four terms get distinct values
    // from C(3) on, so that a swapped order shows up in the slots.
    setCoefficients({0, 0, 0.1, 0.2, 0.3, 0.4});
    ARMAstruct terms = termsOf({1}, {2}, {4}, {8}, 2);
    // SAR takes C(4) ahead of MA with C(5), although the lag table holds MA first. The names text
    // ends each name with a blank, the last one too.
    EXPECT_EQ(terms.coefficients().getNamesText(true, false).view(), "C(3) C(4) C(5) C(6) ");
    terms.expandCoefficients();
    // AR slots: 1, 4, 5; MA slots from 3: 2, 8, 10.
    EXPECT_EQ(terms.maStart(), 3);
    // Plain terms carry their coefficient unchanged, so they are compared exactly; products go
    // through a multiplication and are compared with DOUBLE_EQ elsewhere.
    EXPECT_EQ(terms.value(0), 0.1);
    EXPECT_EQ(terms.value(1), 0.2);
    EXPECT_EQ(terms.value(3), 0.3);
    EXPECT_EQ(terms.value(4), 0.4);
    // Slot 5 is the product slot of the MA side: maStart 3, one MA and one SMA slot, then lag 2 +
    // 8 = 10.
    EXPECT_EQ(terms.lag(5), 10);
    // A copy has its own list and follows the same coefficients.
    ARMAstruct copy(terms);
    // Changed after the copy was made, so the copy can only see 0.9 by following C(3) itself
    // rather than by keeping the value it was copied with.
    setCoefficient(3, 0.9);
    copy.expandCoefficients();
    EXPECT_EQ(copy.value(0), 0.9);
    EXPECT_DOUBLE_EQ(copy.value(2), -(0.9 * 0.2));
}

TEST_F(ArmaTerms, TwentyThreeExpandedTermsAreTheMost)
{
    struct Case {
        int ar, ma, sar, sma;
        bool accepted;
    };
    // The limit counts expanded terms of both sides together. 3 AR with 5 SAR make 3 + 5 + 15 = 23
    // and pass; 4 with 4 make 4 + 4 + 16 = 24 and fail, though just 8 coefficients are involved.
    // 11 AR and 12 MA make 23, 12 and 12 make 24.
    const Case cases[] = {
        {23, 0, 0, 0, true}, {24, 0, 0, 0, false}, {3, 0, 5, 0, true},
        {4, 0, 4, 0, false}, {11, 12, 0, 0, true}, {12, 12, 0, 0, false},
    };
    for (const Case &test : cases) {
        std::vector<int> ar, sar;
        for (int k = 1; k <= test.ar; ++k)
            ar.push_back(k);
        for (int k = 1; k <= test.sar; ++k)
            sar.push_back(12 * k);
        // The MA lags are all 1: repeated lags are accepted, and they count toward the limit like
        // distinct ones.
        std::vector<int> ma(test.ma, 1);
        const std::vector<int> table = lagTable(ar, ma, sar, {});
        ARMAstruct terms(true);
        EXPECT_EQ(terms.setTerms(test.ar, test.ma, test.sar, test.sma, table, 0), test.accepted)
            << test.ar << " " << test.ma << " " << test.sar;
        // The code is checked beside the return value, then cleared, so that a refused case leaves
        // no pending error for the next.
        EXPECT_EQ(errorCode(), test.accepted ? 0 : 30);
        clearError();
    }
}

TEST_F(ArmaTerms, BracketedTextsFixNumbersAndFollowReferences)
{
    setCoefficient(3, 0.7);
    ARMAstruct number(false);
    // The parse leaves the expanded values ready, so value(0) can be read without a call of
    // `expandCoefficients`. No equation is passed; that is needed for @COEF values.
    ASSERT_TRUE(number.parseTermText(vstring("AR(1)=-0.5"), nullptr));
    EXPECT_EQ(number.value(0), -0.5);
    // A fixed number is kept inside the structure and does not enter the list of followed
    // coefficients.
    EXPECT_EQ(number.coefficients().count(), 0);

    ARMAstruct reference(false);
    ASSERT_TRUE(reference.parseTermText(vstring("AR(1)=C(3)"), nullptr));
    EXPECT_EQ(reference.value(0), 0.7);
    setCoefficient(3, 0.2);
    // The new C(3) reaches the slot through this call; until then it holds the 0.7 taken by the
    // parse.
    reference.expandCoefficients();
    EXPECT_EQ(reference.value(0), 0.2);

    // A number beside a reference stays fixed; the reference stays live.
    ARMAstruct mixed(false);
    ASSERT_TRUE(mixed.parseTermText(vstring("AR(1)=0.5,MA(1)=C(3)"), nullptr));
    // One AR slot comes first, so the MA term sits in slot 1. Its value there is C(3) as left by
    // the step above, 0.2.
    EXPECT_EQ(mixed.maStart(), 1);
    EXPECT_EQ(mixed.value(1), 0.2);
    setCoefficient(3, -0.3);
    mixed.expandCoefficients();
    EXPECT_EQ(mixed.value(0), 0.5);
    EXPECT_EQ(mixed.value(1), -0.3);

    // A sign before a reference holds for the reference too.
    ARMAstruct negated(false);
    ASSERT_TRUE(negated.parseTermText(vstring("MA(1)=-C(3)"), nullptr));
    // C(3) is -0.3 at this point, so the minus sign gives +0.3.
    EXPECT_EQ(negated.value(0), 0.3);

    ARMAstruct seasonal(false);
    // The text names SAR before AR, but slots go by kind: AR in slot 0, SAR in slot 1, their
    // product in slot 2.
    ASSERT_TRUE(seasonal.parseTermText(vstring("SAR(4)=0.5,AR(1)=0.2,SMA(4)=0.1"), nullptr));
    EXPECT_EQ(seasonal.arCount(), 1);
    EXPECT_EQ(seasonal.sarCount(), 1);
    EXPECT_EQ(seasonal.expandedArCount(), 3);
    EXPECT_DOUBLE_EQ(seasonal.value(2), -(0.5 * 0.2));
    // In a bracketed text a lone SMA term stays seasonal, unlike in `setTerms`. smaStart is
    // maStart + maCount = 3 + 0; counted as a plain MA term it would make maCount 1 and smaStart
    // 4.
    EXPECT_EQ(seasonal.smaStart(), 3);
    EXPECT_EQ(seasonal.expandedMaCount(), 1);
}

TEST_F(ArmaTerms, BackcastDatesOfBracketedTexts)
{
    struct Case {
        const char *text;
        bool requestedBefore;
        bool requested;
        int observation;
    };
    // INITMA records its observation but withdraws the request, and an unknown date withdraws one
    // made before. The last case shows that observation 0 does not mean "no date": 1950 is
    // observation 0 with the request on, so callers must look at the flag as well.
    const Case cases[] = {
        {"AR(1)=0.5,BACKCAST=1961", false, true, 11},
        {"AR(1)=0.5,INITMA=1961", true, false, 11},
        {"AR(1)=0.5,BACKCAST=SOMEDAY", true, false, 0},
        {"AR(1)=0.5", true, true, 0},
        {"AR(1)=0.5", false, false, 0},
        {"AR(1)=0.5,BACKCAST=1950", false, true, 0},
    };
    for (const Case &test : cases) {
        // The constructor's request is the starting state; a text without a date leaves it as it
        // is, which the fourth and fifth cases check from both sides.
        ARMAstruct terms(test.requestedBefore);
        EXPECT_TRUE(terms.parseTermText(vstring(test.text), nullptr)) << test.text;
        EXPECT_FALSE(errorPending()) << test.text;
        EXPECT_EQ(terms.backcastRequested(), test.requested) << test.text;
        EXPECT_EQ(terms.backcastObservation(), test.observation) << test.text;
        // The date part is no term: the single AR term is what counts.
        EXPECT_EQ(terms.expandedArCount(), 1) << test.text;
    }
}

TEST_F(ArmaTerms, MalformedBracketedTexts)
{
    struct Case {
        const char *text;
        int code;
        const char *detail;
    };
    // A null detail means the detail text is not compared, while "" demands an empty one. An index
    // that is absent (112) is told apart from one out of range (132).
    const Case cases[] = {
        {"AR(0)=1", 14, ""},
        {"AR(1)0.5", 14, ""},
        {"AR(1)=", 14, ""},
        {"AR(X)=0.5", 14, ""},
        {"AR(1)=@COEF()", 112, "for @COEF"},
        {"AR(1)=@COEF(0)", 132, "for @COEF"},
        {"AR(1)=NOSUCH", 6, nullptr},
    };
    for (const Case &test : cases) {
        // A new formula for each case, since a parse can add own coefficients to it. It must be
        // passed for the @COEF cases to be read as such.
        RPNequation equation;
        ARMAstruct terms(false);
        EXPECT_FALSE(terms.parseTermText(vstring(test.text), &equation)) << test.text;
        EXPECT_EQ(errorCode(), test.code) << test.text;
        if (test.detail) {
            EXPECT_EQ(errorDetail().view(), test.detail) << test.text;
        }
        clearError();
    }
    // 24 terms of one kind, one more than fit. The error must be 30 for the number of terms, not
    // 14, even with the comma left at the end of the text.
    std::string tooMany;
    for (int lag = 1; lag <= 24; ++lag)
        tooMany += "AR(" + std::to_string(lag) + ")=0.1,";
    ARMAstruct terms(false);
    EXPECT_FALSE(terms.parseTermText(vstring(tooMany.c_str()), nullptr));
    EXPECT_EQ(errorCode(), 30);
    clearError();
}

TEST_F(ArmaTerms, OwnCoefficientsOfTheFormula)
{
    RPNequation equation;
    ARMAstruct terms(false);
    // Asking for @COEF(2) makes the formula hold two own coefficients, so position 1 exists as
    // well; the start value 0.25 goes to the second.
    ASSERT_TRUE(terms.parseTermText(vstring("AR(1)=@COEF(2,0.25)"), &equation));
    EXPECT_EQ(equation.ownCoefficientCount(), 2);
    EXPECT_EQ(terms.value(0), 0.25);
    // `setCoefElement` counts from 0, so element 1 is @COEF(2). The terms read the formula's own
    // storage and see the change at the next expansion.
    equation.setCoefElement(1, 0.75);
    terms.expandCoefficients();
    EXPECT_EQ(terms.value(0), 0.75);
}

TEST_F(ArmaTerms, TheCompilerKeepsTheBracketedPart)
{
    ASSERT_TRUE(run("SERIES X = @TREND"));
    ASSERT_TRUE(run("SERIES Y = 1"));
    // C(1) and C(2) serve the regression part of the formula, C(3) the AR term in the bracket.
    setCoefficients({2, 3, 0.5});
    RPNequation equation;
    ASSERT_TRUE(equation.compile(vstring("Y = C(1) + C(2)*X + [AR(1)=C(3), MA(2)=0.4]"),
                                 compileHasLeftSide));
    // The formula hands out its terms through the abstract interface; the cast checks that the
    // installed services made an `ARMAstruct` and gives access to its slots. It answers null for a
    // missing object too.
    const auto *terms = dynamic_cast<const ARMAstruct *>(equation.armaTerms());
    ASSERT_NE(terms, nullptr);
    EXPECT_EQ(terms->expandedArCount(), 1);
    EXPECT_EQ(terms->maxMaLag(), 2);
    EXPECT_EQ(terms->value(0), 0.5);
    EXPECT_EQ(terms->value(terms->maStart()), 0.4);
    // The bracket adds nothing to the value of the formula.
    ASSERT_TRUE(equation.bindData());
    // @TREND is 4 at observation 4, so the regression part alone gives 2 + 3 * 4 = 14; any share
    // of the bracket would change it.
    EXPECT_EQ(evaluateRpnAt(equation, 4), 2.0 + 3.0 * 4.0);

    RPNequation unclosed;
    EXPECT_FALSE(unclosed.compile(vstring("Y = C(1) + [AR(1)=C(3)"), compileHasLeftSide));
    EXPECT_EQ(errorCode(), 14);
    clearError();

    // Without the services there is nothing to read a bracketed text, and the compiler answers 950
    // rather than skipping the bracket. This step stands last because no later compile in the test
    // could read one.
    uninstallEquationServices();
    RPNequation withoutReader;
    EXPECT_FALSE(withoutReader.compile(vstring("Y = C(1) + [AR(1)=C(3)]"), compileHasLeftSide));
    EXPECT_EQ(errorCode(), 950);
    clearError();
}

TEST_F(ArmaTerms, InvertedRootsMatchTheReference)
{
    // In coefficient order: C(1), C(2) for AR lags 1 and 2, C(3) for SAR(4), C(4), C(5) for the MA
    // lags and C(6) for SMA(4).
    const std::vector<double> &coefficients = referenceOf("roots_coefficients");
    ASSERT_EQ(coefficients.size(), 6u);
    setCoefficients(coefficients);
    ARMAstruct terms = termsOf({1, 2}, {1, 2}, {4}, {4});
    const std::unique_ptr<Matrix> roots = terms.computeRoots(false);
    ASSERT_NE(roots, nullptr);
    // Both sides have largest lag 2 + 4 = 6, so six rows hold roots and the seventh stays 0, which
    // ends the list for `rootsIn`.
    EXPECT_EQ(roots->rowCount(), 7);
    expectRoots(rootsIn(*roots, 0), referenceOf("ar_roots"), "AR");
    expectRoots(rootsIn(*roots, 2), referenceOf("ma_roots"), "MA");

    const std::unique_ptr<Matrix> maOnly = terms.computeRoots(true);
    ASSERT_NE(maOnly, nullptr);
    // The AR columns still exist with maOnly, but hold zeros; the MA columns keep their place at 2
    // and 3.
    EXPECT_TRUE(rootsIn(*maOnly, 0).empty());
    EXPECT_EQ(rootsIn(*maOnly, 2).size(), 6u);
}

TEST_F(ArmaTerms, RootsOnTheImaginaryAxisAreListed)
{
    // AR(2) alone, 1 + 0.25 z^2: the inverted roots are +0.5i and -0.5i.
    setCoefficient(1, -0.25);
    // One term at lag 2 with value -0.25: the polynomial has no lag 1 part, which puts both roots
    // exactly on the axis.
    ARMAstruct terms = termsOf({2}, {}, {}, {});
    const std::unique_ptr<Matrix> roots = terms.computeRoots(false);
    ASSERT_NE(roots, nullptr);
    const std::vector<Root> found = rootsIn(*roots, 0);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_NEAR(found[0].re, 0.0, 1e-12);
    EXPECT_NEAR(found[1].re, 0.0, 1e-12);
    // Both real parts are about 0, so either root may come first. The check takes the size of one
    // imaginary part, and the next line shows that the other has the opposite sign.
    EXPECT_NEAR(std::fabs(found[0].im), 0.5, 1e-12);
    EXPECT_NEAR(found[0].im + found[1].im, 0.0, 1e-12);
}

TEST_F(ArmaTerms, ZeroCoefficientsGiveNoRootsAndNoFailure)
{
    // Starting values of 0: the polynomials are constant, no root anywhere.
    setCoefficients({0.0, 0.0, 0.0});
    ARMAstruct terms = termsOf({1, 2}, {1}, {}, {});
    // Emptied first, so that the comparison at the end sees a text set by `computeRoots` and not
    // one from before.
    platform::setStatusText("");
    const std::unique_ptr<Matrix> roots = terms.computeRoots(false);
    // Having no roots is a result, not a failure: the matrix is there with zeros, whereas null is
    // kept for a computation that failed.
    ASSERT_NE(roots, nullptr);
    EXPECT_TRUE(rootsIn(*roots, 0).empty());
    EXPECT_TRUE(rootsIn(*roots, 2).empty());
    EXPECT_EQ(platform::statusText(), "");
}

TEST_F(ArmaTerms, ARootsFailureIsAStatusTextNotAnError)
{
    ARMAstruct terms(false);
    // Lag 100 gives a polynomial of degree 100, the first degree that the root computation
    // refuses; the text itself is valid.
    ASSERT_TRUE(terms.parseTermText(vstring("AR(100)=0.5"), nullptr));
    platform::setStatusText("");
    EXPECT_EQ(terms.computeRoots(false), nullptr);
    // The failure shows in the null answer and the status text alone, so commands after it are not
    // stopped by a pending error.
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(platform::statusText(), "Unable to compute ARMA roots");
}

TEST_F(ArmaTerms, ArFilterMatchesTheReference)
{
    const std::vector<double> &input = referenceOf("filter_input");
    const std::vector<double> &coefficients = referenceOf("filter_coefficients");
    const std::vector<double> &expected = referenceOf("filter_output");
    ASSERT_EQ(input.size(), 24u);
    ASSERT_EQ(expected.size(), 24u);
    setCoefficients(coefficients);
    ARMAstruct terms = termsOf({1}, {}, {4}, {});
    terms.expandCoefficients();
    // The arguments are columns, then rows, and a row is an observation. The second column is
    // twice the first: the filter is linear, so its result must double too, which shows that both
    // columns are filtered.
    Matrix data(2, 24);
    for (int obs = 0; obs < 24; ++obs) {
        *data.elementAddress(0, obs) = input[obs];
        *data.elementAddress(1, obs) = 2.0 * input[obs];
    }
    // Observations 6 to 23 without 12. The largest lag is 1 + 4 = 5, so 1 to 5 become NA as well
    // as 12, and observation 0 lies outside the filter's reach. Observations 13, 16 and 17 read
    // the unfiltered value at 12 through lags 1, 4 and 5, so the gap does not spread.
    sample smpl(24, nullptr);
    smpl.setRange(6, 23);
    smpl.setFlag(12, false);
    // The flag was changed directly, so the sample's count is brought up to date before use.
    smpl.countObs();
    ASSERT_TRUE(terms.applyArFilter(data, smpl));
    for (int obs = 0; obs < 24; ++obs) {
        const double first = *data.elementAddress(0, obs);
        const double second = *data.elementAddress(1, obs);
        // NA has to match NA through `isNA`; a difference with a tolerance says nothing about it.
        if (isNA(expected[obs])) {
            EXPECT_TRUE(isNA(first) && isNA(second)) << obs;
            continue;
        }
        EXPECT_NEAR(first, expected[obs], 1e-13) << obs;
        EXPECT_NEAR(second, 2.0 * expected[obs], 2e-13) << obs;
    }
}

TEST_F(ArmaTerms, InnovationsMatchTheReference)
{
    const std::vector<double> &input = referenceOf("innovation_input");
    const std::vector<double> &coefficients = referenceOf("innovation_coefficients");
    ASSERT_EQ(input.size(), 30u);
    setCoefficients(coefficients);
    sample smpl(30, nullptr);
    // Observations 3 to 29, 27 in all, so the sample does not start at observation 0 and an offset
    // error between sample and input would show.
    smpl.setRange(3, 29);
    // The same coefficients with and without a request; the roots lie far enough inside the circle
    // that the request is granted, as `backcastInEffect` confirms.
    for (const bool backcast : {false, true}) {
        ARMAstruct terms(backcast);
        const std::vector<int> table = lagTable({}, {1}, {}, {4});
        ASSERT_TRUE(terms.setTerms(0, 1, 0, 1, table, 0));
        Matrix output(2, 30);
        std::vector<double> work;
        ASSERT_TRUE(terms.computeInnovations(input, smpl, &output, 1, &work));
        EXPECT_EQ(terms.backcastInEffect(), backcast);
        const std::vector<double> &expected =
            referenceOf(backcast ? "innovations_backcast" : "innovations_plain");
        ASSERT_EQ(expected.size(), 27u);
        for (int t = 0; t < 27; ++t) {
            EXPECT_NEAR(*output.elementAddress(1, 3 + t), expected[t], 1e-12) << t;
            // The expanded lags are 1, 4 and 5, so q = 5 and work starts with five pre-sample
            // values: the innovation of observation 3 is work[5] and row 3 of the output column.
            EXPECT_EQ(work[5 + t], *output.elementAddress(1, 3 + t)) << t;
        }
        // Row 2 lies just before the sample and must keep the 0 of the new matrix.
        EXPECT_EQ(*output.elementAddress(1, 2), 0.0);
    }
}

// One MA term: the innovations equal, to the bit, the four passes written out
// here, with an NA and an infinite input inside the sample (everything from
// there on NA going forward; 0 for the backward pass), with and without an
// output column, for lags 1 and 2.
TEST_F(ArmaTerms, OneTermInnovationsEqualThePassesWrittenOut)
{
    std::vector<double> input = referenceOf("innovation_input");
    ASSERT_EQ(input.size(), 30u);
    const double theta = 0.45;
    setCoefficient(1, theta);
    sample smpl(30, nullptr);
    smpl.setRange(0, 29);
    // -1 leaves the input as it is; otherwise the value is the observation that gets NA or
    // infinity.
    for (const int bad : {-1, 12, 20}) {
        std::vector<double> y = input;
        if (bad == 12)
            y[12] = naValue;
        else if (bad == 20)
            y[20] = std::numeric_limits<double>::infinity();
        for (const int q : {1, 2})
            for (const bool backcast : {false, true}) {
                // e(t) at e[q + t], t = -q .. 29 + q.
                std::vector<double> e(30 + 2 * q, 0.0);
                // Shifted by q so that index t is the observation and -q to 29 + q are valid; the
                // last q elements stay 0 and start the backward pass.
                double *at = e.data() + q;
                if (backcast) {
                    // Backward pass: e(t) is solved from the later innovation at t + q. A value
                    // that is NA counts as 0 here, as otherwise one bad input would wipe out the
                    // innovations before it and the backcasts with them.
                    for (int t = 29; t >= 0; --t) {
                        const double value = y[t] - theta * at[t + q];
                        at[t] = isNA(value) ? 0.0 : value;
                    }
                    // There is no input before the sample, so the pre-sample values come from
                    // theta times the innovation q later alone. For t from -q on, t + q is never
                    // negative. Adding 0.0 turns a negative zero into a positive one, which counts
                    // in a comparison by bits.
                    for (int t = -1; t >= -q; --t)
                        at[t] = t + q >= 0 ? 0.0 + theta * at[t + q] : 0.0;
                }
                // The forward pass overwrites the backward values within the sample and keeps the
                // pre-sample ones as its start. Results that are NA or infinite take the one NA
                // bit pattern.
                for (int t = 0; t < 30; ++t) {
                    const double value = y[t] - theta * at[t - q];
                    at[t] = isNA(value) ? naValue : value;
                }
                ARMAstruct terms(backcast);
                ASSERT_TRUE(terms.setTerms(0, 1, 0, 0, lagTable({}, {q}, {}, {}), 0));
                std::vector<double> work;
                Matrix output(1, 30);
                // The first run has no output column and its work array is checked; the second has
                // one, and there the column is checked. Both must give the same numbers.
                ASSERT_TRUE(terms.computeInnovations(y, smpl, nullptr, 0, &work));
                std::vector<double> written;
                ASSERT_TRUE(terms.computeInnovations(y, smpl, &output, 0, &written));
                ASSERT_EQ(terms.backcastInEffect(), backcast);
                for (int t = 0; t < 30; ++t) {
                    const std::string where = "lag " + std::to_string(q) + " backcast " +
                                              std::to_string(backcast) + " bad " +
                                              std::to_string(bad) + " t " + std::to_string(t);
                    // A bad value at t reaches t + q, t + 2q and so on. With q = 2 and a bad
                    // observation 12, observations 12, 14, 16 turn NA while 13 and 15 stay finite.
                    if (bad >= 0 && t >= bad && (t - bad) % q == 0) {
                        EXPECT_EQ(std::bit_cast<std::uint64_t>(work[q + t]), naBits) << where;
                    }
                    // Bit patterns are compared so that a zero of the other sign or a different NA
                    // pattern counts as a difference.
                    EXPECT_EQ(std::bit_cast<std::uint64_t>(work[q + t]),
                              std::bit_cast<std::uint64_t>(at[t]))
                        << where;
                    EXPECT_EQ(std::bit_cast<std::uint64_t>(*output.elementAddress(0, t)),
                              std::bit_cast<std::uint64_t>(at[t]))
                        << where;
                }
            }
    }
}

// Runs side by side: each run's innovations equal, to the bit, those of a
// run of its own at the same coefficient values over the input plus its added
// column, and each prepared run takes the backcast decision a single run
// takes. Eight runs (more than one pass takes at once), every other one with
// an added column, one MA value too near the unit circle to backcast; one
// term at lag 1, one at lag 2, and MA(1) with SMA(4); an NA or infinite
// input inside the sample.
TEST_F(ArmaTerms, InnovationRunsSideBySideEqualSingleRuns)
{
    const std::vector<double> &input = referenceOf("innovation_input");
    ASSERT_EQ(input.size(), 30u);
    // These go to C(1) in turn. The fourth, 0.999, puts a root beyond modulus² 0.995 in all three
    // shapes, so that run gets no backcasting while its neighbours do.
    const double thetas[] = {0.45, -0.3, 0.7, 0.999, 0.2, -0.6, 0.05, 0.5};
    const struct {
        const char *name;
        std::vector<int> ma, sma;
    } shapes[] = {{"MA(1)", {1}, {}}, {"MA(2)", {2}, {}}, {"MA(1) SMA(4)", {1}, {4}}};
    sample smpl(30, nullptr);
    smpl.setRange(3, 29);
    const int first = 3;
    const int n = 27;
    // The added columns have n values counted from the sample's first observation, whereas the
    // input is indexed by observation; hence shifted[first + t] beside added[r][t] below.
    std::vector<std::vector<double>> added(8, std::vector<double>(n));
    for (int r = 0; r < 8; ++r)
        for (int t = 0; t < n; ++t)
            added[r][t] = std::sin(0.7 * t + r) * (r + 1);
    // C(2) is the SMA value of the third shape; the other two shapes have one coefficient and do
    // not read it.
    setCoefficient(2, 0.2);
    for (const auto &shape : shapes)
        for (const bool backcast : {false, true})
            for (const int bad : {-1, 12, 20}) {
                SCOPED_TRACE(std::string(shape.name) + (backcast ? " backcast" : "") + " bad " +
                             std::to_string(bad));
                std::vector<double> y = input;
                if (bad == 12)
                    y[12] = naValue;
                else if (bad == 20)
                    y[20] = std::numeric_limits<double>::infinity();
                ARMAstruct terms(backcast);
                ASSERT_TRUE(terms.setTerms(0, static_cast<int>(shape.ma.size()), 0,
                                           static_cast<int>(shape.sma.size()),
                                           lagTable({}, shape.ma, {}, shape.sma), 0));
                std::vector<std::vector<double>> expected(8);
                std::vector<bool> decisions(8);
                long double expectedSquares = -1.0L; // of the first run's innovations
                // The single runs come first and set the standard. The added column is summed into
                // a copy of the input beforehand, the same addition that the joint pass has to
                // make.
                for (int r = 0; r < 8; ++r) {
                    setCoefficient(1, thetas[r]);
                    std::vector<double> shifted = y;
                    if (r % 2 == 1)
                        for (int t = 0; t < n; ++t)
                            shifted[first + t] = y[first + t] + added[r][t];
                    ASSERT_TRUE(terms.computeInnovations(shifted, smpl, nullptr, 0, &expected[r],
                                                         r == 0 ? &expectedSquares : nullptr));
                    // Taken at once, because the next run on the same object overwrites the
                    // decision.
                    decisions[r] = terms.backcastInEffect();
                }
                EXPECT_EQ(decisions[3], false);
                EXPECT_EQ(decisions[0], backcast);
                std::vector<ARMAstruct::InnovationRun> runs(8);
                // The arrays start with the wrong size and stale values, so the pass has to size
                // and fill them itself.
                std::vector<std::vector<double>> work(8, std::vector<double>(3, 7.0));
                // Each run keeps its own MA values and decision from this point. When the joint
                // pass starts, C(1) holds 0.5 from the last run, so a pass that read the
                // coefficients again would get the first seven wrong.
                for (int r = 0; r < 8; ++r) {
                    setCoefficient(1, thetas[r]);
                    ASSERT_TRUE(terms.prepareInnovationRun(smpl, runs[r]));
                    EXPECT_EQ(terms.backcastInEffect(), decisions[r]) << r;
                    runs[r].added = r % 2 == 1 ? added[r].data() : nullptr;
                    runs[r].work = &work[r];
                }
                // A start value different from that of expectedSquares, so that two sums left
                // unwritten could not pass as equal.
                long double squares = -2.0L;
                ASSERT_TRUE(terms.computeInnovationRuns(y, smpl, runs, &squares));
                // With a bad input the sum can be NaN, which is unequal to itself; the second
                // condition accepts NaN on both sides.
                EXPECT_TRUE(squares == expectedSquares ||
                            (std::isnan(squares) && std::isnan(expectedSquares)))
                    << static_cast<double>(squares) << " " << static_cast<double>(expectedSquares);
                for (int r = 0; r < 8; ++r) {
                    ASSERT_EQ(work[r].size(), expected[r].size()) << r;
                    for (std::size_t i = 0; i < work[r].size(); ++i)
                        EXPECT_EQ(std::bit_cast<std::uint64_t>(work[r][i]),
                                  std::bit_cast<std::uint64_t>(expected[r][i]))
                            << "run " << r << " element " << i;
                }
            }
    // A sample with a gap: error 32 before any run.
    smpl.setFlag(10, false);
    smpl.countObs();
    ARMAstruct terms(true);
    ASSERT_TRUE(terms.setTerms(0, 1, 0, 0, lagTable({}, {1}, {}, {}), 0));
    ARMAstruct::InnovationRun run;
    EXPECT_FALSE(terms.prepareInnovationRun(smpl, run));
    EXPECT_EQ(errorCode(), 32);
    clearError();
    std::vector<double> work;
    run.work = &work;
    // A run with an array but no successful preparation: the gap is reported by this call by
    // itself, not just by `prepareInnovationRun`.
    EXPECT_FALSE(terms.computeInnovationRuns(input, smpl, std::span(&run, 1)));
    EXPECT_EQ(errorCode(), 32);
    clearError();
}

// The structural residuals and the AR filter against their definitions
// element by element: one regressor and one AR term (a loop of their own)
// and two of each (the loops term by term), over a run longer than a block
// with excluded observations, values not finite, a lag reaching before
// observation 0 and flags that end before the run does.
TEST(ArmaPasses, ResidualsAndArFilterFollowTheirDefinitions)
{
    const int rows = 1300;
    // data[0] is the left side, data[1] and data[2] the regressors. With one regressor the third
    // column goes unused.
    std::vector<std::vector<double>> data(3, std::vector<double>(rows));
    for (int j = 0; j < 3; ++j)
        for (int t = 0; t < rows; ++t)
            data[j][t] = std::sin(0.7 * t + j) * (j + 1.5) + (j == 2 ? 1.0 : 0.0);
    data[0][17] = naValue;
    data[1][600] = std::numeric_limits<double>::infinity();
    // The flags stop at observation 1259 while the data run to 1299; observations past the end of
    // the flags count as excluded.
    std::vector<std::int16_t> included(rows - 40, 1);
    for (int t : {5, 6, 700, 1100})
        included[static_cast<std::size_t>(t)] = 0;
    const int includedEnd = static_cast<int>(included.size());
    const auto same = [](double a, double b) {
        return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
    };
    // The rule that both passes share: a value survives if its flag exists, is set and the value
    // is not NA; infinity ends up as NA too.
    const auto flagged = [&](int t, double value) {
        return t < includedEnd && included[static_cast<std::size_t>(t)] != 0 && !isNA(value)
                   ? value
                   : naValue;
    };
    for (const int r : {1, 2}) {
        SCOPED_TRACE(std::to_string(r) + " regressors and AR terms");
        const double *x[] = {data[0].data(), data[1].data(), data[2].data()};
        const double beta[] = {0.75, -1.25};
        const int from = 2;
        // The 9.0 marks elements that a pass must leave alone, here observations 0 and 1 before
        // `from`. w receives the same residuals as u, ready to be overwritten by the filter.
        std::vector<double> u(rows, 9.0), w(rows, 9.0);
        armaStructuralResiduals(x, beta, r, included.data(), includedEnd, from, rows, u.data(),
                                w.data());
        std::vector<double> expectedU(rows, 9.0);
        for (int t = from; t < rows; ++t) {
            double value = x[0][t];
            // The terms are subtracted one at a time in regressor order; another order could round
            // differently and fail the comparison by bits.
            for (int j = 0; j < r; ++j)
                value -= beta[j] * x[j + 1][t];
            expectedU[t] = flagged(t, value);
        }
        for (int t = 0; t < rows; ++t) {
            EXPECT_TRUE(same(u[t], expectedU[t])) << "u at " << t;
            EXPECT_TRUE(same(w[t], expectedU[t])) << "w at " << t;
        }
        const double phi[] = {0.5, -0.2};
        const int lag[] = {3, 1};
        // With first = 1 and lag 3, observations 1 and 2 reach before observation 0 and become NA,
        // while 3 reads u[0]. The run ends at 1295, so 1296 to 1299 must keep what w held.
        const int first = 1;
        const int last = rows - 5;
        armaArFilter(u.data(), phi, lag, r, 3, included.data(), includedEnd, first, last,
                     w.data());
        for (int t = 0; t < rows; ++t) {
            double expected = expectedU[t]; // left as it was
            if (t >= first && t <= last) {
                // Read from u, the unfiltered residuals, not from w; reading w would turn the
                // filter into a recursion.
                double value = u[t];
                for (int slot = 0; slot < r; ++slot)
                    value -= phi[slot] * (t - lag[slot] >= 0 ? u[t - lag[slot]] : naValue);
                expected = flagged(t, value);
            } else if (t < first) {
                // Observations before the first, within the largest lag of 3, become NA; here that
                // is observation 0, which held the 9.0 mark.
                expected = naValue;
            }
            EXPECT_TRUE(same(w[t], expected)) << "filtered at " << t;
        }
    }
}

// The one-pass chains of the objective and the derivatives: the objective's
// innovations and sum of squares, each pair's difference and each filtered
// column less the objective's innovations equal, to the bit, what separate
// runs of one MA term at lag 1 give. The shapes of the lanes (pairs of MA
// steps, filtered columns) from none to the seven a pass takes; an infinite
// input leaves every lane's last value not finite, which the caller reads.
TEST_F(ArmaTerms, OnePassChainsEqualSeparateRuns)
{
    const std::vector<double> &input = referenceOf("innovation_input");
    sample smpl(30, nullptr);
    smpl.setRange(3, 29);
    const int first = 3;
    const int n = 27;
    // Lanes number 1 + 2 * pairs + columns. The last four shapes all fill the seven: 1 + 4 + 2, 1
    // + 0 + 6, 1 + 2 + 4 and 1 + 6 + 0.
    const struct {
        int pairs, columns;
    } shapes[] = {{0, 0}, {1, 0}, {1, 2}, {2, 2}, {0, 6}, {1, 4}, {3, 0}};
    for (const auto &shape : shapes)
        for (const bool infinite : {false, true}) {
            SCOPED_TRACE(std::to_string(shape.pairs) + " pairs, " + std::to_string(shape.columns) +
                         " columns" + (infinite ? ", infinite input" : ""));
            std::vector<double> y = input;
            if (infinite)
                y[20] = std::numeric_limits<double>::infinity();
            const int lanes = 1 + 2 * shape.pairs + shape.columns;
            std::vector<double> theta(lanes);
            // From 0.6 down to -0.06 for the seventh lane: different in each lane, so that
            // mixed-up lanes show, and well inside the unit circle.
            for (int m = 0; m < lanes; ++m)
                theta[m] = 0.6 - 0.11 * m;
            std::vector<std::vector<double>> columns(shape.columns, std::vector<double>(n));
            for (int j = 0; j < shape.columns; ++j)
                for (int t = 0; t < n; ++t)
                    columns[j][t] = std::cos(0.3 * t + j) * (j + 2);
            // Separate runs, each as a run of its own gives it.
            ARMAstruct terms(false);
            // Built without a backcast request, because the one-pass chain starts from a
            // pre-sample innovation of 0.
            ASSERT_TRUE(terms.setTerms(0, 1, 0, 0, lagTable({}, {1}, {}, {}), 0));
            std::vector<std::vector<double>> runs(lanes);
            long double expectedSquares = 0.0L;
            for (int m = 0; m < lanes; ++m) {
                setCoefficient(1, theta[m]);
                std::vector<double> shifted = y;
                // Lane 0 is the objective, then come the pairs, then the columns. With one pair
                // and two columns, lanes 3 and 4 give columns 0 and 1; the lanes before them give
                // a negative number and run on the plain input.
                const int column = m - 1 - 2 * shape.pairs;
                if (column >= 0)
                    for (int t = 0; t < n; ++t)
                        shifted[first + t] = y[first + t] + columns[column][t];
                ASSERT_TRUE(terms.computeInnovations(shifted, smpl, nullptr, 0, &runs[m],
                                                     m == 0 ? &expectedSquares : nullptr));
            }
            // The one pass.
            std::vector<double> e(n, 7.0);
            std::vector<std::vector<double>> differences(shape.pairs, std::vector<double>(n, 7.0));
            // A copy that the pass may overwrite. Its columns serve as input and output at once,
            // so the pass has to read an added value before it stores the result in the same
            // place.
            std::vector<std::vector<double>> filtered = columns;
            std::vector<const double *> addedAt;
            std::vector<double *> differenceAt, filteredAt;
            for (int j = 0; j < shape.columns; ++j) {
                addedAt.push_back(filtered[j].data());
                filteredAt.push_back(filtered[j].data()); // in place, as the estimation does
            }
            for (int j = 0; j < shape.pairs; ++j)
                differenceAt.push_back(differences[j].data());
            std::vector<double> last(lanes, 7.0);
            long double squares = -1.0L;
            // The pass knows no sample: it gets the input from the sample's first observation on
            // and the number of observations.
            ASSERT_TRUE(armaForwardLagOneFused(shape.pairs, shape.columns, y.data() + first, n,
                                               theta.data(), e.data(), &squares, addedAt.data(),
                                               differenceAt.data(), filteredAt.data(),
                                               last.data()));
            const auto same = [](double a, double b) {
                return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
            };
            // At lag 1 the infinite value at observation 20 carries on to the end, so the last
            // value of a lane is enough to detect it. The other results are not compared in this
            // case.
            if (infinite) {
                // The caller sees the lanes that met a value not finite.
                for (int m = 0; m < lanes; ++m)
                    EXPECT_TRUE(isNA(last[m])) << m;
                continue;
            }
            EXPECT_TRUE(squares == expectedSquares);
            for (int t = 0; t < n; ++t) {
                const double objective = runs[0][1 + t]; // after the pre-sample value
                EXPECT_TRUE(same(e[t], objective)) << t;
                // A pair is two lanes on the plain input with different theta, and its result is
                // the first lane less the second, as for a two-sided numeric derivative.
                for (int j = 0; j < shape.pairs; ++j)
                    EXPECT_TRUE(same(differences[j][t],
                                     runs[1 + 2 * j][1 + t] - runs[2 + 2 * j][1 + t]))
                        << "pair " << j << " at " << t;
                for (int j = 0; j < shape.columns; ++j)
                    EXPECT_TRUE(
                        same(filtered[j][t], runs[1 + 2 * shape.pairs + j][1 + t] - objective))
                        << "column " << j << " at " << t;
            }
            // The separate runs have one pre-sample value in front, so the last of the n
            // innovations is element n.
            for (int m = 0; m < lanes; ++m)
                EXPECT_TRUE(same(last[m], runs[m][n])) << m;
        }
    // More lanes than a pass takes are refused.
    double value = 0.0;
    long double squares = 0.0L;
    // Four pairs make nine lanes, above the seven. The refusal has to come before the pointers are
    // used, since three of them are null.
    EXPECT_FALSE(armaForwardLagOneFused(4, 0, &value, 1, &value, &value, &squares, nullptr,
                                        nullptr, nullptr, &value));
}

TEST_F(ArmaTerms, BackcastingStopsNearTheUnitCircle)
{
    // MA(1) with theta^2 = 0.996, and MA(2) alone with theta 0.999, whose
    // inverted roots +-0.9995i lie on the imaginary axis.
    const std::vector<double> &input = referenceOf("innovation_input");
    struct Case {
        std::vector<int> maLags;
        double theta;
    };
    // For lag 1 the inverted root is -theta, so modulus² is 0.996 and 0.9801 in the first and
    // third cases. For lag 2 it is theta itself, 0.999. The limit 0.995 therefore stops the first
    // two and lets the third backcast.
    const Case cases[] = {{{1}, std::sqrt(0.996)}, {{2}, 0.999}, {{1}, 0.99}};
    sample smpl(30, nullptr);
    smpl.setRange(0, 29);
    for (const Case &test : cases) {
        setCoefficient(1, test.theta);
        ARMAstruct terms(true);
        const std::vector<int> table = lagTable({}, test.maLags, {}, {});
        ASSERT_TRUE(terms.setTerms(0, 1, 0, 0, table, 0));
        std::vector<double> work;
        ASSERT_TRUE(terms.computeInnovations(input, smpl, nullptr, 0, &work));
        // The square fits lag 1; for the lag 2 case it gives 0.998, on the same side of the limit
        // as its true modulus² 0.999. A new lag 2 case with theta 0.996 would need its own rule:
        // the square is 0.992, the modulus² 0.996.
        const bool expectBackcast = test.theta * test.theta <= 0.995;
        EXPECT_EQ(terms.backcastInEffect(), expectBackcast) << test.theta;
        // Without backcasting the pre-sample innovations are 0 and
        // e(t) = y(t) - theta e(t - lag).
        const int q = test.maLags[0];
        // Runs for the cases without backcasting; with it the condition ends the loop at once, as
        // the start values are not 0 there.
        for (int t = 0; t < 30 && !expectBackcast; ++t) {
            // work[q + t - q] is e(t - q); before observation q the recursion reaches the
            // pre-sample innovations, which are 0.
            const double previous = t >= q ? work[q + t - q] : 0.0;
            EXPECT_NEAR(work[q + t], input[t] - test.theta * previous, 1e-12) << t;
        }
    }
}

TEST_F(ArmaTerms, InnovationsNeedAContinuousSample)
{
    setCoefficient(1, 0.3);
    ARMAstruct terms = termsOf({}, {1}, {}, {});
    sample smpl(30, nullptr);
    smpl.setRange(0, 29);
    // One excluded observation in the middle is enough: the recursion needs the innovation before
    // each observation and has none across a gap.
    smpl.setFlag(10, false);
    smpl.countObs();
    const std::vector<double> input(30, 1.0);
    // Neither an output nor a work array is given, so the error comes from the sample check and
    // not from a missing destination.
    EXPECT_FALSE(terms.computeInnovations(input, smpl, nullptr, 0, nullptr));
    EXPECT_EQ(errorCode(), 32);
    clearError();
}

} // namespace
} // namespace zolvin
