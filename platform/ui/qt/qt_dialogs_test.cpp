// qt_dialogs_test.cpp: dialogs on the desktop: an edit over its limit is refused at OK with the
// field named and the dialog left open; within it the text comes back to the dialog's record.
#include "platform/ui/qt/qt_dialogs.h"

#include "platform/ui/qt/qt_test_desktop_internal.h"
#include "platform/ui/controls.h"
#include "platform/ui/resources.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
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

} // namespace
