// ss_handler_test.cpp: the analysis of specification texts by the estimation handler: the
// dependent sides and error terms, the placement and linearity rules, the system-matrix
// elements (evaluated at given coefficients and data), the error structure against sympy
// (statespace/testdata/make_error_structure.py) and the Nile and UK gas models through the
// Kalman filter.
#include "statespace/ss_handler.h"

#include "expr/expression_services.h"
#include "expr/testing/expr_test_fixture.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/packed_index.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "statespace/kalman_filter.h"
#include "statespace/ss_spec.h"
#include "statespace/state_space.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// Specification lines go through SSHandler, and the tests compare what comes out: error codes and
// messages, name lists, the text and value of system-matrix elements, and log likelihoods from the
// Kalman filter. A test builds a Handled, and analyse appends the lines to its space, parses them
// and hands back the error code with the error state cleared. Elements that depend on coefficients
// or data have values only once evaluateAt has run on handler.systemSpec, so coefficients are
// written through coefs() before that call. The workfile and its coefficients are shared by the
// handlers of one test, while the specification text belongs to one handler.
class Analysis : public expr_testing::ExprTest {
protected:
    // The base fixture goes first because the series and the matrix below are put into the
    // workfile it provides.
    void SetUp() override
    {
        ExprTest::SetUp();
        installExpressionServices();
        for (const char *name : {"Y", "Y2", "Y3", "LGAS", "NILE"})
            addSeriesOf(name, [](int obs) { return 1.0 + obs; });
        // X crosses zero and takes another value at every observation: -3 at 0, 0.5 at 7 and 16.5
        // at 39. The time-varying loading test relies on this formula, so a change here must be
        // repeated there.
        addSeriesOf("X", [](int obs) { return 0.5 * obs - 3.0; });
        // M1 exists so that a state of that name meets an object that is not a series, which is
        // the code 72 case. It gets its name before it is added to the workfile.
        auto *matrix = new Matrix(2, 2);
        ASSERT_TRUE(matrix->rename(vstring("M1"), true, true));
        ASSERT_TRUE(wf->addObject(matrix));
    }
    void TearDown() override
    {
        // The hook is cleared before the base fixture is torn down, the reverse of the order in
        // SetUp.
        installSeriesExpressionHook(nullptr);
        ExprTest::TearDown();
    }
    // Storage counts from zero and coefficient names from one, so C(1) is coefs()[0] and C(3) is
    // coefs()[2]. The pointer goes through the current wf, so it has to be fetched again after
    // makeWorkfile.
    double *coefs() { return wf->coefs()->storage(); }

    // The handler's analysis of the lines; the error code raised (its message in message),
    // cleared.
    int analyse(SSHandler &handler, std::initializer_list<const char *> lines,
                std::string *message = nullptr)
    {
        // Lines are added to the text the space already holds, so a second call on the same
        // handler would analyse both sets together. That is why the tests build a new Handled for
        // each specification.
        for (const char *line : lines)
            handler.space->appendLine(line);
        (void)handler.parseSpecification();
        // The code and the message are both read before clearError, which wipes them. Without the
        // clearing, an expected error would still be pending when the next case is parsed.
        const int code = errorCode();
        if (message)
            *message = code != 0 ? errorMessageText().toStdString() : std::string();
        clearError();
        return code;
    }
};

// A handler with its own object.
struct Handled {
    // The space must stay declared before the handler, which is given its address: members are
    // built in declaration order and destroyed in reverse, so the space outlives the handler. A
    // copied Handled would hold a handler that still points at the first one's space.
    StateSpace space{0};
    SSHandler handler{&space};
};

// Every @ is dropped, not just a leading one, so "@EXP(C(3))" compares equal to "EXP(C(3))".
std::string withoutAt(const vstring &text)
{
    std::string kept;
    for (char c : text.view())
        if (c != '@')
            kept += c;
    return kept;
}

// The two state lines use C(2) and C(3), which leaves C(1) free for the signal line of a case.
const char *const state1 = "@state sv1 = sv1(-1) + [var = exp(c(2))]";
const char *const state2 = "@state sv2 = sv2(-1) + [var = exp(c(3))]";

TEST_F(Analysis, DependentsAndErrorTerms)
{
    struct Case {
        // The list refers to an array that lives as long as the cases table only because the
        // braces initialise it in place. A Case copied out of the table would share that array,
        // not own one.
        std::initializer_list<const char *> lines;
        int code;
        const char *message;
    };
    // Each row gives the lines, the expected code and the exact message, with the equation quoted
    // in upper case. Pairs of rows mark where a rule ends: a state may share its name with the
    // series X but not with the matrix M1, and the dependent side may hold the lag in "y - y(-1)"
    // but not the lead y(1).
    const Case cases[] = {
        {{"y = sv1 + [var = 1]", state1, "@state sv1 = sv1(-1)"},
         711,
         "Invalid or duplicate specification for state dependent variable in equation "
         "\"@STATE SV1 = SV1(-1)\""},
        {{"y = sv + [var = 1]", "@state log(sv) = sv(-1)"},
         706,
         "Expressions not allowed for state dependent variable in equation "
         "\"@STATE LOG(SV) = SV(-1)\""},
        {{"y = m1 + [var = 1]", "@state m1 = m1(-1)"},
         72,
         "State variable \"M1\" already exists and is a different type in the workfile"},
        {{"y = x + [var = 1]", "@state x = x(-1)"}, 0, ""},
        {{"y = sv1 + e1 + [var = 1]", "@ename e1", state1},
         713,
         "Illegal specification contains both named and inline errors"},
        {{"y = sv1 + [ename = e2]", "y2 = sv1 + [ename = e2, var = 2]", state1},
         711,
         "Invalid or duplicate specification"},
        {{"y = sv1 + [ename = e2, var = 1]", "@evar var(e2) = 2", state1},
         711,
         "Invalid or duplicate specification in covariance assignment \"@EVAR VAR(E2) = 2\""},
        {{"y = sv1 + e1", "@ename e1", "@evar var(e1) = exp(c(1)*nothere)", state1},
         711,
         "Invalid or duplicate specification in covariance assignment "
         "\"@EVAR VAR(E1) = EXP(C(1)*NOTHERE)\""},
        {{"y = sv1 + [var = 1]", "@ename 5", state1},
         225,
         "\"5\" is not a valid name for error term"},
        {{"y = sv1 + [var = 1]", "@ename sv1", state1},
         225,
         "\"SV1\" is not a valid name for error term"},
        // The signal group of the classification takes only workfile names, so the state and
        // the named error here are named like series.
        {{"@signal y + x = x + [var = 1]", "@state x = x(-1) + [var = 1]"},
         706,
         "State variables not allowed for signal dependent variable in equation "
         "\"@SIGNAL Y + X = X + [VAR = 1]\""},
        {{"@signal y + y2 = sv1", "@ename y2", "@evar var(y2) = 1", state1},
         706,
         "Named errors not allowed for signal dependent variable in equation "
         "\"@SIGNAL Y + Y2 = SV1\""},
        {{"@signal y + sv1 = sv1 + [var = 1]", state1}, 6, "Y+SV1 is not defined"},
        {{"@signal y + c(1) = sv1 + [var = 1]", state1},
         706,
         "Coefficients not allowed for signal dependent variable in equation "
         "\"@SIGNAL Y + C(1) = SV1 + [VAR = 1]\""},
        {{"@signal y(1) = sv1 + [var = 1]", state1},
         712,
         "Invalid lags or leads for signal dependent variable in equation "
         "\"@SIGNAL Y(1) = SV1 + [VAR = 1]\""},
        {{"@signal y - y(-1) = sv1 + [var = 1]", state1}, 0, ""},
    };
    for (const Case &c : cases) {
        Handled h;
        std::string message;
        // The last line labels a failure; an initializer_list has no index operator, so it is
        // reached from begin(). With one line the offset is 0, and the list must not be empty.
        const std::string label = *(c.lines.begin() + (c.lines.size() - 1));
        // EXPECT is used so that a failing row is reported and the remaining rows still run.
        EXPECT_EQ(analyse(h.handler, c.lines, &message), c.code) << label;
        EXPECT_EQ(message, c.message) << label;
    }
}

TEST_F(Analysis, StateSetAndOrder)
{
    Handled h;
    // The state equations are given as SV2 then SV1, while the signal names SV1 first. This
    // separates the order of the equations from the order of the set.
    ASSERT_EQ(analyse(h.handler, {"y = sv1 + sv2 + [var = 1]", state2, state1}), 0);
    EXPECT_EQ(h.handler.stateSet, vstring("{SV1, SV2}"));
    EXPECT_EQ(h.handler.laggedStateSet, vstring("{SV1(-1), SV2(-1)}"));
    // The expected order is a swap, which is its own inverse, so this check cannot tell a map from
    // equation to set position from the opposite map. Three states in a rotated order would be
    // needed for that.
    EXPECT_EQ(h.handler.stateOrder, (std::vector<int>{1, 0}));
    EXPECT_EQ(h.handler.signalDependentSymbols, vstring("{Y}"));
    EXPECT_EQ(h.handler.signalDependentSeries, vstring("{Y}"));

    // A dependent side written with blanks is one word of the name lists.
    Handled d;
    ASSERT_EQ(analyse(d.handler, {"@signal y - y(-1) = sv1 + [var = 1]", state1}), 0);
    // The blanks inside the dependent side are gone, because a blank separates the names in this
    // list; the one at the end closes the only entry.
    EXPECT_EQ(d.space.signalNames.toStdString(), "Y-Y(-1) ");
    EXPECT_EQ(d.handler.signalDependentSymbols.toStdString(), "{Y, Y(-1)}");
    EXPECT_EQ(d.handler.signalDependentSeries.toStdString(), "{Y, Y(-1)}");
}

TEST_F(Analysis, PlacementAndLinearity)
{
    struct Case {
        std::initializer_list<const char *> lines;
        int code;
        const char *message;
    };
    // The accepted timing is narrow: a signal equation takes states at the current period, a state
    // equation takes them at lag one. SV1(-2) is therefore refused even beside a valid SV2(-1),
    // and an unlagged SV1 is refused on the right of its own state equation. A lagged signal is
    // accepted in a signal equation but not in a state equation. The last rows show that a
    // variance written as 0 counts like no error term, and that this message quotes no equation
    // because it concerns the whole system.
    const Case cases[] = {
        {{"y = c(1)*y(-1) + sv1 + [var = exp(c(2))]", state1}, 0, ""},
        {{"y = c(1)*y + sv1 + [var = 1]", state1},
         706,
         "Current and future signal variables not allowed in signal equation "
         "\"Y = C(1)*Y + SV1 + [VAR = 1]\""},
        {{"y = sv1 + y(1) + [var = 1]", state1},
         706,
         "Current and future signal variables not allowed in signal equation "
         "\"Y = SV1 + Y(1) + [VAR = 1]\""},
        {{"y = sv1(-1) + [var = 1]", state1},
         712,
         "Invalid lags or leads for state variables in signal equation "
         "\"Y = SV1(-1) + [VAR = 1]\""},
        {{"y = sv1 + [var = 1]", "@state sv1 = sv1"},
         712,
         "Invalid lags or leads for state variables in state equation \"@STATE SV1 = SV1\""},
        {{"y = sv1 + sv2 + [var = 1]", "@state sv1 = sv2(-1) + sv1(-2)", state2},
         712,
         "Invalid lags or leads for state variables in state equation "
         "\"@STATE SV1 = SV2(-1) + SV1(-2)\""},
        {{"y = sv1*sv2 + [var = 1]", state1, state2},
         714,
         "Equation \"Y = SV1*SV2 + [VAR = 1]\" is nonlinear in the state variables"},
        {{"y = sv1 + [var = 1]", "@state sv1 = sv1(-1)^2"},
         714,
         "Equation \"@STATE SV1 = SV1(-1)^2\" is nonlinear in the lagged state variables"},
        {{"y = sv1 + e1*e1", "@ename e1", "@evar var(e1) = 1", state1},
         714,
         "Equation \"Y = SV1 + E1*E1\" is nonlinear in the named errors"},
        {{"y = sv1 + [var = 1]", "@state sv1 = sv1(-1) + y(-1)"},
         706,
         "Signal variables not allowed in state equation \"@STATE SV1 = SV1(-1) + Y(-1)\""},
        {{"y = sv1 + [var = exp(c(1)*sv1)]", state1},
         706,
         "State and signal variables not allowed in variance specification for equation "
         "\"Y = SV1 + [VAR = EXP(C(1)*SV1)]\""},
        {{"y = sv1 + [var = exp(c(1)*y)]", state1},
         706,
         "State and signal variables not allowed in variance specification for equation "
         "\"Y = SV1 + [VAR = EXP(C(1)*Y)]\""},
        // Without any error term.
        {{"y = sv1", "@state sv1 = sv1(-1)"}, 721, "System contains no nonzero error variances"},
        {{"y = sv1 + [var = 0]", "@state sv1 = sv1(-1)"},
         721,
         "System contains no nonzero error variances"},
    };
    for (const Case &c : cases) {
        Handled h;
        std::string message;
        // The label is the first line, which is the signal equation even where the state equation
        // is the one refused; the compared message names the equation at fault.
        const std::string label = *c.lines.begin();
        EXPECT_EQ(analyse(h.handler, c.lines, &message), c.code) << label;
        EXPECT_EQ(message, c.message) << label;
    }
}

TEST_F(Analysis, CoefficientsAndSeriesOfTheEquations)
{
    Handled h;
    ASSERT_EQ(analyse(h.handler, {"y = c(1) + c(2)*x + sv1", "@state sv1 = sv1(-1) + [var = 1]"}),
              0);
    EXPECT_EQ(h.space.coefNames.toStdString(), "C(1) C(2) ");
    EXPECT_EQ(h.handler.signalEquationSeries.toStdString(), "X ");
    EXPECT_EQ(h.handler.stateEquationSeries.toStdString(), "");
    // This has to be an ASSERT, since the next line reads element 0.
    ASSERT_EQ(h.handler.signalSymbols.size(), 1u);
    const std::string symbols = " " + h.handler.signalSymbols[0].toStdString();
    // Names are searched with a blank on both sides, and the blank put in front of the list lets
    // its first name match too. Without them "X" would be found inside a longer word such as EXP.
    for (const char *name : {"C(1)", "C(2)", "X", "SV1"})
        EXPECT_NE(symbols.find(std::string(" ") + name + " "), std::string::npos) << name;

    // A time-varying transition coefficient; the signal's variance joins its symbols, the
    // state's does not; the lagged signal is a series of the signal equations.
    Handled v;
    ASSERT_EQ(analyse(v.handler, {"y = c(1)*y(-1) + sv1 + [var = exp(c(3))]",
                                  "@state sv1 = x*sv1(-1) + [var = exp(c(2))]"}),
              0);
    // C(3) comes before C(2) in the text, yet the list runs C(1), C(2), C(3), so it does not
    // follow the order of appearance.
    EXPECT_EQ(v.space.coefNames.toStdString(), "C(1) C(2) C(3) ");
    EXPECT_EQ(v.handler.stateEquationSeries.toStdString(), "X ");
    EXPECT_EQ(v.handler.signalEquationSeries.toStdString(), "Y(-1) ");
    const std::string withVariance = " " + v.handler.signalSymbols[0].toStdString();
    EXPECT_NE(withVariance.find(" C(3) "), std::string::npos) << withVariance;
    EXPECT_EQ(withVariance.find(" C(2) "), std::string::npos) << withVariance;
}

TEST_F(Analysis, SystemMatrixEntries)
{
    // The values run from -0.25 for C(1) to 0.25 for C(6) in steps of 0.1. They are all different
    // and none is zero, so an element that picks up the wrong coefficient gives a wrong number.
    for (int k = 0; k < 6; ++k)
        coefs()[k] = 0.1 * (k + 1) - 0.35;
    Handled h;
    ASSERT_EQ(analyse(h.handler, {"y = c(1) + c(2)*sv2 + sv1 + [var = exp(c(3))]",
                                  "@state sv1 = sv1(-1) + [var = 1]",
                                  "@state sv2 = c(4)*sv2(-1) + [var = exp(c(5))]"}),
              0);
    ss_spec &spec = *h.handler.systemSpec;
    // All errors here are inline, and for such a system the handler is expected to leave this
    // pointer null.
    EXPECT_EQ(h.handler.disturbanceVariance, nullptr);
    EXPECT_EQ(spec.signalIntercept.getElementText(0), vstring("C(1)"));
    EXPECT_EQ(spec.loadingMatrix.getElementText(0, 0), vstring("1"));
    EXPECT_EQ(spec.loadingMatrix.getElementText(0, 1), vstring("C(2)"));
    // The compiled texts spell the function @EXP.
    EXPECT_EQ(withoutAt(spec.signalErrorVariance.getElementText(0, 0)), "EXP(C(3))");
    EXPECT_EQ(spec.transitionMatrix.getElementText(1, 1), vstring("C(4)"));
    // Kind 2 is what constant elements report here. Their values, such as this zero, can be read
    // before evaluateAt has run.
    EXPECT_EQ(spec.transitionMatrix.getElementKind(1, 0), 2);
    EXPECT_EQ(spec.transitionMatrix.value(1, 0), 0.0);
    EXPECT_EQ(spec.stateIntercept.value(1), 0.0);
    EXPECT_EQ(withoutAt(spec.stateErrorVariance.getElementText(1, 1)), "EXP(C(5))");
    EXPECT_EQ(spec.stateErrorVariance.value(0, 0), 1.0);
    EXPECT_EQ(spec.stateErrorVariance.value(1, 0), 0.0);
    EXPECT_EQ(spec.errorCovariance.value(1, 0), 0.0);
    (void)spec.evaluateAt(0);
    // From here on the values depend on the coefficients, so they are read after evaluateAt. With
    // C(3) = -0.05, for example, the signal variance is exp(-0.05), about 0.951.
    EXPECT_DOUBLE_EQ(spec.signalIntercept.value(0), coefs()[0]);
    EXPECT_DOUBLE_EQ(spec.loadingMatrix.value(0, 1), coefs()[1]);
    EXPECT_DOUBLE_EQ(spec.signalErrorVariance.value(0, 0), std::exp(coefs()[2]));
    EXPECT_DOUBLE_EQ(spec.transitionMatrix.value(1, 1), coefs()[3]);
    EXPECT_DOUBLE_EQ(spec.stateErrorVariance.value(1, 1), std::exp(coefs()[4]));
    EXPECT_EQ(spec.hasError, 1);

    // A loading in a series varies over the observations.
    Handled x;
    ASSERT_EQ(analyse(x.handler, {"y = x*sv1 + [var = 1]", "@state sv1 = sv1(-1)"}), 0);
    for (int t : {0, 7, 39}) {
        (void)x.handler.systemSpec->evaluateAt(t);
        // The expected values -3, 0.5 and 16.5 are exact in binary, so plain equality is enough.
        EXPECT_EQ(x.handler.systemSpec->loadingMatrix.value(0, 0), 0.5 * t - 3.0) << t;
    }
    EXPECT_EQ(x.handler.signalEquationSeries, vstring("X "));
}

TEST_F(Analysis, UkGasTransition)
{
    Handled h;
    ASSERT_EQ(analyse(h.handler,
                      {"@signal lgas = lvl + s1 + [var = exp(c(1))]",
                       "@state lvl = lvl(-1) + slp(-1)", "@state slp = slp(-1) + [var = exp(c(2))]",
                       "@state s1 = -s1(-1) - s2(-1) - s3(-1) + [var = exp(c(3))]",
                       "@state s2 = s1(-1)", "@state s3 = s2(-1)"}),
              0);
    // No evaluateAt is needed in this test, because the elements it reads are constants of the
    // text.
    const ss_spec &spec = *h.handler.systemSpec;
    // States in text order: LVL, SLP, S1, S2, S3.
    const double expected[5][5] = {
        {1, 1, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, -1, -1, -1}, {0, 0, 1, 0, 0}, {0, 0, 0, 1, 0}};
    // All 25 elements are checked, zeros included. Row 0 comes from "lvl(-1) + slp(-1)", row 2
    // from the three negative seasonal lags, and rows 3 and 4 only shift S1 into S2 and S2 into
    // S3.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            EXPECT_EQ(spec.transitionMatrix.getElementKind(i, j), 2) << i << "," << j;
            EXPECT_EQ(spec.transitionMatrix.value(i, j), expected[i][j]) << i << "," << j;
        }
    EXPECT_EQ(spec.stateErrorVariance.getElementKind(0, 0), 2);
    EXPECT_EQ(spec.stateErrorVariance.value(0, 0), 0.0);
    // Only SLP and S1 carry a bracket term, hence the ones at positions 1 and 2. LVL has none, so
    // its variance above is the constant 0.
    EXPECT_EQ(spec.stateHasError, (std::vector<std::int16_t>{0, 1, 1, 0, 0}));
    EXPECT_EQ(spec.loadingMatrix.value(0, 0), 1.0);
    EXPECT_EQ(spec.loadingMatrix.value(0, 2), 1.0);
    EXPECT_EQ(spec.loadingMatrix.value(0, 1), 0.0);
}

// --- The error structure against sympy's L V L' (testdata/make_error_structure.py) ---

std::vector<std::vector<std::string>> readRows(const std::string &file)
{
    // ZOLVIN_SOURCE_DIR must be defined by the build as a string literal, since it is made into a
    // std::string here.
    std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) + "/statespace/testdata/" + file);
    EXPECT_TRUE(in.good()) << file;
    std::vector<std::vector<std::string>> rows;
    std::string line;
    // Reading starts at the first line, so the file must have no heading: the test would pass an
    // unknown first cell on to number conversion, which throws.
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::size_t start = 0;
        // The text of a "spec" row is its third cell and holds commas of its own.
        for (int cell = 0; cell < 2; ++cell) {
            // The first two cells are cut by hand so that the remainder is still whole when the
            // row type is known. Every row must therefore hold at least two commas.
            const std::size_t comma = line.find(',', start);
            cells.push_back(line.substr(start, comma - start));
            start = comma + 1;
        }
        // For example, "spec,7,y = sv1 + [ename = e1, var = 2]" becomes three cells, with the
        // comma in the bracket kept, while "H,7,0,0,2" becomes five.
        if (cells[0] == "spec") {
            cells.push_back(line.substr(start));
        } else {
            std::stringstream rest(line.substr(start));
            std::string cell;
            while (std::getline(rest, cell, ','))
                cells.push_back(cell);
        }
        rows.push_back(cells);
    }
    return rows;
}

std::vector<double> readValues(const std::string &file)
{
    std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) + "/statespace/testdata/" + file);
    EXPECT_TRUE(in.good()) << file;
    std::vector<double> values;
    std::string line;
    // The first line is a heading and is dropped. After it, a blank line would make std::stod
    // throw.
    std::getline(in, line);
    while (std::getline(in, line))
        values.push_back(std::stod(line));
    return values;
}

struct ExpectedElement {
    // H stands for the signal error variance, Q for the state error variance and G for the
    // covariance between the two, as the comparison in the test maps them.
    char matrix;
    // Both count from zero and go unchanged to value(i, j). For G, i is the state and j the
    // signal.
    int i, j;
    double value;
};

TEST_F(Analysis, ErrorStructureAgainstSympy)
{
    std::map<int, std::string> texts;
    std::map<int, std::vector<ExpectedElement>> elements;
    // Three row shapes are sorted here: "coef,number,value", "spec,id,text", and
    // "letter,id,i,j,value" for an expected element. They may come in any order, because nothing
    // is parsed or evaluated until the whole file is read.
    for (const auto &row : readRows("error_structure.csv")) {
        if (row[0] == "coef")
            coefs()[std::stoi(row[1]) - 1] = std::stod(row[2]);
        else if (row[0] == "spec")
            texts[std::stoi(row[1])] = row[2];
        else
            elements[std::stoi(row[1])].push_back(
                {row[0][0], std::stoi(row[2]), std::stoi(row[3]), std::stod(row[4])});
    }
    // The count guards against a short or missing file, with which the loop below would pass after
    // checking little or nothing.
    ASSERT_EQ(texts.size(), 300u);
    for (const auto &[id, text] : texts) {
        Handled h;
        std::stringstream lines(text);
        // A text holds its equations separated by semicolons, and each becomes one line of the
        // specification.
        for (std::string line; std::getline(lines, line, ';');)
            h.space.appendLine(vstring(line));
        (void)h.handler.parseSpecification();
        // sympy's variances all zero: the program refuses the system.
        bool anyVariance = false;
        // Looking at the diagonals of H and Q is enough, since a variable with zero variance has
        // zero covariances as well. A specification without expected elements also ends up here
        // with no variance.
        for (const ExpectedElement &e : elements[id])
            anyVariance = anyVariance || (e.matrix != 'G' && e.i == e.j && e.value != 0);
        if (!anyVariance) {
            EXPECT_EQ(errorCode(), 721) << id << ": " << text;
            // The expected error must be cleared before continuing, or it would still be pending
            // when the next specification is parsed.
            clearError();
            continue;
        }
        ASSERT_EQ(errorCode(), 0) << id << ": " << text << ": " << errorMessageText().toStdString();
        ss_spec &spec = *h.handler.systemSpec;
        (void)spec.evaluateAt(0);
        for (const ExpectedElement &e : elements[id]) {
            const double value = e.matrix == 'H'   ? spec.signalErrorVariance.value(e.i, e.j)
                                 : e.matrix == 'Q' ? spec.stateErrorVariance.value(e.i, e.j)
                                                   : spec.errorCovariance.value(e.i, e.j);
            // The tolerance is relative above 1 and absolute below it: 5e-11 for an expected 50,
            // but 1e-12 for 0.01 or 0.
            EXPECT_NEAR(value, e.value, 1e-12 * std::max(1.0, std::fabs(e.value)))
                << id << " " << e.matrix << "(" << e.i << "," << e.j << "): " << text;
        }
    }
}

TEST_F(Analysis, SharedNamedErrors)
{
    // With C(1) = 0.7 the named error has variance exp(0.7), about 2.014, in all three parts of
    // this test.
    coefs()[0] = 0.7;
    // One named error in two signals: the covariance is the loading times the variance.
    Handled h;
    ASSERT_EQ(analyse(h.handler, {"y = sv1 + e1", "y2 = sv1 + 0.5*e1", "@ename e1",
                                  "@evar var(e1) = exp(c(1))", "@state sv1 = sv1(-1)"}),
              0);
    ss_spec &spec = *h.handler.systemSpec;
    (void)spec.evaluateAt(0);
    // The loadings are 1 on Y and 0.5 on Y2, so the variance is multiplied by 1*1, 0.5*1 and
    // 0.5*0.5.
    EXPECT_DOUBLE_EQ(spec.signalErrorVariance.value(0, 0), std::exp(0.7));
    EXPECT_DOUBLE_EQ(spec.signalErrorVariance.value(1, 0), 0.5 * std::exp(0.7));
    EXPECT_DOUBLE_EQ(spec.signalErrorVariance.value(1, 1), 0.25 * std::exp(0.7));

    // Shared by a signal and the second state: G at (state row, signal column).
    Handled g;
    ASSERT_EQ(
        analyse(g.handler, {"y = sv1 + sv2 + 2*e1", "@ename e1", "@evar var(e1) = exp(c(1))",
                            "@state sv1 = sv1(-1) + [var = 1]", "@state sv2 = 0.5*sv2(-1) - e1"}),
        0);
    ss_spec &shared = *g.handler.systemSpec;
    (void)shared.evaluateAt(0);
    // The signal loads E1 by 2 and SV2 loads it by -1, which gives -2 times the variance, about
    // -4.03. SV1 has its own inline error, unrelated to E1, so its covariance in the next line is
    // exactly 0.
    EXPECT_DOUBLE_EQ(shared.errorCovariance.value(1, 0), -2 * std::exp(0.7));
    EXPECT_EQ(shared.errorCovariance.value(0, 0), 0.0);
    EXPECT_DOUBLE_EQ(shared.stateErrorVariance.value(1, 1), std::exp(0.7));
    EXPECT_EQ(shared.stateErrorVariance.value(1, 0), 0.0);
    EXPECT_DOUBLE_EQ(shared.transitionMatrix.value(1, 1), 0.5);

    // A bracket term that names the error gives its variance; the state loads it by 0.5.
    Handled b;
    ASSERT_EQ(analyse(b.handler,
                      {"y = sv1 + [ename = e1, var = exp(c(1))]", "@state sv1 = sv1(-1) + 0.5*e1"}),
              0);
    ss_spec &bracket = *b.handler.systemSpec;
    (void)bracket.evaluateAt(0);
    EXPECT_DOUBLE_EQ(bracket.signalErrorVariance.value(0, 0), std::exp(0.7));
    EXPECT_DOUBLE_EQ(bracket.errorCovariance.value(0, 0), 0.5 * std::exp(0.7));
    EXPECT_DOUBLE_EQ(bracket.stateErrorVariance.value(0, 0), 0.25 * std::exp(0.7));
}

// --- Through the Kalman filter at the default prior (every state here is diffuse) ---

double filteredLogLikelihood(SSHandler &handler, const std::vector<double> &signal)
{
    // The handler must have been through a successful analyse, since its systemSpec is used
    // without a check.
    ss_spec &spec = *handler.systemSpec;
    // One column for the single signal and one row per observation, so the series can be copied in
    // as one block.
    Matrix values(1, static_cast<int>(signal.size()));
    std::copy(signal.begin(), signal.end(), values.storage());
    MatrixSignalData data(values);
    kalman_filter filter(data, spec);
    (void)spec.computeInitialConditions(1);
    // The prior is computed into the specification first, then copied into plain containers for
    // the filter. Reading initialStateMean before computeInitialConditions would not give that
    // prior.
    Vector mean(spec.stateCount);
    TriangularMatrix variance(spec.stateCount);
    for (int i = 0; i < spec.stateCount; ++i) {
        mean.storage()[i] = spec.initialStateMean.value(i);
        // Only elements with j <= i are copied, because the packed matrix stores one triangle: 15
        // numbers for the five states of the gas model.
        for (int j = 0; j <= i; ++j)
            variance.storage()[packedIndex(i, j, spec.stateCount)] =
                spec.initialStateVariance.value(i, j);
    }
    filter.initialize(mean, variance);
    return filter.logLikelihood(nullptr);
}

TEST_F(Analysis, NileThroughTheFilter)
{
    const std::vector<double> nile = readValues("nile.csv");
    // The range 1871 to 1970 has 100 annual observations, the length that nile.csv has to match.
    // The coefficients are set after this call because they live in the workfile.
    makeWorkfile(freqAnnual, "1871", "1970");
    addSeries("NILE", nile);
    // The specification takes exp of the coefficient, so the log is stored to make the variance
    // come out as 15099.
    coefs()[0] = std::log(15099.0);
    coefs()[1] = std::log(1469.1);
    Handled h;
    ASSERT_EQ(analyse(h.handler, {"@signal nile = sv1 + [var = exp(c(1))]",
                                  "@state sv1 = sv1(-1) + [var = exp(c(2))]"}),
              0);
    const double expected = -645.183551883; // the filter's figure (statsmodels, R)
    // The relative tolerance of 1e-10 allows a difference of about 6.5e-8 here.
    EXPECT_NEAR(filteredLogLikelihood(h.handler, nile), expected, 1e-10 * std::fabs(expected));
    EXPECT_EQ(errorCode(), 0);
}

TEST_F(Analysis, UkGasThroughTheFilter)
{
    std::vector<double> gas = readValues("uk_gas.csv");
    // The model is fitted to base-10 logs, so the raw figures are converted before they serve both
    // as the series and as the filter's input.
    for (double &x : gas)
        x = std::log10(x);
    // 27 years of quarters make 108 observations.
    makeWorkfile(freqQuarterly, "1960Q1", "1986Q4");
    addSeries("LGAS", gas);
    // In order, these are the log variances of the signal, the slope and the seasonal, matching
    // C(1), C(2) and C(3) in the text below.
    coefs()[0] = std::log(3.677977676e-4);
    coefs()[1] = std::log(1.733002995e-5);
    coefs()[2] = std::log(7.136943468e-4);
    Handled h;
    ASSERT_EQ(analyse(h.handler,
                      {"@signal lgas = lvl + s1 + [var = exp(c(1))]",
                       "@state lvl = lvl(-1) + slp(-1)", "@state slp = slp(-1) + [var = exp(c(2))]",
                       "@state s1 = -s1(-1) - s2(-1) - s3(-1) + [var = exp(c(3))]",
                       "@state s2 = s1(-1)", "@state s3 = s2(-1)"}),
              0);
    const double expected = 122.5464845623; // 50-digit recursion (mpmath)
    // The tolerance is looser than for the Nile data, about 1.2e-6 in absolute terms.
    EXPECT_NEAR(filteredLogLikelihood(h.handler, gas), expected, 1e-8 * std::fabs(expected));
    EXPECT_EQ(errorCode(), 0);
}

} // namespace
} // namespace zolvin
