// var_window_test.cpp: the VAR window over the started application: every item of the VAR's
// View and Procs popups reaches the window, the Estimate loop with the VAR kept aside, and the
// refresh that rebuilds the endogenous graph while other views redraw in place.
#include "shell/nob_window.h"

#include "command/command_interpreter.h"
#include "core/objects/view_object.h"
#include "core/text/error_state.h"
#include "equation/views/graph_builder.h"
#include "numeric/matrix/matrix.h"
#include "platform/ui/menu.h"
#include "platform/ui/resources.h"
#include "shell/shell_test_fixture_internal.h"
#include "shell/start_up.h"
#include "shell/sub_window.h"
#include "var/var_estimate_loop.h"
#include "var/var_object.h"
#include "workfile/store/workfile.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// The specification sheet's test double: each answer edits the
// specification record (or cancels, as false) in turn; the calls are counted.
class ScriptedSheet final : public VarSpecificationSheet {
public:
    std::vector<std::function<bool(VarSpecification &)>> answers;
    int asked = 0;
    bool ask(const VAR & /*var*/, VarSpecification &specification) override
    {
        if (asked >= static_cast<int>(answers.size()))
            return false;
        return answers[static_cast<std::size_t>(asked++)](specification);
    }
};

class VarWindows : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        windowBaseState() = WindowBaseState();
        installLayerServices();
        // The recorder stands in for the graph layer's builder: the graphs the
        // views ask for are kept for the checks.
        installGraphBuilder(&graphRecorder());
        start();
        setErrorBoxEnabled(false);
        for (const char *line : {"CREATE U 60", "SERIES Y1 = SIN(@TREND * 0.7) + 0.02 * @TREND",
                                 "SERIES Y2 = COS(@TREND * 1.3) + 0.5 * SIN(@TREND * 0.3)",
                                 "SERIES Y3 = SIN(@TREND * 0.11) * COS(@TREND * 0.9)",
                                 "VAR V1.LS 1 2 Y1 Y2", "VAR V0"})
            ASSERT_TRUE(executeCommandText(vstring(line))) << line << errorMessageText().text();
    }
    void TearDown() override
    {
        installVarSpecificationSheet(nullptr);
        setErrorBoxEnabled(true);
        platform::deleteCondemnedWindows();
        ShellTest::TearDown();
        windowBaseState() = WindowBaseState();
    }
    static VAR &varNamed(const char *name)
    {
        return *asVAR(currentWorkfile()->findObject(vstring(name), 0, false));
    }
    static TNOBWindow *windowOf(VAR &var) { return dynamic_cast<TNOBWindow *>(var.openWindow()); }
    static int shownCode(TNOBWindow &window)
    {
        return window.pane() && window.pane()->getView() ? window.pane()->getView()->paneCode()
                                                         : -1;
    }
    static std::vector<double> coefficientsOf(const VAR &var)
    {
        std::vector<double> out;
        if (var.coefficients)
            for (int row = 0; row < var.coefficients->rowCount(); ++row)
                for (int col = 0; col < var.coefficients->columnCount(); ++col)
                    out.push_back(*var.coefficients->elementAddress(col, row));
        return out;
    }
};

TEST_F(VarWindows, EveryMenuItemOfTheVarPopupsReachesTheWindow)
{
    // The menus of an estimated VAR (View 6, Procs 7) and of one without estimates (30, 31).
    const std::optional<platform::Menu> menus = platform::loadMenu("ViewEq");
    ASSERT_TRUE(menus.has_value());
    for (const char *name : {"V1", "V0"}) {
        TNOBWindow *window = windowOf(varNamed(name));
        ASSERT_NE(window, nullptr) << errorMessageText().text();
        for (int index : {window->viewMenuIndex(), window->procsMenuIndex()}) {
            const platform::Menu *popup = menus->popupAt(index);
            ASSERT_NE(popup, nullptr) << name << " " << index;
            std::vector<int> ids;
            std::function<void(const platform::Menu &)> collect = [&](const platform::Menu &m) {
                for (int position = 0; position < m.itemCount(); ++position) {
                    const platform::MenuItem *item = m.itemAt(position);
                    if (item->popup)
                        collect(*item->popup);
                    else if (item->id > 0)
                        ids.push_back(item->id);
                }
            };
            collect(*popup);
            EXPECT_FALSE(ids.empty());
            for (int id : ids)
                EXPECT_NE(window->Find(id), nullptr) << name << " item " << id;
        }
        window->shutDown();
    }
    // Without estimates the estimation output is the representations, without an error.
    TNOBWindow *window = windowOf(varNamed("V0"));
    ASSERT_TRUE(window->dispatchCommand(1001));
    EXPECT_EQ(shownCode(*window), 0);
    EXPECT_FALSE(errorPending());
    window->shutDown();
}

TEST_F(VarWindows, EstimateWithoutASheetLeavesTheVarAndItsWindowAsTheyWere)
{
    VAR &v1 = varNamed("V1");
    TNOBWindow *window = windowOf(v1);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->dispatchCommand(1001));
    const viewObject *shown = window->pane()->getView();
    const std::vector<double> before = coefficientsOf(v1);
    const std::string lags(v1.lagText.view());
    ASSERT_FALSE(before.empty());
    ErrorLog::reset();
    ASSERT_TRUE(window->dispatchCommand(204));
    // The specification sheet, which no script answers, is cancelled: nothing shown.
    EXPECT_EQ(ErrorLog::stopCode(), 0);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(v1.estimated, 1);
    EXPECT_EQ(coefficientsOf(v1), before);
    EXPECT_EQ(std::string(v1.lagText.view()), lags);
    EXPECT_EQ(window->pane()->getView(), shown);
    window->shutDown();
}

TEST_F(VarWindows, FailedEstimatesThenCancelRestoreTheVarAndASuccessShowsTheOutput)
{
    VAR &v1 = varNamed("V1");
    TNOBWindow *window = windowOf(v1);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->dispatchCommand(1000));
    const std::vector<double> before = coefficientsOf(v1);
    const std::string lags(v1.lagText.view()), endogenous(v1.endogenousText.view());
    ScriptedSheet sheet;
    installVarSpecificationSheet(&sheet);
    // Two specifications that fail (bad lags, an unknown series), then Cancel.
    sheet.answers = {[](VarSpecification &v) {
                         v.lagText = command("2 1");
                         return true;
                     },
                     [](VarSpecification &v) {
                         v.lagText = command("1 1");
                         v.endogenousText = command("y1 nosuch");
                         return true;
                     },
                     [](VarSpecification &) { return false; }};
    ASSERT_TRUE(window->dispatchCommand(204));
    EXPECT_EQ(sheet.asked, 3);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(v1.estimated, 1);
    EXPECT_EQ(coefficientsOf(v1), before);
    EXPECT_EQ(std::string(v1.lagText.view()), lags);
    EXPECT_EQ(std::string(v1.endogenousText.view()), endogenous);
    EXPECT_EQ(shownCode(*window), 0);
    // An accepted specification that estimates: the window shows the output.
    sheet.asked = 0;
    sheet.answers = {[](VarSpecification &v) {
        v.endogenousText = command("y1 y2 y3");
        v.lagText = command("1 1");
        return true;
    }};
    ASSERT_TRUE(window->dispatchCommand(204));
    EXPECT_EQ(sheet.asked, 1);
    EXPECT_EQ(v1.estimated, 1);
    EXPECT_EQ(v1.equationCount, 3);
    EXPECT_EQ(v1.coefficientCount, 4);
    EXPECT_EQ(shownCode(*window), 1);
    window->shutDown();
}

TEST_F(VarWindows, RefreshRebuildsTheEndogenousGraphAndRedrawsOtherViewsInPlace)
{
    VAR &v1 = varNamed("V1");
    TNOBWindow *window = windowOf(v1);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->dispatchCommand(1002));
    const viewObject *covariance = window->pane()->getView();
    ASSERT_NE(covariance, nullptr);
    window->refresh();
    EXPECT_EQ(window->pane()->getView(), covariance);
    EXPECT_EQ(shownCode(*window), 2);
    // The endogenous graph (code 8, as ENDOG(G) leaves it) is made anew from the VAR's
    // current list; without a graph layer the builder records it and the pane stays.
    v1.setCurrentView(8);
    v1.endogenousText = command("y1 y2 y3");
    graphRecorder().clear();
    window->refresh();
    EXPECT_FALSE(errorPending());
    ASSERT_EQ(graphRecorder().graphs().size(), 1u);
    const RecordedGraph &graph = graphRecorder().graphs()[0];
    ASSERT_EQ(graph.names.size(), 3u);
    EXPECT_EQ(std::string(graph.names[2].view()), "y3");
    EXPECT_EQ(graph.graphType, 16);
    // Back on another view, a refresh redraws it in place and makes no graph.
    v1.setCurrentView(2);
    graphRecorder().clear();
    window->refresh();
    EXPECT_TRUE(graphRecorder().graphs().empty());
    EXPECT_EQ(window->pane()->getView(), covariance);
    window->shutDown();
}

} // namespace
} // namespace zolvin
