// object_hooks_test.cpp: the hooks through which the object core calls the higher layers: the
// defaults of a layer this version does not have answer error 950 naming the feature, the
// defaults that have nothing to say set no error, and each hook is installed on its own.
#include "core/dates/sample_services.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/database_hook.h"
#include "core/objects/expression_hook.h"
#include "core/objects/graph_attributes.h"
#include "core/objects/graph_hook.h"
#include "core/objects/model_hook.h"
#include "core/objects/nobject.h"
#include "core/objects/object_list.h"
#include "core/objects/program_hook.h"
#include "core/objects/scalar_hook.h"
#include "core/objects/series_data_hook.h"
#include "core/objects/table_hook.h"
#include "core/objects/window_hook.h"
#include "core/text/error_state.h"
#include "core/text/na.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// Puts every hook of the object core back to its defaults.
void installDefaults()
{
    installCurrentWorkfileHook(nullptr);
    installProgramHook(nullptr);
    installWindowHook(nullptr);
    installTableHook(nullptr);
    installModelHook(nullptr);
    installGraphHook(nullptr);
    installDatabaseHook(nullptr);
    installExpressionHook(nullptr);
    installScalarHook(nullptr);
    installSeriesDataHook(nullptr);
}

// The hooks and the error state are reached through free functions and so are shared by all tests.
// Both are reset before and after each test, which keeps the tests independent of their order.
class ObjectHooksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearError();
        installDefaults();
    }
    void TearDown() override
    {
        installDefaults();
        clearError();
    }
};

// Each row runs one default and checks four things: the failure answer, the error code, its
// subject and the full message. Some rows call the hook itself and others an nobject method or
// free function, such as storeToDatabase and storeWithDefaults, so both ways in must report the
// same feature.
TEST_F(ObjectHooksTest, MissingLayersAnswerNotAvailableNamingTheFeature)
{
    // Declared before the table because its lambdas capture them by reference.
    nobject obj;
    nobject text;
    const struct {
        const char *call;
        const char *feature; // the subject of error 950
        // Runs the default; true when its answer is the failure answer.
        std::function<bool()> answeredFailure;
    } cases[] = {
        {"evaluateIntegerExpression(\"1+1\")", "Expressions",
         [] { return expressionHook().evaluateIntegerExpression("1+1") == 0; }},
        {"evaluateIntegerExpression(\"X\")", "Expressions",
         [] { return expressionHook().evaluateIntegerExpression("X") == 0; }},
        {"evaluateIntegerExpression(\"12abc\")", "Expressions",
         [] { return expressionHook().evaluateIntegerExpression("12abc") == 0; }},
        {"storeToDatabase", "Databases",
         [&] { return !databaseHook().storeToDatabase(obj, nullptr, "X", 0); }},
        {"nobject::storeWithDefaults", "Databases",
         [&] { return !obj.storeWithDefaults(nullptr, "X", 0); }},
        {"serializedSize", "Workfile images",
         [&] { return currentWorkfileHook().serializedSize(obj, 1) == -1; }},
        {"nobject::serializedSize", "Workfile images", [&] { return obj.serializedSize(0) == -1; }},
        {"makeModelFromText(text)", "Models",
         [&] { return modelHook().makeModelFromText(&text, vstring()) == nullptr; }},
        {"makeModelFromText(line)", "Models",
         [] { return modelHook().makeModelFromText(nullptr, ":EQ1") == nullptr; }},
        {"scalarValue", "Scalars", [&] { return isNA(scalarHook().scalarValue(obj)); }},
        {"makeScalarObject", "Scalars", [] { return makeScalarObject(1.5) == nullptr; }},
        {"executeCommandInContext", "Object commands",
         [&] { return !executeCommandInContext("SMPL 1 2", obj); }},
    };
    for (const auto &c : cases) {
        // Without this the error of the row before would still be pending, and a default that set
        // none would pass.
        clearError();
        // Must come first: the checks below read the error that this call leaves behind.
        EXPECT_TRUE(c.answeredFailure()) << c.call;
        EXPECT_EQ(errorCode(), errNotAvailable) << c.call;
        EXPECT_EQ(errorSubject(), c.feature) << c.call;
        EXPECT_EQ(errorMessageText().toStdString(),
                  std::string(c.feature) + " is not available in this version")
            << c.call;
    }
}

// The default reads a plain integer itself, with leading blanks and a sign allowed and empty text
// read as 0. The limit is 4194303 (2^22 - 1) on the positive side; 4194304 and -4194304 answer 0
// with the overflow error.
TEST_F(ObjectHooksTest, PlainIntegersNeedNoExpressionLayer)
{
    const struct {
        const char *text;
        long value;
        int error;
    } cases[] = {
        {"12", 12, 0},
        {"  +7", 7, 0},
        {"-3", -3, 0},
        {"", 0, 0},
        {"4194303", 4194303, 0},
        {"4194304", 0, errIntegerOverflow},
        {"-4194304", 0, errIntegerOverflow},
    };
    for (const auto &c : cases) {
        clearError();
        EXPECT_EQ(expressionHook().evaluateIntegerExpression(c.text), c.value) << c.text;
        EXPECT_EQ(errorCode(), c.error) << c.text;
    }
    // A pending error is kept and nothing is read.
    clearError();
    // The text "1+1" would raise errNotAvailable if it were read, as the table of the test above
    // shows, so an unchanged errSyntax proves that the call stopped early.
    setErrorCode(errSyntax);
    EXPECT_EQ(expressionHook().evaluateIntegerExpression("1+1"), 0);
    EXPECT_EQ(errorCode(), errSyntax);
}

TEST_F(ObjectHooksTest, DefaultsWithNothingToSaySetNoError)
{
    nobject obj;
    objectList found(0, true);
    viewObject *none = nullptr;
    // No workfile, no program, no windows, no tables, no graphs, no series:
    // each answer says "nothing here" and the error state stays clear.
    EXPECT_FALSE(currentWorkfileHook().hasCurrentWorkfile());
    EXPECT_EQ(currentWorkfileHook().workfileObjectList(), nullptr);
    EXPECT_EQ(currentWorkfileHook().findWorkfileObject("X"), nullptr);
    EXPECT_EQ(currentWorkfileHook().placeholderType("X"), -1);
    currentWorkfileHook().findWorkfileObjects("*", found);
    EXPECT_EQ(found.count(), 0);
    const vstring given("1990 2000");
    // With no sample the given text comes back unchanged.
    EXPECT_EQ(currentWorkfileHook().sampleDisplayText(nullptr, &given), "1990 2000");
    EXPECT_EQ(programHook().resolveObjectAlias(&obj), nullptr);
    programHook().dropObjectReferences(obj);
    EXPECT_EQ(windowHook().showObject(obj, none, 0), nullptr);
    windowHook().closeObjectWindow(obj);
    windowHook().refreshWorkfileWindows();
    EXPECT_EQ(tableHook().makeLabelView(obj), nullptr);
    EXPECT_EQ(tableHook().labelButtonBar(), nullptr);
    EXPECT_EQ(graphHook().makeDefaultGraphAttributes(), nullptr);
    EXPECT_FALSE(seriesDataHook().takeSeriesData(obj, obj));
    // The test never clears the error between the calls, so one left pending by an earlier call
    // shows here.
    EXPECT_FALSE(errorPending());
}

// One hook's slot as the test sees it: the answering implementation's address
// and an install function that takes a stand-in of the hook's own type.
struct HookSlot {
    const char *name;
    // An untyped address, so that slots of unrelated hook classes fit in one vector and can be
    // compared.
    std::function<const void *()> current;
    std::function<void(bool)> installStandIn; // true: the stand-in; false: the defaults
};

template <class Hook> HookSlot slotOf(const char *name, Hook &(*current)(), void (*install)(Hook *))
{
    // Static, so that it outlives this call and the lambda can use it without capturing it. The
    // template makes one per hook class, which requires each class to be default-constructible and
    // not abstract.
    static Hook standIn;
    // The captured value is the accessor function, not its answer, so every call sees the hook
    // installed at that moment.
    return {name, [current] { return static_cast<const void *>(&current()); },
            [install](bool on) { install(on ? &standIn : nullptr); }};
}

TEST_F(ObjectHooksTest, InstallingOneLayersHookLeavesTheOthers)
{
    const std::vector<HookSlot> slots = {
        slotOf("current workfile", currentWorkfileHook, installCurrentWorkfileHook),
        slotOf("program", programHook, installProgramHook),
        slotOf("windows", windowHook, installWindowHook),
        slotOf("tables", tableHook, installTableHook),
        slotOf("models", modelHook, installModelHook),
        slotOf("graphs", graphHook, installGraphHook),
        slotOf("databases", databaseHook, installDatabaseHook),
        slotOf("expressions", expressionHook, installExpressionHook),
        slotOf("scalars", scalarHook, installScalarHook),
        slotOf("series data", seriesDataHook, installSeriesDataHook),
    };
    // Recorded while the defaults from SetUp are in place; every later comparison is made against
    // these addresses.
    std::vector<const void *> defaults;
    for (const HookSlot &slot : slots)
        defaults.push_back(slot.current());
    for (std::size_t installed = 0; installed < slots.size(); ++installed) {
        slots[installed].installStandIn(true);
        for (std::size_t other = 0; other < slots.size(); ++other) {
            const bool changed = slots[other].current() != defaults[other];
            // An equality of two truths, so it fails both when the installed slot did not change
            // and when any other slot did.
            EXPECT_EQ(changed, other == installed)
                << "installing " << slots[installed].name << ", looking at " << slots[other].name;
        }
        // Taken out before the next round, where this slot would otherwise count as changed.
        slots[installed].installStandIn(false);
        EXPECT_EQ(slots[installed].current(), defaults[installed]) << slots[installed].name;
    }
}

// An expression layer that reads every text as 7.
class SevenEverywhere final : public ExpressionHook {
public:
    // Leaves the error state alone, so a clear state after the call shows that the default did not
    // run as well.
    long evaluateIntegerExpression(const vstring &text) override { return 7; }
};

// Uses "1+1" because the defaults cannot answer it: a 7 can only come from the installed hook, and
// 0 with errNotAvailable only from the defaults.
TEST_F(ObjectHooksTest, AnInstalledHookAnswersInPlaceOfTheDefaults)
{
    SevenEverywhere seven;
    installExpressionHook(&seven);
    EXPECT_EQ(expressionHook().evaluateIntegerExpression("1+1"), 7);
    EXPECT_FALSE(errorPending());
    // Taken out while the local object still exists; the same call failing again shows that the
    // defaults are back.
    installExpressionHook(nullptr);
    EXPECT_EQ(expressionHook().evaluateIntegerExpression("1+1"), 0);
    EXPECT_EQ(errorCode(), errNotAvailable);
}

} // namespace
} // namespace zolvin
