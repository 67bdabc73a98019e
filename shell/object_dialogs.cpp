// object_dialogs.cpp: the untitled-object question and the naming dialog of objects.
#include "shell/object_dialogs.h"

#include "command/command_interpreter.h"
#include "core/app/shell_services.h"
#include "core/objects/class_attributes.h"
#include "core/objects/fetch_overwrite.h"
#include "core/objects/nobject.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "database/store_fetch.h"
#include "platform/ui/dialog.h"
#include "series/series.h"
#include "shell/base_window.h"
#include "shell/command_window.h"
#include "workfile/store/workfile.h"

#include <array>

namespace zolvin {

namespace {

// Asks whether an untitled object may go, and lets the user name or store it from inside the same
// question. Both dialogs refer to their templates by name, so registerObjectDialogTemplates has to
// run before either is opened. Name in the question goes through nameObjectWithDialog and Store
// through storeObjectByName; the question then ends as Yes when the object has a name or was
// stored, and otherwise stays open. Both flows report trouble through the shared pending error and
// do nothing when one is already pending.
constexpr int untitledTextId = 101; // the question's text, where every driver reads it
constexpr int nameButtonId = 103;
constexpr int storeButtonId = 104;
constexpr int nameFieldId = 996;
constexpr int displayFieldId = 997;
constexpr int nameFieldSize = 24;    // 23 characters and the end
constexpr int displayFieldSize = 65; // 64 characters and the end

// The ids of the four answer buttons double as the dialog's results. Name and Store have ids of
// their own because they must act first and may leave the question open.
platform::DialogTemplate untitledTemplate(const std::string &name)
{
    using platform::ControlKind;
    platform::DialogTemplate box{name, "Delete Untitled", {300, 80}, {}};
    box.controls = {{ControlKind::staticText, untitledTextId, "Delete Untitled", {10, 10, 290, 30}},
                    {ControlKind::defaultButton, untitledYes, "&Yes", {6, 50, 50, 64}},
                    {ControlKind::pushButton, untitledYesToAll, "Yes to &All", {54, 50, 100, 64}},
                    {ControlKind::pushButton, untitledNo, "&No", {104, 50, 148, 64}},
                    {ControlKind::pushButton, untitledCancel, "&Cancel", {152, 50, 196, 64}},
                    {ControlKind::pushButton, nameButtonId, "Na&me", {200, 50, 244, 64}},
                    {ControlKind::pushButton, storeButtonId, "&Store", {248, 50, 292, 64}}};
    return box;
}

// The field ids tie the two edits to NameDialog::exchange, and the OK button's id 1 is the answer
// that nameObjectWithDialog tests for.
platform::DialogTemplate nameTemplate()
{
    using platform::ControlKind;
    platform::DialogTemplate form{"ObName", "Object Name", {260, 120}, {}};
    form.controls = {{ControlKind::staticText, -1, "&Name to identify object", {8, 6, 200, 14}},
                     {ControlKind::edit, nameFieldId, "", {8, 16, 160, 28}},
                     {ControlKind::staticText,
                      -1,
                      "24 characters maximum, 16 or fewer recommended",
                      {8, 30, 252, 38}},
                     {ControlKind::staticText,
                      -1,
                      "&Display name for labeling tables and graphs  (optional)",
                      {8, 46, 252, 54}},
                     {ControlKind::edit, displayFieldId, "", {8, 56, 252, 68}},
                     {ControlKind::defaultButton, 1, "OK", {60, 96, 120, 112}},
                     {ControlKind::pushButton, 2, "Cancel", {140, 96, 200, 112}}};
    return form;
}

// The question about one untitled object.
class UntitledObDialog final : public platform::QuestionDialog {
public:
    UntitledObDialog(const std::string &templateName, nobject *object)
        : QuestionDialog(commandWindow(), templateName, questionText(object)), object_(object)
    {
        // Each of these buttons ends the dialog with its own id, Yes to All with 160 for instance.
        // The answer is captured by value because the handler runs after the loop variable is
        // gone.
        for (const int answer : {untitledYes, untitledYesToAll, untitledNo})
            addCommand(answer, [this, answer] { EndDialog(answer); });
        addCommand(nameButtonId, [this] { name(); });
        addCommand(storeButtonId, [this] { store(); });
    }

private:
    // Static because the constructor calls it while the base class is still being initialised,
    // before object_ is set. A type name "Series" gives "Delete Untitled Series?"; without an
    // object the type and the question mark are left out.
    static std::string questionText(const nobject *object)
    {
        std::string text = "Delete Untitled ";
        if (object)
            text += typeNameOf(*object).toStdString() + "?";
        return text;
    }
    void name()
    {
        if (object_)
            nameObjectWithDialog(*object_, object_->window());
        // The naming flow returns nothing, so the object's name tells the outcome: an unnamed
        // object still has none after Cancel or a failed rename, and the question stays.
        if (!object_ || !object_->nameText().isEmpty())
            EndDialog(untitledYes);
    }
    void store()
    {
        // A failed store has shown its error: the question stays.
        if (object_ && !storeObjectByName(*object_, object_->window())) {
            showPendingError();
            return;
        }
        // Also reached without an object: nothing is stored then and the answer is still Yes.
        EndDialog(untitledYes);
    }

    // Not owned and may be null, so each use tests it first.
    nobject *object_;
};

// The two fields of the name dialog.
class NameDialog final : public platform::Dialog {
public:
    NameDialog(std::string &name, std::string &display)
        : Dialog(commandWindow(), "ObName"), name_(name), display_(display)
    {
    }

protected:
    void exchange(platform::Transfer &transfer) override
    {
        transfer.edit(nameFieldId, name_, nameFieldSize);
        transfer.edit(displayFieldId, display_, displayFieldSize);
    }

private:
    // Both refer to strings of the caller, which must outlive the dialog; that is how the typed
    // text gets back.
    std::string &name_;
    std::string &display_;
};

} // namespace

bool storeObjectByName(nobject &object, ObjectWindow *window)
{
    // An older error would make the check after the store report a failure that is not its own.
    if (errorPending())
        return false;
    // Without a name the single-object store dialog asks where and under
    // which name; the object takes the name it was stored under.
    if (object.nameText().isEmpty() || object.isExpressionSeries()) {
        (void)storeObjectInDatabase(object, vstring(), fetchAnswerMerge,
                                    (zolvinIni().dbStorageOptions & 0x100) != 0);
        // The store call's own result is dropped and success is read from the object: if it still
        // has no name or is still an expression series, nothing was stored under a name.
        return !errorPending() && !object.nameText().isEmpty() && !object.isExpressionSeries();
    }
    // STORE of the object: the default database when the settings name one,
    // else its file in the default folder; the settings' group storage and
    // precision, asking before a stored object is replaced.
    return dispatchCommand(vstring("STORE"), &object, window);
}

int askUntitledObject(const std::string &templateName, nobject *object)
{
    return executeDialog([&templateName, object] {
        UntitledObDialog box(templateName, object);
        return box.Execute();
    });
}

void nameObjectWithDialog(nobject &object, ObjectWindow *window)
{
    if (errorPending())
        return;
    vstring proposed = object.nameText();
    if (proposed.isEmpty() || object.isExpressionSeries())
        proposed = workfile::makeUntitledName(object);
    std::array<char, 256> buffer{};
    // The buffer needs one place for the end, so names of up to 255 characters take the dialog's
    // letter case and longer ones are proposed as they are.
    std::string name = static_cast<std::size_t>(proposed.length()) < buffer.size()
                           ? std::string(proposed.copyInDialogCase(buffer.data()))
                           : proposed.toStdString();
    std::string display = object.labelField(1).toStdString();
    // The terminal takes a dialog of several fields as accepted unchanged,
    // which would name the object unasked: there the dialog is cancelled.
    if (dynamic_cast<platform::TerminalDialogs *>(&platform::dialogDriver())) {
        showStatusText("The Object Name dialog needs the desktop: use RENAME");
        return;
    }
    const int answer = executeDialog([&name, &display] {
        NameDialog dialog(name, display);
        return dialog.Execute();
    });
    vstring typed;
    // Upper-casing and trimming come before the empty test, so " gdp " becomes "GDP" and a name of
    // blanks counts as none.
    typed.assignUpperCase(name.c_str());
    typed = typed.trimmed();
    if (answer != 1 || typed.isEmpty())
        return;
    const vstring shownName{std::string_view(display)};
    // An expression series is saved as a named series instead of being renamed; the display name
    // goes along in the call, so this path returns before the label is set below.
    if (auto *expression = dynamic_cast<series *>(&object);
        expression && object.isExpressionSeries()) {
        (void)expression->saveAsNamedSeries(typed, shownName, window);
        showPendingError();
        return;
    }
    // The rename comes before the display name is set, so a refused name leaves the old label in
    // place too.
    if (!object.rename(typed, true, true) || errorPending()) {
        showPendingError();
        return;
    }
    object.setLabelField(1, shownName);
    // A null window, or one that is not a TBaseWindow, makes the cast null and skips the refresh.
    if (auto *shown = dynamic_cast<TBaseWindow *>(window))
        shown->refreshWorkfileWindows();
}

void registerObjectDialogTemplates()
{
    // The two question templates differ only in name, so UntitledObDialog works with either.
    platform::registerDialogTemplate(untitledTemplate("UntitledOb"));
    platform::registerDialogTemplate(untitledTemplate("UntitledObAll"));
    platform::registerDialogTemplate(nameTemplate());
}

} // namespace zolvin
