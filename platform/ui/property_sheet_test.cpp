// property_sheet_test.cpp: property sheets scripted page by page: activation, the may-close
// query, OK moving every page's record, Cancel moving none.
#include "platform/ui/property_sheet.h"

#include "platform/ui/test_driver.h"

#include <gtest/gtest.h>

namespace zolvin::platform {
namespace {

struct SheetRecord {
    int flag = 0;
    std::string text;
    std::string other;
};

void registerPageTemplates()
{
    registerDialogTemplate({"TestPageA",
                            "First",
                            {200, 80},
                            {{ControlKind::check, 500, "&Flag", {4, 4, 100, 16}},
                             {ControlKind::edit, 501, "", {4, 20, 190, 32}}}});
    registerDialogTemplate({"TestPageB",
                            "Second",
                            {240, 100},
                            {{ControlKind::edit, 501, "", {4, 4, 190, 16}},
                             {ControlKind::pushButton, 503, "&Add", {4, 20, 60, 34}}}});
}

// A page of its own stretch of the record; it counts its activations and
// may refuse to close or to be left.
class TestPage : public PropertyPage {
public:
    TestPage(const char *templateName, SheetRecord &record, bool first)
        : PropertyPage(templateName), record_(record), first_(first)
    {
        addCommand(503, [this] { ++presses; });
    }
    void SetActive() override { ++activations; }
    void Apply() override { ++applies; }
    void QueryCancel() override { ++cancels; }
    bool KillActive() override { return mayLeave; }
    bool CanClosePage() override { return mayClose; }

    int activations = 0;
    int applies = 0;
    int cancels = 0;
    int presses = 0;
    bool mayLeave = true;
    bool mayClose = true;

protected:
    void exchange(Transfer &transfer) override
    {
        if (first_) {
            transfer.check(500, record_.flag);
            transfer.edit(501, record_.text, 0);
        } else {
            transfer.edit(501, record_.other, 16);
        }
    }

private:
    SheetRecord &record_;
    bool first_;
};

struct Sheet {
    explicit Sheet(SheetRecord &record) : sheet(nullptr, "Test Sheet")
    {
        first = new TestPage("TestPageA", record, true);
        second = new TestPage("TestPageB", record, false);
        sheet.addPage(first);
        sheet.addPage(second);
    }
    PropertySheet sheet;
    TestPage *first;
    TestPage *second;
};

TEST(PropertySheet, OkMovesEveryPageAndCancelNone)
{
    TestDriver driver;
    registerPageTemplates();
    SheetRecord record;
    record.text = "old";
    record.other = "kept";
    {
        Sheet made(record);
        // The same id on two pages: each step reaches the active page's control.
        driver.scriptDialog("Test Sheet")
            .check(500)
            .type(501, "new")
            .page(1)
            .type(501, "b")
            .press(1);
        EXPECT_EQ(made.sheet.Execute(), 1);
        EXPECT_EQ(made.sheet.tabTitles(), (std::vector<std::string>{"First", "Second"}));
        EXPECT_EQ(made.first->activations, 1);
        EXPECT_EQ(made.second->activations, 1);
    }
    EXPECT_EQ(record.flag, 1);
    EXPECT_EQ(record.text, "new");
    EXPECT_EQ(record.other, "b");
    {
        Sheet made(record);
        driver.scriptDialog("Test Sheet").check(500, false).page(1).type(501, "c").press(2);
        EXPECT_EQ(made.sheet.Execute(), 2);
    }
    EXPECT_EQ(record.flag, 1);
    EXPECT_EQ(record.other, "b");
}

TEST(PropertySheet, ScriptsChoosePagesByTitle)
{
    TestDriver driver;
    registerPageTemplates();
    SheetRecord record;
    Sheet made(record);
    driver.scriptDialog("Test Sheet")
        .pageTitled("Second")
        .type(501, "by title")
        .pageTitled("Third") // no such page: refused, the second stays active
        .then([&](Dialog &) { EXPECT_EQ(made.sheet.activeIndex(), 1); })
        .pageTitled("First")
        .check(500)
        .press(1);
    EXPECT_EQ(made.sheet.Execute(), 1);
    EXPECT_EQ(driver.dialogs().runs().back().refusedSteps, 1);
    EXPECT_EQ(record.other, "by title");
    EXPECT_EQ(record.flag, 1);
    EXPECT_EQ(made.first->activations, 2);
}

// A button pressed by a script on a page not shown: that page is chosen first, as for answers.
TEST(PropertySheet, ScriptsPressButtonsOnAnyPage)
{
    TestDriver driver;
    registerPageTemplates();
    SheetRecord record;
    Sheet made(record);
    driver.scriptDialog("Test Sheet")
        .press(503)
        .then([&](Dialog &) { EXPECT_EQ(made.sheet.activeIndex(), 1); })
        .press(504) // no such button on any page: refused
        .press(2);
    EXPECT_EQ(made.sheet.Execute(), 2);
    EXPECT_EQ(driver.dialogs().runs().back().refusedSteps, 1);
    EXPECT_EQ(made.second->presses, 1);
    EXPECT_EQ(made.first->presses, 0);
}

TEST(PropertySheet, PagesRefuseToBeLeftOrClosed)
{
    TestDriver driver;
    registerPageTemplates();
    SheetRecord record;
    Sheet made(record);
    made.first->mayLeave = false;
    made.second->mayClose = false;
    int activeAfterOk = -1;
    driver.scriptDialog("Test Sheet")
        .page(1) // refused: the first page may not be left
        .then([&](Dialog &) {
            made.first->mayLeave = true;
            EXPECT_EQ(made.sheet.activeIndex(), 0);
        })
        .check(500)
        .press(1) // refused by the second page, which becomes active
        .then([&](Dialog &dialog) {
            activeAfterOk = made.sheet.activeIndex();
            EXPECT_FALSE(dialog.isEnded());
        })
        .press(2);
    EXPECT_EQ(made.sheet.Execute(), 2);
    EXPECT_EQ(activeAfterOk, 1);
    EXPECT_EQ(record.flag, 0);
    EXPECT_EQ(driver.dialogs().runs().back().refusedSteps, 1);
}

TEST(PropertySheet, AnEditWithoutLimitGivesBackAnyLength)
{
    TestDriver driver;
    registerPageTemplates();
    SheetRecord record;
    record.text = std::string(70000, 'X');
    record.other = std::string(40, 'Y'); // over the second page's limit: cut when shown
    Sheet made(record);
    driver.scriptDialog("Test Sheet").press(1);
    EXPECT_EQ(made.sheet.Execute(), 1);
    EXPECT_EQ(record.text.size(), 70000u);
    EXPECT_EQ(record.other.size(), 15u);
}

TEST(PropertySheet, ApplyWaitsForAChangeAndCancelTellsEveryPage)
{
    TestDriver driver;
    registerPageTemplates();
    SheetRecord record;
    {
        // Without Apply the sheet has no such button.
        Sheet plain(record);
        bool hasApply = true;
        driver.scriptDialog("Test Sheet").then([&](Dialog &d) {
            hasApply = d.control(PropertySheet::buttonApply) != nullptr;
        });
        EXPECT_EQ(plain.sheet.Execute(), 2);
        EXPECT_FALSE(hasApply);
    }
    PropertySheet sheet(nullptr, "Test Sheet", true);
    auto *first = new TestPage("TestPageA", record, true);
    auto *second = new TestPage("TestPageB", record, false);
    sheet.addPage(first);
    sheet.addPage(second);
    sheet.setStartPage(1);
    std::vector<bool> enabled;
    const auto applyEnabled = [&](Dialog &d) {
        enabled.push_back(d.control(PropertySheet::buttonApply)->isEnabled());
    };
    driver.scriptDialog("Test Sheet")
        .then(applyEnabled)
        .press(PropertySheet::buttonApply) // refused while disabled
        .then([&](Dialog &) { sheet.pageChanged(); })
        .then(applyEnabled)
        .press(PropertySheet::buttonApply)
        .then(applyEnabled)
        .press(2);
    EXPECT_EQ(sheet.Execute(), 2);
    EXPECT_EQ(enabled, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(driver.dialogs().runs().back().refusedSteps, 1);
    EXPECT_EQ(first->applies, 1);
    EXPECT_EQ(second->applies, 1);
    EXPECT_EQ(first->cancels, 1);
    EXPECT_EQ(second->cancels, 1);
    EXPECT_EQ(first->activations, 0); // the start page was the second
    EXPECT_EQ(second->activations, 1);
}

// A page answered by its own template: its steps run on that page before the sheet's answer,
// and the sheet's name ends it. A page script alone leaves the sheet cancelled, nothing moved;
// without a script for the sheet or its pages none is found for it.
TEST(PropertySheet, PageTemplatesAnswerTheirPagesBeforeTheSheet)
{
    TestDriver driver;
    registerPageTemplates();
    SheetRecord record;
    {
        Sheet made(record);
        driver.scriptDialog("TestPageB").type(501, "page b");
        driver.scriptDialog("Test Sheet").press(1);
        EXPECT_TRUE(driver.dialogs().hasScriptFor(made.sheet));
        EXPECT_EQ(made.sheet.Execute(), 1);
    }
    EXPECT_EQ(record.other, "page b");
    ASSERT_EQ(driver.dialogs().runs().size(), 2U);
    EXPECT_EQ(driver.dialogs().runs()[0].templateName, "TestPageB");
    EXPECT_EQ(driver.dialogs().runs()[0].refusedSteps, 0);
    EXPECT_EQ(driver.dialogs().runs()[1].templateName, "Test Sheet");
    {
        Sheet made(record);
        driver.scriptDialog("TestPageA").check(500);
        EXPECT_EQ(made.sheet.Execute(), 2);
    }
    EXPECT_EQ(record.flag, 0);
    Sheet made(record);
    EXPECT_FALSE(driver.dialogs().hasScriptFor(made.sheet));
}

} // namespace
} // namespace zolvin::platform
