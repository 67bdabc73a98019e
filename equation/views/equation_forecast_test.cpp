// equation_forecast_test.cpp: FORECAST and FIT of estimated equations against
// testdata/forecast_reference.txt (forecast_reference.R: R's predict.lm, the dynamic recursion
// and its S.E. by the program's rule, a conditional least-squares AR(1) fit by nls) and
// against identities that hold at the program's own estimates.
#include "equation/views/equation_forecast.h"

#include "core/objects/view_object.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/na.h"
#include "equation/equation_test_support_internal.h"
#include "equation/reference_values_test_support_internal.h"
#include "equation/views/graph_builder.h"
#include "expr/rpn_equation.h"
#include "platform/ui/ui.h"
#include "series/series.h"

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace zolvin::equation_testing {
namespace {

const std::vector<double> &referenceOf(const char *name)
{
    static const std::map<std::string, std::vector<double>> values =
        readReferenceValues("equation/testdata/forecast_reference.txt");
    const auto found = values.find(name);
    EXPECT_NE(found, values.end()) << name;
    static const std::vector<double> none;
    return found == values.end() ? none : found->second;
}

// Row r (0 = 1991) column c of the "d40" rows: year, yd, static forecast, its
// S.E., dynamic forecast, its S.E.
double d40(int r, int c)
{
    return referenceOf("d40")[static_cast<std::size_t>(r * 6 + c)];
}

void expectRelative(double value, double expected, double tolerance, const std::string &what)
{
    EXPECT_NEAR(value, expected, tolerance * std::fabs(expected)) << what;
}

// 1 when the last forecast answered a view.
int &lastView()
{
    static int made = 0;
    return made;
}

// Runs "EQ.FIT(options) arguments" or "EQ.FORECAST(...) ..." through the
// equation's command road, as the command line does; the code of the error
// it ended with (cleared), 0 when none. A view made is destroyed.
int forecast(const std::string &text)
{
    const std::size_t dot = text.find('.');
    const std::size_t blank = text.find(' ');
    std::string word =
        text.substr(dot + 1, blank == std::string::npos ? std::string::npos : blank - dot - 1);
    const std::string arguments = blank == std::string::npos ? "" : text.substr(blank + 1);
    std::array<vstring, equationOptionCount> options;
    const std::size_t open = word.find('(');
    if (open != std::string::npos) {
        std::string list = word.substr(open + 1, word.size() - open - 2);
        word = word.substr(0, open);
        std::size_t slot = 0;
        for (std::size_t comma; (comma = list.find(',')) != std::string::npos;
             list = list.substr(comma + 1))
            options[slot++] = vstring(list.substr(0, comma).c_str());
        options[slot] = vstring(list.c_str());
    }
    Equation *equation =
        asEquation(currentWorkfile()->findObject(vstring(text.substr(0, dot).c_str()), 0, false));
    EXPECT_NE(equation, nullptr) << text;
    if (!equation)
        return -1;
    int code = word == "FIT" ? 151 : 150;
    std::unique_ptr<viewObject> view(
        equation->runCommand(code, options, vstring(arguments.c_str())));
    lastView() = view ? 1 : 0;
    const int error = errorCode();
    clearError();
    return error;
}

// Annual 1961 - 2000 with D40 and its equation EQ2, estimated over 1961 -
// 1990 by the program's own least squares; the sample then 1991 - 2000.
class ForecastSession : public EquationSession {
protected:
    void SetUp() override
    {
        EquationSession::SetUp();
        installEqHandlerFactory(nullptr);
        zolvinIni().autoLabel = true;
        for (const char *line :
             {"CREATE A 1961 2000", "SERIES TT = @TREND(1960)", "SERIES X = TT/10 + @SIN(TT)",
              "SERIES YD = 1", "SMPL 1962 2000", "GENR YD = 0.5 + 0.6*YD(-1) + X + 0.3*@SIN(TT^2)",
              "SMPL 1961 1990", "EQUATION EQ2.LS YD C X YD(-1)", "SMPL 1991 2000"})
            ASSERT_EQ(run(line), 0) << line;
        graphRecorder().clear();
    }
    void TearDown() override
    {
        zolvinIni().autoLabel = false;
        graphRecorder().clear();
        EquationSession::TearDown();
    }

    static series *seriesNamed(const char *name)
    {
        return currentWorkfile()->findSeries(vstring(name), false, false);
    }
    // The value of the named series at a year.
    static double at(const char *name, int year)
    {
        series *s = seriesNamed(name);
        EXPECT_NE(s, nullptr) << name;
        return s ? s->storage()[year - 1961] : naValue;
    }
};

TEST_F(ForecastSession, StaticFitIsThePredictionOfTheRegression)
{
    setC(1, 99.0);
    ASSERT_EQ(forecast("EQ2.FIT YF YSEF"), 0);
    for (int r = 0; r < 10; ++r) {
        const int year = 1991 + r;
        expectRelative(at("YF", year), d40(r, 2), 1e-9, "yf " + std::to_string(year));
        // ysef^2 = se.fit^2 + s^2.
        expectRelative(at("YSEF", year), d40(r, 3), 1e-9, "ysef " + std::to_string(year));
        expectRelative(at("RESID", year), d40(r, 1) - d40(r, 2), 1e-7, "resid");
    }
    // Outside the forecast: the actual values (F=A), no S.E., no forecast error.
    EXPECT_EQ(at("YF", 1975), at("YD", 1975));
    EXPECT_TRUE(isNA(at("YSEF", 1975)));
    EXPECT_TRUE(isNA(at("RESID", 1975)));
    EXPECT_EQ(seriesNamed("YF")->lastHistoryLine(), "Modified: 1991 2000 // eq2.fit(f=actual) yf");
    // The coefficient elements keep the values they had.
    EXPECT_EQ(coefficientC(1), 99.0);

    ASSERT_EQ(forecast("EQ2.FIT(F=N) YF"), 0);
    EXPECT_TRUE(isNA(at("YF", 1975)));
    expectRelative(at("YF", 2000), d40(9, 2), 1e-9, "yf f=n");
    EXPECT_EQ(seriesNamed("YF")->lastHistoryLine(), "Modified: 1991 2000 // eq2.fit(f=na) yf");
}

TEST_F(ForecastSession, DynamicForecastReadsItsOwnForecasts)
{
    ASSERT_EQ(forecast("EQ2.FORECAST YFD YSED"), 0);
    for (int r = 0; r < 10; ++r) {
        const int year = 1991 + r;
        expectRelative(at("YFD", year), d40(r, 4), 1e-9, "yfd " + std::to_string(year));
        // The S.E. recursion through the lagged dependent variable (numeric lag derivatives).
        expectRelative(at("YSED", year), d40(r, 5), 1e-8, "ysed " + std::to_string(year));
    }
    EXPECT_EQ(seriesNamed("YFD")->lastHistoryLine(),
              "Modified: 1991 2000 // eq2.forecast(f=actual) yfd");
}

TEST_F(ForecastSession, EquationsWithoutLagsForecastStatically)
{
    ASSERT_EQ(run("SMPL 1961 1990"), 0);
    ASSERT_EQ(run("EQUATION EQ3.LS YD C X"), 0);
    ASSERT_EQ(run("SMPL 1991 2000"), 0);
    ASSERT_EQ(forecast("EQ3.FORECAST YF3 SE3"), 0);
    EXPECT_EQ(seriesNamed("YF3")->lastHistoryLine(),
              "Modified: 1991 2000 // eq3.fit(f=actual) yf3");
    ASSERT_EQ(forecast("EQ3.FIT YG3 SG3"), 0);
    for (int year = 1991; year <= 2000; ++year) {
        EXPECT_EQ(at("YF3", year), at("YG3", year)) << year;
        EXPECT_EQ(at("SE3", year), at("SG3", year)) << year;
    }
}

TEST_F(ForecastSession, TwoStageEquationsForecastTheirStructuralEquation)
{
    ASSERT_EQ(run("SMPL 1961 1990"), 0);
    ASSERT_EQ(run("EQUATION EQT.TSLS YD C X YD(-1) @ C X X(-1)"), 0);
    ASSERT_EQ(run("SMPL 1991 2000"), 0);
    ASSERT_EQ(forecast("EQT.FIT YT YTS"), 0);
    const double s = equationNamed("EQT")->regressionStandardError();
    for (int year = 1991; year <= 2000; ++year) {
        const double fitted = coefficientC(1) + coefficientC(2) * at("X", year) +
                              coefficientC(3) * at("YD", year - 1);
        EXPECT_NEAR(at("YT", year), fitted, 1e-12) << year;
        EXPECT_GT(at("YTS", year), s) << year;
    }
}

TEST_F(ForecastSession, EvaluationTableAndErrors)
{
    struct Case {
        const char *command;
        int error;
    };
    ASSERT_EQ(run("SMPL 1961 2000"), 0);
    ASSERT_EQ(run("SERIES Z = X"), 0);
    ASSERT_EQ(run("SERIES Y4 = YD"), 0);
    ASSERT_EQ(run("SMPL 1961 1990"), 0);
    ASSERT_EQ(run("EQUATION EQZ.LS YD C Z"), 0);
    ASSERT_EQ(run("EQUATION EQ4.LS Y4 C X Y4(-1)"), 0);
    ASSERT_EQ(run("SMPL 1991 2000"), 0);
    ASSERT_EQ(run("GENR Z = NA"), 0);
    ASSERT_EQ(run("DELETE Y4"), 0);
    const Case cases[] = {
        {"EQ2.FIT YD", errForecastNameIsDependent},
        {"EQ2.FIT", errBatchMode},
        {"EQZ.FIT ZF", errMissingData},
        {"EQ4.FORECAST Y4F", errNotDefined},
    };
    for (const Case &c : cases)
        EXPECT_EQ(forecast(c.command), c.error) << c.command;
    // The forecast named as the dependent variable leaves it as it was.
    expectRelative(at("YD", 2000), d40(9, 1), 1e-15, "yd");
}

TEST_F(ForecastSession, AutoregressiveDisturbancesAreForecast)
{
    for (const char *line :
         {"SMPL 1961 2000", "SERIES U = 0", "SMPL 1962 2000", "GENR U = 0.7*U(-1) + 0.3*@SIN(TT^2)",
          "SMPL 1961 2000", "SERIES Y3 = 1 + 0.5*X + U", "SMPL 1961 1990",
          "EQUATION EQA.LS Y3 C X AR(1)", "SMPL 1991 2000"})
        ASSERT_EQ(run(line), 0) << line;
    ASSERT_EQ(forecast("EQA.FORECAST Y3F Y3SE"), 0);
    const double b1 = coefficientC(1);
    const double b2 = coefficientC(2);
    const double phi = coefficientC(3);
    const double last = at("Y3", 1990) - b1 - b2 * at("X", 1990);
    const std::vector<double> &ar1 = referenceOf("ar1");
    for (int h = 1; h <= 10; ++h) {
        const int year = 1990 + h;
        const double structural = b1 + b2 * at("X", year);
        EXPECT_NEAR(at("Y3F", year) - structural, std::pow(phi, h) * last, 1e-12) << year;
        // The conditional least-squares fit and its forecasts (1e-6).
        EXPECT_NEAR(at("Y3F", year), ar1[static_cast<std::size_t>((h - 1) * 4 + 2)], 1e-6);
        EXPECT_GT(at("Y3SE", year), 0.0);
    }
    // Static: each period's disturbance is phi times the actual residual before.
    ASSERT_EQ(forecast("EQA.FIT Y3S"), 0);
    for (int year = 1991; year <= 2000; ++year) {
        const double before = at("Y3", year - 1) - b1 - b2 * at("X", year - 1);
        EXPECT_NEAR(at("Y3S", year) - b1 - b2 * at("X", year), phi * before, 1e-12) << year;
    }
    // A formula with the terms, prepared for the sample as a model prepares it.
    RPNequation formula;
    ASSERT_TRUE(
        formula.compile(vstring("Y3 = C(1) + C(2)*X + [AR(1)=C(3)]"),
                        compileHasLeftSide | compileNormalise | compileWithCoefficientList));
    ASSERT_TRUE(formula.bindData());
    EXPECT_NEAR(evaluateRpnAt(formula, 1991 - 1961), b1 + b2 * at("X", 1991), 1e-12);
    ASSERT_TRUE(formula.computeArmaBackcast(*currentWorkfile()->currentSample(), 1));
    for (int year = 1991; year <= 2000; ++year)
        EXPECT_NEAR(evaluateRpnAt(formula, year - 1961), at("Y3F", year), 1e-12) << year;
    EXPECT_TRUE(isNA(evaluateRpnAt(formula, 1985 - 1961)));
    // The same estimates given as a formula (an untitled equation): the same
    // forecasts; its S.E. leaves coefficient uncertainty out, s sqrt(1 + phi^2 +
    // ... + phi^(2h)).
    const double s = equationNamed("EQA")->regressionStandardError();
    Equation formulaEquation;
    formulaEquation.specification = vstring("Y3 = C(1) + C(2)*X + [AR(1)=C(3)]");
    formulaEquation.sampleText = vstring("1961 1990");
    formulaEquation.dependentText = vstring("Y3");
    formulaEquation.coefficientNames = vstring("C(1) C(2) C(3) ");
    formulaEquation.setEstimationEquation(nullptr);
    formulaEquation.setForecastingEquation(nullptr);
    EqEstimates &results = acceptedResults(formulaEquation, 3, 3);
    results.values() = {b1, b2, phi};
    results.statistics->setValue(statRegressionSe, s);
    const std::array<vstring, equationOptionCount> none;
    EXPECT_EQ(runEquationForecast(formulaEquation, 150, none, vstring("Y3E Y3EE")), nullptr);
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    EXPECT_EQ(platform::statusText(), "Standard Errors do not correct for coefficient uncertainty");
    double sum = 0.0;
    for (int h = 1; h <= 10; ++h) {
        const int year = 1990 + h;
        sum += std::pow(phi, 2 * (h - 1));
        EXPECT_NEAR(at("Y3E", year), at("Y3F", year), 1e-12) << year;
        EXPECT_NEAR(at("Y3EE", year), s * std::sqrt(sum), 1e-12) << year;
    }
    EXPECT_EQ(seriesNamed("Y3E")->lastHistoryLine(),
              "Modified: 1991 2000 // forecast(f=actual) y3e");
    // S ignores the terms.
    ASSERT_EQ(forecast("EQA.FORECAST(S) Y3N"), 0);
    EXPECT_NEAR(at("Y3N", 1995), b1 + b2 * at("X", 1995), 1e-12);
    EXPECT_EQ(seriesNamed("Y3N")->lastHistoryLine(),
              "Modified: 1991 2000 // eqa.forecast(f=actual,s) y3n");
}

// Without coefficient uncertainty (an explicit formula, a PDL term) the S.E. is s.
TEST_F(ForecastSession, FormulasAndPdlTermsLeaveCoefficientUncertaintyOut)
{
    ASSERT_EQ(run("SMPL 1961 1990"), 0);
    ASSERT_EQ(run("EQUATION EQF.LS YD = C(1) + C(2)*X"), 0);
    ASSERT_EQ(run("EQUATION EQP.LS YD C PDL(X,2,1)"), 0);
    ASSERT_EQ(run("SMPL 1991 2000"), 0);
    for (const char *name : {"EQF", "EQP"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(forecast(std::string(name) + ".FIT F1 S1"), 0);
        EXPECT_EQ(platform::statusText(),
                  "Standard Errors do not correct for coefficient uncertainty");
        const double s = equationNamed(name)->regressionStandardError();
        for (int year = 1991; year <= 2000; ++year)
            EXPECT_NEAR(at("S1", year), s, 1e-14 * s) << year;
    }
}

// MA(1): the first period's disturbance is theta times the last innovation,
// later ones 0; the disturbance variance s^2, then s^2 (1 + theta^2).
TEST_F(ForecastSession, MovingAverageDisturbancesAreForecast)
{
    for (const char *line :
         {"SMPL 1961 2000", "SERIES E = 0.3*@SIN(TT^2)", "SERIES YM = 1 + 0.5*X + E + 0.6*E(-1)",
          "SMPL 1962 1990", "EQUATION EQM.LS YM C X MA(1)", "SMPL 1991 2000"})
        ASSERT_EQ(run(line), 0) << line;
    const double last = at("RESID", 1990); // the estimation's innovations
    ASSERT_EQ(forecast("EQM.FORECAST YMF YMSE"), 0);
    const double b1 = coefficientC(1);
    const double b2 = coefficientC(2);
    const double theta = coefficientC(3);
    EXPECT_NEAR(at("YMF", 1991) - b1 - b2 * at("X", 1991), theta * last, 1e-10);
    for (int year = 1992; year <= 2000; ++year)
        EXPECT_NEAR(at("YMF", year), b1 + b2 * at("X", year), 1e-12) << year;
    // The disturbance part alone bounds the S.E. from below; S ignores the terms.
    ASSERT_EQ(forecast("EQM.FORECAST(S) YMS YMSS"), 0);
    const double s2 = std::pow(equationNamed("EQM")->regressionStandardError(), 2);
    EXPECT_GT(at("YMSE", 1991), std::sqrt(s2));
    EXPECT_GT(at("YMSE", 1995), std::sqrt(s2 * (1 + theta * theta)));
    EXPECT_NEAR(at("YMS", 1991), b1 + b2 * at("X", 1991), 1e-12);
}

TEST_F(ForecastSession, LogarithmicLeftSide)
{
    ASSERT_EQ(run("SMPL 1961 1990"), 0);
    ASSERT_EQ(run("EQUATION EQL.LS LOG(YD) C X"), 0);
    ASSERT_EQ(run("SMPL 1991 2000"), 0);
    ASSERT_EQ(forecast("EQL.FORECAST YL SEL"), 0);
    ASSERT_EQ(forecast("EQL.FORECAST(D) YLD SELD"), 0);
    const double b1 = coefficientC(1);
    const double b2 = coefficientC(2);
    for (int year = 1991; year <= 2000; ++year) {
        const double index = b1 + b2 * at("X", year);
        EXPECT_NEAR(at("YL", year), std::exp(index), 1e-12 * std::exp(index)) << year;
        EXPECT_NEAR(at("YLD", year), index, 1e-12) << year;
        // The level's S.E. is the log's divided by d log(y)/dy = 1/y.
        expectRelative(at("SEL", year), at("SELD", year) * at("YL", year), 1e-4, "sel");
    }
    // With D the actual values compared are log(yd).
    EXPECT_NEAR(at("RESID", 1995), std::log(at("YD", 1995)) - at("YLD", 1995), 1e-12);
}

TEST_F(ForecastSession, GraphBandsReadTheForecastsOwnStandardErrors)
{
    ASSERT_EQ(forecast("EQ2.FIT YF YSEF"), 0);
    // A user's series named SE is no part of the bands.
    ASSERT_EQ(run("SERIES SE = 1000"), 0);
    ASSERT_EQ(forecast("EQ2.FIT(G) YG"), 0);
    ASSERT_EQ(graphRecorder().graphs().size(), 1u);
    const RecordedGraph &graph = graphRecorder().graphs()[0];
    ASSERT_EQ(graph.values.size(), 3u);
    EXPECT_EQ(graph.first, 1991 - 1961);
    for (int r = 0; r < 10; ++r) {
        const double yf = graph.values[0][r];
        EXPECT_EQ(yf, at("YF", 1991 + r));
        EXPECT_NEAR(graph.values[1][r], yf + 2 * at("YSEF", 1991 + r), 1e-12);
        EXPECT_NEAR(graph.values[2][r], yf - 2 * at("YSEF", 1991 + r), 1e-12);
    }
    EXPECT_EQ(at("SE", 1995), 1000.0);
    EXPECT_TRUE(graph.texts.empty());

    // With E the evaluation goes into a text box of 12 rows, 13 when the sample was adjusted.
    const std::pair<const char *, int> samples[] = {{"SMPL 1991 2000", 12}, {"SMPL 1961 2000", 13}};
    for (const auto &[smpl, rows] : samples) {
        ASSERT_EQ(run(smpl), 0);
        graphRecorder().clear();
        ASSERT_EQ(forecast("EQ2.FIT(G,E) YF"), 0);
        EXPECT_EQ(lastView(), 0); // no table after the graph
        ASSERT_EQ(graphRecorder().graphs().size(), 1u);
        const RecordedGraph &boxed = graphRecorder().graphs()[0];
        ASSERT_EQ(boxed.texts.size(), 1u) << smpl;
        const std::string text(boxed.texts[0].text.view());
        int lines = 1;
        for (std::size_t pos = text.find("\r\n"); pos != std::string::npos;
             pos = text.find("\r\n", pos + 2))
            ++lines;
        EXPECT_EQ(lines, rows) << smpl;
        EXPECT_NE(text.find("Mean Abs. Percent Error \t"), std::string::npos) << text;
        EXPECT_EQ(boxed.texts[0].x, 4 * 7200 + 1800);
        EXPECT_EQ(boxed.options, (std::vector<std::pair<int, int>>{{14, 0}}));
    }
}

TEST_F(ForecastSession, BandsOfALogLeftSideAreMappedBack)
{
    ASSERT_EQ(run("SMPL 1961 1990"), 0);
    ASSERT_EQ(run("EQUATION EQL.LS LOG(YD) C X"), 0);
    ASSERT_EQ(run("SMPL 1991 2000"), 0);
    ASSERT_EQ(forecast("EQL.FORECAST(D) YLD SELD"), 0);
    ASSERT_EQ(forecast("EQL.FORECAST(G) YL SEL"), 0);
    ASSERT_EQ(graphRecorder().graphs().size(), 1u);
    const RecordedGraph &graph = graphRecorder().graphs()[0];
    ASSERT_EQ(graph.values.size(), 3u);
    // The bands of log(y) +- 2 se mapped back to y.
    for (int r = 0; r < 10; ++r) {
        const double log = at("YLD", 1991 + r);
        const double se = at("SELD", 1991 + r);
        EXPECT_NEAR(graph.values[1][r], std::exp(log + 2 * se), 1e-9 * std::exp(log + 2 * se));
        EXPECT_NEAR(graph.values[2][r], std::exp(log - 2 * se), 1e-9 * std::exp(log - 2 * se));
    }
}

TEST_F(ForecastSession, BinaryIndexAndProbability)
{
    ASSERT_EQ(run("SMPL 1961 2000"), 0);
    ASSERT_EQ(run("SERIES YB = @SIN(TT^2) > 0"), 0);
    ASSERT_EQ(run("EQUATION EQB.BINARY(D=L) YB C X"), 0);
    ASSERT_EQ(run("SMPL 1991 2000"), 0);
    ASSERT_EQ(forecast("EQB.FORECAST(I) P SEP"), 0);
    EXPECT_EQ(platform::statusText(), "Forecast SE is not available with this specification");
    EXPECT_EQ(seriesNamed("SEP"), nullptr);
    ASSERT_EQ(forecast("EQB.FORECAST PB"), 0);
    const double b1 = coefficientC(1);
    const double b2 = coefficientC(2);
    for (int year = 1991; year <= 2000; ++year) {
        const double index = b1 + b2 * at("X", year);
        EXPECT_NEAR(at("P", year), index, 1e-12) << year;
        EXPECT_NEAR(at("PB", year), 1.0 / (1.0 + std::exp(-index)), 1e-12) << year;
    }
    EXPECT_EQ(seriesNamed("P")->lastHistoryLine(), "Modified: 1991 2000 // eqb.fit(f=actual,i) p");
}

// Ordered equations have no forecast (the harness engine "estimates" one).
TEST_F(EquationSession, OrderedEquationsAreRefused)
{
    ASSERT_EQ(run("SERIES Y = @TREND"), 0);
    ASSERT_EQ(run("SERIES X = @TREND^2"), 0);
    ASSERT_EQ(run("EQUATION EQO.ORDERED Y C X"), 0);
    EXPECT_EQ(forecast("EQO.FORECAST YF"), errForecastOrderedModel);
    EXPECT_EQ(currentWorkfile()->findObject(vstring("YF"), 0, false), nullptr);
}

} // namespace
} // namespace zolvin::equation_testing
