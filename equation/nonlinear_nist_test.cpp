// nonlinear_nist_test.cpp: every NIST StRD nonlinear problem typed as an explicit equation and
// estimated by the equation engine from both certified starts, with the digits reached recorded
// against a committed floor table.
#include "equation/estimation_engine.h"

#include "core/text/na.h"
#include "equation/equation_test_support_internal.h"
#include "equation/estimation_results.h"
#include "equation/estimator_types.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/testing/nist_nonlinear.h"
#include "series/series.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace zolvin::equation_testing {
namespace {

// The options of every run: a tight convergence criterion and room for the
// slowest problems (Bennett5 and MGH10 take hundreds of iterations).
const char *const runOptions[] = {"C=1E-10", "M=5000"};

struct NistEquation {
    const char *name;
    const char *specification; // C(i) is the certified b_i; Nelson has X1 and X2
};

// The models as the files state them, in the files' notation.
const NistEquation equations[] = {
    {"Misra1a", "Y = C(1)*(1-EXP(-C(2)*X))"},
    {"Chwirut2", "Y = EXP(-C(1)*X)/(C(2)+C(3)*X)"},
    {"Chwirut1", "Y = EXP(-C(1)*X)/(C(2)+C(3)*X)"},
    {"Lanczos3", "Y = C(1)*EXP(-C(2)*X) + C(3)*EXP(-C(4)*X) + C(5)*EXP(-C(6)*X)"},
    {"Gauss1", "Y = C(1)*EXP(-C(2)*X) + C(3)*EXP(-(X-C(4))^2/C(5)^2) + "
               "C(6)*EXP(-(X-C(7))^2/C(8)^2)"},
    {"Gauss2", "Y = C(1)*EXP(-C(2)*X) + C(3)*EXP(-(X-C(4))^2/C(5)^2) + "
               "C(6)*EXP(-(X-C(7))^2/C(8)^2)"},
    {"DanWood", "Y = C(1)*X^C(2)"},
    {"Misra1b", "Y = C(1)*(1-(1+C(2)*X/2)^(-2))"},
    {"Kirby2", "Y = (C(1)+C(2)*X+C(3)*X^2)/(1+C(4)*X+C(5)*X^2)"},
    {"Hahn1", "Y = (C(1)+C(2)*X+C(3)*X^2+C(4)*X^3)/(1+C(5)*X+C(6)*X^2+C(7)*X^3)"},
    {"Nelson", "LOG(Y) = C(1) - C(2)*X1*EXP(-C(3)*X2)"},
    {"MGH17", "Y = C(1) + C(2)*EXP(-X*C(4)) + C(3)*EXP(-X*C(5))"},
    {"Lanczos1", "Y = C(1)*EXP(-C(2)*X) + C(3)*EXP(-C(4)*X) + C(5)*EXP(-C(6)*X)"},
    {"Lanczos2", "Y = C(1)*EXP(-C(2)*X) + C(3)*EXP(-C(4)*X) + C(5)*EXP(-C(6)*X)"},
    {"Gauss3", "Y = C(1)*EXP(-C(2)*X) + C(3)*EXP(-(X-C(4))^2/C(5)^2) + "
               "C(6)*EXP(-(X-C(7))^2/C(8)^2)"},
    {"Misra1c", "Y = C(1)*(1-(1+2*C(2)*X)^(-0.5))"},
    {"Misra1d", "Y = C(1)*C(2)*X*((1+C(2)*X)^(-1))"},
    {"Roszman1", "Y = C(1) - C(2)*X - @ATAN(C(3)/(X-C(4)))/3.14159265358979323846"},
    {"ENSO", "Y = C(1) + C(2)*COS(2*3.14159265358979323846*X/12) + "
             "C(3)*SIN(2*3.14159265358979323846*X/12) + "
             "C(5)*COS(2*3.14159265358979323846*X/C(4)) + "
             "C(6)*SIN(2*3.14159265358979323846*X/C(4)) + "
             "C(8)*COS(2*3.14159265358979323846*X/C(7)) + "
             "C(9)*SIN(2*3.14159265358979323846*X/C(7))"},
    {"MGH09", "Y = C(1)*(X^2+X*C(2))/(X^2+X*C(3)+C(4))"},
    {"Thurber", "Y = (C(1)+C(2)*X+C(3)*X^2+C(4)*X^3)/(1+C(5)*X+C(6)*X^2+C(7)*X^3)"},
    {"BoxBOD", "Y = C(1)*(1-EXP(-C(2)*X))"},
    {"Rat42", "Y = C(1)/(1+EXP(C(2)-C(3)*X))"},
    {"MGH10", "Y = C(1)*EXP(C(2)/(X+C(3)))"},
    {"Eckerle4", "Y = (C(1)/C(2))*EXP(-0.5*((X-C(3))/C(2))^2)"},
    {"Rat43", "Y = C(1)/((1+EXP(C(2)-C(3)*X))^(1/C(4)))"},
    {"Bennett5", "Y = C(1)*(C(2)+X)^(-1/C(3))"},
};

// What one run reached.
struct EngineDigits : NistDigits {
    std::string message; // the closing note
};

class NonlinearNistSession : public EquationSession {
protected:
    void SetUp() override
    {
        EquationSession::SetUp();
        installEqHandlerFactory(nullptr);
    }

    // A workfile holding the problem's data as Y and X (Nelson: X1, X2).
    static bool makeWorkfile(const NistProblem &problem)
    {
        const int n = static_cast<int>(problem.responses.size());
        if (run(("CREATE U " + std::to_string(n)).c_str()) != 0)
            return false;
        std::vector<std::string> names = {"Y"};
        if (problem.predictorCount == 1)
            names.push_back("X");
        for (int p = 1; problem.predictorCount > 1 && p <= problem.predictorCount; ++p)
            names.push_back("X" + std::to_string(p));
        for (std::size_t column = 0; column < names.size(); ++column) {
            if (run(("SERIES " + names[column] + " = 0").c_str()) != 0)
                return false;
            series *s = currentWorkfile()->findSeries(vstring(names[column]), false, false);
            for (int obs = 0; obs < n; ++obs)
                *s->elementAddress(0, obs) = column == 0
                                                 ? problem.responses[static_cast<std::size_t>(obs)]
                                                 : problem.predictors[static_cast<std::size_t>(
                                                       obs * problem.predictorCount + column - 1)];
        }
        return true;
    }

    static EngineDigits estimate(const NistEquation &model, const NistProblem &problem,
                                 int startIndex)
    {
        EngineDigits reached;
        const std::vector<double> &start = problem.start[startIndex];
        for (std::size_t i = 0; i < start.size(); ++i)
            setC(static_cast<int>(i) + 1, start[i]);
        Equation eq;
        eq.specification = vstring(model.specification);
        eq.sampleText = vstring("1 " + std::to_string(problem.responses.size()));
        for (std::size_t slot = 0; slot < std::size(runOptions); ++slot)
            eq.options[slot] = vstring(runOptions[slot]);
        {
            EquationEngine engine(eq, true, true, 0);
            EXPECT_FALSE(errorPending()) << errorMessageText().text();
            (void)eq.acceptEstimation(engine.estimate(nullptr));
        }
        EXPECT_FALSE(errorPending()) << errorMessageText().text();
        clearError();
        if (!eq.results())
            return reached;
        for (int note = sampleNoteLines; note < eq.results()->noteCount; ++note)
            if (reached.message.empty())
                reached.message = eq.results()->notes[static_cast<std::size_t>(note)].toStdString();
        reached.parameters = 11.0;
        reached.standardErrors = 11.0;
        for (std::size_t i = 0; i < problem.parameters.size(); ++i)
            reached.parameters =
                std::min(reached.parameters, nonlinearDigits(coefficientC(static_cast<int>(i) + 1),
                                                             problem.parameters[i]));
        // The covariance follows the coefficients in order of appearance
        // (ENSO's C(5) before C(4)).
        command names(eq.coefficientNames.value_or(vstring()));
        int position = 0;
        for (vstring name = names.nextToken(); !name.isEmpty();
             name = names.nextToken(), ++position) {
            const std::size_t i =
                static_cast<std::size_t>(std::stoi(name.mid(3).toStdString())) - 1;
            const double variance = *eq.results()->covariance->elementAddress(position, position);
            reached.standardErrors =
                std::min(reached.standardErrors,
                         nonlinearDigits(std::sqrt(variance), problem.standardErrors.at(i)));
        }
        reached.ssr = nonlinearDigits(eq.results()->statistics->value(statSumSquaredResid),
                                      problem.residualSumOfSquares);
        return reached;
    }
};

bool saysConverged(const std::string &message)
{
    return message.rfind("Convergence achieved after ", 0) == 0;
}

// Lanczos1's data are its model's values rounded to 13 digits: its SSR
// (1.4e-25) is rounding, which a right side evaluated in double precision
// (off by about 2e-16 where residuals are 1e-13) gets to 3 digits, and its
// standard errors follow s. Its parameters are held to 6 digits instead.
bool ssrIsRounding(const std::string &name)
{
    return name == "Lanczos1";
}

TEST_F(NonlinearNistSession, EveryProblemFromBothStartsThroughTheEngine)
{
    // Certified values: each file's header. With the options above a run
    // that says "Convergence achieved" has reached 6 digits of the
    // parameters and the SSR (Lanczos1: see ssrIsRounding); the others say
    // they did not converge. From start 2 every problem reaches 6 digits,
    // from start 1 at least 24 (MGH17 stops where its two exponentials
    // coincide, a point the data do not identify; MGH10 leaves for b1 near 0
    // and does not come back within the limit); the standard errors
    // s sqrt(diag (G'G)^-1) reach 4 digits wherever the parameters reach 6.
    // Each run's digits must reach its floor.
    const NistFloorTable floors =
        readNistFloors(std::filesystem::path(ZOLVIN_SOURCE_DIR) /
                       "equation/testdata/nist_nonlinear_engine_floors.txt");
    int solved[2] = {0, 0};
    std::string report = "problem  start params  se   ssr  message\n";
    for (const NistEquation &model : equations) {
        NistProblem problem;
        if (!readNonlinearProblem(
                nistNonlinearFolder() / "nist" / (std::string(model.name) + ".dat"), problem))
            continue;
        ASSERT_TRUE(makeWorkfile(problem)) << model.name;
        for (int startIndex = 0; startIndex < 2; ++startIndex) {
            SCOPED_TRACE(std::string(model.name) + " start " + std::to_string(startIndex + 1));
            const EngineDigits reached = estimate(model, problem, startIndex);
            char line[200];
            std::snprintf(line, sizeof line, "%-9s %d %5.1f %5.1f %5.1f %s\n", model.name,
                          startIndex + 1, reached.parameters, reached.standardErrors, reached.ssr,
                          reached.message.c_str());
            report += line;
            const bool rounding = ssrIsRounding(model.name);
            const bool reachedSix = reached.parameters >= 6.0 && (reached.ssr >= 6.0 || rounding);
            solved[startIndex] += reachedSix ? 1 : 0;
            if (!reachedSix) {
                EXPECT_FALSE(saysConverged(reached.message)) << reached.message;
            } else if (!rounding) {
                EXPECT_GE(reached.standardErrors, 4.0);
            }
            expectFloorReached(floors, model.name, startIndex + 1, reached);
        }
    }
    EXPECT_GE(solved[0], 24);
    EXPECT_EQ(solved[1], 27);
    std::printf("%s", report.c_str());
}

} // namespace
} // namespace zolvin::equation_testing
