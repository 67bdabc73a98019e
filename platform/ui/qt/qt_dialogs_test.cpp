// qt_dialogs_test.cpp: dialogs on the desktop: an edit over its limit is refused at OK with the
// field named and the dialog left open; within it the text comes back to the dialog's record.
#include "platform/ui/qt/qt_dialogs.h"

#include "platform/ui/controls.h"
#include "platform/ui/property_sheet.h"
#include "platform/ui/qt/qt_test_desktop_internal.h"
#include "platform/ui/resources.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace zolvin::platform;

namespace {

// The open dialog's widget of the type whose text (empty: any) matches.
template <typename Widget> Widget *openWidget(const QString &text = {})
{
    auto *window = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    if (!window)
        return nullptr;
    for (Widget *widget : window->findChildren<Widget *>())
        if (text.isEmpty() || widget->text() == text)
            return widget;
    return nullptr;
}

// The open dialog's field of several lines.
QPlainTextEdit *openPlainText()
{
    auto *window = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    return window ? window->findChild<QPlainTextEdit *>() : nullptr;
}

// The open dialog's drop-down list.
QComboBox *openCombo()
{
    auto *window = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    return window ? window->findChild<QComboBox *>() : nullptr;
}

// Runs the steps one after another once Qt's dialog loop runs, each at its own turn.
// The chain holds itself until its last step, then lets go (each turn runs a
// copy that the timer owns), so nothing of it is left behind.
void runSteps(std::vector<std::function<void()>> steps)
{
    auto remaining = std::make_shared<std::vector<std::function<void()>>>(std::move(steps));
    auto next = std::make_shared<std::function<void()>>();
    *next = [remaining, next] {
        if (remaining->empty())
            return;
        const std::function<void()> step = remaining->front();
        remaining->erase(remaining->begin());
        step();
        if (remaining->empty())
            *next = nullptr;
        else
            QTimer::singleShot(0, *next);
    };
    QTimer::singleShot(0, *next);
}

// A dialog of one labelled edit with OK and Cancel.
void registerNameField()
{
    DialogTemplate nameField{"DesktopNameField", "Name", {200, 60}, {}};
    nameField.controls = {{ControlKind::staticText, -1, "&Name:", {5, 5, 40, 15}},
                          {ControlKind::edit, OneEdit::fieldId, "", {45, 5, 195, 17}},
                          {ControlKind::defaultButton, buttonOk, "OK", {40, 35, 90, 50}},
                          {ControlKind::pushButton, buttonCancel, "Cancel", {110, 35, 160, 50}}};
    registerDialogTemplate(nameField);
}

TEST(QtDialogs, AnEditOverItsLimitIsRefusedAtOkWithTheDialogOpen)
{
    testDesktop();
    registerNameField();
    QtDialogs dialogs;
    installDialogDriver(&dialogs);

    OneEdit edit(nullptr, "DesktopNameField", 2048, "");
    bool stillOpen = false;
    QString refusal;
    runSteps({
        [] { openWidget<QLineEdit>()->setText(QString(2048, 'x')); },
        [] { openWidget<QPushButton>("OK")->click(); },
        [&] {
            stillOpen = openWidget<QLineEdit>() != nullptr;
            for (QLabel *label : QApplication::activeModalWidget()->findChildren<QLabel *>())
                if (!label->text().isEmpty() && label->text() != "&Name:")
                    refusal = label->text();
            openWidget<QLineEdit>()->setText(QString(2047, 'x'));
        },
        [] { openWidget<QPushButton>("OK")->click(); },
    });
    const int result = edit.Execute();
    installDialogDriver(nullptr);

    EXPECT_TRUE(stillOpen) << "the dialog closed on a text over the limit";
    EXPECT_EQ(refusal.toStdString(), "Name takes at most 2047 characters, not 2048");
    EXPECT_EQ(result, buttonOk);
    EXPECT_EQ(edit.text(), std::string(2047, 'x'));
}

// A field of several lines: its own edit class says so.
class LinesEdit final : public Edit {
public:
    using Edit::Edit;
    bool isMultiLine() const override { return true; }
};

// The one-edit dialog whose field takes several lines.
class LinesDialog final : public Dialog {
public:
    explicit LinesDialog(std::string text) : Dialog(nullptr, "DesktopNameField"), text_(text)
    {
        new LinesEdit(this, OneEdit::fieldId, 64);
    }
    std::string text_;

protected:
    void exchange(Transfer &transfer) override { transfer.edit(OneEdit::fieldId, text_, 65); }
};

TEST(QtDialogs, AFieldOfSeveralLinesTakesEnterAsALineBreak)
{
    testDesktop();
    registerNameField();
    QtDialogs dialogs;
    installDialogDriver(&dialogs);
    LinesDialog dialog("first\r\nsecond");
    QString shown;
    bool stillOpen = false;
    runSteps({
        [&] {
            auto *lines = openPlainText();
            ASSERT_NE(lines, nullptr);
            shown = lines->toPlainText();
            lines->moveCursor(QTextCursor::End);
            lines->setFocus();
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
            QApplication::sendEvent(lines, &enter);
            lines->insertPlainText("third");
        },
        [&] {
            stillOpen = openPlainText() != nullptr;
            openWidget<QPushButton>("OK")->click();
        },
    });
    EXPECT_EQ(dialog.Execute(), buttonOk);
    installDialogDriver(nullptr);
    EXPECT_EQ(shown.toStdString(), "first\nsecond");
    EXPECT_TRUE(stillOpen) << "Enter ended the dialog";
    EXPECT_EQ(dialog.text_, "first\r\nsecond\r\nthird");
}

TEST(QtDialogs, CancelKeepsTheRecord)
{
    testDesktop();
    registerNameField();
    QtDialogs dialogs;
    installDialogDriver(&dialogs);
    OneEdit edit(nullptr, "DesktopNameField", 16, "kept");
    bool opened = false;
    runSteps({
        [&] {
            opened = openWidget<QLineEdit>() != nullptr;
            openWidget<QLineEdit>()->setText("changed");
        },
        [] { openWidget<QPushButton>("Cancel")->click(); },
    });
    EXPECT_EQ(edit.Execute(), buttonCancel);
    installDialogDriver(nullptr);
    EXPECT_TRUE(opened);
    EXPECT_EQ(edit.text(), "kept");
}

// A dialog whose drop-down list, filled at set-up, ends it on a choice as
// the estimation dialog does on a new method, keeping what was typed.
class ChoiceDialog : public Dialog {
public:
    static constexpr int listId = 635;
    static constexpr int switched = 100;
    ChoiceDialog() : Dialog(nullptr, "DesktopChoice")
    {
        addCommand(listId, [this] {
            auto *list = dynamic_cast<DropDownList *>(control(listId));
            chosen = list ? list->selected() : -1;
            typed = control(OneEdit::fieldId)->caption();
            EndDialog(switched);
        });
    }
    int chosen = -1;
    std::string typed;

protected:
    bool SetupWindow() override
    {
        if (!Dialog::SetupWindow())
            return false;
        auto *list = dynamic_cast<DropDownList *>(control(listId));
        for (const char *method : {"LS", "TSLS", "ARCH"})
            list->addItem(method);
        (void)list->select(0);
        return true;
    }
};

TEST(QtDialogs, AChoiceInADropDownListReachesTheDialog)
{
    testDesktop();
    DialogTemplate choice{"DesktopChoice", "Choice", {200, 80}, {}};
    choice.controls = {{ControlKind::dropDownList, ChoiceDialog::listId, "", {5, 5, 150, 60}},
                       {ControlKind::edit, OneEdit::fieldId, "", {5, 25, 150, 37}},
                       {ControlKind::defaultButton, buttonOk, "OK", {40, 60, 90, 75}}};
    registerDialogTemplate(choice);
    QtDialogs dialogs;
    installDialogDriver(&dialogs);
    ChoiceDialog dialog;
    QStringList shown;
    runSteps({
        [&] {
            QComboBox *combo = openCombo();
            for (int i = 0; combo && i < combo->count(); ++i)
                shown << combo->itemText(i);
            openWidget<QLineEdit>()->setText("y c x");
        },
        [] {
            QComboBox *combo = openCombo();
            combo->setCurrentIndex(1);
            emit combo->activated(1);
        },
        // Still open when the choice went unheard.
        [] {
            if (QPushButton *ok = openWidget<QPushButton>("OK"))
                ok->click();
        },
    });
    const int result = dialog.Execute();
    installDialogDriver(nullptr);
    EXPECT_EQ(shown, (QStringList{"LS", "TSLS", "ARCH"}));
    EXPECT_EQ(result, ChoiceDialog::switched);
    EXPECT_EQ(dialog.chosen, 1);
    EXPECT_EQ(dialog.typed, "y c x");
}

// A list box of the template is the same list shown open: its texts in view, a row chosen the
// dialog's notification.
TEST(QtDialogs, AListBoxShowsItsTextsOpenAndTellsTheChoice)
{
    testDesktop();
    DialogTemplate choice{"DesktopChoice", "Choice", {200, 80}, {}};
    choice.controls = {{ControlKind::listBox, ChoiceDialog::listId, "", {5, 5, 150, 60}},
                       {ControlKind::edit, OneEdit::fieldId, "", {5, 62, 150, 74}}};
    registerDialogTemplate(choice);
    QtDialogs dialogs;
    installDialogDriver(&dialogs);
    ChoiceDialog dialog;
    QStringList shown;
    bool closed = true;
    runSteps({
        [&] {
            auto *window = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            QListWidget *open = window ? window->findChild<QListWidget *>() : nullptr;
            for (int i = 0; open && i < open->count(); ++i)
                shown << open->item(i)->text();
            closed = openCombo() != nullptr;
            if (open)
                open->setCurrentRow(2);
        },
    });
    const int result = dialog.Execute();
    installDialogDriver(nullptr);
    EXPECT_EQ(shown, (QStringList{"LS", "TSLS", "ARCH"}));
    EXPECT_FALSE(closed);
    EXPECT_EQ(result, ChoiceDialog::switched);
    EXPECT_EQ(dialog.chosen, 2);
}

} // namespace

namespace {

// A page of a check box whose click the page follows at once (it renames the
// label 601), and an edit of the sheet's record.
class DesktopPage final : public PropertyPage {
public:
    DesktopPage(const char *templateName, int &flag, std::string &text)
        : PropertyPage(templateName), flag_(flag), text_(text)
    {
        addCommand(600, [this] {
            auto *box = dynamic_cast<Button *>(control(600));
            if (auto *label = dynamic_cast<Control *>(control(601)))
                label->setText(box && box->isChecked() ? "on" : "off");
        });
    }

protected:
    void exchange(Transfer &transfer) override
    {
        transfer.check(600, flag_);
        transfer.edit(602, text_, 0);
    }

private:
    int &flag_;
    std::string &text_;
};

// The tabs of the open property sheet; null when none is open.
QTabWidget *openTabs()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QDialog *>(top); dialog && dialog->isVisible())
            if (auto *tabs = dialog->findChild<QTabWidget *>())
                return tabs;
    return nullptr;
}

} // namespace

TEST(QtDialogs, APropertySheetIsATabbedDialogOfItsPages)
{
    testDesktop();
    // A step an earlier test left waiting (its dialog ended first) runs now, with nothing open.
    QCoreApplication::processEvents();
    for (const char *name : {"DesktopPageA", "DesktopPageB"})
        registerDialogTemplate({name,
                                name[11] == 'A' ? "First" : "Second",
                                {200, 80},
                                {{ControlKind::check, 600, "&Flag", {4, 4, 100, 16}},
                                 {ControlKind::staticText, 601, "off", {110, 4, 190, 14}},
                                 {ControlKind::edit, 602, "", {4, 20, 190, 32}}}});
    QtDialogs dialogs;
    installDialogDriver(&dialogs);
    int flagA = 0, flagB = 0;
    std::string textA, textB;
    PropertySheet sheet(nullptr, "Desktop Sheet");
    sheet.addPage(new DesktopPage("DesktopPageA", flagA, textA));
    sheet.addPage(new DesktopPage("DesktopPageB", flagB, textB));
    QStringList tabs;
    QString followed;
    bool okShown = false; // the sheet's own buttons appear beside its pages
    // Each step once the sheet is up, one a turn of its loop.
    std::vector<std::function<void(QTabWidget &)>> steps = {
        [&](QTabWidget &tabWidget) {
            for (int i = 0; i < tabWidget.count(); ++i)
                tabs << tabWidget.tabText(i);
            tabWidget.widget(0)->findChild<QCheckBox *>()->click();
        },
        [&](QTabWidget &tabWidget) {
            followed = tabWidget.widget(0)->findChildren<QLabel *>()[0]->text();
            tabWidget.widget(0)->findChild<QLineEdit *>()->setText("first");
            tabWidget.setCurrentIndex(1);
        },
        [&](QTabWidget &tabWidget) {
            EXPECT_EQ(sheet.activeIndex(), 1);
            tabWidget.widget(1)->findChild<QLineEdit *>()->setText("second");
            for (QPushButton *button : tabWidget.parentWidget()->findChildren<QPushButton *>())
                if (button->text() == "OK") {
                    okShown = button->isVisible();
                    button->click();
                }
        },
    };
    std::size_t next = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QTabWidget *tabWidget = openTabs();
        if (tabWidget && next < steps.size())
            steps[next++](*tabWidget);
    });
    poll.start(5);
    const int result = sheet.Execute();
    installDialogDriver(nullptr);
    EXPECT_EQ(result, buttonOk);
    EXPECT_EQ(tabs, (QStringList{"First", "Second"}));
    EXPECT_TRUE(okShown);
    EXPECT_EQ(followed.toStdString(), "on");
    EXPECT_EQ(flagA, 1);
    EXPECT_EQ(flagB, 0);
    EXPECT_EQ(textA, "first");
    EXPECT_EQ(textB, "second");
}
