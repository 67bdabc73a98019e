// test_commands_test.cpp: the answers "_DIALOG" queues for the next dialog of a template, and
// the dialogs without one going on to the program's own driver.
#include "shell/test_commands.h"

#include "platform/ui/property_sheet.h"
#include "platform/ui/test_driver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace zolvin {
namespace {

using namespace platform;

struct AnswerRecord {
    int flag = 0;
    std::string text;
    int first = 1;
    int second = 0;
    int listIndex = 0;
};

void registerAnswerTemplate()
{
    DialogTemplate dialog{"TestAnswers", "Answers", {300, 140}, {}};
    dialog.controls = {{ControlKind::check, 400, "&Flag", {10, 10, 100, 22}},
                       {ControlKind::edit, 1811, "", {10, 30, 280, 44}},
                       {ControlKind::radio, 1795, "&One", {10, 50, 100, 62}},
                       {ControlKind::radio, 1796, "&Two", {110, 50, 200, 62}},
                       {ControlKind::dropDownList, 1900, "", {10, 70, 200, 82}},
                       {ControlKind::defaultButton, 1, "&OK", {60, 110, 120, 130}},
                       {ControlKind::pushButton, 2, "&Cancel", {140, 110, 200, 130}},
                       {ControlKind::pushButton, 3, "&Clear", {220, 110, 280, 130}}};
    registerDialogTemplate(dialog);
}

class AnswerDialog : public Dialog {
public:
    AnswerDialog() : Dialog(nullptr, "TestAnswers")
    {
        addCommand(3, [this] {
            if (auto *field = dynamic_cast<Edit *>(control(1811)))
                field->setFieldText("");
        });
    }
    AnswerRecord record;

protected:
    bool SetupWindow() override
    {
        if (!Dialog::SetupWindow())
            return false;
        if (auto *list = dynamic_cast<DropDownList *>(control(1900)); list && list->items().empty())
            for (const char *item : {"a", "b", "c"})
                list->addItem(item);
        return true;
    }
    void exchange(Transfer &transfer) override
    {
        transfer.check(400, record.flag);
        transfer.edit(1811, record.text, 16);
        transfer.radio(1795, record.first);
        transfer.radio(1796, record.second);
        transfer.listSelection(1900, record.listIndex);
    }
};

// A test driver (the installed driver the answers come before), with test commands on.
class DialogAnswers : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(setenv("ZOLVIN_TEST_COMMANDS", "1", 1), 0);
        registerAnswerTemplate();
    }

    TestDriver driver;
};

TEST_F(DialogAnswers, EachAnswerTakesTheControlByItsKindAndTheButtonEndsTheDialog)
{
    ASSERT_TRUE(runTestCommand(vstring("_dialog TestAnswers 400=1 1811=\"x y\" 1796=1 1900=2 ok")));
    AnswerDialog dialog;
    EXPECT_EQ(dialog.Execute(), 1);
    EXPECT_EQ(dialog.record.flag, 1);
    EXPECT_EQ(dialog.record.text, "x y");
    EXPECT_EQ(dialog.record.first, 0);
    EXPECT_EQ(dialog.record.second, 1);
    EXPECT_EQ(dialog.record.listIndex, 2);
    // The answer is used up: the next dialog goes to the program's own driver.
    EXPECT_TRUE(driver.dialogs().runs().empty());
    EXPECT_EQ(dialog.Execute(), 2);
    ASSERT_EQ(driver.dialogs().runs().size(), 1u);
}

TEST_F(DialogAnswers, AnswersQueueInOrderAndStepsRunInTheirOrder)
{
    // The second answer clears the field by its button after typing, then cancels.
    ASSERT_TRUE(runTestCommand(vstring("_DIALOG TestAnswers 1811=first 400=0 OK")));
    ASSERT_TRUE(runTestCommand(vstring("_DIALOG TestAnswers 1811=second 3 yes")));
    ASSERT_TRUE(runTestCommand(vstring("_DIALOG TestAnswers 1811=third cancel")));
    // Quotes inside a value are its own: a condition with a quoted text.
    ASSERT_TRUE(runTestCommand(vstring("_DIALOG TestAnswers 1811=freq=\"q\" ok")));
    AnswerDialog dialog;
    dialog.record.flag = 1;
    EXPECT_EQ(dialog.Execute(), 1);
    EXPECT_EQ(dialog.record.text, "first");
    EXPECT_EQ(dialog.record.flag, 0);
    // Yes is no button of the template: the dialog is left running and cancelled.
    EXPECT_EQ(dialog.Execute(), 2);
    EXPECT_EQ(dialog.record.text, "first");
    EXPECT_EQ(dialog.Execute(), 2);
    EXPECT_EQ(dialog.record.text, "first");
    EXPECT_EQ(dialog.Execute(), 1);
    EXPECT_EQ(dialog.record.text, "freq=\"q\"");
    EXPECT_TRUE(driver.dialogs().runs().empty());
}

TEST_F(DialogAnswers, RefusedAnswersAreReportedAndLeaveTheControl)
{
    ASSERT_TRUE(runTestCommand(
        vstring("_dialog TestAnswers 1811=aaaaaaaaaaaaaaaaaaaa 1900=7 1900=x 9999=1 1=1 ok")));
    AnswerDialog dialog;
    dialog.record.text = "kept";
    testing::internal::CaptureStderr();
    reportRefusedDialogAnswers(); // what earlier runs left
    (void)testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    EXPECT_EQ(dialog.Execute(), 1);
    reportRefusedDialogAnswers();
    const std::string said = testing::internal::GetCapturedStderr();
    // The text over the field's limit, two list indexes, no such control, and a push button.
    EXPECT_EQ(said, "_DIALOG TestAnswers: 5 answers refused\n");
    EXPECT_EQ(dialog.record.text, "kept");
    EXPECT_EQ(dialog.record.listIndex, 0);
}

TEST_F(DialogAnswers, MalformedLinesQueueNothing)
{
    const char *lines[] = {
        "_dialog",                           // no template
        "_dialog TestAnswers",               // neither an answer nor a button
        "_dialog TestAnswers x1=2 ok",       // an id that is no number
        "_dialog TestAnswers 1811=\"x y ok", // a quote not closed
        "_dialog TestAnswers 1811=x okay",   // a word that is no button
    };
    for (const char *line : lines) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_TRUE(runTestCommand(vstring(line))) << line;
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
    }
    // The errors shown may have run boxes of their own: the dialog went to the driver.
    const auto ranHere = [this] {
        int count = 0;
        for (const auto &ran : driver.dialogs().runs())
            count += ran.templateName == "TestAnswers" ? 1 : 0;
        return count;
    };
    AnswerDialog dialog;
    EXPECT_EQ(dialog.Execute(), 2);
    EXPECT_EQ(ranHere(), 1);
}

TEST_F(DialogAnswers, APropertySheetIsAnsweredByItsCaptionWithIdsOfAnyPage)
{
    registerDialogTemplate({"TestAnswerPageA",
                            "First",
                            {200, 80},
                            {{ControlKind::check, 500, "&Flag", {4, 4, 100, 16}}}});
    registerDialogTemplate(
        {"TestAnswerPageB", "Second", {200, 80}, {{ControlKind::edit, 501, "", {4, 4, 190, 16}}}});
    struct Page : PropertyPage {
        Page(const char *name, AnswerRecord &record) : PropertyPage(name), record(record) {}
        void exchange(Transfer &transfer) override
        {
            if (templateName() == "TestAnswerPageA")
                transfer.check(500, record.flag);
            else
                transfer.edit(501, record.text, 0);
        }
        AnswerRecord &record;
    };
    AnswerRecord record;
    PropertySheet sheet(nullptr, "Answer Sheet");
    sheet.addPage(new Page("TestAnswerPageA", record));
    sheet.addPage(new Page("TestAnswerPageB", record));
    ASSERT_TRUE(runTestCommand(vstring("_DIALOG \"Answer Sheet\" 501=typed 500=1 ok")));
    EXPECT_EQ(sheet.Execute(), 1);
    EXPECT_EQ(record.text, "typed");
    EXPECT_EQ(record.flag, 1);

    // A page answered by its template needs no button: the sheet's own answer ends the sheet,
    // the page's answer kept (OK) or dropped (Cancel).
    for (const char *button : {"ok", "cancel"}) {
        ASSERT_TRUE(runTestCommand(vstring("_DIALOG TestAnswerPageB 501=paged")));
        ASSERT_TRUE(
            runTestCommand(vstring((std::string("_DIALOG \"Answer Sheet\" ") + button).c_str())));
        record.text = "before";
        EXPECT_EQ(sheet.Execute(), std::string(button) == "ok" ? 1 : 2) << button;
        EXPECT_EQ(record.text, std::string(button) == "ok" ? "paged" : "before") << button;
    }
}

} // namespace
} // namespace zolvin
