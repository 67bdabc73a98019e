// model_variables_test.cpp: model variables: the names of their series kinds, equations compiled
// against the variable list, reading through proxies, and the binding of a solve's inputs and
// outputs with the references every path gives back.
#include "model/model_variables.h"

#include "core/dates/sample.h"
#include "core/objects/object_label.h"
#include "core/objects/type_codes.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "expr/rpn_equation.h"
#include "expr/testing/expr_test_fixture.h"
#include "model/equation_set/rpn_array.h"
#include "model/model_variable_context.h"
#include "series/series_cast.h"
#include "series/var_list.h"
#include "workfile/store/workfile.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// A model as its variables see it, every answer a field the test sets.
class FakeModel : public ModelVariableContext {
public:
    vstring activeScenarioAlias() const override { return active; }
    vstring activeScenarioName() const override { return activeName; }
    bool hasAlternateScenario() const override { return hasAlternate; }
    vstring alternateScenarioAlias() const override { return alternate; }
    vstring alternateScenarioName() const override { return alternateName; }
    bool isFirstScenario(int row) const override
    {
        return (row == 0 ? active : alternate).isEmpty();
    }
    bool isStochastic() const override { return stochastic; }
    bool tracksMean(int row) const override { return mean[row]; }
    bool tracksStandardDeviation(int row) const override { return deviation[row]; }
    bool tracksBounds(int row) const override { return bounds[row]; }
    bool initExcludedFromActuals() const override { return initFromActuals; }
    workfile *bindingWorkfile() const override { return currentWorkfile(); }

    vstring active = "_1";
    vstring activeName = "Scenario 1";
    bool hasAlternate = true;
    vstring alternate = "_0";
    vstring alternateName = "Baseline";
    bool stochastic = false;
    std::array<bool, 3> mean{true, false, false};
    std::array<bool, 3> deviation{false, false, false};
    std::array<bool, 3> bounds{false, false, false};
    bool initFromActuals = false;
};

// The equation of an endogenous variable.
class FakeLink : public ModelEquationLink {
public:
    bool isTracked() const override { return tracked; }
    int number() const override { return 3; }
    const sample *exclusionSample(int row) const override { return exclusion[row]; }

    bool tracked = true;
    std::array<const sample *, 2> exclusion{nullptr, nullptr};
};

class ModelVariablesTest : public expr_testing::ExprTest {
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        makeWorkfile(freqAnnual, "1980", "1989");
    }
    void TearDown() override
    {
        list.reset();
        ExprTest::TearDown();
    }
    // A listed variable of the kind.
    ModSeries *variable(const char *name, int kind)
    {
        if (!list)
            list = std::make_unique<ModSerList>(&model);
        auto *made = dynamic_cast<ModSeries *>(list->createByName(vstring(name)));
        const bool listed = made && list->addObject(made, false);
        EXPECT_TRUE(listed) << name;
        if (listed)
            made->setVariableKind(kind);
        return made;
    }
    series *workfileSeries(const char *name) const
    {
        return dynamic_cast<series *>(wf->findObject(vstring(name), typeSeries, false));
    }
    // The code of the pending error and its subject; cleared.
    std::pair<int, std::string> takeError()
    {
        std::pair<int, std::string> taken{errorCode(), errorSubject().toStdString()};
        clearError();
        return taken;
    }

    FakeModel model;
    FakeLink link;
    std::unique_ptr<ModSerList> list;
};

// ---- Names of the series kinds ------------------------------------------------------------------

TEST_F(ModelVariablesTest, SeriesNamesFollowScenarioAliasesKindsAndOverrides)
{
    struct Case {
        const char *active;
        const char *alternate; // null: no alternate scenario
        int variableKind;
        int overrideFlags;
        int seriesKind;
        const char *name;
    };
    const Case cases[] = {
        // The table of an endogenous variable under Scenario 1 against Baseline.
        {"_1", "_0", endogenousVariable, 0, 0, "GDP_1"},
        {"_1", "_0", endogenousVariable, 0, 1, "GDP_1M"},
        {"_1", "_0", endogenousVariable, 0, 2, "GDP_1S"},
        {"_1", "_0", endogenousVariable, 0, 3, "GDP_1H"},
        {"_1", "_0", endogenousVariable, 0, 4, "GDP_1L"},
        {"_1", "_0", endogenousVariable, 0, 5, "GDP_1"},
        {"_1", "_0", endogenousVariable, 0, 6, "GDP_0"},
        {"_1", "_0", endogenousVariable, 0, 7, "GDP_0M"},
        {"_1", "_0", endogenousVariable, 0, 10, "GDP_0L"},
        {"_1", "_0", endogenousVariable, 0, 12, "GDP_1_0"},
        {"_1", "_0", endogenousVariable, 0, 13, "GDP_1_0M"},
        {"_1", "_0", endogenousVariable, 0, 16, "GDP_1_0L"},
        {"_1", "_0", endogenousVariable, 0, 18, "GDP"},
        {"_1", "_0", endogenousVariable, 0, 19, "GDP"},
        // Actuals (empty alias) active: its series are the actual series.
        {"", "_1", endogenousVariable, 0, 0, "GDP"},
        {"", "_1", endogenousVariable, 0, 1, "GDP"},
        {"", "_1", endogenousVariable, 0, 12, "GDP_AC_1"},
        {"", "_1", endogenousVariable, 0, 14, "GDP_AC_1S"},
        // Actuals as the alternate, or no alternate at all.
        {"_0", "", endogenousVariable, 0, 12, "GDP_0AC"},
        {"_0", "", endogenousVariable, 0, 6, "GDP"},
        {"_1", nullptr, endogenousVariable, 0, 12, "GDP_1AC"},
        {"_1", nullptr, endogenousVariable, 0, 6, "GDP"},
        // Inputs read the actual series unless the scenario overrides them.
        {"_1", "_0", exogenousVariable, 0, 0, "GDP"},
        {"_1", "_0", exogenousVariable, 0, 6, "GDP"},
        {"_1", "_0", exogenousVariable, 0, 5, "GDP_1"},
        {"_1", "_0", exogenousVariable, overriddenInActive, 0, "GDP_1"},
        {"_1", "_0", exogenousVariable, overriddenInActive, 6, "GDP"},
        {"_1", "_0", addFactorVariable, overriddenInAlternate, 6, "GDP_0"},
        {"_1", "_0", unusedVariable, overriddenInAlternate, 0, "GDP"},
    };
    ModSeries *gdp = variable("GDP", endogenousVariable);
    for (const Case &c : cases) {
        model.active = c.active;
        model.hasAlternate = c.alternate != nullptr;
        model.alternate = c.alternate ? c.alternate : "";
        gdp->setVariableKind(c.variableKind);
        gdp->setOverrideFlags(c.overrideFlags);
        EXPECT_EQ(gdp->seriesName(c.seriesKind).toStdString(), c.name)
            << "active " << c.active << " kind " << c.seriesKind;
    }
    EXPECT_TRUE(gdp->seriesName(20).isEmpty());
    gdp->setVariableKind(endogenousVariable);
    EXPECT_EQ(gdp->existingSeriesName(19, true).toStdString(), "");
    addSeries("GDP", {});
    EXPECT_EQ(gdp->existingSeriesName(19, true).toStdString(), "GDP");
}

// ---- Equations compiled against the variable list -----------------------------------------------

TEST_F(ModelVariablesTest, ModelEquationReferencesBecomeVariablesOncePerLag)
{
    list = std::make_unique<ModSerList>(&model);
    RPNequation equation;
    equation.setNameContext(list.get());
    // No workfile series of these names: every name is a variable.
    ASSERT_TRUE(equation.compile(
        vstring("GDP = 0.5*GDP(-1) + 0.2*gdp(-1) + MYDB::GDP(-1) + MYDB::X + D(X)"),
        compileHasLeftSide))
        << errorCode();
    ASSERT_EQ(list->count(), 2);
    ModSeries *gdp = list->findVariable("GDP");
    ModSeries *x = list->findVariable("X");
    ASSERT_TRUE(gdp && x);
    EXPECT_EQ(gdp->variableKind(), unusedVariable);
    EXPECT_EQ(equation.getTargetObject(), gdp);
    // GDP, GDP(-1) once whatever the case or prefix, X, and D(X)'s X(-1).
    const var_list *members = equation.seriesList();
    ASSERT_NE(members, nullptr);
    std::vector<std::pair<const nobject *, int>> found;
    for (int i = 0; i < members->count(); ++i)
        found.emplace_back(members->getMember(i), members->memberLag(i));
    const std::vector<std::pair<const nobject *, int>> expected = {
        {gdp, 0}, {gdp, -1}, {x, 0}, {x, -1}};
    EXPECT_EQ(found, expected);
    EXPECT_EQ(members->getMemberText(1).toStdString(), "GDP(-1)");
    EXPECT_EQ(equation.largestLag(), 1);
    EXPECT_EQ(equation.getMaxLagOfFirstMember(), 1);
}

TEST_F(ModelVariablesTest, ReferenceErrorsFailTheCompile)
{
    addScalar("A", -2);
    struct Case {
        const char *text;
        int code;
        const char *subject;
    };
    const Case cases[] = {
        {"Y = GDP(B)", errNotDefined, "B"}, // a lag that cannot be evaluated
        {"Y = GDP(-1, 2, 3)", errTooManyArguments, "GDP(-1, 2, 3)"},
        {"Y = GDP(A) + GDP(-1, 4)", 0, ""}, // a scalar lag; a second item is ignored
    };
    for (const Case &c : cases) {
        ModSerList variables(&model);
        RPNequation equation;
        equation.setNameContext(&variables);
        (void)equation.compile(vstring(c.text), compileHasLeftSide);
        const auto [code, subject] = takeError();
        EXPECT_EQ(code, c.code) << c.text;
        if (c.code) {
            EXPECT_NE(subject.find(c.subject), std::string::npos) << c.text << ": " << subject;
        }
    }
    // GDP(A) is GDP at lag -2: the compiled equation reads two observations back.
    ModSerList variables(&model);
    RPNequation equation;
    equation.setNameContext(&variables);
    ASSERT_TRUE(equation.compile(vstring("Y = GDP(A)"), compileHasLeftSide));
    EXPECT_EQ(equation.largestLag(), 2);
    // A plain compile still looks the names up in the workfile.
    EXPECT_EQ(compileError("Y = GDP(-1)", compileHasLeftSide), errNotDefined);
}

TEST_F(ModelVariablesTest, VariableNamesAreCheckedAndUnique)
{
    ModSerList variables(&model);
    EXPECT_EQ(variables.createByName("1X"), nullptr);
    EXPECT_EQ(takeError().first, errIllegalName);
    seriesProxy *made = variables.createByName("GDP");
    ASSERT_TRUE(made && variables.addObject(made, false));
    EXPECT_EQ(variables.createByName("GDP"), nullptr);
    EXPECT_EQ(takeError(), std::make_pair(static_cast<int>(errAlreadyExists), std::string("GDP")));
    // The base list drops a database prefix and makes a plain proxy.
    SeriesProxyList proxies;
    seriesProxy *proxy = proxies.createByName("MYDB::Y");
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->nameText().toStdString(), "Y");
    EXPECT_EQ(dynamic_cast<ModSeries *>(proxy), nullptr);
    // Detached, a proxy is an empty series: one column of no rows, read as itself.
    EXPECT_EQ(proxy->length(), 0);
    EXPECT_EQ(proxy->rowCount(), 0);
    EXPECT_EQ(proxy->columnCount(), 1);
    EXPECT_EQ(proxy->underlyingSeries(), proxy);
    delete proxy;
}

TEST_F(ModelVariablesTest, EquationSetCompilesItsEquationsAndResidualFormsAgainstTheModel)
{
    list = std::make_unique<ModSerList>(&model);
    RPNArray set;
    set.setModelContext(list.get());
    vstring text("Y = 2*X + Y(-1)");
    ASSERT_TRUE(set.addEquation(text, compileHasLeftSide));
    ASSERT_TRUE(set.buildResidualForms());
    EXPECT_EQ(list->count(), 2);
    ModSeries *y = list->findVariable("Y");
    EXPECT_EQ(set.equation(0)->getTargetObject(), y);
    ASSERT_NE(set.equation(0)->residualForm(), nullptr);
    // Y-(2*X+Y(-1)) reads the same variables.
    const var_list *residualMembers = set.equation(0)->residualForm()->seriesList();
    ASSERT_NE(residualMembers, nullptr);
    ASSERT_EQ(residualMembers->count(), 3);
    EXPECT_EQ(residualMembers->getMember(0), y);
    EXPECT_EQ(residualMembers->getMember(1), list->findVariable("X"));
    EXPECT_EQ(residualMembers->getMember(2), y);
    EXPECT_EQ(residualMembers->memberLag(2), -1);
    EXPECT_EQ(list->count(), 2);
    // Without the model's context the same text needs workfile series.
    RPNArray plain;
    vstring again("Y = 2*X + Y(-1)");
    EXPECT_FALSE(plain.addEquation(again, compileHasLeftSide));
    EXPECT_EQ(takeError().first, errNotDefined);
}

// ---- Reading through a proxy --------------------------------------------------------------------

TEST_F(ModelVariablesTest, EquationsAndListsReadTheSeriesAVariableUses)
{
    addSeriesOf("X", [](int obs) { return 10.0 + obs; });
    addSeriesOf("X_1", [](int obs) { return 100.0 + obs; });
    ModSeries *x = variable("X", exogenousVariable);
    RPNequation equation;
    equation.setNameContext(list.get());
    ASSERT_TRUE(equation.compile(vstring("X(-1) * 2"), 0));
    // Detached: an empty series, every read NA.
    ASSERT_TRUE(equation.bindData());
    EXPECT_TRUE(isNA(evaluateRpnAt(equation, 3)));
    EXPECT_EQ(asStoredMatrix(x)->storedElementCount(), 0);

    ASSERT_NE(x->getSeries(0, true, false, nullptr), nullptr);
    ASSERT_TRUE(x->useSeriesKind(0));
    ASSERT_TRUE(equation.bindData());
    EXPECT_EQ(evaluateRpnAt(equation, 3), 24.0); // X(1982) = 12
    var_list members(typeSeries, 2);
    (void)members.insertMember(x, -1, false, listAppendPosition, true);
    EXPECT_EQ(members.memberValue(0, 3), 12.0);
    EXPECT_EQ(members.rowCount(), 10);

    // Overridden: the variable switches to X_1 and the rebound equation reads it.
    x->setOverrideFlags(overriddenInActive);
    ASSERT_NE(x->getSeries(0, true, false, nullptr), nullptr);
    ASSERT_TRUE(x->useSeriesKind(0));
    ASSERT_TRUE(equation.bindData());
    EXPECT_EQ(evaluateRpnAt(equation, 3), 204.0);
    // Writing through the variable writes the attached series.
    Vector values(10, 0, true, 7.0);
    ASSERT_EQ(x->assignFrom(&values), workfileSeries("X_1"));
    EXPECT_EQ(workfileSeries("X_1")->storage()[4], 7.0);
    EXPECT_EQ(workfileSeries("X")->storage()[4], 14.0);

    x->releaseSeries();
    EXPECT_EQ(x->attachedSeries(), nullptr);
    EXPECT_FALSE(x->useSeriesKind(5));
    EXPECT_EQ(takeError().first, errInternal);
}

// ---- Binding for a solve ------------------------------------------------------------------------

TEST_F(ModelVariablesTest, InputsReadActualOrOverrideSeries)
{
    series *actual = addSeriesOf("X", [](int obs) { return 1.0 + obs; });
    ModSeries *x = variable("X", exogenousVariable);
    model.mean = {true, true, false};
    ASSERT_TRUE(x->bindInputs());
    EXPECT_EQ(x->heldSeries(0), actual);
    EXPECT_EQ(x->heldSeries(6), actual);
    x->releaseSeries();

    // Overridden in the active scenario without X_1: error 6 for X_1.
    x->setOverrideFlags(overriddenInActive);
    EXPECT_FALSE(x->bindInputs());
    EXPECT_EQ(takeError(), std::make_pair(static_cast<int>(errNotDefined), std::string("X_1")));
    x->releaseSeries();
    EXPECT_EQ(x->heldSeriesCount(), 0);

    series *override = addSeries("X_1", {5, 6, 7});
    ASSERT_TRUE(x->bindInputs());
    EXPECT_EQ(x->heldSeries(0), override);
    EXPECT_EQ(x->heldSeries(6), actual);
    x->releaseSeries();
}

TEST_F(ModelVariablesTest, UncertainInputOfAStochasticSolveReadsAWorkingCopy)
{
    series *actual = addSeriesOf("X", [](int obs) { return 1.0 + obs; });
    series *error = addSeriesOf("XSE", [](int) { return 0.5; });
    ModSeries *x = variable("X", exogenousVariable);
    x->setUncertaintyText("XSE");
    model.stochastic = true;
    ASSERT_TRUE(x->bindInputs());
    series *working = x->heldSeries(0);
    ASSERT_NE(working, nullptr);
    EXPECT_NE(working, actual);
    EXPECT_EQ(working->name()[0], '\0');
    EXPECT_EQ(working->storage()[9], 10.0);
    EXPECT_EQ(x->heldSeries(1), actual);
    EXPECT_EQ(x->heldSeries(2), error);
    x->releaseSeries();
    // An uncertainty that names nothing stops the binding.
    x->setUncertaintyText("NOSE");
    EXPECT_FALSE(x->bindInputs());
    EXPECT_EQ(takeError().first, errNotDefined);
    x->releaseSeries();
    EXPECT_EQ(x->heldSeriesCount(), 0);
}

TEST_F(ModelVariablesTest, OutputsNeedTheActualSeriesOnlyForLagsAndLeads)
{
    ModSeries *y = variable("Y", endogenousVariable);
    y->setEquationLink(&link);
    // Read without lags: no actual series needed; the tracked result is made.
    ASSERT_TRUE(y->bindOutputs());
    series *result = workfileSeries("Y_1");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(y->heldSeries(0), result);
    EXPECT_EQ(y->heldSeries(19), nullptr);
    y->releaseSeries();
    // Read with a lag: its actual series must exist.
    y->setLagSpan(-1, 0);
    EXPECT_FALSE(y->bindOutputs());
    EXPECT_EQ(takeError(), std::make_pair(static_cast<int>(errNotDefined), std::string("Y")));
    y->releaseSeries();
    y->setLagSpan(0, 2);
    EXPECT_FALSE(y->bindOutputs());
    EXPECT_EQ(takeError().first, errNotDefined);
    y->releaseSeries();
}

TEST_F(ModelVariablesTest, UntrackedResultGoesToAWorkingSeriesThatLeavesWithTheBinding)
{
    addSeriesOf("Y", [](int obs) { return 2.0 * obs; });
    addSeries("Y_1", {9, 9, 9}); // left by an earlier solve that tracked Y
    ModSeries *y = variable("Y", endogenousVariable);
    link.tracked = false;
    y->setEquationLink(&link);
    ASSERT_TRUE(y->bindOutputs());
    // A stale result of an untracked variable goes from the workfile.
    EXPECT_EQ(workfileSeries("Y_1"), nullptr);
    series *working = y->heldSeries(0);
    ASSERT_NE(working, nullptr);
    EXPECT_EQ(working->name()[0], '\0');
    EXPECT_EQ(working->storage()[5], 10.0); // starts from the actual values
    // The test holds the working series too: the release leaves only its reference.
    working->addReference();
    ASSERT_TRUE(y->useSeriesKind(0));
    EXPECT_EQ(working->referenceCount(), 3);
    y->releaseSeries();
    EXPECT_EQ(working->referenceCount(), 1);
    EXPECT_TRUE(releaseReference(working));

    // With Actuals active the untracked result is the actual series itself.
    model.active = "";
    ASSERT_TRUE(y->bindOutputs());
    EXPECT_EQ(y->heldSeries(0), workfileSeries("Y"));
    y->releaseSeries();
}

TEST_F(ModelVariablesTest, ExclusionKeepsTheSolutionsOwnValuesUnlessStartedFromActuals)
{
    addSeriesOf("Y", [](int obs) { return 1.0 + obs; });
    series *solution = addSeriesOf("Y_1", [](int) { return -1.0; });
    sample exclusion(-1, nullptr);
    exclusion.setRange(2, 4);
    link.exclusion[0] = &exclusion;
    ModSeries *y = variable("Y", endogenousVariable);
    y->setEquationLink(&link);
    ASSERT_TRUE(y->bindOutputs());
    const std::vector<double> kept(solution->storage(), solution->storage() + 10);
    EXPECT_EQ(kept, (std::vector<double>{1, 2, -1, -1, -1, 6, 7, 8, 9, 10}));
    y->releaseSeries();
    // Started from the actual values: everywhere over the current sample.
    model.initFromActuals = true;
    solution->fill(-1.0);
    sampleContext().currentSample()->setRange(0, 7);
    ASSERT_TRUE(y->bindOutputs());
    const std::vector<double> started(solution->storage(), solution->storage() + 10);
    EXPECT_EQ(started, (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, -1, -1}));
    y->releaseSeries();
    // The residual check's working series: the actual values outside the
    // active exclusion, NA inside.
    model.initFromActuals = false;
    ASSERT_TRUE(y->bindForResidualCheck());
    const series *working = y->heldSeries(0);
    ASSERT_NE(working, nullptr);
    EXPECT_EQ(working->name()[0], '\0');
    EXPECT_EQ(working->storage()[1], 2.0);
    EXPECT_TRUE(isNA(working->storage()[3]));
    EXPECT_EQ(working->storage()[9], 10.0);
    y->releaseSeries();
}

TEST_F(ModelVariablesTest, StochasticOutputsAreLabelledAfterTheActualSeries)
{
    series *actual = addSeriesOf("GDP", [](int obs) { return 1.0 + obs; });
    actual->setLabelField(labelDisplayName, "Gross product");
    actual->setLabelField(labelUnits, "bn");
    series *kept = addSeries("GDP_1S", {1, 2});
    kept->setLabelField(labelDisplayName, "My own");
    ModSeries *gdp = variable("GDP", endogenousVariable);
    gdp->setEquationLink(&link);
    model.stochastic = true;
    model.deviation = {true, false, false};
    model.bounds = {true, false, false};
    ASSERT_TRUE(gdp->bindOutputs());
    struct Expected {
        const char *name;
        const char *displayName;
    };
    const Expected expected[] = {{"GDP_1M", "Gross product (Scenario 1 Mean)"},
                                 {"GDP_1S", "My own"},
                                 {"GDP_1H", "Gross product (Scenario 1 Upper)"},
                                 {"GDP_1L", "Gross product (Scenario 1 Lower)"}};
    for (const Expected &e : expected) {
        series *made = workfileSeries(e.name);
        ASSERT_NE(made, nullptr) << e.name;
        EXPECT_EQ(made->labelField(labelDisplayName).toStdString(), e.displayName);
        EXPECT_TRUE(isNA(made->storage()[0])) << e.name;
    }
    EXPECT_EQ(workfileSeries("GDP_1M")->labelField(labelUnits).toStdString(), "bn");
    // The value row reads a working series started from the actual values.
    EXPECT_EQ(gdp->mainSeriesKind(false), 1);
    EXPECT_EQ(gdp->heldSeries(0)->storage()[3], 4.0);
    gdp->releaseSeries();

    // Statistics the solve will not write go from the workfile.
    model.deviation = {false, false, false};
    ASSERT_TRUE(gdp->bindOutputs());
    EXPECT_EQ(workfileSeries("GDP_1S"), nullptr);
    EXPECT_NE(workfileSeries("GDP_1H"), nullptr);
    gdp->releaseSeries();

    // Under Actuals the mean is the actual series: it keeps its values and
    // no statistics series are prepared.
    model.active = "";
    model.activeName = "Actuals";
    ASSERT_TRUE(gdp->bindOutputs());
    EXPECT_EQ(gdp->heldSeries(1), actual);
    EXPECT_EQ(actual->storage()[3], 4.0);
    EXPECT_EQ(gdp->heldSeries(2), nullptr);
    EXPECT_EQ(gdp->heldSeries(3), nullptr);
    gdp->releaseSeries();
}

// Every binding path, failing ones too, gives back every reference it took.
TEST_F(ModelVariablesTest, ReferenceCountsReturnToTheirStartAfterEveryBindingPath)
{
    // Series the test holds five times, so that a count off by one or two
    // shows (and never deletes the series under the test).
    constexpr int held = 5;
    std::vector<series *> watched;
    auto share = [&watched](series *s) {
        s->setShared(true);
        for (int k = 0; k < held; ++k)
            s->addReference();
        watched.push_back(s);
        return s;
    };
    share(addSeriesOf("X", [](int obs) { return 1.0 + obs; }));
    share(addSeriesOf("XSE", [](int) { return 0.5; }));
    share(addSeriesOf("Y", [](int obs) { return 1.0 + obs; }));
    share(addSeriesOf("Y_1", [](int) { return 0.0; }));
    ModSeries *x = variable("X", exogenousVariable);
    ModSeries *y = variable("Y", endogenousVariable);
    y->setEquationLink(&link);
    y->setLagSpan(-1, 0);
    struct Path {
        const char *name;
        std::function<void()> arrange;
        std::function<bool()> bind;
        bool succeeds;
    };
    const Path paths[] = {
        {"inputs",
         [&] {
             model.mean = {true, true, false};
         },
         [&] { return x->bindInputs(); }, true},
        {"stochastic inputs",
         [&] {
             model.stochastic = true;
             x->setUncertaintyText("XSE");
         },
         [&] { return x->bindInputs() && x->useSeriesKind(0); }, true},
        {"missing override",
         [&] { x->setOverrideFlags(overriddenInActive | overriddenInAlternate); },
         [&] { return x->bindInputs(); }, false},
        {"outputs", [] {}, [&] { return y->bindOutputs() && y->useSeriesKind(0); }, true},
        {"stochastic outputs", [&] { model.stochastic = true; },
         [&] { return y->bindOutputs() && y->useSeriesKind(1); }, true},
        {"outputs without the actual series", [&] { y->setName(vstring("Z"), false); },
         [&] { return y->bindOutputs(); }, false},
        {"residual check", [] {}, [&] { return y->bindForResidualCheck() && y->useSeriesKind(0); },
         true},
    };
    for (const Path &path : paths) {
        model = FakeModel();
        x->setOverrideFlags(0);
        x->setUncertaintyText(vstring());
        (void)y->setName(vstring("Y"), false);
        path.arrange();
        EXPECT_EQ(path.bind(), path.succeeds) << path.name;
        clearError();
        x->releaseSeries();
        y->releaseSeries();
        for (const series *s : watched)
            EXPECT_EQ(s->referenceCount(), held) << path.name << ": " << s->name();
        EXPECT_EQ(x->heldSeriesCount() + y->heldSeriesCount(), 0) << path.name;
        EXPECT_EQ(y->attachedSeries(), nullptr) << path.name;
    }
    for (series *s : watched)
        s->clearSharing();
}

// ---- Labels and the list ------------------------------------------------------------------------

TEST_F(ModelVariablesTest, VariablesTakeTheLabelOfTheirWorkfileSeries)
{
    series *gdp = addSeries("GDP", {});
    gdp->setLabelField(labelDescription, "output");
    ModSeries *variableOfGdp = variable("GDP", endogenousVariable);
    ModSeries *c = variable("CONS", exogenousVariable);
    EXPECT_EQ(variableOfGdp->labelField(labelDescription).toStdString(), "output");
    // Unchanged since: nothing to take.
    EXPECT_FALSE(variableOfGdp->refreshLabel(nullptr));
    gdp->setLabelField(labelDescription, "real output");
    EXPECT_TRUE(variableOfGdp->refreshLabel(nullptr));
    EXPECT_EQ(variableOfGdp->labelField(labelDescription).toStdString(), "real output");
    EXPECT_FALSE(c->refreshLabel(nullptr));

    variable("CONS_A", addFactorVariable);
    variable("UNUSED", unusedVariable);
    list->countKinds();
    EXPECT_EQ(list->endogenousCount(), 1);
    EXPECT_EQ(list->exogenousCount(), 1);
    EXPECT_EQ(list->addFactorCount(), 1);
    c->addDependent(variableOfGdp);
    c->addDependent(variableOfGdp);
    EXPECT_EQ(c->dependents().count(), 1);
    list->resetAll();
    EXPECT_EQ(list->endogenousCount(), 0);
    EXPECT_EQ(variableOfGdp->variableKind(), unusedVariable);
    EXPECT_EQ(variableOfGdp->equationNumber(), -1);
    EXPECT_EQ(c->dependents().count(), 0);
}

} // namespace
} // namespace zolvin
