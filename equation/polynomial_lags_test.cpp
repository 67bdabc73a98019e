// Tests of polynomial distributed lags: the weights of each constraint, the Almon variables as
// private work series, and the lag distribution against testdata/polynomial_lags_reference.txt
// (R's lm on the Almon variables, checked there against restricted least squares in the plain lag;
// made by polynomial_lags_reference.R).
#include "equation/polynomial_lags.h"

#include "core/objects/object_list.h"
#include "core/text/na.h"
#include "equation/equation_test_support_internal.h"
#include "equation/estimation_engine.h"
#include "equation/estimation_results.h"
#include "equation/estimator_types.h"
#include "equation/reference_values_test_support_internal.h"
#include "numeric/matrix/triangular_matrix.h"
#include "series/series.h"
#include "series/series_list.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace zolvin::equation_testing {
namespace {

// The file is read on the first call and the map then lives until the program ends, so references
// to its rows stay valid across tests.
const std::map<std::string, std::vector<double>> &polynomialReference()
{
    static const auto values =
        readReferenceValues("equation/testdata/polynomial_lags_reference.txt");
    return values;
}

// An unknown name records a failure and yields a shared empty row, so a caller should assert the
// size before it indexes the row.
const std::vector<double> &referenceRow(const std::string &name)
{
    static const std::vector<double> none;
    const auto found = polynomialReference().find(name);
    EXPECT_NE(found, polynomialReference().end()) << name;
    return found == polynomialReference().end() ? none : found->second;
}

void expectRelative(double actual, double expected, const std::string &what)
{
    // The tolerance is relative above 1 and absolute below: an expected 250 allows 2.5e-8, an
    // expected 0.01 allows 1e-10.
    const double scale = std::max(1.0, std::fabs(expected));
    EXPECT_NEAR(actual, expected, 1e-10 * scale) << what;
}

PdlTerm term(const char *text, int lags, int degree, int constraint)
{
    PdlTerm made;
    made.seriesText = vstring(text);
    made.lags = lags;
    made.degree = degree;
    made.constraint = constraint;
    // The count follows from the constraint, as in the shape itself: lags 4 and degree 2 give 3
    // coefficients without a constraint and 2 with the near end.
    made.coefficientCount = PdlShape::of(made).powerCount();
    return made;
}

// A workfile of 40 observations holding the reference's X, Z and Y.
class PolynomialLagSession : public EquationSession {
protected:
    void SetUp() override
    {
        // The base fixture comes first because the commands below need its session. A fatal
        // failure in this method keeps the test body from running.
        EquationSession::SetUp();
        ASSERT_EQ(run("CREATE U 40"), 0);
        ASSERT_FALSE(polynomialReference().empty()) << "reference file not found";
        // Each series is created by a command and then filled through its element addresses, so
        // the tests work on the very doubles read from the file, with no trip through command
        // text.
        for (const auto &[name, row] :
             {std::pair{"X", "data_x"}, std::pair{"Z", "data_z"}, std::pair{"Y", "data_y"}}) {
            ASSERT_EQ(run((std::string("SERIES ") + name).c_str()), 0);
            series *s = seriesNamed(name);
            ASSERT_NE(s, nullptr) << name;
            const std::vector<double> &data = referenceRow(row);
            ASSERT_EQ(data.size(), 40u);
            for (int t = 0; t < 40; ++t)
                *s->elementAddress(0, t) = data[static_cast<std::size_t>(t)];
        }
    }

    static series *seriesNamed(const char *name)
    {
        return currentWorkfile()->findSeries(vstring(name), false, false);
    }
    // An equation of the method, specification and instruments over 1 .. 40.
    static std::unique_ptr<Equation> make(int method, const char *specification,
                                          const char *instruments = nullptr)
    {
        auto made = std::make_unique<Equation>();
        made->setMethod(method);
        made->specification = vstring(specification);
        // The sample text counts observations from 1, while the element indices in these tests
        // count from 0.
        made->sampleText = vstring("1 40");
        if (instruments)
            made->instruments = vstring(instruments);
        return made;
    }
    static std::vector<std::string> memberTexts(const series_list &list)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < list.count(); ++i)
            texts.push_back(list.getMemberText(i).toStdString());
        return texts;
    }
    // The number of the workfile's objects, built-ins included.
    static int objectCount()
    {
        // Tests compare this count before and after a build; an equal count shows that the private
        // variables were not entered in the workfile.
        objectList all;
        currentWorkfile()->listMatchingObjects(all, vstring("*"), false, true);
        return all.countOfType(0, false);
    }
    // Member i of the list at observation t.
    static double valueAt(const series_list &list, int i, int t)
    {
        const auto *s = dynamic_cast<const series *>(list.getMember(i));
        // A member that is not a series reads as -999, so a test reports a mismatch instead of
        // following a null pointer.
        return s ? *s->elementAddress(0, t) : -999.0;
    }
};

TEST(PdlShape, WeightsOfEachConstraint)
{
    // r(j, s) by lag 0 .. L for each estimated power j, worked by hand from
    // s^j - far * s^d * u^j / u^d.
    struct Case {
        int lags, degree, constraint;
        // The outer index is the offset from the first estimated power, not the power itself: with
        // a near end, row 0 belongs to power 1.
        std::vector<std::vector<double>> weights; // one row per power
    };
    const std::vector<Case> cases = {
        // Centre 2, positions -2 .. 2, powers 0 .. 2.
        {4, 2, 0, {{1, 1, 1, 1, 1}, {-2, -1, 0, 1, 2}, {4, 1, 0, 1, 4}}},
        // Near end: centre 0, positions 1 .. 5, powers 1 and 2 (zero at position 0).
        {4, 2, 1, {{1, 2, 3, 4, 5}, {1, 4, 9, 16, 25}}},
        // Far end: centre 2, u = 3, U = 9, powers 0 and 1: 1 - s^2/9 and s - s^2/3.
        {4,
         2,
         2,
         {{5.0 / 9, 8.0 / 9, 1, 8.0 / 9, 5.0 / 9}, {-10.0 / 3, -4.0 / 3, 0, 2.0 / 3, 2.0 / 3}}},
        // A constraint above 3 acts as 2, a negative one as 0.
        {4,
         2,
         7,
         {{5.0 / 9, 8.0 / 9, 1, 8.0 / 9, 5.0 / 9}, {-10.0 / 3, -4.0 / 3, 0, 2.0 / 3, 2.0 / 3}}},
        {4, 2, -1, {{1, 1, 1, 1, 1}, {-2, -1, 0, 1, 2}, {4, 1, 0, 1, 4}}},
        // Both ends, L = 2, degree 2: positions 1 .. 3, u = 4, U = 16, power 1: s - s^2/4.
        {2, 2, 3, {{0.75, 1.0, 0.75}}},
        // Degree 1 with both ends leaves nothing to estimate.
        {3, 1, 3, {}},
    };
    for (const Case &c : cases) {
        const PdlShape shape = PdlShape::of(term("X", c.lags, c.degree, c.constraint));
        const std::string what = std::to_string(c.lags) + "," + std::to_string(c.degree) + "," +
                                 std::to_string(c.constraint);
        // This must stop the test on a mismatch, because the loops below index the expected rows
        // by powerCount. For the case with no powers it is the whole check.
        ASSERT_EQ(shape.powerCount(), static_cast<int>(c.weights.size())) << what;
        // As a traced value, the far-end case at power 1 and lag 0 has s = -2, so the weight is -2
        // - 4 * 3 / 9 = -10/3.
        for (int j = 0; j < shape.powerCount(); ++j)
            for (int lag = 0; lag <= c.lags; ++lag)
                EXPECT_NEAR(shape.weight(shape.firstPower + j, shape.firstPosition + lag),
                            c.weights[j][lag], 1e-15)
                    << what << " power " << j << " lag " << lag;
        // The implied polynomial vanishes one lag beyond each constrained end.
        for (int j = shape.firstPower; j <= shape.lastPower; ++j) {
            if (shape.nearEnd) {
                // The comparison can be exact: with a near end this position is 0 and the powers
                // start at 1, so both parts of the weight are exactly 0.
                EXPECT_EQ(shape.weight(j, shape.firstPosition - 1), 0.0) << what;
            }
            if (shape.farEnd) {
                // Here the position equals farPoint and the zero comes from subtracting a
                // quotient, so rounding needs a small tolerance.
                EXPECT_NEAR(shape.weight(j, shape.firstPosition + c.lags + 1), 0.0, 1e-14) << what;
            }
        }
    }
    // Centre 2 puts the far point at 4 + 1 - 2 = 3, and degree 2 squares it to 9.
    const PdlShape far = PdlShape::of(term("X", 4, 2, 2));
    EXPECT_EQ(far.farPoint, 3.0);
    EXPECT_EQ(far.farPower, 9.0);
}

TEST_F(PolynomialLagSession, VariablesEqualTheHandBuiltAlmonVariables)
{
    const std::vector<std::pair<std::string, PdlTerm>> shapes = {
        {"unconstrained", term("X", 4, 2, 0)},
        {"near", term("X", 4, 2, 1)},
        {"far", term("X", 4, 2, 2)},
        {"both", term("X", 6, 3, 3)},
    };
    for (const auto &[name, pdl] : shapes) {
        series_list target(30);
        // Y and C go in first, as in a regressor list, so the variables start at member 2 and the
        // first PDL coefficient has index 1.
        target.addSeriesByName(vstring("Y"), false, true, -1, true, 1, false, false, false, false);
        target.addSeriesByName(vstring("C"), false, true, -1, true, 1, false, false, false, false);
        PDL_list list(std::span<const PdlTerm>(&pdl, 1));
        ASSERT_TRUE(list.buildVariables(target, 0)) << name << errorMessageText().text();
        const int powers = PdlShape::of(pdl).powerCount();
        EXPECT_EQ(list.firstIndex(), 1) << name;
        EXPECT_EQ(list.variableCount(), powers) << name;
        EXPECT_EQ(list.lagTotal(), pdl.lags + 1) << name;
        ASSERT_EQ(target.count(), 2 + powers) << name;
        for (int j = 0; j < powers; ++j) {
            EXPECT_EQ(target.getMemberText(2 + j).text(), "PDL0" + std::to_string(j + 1));
            // The number in the row name is the offset from the first estimated power. For "near"
            // and "both", row 0 therefore holds power 1.
            const std::vector<double> &expected =
                referenceRow("variable_" + name + "_" + std::to_string(j));
            ASSERT_EQ(expected.size(), 40u) << name;
            for (int t = 0; t < 40; ++t) {
                const double value = valueAt(target, 2 + j, t);
                // NaN in the reference marks an observation without all its lags. It is tested
                // apart because a NaN never compares as near to anything.
                if (std::isnan(expected[t]))
                    EXPECT_TRUE(isNA(value)) << name << " power " << j << " obs " << t;
                else
                    expectRelative(value, expected[t], name + " obs " + std::to_string(t));
            }
        }
    }
}

TEST_F(PolynomialLagSession, VariablesArePrivateAndMissingValuesShortenTheirTermOnly)
{
    // A user's series of the variables' name, and a lagged term series.
    ASSERT_EQ(run("SERIES PDL01 = 7"), 0);
    ASSERT_EQ(run("SERIES PDL11 = 8"), 0);
    // The count is taken after the two user series exist, so any later rise can only come from
    // building the variables.
    const int objectsBefore = objectCount();
    const std::vector<PdlTerm> terms = {term("X(-1)", 4, 2, 0), term("Z", 2, 1, 0)};
    series_list regressors(30);
    regressors.addSeriesByName(vstring("Y"), false, true, -1, true, 1, false, false, false, false);
    PDL_list list(terms);
    ASSERT_TRUE(list.buildVariables(regressors, 0)) << errorMessageText().text();
    series_list instruments(30);
    PDL_list instrumentList(terms);
    ASSERT_TRUE(instrumentList.buildVariables(instruments, 1)) << errorMessageText().text();

    // X(-1) with degree 2 gives three variables and five lags, Z with degree 1 gives two variables
    // and three lags: 5 and 8 in total.
    EXPECT_EQ(list.variableCount(), 5);
    EXPECT_EQ(list.lagTotal(), 8);
    EXPECT_EQ(list.firstIndex(), 0);
    // The instrument list was empty when its variables were added, so the index is 0 - 1. The
    // instruments have no coefficients to map back.
    EXPECT_EQ(instrumentList.firstIndex(), -1);
    // Numbering runs on over both terms, so Z's variables are 4 and 5. Instruments sit one member
    // earlier because their list has no Y in front.
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(regressors.getMemberText(i).text(), "PDL0" + std::to_string(i));
        EXPECT_EQ(instruments.getMemberText(i - 1).text(), "PDL1" + std::to_string(i));
        // Every variable is its own unnamed series.
        EXPECT_TRUE(regressors.getMember(i)->nameText().isEmpty());
        EXPECT_NE(regressors.getMember(i), seriesNamed("PDL01"));
    }
    EXPECT_EQ(objectCount(), objectsBefore);
    // Building must leave the user's series of the same names with the constants they were given.
    for (int t = 0; t < 40; ++t) {
        EXPECT_EQ(*seriesNamed("PDL01")->elementAddress(0, t), 7.0) << t;
        EXPECT_EQ(*seriesNamed("PDL11")->elementAddress(0, t), 8.0) << t;
    }

    // X(-1) with lags 4 reaches back five observations; Z is missing at 20,
    // which its lags 1 and 2 carry to 21 and 22. The X term is unaffected.
    const std::vector<double> &x = referenceRow("data_x");
    // Member 1 is power 0 of the unconstrained X term. Its weights are all 1, so the expected
    // value is the plain sum of x[t - 1] to x[t - 5].
    for (int t = 0; t < 40; ++t) {
        double sum = 0.0;
        for (int lag = 1; lag <= 5 && t - lag >= 0; ++lag)
            sum += x[static_cast<std::size_t>(t - lag)];
        if (t < 5)
            EXPECT_TRUE(isNA(valueAt(regressors, 1, t))) << t;
        else
            expectRelative(valueAt(regressors, 1, t), sum, "X(-1) obs " + std::to_string(t));
        // Members 1 to 3 belong to X, so regressor 4 is Z's power 0 and instrument 4 is Z's power
        // 1. Both must have the same gaps, since the usable observations are found once per term.
        const bool zMissing = t < 2 || (t >= 20 && t <= 22);
        EXPECT_EQ(isNA(valueAt(regressors, 4, t)), zMissing) << t;
        EXPECT_EQ(isNA(valueAt(instruments, 4, t)), zMissing) << t;
        // The first variable must agree between the two lists. Two NAs are accepted through isNA,
        // so the test does not depend on how NA compares with itself.
        EXPECT_EQ(valueAt(instruments, 0, t) == valueAt(regressors, 1, t) ||
                      (isNA(valueAt(instruments, 0, t)) && isNA(valueAt(regressors, 1, t))),
                  true)
            << t;
    }
}

TEST_F(PolynomialLagSession, TermSeriesErrorsArePending)
{
    series_list target(30);
    const PdlTerm missing = term("NOSUCH", 4, 2, 0);
    PDL_list list(std::span<const PdlTerm>(&missing, 1));
    // The term's series is read before any variable is created, so the target must still be empty
    // after this failure.
    EXPECT_FALSE(list.buildVariables(target, 0));
    EXPECT_EQ(errorCode(), errNotDefined);
    EXPECT_EQ(target.count(), 0);
    // The error has to be cleared here, because buildVariables returns at once while one is
    // pending and the group case would then not be reached.
    clearError();

    // A group of two series resolves without an error of its own, and it is the check for a single
    // member that must refuse it.
    ASSERT_EQ(run("GROUP G X Z"), 0);
    const PdlTerm group = term("G", 4, 2, 0);
    PDL_list groupList(std::span<const PdlTerm>(&group, 1));
    EXPECT_FALSE(groupList.buildVariables(target, 0));
    EXPECT_EQ(errorCode(), errIncompletePdl);
    clearError();
}

TEST_F(PolynomialLagSession, DataPreparationAddsTheVariablesToRegressorsAndInstruments)
{
    installEqHandlerFactory(nullptr);
    ASSERT_EQ(run("SERIES PDL01 = 7"), 0);
    const int objectsBefore = objectCount();

    auto ls = make(methodLeastSquares, "Y C PDL(X,4,2) PDL(Z,2,1)");
    EquationEngine engine(*ls, true, true, 0);
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    EXPECT_EQ(memberTexts(*engine.regressors()),
              (std::vector<std::string>{"Y", "C", "PDL01", "PDL02", "PDL03", "PDL04", "PDL05"}));
    ASSERT_NE(engine.pdl(), nullptr);
    EXPECT_EQ(engine.pdl()->firstIndex(), 1);
    // One coefficient for C, three for X with degree 2 and two for Z with degree 1.
    EXPECT_EQ(engine.coefficientCount(), 6);
    // X loses 0 .. 3, Z its first two and 20 .. 22: 40 - 4 - 3.
    EXPECT_EQ(engine.observationCount(), 33);
    // Observation 21 has its own Z value but needs the missing one at 20 as its lag 1, so the
    // estimation sample must leave it out.
    EXPECT_FALSE(engine.estimationSample()->isIncluded(21));
    EXPECT_EQ(objectCount(), objectsBefore);
    // The equation's own PDL01 must not have written to the user's series of that name.
    EXPECT_EQ(*seriesNamed("PDL01")->elementAddress(0, 10), 7.0);

    // PDL(*) hands the regressors' own variables to the instruments; a term
    // of the instrument list builds its own.
    auto tsls = make(methodTwoStage, "Y C PDL(X,4,2)", "C PDL(*) PDL(Z,2,1)");
    EquationEngine twoStage(*tsls, true, true, 0);
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    EXPECT_EQ(memberTexts(*twoStage.instruments()),
              (std::vector<std::string>{"C", "PDL01", "PDL02", "PDL03", "PDL11", "PDL12"}));
    // The members must be the same objects, not equal copies. The regressors have Y in front of C,
    // hence the offset of one.
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(twoStage.instruments()->getMember(i), twoStage.regressors()->getMember(i + 1));
    // Z occurs only among the instruments here, yet its gaps still shorten the sample: 40 less 4
    // for X and 3 for Z.
    EXPECT_EQ(twoStage.observationCount(), 33);
    EXPECT_EQ(objectCount(), objectsBefore);

    // The first term leaves out its degree, and the second asks for degree 2 over the single lag
    // 0.
    for (const char *instruments : {"C PDL(X,4)", "C PDL(X,0,2)"}) {
        auto bad = make(methodTwoStage, "Y C X", instruments);
        EquationEngine refused(*bad, true, true, 0);
        EXPECT_EQ(errorCode(), errIncompletePdl) << instruments;
        clearError();
    }
}

TEST(PdlTerms, OversizedTermsAreRefusedBeforeAnythingIsBuilt)
{
    // Each lag becomes a coefficient name and each power a variable.
    for (const char *specification : {"Y C PDL(X,10001,2)", "Y C PDL(X,4,101)",
                                      "Y C PDL(X,99999999999,2)", "Y C PDL(X,2147483647,1)"}) {
        ParsedList parsed;
        EXPECT_FALSE(parseListSpecification(vstring(specification), EstimatorKind::leastSquares, {},
                                            nullptr, parsed))
            << specification;
        EXPECT_EQ(errorCode(), errIncompletePdl) << specification;
        clearError();
    }
    ParsedList parsed;
    // Both limits themselves are accepted. Lags 0 to 10000 make 10001 names, and powers 0 to 100
    // together with C make 102 coefficients.
    ASSERT_TRUE(parseListSpecification(vstring("Y C PDL(X,10000,100)"), EstimatorKind::leastSquares,
                                       {}, nullptr, parsed));
    EXPECT_EQ(parsed.pdlLagTotal, 10001);
    EXPECT_EQ(parsed.coefficientCount, 102);
}

// The reference's coefficients and covariance of a case, as the estimator leaves them.
struct ReferenceFit {
    std::vector<double> coefficients;
    std::unique_ptr<TriangularMatrix> covariance;
};

ReferenceFit referenceFit(const std::string &name)
{
    ReferenceFit fit;
    fit.coefficients = referenceRow(name + "_coefficients");
    const int k = static_cast<int>(fit.coefficients.size());
    // The row holds the full k by k matrix, with element (row, col) at row * k + col. Only the
    // lower triangle is copied, and elementAddress takes the column first.
    const std::vector<double> &packed = referenceRow(name + "_covariance");
    fit.covariance = std::make_unique<TriangularMatrix>(k);
    for (int col = 0; col < k; ++col)
        for (int row = col; row < k; ++row)
            *fit.covariance->elementAddress(col, row) =
                packed[static_cast<std::size_t>(row * k + col)];
    return fit;
}

TEST(PdlLagDistribution, LagsStandardErrorsAndSumsMatchTheLinearMap)
{
    // Y C PDL(X,4,2), and Y C PDL(X,4,2,1) PDL(Z,2,2,2): the first PDL
    // coefficient is C(2), index 1.
    const std::vector<std::pair<std::string, std::vector<PdlTerm>>> cases = {
        {"one", {term("X", 4, 2, 0)}},
        {"two", {term("X", 4, 2, 1), term("Z", 2, 2, 2)}},
    };
    for (const auto &[name, terms] : cases) {
        const ReferenceFit fit = referenceFit(name);
        // No variables are built here: the constructor's counts and the given index 1 are all the
        // map needs. In "two" the near-end X term uses C(2) and C(3), and the far-end Z term C(4)
        // and C(5).
        PDL_list list(terms, 1);
        PdlLagDistribution distribution;
        ASSERT_TRUE(list.mapLagCoefficients(fit.coefficients, *fit.covariance, distribution))
            << name;
        const std::vector<double> &lags = referenceRow(name + "_lags");
        const std::vector<double> &array = referenceRow(name + "_pdl_array");
        // The sizes are asserted before the loops because these index the computed vectors by the
        // reference's length.
        ASSERT_EQ(distribution.lagCoefficients.size(), lags.size()) << name;
        ASSERT_EQ(distribution.standardErrors.size(), array.size()) << name;
        for (std::size_t i = 0; i < lags.size(); ++i)
            expectRelative(distribution.lagCoefficients[i], lags[i],
                           name + " lag " + std::to_string(i));
        for (std::size_t i = 0; i < array.size(); ++i)
            expectRelative(distribution.standardErrors[i], array[i],
                           name + " array " + std::to_string(i));
    }
    // Two terms of lags 4 and 2: 5 SEs, sum, its SE, 3 SEs, sum, its SE, an unused 0.
    EXPECT_EQ(referenceRow("two_pdl_array").size(), 13u);
    EXPECT_EQ(referenceRow("two_pdl_array").back(), 0.0);
}

TEST(PdlLagDistribution, ShortResultsAreRefused)
{
    const ReferenceFit fit = referenceFit("one");
    const PdlTerm pdl = term("X", 4, 2, 0);
    // Index 2 plus three coefficients needs five values, while the "one" fit holds four.
    PDL_list list(std::span<const PdlTerm>(&pdl, 1), 2); // would need C(3) .. C(5)
    PdlLagDistribution distribution;
    EXPECT_FALSE(list.mapLagCoefficients(fit.coefficients, *fit.covariance, distribution));
    EXPECT_EQ(errorCode(), errInternal);
    clearError();
}

TEST_F(PolynomialLagSession, ResultsReceiveLagsAfterTheEstimatesAndInC)
{
    // Y PDL(X,4,2): k = 3, the lags go to C(4) .. C(8); Y C PDL(X,4,2): k = 4,
    // to C(5) .. C(9).
    const ReferenceFit fit = referenceFit("one");
    const std::vector<double> &lags = referenceRow("one_lags");
    // A first index of 0 stands for an equation without a constant, 1 for one with C in front. The
    // PDL coefficients and their covariances are the same in both, so the same lags are expected.
    for (const int first : {0, 1}) {
        const int k = first + 3;
        // The value -1 marks elements that were not written, so the checks below can tell which C
        // the map touched.
        for (int i = 1; i <= 12; ++i)
            setC(i, -1.0);
        Equation owner;
        EqEstimates results(&owner, k, k);
        for (int i = 0; i < k; ++i) {
            // With first = 0 the offset of one skips the constant of the reference fit, and with
            // first = 1 everything is copied. The covariance below is shifted the same way to stay
            // aligned with the coefficients.
            results.values()[static_cast<std::size_t>(i)] =
                fit.coefficients[static_cast<std::size_t>(i + 1 - first)];
            for (int j = 0; j <= i; ++j)
                *results.covariance->elementAddress(j, i) =
                    *fit.covariance->elementAddress(j + 1 - first, i + 1 - first);
        }
        const PdlTerm pdl = term("X", 4, 2, 0);
        PDL_list list(std::span<const PdlTerm>(&pdl, 1), first);
        ASSERT_TRUE(list.mapLagCoefficients(results, currentWorkfile()->coefs()));
        ASSERT_EQ(results.values().size(), static_cast<std::size_t>(k + 5));
        ASSERT_TRUE(results.pdlStandardErrors);
        // One term with five lags gives 2 * 1 + 5 + 1 = 8 entries.
        EXPECT_EQ(results.pdlStandardErrors->size(), 8u);
        // The map writes lag coefficients only; the estimates' own places C(1) to C(k) are left
        // alone.
        for (int i = 1; i <= k; ++i)
            EXPECT_EQ(coefficientC(i), -1.0) << i;
        for (int lag = 0; lag < 5; ++lag) {
            // The results and the vector must hold the identical double, so this comparison is
            // exact, while the reference needs a tolerance.
            EXPECT_EQ(results.values()[static_cast<std::size_t>(k + lag)],
                      coefficientC(k + 1 + lag));
            expectRelative(coefficientC(k + 1 + lag), lags[static_cast<std::size_t>(lag)],
                           "C(" + std::to_string(k + 1 + lag) + ")");
        }
        // This is the first element after the five lags and must still hold the marker.
        EXPECT_EQ(coefficientC(k + 6), -1.0);
    }
}

TEST_F(PolynomialLagSession, TypedPdlEquationIsParsedByTheSpecificationParser)
{
    // The harness estimates, but the specification is read as the engine
    // reads it: 4 estimated coefficients and 5 lag names C(5) .. C(9).
    ASSERT_EQ(run("EQUATION E1.LS Y C PDL(X,4,2)"), 0);
    const Equation *e1 = equationNamed("E1");
    ASSERT_NE(e1, nullptr);
    // Both pointers are asserted first because the comparisons below dereference them.
    ASSERT_TRUE(e1->coefficientNames && e1->coefficientLabels);
    EXPECT_STREQ(e1->coefficientNames->text(), "C(1) C(2) C(3) C(4) C(5) C(6) C(7) C(8) C(9) ");
    // The labels before the @ belong to the estimated coefficients, those after it to the lags, so
    // X to X(-4) line up with C(5) to C(9).
    EXPECT_STREQ(e1->coefficientLabels->text(), "C PDL01 PDL02 PDL03 @ X X(-1) X(-2) X(-3) X(-4) ");
    EXPECT_STREQ(e1->estimationEquation()->text(),
                 "Y = C(1) + C(2)*PDL01 + C(3)*PDL02 + C(4)*PDL03");
    ASSERT_TRUE(e1->results());
    // The lag names do not count as estimated coefficients: nine names, but a count of 4.
    EXPECT_EQ(e1->results()->coefficientCount(), 4);
}

} // namespace
} // namespace zolvin::equation_testing
