// object_family_window_test.cpp: the one object window built from a family record: a family
// registered by a test (over text objects) gets its View, Procs and Estimate items, its
// needs-estimates rule and its hooks without a window class; equations and VARs are registered
// once each.
#include "shell/nob_window.h"

#include "command/command_interpreter.h"
#include "command/object_families.h"
#include "core/objects/type_codes.h"
#include "core/objects/view_object.h"
#include "equation/equation_family.h"
#include "shell/shell_test_fixture_internal.h"
#include "shell/start_up.h"
#include "shell/sub_window.h"
#include "var/var_family.h"
#include "workfile/store/wf_format.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <vector>

namespace zolvin {
namespace {

// What the test family's functions saw.
struct FamilyCalls {
    int estimates = 0;
    int activations = 0;
    int closings = 0;
    bool estimated = false; // what hasEstimates answers
};
FamilyCalls calls;

constexpr FamilyMenuItem testViewItems[] = {{0, false}, {1}, {3, false}};
constexpr FamilyMenuItem testProcedureItems[] = {{120, false}};

ObjectFamily testFamily()
{
    ObjectFamily made;
    made.typeCode = typeText;
    made.viewItems = testViewItems;
    made.procedureItems = testProcedureItems;
    made.hasEstimates = [](const nobject &) { return calls.estimated; };
    made.estimateInteractively = [](nobject &) {
        ++calls.estimates;
        calls.estimated = true;
        return true;
    };
    made.windowActivated = [](nobject &, workfile *) {
        ++calls.activations;
        return false;
    };
    made.windowClosing = [](nobject &, workfile *, bool) { ++calls.closings; };
    return made;
}

class FamilyWindows : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        windowBaseState() = WindowBaseState();
        installLayerServices();
        start();
        setErrorBoxEnabled(false);
        calls = FamilyCalls{};
        ASSERT_TRUE(executeCommandText(vstring("CREATE U 16")));
        ASSERT_TRUE(executeCommandText(vstring("TEXT T1")));
    }
    void TearDown() override
    {
        unregisterObjectFamily(typeText);
        setErrorBoxEnabled(true);
        platform::deleteCondemnedWindows();
        ShellTest::TearDown();
        windowBaseState() = WindowBaseState();
    }
    static nobject &named(const char *name)
    {
        return *dynamic_cast<nobject *>(currentWorkfile()->findObject(vstring(name), 0, false));
    }
    static int shownCode(TNOBWindow &window)
    {
        return window.pane() && window.pane()->getView() ? window.pane()->getView()->paneCode()
                                                         : -1;
    }
};

TEST_F(FamilyWindows, ANewFamilyGetsItsItemsAndHooksFromItsRecordAlone)
{
    // Without a family the window is the plain object window.
    auto *plain = dynamic_cast<TNOBWindow *>(named("T1").openWindow());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->family(), nullptr);
    plain->shutDown();
    platform::deleteCondemnedWindows();

    static const ObjectFamily family = testFamily();
    registerObjectFamily(family);
    auto *window = dynamic_cast<TNOBWindow *>(named("T1").openWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->family(), &family);
    EXPECT_GE(calls.activations, 1); // opened, then focused
    for (int id : {1000, 1001, 1003, 1120, 204})
        EXPECT_NE(window->Find(id), nullptr) << id;
    // View 1 needs estimates: without them the window shows view 0.
    ASSERT_TRUE(window->dispatchCommand(1001));
    EXPECT_EQ(shownCode(*window), 0);
    // Estimate runs the family's estimation, then shows view 1, now allowed.
    ASSERT_TRUE(window->dispatchCommand(204));
    EXPECT_EQ(calls.estimates, 1);
    EXPECT_FALSE(errorPending());
    window->shutDown();
    platform::deleteCondemnedWindows();
    EXPECT_EQ(calls.closings, 1);
    clearError();
}

TEST_F(FamilyWindows, EquationsAndVarsAreRegisteredOnceWithTheirRecords)
{
    const struct {
        int typeCode;
        const ObjectFamily &family;
        int recordType;
        DeclarationKind kind;
    } cases[] = {
        {typeEquation, equationFamily(), recordEquation, DeclarationKind::equation},
        {typeVar, varFamily(), recordVar, DeclarationKind::var},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(findObjectFamily(c.typeCode), &c.family) << c.typeCode;
        EXPECT_EQ(c.family.recordType, c.recordType);
        EXPECT_EQ(c.family.declaration, c.kind);
        EXPECT_TRUE(c.family.declare && c.family.readRecord && c.family.writeRecord &&
                    c.family.hasEstimates && c.family.estimateInteractively && c.family.keywords);
        // Each code once among the View and the Procs items.
        std::vector<int> codes;
        for (const FamilyMenuItem &item : c.family.viewItems)
            codes.push_back(item.code);
        for (const FamilyMenuItem &item : c.family.procedureItems)
            codes.push_back(item.code);
        std::sort(codes.begin(), codes.end());
        EXPECT_EQ(std::adjacent_find(codes.begin(), codes.end()), codes.end()) << c.typeCode;
    }
    // The declarations reach the families' declarers.
    EXPECT_TRUE(executeCommandText(vstring("VAR V1")));
    EXPECT_TRUE(executeCommandText(vstring("EQUATION E1")));
    EXPECT_EQ(named("V1").typeCode(), typeVar);
    EXPECT_EQ(named("E1").typeCode(), typeEquation);
}

} // namespace
} // namespace zolvin
