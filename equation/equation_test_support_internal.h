// equation_test_support_internal.h: the equation tests' batch session over a workfile and their
// harness engine, which parses a list specification into C(1) .. C(k) and "estimates" given
// values, or fails with a chosen error.
#pragma once

#include "command/object_declarations.h"
#include "command/testing/installed_services.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/equation_object.h"
#include "equation/equation_services.h"
#include "equation/specification_parser.h"
#include "equation/specification_texts.h"
#include "numeric/matrix/triangular_matrix.h"
#include "output/table.h"
#include "workfile/store/workfile.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace zolvin::equation_testing {

// What the harness engine does and what it saw.
struct HarnessScript {
    int failWithError = 0;      // estimate sets this error (0: succeeds)
    std::vector<double> values; // the estimates; default 1, 2, ... k
    double variance = 0.25;     // every diagonal element of the covariance
    int messages = 0;           // note lines the estimation adds ("message 1", ...)
    int parses = 0;             // engines made with reparse
    int estimations = 0;        // estimations run
    std::vector<int> saveModes; // the coefficient save mode of every engine made
};

inline HarnessScript &harnessScript()
{
    static HarnessScript script;
    return script;
}

// The harness engine: estimation puts the scripted values into new results
// with 20 observations and R-squared 0.5.
class HarnessEngine final : public EqHandler {
public:
    explicit HarnessEngine(Equation &equation) : equation_(equation) {}
    EstimationOutcome estimate(series *) override
    {
        HarnessScript &script = harnessScript();
        ++script.estimations;
        const int k = estimatedCount();
        EstimationOutcome outcome{std::make_unique<EqEstimates>(&equation_, k, k)};
        EqEstimates &results = *outcome.results;
        for (int i = 0; i < k; ++i) {
            results.values()[static_cast<std::size_t>(i)] =
                i < static_cast<int>(script.values.size()) ? script.values[i] : i + 1.0;
            *results.covariance->elementAddress(i, i) = script.variance;
        }
        results.statistics->setValue(0, 0.5);
        results.statistics->setValue(15, k);
        results.statistics->setValue(16, 20);
        for (int m = 1; m <= script.messages; ++m)
            results.addMessage(vstring(std::string_view("message " + std::to_string(m))));
        if (script.failWithError != 0) {
            setErrorWithText(script.failWithError, vstring("harness"), vstring());
            return {};
        }
        equation_.pruneOptions();
        return outcome;
    }

private:
    // The coefficients estimated: the output labels up to the first "@" (the
    // PDL lags after it are derived), or every coefficient name.
    int estimatedCount() const
    {
        if (!equation_.coefficientLabels) {
            command names(equation_.coefficientNames.value_or(vstring()));
            return names.countTokens();
        }
        command labels(*equation_.coefficientLabels);
        int k = 0;
        for (vstring label = labels.nextToken(); !label.isEmpty() && label != "@";
             label = labels.nextToken())
            ++k;
        return k;
    }

    Equation &equation_;
};

// Reads the specification as the engine does: a list goes through the
// specification parser and leaves its texts (Y C PDL(X,4,2) names C(1) ..
// C(9) and labels the PDL variables and lags); the harness engine then
// "estimates" the parsed coefficients. Anything the list parser refuses (an
// explicit equation, a list of unknown words) is read word by word instead:
// "Y C X" gives dependent Y, names C(1) C(2) and the estimation equation
// Y=C(1)*C+C(2)*X.
inline void parseForHarness(Equation &equation)
{
    ParsedList parsed;
    if (parseListSpecification(equation.specification, equation.estimatorType(), equation.options,
                               nullptr, parsed)) {
        storeRepresentations(
            equation, listRepresentations(parsed, equation.estimatorType(), equation.methodCode()));
        return;
    }
    clearError();
    command scan(equation.specification);
    const vstring dependent = scan.nextToken();
    vstring names;
    vstring formula = dependent + "=";
    int k = 0;
    for (vstring term = scan.nextToken(); !term.isEmpty(); term = scan.nextToken()) {
        ++k;
        const vstring name(std::string_view("C(" + std::to_string(k) + ")"));
        names += (k > 1 ? " " : "") + name;
        formula += (k > 1 ? "+" : "") + name + "*" + term;
    }
    equation.dependentText = dependent;
    equation.coefficientNames = names;
    equation.coefficientLabels.reset();
    equation.setEstimationEquation(&formula);
    equation.setForecastingEquation(nullptr);
}

// Gives the equation valid results of k coefficients and length values (all
// 0), as a successful estimation would, and answers them for the test to
// fill.
inline EqEstimates &acceptedResults(Equation &equation, int k, int length, bool weighted = false)
{
    auto made = std::make_unique<EqEstimates>(&equation, k, length, weighted);
    EqEstimates &results = *made;
    EXPECT_TRUE(equation.acceptEstimation(EstimationOutcome{std::move(made)}));
    return results;
}

inline std::unique_ptr<EqHandler> makeHarnessEngine(Equation &equation, bool, bool reparse,
                                                    int saveMode)
{
    HarnessScript &script = harnessScript();
    script.saveModes.push_back(saveMode);
    if (reparse) {
        ++script.parses;
        parseForHarness(equation);
    }
    return std::make_unique<HarnessEngine>(equation);
}

// A batch session with an undated workfile of 20 observations (C and RESID
// included), the equation layer's services and the harness engine.
class EquationSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        command_testing::installCommandSession();
        installObjectCommands();
        installEquationServices();
        installEqHandlerFactory(makeHarnessEngine);
        harnessScript() = HarnessScript{};
        ASSERT_TRUE(executeCommandText(vstring("CREATE U 20"))) << errorMessageText().text();
    }
    void TearDown() override
    {
        clearError();
        installEqHandlerFactory(nullptr);
        uninstallEquationServices();
        command_testing::uninstallCommandSession();
        clearError();
    }

    // Runs a command; the code of the error it showed, 0 when it ran without one.
    static int run(const char *text)
    {
        if (executeCommandText(vstring(text)))
            return 0;
        return lastShownCommandErrorCode();
    }
    // The named equation of the current workfile; null when there is none.
    static Equation *equationNamed(const char *name)
    {
        return asEquation(currentWorkfile()->findObject(vstring(name), 0, false));
    }
    // Element i (from 1) of C.
    static double coefficientC(int i)
    {
        return *currentWorkfile()->coefs()->elementAddress(0, i - 1);
    }
    static void setC(int i, double value)
    {
        *currentWorkfile()->coefs()->elementAddress(0, i - 1) = value;
    }
};

// The lines of a table's text form, the "Date:" line blanked (it holds the
// time of the run).
inline std::vector<std::string> tableLines(Table &table)
{
    std::vector<std::string> lines;
    std::istringstream in(table.toDisplayText().toStdString());
    for (std::string line; std::getline(in, line);)
        lines.push_back(line.rfind("Date:", 0) == 0 ? "Date:" : line);
    return lines;
}

// The number in the column of the table row whose column 0 is the label; NA
// when there is no such row or the cell is empty.
inline double tableRowNumber(Table &table, const std::string &label, int column)
{
    for (int row = 0; row < table.rowCount(); ++row) {
        const auto text = table.cellText(0, row, true);
        if (!text || text->toStdString() != label)
            continue;
        const auto value = table.cellText(column, row, true);
        return value && !value->isEmpty() ? std::stod(value->toStdString()) : naValue;
    }
    return naValue;
}

} // namespace zolvin::equation_testing
