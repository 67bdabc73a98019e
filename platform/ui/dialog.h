// dialog.h: modal dialogs built from templates, their typed transfer records, question boxes,
// and the drivers that run them: scripted, terminal and batch.
#pragma once

#include "platform/ui/controls.h"
#include "platform/ui/resources.h"
#include "platform/ui/ui.h"

#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace zolvin::platform {

class Dialog;

// Moves one dialog's record to its controls or back. A dialog class keeps
// its own record (a struct of its own) and lists the record's fields in
// control-creation order in Dialog::exchange: check boxes and radio buttons
// as an int 0 or 1, edit fields as a text whose size counts a terminating
// zero, so the field takes at most size - 1 characters.
class Transfer {
public:
    enum class Direction { toControls, fromControls };
    Transfer(Dialog &dialog, Direction direction) : dialog_(dialog), direction_(direction) {}

    Direction direction() const { return direction_; }
    Dialog &dialog() const { return dialog_; }
    void check(int controlId, int &value);
    void radio(int controlId, int &value) { check(controlId, value); }
    void edit(int controlId, std::string &text, int size);
    // An edit moved whole: the record's text, however long, is shown and read back entire,
    // while typing stays within limit characters.
    void editWhole(int controlId, std::string &text, int limit);
    // A drop-down list's selected index; from the controls -1 (none) keeps the value.
    void listSelection(int controlId, int &index);

private:
    Dialog &dialog_;
    Direction direction_;
};

// A modal dialog on a named template. Its controls are made from the
// template at set-up, except those a dialog class made itself with the same
// ids. Execute runs it through the installed driver: OK (1) moves the
// controls' values into the dialog's record and ends it with 1, Cancel ends
// it with 2; other buttons run the dialog's command table. Each dialog has
// its own record, so a dialog opened while another runs changes nothing of
// the other's values.
class Dialog : public Window {
public:
    Dialog(Window *parent, std::string templateName);
    std::string GetClassName() const override { return "Dialog"; }

    const std::string &templateName() const { return templateName_; }
    // The template; null when no template has the name.
    const DialogTemplate *dialogTemplate() const;
    // Runs the dialog modally and answers the id of the button that ended it
    // (2 when the dialog cannot be made, or the driver ended it otherwise).
    virtual int Execute();
    void EndDialog(int result);
    bool isEnded() const { return ended_; }
    int result() const { return result_; }

    // The control with the id; null when none.
    virtual Window *control(int controlId) const { return childWithId(controlId); }
    // Shows the page of the index as a user's choice of its tab: false for a
    // dialog without pages (see PropertySheet).
    virtual bool selectPage(int index) { return false; }
    // Clicks the button with the id, as a user would; false when there is no
    // enabled button with it.
    bool pressButton(int controlId);
    // Whether the dialog's check boxes and radio buttons notify it as they
    // are clicked and the screen shows at once what its handlers change
    // (enabling, texts, lists refilled, controls shown or hidden), as on a
    // property page. Dialogs whose controls follow one another say so.
    virtual bool followsControls() const { return false; }
    // The edit that a terminal asks for on one line when the dialog has
    // several fields, with the prompt it writes; 0 (the default) for none,
    // and the terminal takes the dialog as answered OK unchanged.
    virtual int essentialField(std::string &prompt) const { return 0; }
    // A field a terminal asks on a line of its own (see lineFields).
    struct LineField {
        int id = 0;            // the edit
        std::string prompt;    // written before the line
        bool required = false; // an empty line cancels; else it keeps the field's text
    };
    // The edits a terminal asks one after another, each on a line, for a
    // dialog whose fields must be typed (an identification): the dialog
    // then ends with OK; empty (the default) for none. A password edit is
    // read without echo.
    virtual std::vector<LineField> lineFields() const { return {}; }

    // Dialogs running now, the innermost last.
    static int modalDepth();

protected:
    // Makes the controls and fills them from the record, then centres the
    // dialog: over the work area without a parent, over the MDI client when
    // the parent is the command window (`shellWindows`), else over the parent.
    bool SetupWindow() override;
    // Lists the record's fields (see Transfer); the base has none.
    virtual void exchange(Transfer &transfer) {}
    virtual void CmOk();
    virtual void CmCancel();
    // Esc, as a key or a character, cancels.
    void EvKeyDown(int key, int modifiers) override;
    void EvChar(int character, int modifiers) override;

private:
    void makeControls();

    std::string templateName_;
    bool ended_ = false;
    int result_ = 2;
};

// A question or message box: the message in the static text 101 and buttons
// whose ids are the answers (Yes 6, No 7, Yes to All 160, Merge 102, Merge All 161).
class QuestionDialog : public Dialog {
public:
    QuestionDialog(Window *parent, const std::string &templateName, std::string message);
    const std::string &message() const { return message_; }

protected:
    bool SetupWindow() override;

private:
    std::string message_;
};

// The one-field input: the edit control 340 of a caller's template shows the
// text at set-up and gives it back when OK (1) or Yes (6) ends the dialog;
// it takes at most limit - 1 characters (the limit counts a terminating zero).
class OneEdit : public Dialog {
public:
    OneEdit(Window *parent, std::string templateName, int limit, std::string initialText);
    // The text shown at set-up; the edited text after OK or Yes.
    const std::string &text() const { return text_; }

    static constexpr int fieldId = 340;

protected:
    void exchange(Transfer &transfer) override;

private:
    std::string text_;
    int limit_; // characters + 1
};

// Runs dialogs and answers questions: the question side is QuestionService.
class DialogDriver : public QuestionService {
public:
    // Works the dialog (already made) until it ends; Execute ends it with
    // Cancel when the driver leaves it running.
    virtual void runDialog(Dialog &dialog) = 0;
};

// The steps a test gives one run of a dialog, by its template name.
class DialogScript {
public:
    DialogScript &check(int controlId, bool checked = true);
    DialogScript &type(int controlId, std::string text);
    // Presses the button of the id (a property sheet's button on a page not
    // shown: that page chosen first).
    DialogScript &press(int controlId);
    // Chooses the item of a drop-down list as a user would.
    DialogScript &choose(int controlId, int index);
    // Answers the control of the id by its kind: an edit takes the value as
    // typed text, a check box or radio button is checked unless the value is
    // "0", a drop-down list chooses the item of the index. In a property
    // sheet the page holding the control is chosen first. Refused when no
    // control has the id or the control takes no value.
    DialogScript &set(int controlId, std::string value);
    // Chooses the tab of a property sheet's page (0 the first).
    DialogScript &page(int index);
    // Chooses the tab of the property sheet's page with the title (refused
    // when no page has it).
    DialogScript &pageTitled(std::string title);
    // Any other step, such as opening a further dialog.
    DialogScript &then(std::function<void(Dialog &)> step);

private:
    friend class ScriptedDialogs;
    std::vector<std::function<bool(Dialog &)>> steps_; // false: the step was refused
};

// The driver of tests: each run takes the oldest script queued for the
// template and works its steps (a property sheet also takes, before its own,
// the oldest script queued for each page's template, on that page); a text longer than an edit's
// limit is refused (the field keeps its text) and recorded. A question box with no script is
// answered by the question service (by default the scripted one, which
// records it); any other
// dialog with no script, or left running after its steps, is cancelled (2).
class ScriptedDialogs final : public DialogDriver {
public:
    // A new script for the next run of the template.
    DialogScript &script(const std::string &templateName);
    void runDialog(Dialog &dialog) override;
    int ask(const Question &question) override;

    struct Run {
        std::string templateName;
        int result = 0;
        int refusedSteps = 0; // typed texts refused
    };
    // Every run in the order the runs ended.
    const std::vector<Run> &runs() const { return runs_; }
    // Whether a script waits for the next run of the template.
    bool hasScript(const std::string &templateName) const;
    // Whether a script waits for the dialog: for its template or, in a property sheet, for the
    // template of one of its pages (a page's script runs on that page, before the sheet's own).
    bool hasScriptFor(const Dialog &dialog) const;

private:
    std::map<std::string, std::deque<DialogScript>> scripts_; // by template name
    std::vector<Run> runs_;
};

// Every driver answers a question box through the installed question service
// (`questionService`), so that a box and a question ask alike.
//
// The driver of the terminal: a question box prints its message and asks for
// a button by its label (the letter after '&', a button's number, or the
// whole label); a box with one button only prints its message. A dialog of
// one edit field (beside check boxes, which keep their values) asks for a
// line; a line over the field's limit is refused and asked again, never cut;
// a dialog that names an essential field (Dialog::essentialField) asks that
// one alike, the others keeping their values; a dialog that lists line
// fields (Dialog::lineFields) asks each in turn, a password without echo,
// and ends with OK (a break, the end of input or an empty required line
// cancels);
// an empty line or the end of input cancels; one that has no OK button but
// others (Yes, All, No, Cancel) asks its buttons as a question box does and
// then, unless No or Cancel was chosen, the line, an empty line keeping the
// text shown. A dialog of several fields has
// no screen to show it: it is answered OK with the record as its caller
// filled it (the command's words and the defaults). Without a terminal it
// answers as the batch driver.
class TerminalDialogs final : public DialogDriver {
public:
    explicit TerminalDialogs(int inputFd = 0, int outputFd = 2);
    void runDialog(Dialog &dialog) override;
    int ask(const Question &question) override;

private:
    // Shows the prompt and reads one line of input, without echo when hidden (a password);
    // false on a break or at the end of input with nothing typed.
    bool readLine(std::string &line, bool hidden = false, const std::string &prompt = {});
    void write(const std::string &text);
    // Asks the dialog's line fields in turn and ends it.
    void askLineFields(Dialog &dialog, const std::vector<Dialog::LineField> &fields);

    int inputFd_;
    int outputFd_;
};

// The driver of batch runs: message boxes go to standard error (naming the
// input line being run) and answer OK; questions are shown too and answer
// Cancel; other dialogs are cancelled.
class BatchDialogs final : public DialogDriver {
public:
    void runDialog(Dialog &dialog) override;
    int ask(const Question &question) override;
};

// The dialog's controls of the ids enabled or disabled; ids without a control are passed over.
void enableControls(const Dialog &dialog, std::initializer_list<int> ids, bool enabled);
// Whether the check box or radio button of the id is checked (false without one).
bool isControlChecked(const Dialog &dialog, int id);
// Checks or clears the check box or radio button of the id, if there is one.
void setControlChecked(const Dialog &dialog, int id, bool checked);

// The installed driver (a ScriptedDialogs until the program installs another).
DialogDriver &dialogDriver();
// Installs a driver; the caller keeps it alive while installed. Null restores the default.
void installDialogDriver(DialogDriver *driver);
// The default scripted driver, for tests.
ScriptedDialogs &scriptedDialogs();
// Answers that come before the installed driver: a dialog whose template has
// a script queued there runs it, every other dialog goes to the installed
// driver, which stays the one `dialogDriver` names. The test commands of the
// programs queue them; null (the default) for none. The caller keeps it alive
// while installed.
void installDialogAnswers(ScriptedDialogs *answers);
// The answers installed there; null when none.
ScriptedDialogs *installedDialogAnswers();

} // namespace zolvin::platform
