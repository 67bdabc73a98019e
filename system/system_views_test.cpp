// system_views_test.cpp: the derivatives view and the gradients view of a system: the texts under
// numeric-only derivatives, the refusals, the rows of an unestimated system, a singular moment
// matrix, and the user's coefficient values kept.
#include "system/system_views.h"

#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "equation/equation_services.h"
#include "expr/testing/expr_test_fixture.h"
#include "numeric/matrix/vector.h"
#include "output/table.h"
#include "system/system_codes.h"
#include "system/system_object.h"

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
