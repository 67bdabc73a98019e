// model_window_test.cpp: the model's window over the started application with Klein's model I
// (model/testdata: the data and R's dynamic solution, klein_solve.R): its caption and bar, the
// Solve command through the sheet to the log, the text view rebuilt after APPEND, Merge of an
// object and of a text file, the log shown while the solve runs, and the variables pane with
// its header, colours, Display Control and Open Link.
#include "shell/model_window.h"

#include "command/command_interpreter.h"
#include "core/app/shell_services.h"
#include "core/objects/view_object.h"
#include "core/text/error_state.h"
#include "model/message_log.h"
#include "model/model_members.h"
#include "model/model_object.h"
#include "model/model_property_pages.h"
#include "model/model_variables.h"
#include "model/model_variables_view.h"
#include "platform/clock/clock.h"
#include "platform/testing/scratch_folder.h"
#include "platform/ui/backend.h"
#include "platform/ui/controls.h"
#include "series/series.h"
#include "shell/model_panes.h"
#include "shell/shell_test_fixture_internal.h"
#include "shell/start_up.h"
#include "shell/sub_window.h"
#include "shell/text_sub_window.h"
#include "shell/wf_window.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_list.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using platform::scriptedQuestions;

const char *const kleinLines[] = {
    "cn = 16.555 + 0.017302*p + 0.21623*p(-1) + 0.81018*w",
    "inv = 20.278 + 0.15022*p + 0.61594*p(-1) - 0.15779*k(-1)",
    "wp = 1.5003 + 0.43886*x + 0.14667*x(-1) + 0.13040*a",
    "@identity x = cn + inv + g",
    "@identity p = x - tx - wp",
    "@identity k = k(-1) + inv",
    "@identity w = wp + wg",
};

class ModelWindowTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        windowBaseState() = WindowBaseState();
        installLayerServices();
        start();
        openWorkfiles().removeAll();
        run("create kw a 1920 1941");
        loadKleinData();
        run("model klein");
        for (const char *line : kleinLines)
            klein().appendLine(vstring(line));
        ASSERT_FALSE(errorPending());
        scriptedQuestions().clearAsked();
        dialogState().dialogsAvailable = true;
    }
    void TearDown() override
    {
        openWorkfiles().removeAll();
        ShellTest::TearDown();
        windowBaseState() = WindowBaseState();
    }
    static void run(const char *text)
    {
        ErrorLog::reset();
        const bool done = executeCommandText(vstring(text));
        EXPECT_TRUE(done) << text << " error " << ErrorLog::stopCode() << " "
                          << (scriptedQuestions().asked().empty()
                                  ? std::string()
                                  : scriptedQuestions().asked().back().text);
    }
    // The columns of model/testdata/klein.csv as series of the workfile.
    static void loadKleinData()
    {
        const std::string path =
            (std::filesystem::path(ZOLVIN_SOURCE_DIR) / "model/testdata/klein.csv").string();
        run(("read \"" + path + "\" 12").c_str());
    }
    static Model &klein()
    {
        return *dynamic_cast<Model *>(currentWorkfile()->findObject(vstring("KLEIN"), 0, false));
    }
    static TModelWindow *windowOfKlein()
    {
        run("show klein");
        return dynamic_cast<TModelWindow *>(klein().window());
    }
    static std::string paneText(TBaseWindow &window)
    {
        viewObject *view = window.pane() ? window.pane()->getView() : nullptr;
        return view ? std::string(view->textForm(true).view()) : std::string();
    }
    static double valueOf(const char *name, int year)
    {
        auto *found =
            dynamic_cast<series *>(currentWorkfile()->findObject(vstring(name), 0, false));
        return found ? found->storage()[year - 1920] : -999;
    }
    static std::vector<std::string> errorsShown()
    {
        std::vector<std::string> shown;
        for (const platform::Question &asked : scriptedQuestions().asked())
            if (asked.templateName == "ErrorBox" || asked.templateName == "BigErrorBox")
                shown.push_back(asked.text);
        return shown;
    }
    static std::string lastLine(const std::string &text)
    {
        std::string trimmed = text;
        while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == '\r'))
            trimmed.pop_back();
        return trimmed.substr(trimmed.find_last_of('\n') + 1);
    }
};

TEST_F(ModelWindowTest, OpensWithTheModelsCaptionBarAndViews)
{
    TModelWindow *window = windowOfKlein();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->caption(), "Model: KLEIN   Workfile: KW");
    EXPECT_EQ(window->buttonBarLabels(),
              "View Procs Objects Print Name Freeze Solve Equations Variables Text");
    // Equations shows view 0.
    ASSERT_TRUE(window->dispatchCommand(1000));
    EXPECT_EQ(klein().currentViewCode(), modelViewEquations);
    EXPECT_NE(paneText(*window).find("Equations: 7"), std::string::npos);
    // View: Solve Options... and Scenarios... open their sheets; the view stays.
    driver.scriptDialog("Model Solution").press(2);
    driver.scriptDialog("Scenario Specification").press(2);
    ASSERT_TRUE(window->dispatchCommand(1032));
    ASSERT_TRUE(window->dispatchCommand(1031));
    const auto &runs = driver.dialogs().runs();
    ASSERT_GE(runs.size(), 2u);
    EXPECT_EQ(runs[runs.size() - 2].templateName, "Model Solution");
    EXPECT_EQ(runs.back().templateName, "Scenario Specification");
    EXPECT_EQ(klein().currentViewCode(), modelViewEquations);
    EXPECT_FALSE(errorPending());
}

TEST_F(ModelWindowTest, SolveRunsTheSheetThenTheSolveAndShowsTheLog)
{
    TModelWindow *window = windowOfKlein();
    ASSERT_NE(window, nullptr);
    run("smpl 1921 1941");
    driver.scriptDialog("Model Solution").press(1);
    ASSERT_TRUE(window->dispatchCommand(212));
    EXPECT_TRUE(errorsShown().empty());
    // R's dynamic solution (klein_solve.R: 69.7775757311677), rounded to 7 digits.
    EXPECT_EQ(valueOf("CN_0", 1941), 69.77758);
    ASSERT_NE(window->pane(), nullptr);
    EXPECT_EQ(window->pane()->getView(), static_cast<viewObject *>(&klein().messages()));
    EXPECT_EQ(lastLine(paneText(*window)).substr(0, 14), "Solve complete");

    // Two iterations do not converge: the log says so and the error is shown.
    driver.scriptDialog("Model Solution").page(4).type(798, "2").press(1);
    ASSERT_TRUE(window->dispatchCommand(212));
    EXPECT_EQ(lastLine(paneText(*window)), "Solve terminated - Convergence not achieved");
    ASSERT_EQ(errorsShown().size(), 1u);
    EXPECT_NE(errorsShown()[0].find("Convergence not achieved"), std::string::npos);
    EXPECT_FALSE(errorPending());

    // Cancel solves nothing: the log stays as it was.
    const std::string before(klein().messages().view());
    driver.scriptDialog("Model Solution").press(2);
    ASSERT_TRUE(window->dispatchCommand(212));
    EXPECT_EQ(std::string(klein().messages().view()), before);
}

TEST_F(ModelWindowTest, MergeTakesAnObjectOrATextFile)
{
    TModelWindow *window = windowOfKlein();
    ASSERT_NE(window, nullptr);
    run("model eqcn");
    driver.scriptDialog("ModelMerge").type(737, "EQCN").press(1);
    ASSERT_TRUE(window->dispatchCommand(225));
    EXPECT_FALSE(errorPending());
    EXPECT_NE(klein().specificationText().find(":EQCN"), std::string::npos);

    platform::ScratchFolder folder;
    const std::string path = folder.file("extra.txt");
    std::ofstream(path) << "@identity y2 = x + 1\n\n@identity y3 = x + 2\n";
    driver.scriptDialog("ModelMerge").check(736).type(737, path).press(1);
    ASSERT_TRUE(window->dispatchCommand(225));
    const std::string text = klein().specificationText();
    EXPECT_NE(text.find("@IDENTITY y2 = x + 1"), std::string::npos) << text;
    EXPECT_NE(text.find("@IDENTITY y3 = x + 2"), std::string::npos);
    EXPECT_NE(text.find(":EQCN"), std::string::npos);
}

// The Text button shows the specification; a line APPENDed meanwhile is in
// the model and in the refreshed pane, and stays after another view.
TEST_F(ModelWindowTest, TheTextViewFollowsAppendedLines)
{
    TModelWindow *window = windowOfKlein();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->dispatchCommand(1002));
    EXPECT_EQ(klein().currentViewCode(), modelViewText);
    EXPECT_NE(paneText(*window).find("16.555"), std::string::npos) << paneText(*window);
    klein().appendLine(vstring("@identity z = x + 1"));
    window->refresh();
    EXPECT_NE(klein().specificationText().find("z = x + 1"), std::string::npos);
    EXPECT_NE(paneText(*window).find("z = x + 1"), std::string::npos) << paneText(*window);
    ASSERT_TRUE(window->dispatchCommand(1000));
    ASSERT_TRUE(window->dispatchCommand(1002));
    window->refresh();
    EXPECT_NE(klein().specificationText().find("z = x + 1"), std::string::npos);
    EXPECT_NE(paneText(*window).find("z = x + 1"), std::string::npos);
}

// The texts a paint drew, in order.
std::vector<std::string> paintedTexts(const std::vector<platform::DrawCommand> &drawn)
{
    std::vector<std::string> texts;
    for (const platform::DrawCommand &command : drawn)
        if (command.kind == platform::DrawKind::text)
            texts.push_back(command.text);
    return texts;
}

bool contains(const std::vector<std::string> &texts, const std::string &text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The Variables button shows the variables pane: its header, rows and
// colours; a right or double click below the rows opens Display Control; the
// commands take the shared selection pruned to the model's variables; the
// window's refresh lists what changed.
TEST_F(ModelWindowTest, TheVariablesPaneListsFiltersAndRunsCommands)
{
    TModelWindow *window = windowOfKlein();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->dispatchCommand(1001));
    EXPECT_EQ(klein().currentViewCode(), modelViewVariables);
    auto *pane = dynamic_cast<TModSerWindow *>(window->pane());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->itemCount(), 11);
    std::vector<std::string> texts = paintedTexts(driver.paintOf(*pane));
    EXPECT_TRUE(contains(texts, "All Model Variables"));
    EXPECT_TRUE(contains(texts, "Variables: 11  (Endog = 7 , Exog = 4 , Adds = 0)"));
    EXPECT_TRUE(contains(texts, std::string(klein().activeScenarioName().view())));
    EXPECT_TRUE(contains(texts, "cn"));
    // Tracked endogenous rows are blue; G, overridden in the active scenario, red.
    klein().scenarios().setActive(klein().scenarios().at(2));
    klein().overrideCommand(vstring("G"), {});
    klein().applyScenarioFlags();
    ASSERT_FALSE(errorPending());
    pane->redraw();
    for (const platform::DrawCommand &command : driver.paintOf(*pane)) {
        if (command.kind != platform::DrawKind::text)
            continue;
        if (command.text == "cn")
            EXPECT_EQ(command.textColour, platform::rgb(0, 0, 255));
        if (command.text == "g")
            EXPECT_EQ(command.textColour, platform::rgb(255, 0, 0));
        if (command.text == "tx")
            EXPECT_EQ(command.textColour, platform::rgb(0, 0, 0));
    }

    // A right click below the rows opens Display Control, not the menu.
    const platform::Rect client = pane->clientRect();
    driver.scriptDialog("SortOrder").type(2889, "c*").press(1);
    pane->rightClick(0, {20, client.bottom - 3});
    EXPECT_EQ(pane->itemCount(), 1);
    texts = paintedTexts(driver.paintOf(*pane));
    EXPECT_TRUE(contains(texts, "All Variables with Names Matching C*"));
    // And a double click there too: the pattern back to every name.
    driver.scriptDialog("SortOrder").type(2889, " ").press(1);
    driver.clickMouse(*pane, {20, client.bottom - 3});
    platform::Message twice{platform::MessageKind::leftDoubleClick, pane->windowId()};
    twice.point = {20, client.bottom - 3};
    driver.post(twice);
    driver.pump();
    EXPECT_EQ(pane->itemCount(), 11);

    // The selection shared by the model's variables windows; a variable the
    // model no longer has leaves it before a command runs.
    klein().appendLine(vstring("@identity z = x + 1"));
    window->refresh();
    EXPECT_EQ(pane->itemCount(), 12);
    ModSeries *z = klein().variables().findVariable(vstring("Z"));
    ASSERT_NE(z, nullptr);
    pane->clearSelectionList();
    pane->selectObject(*z, true);
    EXPECT_EQ(klein().variablesSelection().count(), 1);
    // A right click on G's row selects it and its menu's Properties opens
    // the Exogenous Series page.
    pane->clearSelectionList();
    int gRow = -1;
    for (int i = 0; i < pane->itemCount(); ++i)
        if (pane->objectAt(i) == klein().variables().findVariable(vstring("G")))
            gRow = i;
    ASSERT_GE(gRow, 0);
    const platform::Rect row = pane->itemRect(gRow);
    driver.scriptDialog("Properties").press(2);
    driver.choosePopupItem(1252);
    pane->rightClick(0, {row.left + 30, row.top + 2});
    driver.pump();
    ASSERT_FALSE(driver.dialogs().runs().empty());
    EXPECT_EQ(driver.dialogs().runs().back().templateName, "Properties");
    ASSERT_EQ(klein().variablesSelection().count(), 1);
    EXPECT_EQ(klein().variablesSelection().at(0),
              static_cast<object *>(klein().variables().findVariable(vstring("G"))));
    // Open Link on an exogenous variable: 850 shown.
    pane->clearSelectionList();
    pane->selectObject(*klein().variables().findVariable(vstring("G")), true);
    scriptedQuestions().clearAsked();
    pane->paneCommand(8);
    ASSERT_EQ(errorsShown().size(), 1u);
    EXPECT_NE(errorsShown()[0].find("Exogenous variables do not have an equation"),
              std::string::npos);
    EXPECT_FALSE(errorPending());
}

// The variables header's buttons: Dependencies above Filter/Sort at the
// pane's left, each wide enough for "Dependencies", the header's texts to
// their right; a click on Filter/Sort opens Display Control and one on
// Dependencies the Dependency Tree over the selected variable.
TEST_F(ModelWindowTest, TheVariablesHeaderButtonsOpenTheirDialogs)
{
    TModelWindow *window = windowOfKlein();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->dispatchCommand(1001));
    auto *pane = dynamic_cast<TModSerWindow *>(window->pane());
    ASSERT_NE(pane, nullptr);
    const std::vector<platform::DrawCommand> drawn = driver.paintOf(*pane);
    const platform::Rect dependencies = pane->dependenciesButton().windowRect();
    const platform::Rect filterSort = pane->filterSortButton().windowRect();
    EXPECT_EQ(dependencies.left, 1);
    EXPECT_EQ(dependencies.top, 1);
    EXPECT_EQ(filterSort.left, 1);
    EXPECT_GT(filterSort.top, dependencies.bottom);
    EXPECT_EQ(filterSort.right, dependencies.right);
    EXPECT_EQ(filterSort.bottom - filterSort.top, dependencies.bottom - dependencies.top);
    EXPECT_GT(dependencies.bottom - dependencies.top, 5);
    EXPECT_GT(dependencies.right - dependencies.left,
              platform::measureTextWidth("Dependencies", platform::guiFont()));
    // Both within the header, above the first row.
    EXPECT_LE(filterSort.bottom, pane->itemRect(0).top);
    bool titleSeen = false;
    for (const platform::DrawCommand &command : drawn)
        if (command.kind == platform::DrawKind::text && command.text == "All Model Variables") {
            titleSeen = true;
            ASSERT_FALSE(command.points.empty());
            EXPECT_GT(command.points[0].x, dependencies.right);
        }
    EXPECT_TRUE(titleSeen);
    EXPECT_TRUE(contains(paintedTexts(driver.paintOf(pane->dependenciesButton())), "Dependencies"));
    EXPECT_TRUE(contains(paintedTexts(driver.paintOf(pane->filterSortButton())), "Filter/Sort"));

    // Filter/Sort: the pattern typed in Display Control narrows the list.
    driver.scriptDialog("SortOrder").type(2889, "c*").press(1);
    driver.clickMouse(pane->filterSortButton(), {4, 4});
    driver.pump();
    ASSERT_FALSE(driver.dialogs().runs().empty());
    EXPECT_EQ(driver.dialogs().runs().back().templateName, "SortOrder");
    EXPECT_EQ(pane->itemCount(), 1);
    EXPECT_TRUE(
        contains(paintedTexts(driver.paintOf(*pane)), "All Variables with Names Matching C*"));
    // Dependencies: Down from the selected CN lists P and W.
    pane->clearSelectionList();
    pane->selectObject(*klein().variables().findVariable(vstring("CN")), true);
    driver.scriptDialog("ModSerDep").press(2287);
    driver.clickMouse(pane->dependenciesButton(), {4, 4});
    driver.pump();
    EXPECT_EQ(driver.dialogs().runs().back().templateName, "ModSerDep");
    ASSERT_EQ(pane->itemCount(), 2);
    EXPECT_EQ(pane->objectAt(0), klein().variables().findVariable(vstring("P")));
    EXPECT_EQ(pane->objectAt(1), klein().variables().findVariable(vstring("W")));
    EXPECT_TRUE(contains(paintedTexts(driver.paintOf(*pane)), "Variables in the CN Equation"));
    EXPECT_FALSE(errorPending());
}

// Open Link on a variable of a model linked into Klein's brings the linked
// object's window up.
TEST_F(ModelWindowTest, OpenLinkBringsTheLinkedObjectsWindowUp)
{
    run("model eqcn");
    auto *linked = dynamic_cast<Model *>(currentWorkfile()->findObject(vstring("EQCN"), 0, false));
    ASSERT_NE(linked, nullptr);
    linked->appendLine(vstring("cn2 = 16.555 + 0.017302*p + 0.81018*w"));
    klein().merge(vstring("EQCN"), {});
    ASSERT_FALSE(errorPending());
    TModelWindow *window = windowOfKlein();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->dispatchCommand(1001));
    auto *pane = dynamic_cast<TModSerWindow *>(window->pane());
    ASSERT_NE(pane, nullptr);
    ModSeries *cn2 = klein().variables().findVariable(vstring("CN2"));
    ASSERT_NE(cn2, nullptr);
    nobject *eqcn =
        dynamic_cast<nobject *>(currentWorkfile()->findObject(vstring("EQCN"), 0, false));
    ASSERT_NE(eqcn, nullptr);
    EXPECT_EQ(eqcn->window(), nullptr);
    pane->clearSelectionList();
    pane->selectObject(*cn2, true);
    pane->paneCommand(8);
    EXPECT_FALSE(errorPending());
    EXPECT_TRUE(errorsShown().empty());
    EXPECT_NE(eqcn->window(), nullptr);
}

// The member texts of the model in order.
std::vector<std::string> memberTexts(Model &model)
{
    std::vector<std::string> texts;
    for (int i = 0; i < model.members().count(); ++i)
        texts.push_back(std::string(model.members().at(i)->text.view()));
    return texts;
}

// The Equations view's pane: its header, Insert at the end or before the
// selection, Delete with its questions, a double click on the empty area, and
// a selection whose members a recompile deleted.
TEST_F(ModelWindowTest, TheEquationsPaneEditsTheMembers)
{
    TModelWindow *window = windowOfKlein();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->dispatchCommand(1000));
    auto *pane = dynamic_cast<TModEqSpecWindow *>(window->pane());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->itemCount(), 7);
    std::vector<std::string> texts = paintedTexts(driver.paintOf(*pane));
    EXPECT_TRUE(contains(texts, "Equations: 7"));
    EXPECT_TRUE(contains(texts, std::string(klein().activeScenarioName().view())));

    // Insert without a selection: at the end; with one: before its first member.
    driver.scriptDialog("SpecInsert").type(2300, "@identity y1 = x + 1").press(1);
    pane->paneCommand(1);
    ASSERT_EQ(memberTexts(klein()).size(), 8u);
    EXPECT_EQ(memberTexts(klein()).back(), "y1 = x + 1");
    pane->clearSelectionList();
    pane->selectMember(*klein().members().at(2));
    driver.scriptDialog("SpecInsert").type(2300, "@identity y2 = x + 2").press(1);
    pane->paneCommand(1);
    ASSERT_EQ(memberTexts(klein()).size(), 9u);
    EXPECT_EQ(memberTexts(klein())[2], "y2 = x + 2");
    EXPECT_EQ(memberTexts(klein())[3].substr(0, 4), "wp =");

    // Two members that fail to read: the header counts them.
    klein().appendLine(vstring("q1 = (x"));
    klein().appendLine(vstring(":nosuchlink"));
    window->refresh();
    EXPECT_EQ(pane->itemCount(), 11);
    texts = paintedTexts(driver.paintOf(*pane));
    EXPECT_TRUE(contains(texts, "Equations: 9    Errors: 2")) << ::testing::PrintToString(texts);

    // Delete three members answering All at the first question: one question.
    pane->clearSelectionList();
    for (int i : {8, 9, 10})
        pane->selectMember(*klein().members().at(i));
    scriptedQuestions().clearAsked();
    scriptedQuestions().queueAnswer(answerAll);
    pane->paneCommand(2);
    ASSERT_EQ(scriptedQuestions().asked().size(), 1u);
    EXPECT_EQ(scriptedQuestions().asked()[0].text, "Delete \"y1 = x + 1\" from model ?");
    EXPECT_EQ(memberTexts(klein()).size(), 8u);
    texts = paintedTexts(driver.paintOf(*pane));
    EXPECT_TRUE(contains(texts, "Equations: 8"));
    // No skips a member; Cancel stops.
    pane->clearSelectionList();
    pane->selectMember(*klein().members().at(2));
    pane->selectMember(*klein().members().at(3));
    scriptedQuestions().queueAnswer(answerNo);
    scriptedQuestions().queueAnswer(answerCancel);
    pane->paneCommand(2);
    EXPECT_EQ(memberTexts(klein()).size(), 8u);

    // A double click on the empty area below the rows does nothing.
    const int runs = static_cast<int>(driver.dialogs().runs().size());
    platform::Message twice{platform::MessageKind::leftDoubleClick, pane->windowId()};
    twice.point = {20, pane->clientRect().bottom - 3};
    driver.post(twice);
    driver.pump();
    EXPECT_EQ(static_cast<int>(driver.dialogs().runs().size()), runs);

    // A recompile deletes every member: the selected one is dropped before
    // Properties runs, which then has nothing to open.
    pane->clearSelectionList();
    pane->selectMember(*klein().members().at(0));
    klein().compile();
    ASSERT_FALSE(errorPending());
    pane->paneCommand(0);
    EXPECT_EQ(static_cast<int>(driver.dialogs().runs().size()), runs);
    EXPECT_TRUE(pane->selectedMembers().empty());
    EXPECT_FALSE(errorPending());
}

// Paste into the equations pane: the clipboard's text in SpecInsert before
// the selection or at the end; objects a workfile window copied as links,
// each asked for (Yes, All, No, Cancel) and only those that can be linked.
// Properties of a member without equations edits its line.
TEST_F(ModelWindowTest, PasteInsertsTextOrLinksOfCopiedObjects)
{
    run("model eqa");
    run("model eqb");
    run("model eqc");
    for (const char *name : {"EQA", "EQB", "EQC"}) {
        auto *linked =
            dynamic_cast<Model *>(currentWorkfile()->findObject(vstring(name), 0, false));
        ASSERT_NE(linked, nullptr);
        linked->appendLine(vstring(std::string("@identity ") + name + "v = g + 1"));
    }
    TModelWindow *window = windowOfKlein();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->dispatchCommand(1000));
    auto *pane = dynamic_cast<TModEqSpecWindow *>(window->pane());
    ASSERT_NE(pane, nullptr);

    // Text, no copied objects: offered in SpecInsert at the end, then before
    // the selected member.
    objectCopySource() = nullptr;
    platform::setClipboardData(platform::clipboardTextFormat, "@identity y1 = x + 1");
    std::string shown;
    driver.scriptDialog("SpecInsert")
        .then([&shown](platform::Dialog &dialog) {
            if (auto *field = dynamic_cast<platform::Edit *>(dialog.control(2300)))
                shown = field->text();
        })
        .press(1);
    pane->paste();
    EXPECT_EQ(shown, "@identity y1 = x + 1");
    ASSERT_EQ(memberTexts(klein()).size(), 8u);
    EXPECT_EQ(memberTexts(klein()).back(), "y1 = x + 1");
    pane->clearSelectionList();
    pane->selectMember(*klein().members().at(1));
    platform::setClipboardData(platform::clipboardTextFormat, "@identity y2 = x + 2");
    driver.scriptDialog("SpecInsert").press(1);
    pane->paste();
    EXPECT_EQ(memberTexts(klein())[1], "y2 = x + 2");
    EXPECT_EQ(memberTexts(klein())[2].substr(0, 5), "inv =");
    EXPECT_EQ(pane->itemCount(), 9);

    // Copied objects: the series CN is passed over, EQA taken (Yes), EQB
    // skipped (No), Cancel stops before EQC; the link goes before the selection.
    TWFWindow *wfWindow = openWorkfileWindowOf(*currentWorkfile());
    ASSERT_NE(wfWindow, nullptr);
    wfWindow->clearSelection();
    for (const char *name : {"EQA", "CN", "EQB", "EQC"})
        wfWindow->select(
            *dynamic_cast<nobject *>(currentWorkfile()->findObject(vstring(name), 0, false)), true);
    wfWindow->copySelection();
    scriptedQuestions().clearAsked();
    for (int answer : {answerYes, answerNo, answerCancel})
        scriptedQuestions().queueAnswer(answer);
    pane->clearSelectionList();
    pane->selectMember(*klein().members().at(0));
    pane->paste();
    ASSERT_EQ(scriptedQuestions().asked().size(), 3u);
    EXPECT_EQ(scriptedQuestions().asked()[0].text, "Insert link to Model: EQA into model?");
    EXPECT_EQ(scriptedQuestions().asked()[1].text, "Insert link to Model: EQB into model?");
    ASSERT_EQ(memberTexts(klein()).size(), 10u);
    EXPECT_EQ(memberTexts(klein())[0], ":EQA");
    EXPECT_NE(klein().variables().findVariable(vstring("EQAV")), nullptr);
    // All at the first question: the rest without questions, at the end.
    scriptedQuestions().clearAsked();
    scriptedQuestions().queueAnswer(answerAll);
    pane->clearSelectionList();
    wfWindow->clearSelection();
    for (const char *name : {"EQB", "EQC"})
        wfWindow->select(
            *dynamic_cast<nobject *>(currentWorkfile()->findObject(vstring(name), 0, false)), true);
    wfWindow->copySelection();
    pane->paste();
    EXPECT_EQ(scriptedQuestions().asked().size(), 1u);
    ASSERT_EQ(memberTexts(klein()).size(), 12u);
    EXPECT_EQ(memberTexts(klein())[10], ":EQB");
    EXPECT_EQ(memberTexts(klein())[11], ":EQC");
    EXPECT_EQ(pane->itemCount(), 12);
    EXPECT_FALSE(errorPending());

    // A member without equations: Properties opens its line in SpecInsert.
    klein().appendLine(vstring("' a note"));
    window->refresh();
    pane->clearSelectionList();
    pane->selectMember(*klein().members().at(klein().members().count() - 1));
    shown.clear();
    driver.scriptDialog("SpecInsert")
        .then([&shown](platform::Dialog &dialog) {
            if (auto *field = dynamic_cast<platform::Edit *>(dialog.control(2300)))
                shown = field->text();
        })
        .press(2);
    pane->paneCommand(0);
    EXPECT_EQ(shown, "' a note");
    // The clipboard's text cannot be read: 418 shown, nothing inserted.
    objectCopySource() = nullptr;
    platform::emptyClipboard();
    scriptedQuestions().clearAsked();
    pane->paste();
    ASSERT_EQ(errorsShown().size(), 1u);
    EXPECT_NE(errorsShown()[0].find("Unable to paste"), std::string::npos);
    EXPECT_EQ(memberTexts(klein()).size(), 13u);
}

// The variables pane: Copy selects the chosen series of the selected
// variables in the workfile's window; Open selected Series opens one
// series' own window, several a group; a double click on a row opens its
// series; Paste goes to the end of the members.
TEST_F(ModelWindowTest, TheVariablesPaneCopiesOpensAndPastes)
{
    TModelWindow *window = windowOfKlein();
    ASSERT_NE(window, nullptr);
    TWFWindow *wfWindow = openWorkfileWindowOf(*currentWorkfile());
    ASSERT_NE(wfWindow, nullptr);
    ASSERT_TRUE(window->dispatchCommand(1001));
    auto *pane = dynamic_cast<TModSerWindow *>(window->pane());
    ASSERT_NE(pane, nullptr);
    Model &m = klein();
    const auto variable = [&m](const char *name) {
        return m.variables().findVariable(vstring(name));
    };
    const auto wfObject = [](const char *name) {
        return dynamic_cast<nobject *>(currentWorkfile()->findObject(vstring(name), 0, false));
    };

    // Copy with Actuals ticked (and the active scenario's series, which do
    // not exist): CN and G become the workfile window's selection.
    wfWindow->clearSelection();
    wfWindow->select(*wfObject("W"), true);
    pane->clearSelectionList();
    pane->selectObject(*variable("CN"), true);
    pane->selectObject(*variable("G"), true);
    driver.scriptDialog("MODSERSELECT").check(2400).press(1);
    pane->copy();
    EXPECT_FALSE(errorPending());
    EXPECT_TRUE(wfWindow->isSelected(*wfObject("CN")));
    EXPECT_TRUE(wfWindow->isSelected(*wfObject("G")));
    EXPECT_FALSE(wfWindow->isSelected(*wfObject("W")));
    EXPECT_EQ(wfWindow->selectedObjects(false)->count(), 2);

    // Open selected Series, actuals only: one variable opens its series.
    nobject *g = wfObject("G");
    ASSERT_EQ(g->window(), nullptr);
    pane->clearSelectionList();
    pane->selectObject(*variable("G"), true);
    driver.scriptDialog("MAKEOPEN").check(2400).check(2401, false).press(1);
    pane->paneCommand(5);
    ASSERT_FALSE(driver.dialogs().runs().empty());
    EXPECT_EQ(driver.dialogs().runs().back().templateName, "MAKEOPEN");
    EXPECT_EQ(driver.dialogs().runs().back().result, 1);
    EXPECT_TRUE(errorsShown().empty()) << errorsShown().front();
    EXPECT_NE(g->window(), nullptr);
    // A double click on CN's row selects it and opens its series.
    nobject *cn = wfObject("CN");
    ASSERT_EQ(cn->window(), nullptr);
    int cnRow = -1;
    for (int i = 0; i < pane->itemCount(); ++i)
        if (pane->objectAt(i) == variable("CN"))
            cnRow = i;
    ASSERT_GE(cnRow, 0);
    const platform::Rect row = pane->itemRect(cnRow);
    driver.scriptDialog("MAKEOPEN").check(2400).check(2401, false).press(1);
    platform::Message twice{platform::MessageKind::leftDoubleClick, pane->windowId()};
    twice.point = {row.left + 30, row.top + 2};
    driver.post(twice);
    driver.pump();
    ASSERT_EQ(m.variablesSelection().count(), 1);
    EXPECT_EQ(m.variablesSelection().at(0), static_cast<object *>(variable("CN")));
    EXPECT_NE(cn->window(), nullptr);
    EXPECT_FALSE(errorPending());

    // Paste: at the end of the members whatever is selected here.
    objectCopySource() = nullptr;
    platform::setClipboardData(platform::clipboardTextFormat, "@identity z = x + 1");
    driver.scriptDialog("SpecInsert").press(1);
    pane->paste();
    EXPECT_EQ(memberTexts(m).back(), "z = x + 1");
    window->refresh();
    EXPECT_EQ(pane->itemCount(), 12);
}

// The text of the Equation page's edit 2332 and its other shown texts, read
// by the sheet's script.
struct EquationPageShown {
    std::string text, group, link;
    std::vector<std::string> listed;
};

void readEquationPage(platform::Dialog &dialog, EquationPageShown &shown)
{
    shown.text = dialog.control(2332)->caption();
    shown.group = dialog.control(2331)->caption();
    shown.link = dialog.control(2333)->caption();
    shown.listed = dynamic_cast<platform::DropDownList *>(dialog.control(2330))->items();
}

// The Equation page of a linked equation: the object and the time it was
// estimated, the compiled text, the linked coefficients and the standard
// error of regression. The figures are systemfit's two-stage least squares
// estimates (model/testdata/klein_2sls.csv) in the page's form of ten
// characters, rounded by hand; the clock stands at 2023-11-14 22:13:20 UTC.
TEST_F(ModelWindowTest, TheEquationPageOfALinkShowsItsEstimate)
{
    platform::TestClock clock(1700000000);
    const platform::ScopedClock installed(clock);
    run("equation eqcn.tsls cn c p p(-1) w @ c g tx wg a k(-1) p(-1) x(-1)");
    run("model kl");
    auto *kl = dynamic_cast<Model *>(currentWorkfile()->findObject(vstring("KL"), 0, false));
    ASSERT_NE(kl, nullptr);
    kl->merge(vstring("EQCN"), {});
    kl->compile();
    ASSERT_FALSE(errorPending());
    ASSERT_EQ(kl->members().count(), 1);
    ModNode *member = kl->members().at(0);
    ASSERT_EQ(member->equations.size(), 1u);
    EquationPageShown shown;
    driver.scriptDialog("Properties")
        .then([&shown](platform::Dialog &dialog) { readEquationPage(dialog, shown); })
        .press(2);
    (void)openEquationProperties(*kl, *member->equations.front(), 0, member);
    const std::string head = "Equation: EQCN estimated on 11/14/23 - 22:13\r\n\r\ncn = ";
    EXPECT_EQ(shown.text.substr(0, head.size()), head) << shown.text;
    const std::string tail = "\r\n"
                             "\r\n  @coef(1) = 16.554756"
                             "\r\n  @coef(2) = 0.0173022"
                             "\r\n  @coef(3) = 0.2162340"
                             "\r\n  @coef(4) = 0.8101827"
                             "\r\n\r\n  Estimated S.E. = 1.1356586";
    ASSERT_GT(shown.text.size(), tail.size());
    EXPECT_EQ(shown.text.substr(shown.text.size() - tail.size()), tail) << shown.text;
    EXPECT_EQ(shown.link, "EQCN");
    EXPECT_EQ(shown.group, "Equation 1");

    // An inline equation: its text alone.
    klein().compile();
    ASSERT_NE(klein().variables().findVariable(vstring("CN")), nullptr);
    EqNode *inlineCn =
        dynamic_cast<EqNode *>(klein().variables().findVariable(vstring("CN"))->equationLink());
    ASSERT_NE(inlineCn, nullptr);
    driver.scriptDialog("Properties")
        .then([&shown](platform::Dialog &dialog) { readEquationPage(dialog, shown); })
        .press(2);
    (void)openEquationProperties(klein(), *inlineCn, 0, inlineCn->owner);
    EXPECT_EQ(shown.text.find("estimated on"), std::string::npos) << shown.text;
    EXPECT_EQ(shown.text.find("@coef"), std::string::npos) << shown.text;
    EXPECT_EQ(shown.text.substr(0, 5), "cn = ") << shown.text;
    EXPECT_EQ(shown.link, "None");
}

// A linked VAR of three variables: the Equation page lists its three
// endogenous variables; choosing one makes it the equation of every page.
TEST_F(ModelWindowTest, TheEquationPageOfAVarLinkSwitchesEquations)
{
    run("smpl 1921 1941");
    run("var v3.ls 1 1 cn inv wp");
    run("model kv");
    auto *kv = dynamic_cast<Model *>(currentWorkfile()->findObject(vstring("KV"), 0, false));
    ASSERT_NE(kv, nullptr);
    kv->merge(vstring("V3"), {});
    kv->compile();
    ASSERT_FALSE(errorPending());
    ASSERT_EQ(kv->members().count(), 1);
    ModNode *member = kv->members().at(0);
    ASSERT_EQ(member->equations.size(), 3u);
    EquationPageShown first, chosen;
    std::string actual, factor;
    driver.scriptDialog("Properties")
        .then([&first](platform::Dialog &dialog) { readEquationPage(dialog, first); })
        .choose(2330, 1)
        .then([&chosen](platform::Dialog &dialog) { readEquationPage(dialog, chosen); })
        .page(1)
        .then([&actual](platform::Dialog &dialog) { actual = dialog.control(2355)->caption(); })
        .page(2)
        .check(2337)
        .press(1);
    scriptedQuestions().queueAnswer(answerNo);
    EXPECT_EQ(openEquationProperties(*kv, *member->equations.front(), 0, member), 1);
    EXPECT_EQ(first.listed, std::vector<std::string>({"CN", "INV", "WP"}));
    EXPECT_EQ(first.group, "Equation 1");
    EXPECT_EQ(first.link, "V3");
    EXPECT_NE(first.text.find("estimated on"), std::string::npos) << first.text;
    EXPECT_NE(first.text.find("\r\n\r\ncn = "), std::string::npos) << first.text;
    EXPECT_EQ(chosen.group, "Equation 2");
    EXPECT_NE(chosen.text.find("\r\n\r\ninv = "), std::string::npos) << chosen.text;
    EXPECT_EQ(actual, "INV");
    // The factor went to INV's equation.
    const ModSeries *inv = kv->variables().findVariable(vstring("INV"));
    ASSERT_NE(inv, nullptr);
    const auto *node = dynamic_cast<const EqNode *>(inv->equationLink());
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->addFactor, nullptr);
    EXPECT_EQ(node->addFactor->nameText(), vstring("INV_A"));
    EXPECT_EQ(kv->variables().findVariable(vstring("CN_A")), nullptr);
    EXPECT_FALSE(errorPending());
}

// A clock whose elapsed time moves on a second at each reading, so that
// every busy-time pump call is due to paint and serve timers.
class SteppingClock final : public platform::Clock {
public:
    std::int64_t wallSeconds() override { return 1700000000; }
    bool localTime(std::int64_t seconds, std::tm &out) override
    {
        const std::time_t t = static_cast<std::time_t>(seconds);
        return gmtime_r(&t, &out) != nullptr;
    }
    bool wallSecondsOfLocalTime(const std::tm &, std::int64_t &seconds) override
    {
        seconds = wallSeconds();
        return true;
    }
    std::int64_t elapsedNanoseconds() override { return elapsed_ += 1000000000; }
    void pause(int) override {}

private:
    std::int64_t elapsed_ = 0;
};

// A window whose timer reads the log at busy-time pump calls.
class PumpProbe final : public platform::Window {
public:
    PumpProbe() : Window(nullptr) {}
    std::function<void()> onTimer;

protected:
    void EvTimer(int) override { onTimer(); }
};

TEST_F(ModelWindowTest, TheLogIsShownWhileTheSolveRuns)
{
    TModelWindow *window = windowOfKlein();
    ASSERT_NE(window, nullptr);
    run("smpl 1921 1941");
    SteppingClock clock;
    const platform::ScopedClock installed(clock);
    PumpProbe probe;
    ASSERT_TRUE(probe.Create());
    std::vector<std::string> seen;
    probe.onTimer = [&] {
        if (klein().messages().isActive())
            seen.push_back(paneText(*window));
    };
    // Each reading moves the clock a second: the timer comes at most every few pump calls.
    probe.setTimer(1, 3000);
    driver.scriptDialog("Model Solution").page(3).check(844).press(1);
    ASSERT_TRUE(window->dispatchCommand(212));
    probe.killTimer(1);
    EXPECT_NE(lastLine(paneText(*window)).find("Solve complete"), std::string::npos);
    // Read during the solve: the pane shows the first periods' block lines already, and
    // not yet the end.
    bool early = false;
    for (const std::string &text : seen)
        early = early || (text.find("1921") != std::string::npos &&
                          text.find("Block") != std::string::npos &&
                          text.find("Solve complete") == std::string::npos);
    EXPECT_TRUE(early) << seen.size() << " readings; last:\n"
                       << (seen.empty() ? std::string() : seen.back());
}

} // namespace
} // namespace zolvin
