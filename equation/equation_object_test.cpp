// equation_object_test.cpp: method codes from keywords and options, the command text, options
// kept after an estimation, copies, a failing re-estimation that keeps the old state, saved
// coefficients put back, and least squares from a group on the Longley data.
#include "equation/equation_object.h"

#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/equation_test_support_internal.h"
#include "numeric/matrix/vector.h"
#include "numeric/optim/iteration_limits.h"
#include "series/coef_list.h"
#include "series/series.h"
#include "series/series_list.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using equation_testing::EquationSession;
using equation_testing::harnessScript;
using OptionSlots = std::array<vstring, equationOptionCount>;

// Fills the slots from the front, one per item, and leaves the rest empty. The index is not
// checked, so a caller must pass at most equationOptionCount items.
OptionSlots slots(std::initializer_list<const char *> items)
{
    OptionSlots result;
    std::size_t slot = 0;
    for (const char *item : items)
        result[slot++] = vstring(item);
    return result;
}

// Collects the non-empty slots in order and drops the gaps. Comparing its result checks the
// options and their order, not which slot each one stands in.
std::vector<std::string> filled(const OptionSlots &options)
{
    std::vector<std::string> texts;
    for (const vstring &option : options)
        if (!option.isEmpty())
            texts.emplace_back(option.view());
    return texts;
}

// Adds nothing to EquationSession; the separate name only groups the tests of method codes and
// options.
class EquationMethods : public EquationSession {};

TEST_F(EquationMethods, KeywordsAndDistributionOptionsChooseTheMethod)
{
    using enum EstimatorKind;
    // One row of the table. The options stand in typed order, because the order can change the
    // method, and estimatorType is empty where the code belongs to no estimator.
    struct Case {
        const char *keyword;
        std::initializer_list<const char *> options;
        int method;
        std::optional<EstimatorKind> estimatorType;
    };
    // The COUNT rows show that both order and value matter: D=B followed by V=1 gives 37, while
    // V=1 before D=B, or V=NA after it, gives 34. The row in lower case requires that the case of
    // keyword and option is ignored. NLS is no known keyword here and gives 0.
    const Case cases[] = {
        {"COUNT", {"V=1", "D=B"}, 34, count}, // only a D= before V= counts
        {"COUNT", {"D=B", "V=1"}, 37, count},
        {"COUNT", {"D=B", "V=NA"}, 34, count},
        {"BINARY", {"D=L"}, 3, binary},
        {"BINARY", {}, 4, binary},
        {"binary", {"d=x"}, 26, binary},
        {"TOBIT", {}, 27, censored},
        {"CENSORED", {"D=L"}, 28, censored},
        {"ORDERED", {"D=X"}, 32, ordered},
        {"ORDERED", {"D=L", "D=G"}, 30, ordered}, // G replaces L and counts as no letter
        {"COUNT", {"D=E"}, 35, count},
        {"LS", {"D=L"}, 1, leastSquares},
        {"GMM", {}, 6, gmm},
        {"NLS", {}, 0, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.keyword) + " " + std::to_string(c.options.size()));
        const OptionSlots options = slots(c.options);
        const int method = methodFromKeyword(vstring(c.keyword), options);
        EXPECT_EQ(method, c.method);
        // Feeds the computed code on, so that each row also checks the step from code to
        // estimator; code 0 must give no estimator.
        EXPECT_EQ(methodToEstimatorType(method), c.estimatorType);
    }
    // Covers the NLS row too: a keyword without a method is answered with 0 and raises no error.
    EXPECT_FALSE(errorPending());
}

TEST_F(EquationMethods, MethodNamesAndCommandTexts)
{
    EXPECT_STREQ(methodNameText(26), "ML - Binary Extreme Value");
    EXPECT_STREQ(methodNameText(1), "Least Squares");
    EXPECT_STREQ(methodNameText(37), "QML - Negative Binomial Count");

    Equation equation;
    // Code 3 is what BINARY with D=L gives. The command text derives the D=L from the code and
    // puts it before the stored option, so the options hold only H.
    equation.setMethod(3);
    equation.options = slots({"H"});
    EXPECT_EQ(equation.estimationCommandText(), "BINARY(D=L,H)");
    equation.setMethod(1);
    // With no options left the text must lose its parentheses as well.
    equation.options = {};
    EXPECT_EQ(equation.estimationCommandText(), "LS");
}

TEST_F(EquationMethods, PruningKeepsOnlyUsableOptions)
{
    Equation equation;
    // C=abc is no number, C=-1 is negative and M=0 is not positive, so these three go. H and W=WT
    // carry no number to be judged and stay.
    equation.options = slots({"C=abc", "H", "C=0.001", "C=-1", "M=0", "M=10", "W=WT"});
    equation.pruneOptions();
    EXPECT_EQ(filled(equation.options), (std::vector<std::string>{"H", "C=0.001", "M=10", "W=WT"}));
    // This slot held M=0 before the pruning. It is looked at directly because filled() passes over
    // empty slots.
    EXPECT_TRUE(equation.options[4].isEmpty());
}

TEST_F(EquationMethods, ArchOrdersStandInTheFirstSlotsOnlyWhenNotOneAndOne)
{
    Equation equation;
    // ARCH 2 1: stored positionally, the other options after them.
    OptionSlots typed = slots({"2", "1", "H"});
    // Rewrites the typed options in place for method 5, reading the equation's own options as the
    // earlier orders.
    equation.setArchOrderOptions(typed, 5);
    EXPECT_EQ(filled(typed), (std::vector<std::string>{"2", "1", "H"}));
    // The call changes only the typed list here, so the result is stored by hand to give the next
    // calls orders to fall back on.
    equation.options = typed;
    // A later ARCH without numbers keeps the stored orders.
    typed = slots({"H"});
    equation.setArchOrderOptions(typed, 5);
    EXPECT_EQ(filled(typed), (std::vector<std::string>{"2", "1", "H"}));
    // ARCH 1 1 removes them.
    typed = slots({"1", "1"});
    // The equation still holds 2 and 1, so an empty result shows that typed orders win over the
    // stored ones.
    equation.setArchOrderOptions(typed, 5);
    EXPECT_EQ(filled(typed), std::vector<std::string>{});
    // Least squares drops positional numbers.
    typed = slots({"3", "H"});
    // Neither the typed 3 nor the stored 2 and 1 may show up under method 1.
    equation.setArchOrderOptions(typed, 1);
    EXPECT_EQ(filled(typed), std::vector<std::string>{"H"});
}

TEST_F(EquationMethods, IterationOptionsSetTheCurrentLimits)
{
    applyIterationOptions(slots({"M=7", "C=1e-30", "H"}));
    EXPECT_EQ(currentIterationLimits().maxIterations, 7);
    EXPECT_EQ(currentIterationLimits().convergence, 1e-24); // held at the lower bound
    // Settings first: an M= that is no positive integer leaves the settings' limit.
    zolvinIni().maxIterations = 321;
    // M=0 must not leave the 7 of the call before in force, so the limit comes from the settings
    // again. C=0.5 lies above the upper bound and is held at 0.2.
    applyIterationOptions(slots({"M=0", "C=0.5"}));
    EXPECT_EQ(currentIterationLimits().maxIterations, 321);
    EXPECT_EQ(currentIterationLimits().convergence, 0.2);
    // Puts the default back into the shared settings and has the current limits follow them, so
    // that 321 does not outlast this test.
    zolvinIni().maxIterations = defaultMaxIterations;
    followSettingsIterationLimits();
}

class EquationLifecycle : public EquationSession {};

TEST_F(EquationLifecycle, WithoutAStandInTheEquationEstimatesWithItsOwnEngine)
{
    installEqHandlerFactory(nullptr);
    // Y = 1 + 2 X exactly: least squares gives 1 and 2.
    ASSERT_EQ(run("SERIES X = @TREND"), 0);
    ASSERT_EQ(run("SERIES Y = 1 + 2*X"), 0);
    Equation equation;
    ASSERT_TRUE(
        equation.setSpecificationAndEstimate(1, vstring("Y C X"), {}, nullptr, nullptr, nullptr))
        << errorMessageText().text();
    EXPECT_EQ(harnessScript().estimations, 0);
    ASSERT_TRUE(equation.hasEstimates());
    // The data fit exactly, so only rounding separates the estimates from 1 and 2 and the
    // tolerance can be this tight.
    EXPECT_NEAR(equation.results()->values()[0], 1.0, 1e-12);
    EXPECT_NEAR(equation.results()->values()[1], 2.0, 1e-12);
    // An incomplete specification is refused before the engine is asked for.
    Equation empty;
    EXPECT_EQ(empty.makeHandler(true, false, 0), nullptr);
    EXPECT_EQ(errorCode(), errIncompleteSpecification);
}

TEST_F(EquationLifecycle, CopiesKeepEstimatesAndSharing)
{
    Equation source;
    ASSERT_TRUE(source.setSpecificationAndEstimate(1, vstring("Y C X"), slots({"H"}), nullptr,
                                                   nullptr, nullptr));
    ASSERT_TRUE(source.hasEstimates());
    // copy() returns a new object that the caller must own. The cast pointer below only borrows
    // it.
    std::unique_ptr<nobject> copied(source.copy(vstring()));
    auto *copy = dynamic_cast<Equation *>(copied.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->hasEstimates());
    EXPECT_EQ(copy->currentView(), 1);
    ASSERT_TRUE(copy->results());
    // The results point back to their equation, so the copy's results must name the copy and not
    // the source.
    EXPECT_EQ(copy->results()->owner(), copy);
    EXPECT_EQ(copy->results()->values(), (std::vector<double>{1.0, 2.0}));
    // The forecasting equation stays shared with the copy's own estimation equation.
    EXPECT_EQ(copy->forecastingSharing(), Equation::TextSharing::estimation);
    // Compares pointers, not texts: both calls must return the same string object.
    EXPECT_EQ(copy->forecastingEquation(), copy->estimationEquation());
    EXPECT_EQ(*copy->estimationEquation(), "Y = C(1) + C(2)*X");
    EXPECT_EQ(copy->options[0], "H");

    // Only the specification is set, so the copy must not gain results, and its view stays 0
    // instead of the 1 seen after an estimation.
    Equation unestimated;
    unestimated.specification = vstring("Y C");
    std::unique_ptr<nobject> plain(unestimated.copy(vstring()));
    auto *plainCopy = dynamic_cast<Equation *>(plain.get());
    ASSERT_NE(plainCopy, nullptr);
    EXPECT_FALSE(plainCopy->hasEstimates());
    EXPECT_FALSE(plainCopy->results());
    EXPECT_EQ(plainCopy->currentView(), 0);
}

TEST_F(EquationLifecycle, FailingReestimationKeepsTheOldState)
{
    const vstring instruments("Z1 Z2");
    Equation equation;
    ASSERT_TRUE(equation.respecifyAndEstimate(3, vstring("Y C X"), slots({"H"}), nullptr, nullptr,
                                              nullptr));
    // The setting stays in force until it is reset, so the estimation of the fresh equation below
    // fails through it as well.
    harnessScript().failWithError = errNearSingular;
    // Method, specification and options all differ from the first estimation, so anything left
    // over from the failed attempt shows in the checks below.
    EXPECT_FALSE(equation.respecifyAndEstimate(1, vstring("Y C X Z"), slots({"M=5"}), nullptr,
                                               nullptr, nullptr));
    // The new estimation's error is the one reported.
    EXPECT_EQ(errorCode(), errNearSingular);
    EXPECT_EQ(errorSubject(), "harness");
    clearError();
    EXPECT_EQ(equation.methodCode(), 3);
    EXPECT_EQ(equation.estimatorType(), EstimatorKind::binary);
    EXPECT_EQ(equation.specification, "Y C X");
    EXPECT_EQ(equation.options[0], "H");
    EXPECT_EQ(equation.sampleText, "1 20");
    EXPECT_TRUE(equation.hasEstimates());
    ASSERT_TRUE(equation.results());
    // Results that survive the failure must still name this equation as their owner.
    EXPECT_EQ(equation.results()->owner(), &equation);
    EXPECT_EQ(equation.results()->values().size(), 2u);
    EXPECT_EQ(*equation.coefficientNames, "C(1) C(2) ");

    // Without earlier estimates a failure leaves no results at all.
    Equation fresh;
    EXPECT_FALSE(fresh.respecifyAndEstimate(1, vstring("Y C"), {}, nullptr, nullptr, nullptr));
    clearError();
    EXPECT_FALSE(fresh.hasEstimates());
    EXPECT_FALSE(fresh.results());

    // A specified equation without estimates keeps its specification,
    // options, method and view.
    harnessScript().failWithError = 0;
    Equation specified;
    // Stores a specification without estimating, this time with instruments, so there is a state
    // to keep but no results.
    ASSERT_TRUE(
        specified.setSpecification(2, vstring("Y C X"), slots({"H"}), &instruments, nullptr));
    specified.setCurrentView(0);
    harnessScript().failWithError = errUserBreak;
    // Passes no instruments, so finding Z1 Z2 afterwards proves that the old list was kept.
    EXPECT_FALSE(specified.respecifyAndEstimate(1, vstring("Y C Z"), slots({"N"}), nullptr, nullptr,
                                                nullptr));
    EXPECT_EQ(errorCode(), errUserBreak);
    clearError();
    EXPECT_EQ(specified.methodCode(), 2);
    EXPECT_EQ(specified.specification, "Y C X");
    EXPECT_EQ(*specified.instruments, "Z1 Z2");
    EXPECT_EQ(specified.options[0], "H");
    EXPECT_EQ(specified.currentView(), 0);
    EXPECT_FALSE(specified.hasEstimates());
}

TEST_F(EquationLifecycle, EstimatingIntoTheWorkfileUpdatesC)
{
    // Made with a name and on the heap, unlike the unnamed local equations of the other tests; the
    // test does not delete it.
    auto *equation = new Equation(vstring("EQ1"));
    ASSERT_FALSE(errorPending());
    harnessScript().values = {7.0, 8.0};
    ASSERT_TRUE(equation->respecifyAndEstimate(1, vstring("Y C X"), {}, nullptr, nullptr, nullptr));
    EXPECT_EQ(currentWorkfile()->defaultEquation(), equation);
    EXPECT_EQ(coefficientC(1), 7.0);
    EXPECT_EQ(coefficientC(2), 8.0);
    // The engine of an estimation into the workfile keeps the estimates (mode 0).
    EXPECT_EQ(harnessScript().saveModes.back(), 0);
}

TEST_F(EquationLifecycle, SavedCoefficientsComeBackAfterATest)
{
    Equation equation;
    harnessScript().values = {0.5, -0.5};
    ASSERT_TRUE(
        equation.setSpecificationAndEstimate(1, vstring("Y C X"), {}, nullptr, nullptr, nullptr));
    // Gives every element its own value, C(1) = 101 up to C(99) = 199, so a lost or shifted
    // element is noticed after the restore.
    for (int i = 1; i <= 99; ++i)
        setC(i, 100.0 + i);
    std::unique_ptr<coef_list> list;
    std::unique_ptr<Vector> values;
    // Hands the old C over in list and values, then writes the estimates into C. Both pointers are
    // needed again for the restore.
    equation.updateCoefficients(2, list, values);
    ASSERT_TRUE(list && values);
    // The whole of C is saved, not just the two coefficients the equation uses.
    EXPECT_EQ(list->count(), 99);
    EXPECT_EQ(coefficientC(1), 0.5); // the estimates are in place for the test
    EXPECT_EQ(coefficientC(2), -0.5);
    // Overwrites ten elements, more than the equation's two, so restoring only its own
    // coefficients would not be enough.
    for (int i = 1; i <= 10; ++i) // the test's auxiliary regressions
        setC(i, -1.0);
    // Takes both pointers by reference and leaves them empty.
    Equation::restoreCoefficients(list, values);
    EXPECT_FALSE(list || values);
    for (int i = 1; i <= 99; ++i)
        ASSERT_EQ(coefficientC(i), 100.0 + i) << "C(" << i << ")";
}

// The Longley data (NIST StRD, Longley.dat lines 61 to 76): y, x1 .. x6.
std::vector<std::vector<double>> longleyRows()
{
    std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) + "/numeric/testdata/nist/linear/Longley.dat");
    std::vector<std::vector<double>> rows;
    std::string line;
    // Counts lines from 1 as the data file does, so 61 to 76 gives 16 rows. A file that cannot be
    // opened gives no rows, which the caller's size check catches.
    for (int number = 1; std::getline(in, line); ++number) {
        if (number < 61 || number > 76)
            continue;
        std::istringstream fields(line);
        std::vector<double> row(7);
        for (double &value : row)
            fields >> value;
        rows.push_back(row);
    }
    return rows;
}

TEST_F(EquationLifecycle, LeastSquaresFromGroupGivesTheCertifiedLongleyCoefficients)
{
    ASSERT_EQ(run("CREATE U 16"), 0);
    const std::vector<std::vector<double>> rows = longleyRows();
    ASSERT_EQ(rows.size(), 16u);
    const char *names[] = {"Y", "X1", "X2", "X3", "X4", "X5", "X6"};
    // The constant term is an ordinary regressor of ones in the group.
    ASSERT_EQ(run("SERIES ONE=1"), 0);
    // Creates each series with zeros, then writes the data straight into its elements; column 0 is
    // Y.
    for (int column = 0; column < 7; ++column) {
        ASSERT_EQ(run((std::string("SERIES ") + names[column] + "=0").c_str()), 0);
        auto *s =
            dynamic_cast<series *>(currentWorkfile()->findObject(vstring(names[column]), 0, false));
        ASSERT_NE(s, nullptr);
        for (int obs = 0; obs < 16; ++obs)
            *s->elementAddress(0, obs) = rows[obs][column];
    }
    // Y comes first as the dependent variable, and the seven series after it set the order of the
    // coefficients, so beta starts with the constant.
    ASSERT_EQ(run("GROUP G Y ONE X1 X2 X3 X4 X5 X6"), 0);
    auto *group =
        dynamic_cast<series_list *>(currentWorkfile()->findObject(vstring("G"), 0, false));
    ASSERT_NE(group, nullptr);
    Vector beta(7);
    ASSERT_TRUE(leastSquaresFromGroup(*group, beta, *currentWorkfile()->currentSample()))
        << errorMessageText().text();
    // Certified values, Longley.dat lines 40 to 46.
    const double certified[] = {-3482258.63459582, 15.0618722713733,  -0.358191792925910E-01,
                                -2.02022980381683, -1.03322686717359, -0.511041056535807E-01,
                                1829.15146461355};
    // Compares ratios because the coefficients run from about 0.036 to 3.5 million in size, and
    // one absolute tolerance could not suit them all.
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR(*beta.elementAddress(0, i) / certified[i], 1.0, 1e-6) << "B" << i;

    // A target shorter than the regressors.
    Vector shortTarget(3);
    // Three elements cannot take seven coefficients, so the call must return false and set an
    // error.
    EXPECT_FALSE(leastSquaresFromGroup(*group, shortTarget, *currentWorkfile()->currentSample()));
    EXPECT_EQ(errorCode(), errNoObject);
}

} // namespace
} // namespace zolvin
