// sys_handler_test.cpp: the set-up of systems: names, coefficients and instruments, the refusals of
// set-up, equation and system samples, and the stacked instruments.
#include "system/sys_handler.h"

#include "core/dates/sample.h"
#include "equation/equation_services.h"
#include "expr/testing/expr_test_fixture.h"
#include "series/coef_list.h"
#include "series/series_list.h"
#include "system/system_codes.h"
#include "system/system_object.h"

#include <memory>
#include <sstream>
#include <string>

namespace zolvin {
namespace {

// Annual 1960-2000, with series that hold a value at every observation.
class SystemSetUp : public expr_testing::ExprTest {
protected:
    // The services go in after the base set-up and come out before the base tear-down, so they
    // exist only while the fixture does. The workfile has 41 annual observations, and index 0 is
    // 1960.
    void SetUp() override
    {
        ExprTest::SetUp();
        installEquationServices();
        makeWorkfile(freqAnnual, "1960", "2000");
        // The second character of the name shifts the level: '1' is code 49, so X1, Y1 and Z1 all
        // sit 0.49 above the common trend, and Z, whose second character is the terminator, sits
        // on it. Series that share a digit hold equal numbers, so these tests compare names,
        // counts and samples, not estimates.
        for (const char *name : {"X1", "X2", "Y1", "Y2", "Z", "Z1", "Z2", "Z3"})
            addSeriesOf(name, [name](int obs) { return 1.0 + obs * 0.5 + name[1] * 0.01; });
    }
    void TearDown() override
    {
        uninstallEquationServices();
        ExprTest::TearDown();
    }

    // A system (not in the workfile) of the lines, estimated by the method.
    static std::unique_ptr<System> systemOf(const std::string &text, int method)
    {
        auto system = std::make_unique<System>(1, nullptr);
        std::istringstream lines(text);
        // Splitting with getline means that an empty text appends no line at all, and that a
        // newline at the end adds no blank last line.
        for (std::string line; std::getline(lines, line);)
            system->appendLine(line);
        // The method has to be in place before a SysHandler is built, because the constructor
        // already runs the set-up that depends on it.
        system->method = method;
        return system;
    }
    // Sets the series' observations from..to (years) to NA.
    void setNA(const char *name, int from, int to)
    {
        // The cast gives null for a missing name and also for an object of another type. The
        // assertion then leaves this helper only; the calling test records the failure and runs
        // on.
        auto *s = dynamic_cast<series *>(wf->findObject(vstring(name), 0, false));
        ASSERT_NE(s, nullptr) << name;
        // Both end years are included, and the offset from 1960 is the storage index: 1991 to 2000
        // writes indices 31 to 40.
        for (int year = from; year <= to; ++year)
            s->storage()[year - 1960] = naValue;
    }
    // A group of the workfile of the members.
    void addGroup(const char *name, const char *members)
    {
        auto *group = new series_list();
        group->addNameList(vstring(members), false, false, 0, false, false);
        ASSERT_TRUE(group->rename(vstring(name), true, true)) << errorCode();
    }
    // The count in brackets reveals holes that the two end years hide: "1962-2000 (38)" spans 39
    // years, so one inside is missing. An empty sample is answered first, before its first and
    // last observation are asked for.
    static std::string years(const sample &s)
    {
        if (s.included() == 0)
            return "empty";
        return std::to_string(1960 + s.first()) + "-" + std::to_string(1960 + s.last()) + " (" +
               std::to_string(s.included()) + ")";
    }
    // A null list reads "none", which keeps it apart from a list without members. Expected texts
    // end in a blank because a blank follows each name.
    static std::string members(const series_list *list)
    {
        return list ? std::string(list->getNamesText(true, false).view()) : "none";
    }
};

// Equation 1 has no list of its own and falls back on the INST line, while equation 2 brings a
// list after "@".
TEST_F(SystemSetUp, NamesCoefficientsAndInstruments)
{
    const std::unique_ptr<System> system = systemOf("inst z1 z2\n"
                                                    "y1 = c(1) + c(2)*x1\n"
                                                    "y2 = c(3) + c(4)*y1 + c(5)*x2 @ z1 z3 x2",
                                                    systemMethodTsls);
    SysHandler handler(*system);
    ASSERT_FALSE(errorPending()) << errorCode() << " " << errorDetail().text();
    EXPECT_EQ(handler.results.equationNames, "Equation(1) Equation(2) ");
    EXPECT_EQ(handler.results.equationCount, 2);
    EXPECT_EQ(std::string(handler.coefficients()->getNamesText(true, false).view()),
              "C(1) C(2) C(3) C(4) C(5) ");
    EXPECT_EQ(handler.results.coefficientCount, 5);
    EXPECT_FALSE(handler.hasCrossEquationCoefficients());
    EXPECT_TRUE(handler.usesInstruments());
    // C joins each list that lacks it, and its text.
    EXPECT_EQ(handler.instrumentCount(0), 3);
    // The list after "@" replaces the INST list instead of extending it: Z2 is absent, and Z1, Z3
    // and X2 plus C make four.
    EXPECT_EQ(handler.instrumentCount(1), 4);
    EXPECT_EQ(members(&handler.instrumentList(0)), "Z1 Z2 C ");
    EXPECT_EQ(members(&handler.instrumentList(1)), "Z1 Z3 X2 C ");
    EXPECT_EQ(handler.instrumentText(0), "Z1 Z2 C");
    EXPECT_EQ(handler.instrumentText(1), "Z1 Z3 X2 C");
    // The total adds the lists up, 3 + 4, so Z1 and C, which are in both, count twice.
    EXPECT_EQ(handler.results.instrumentTotal, 7);
    // A second set-up of the same system names the equations the same way.
    SysHandler again(*system);
    EXPECT_EQ(again.results.equationNames, "Equation(1) Equation(2) ");
    EXPECT_EQ(again.results.coefficientCount, 5);
}

// C(1) stands in both equations, which makes it a cross-equation coefficient, and the first list
// names C itself.
TEST_F(SystemSetUp, SharedCoefficientsAndAnInstrumentListWithC)
{
    const std::unique_ptr<System> system =
        systemOf("y1 = c(1) + c(2)*x1 @ c z1\ny2 = c(1) + c(3)*x2 @ z2", systemMethodThreeStage);
    SysHandler handler(*system);
    ASSERT_FALSE(errorPending()) << errorCode();
    EXPECT_TRUE(handler.hasCrossEquationCoefficients());
    // A shared coefficient is counted once: C(1), C(2) and C(3), not the four places where they
    // are used.
    EXPECT_EQ(handler.results.coefficientCount, 3);
    EXPECT_EQ(handler.instrumentCount(0), 2); // C given: not added again
    EXPECT_EQ(handler.instrumentCount(1), 2);
}

// Sizes well above those of the other tests, to show that neither the equations nor the
// instruments meet a small fixed limit.
TEST_F(SystemSetUp, ManyEquationsAndInstruments)
{
    std::string text = "inst";
    for (int i = 1; i <= 40; ++i) {
        // Each W series is a straight line in the observation number, so the 40 are collinear with
        // one another and the constant. The count of 41 below therefore also shows that set-up
        // keeps collinear instruments; they leave a list later, through removeInstrument.
        addSeriesOf(("W" + std::to_string(i)).c_str(), [i](int obs) { return obs * i + 1.0; });
        text += " w" + std::to_string(i);
    }
    text += "\n";
    // Equation e uses coefficients 2e+1 and 2e+2, so none is shared: the last, e = 11, has C(23)
    // and C(24), which gives the total of 24.
    for (int e = 0; e < 12; ++e)
        text +=
            "y1 = c(" + std::to_string(2 * e + 1) + ") + c(" + std::to_string(2 * e + 2) + ")*x1\n";
    const std::unique_ptr<System> system = systemOf(text, systemMethodGmmEstimation);
    SysHandler handler(*system);
    ASSERT_FALSE(errorPending()) << errorCode();
    EXPECT_EQ(handler.equationCount(), 12);
    EXPECT_EQ(handler.results.coefficientCount, 24);
    EXPECT_EQ(handler.instrumentCount(11), 41);
    EXPECT_EQ(handler.results.instrumentTotal, 12 * 41);
}

TEST_F(SystemSetUp, RefusedSpecifications)
{
    // Builds one bracket with 25 AR terms, from ar(1)=c(3) to ar(25)=c(27), for the case that has
    // too many of them.
    std::string ars = "y1 = c(1) + c(2)*x1 + [";
    for (int lag = 1; lag <= 25; ++lag)
        ars += (lag > 1 ? "," : "") + std::string("ar(") + std::to_string(lag) + ")=c(" +
               std::to_string(lag + 2) + ")";
    ars += "]";
    const struct {
        std::string text;
        int method;
        int code;
        // An empty subject means that the subject is not compared.
        const char *subject;
        // Compared only for errInvalidSystemEquation. There an empty text is a real expectation:
        // an equation with C(4) on its left is refused without the remark about identities.
        const char *detail;
    } cases[] = {
        {"y1 = 3", systemMethodLeastSquares, errInvalidSystemEquation, "\"Y1 = 3\"",
         ", identities not allowed"},
        {"y1 = c(1) + c(2)*x1\nc(4) = c(1) + c(3)", systemMethodLeastSquares,
         errInvalidSystemEquation, "\"C(4) = C(1) + C(3)\"", ""},
        {"", systemMethodLeastSquares, errNoEquations, "", ""},
        {"' only a comment\ninst z1", systemMethodTsls, errNoEquations, "", ""},
        {":eq1", systemMethodLeastSquares, errSyntax, "", ""},
        {"y1 = c(1) + c(2)*x1 + [ma(1)=c(3)]", systemMethodLeastSquares, errArmaNotInSystems, "",
         ""},
        {"y1 = c(1) + c(2)*x1 + [ar(1)=c(3),sar(4)=c(4)]", systemMethodLeastSquares,
         errArmaNotInSystems, "", ""},
        {ars, systemMethodLeastSquares, errTooManyArmaTerms, "", ""},
        {"y1 = c(1) + c(2)*x1", systemMethodTsls, errNoInstrumentList, "", ""},
        {"inst nosuch\ny1 = c(1) + c(2)*x1", systemMethodTsls, errNotDefined, "NOSUCH", ""},
    };
    for (const auto &c : cases) {
        const std::unique_ptr<System> system = systemOf(c.text, c.method);
        {
            // The handler dies at the end of this block, before the error is read, so the checks
            // also show that releasing a failed set-up keeps its error.
            SysHandler handler(*system);
        }
        EXPECT_EQ(errorCode(), c.code) << c.text;
        if (*c.subject) {
            EXPECT_EQ(errorSubject(), c.subject) << c.text;
        }
        if (c.code == errInvalidSystemEquation) {
            EXPECT_EQ(errorDetail(), c.detail) << c.text;
        }
        // Errors stay pending until cleared; without this the next case would start with the error
        // of this one.
        clearError();
    }
}

// Y1 is left with 1961-1990 and Y2 with 1965-1995. Least squares and SUR take the union of the
// two, 35 years, and let each equation keep its own; FIML takes the intersection, 26 years, for
// the system and both equations, which makes it balanced.
TEST_F(SystemSetUp, EquationsOverDifferentSpans)
{
    setNA("Y1", 1960, 1960);
    setNA("Y1", 1991, 2000);
    setNA("Y2", 1960, 1964);
    setNA("Y2", 1996, 2000);
    const char *text = "y1 = c(1) + c(2)*x1\ny2 = c(3) + c(4)*x2";
    const struct {
        int method;
        const char *system;
        bool balanced;
        const char *first;
        const char *second;
    } cases[] = {
        {systemMethodLeastSquares, "1961-1995 (35)", false, "1961-1990 (30)", "1965-1995 (31)"},
        {systemMethodSur, "1961-1995 (35)", false, "1961-1990 (30)", "1965-1995 (31)"},
        {systemMethodFiml, "1965-1990 (26)", true, "1965-1990 (26)", "1965-1990 (26)"},
    };
    for (const auto &c : cases) {
        const std::unique_ptr<System> system = systemOf(text, c.method);
        SysHandler handler(*system);
        ASSERT_FALSE(errorPending()) << errorCode();
        EXPECT_EQ(years(handler.estimationSample()), c.system) << c.method;
        EXPECT_EQ(handler.isBalanced(), c.balanced) << c.method;
        EXPECT_EQ(handler.results.balanced, c.balanced ? 1 : 0) << c.method;
        EXPECT_EQ(years(handler.equationSample(0)), c.first) << c.method;
        EXPECT_EQ(years(handler.equationSample(1)), c.second) << c.method;
    }
}

// An NA costs an observation only in the equation that uses the series. X1 is a regressor of the
// first equation and Z3 an instrument of the second, so an instrument's NA counts like a
// regressor's.
TEST_F(SystemSetUp, MissingValuesLeaveOnlyTheirEquation)
{
    setNA("X1", 1970, 1970);
    setNA("Z3", 1975, 1975);
    const std::unique_ptr<System> system =
        systemOf("y1 = c(1) + c(2)*x1 @ z1\ny2 = c(3) + c(4)*x2 @ z3", systemMethodTsls);
    SysHandler handler(*system);
    ASSERT_FALSE(errorPending()) << errorCode();
    const sample &first = handler.equationSample(0);
    const sample &second = handler.equationSample(1);
    EXPECT_FALSE(first.isIncluded(1970 - 1960));
    EXPECT_TRUE(first.isIncluded(1975 - 1960));
    EXPECT_TRUE(second.isIncluded(1970 - 1960));
    EXPECT_FALSE(second.isIncluded(1975 - 1960));
    // Each year is still held by at least one equation, so the system sample keeps all 41 although
    // both equations have 40.
    EXPECT_EQ(years(handler.estimationSample()), "1960-2000 (41)");
    EXPECT_FALSE(handler.isBalanced());
    // A lagged regressor drops the first two observations of its equation
    // only, and 1972, where X1(-2) reads the missing 1970.
    const std::unique_ptr<System> lagged =
        systemOf("y1 = c(1) + c(2)*x1(-2)\ny2 = c(3) + c(4)*x2", systemMethodLeastSquares);
    SysHandler laggedHandler(*lagged);
    ASSERT_FALSE(errorPending()) << errorCode();
    // From 1962 to 2000 there are 39 years, and the loss of 1972 leaves 38.
    EXPECT_EQ(years(laggedHandler.equationSample(0)), "1962-2000 (38)");
    EXPECT_EQ(years(laggedHandler.equationSample(1)), "1960-2000 (41)");
    // An equation left with nothing.
    setNA("Y2", 1960, 2000);
    const std::unique_ptr<System> empty =
        systemOf("y1 = c(1) + c(2)*x1\ny2 = c(3) + c(4)*x2", systemMethodLeastSquares);
    {
        SysHandler emptyHandler(*empty);
    }
    EXPECT_EQ(errorCode(), errNoValidObservations);
    // The equation is quoted in its normalised, upper-case form, not as it was typed.
    EXPECT_EQ(errorDetail(), "in equation \"Y2 = C(3) + C(4)*X2\"");
    clearError();
}

TEST_F(SystemSetUp, ArTermsWidenTheSystemSampleBeforeItsStart)
{
    const std::unique_ptr<System> system = systemOf(
        "y1 = c(1) + c(2)*x1 + [ar(1)=c(5)]\ny2 = c(3) + c(4)*x2", systemMethodLeastSquares);
    // Set before the handler is built, since set-up reads the sample text in the constructor.
    system->sampleText = command(vstring("1962 1990"));
    SysHandler handler(*system);
    ASSERT_FALSE(errorPending()) << errorCode();
    EXPECT_TRUE(handler.hasAR());
    EXPECT_EQ(years(handler.equationSample(0)), "1962-1990 (29)");
    // AR(1) needs the residual of the year before, so 1961 joins the lagged sample, while the
    // equation's own sample still starts in 1962.
    EXPECT_EQ(years(handler.laggedEquationSample(0)), "1961-1990 (30)");
    EXPECT_EQ(years(handler.laggedEquationSample(1)), "1962-1990 (29)");
    // The system sample covers the widened samples, hence 30 years, but its text below remains the
    // one the user gave.
    EXPECT_EQ(years(handler.estimationSample()), "1961-1990 (30)");
    EXPECT_EQ(handler.estimationSample().text(), "1962 1990");
    // The AR coefficient follows the structural ones.
    EXPECT_EQ(std::string(handler.coefficients()->getNamesText(true, false).view()),
              "C(1) C(2) C(3) C(4) C(5) ");
    EXPECT_EQ(handler.structuralCoefficientCount(), 4);
}

// Each entry supplies one instrument per equation. A bracketed entry lists them in equation order,
// "*" repeats the one before it, and a group supplies its members in order.
TEST_F(SystemSetUp, StackedInstruments)
{
    // G2 has one member for each of the two equations and is accepted; G3 has one too many and is
    // refused.
    addGroup("G2", "Z1 Z2");
    addGroup("G3", "Z1 Z2 Z");
    const char *pair = "y1 = c(1) + c(2)*x1\ny2 = c(3) + c(4)*x2\n@stackinst ";
    const struct {
        // The entry is appended to the pair of equations. Three items for two equations give the
        // count error, but four give errTooManyArguments, and a group with a lag is refused like a
        // plain series.
        std::string text;
        int method;
        int code;
        const char *first;
        const char *second;
    } cases[] = {
        {std::string(pair) + "(z1, z2)", systemMethodTsls, 0, "Z1 ", "Z2 "},
        {std::string(pair) + "(z, *)", systemMethodTsls, 0, "Z ", "Z "},
        {std::string(pair) + "(z1, z2) (z, *)", systemMethodThreeStage, 0, "Z1 Z ", "Z2 Z "},
        {std::string(pair) + "g2", systemMethodTsls, 0, "Z1 ", "Z2 "},
        {std::string(pair) + "(z1)", systemMethodTsls, errStackedInstrumentCount, "", ""},
        {std::string(pair) + "(z1, z2, z)", systemMethodTsls, errStackedInstrumentCount, "", ""},
        {std::string(pair) + "(z1, , z)", systemMethodTsls, errStackedInstrumentCount, "", ""},
        {std::string(pair) + "(z1, z2, z, z3)", systemMethodTsls, errTooManyArguments, "", ""},
        {std::string(pair) + "g3", systemMethodTsls, errStackedInstrumentCount, "", ""},
        {std::string(pair) + "g2(1)", systemMethodTsls, errNotStackedGroup, "", ""},
        {std::string(pair) + "z1", systemMethodTsls, errNotStackedGroup, "", ""},
        {std::string(pair) + "nosuch", systemMethodTsls, errNotDefined, "", ""},
        {std::string(pair) + "(z1, z2)", systemMethodGmmEstimation, errStackedInstrumentsInGmm, "",
         ""},
        {"y1 = c(1) + c(2)*x1\n@stackinst (z, *)", systemMethodTsls, errStackedInstrumentCount, "",
         ""},
    };
    for (const auto &c : cases) {
        const std::unique_ptr<System> system = systemOf(c.text, c.method);
        SysHandler handler(*system);
        EXPECT_EQ(errorCode(), c.code) << c.text;
        // After a refusal there are no lists worth comparing, so the error is cleared and the next
        // case begins.
        if (c.code != 0) {
            clearError();
            continue;
        }
        EXPECT_EQ(members(handler.stackedInstruments(0)), c.first) << c.text;
        EXPECT_EQ(members(handler.stackedInstruments(1)), c.second) << c.text;
        // The stacked members come first in the equation's list, then C.
        EXPECT_EQ(members(&handler.instrumentList(0)), std::string(c.first) + "C ") << c.text;
    }
    // The offending token is the detail.
    const std::unique_ptr<System> system = systemOf(std::string(pair) + "(z1)", systemMethodTsls);
    {
        SysHandler handler(*system);
    }
    // The detail is the whole entry in upper case, brackets included.
    EXPECT_EQ(errorDetail(), "(Z1)");
    clearError();
}

} // namespace
} // namespace zolvin
