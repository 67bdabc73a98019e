// system_views_test.cpp: the derivatives view and the gradients view of a system: the texts under
// numeric-only derivatives, the refusals, the rows of an unestimated system, a singular moment
// matrix, and the user's coefficient values kept.
#include "system/system_views.h"

#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "equation/equation_services.h"
#include "equation/views/graph_builder.h"
#include "expr/testing/expr_test_fixture.h"
#include "numeric/matrix/vector.h"
#include "output/cell.h"
#include "output/group_spreadsheet.h"
#include "output/table.h"
#include "series/series.h"
#include "series/series_list.h"
#include "system/one_equation_builder.h"
#include "system/system_codes.h"
#include "system/system_estimation.h"
#include "system/system_object.h"

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

namespace zolvin {
namespace {

class SystemViews : public expr_testing::ExprTest {
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        installEquationServices();
        makeWorkfile(freqAnnual, "1960", "1979");
        addSeriesOf("X", [](int t) { return 1.0 + 0.1 * t; });
        addSeriesOf("Z", [](int t) { return std::cos(0.5 * t); });
        addSeriesOf("Y1", [](int t) { return 2.0 + std::sin(t); });
        addSeriesOf("Y2", [](int t) { return 1.0 + 0.3 * t; });
    }
    void TearDown() override
    {
        uninstallEquationServices();
        ExprTest::TearDown();
    }
    static std::unique_ptr<System> systemOf(const std::string &text, int method,
                                            const char *option = nullptr)
    {
        auto system = std::make_unique<System>(1, nullptr);
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            system->appendLine(line);
        system->method = method;
        if (option)
            system->options[0] = vstring(option);
        return system;
    }
    double *c()
    {
        return dynamic_cast<coefficient *>(wf->findObject(vstring("C"), 0, false))->storage();
    }
    static std::string text(Table &table) { return table.toDisplayText().toStdString(); }
};

// Numeric-only derivatives: the numeric placeholder for every element that
// is not a number, the method line, no row for a zero derivative.
TEST_F(SystemViews, DerivativesUnderNumericOnlyDerivatives)
{
    for (const auto &[option, placeholder, line] :
         {std::tuple{"DERIV=AN", "--- accurate numeric ---",
                     "Computed using accurate numeric derivatives"},
          std::tuple{"DERIV=FN", "--- fast numeric ---",
                     "Computed using fast numeric derivatives"}}) {
        SCOPED_TRACE(option);
        auto system =
            systemOf("y1 = c(1)*exp(c(2)*x)\ny2 = c(3) + c(4)*z", systemMethodLeastSquares, option);
        std::unique_ptr<Table> table = makeSystemDerivativeView(*system, false);
        ASSERT_NE(table, nullptr) << errorCode();
        const std::string shown = text(*table);
        EXPECT_NE(shown.find("Derivatives of the system specification"), std::string::npos);
        EXPECT_NE(shown.find("System: Untitled"), std::string::npos);
        EXPECT_NE(shown.find(line), std::string::npos) << shown;
        EXPECT_NE(shown.find(std::string("C(1)      ") + placeholder), std::string::npos) << shown;
        EXPECT_NE(shown.find(std::string("C(2)      ") + placeholder), std::string::npos) << shown;
        // The numbers stay analytic; the coefficients of the other equation get no row.
        EXPECT_NE(shown.find("C(3)      -1"), std::string::npos) << shown;
        const std::size_t first = shown.find("Equation 1");
        const std::string block = shown.substr(first, shown.find("Equation 2") - first);
        EXPECT_EQ(block.find("C(3)"), std::string::npos) << block;
        EXPECT_EQ(shown.find("*Note"), std::string::npos);
    }
}

TEST_F(SystemViews, Refusals)
{
    {
        // AR coefficients alone: no regression coefficients to differentiate.
        auto system = systemOf("y1 = [ar(1)=c(1)]", systemMethodLeastSquares);
        EXPECT_EQ(makeSystemDerivativeView(*system, false), nullptr);
        EXPECT_EQ(errorCode(), errNoCoefficients);
        EXPECT_EQ(errorDetail(), vstring("in regression portion of system specification"));
        clearError();
    }
}

// The gradients of GMM and FIML: the view is made with the method's line.
TEST_F(SystemViews, GradientsOfGmmAndFiml)
{
    for (const auto &[method, line] :
         {std::pair{systemMethodGmmEstimation, "Method: Generalized Method of Moments"},
          std::pair{systemMethodFiml, "Method: Full Information Maximum Likelihood"}}) {
        c()[0] = 0.5;
        c()[1] = 0.25;
        c()[2] = 1.0;
        c()[3] = 0.1;
        auto system = systemOf("inst z x\ny1 = c(1) + c(2)*x\ny2 = c(3) + c(4)*z", method);
        std::unique_ptr<Table> table = makeSystemDerivativeView(*system, true);
        ASSERT_NE(table, nullptr) << errorCode();
        const std::string shown = text(*table);
        EXPECT_NE(shown.find(line), std::string::npos) << shown;
        EXPECT_EQ(shown.find(" NA"), std::string::npos) << shown;
    }
}

// Without estimates the first row says so; a singular moment matrix (x twice)
// leaves NA in the Newton direction and still gives the view; the
// coefficients keep their values.
TEST_F(SystemViews, GradientsOfAnUnestimatedSystem)
{
    c()[0] = 0.25;
    c()[1] = -1.5;
    c()[2] = 3.0;
    auto system = systemOf("y1 = c(1) + c(2)*x + c(3)*x", systemMethodLeastSquares);
    std::unique_ptr<Table> table = makeSystemDerivativeView(*system, true);
    ASSERT_NE(table, nullptr) << errorCode();
    EXPECT_FALSE(errorPending());
    const std::string shown = text(*table);
    // The title is wrapped to the table's width.
    EXPECT_LT(shown.find("Gradients of objective function at current"), shown.find("System:"))
        << shown;
    EXPECT_NE(shown.find("(invalid estimates)"), std::string::npos);
    EXPECT_NE(shown.find("Newton Dir."), std::string::npos);
    EXPECT_NE(shown.find("NA"), std::string::npos) << shown;
    EXPECT_EQ(c()[0], 0.25);
    EXPECT_EQ(c()[1], -1.5);
    EXPECT_EQ(c()[2], 3.0);
}

} // namespace
} // namespace zolvin

namespace zolvin {
namespace {

// The procedures over an estimated system: the fixture's series and the
// estimators installed.
class SystemProcedureViews : public SystemViews {
protected:
    void SetUp() override
    {
        SystemViews::SetUp();
        installSystemEstimators();
        installGraphBuilder(&graphRecorder());
        graphRecorder().clear();
    }
    void TearDown() override
    {
        installGraphBuilder(nullptr);
        installSystemEstimatorHook(nullptr);
        installOneEquationSystemHook(nullptr);
        SystemViews::TearDown();
    }
    std::unique_ptr<System> estimated(const std::string &text)
    {
        auto system = systemOf(text, systemMethodLeastSquares);
        EXPECT_TRUE(system->estimate({})) << errorCode();
        return system;
    }
};

// The Jacobian by the endogenous variables: its texts, and its values at the
// estimates, with "(t = " only where it varies with the observation.
TEST_F(SystemProcedureViews, JacobianDescriptionAndValues)
{
    auto linear = estimated("y1 = c(1) + c(2)*y2 + c(3)*z\ny2 = c(4) + c(5)*x");
    const double b2 = *linear->coefficientValues->elementAddress(0, 1);
    const double kept = c()[1] = 7.0;
    std::unique_ptr<Table> description = linear->makeJacobianView(true, vstring());
    ASSERT_NE(description, nullptr) << errorCode();
    std::string shown = text(*description);
    EXPECT_NE(shown.find("Jacobian Description"), std::string::npos) << shown;
    // The elements' texts: -c(2) by Y2 in the first equation, 1 on the diagonal.
    EXPECT_NE(shown.find("-C(2)"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Equation(1)"), std::string::npos) << shown;
    std::unique_ptr<Table> values = linear->makeJacobianView(false, vstring());
    ASSERT_NE(values, nullptr) << errorCode();
    shown = text(*values);
    EXPECT_EQ(shown.find("(t = "), std::string::npos) << shown;
    // Element (1, 2) is -c(2) at the estimates; the coefficients keep their values.
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.6f", -b2);
    EXPECT_NE(shown.find(std::string(expected).substr(0, 6)), std::string::npos) << shown;
    EXPECT_EQ(c()[1], kept);

    auto nonlinear = estimated("y1 = c(1) + c(2)*log(y2) + c(3)*z\ny2 = c(4) + c(5)*x");
    values = nonlinear->makeJacobianView(false, vstring("1965"));
    ASSERT_NE(values, nullptr) << errorCode();
    shown = text(*values);
    EXPECT_NE(shown.find("(t = \"1965\")"), std::string::npos) << shown;
    EXPECT_EQ(nonlinear->makeJacobianView(false, vstring("2100")), nullptr);
    EXPECT_EQ(errorCode(), errIllegalSample);
    clearError();
}

// ENDOG: the left-hand variables, one per equation.
TEST_F(SystemProcedureViews, EndogenousGroup)
{
    auto system = systemOf("y1 = c(1) + c(2)*y2\ny2 = c(3) + c(4)*z", systemMethodLeastSquares);
    std::unique_ptr<series_list> group = system->endogenousGroup();
    ASSERT_NE(group, nullptr) << errorCode();
    ASSERT_EQ(group->count(), 2);
    EXPECT_EQ(group->getMemberText(0), vstring("Y1"));
    EXPECT_EQ(group->getMemberText(1), vstring("Y2"));

    // The view shows the series themselves: a value changed while it is open shows in it.
    std::unique_ptr<viewObject> view(system->makeView(systemViewEndogenous, 1));
    auto *sheet = dynamic_cast<GroupDisplaySheet *>(view.get());
    ASSERT_NE(sheet, nullptr) << errorCode();
    const auto valueAt = [&](int col, int row) {
        const auto *number = dynamic_cast<const numCell *>(sheet->getCell(col, row));
        return number ? number->value() : -1.0;
    };
    EXPECT_EQ(valueAt(2, 4), 1.0 + 0.3 * 3);
    auto *y2 = dynamic_cast<series *>(wf->findObject(vstring("Y2"), 0, false));
    ASSERT_NE(y2, nullptr);
    y2->storage()[3] = 17.25;
    EXPECT_EQ(valueAt(2, 4), 17.25);
}

// ENDOG of equations without a series on either side is 416; nothing is made.
TEST_F(SystemProcedureViews, EndogenousGroupWithoutDependentVariables)
{
    for (const char *text : {"2 = c(1)", "c(1) = c(2)*2", "2 = c(1)\n3 = c(2) + c(1)"}) {
        SCOPED_TRACE(text);
        auto system = systemOf(text, systemMethodLeastSquares);
        std::unique_ptr<series_list> group = system->endogenousGroup();
        EXPECT_EQ(group, nullptr);
        EXPECT_EQ(errorCode(), errNoDependentVariables);
        clearError();
    }
}

// Residual graphs: one per equation with bands at the equations' S.E.,
// titled by their names; no residual series left behind.
TEST_F(SystemProcedureViews, ResidualGraphsLeaveNoSeries)
{
    auto system = estimated("y1 = c(1) + c(2)*x\ny2 = c(3) + c(4)*z");
    (void)system->makeResidualGraphs();
    ASSERT_FALSE(errorPending()) << errorCode();
    const auto &graphs = graphRecorder().graphs();
    ASSERT_EQ(graphs.size(), 1u);
    ASSERT_TRUE(graphs[0].residual);
    ASSERT_EQ(graphs[0].bands.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const double se = *system->equationStatistics->elementAddress(i, systemRowStandardError);
        EXPECT_DOUBLE_EQ(graphs[0].bands[static_cast<std::size_t>(i)], se);
    }
    EXPECT_EQ(graphs[0].values[0].size(), 20u);
    EXPECT_EQ(wf->findObject(vstring("RESID01"), 0, false), nullptr);
    EXPECT_EQ(wf->findObject(vstring("RESID02"), 0, false), nullptr);
}

} // namespace
} // namespace zolvin

namespace zolvin {
namespace {

// MAKEMODEL needs estimates (635); the model layer makes the model at them
// and the user's coefficient values come back whatever it answers.
TEST_F(SystemProcedureViews, MakeModelAtTheEstimates)
{
    auto system = systemOf("y1 = c(1) + c(2)*x\ny2 = c(3) + c(4)*z", systemMethodLeastSquares);
    EXPECT_EQ(system->makeSystemModel({}, vstring("M1")), nullptr);
    EXPECT_EQ(errorCode(), errEstimatesInvalid);
    clearError();
    ASSERT_TRUE(system->estimate({})) << errorCode();
    c()[0] = 42.0;
    (void)system->makeSystemModel({}, vstring("M1"));
    clearError();
    EXPECT_EQ(c()[0], 42.0);
}

} // namespace
} // namespace zolvin
