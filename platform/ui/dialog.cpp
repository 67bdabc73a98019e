// dialog.cpp: dialogs on templates, transfer records, question boxes and the dialog drivers.
#include "platform/ui/dialog.h"

#include "platform/ui/busy.h"
#include "platform/ui/property_sheet.h"
#include "platform/ui/rich_edit.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <termios.h>
#include <unistd.h>

namespace zolvin::platform {

namespace {

// Dialogs here are made from templates, filled through a Transfer and answered by a driver.
// Execute creates and shows the window, lets a driver press its buttons or end it, and returns the
// result that EndDialog stored. Records reach the controls in SetupWindow and come back only when
// the dialog is accepted, so a cancelled one leaves them as they were. The variables below are
// shared by the dialogs: this one counts the Execute calls in progress, nested ones included, and
// the others decide which driver answers.
int runningDialogs = 0;
ScriptedDialogs defaultDriver;
// Looked at before the driver, and only for a dialog it holds a script for; null when no answers
// are queued.
ScriptedDialogs *queuedAnswers = nullptr;
// Null stands for defaultDriver, so dialogDriver() has a driver to return in either case.
DialogDriver *installedDriver = nullptr;

// A button of a question box: its answer and label.
struct Choice {
    int id;
    std::string label; // with '&' before the mnemonic
};

// The buttons offered for a template. An unknown template gets Yes, No and Cancel, while a known
// one without buttons gives an empty list, which the callers handle apart.
std::vector<Choice> choicesOf(const std::string &templateName)
{
    const DialogTemplate *found = findDialogTemplate(templateName);
    if (!found)
        return {{buttonYes, "&Yes"}, {buttonNo, "&No"}, {buttonCancel, "&Cancel"}};
    std::vector<Choice> choices;
    for (const ControlTemplate *button : found->buttons())
        choices.push_back({button->id, button->text});
    return choices;
}

// The letter after a single '&'; 0 when the label has none.
char mnemonicOf(const std::string &label)
{
    // Stops one short of the end so that label[at + 1] exists; a lone '&' in last place is no
    // mnemonic.
    for (std::size_t at = 0; at + 1 < label.size(); ++at) {
        if (label[at] != '&')
            continue;
        // Setting bit 0x20 makes an ASCII capital lower case: 'Y' (0x59) becomes 'y' (0x79), the
        // form in which typed answers are compared.
        if (label[at + 1] != '&')
            return static_cast<char>(label[at + 1] | 0x20);
        // Steps over both halves of "&&", or the second would be taken for a marker. "Save &&
        // &Quit" thus gives 'q'.
        ++at;
    }
    return 0;
}

// The label as shown: without '&', lower case, the mnemonic letter in brackets.
std::string shownLabel(const std::string &label)
{
    // "Yes to &All" comes out as "yes to [a]ll".
    std::string shown;
    for (std::size_t at = 0; at < label.size(); ++at) {
        const char c = label[at];
        if (c == '&' && at + 1 < label.size() && label[at + 1] != '&') {
            shown += '[';
            shown += static_cast<char>(label[++at] | 0x20);
            shown += ']';
            continue;
        }
        // For "&&" this moves to the second '&' while c still holds the first, so the line below
        // adds a single '&'.
        if (c == '&')
            ++at;
        shown += c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : label[at];
    }
    return shown;
}

// The form in which answers are matched: lower case, markers dropped, "&&" reduced to one '&',
// trailing blanks cut. ask() passes both the labels and the typed line through it, so "YES"
// matches "&Yes".
std::string plainLabel(const std::string &label)
{
    std::string plain;
    // The ++at inside the condition runs only for "&&", and the line below then adds the second
    // '&'. A single '&' fails the condition and is left out.
    for (std::size_t at = 0; at < label.size(); ++at)
        if (label[at] != '&' || (at + 1 < label.size() && label[at + 1] == '&' && ++at))
            plain += static_cast<char>(label[at] >= 'A' && label[at] <= 'Z' ? label[at] | 0x20
                                                                            : label[at]);
    while (!plain.empty() && plain.back() == ' ')
        plain.pop_back();
    return plain;
}

// The answer of Cancel: the Cancel button, else the last button.
int cancelAnswer(const std::vector<Choice> &choices)
{
    for (const Choice &choice : choices)
        if (choice.id == buttonCancel)
            return buttonCancel;
    // A box of Yes and No gives No here. An empty list gives buttonCancel, since back() needs an
    // element.
    return choices.empty() ? buttonCancel : choices.back().id;
}

// The text with each CR shown as a line end.
std::string withNewLines(std::string text)
{
    for (char &c : text)
        if (c == '\r')
            c = '\n';
    return text;
}

// Cuts blanks and tabs at both ends. A line of nothing else becomes empty, which the callers take
// as no answer.
std::string trimmed(const std::string &text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    // substr throws when it starts at npos, so an all-blank text has to leave here.
    if (first == std::string::npos)
        return {};
    // For "  ab " first is 2 and the last kept character is at 3, so 3 - 2 + 1 = 2 characters are
    // taken.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Counts of the controls that make a dialog a question box or a one-field input.
struct DialogShape {
    bool question = false; // message 101 and buttons, nothing to fill in
    // Set only when the template has exactly one edit and no radio, rich edit, scroll bar or list;
    // otherwise null.
    Edit *onlyEdit = nullptr;
};

// Sorts a dialog by its template, for the drivers to choose how to ask it. Without a template both
// members keep their defaults, so it is neither a question nor a one-field prompt.
DialogShape shapeOf(Dialog &dialog)
{
    DialogShape shape;
    const DialogTemplate *found = dialog.dialogTemplate();
    if (!found)
        return shape;
    int edits = 0;
    int checks = 0;
    int fields = 0;
    for (const ControlTemplate &control : found->controls) {
        if (control.kind == ControlKind::edit) {
            ++edits;
            // Each edit overwrites the one before; the count below discards the pointer unless
            // there was just one.
            shape.onlyEdit = dynamic_cast<Edit *>(dialog.control(control.id));
        }
        if (control.kind == ControlKind::check)
            ++checks;
        if (control.kind == ControlKind::radio || control.kind == ControlKind::richEdit ||
            control.kind == ControlKind::scrollBar || control.kind == ControlKind::dropDownList ||
            control.kind == ControlKind::listBox)
            ++fields;
    }
    // Check boxes keep their record's values beside a one-field prompt.
    if (edits != 1 || fields != 0)
        shape.onlyEdit = nullptr;
    // A check box rules out a question, as its value would go unasked, though it does not rule out
    // onlyEdit.
    shape.question = edits == 0 && fields == 0 && checks == 0 && found->control(101) &&
                     !found->buttons().empty();
    return shape;
}

} // namespace

// Moves a flag one way or the other by direction_. A dialog without the button leaves value alone.
// Coming back the value is 0 or 1, so a record holding 5 checks the box and returns as 1.
void Transfer::check(int controlId, int &value)
{
    auto *button = dynamic_cast<Button *>(dialog_.control(controlId));
    if (!button)
        return;
    if (direction_ == Direction::toControls)
        button->setChecked(value != 0);
    else
        value = button->isChecked() ? 1 : 0;
}

void Transfer::edit(int controlId, std::string &text, int size)
{
    auto *field = dynamic_cast<Edit *>(dialog_.control(controlId));
    if (!field)
        return;
    if (direction_ == Direction::fromControls) {
        text = field->text();
        return;
    }
    // size is one more than the bytes allowed: 20 gives a limit of 19, and 0 or 1 gives no limit.
    // The limit goes in before the text because setFieldText cuts to the limit in force.
    field->setTextLimit(size > 1 ? size - 1 : 0);
    field->setFieldText(text);
}

// Shows the text uncut even when it is longer than limit. The size of 0 lifts the limit while the
// text goes in, and the limit set afterwards holds only for later typing.
void Transfer::editWhole(int controlId, std::string &text, int limit)
{
    edit(controlId, text, 0);
    if (direction_ != Direction::toControls)
        return;
    if (auto *field = dynamic_cast<Edit *>(dialog_.control(controlId)))
        field->setTextLimit(limit);
}

void Transfer::listSelection(int controlId, int &index)
{
    auto *list = dynamic_cast<DropDownList *>(dialog_.control(controlId));
    if (!list)
        return;
    // An index outside the list is refused by select, and the exchange goes on regardless.
    if (direction_ == Direction::toControls) {
        (void)list->select(index);
        return;
    }
    // With nothing selected the record keeps its index rather than receiving -1.
    if (list->selected() != -1)
        index = list->selected();
}

Dialog::Dialog(Window *parent, std::string templateName)
    : Window(parent), templateName_(std::move(templateName))
{
    style().caption = true;
    style().border = true;
    // A button sends its id to its parent as a command, so these entries are what make a press of
    // OK or Cancel end the dialog.
    addCommand(buttonOk, [this] { CmOk(); });
    addCommand(buttonCancel, [this] { CmCancel(); });
}

// Looked up by name on each call; null for an unknown name, which callers must check.
const DialogTemplate *Dialog::dialogTemplate() const
{
    return findDialogTemplate(templateName_);
}

int Dialog::modalDepth()
{
    return runningDialogs;
}

// Runs the dialog from creation to destruction and returns its result. A window that cannot be
// created counts as cancelled.
int Dialog::Execute()
{
    // Reset on each run, since EndDialog ignores calls once ended_ is set and a second Execute on
    // the same object could not finish otherwise.
    ended_ = false;
    result_ = buttonCancel;
    // Raised before Create so that modalDepth() counts this dialog while it is being set up; both
    // ways out must lower it again.
    ++runningDialogs;
    if (!Create()) {
        --runningDialogs;
        return buttonCancel;
    }
    Show(ShowCommand::normal);
    // Queued answers come before the driver, but a dialog they have no script for still goes to
    // the driver.
    if (queuedAnswers && queuedAnswers->hasScriptFor(*this))
        queuedAnswers->runDialog(*this);
    else
        dialogDriver().runDialog(*this);
    // A driver may return with the dialog still open, for instance when a pressed button's command
    // did not end it. That counts as Cancel.
    if (!ended_)
        EndDialog(buttonCancel);
    // Has to follow the driver, because CmOk reads the controls. The result survives in result_.
    Destroy();
    --runningDialogs;
    return result_;
}

// The first call wins, so a fallback made after a button has ended the dialog cannot change its
// result.
void Dialog::EndDialog(int result)
{
    if (ended_)
        return;
    ended_ = true;
    result_ = result;
}

// True means that the click was delivered, not that the dialog ended. False, for a missing,
// disabled or non-button control, tells a driver to call EndDialog itself.
bool Dialog::pressButton(int controlId)
{
    auto *button = dynamic_cast<Button *>(control(controlId));
    return button && button->click();
}

// Builds the dialog in a fixed order: size, controls, the base set-up, the record's values, then
// the position. The values need the controls to exist, and centring needs the size.
bool Dialog::SetupWindow()
{
    const DialogTemplate *found = dialogTemplate();
    if (!found)
        return false;
    setCaption(found->caption);
    moveWindow({0, 0, found->size.width, found->size.height});
    makeControls();
    if (!Window::SetupWindow())
        return false;
    Transfer transfer(*this, Transfer::Direction::toControls);
    exchange(transfer);
    const ShellWindows &shell = shellWindows();
    const Window *over = parent();
    // A dialog of the command window is centred over the MDI client instead, when there is one.
    if (over && over == shell.commandWindow && shell.mdiClient)
        over = shell.mdiClient;
    centerWindowOver(*this, over);
    return true;
}

void Dialog::EvKeyDown(int key, int)
{
    // Escape cancels here and in EvChar alike. If one press reaches both, EndDialog keeps the
    // first result.
    if (key == keyEscape)
        CmCancel();
}

void Dialog::EvChar(int character, int)
{
    if (character == keyEscape)
        CmCancel();
}

// Makes a control for each template entry and places it. It uses the template without a check, so
// SetupWindow must have found one first.
void Dialog::makeControls()
{
    for (const ControlTemplate &entry : dialogTemplate()->controls) {
        // A control already present under the id is kept and only placed, so a specialised one
        // made beforehand takes the standard one's place. Entries with id -1 can share that id and
        // are made afresh each time.
        Window *made = entry.id != -1 ? control(entry.id) : nullptr;
        if (!made) {
            switch (entry.kind) {
            case ControlKind::staticText:
            case ControlKind::icon:
                made = new StaticText(this, entry.id, entry.text);
                break;
            case ControlKind::pushButton:
                made = new Button(this, entry.id, entry.text, ButtonKind::push);
                break;
            case ControlKind::defaultButton:
                made = new Button(this, entry.id, entry.text, ButtonKind::defaultPush);
                break;
            case ControlKind::check:
                made = new Button(this, entry.id, entry.text, ButtonKind::check);
                break;
            case ControlKind::radio:
                made = new Button(this, entry.id, entry.text, ButtonKind::radio);
                break;
            case ControlKind::edit: {
                auto *edit = new Edit(this, entry.id);
                // A terminal driver asks the field for this flag to decide whether to read without
                // echo.
                edit->setPassword(entry.password);
                made = edit;
                break;
            }
            case ControlKind::richEdit:
                made = new RichEdit(this, entry.id);
                break;
            case ControlKind::scrollBar:
                made = new ScrollBar(this, entry.id);
                break;
            case ControlKind::dropDownList:
                made = new DropDownList(this, entry.id);
                break;
            case ControlKind::listBox: {
                // A list box is the same class as a drop-down list, so listSelection and the
                // script steps work on both.
                auto *list = new DropDownList(this, entry.id);
                list->setShownOpen(true);
                made = list;
                break;
            }
            }
        }
        made->moveWindow(entry.rect);
    }
}

// The fields are read while the controls still exist, then the dialog ends.
void Dialog::CmOk()
{
    Transfer transfer(*this, Transfer::Direction::fromControls);
    exchange(transfer);
    EndDialog(buttonOk);
}

// No exchange here: the caller's record stays as it was before the dialog.
void Dialog::CmCancel()
{
    EndDialog(buttonCancel);
}

QuestionDialog::QuestionDialog(Window *parent, const std::string &templateName, std::string message)
    : Dialog(parent, templateName), message_(std::move(message))
{
    // Each answer ends the dialog with its own id as the result. The lambda copies answer because
    // the loop variable is gone when the button is pressed; Cancel is already handled by Dialog.
    for (int answer : {buttonYes, buttonAll, buttonNo, buttonMerge, buttonMergeAll})
        addCommand(answer, [this, answer] { EndDialog(answer); });
}

bool QuestionDialog::SetupWindow()
{
    if (!Dialog::SetupWindow())
        return false;
    // The message replaces the template's text once the base class has made the controls. Drivers
    // read it back from 101 when they put the question.
    if (auto *text = dynamic_cast<StaticText *>(control(101)))
        text->setText(message_);
    return true;
}

OneEdit::OneEdit(Window *parent, std::string templateName, int limit, std::string initialText)
    : Dialog(parent, std::move(templateName)), text_(std::move(initialText)), limit_(limit)
{
    // A template with a Yes button accepts the text as OK does.
    addCommand(buttonYes, [this] {
        // The result stays buttonYes rather than buttonOk, so the caller can tell which button
        // accepted the text.
        Transfer transfer(*this, Transfer::Direction::fromControls);
        exchange(transfer);
        EndDialog(buttonYes);
    });
}

void OneEdit::exchange(Transfer &transfer)
{
    // limit_ is passed as a size, so 20 lets the field take 19 bytes.
    transfer.edit(fieldId, text_, limit_);
}

namespace {

// A property sheet's control on a page not shown: that page is chosen first. The control, or
// null when the dialog has none of the id.
Window *controlOnAnyPage(Dialog &dialog, int controlId)
{
    Window *control = dialog.control(controlId);
    if (auto *sheet = dynamic_cast<PropertySheet *>(&dialog); sheet && !control) {
        for (int index = 0; index < sheet->pageCount() && !control; ++index) {
            // The page is asked first, so a page without the control is not selected. If the sheet
            // refuses the page, the search goes on with the next.
            if (sheet->page(index)->control(controlId) && sheet->selectPage(index))
                control = sheet->control(controlId);
        }
    }
    return control;
}

} // namespace

// Like the other builders, this only queues a step that runs when the dialog does. A step
// returning false is counted as refused and does not stop the script.
DialogScript &DialogScript::check(int controlId, bool checked)
{
    steps_.push_back([controlId, checked](Dialog &dialog) {
        auto *button = dynamic_cast<Button *>(dialog.control(controlId));
        if (!button)
            return false;
        // Clicked only when the state differs, because a click on a check box toggles it.
        if (button->isChecked() != checked)
            button->click();
        return true;
    });
    return *this;
}

// Goes through edited, so the edit-change handler runs as for a user. Text over the field's limit
// is refused. Unlike set, it does not turn a property sheet's pages.
DialogScript &DialogScript::type(int controlId, std::string text)
{
    steps_.push_back([controlId, text](Dialog &dialog) {
        auto *field = dynamic_cast<Edit *>(dialog.control(controlId));
        return field && field->edited(text);
    });
    return *this;
}

DialogScript &DialogScript::choose(int controlId, int index)
{
    steps_.push_back([controlId, index](Dialog &dialog) {
        auto *list = dynamic_cast<DropDownList *>(dialog.control(controlId));
        return list && list->choose(index);
    });
    return *this;
}

// Sets a field by whatever control the id turns out to be: text for an edit, a decimal index for a
// list, "0" or anything else for a check box or radio button. Other controls refuse the step.
DialogScript &DialogScript::set(int controlId, std::string value)
{
    steps_.push_back([controlId, value = std::move(value)](Dialog &dialog) {
        Window *control = controlOnAnyPage(dialog, controlId);
        if (auto *field = dynamic_cast<Edit *>(control))
            return field->edited(value);
        if (auto *list = dynamic_cast<DropDownList *>(control)) {
            char *end = nullptr;
            const long index = std::strtol(value.c_str(), &end, 10);
            // The whole value must be a number: "3" is accepted, but "3x" leaves end on the 'x'.
            // The empty value needs its own test because there end already points at the
            // terminator.
            return !value.empty() && *end == '\0' && list->choose(static_cast<int>(index));
        }
        auto *button = dynamic_cast<Button *>(control);
        if (!button || (button->kind() != ButtonKind::check && button->kind() != ButtonKind::radio))
            return false;
        const bool checked = value != "0";
        if (button->isChecked() == checked)
            return true;
        // A click can only set a radio button, so clearing one has to go around it.
        if (button->kind() == ButtonKind::radio && !checked) {
            button->setChecked(false);
            return true;
        }
        return button->click();
    });
    return *this;
}

DialogScript &DialogScript::page(int index)
{
    steps_.push_back([index](Dialog &dialog) { return dialog.selectPage(index); });
    return *this;
}

DialogScript &DialogScript::pageTitled(std::string title)
{
    steps_.push_back([title = std::move(title)](Dialog &dialog) {
        const auto *sheet = dynamic_cast<const PropertySheet *>(&dialog);
        if (!sheet)
            return false;
        const std::vector<std::string> titles = sheet->tabTitles();
        const auto found = std::find(titles.begin(), titles.end(), title);
        // The place of the title in the list serves as the page index. With equal titles the first
        // page is chosen; an unknown title refuses the step.
        return found != titles.end() && dialog.selectPage(static_cast<int>(found - titles.begin()));
    });
    return *this;
}

DialogScript &DialogScript::press(int controlId)
{
    steps_.push_back([controlId](Dialog &dialog) {
        (void)controlOnAnyPage(dialog, controlId);
        return dialog.pressButton(controlId);
    });
    return *this;
}

DialogScript &DialogScript::then(std::function<void(Dialog &)> step)
{
    steps_.push_back([step = std::move(step)](Dialog &dialog) {
        step(dialog);
        // A free step reports success whatever it did, so it does not count as refused.
        return true;
    });
    return *this;
}

DialogScript &ScriptedDialogs::script(const std::string &templateName)
{
    // Scripts for one template form a queue, so two calls answer two successive dialogs in that
    // order.
    return scripts_[templateName].emplace_back();
}

bool ScriptedDialogs::hasScript(const std::string &templateName) const
{
    const auto queued = scripts_.find(templateName);
    // A queue stays in the map after its last script is taken, so finding the name is not enough.
    return queued != scripts_.end() && !queued->second.empty();
}

bool ScriptedDialogs::hasScriptFor(const Dialog &dialog) const
{
    if (hasScript(dialog.templateName()))
        return true;
    // A property sheet also counts when just one of its pages has a script, even if the sheet's
    // own template has none.
    if (const auto *sheet = dynamic_cast<const PropertySheet *>(&dialog))
        for (int i = 0; i < sheet->pageCount(); ++i)
            if (hasScript(sheet->page(i)->templateName()))
                return true;
    return false;
}

void ScriptedDialogs::runDialog(Dialog &dialog)
{
    // A property sheet's pages answered by their own templates first, in the pages' order, each
    // page chosen before its steps; then the sheet's own answer.
    std::vector<Run> pageRuns;
    if (auto *sheet = dynamic_cast<PropertySheet *>(&dialog)) {
        // Once a step ends the sheet, the scripts of later pages stay queued for another run.
        for (int i = 0; i < sheet->pageCount() && !dialog.isEnded(); ++i) {
            auto queued = scripts_.find(sheet->page(i)->templateName());
            if (queued == scripts_.end() || queued->second.empty())
                continue;
            // The script leaves the queue before its steps run. A step may open another dialog of
            // the same template, which must then get the next script and not this one.
            const DialogScript script = std::move(queued->second.front());
            queued->second.pop_front();
            Run pageRun{queued->first, 0, 0};
            // A page that will not be chosen counts as one refused step, and its script is still
            // tried.
            if (!sheet->selectPage(i))
                ++pageRun.refusedSteps;
            for (const auto &step : script.steps_) {
                if (dialog.isEnded())
                    break;
                if (!step(dialog))
                    ++pageRun.refusedSteps;
            }
            // Held back because the result of the sheet is not known until its own answer has run.
            pageRuns.push_back(pageRun);
        }
    }
    Run run{dialog.templateName(), 0, 0};
    auto queued = scripts_.find(dialog.templateName());
    if (queued != scripts_.end() && !queued->second.empty()) {
        const DialogScript script = std::move(queued->second.front());
        queued->second.pop_front();
        // Steps left over when the dialog ends are skipped and not counted as refused.
        for (const auto &step : script.steps_) {
            if (dialog.isEnded())
                break;
            if (!step(dialog))
                ++run.refusedSteps;
        }
    } else if (shapeOf(dialog).question) {
        const auto *message = dynamic_cast<StaticText *>(dialog.control(101));
        // A question without a script goes to the question service. Its answer is pressed as a
        // button so that the dialog's own command runs, with EndDialog as the fallback.
        const int answer =
            questionService().ask({dialog.templateName(), message ? message->text() : "", 0});
        if (!dialog.pressButton(answer))
            dialog.EndDialog(answer);
    }
    // A script that never pressed a closing button leaves the dialog cancelled.
    if (!dialog.isEnded())
        dialog.EndDialog(buttonCancel);
    run.result = dialog.result();
    // Page runs are recorded before the sheet's run and take on its result.
    for (Run &pageRun : pageRuns) {
        pageRun.result = run.result;
        runs_.push_back(pageRun);
    }
    runs_.push_back(run);
}

int ScriptedDialogs::ask(const Question &question)
{
    return scriptedQuestions().ask(question);
}

TerminalDialogs::TerminalDialogs(int inputFd, int outputFd) : inputFd_(inputFd), outputFd_(outputFd)
{
}

namespace {

// Turns the terminal's echo off while it lives (a password being typed) and
// puts the settings back however the reading ends: a line, end of input or a
// break. Does nothing when the input is not a terminal.
class HiddenInput {
public:
    explicit HiddenInput(int fd, bool hide) : fd_(fd)
    {
        // tcgetattr fails when the descriptor is no terminal. active_ then stays false and the
        // destructor changes nothing.
        if (!hide || ::tcgetattr(fd_, &saved_) != 0)
            return;
        // The change is made on a copy, so saved_ keeps the settings to restore.
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
        active_ = ::tcsetattr(fd_, TCSANOW, &quiet) == 0;
    }
    ~HiddenInput()
    {
        if (active_)
            while (::tcsetattr(fd_, TCSANOW, &saved_) != 0 && errno == EINTR) {
            }
    }
    // A copy would restore the settings a second time, perhaps while the first is still hiding
    // input.
    HiddenInput(const HiddenInput &) = delete;
    HiddenInput &operator=(const HiddenInput &) = delete;
    bool active() const { return active_; }

private:
    int fd_;
    termios saved_{};
    bool active_ = false;
};

} // namespace

// Reads one line without its line end. False means cancelled: end of input with nothing read, a
// read error before any byte, or a signal. line is then empty.
bool TerminalDialogs::readLine(std::string &line, bool hidden, const std::string &prompt)
{
    line.clear();
    bool complete = false;
    {
        // The echo goes off before the prompt is shown, so nothing typed on seeing it shows.
        HiddenInput quiet(inputFd_, hidden);
        write(prompt);
        for (;;) {
            char c = 0;
            // One byte at a time, so nothing beyond the line end is taken from the descriptor and
            // the next reader finds it there.
            const ssize_t got = ::read(inputFd_, &c, 1);
            if (got < 0 && errno == EINTR)
                break; // a break while waiting cancels
            if (got <= 0) {
                // A last line without a line end still counts: "abc" and then end of input gives
                // "abc", and the next call returns false.
                complete = !line.empty();
                break;
            }
            if (c == '\n') {
                complete = true;
                break;
            }
            line += c;
        }
        if (quiet.active())
            write("\n"); // the Enter that was not echoed
    }
    if (!complete) {
        // clear() alone need not overwrite the bytes, so a part-typed password is zeroed first.
        if (hidden)
            std::fill(line.begin(), line.end(), '\0');
        line.clear();
        return false;
    }
    // Input with CR LF line ends leaves a CR here, which is not part of the answer.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

// Repeats until all bytes are out, since write may take only part of them. A signal is retried; on
// another failure the rest is dropped without a report.
void TerminalDialogs::write(const std::string &text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(outputFd_, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return;
        done += static_cast<std::size_t>(wrote);
    }
}

int TerminalDialogs::ask(const Question &question)
{
    if (::isatty(inputFd_) != 1)
        return BatchDialogs().ask(question);
    const std::vector<Choice> choices = choicesOf(question.templateName);
    const std::string text = withNewLines(question.text);
    // One button or none leaves nothing to choose, so the text is shown and the answer given
    // without reading a line.
    if (choices.size() <= 1) {
        write((batchInputLine() > 0 ? "line " + std::to_string(batchInputLine()) + ": " : "") +
              text + "\n");
        return choices.empty() ? buttonOk : choices.front().id;
    }
    write(text + "\n");
    std::string prompt;
    for (std::size_t at = 0; at < choices.size(); ++at) {
        prompt += at > 0 ? ", " : "";
        // Three buttons with mnemonics give "[y]es, [n]o, [c]ancel? ". A second button labelled
        // "Later" without one is shown as "[2] later".
        prompt += mnemonicOf(choices[at].label)
                      ? shownLabel(choices[at].label)
                      : "[" + std::to_string(at + 1) + "] " + plainLabel(choices[at].label);
    }
    prompt += "? ";
    for (;;) {
        write(prompt);
        std::string line;
        // End of input, a signal and an empty line all count as Cancel. An answer that matches no
        // button falls through the loop below and the prompt is shown again.
        if (!readLine(line))
            return cancelAnswer(choices);
        const std::string answer = plainLabel(trimmed(line));
        if (answer.empty())
            return cancelAnswer(choices);
        for (std::size_t at = 0; at < choices.size(); ++at) {
            const bool byLetter = answer.size() == 1 && answer[0] == mnemonicOf(choices[at].label);
            // Numbers are accepted only for buttons without a mnemonic, the only ones the prompt
            // numbers.
            const bool byNumber =
                answer == std::to_string(at + 1) && !mnemonicOf(choices[at].label);
            if (byLetter || byNumber || answer == plainLabel(choices[at].label))
                return choices[at].id;
        }
    }
}

// Tries the kinds of dialog in turn: a question, fields asked line by line, one essential field,
// several fields, a question with a name, a single field. The order matters, because a dialog that
// supplies lineFields or an essential field may also have just one edit.
void TerminalDialogs::runDialog(Dialog &dialog)
{
    if (::isatty(inputFd_) != 1) {
        BatchDialogs().runDialog(dialog);
        return;
    }
    const DialogShape shape = shapeOf(dialog);
    if (shape.question) {
        const auto *message = dynamic_cast<StaticText *>(dialog.control(101));
        // Asked through the question service rather than this object's own ask, so whichever
        // service is in use gives the answer.
        const int answer =
            questionService().ask({dialog.templateName(), message ? message->text() : "", 0});
        if (!dialog.pressButton(answer))
            dialog.EndDialog(answer);
        return;
    }
    if (const std::vector<Dialog::LineField> fields = dialog.lineFields(); !fields.empty()) {
        askLineFields(dialog, fields);
        return;
    }
    std::string essentialPrompt;
    // An id of 0 means no essential field. An id that is no edit falls through to the cases below.
    if (const int essential = dialog.essentialField(essentialPrompt)) {
        if (auto *field = dynamic_cast<Edit *>(dialog.control(essential))) {
            for (;;) {
                std::string line;
                if (!readLine(line, field->isPassword(), essentialPrompt) ||
                    trimmed(line).empty()) {
                    if (!dialog.pressButton(buttonCancel))
                        dialog.EndDialog(buttonCancel);
                    return;
                }
                // type refuses only text over the limit, so a refusal leads to the message below
                // and another try.
                if (field->type(trimmed(line))) {
                    if (!dialog.pressButton(buttonOk))
                        dialog.EndDialog(buttonOk);
                    return;
                }
                write("at most " + std::to_string(field->textLimit()) + " characters, not " +
                      std::to_string(line.size()) + "\n");
            }
        }
    }
    if (!shape.onlyEdit) {
        // A dialog of several fields has no screen to show it: it is taken as
        // answered OK with the record its caller filled (the command's words
        // and the defaults), as though the user had accepted it unchanged.
        if (!dialog.pressButton(buttonOk) && !dialog.isEnded())
            dialog.EndDialog(buttonOk);
        return;
    }
    const DialogTemplate *found = dialog.dialogTemplate();
    // found cannot be null here, as shapeOf sets onlyEdit only for a dialog with a template.
    if (found->control(buttonOk) == nullptr && !found->buttons().empty()) {
        // A question that names something (Yes, All, No, Cancel and a file
        // name): the buttons are asked as a question is, then, for an answer
        // that goes on, the name on one line; an empty line keeps the name shown.
        const auto *message = dynamic_cast<StaticText *>(dialog.control(101));
        const int answer = questionService().ask(
            {dialog.templateName(),
             (message ? message->text() : std::string()) + " " + shape.onlyEdit->text(), 0});
        // Cancel and No have no use for a name, so they skip the prompt.
        if (answer != buttonCancel && answer != buttonNo) {
            for (;;) {
                std::string line;
                if (!readLine(line, shape.onlyEdit->isPassword(), shape.onlyEdit->text() + "? ")) {
                    if (!dialog.pressButton(buttonCancel))
                        dialog.EndDialog(buttonCancel);
                    return;
                }
                // The empty line is tested first, so type is not called with it and the name shown
                // is not wiped.
                if (trimmed(line).empty() || shape.onlyEdit->type(trimmed(line)))
                    break;
                write("at most " + std::to_string(shape.onlyEdit->textLimit()) +
                      " characters, not " + std::to_string(line.size()) + "\n");
            }
        }
        // Pressed after the name is in the field, because the command of the button reads the
        // field, as that of OneEdit does for Yes.
        if (!dialog.pressButton(answer))
            dialog.EndDialog(answer);
        return;
    }
    // Builds the prompt from the caption and the labels: caption "Save" and label "Name" give
    // "Save: Name? ". Labels with id -1 are left out.
    std::string prompt = dialog.caption();
    for (Window *child : dialog.children())
        if (auto *label = dynamic_cast<StaticText *>(child);
            label && !label->text().empty() && label->childId() != -1)
            prompt += (prompt.empty() ? "" : ": ") + label->text();
    prompt += "? ";
    const int limit = shape.onlyEdit->textLimit();
    for (;;) {
        std::string line;
        if (!readLine(line, shape.onlyEdit->isPassword(), prompt) || trimmed(line).empty()) {
            if (!dialog.pressButton(buttonCancel))
                dialog.EndDialog(buttonCancel);
            return;
        }
        // The line goes in as typed, surrounding blanks included; trimming above only decides
        // whether it was empty.
        if (shape.onlyEdit->type(line)) {
            if (!dialog.pressButton(buttonOk))
                dialog.EndDialog(buttonOk);
            return;
        }
        write("at most " + std::to_string(limit) + " characters, not " +
              std::to_string(line.size()) + "\n");
    }
}

// Asks each listed field in turn and presses OK after the last. Cancelling at one field drops the
// whole dialog, and entries whose control is not an edit are passed over.
void TerminalDialogs::askLineFields(Dialog &dialog, const std::vector<Dialog::LineField> &fields)
{
    const auto cancel = [&dialog] {
        if (!dialog.pressButton(buttonCancel))
            dialog.EndDialog(buttonCancel);
    };
    for (const Dialog::LineField &field : fields) {
        auto *edit = dynamic_cast<Edit *>(dialog.control(field.id));
        if (!edit)
            continue;
        const bool hidden = edit->isPassword();
        for (;;) {
            std::string line;
            if (!readLine(line, hidden, field.prompt)) {
                cancel();
                return;
            }
            const bool empty = trimmed(line).empty();
            // Kept for the message below, since a hidden line is overwritten before the message is
            // written.
            const std::size_t length = line.size();
            // A password is taken as typed, blanks included; other fields trimmed.
            const bool taken = !empty && edit->type(hidden ? line : trimmed(line));
            if (hidden)
                std::fill(line.begin(), line.end(), '\0');
            if (empty) {
                // A blank line for a required field cancels the dialog instead of asking again.
                if (field.required) {
                    cancel();
                    return;
                }
                break; // the field keeps what it shows
            }
            if (taken)
                break;
            write("at most " + std::to_string(edit->textLimit()) + " characters, not " +
                  std::to_string(length) + "\n");
        }
    }
    if (!dialog.pressButton(buttonOk) && !dialog.isEnded())
        dialog.EndDialog(buttonOk);
}

// Answers without reading anything: the text goes to standard error, a box of one button is taken
// as pressed, and a box with a choice is answered Cancel.
int BatchDialogs::ask(const Question &question)
{
    const std::vector<Choice> choices = choicesOf(question.templateName);
    const bool messageBox = choices.size() <= 1;
    if (messageBox && batchInputLine() > 0)
        std::cerr << "line " << batchInputLine() << ": ";
    std::cerr << withNewLines(question.text) << '\n';
    if (messageBox)
        return choices.empty() ? buttonOk : choices.front().id;
    return buttonCancel;
}

void BatchDialogs::runDialog(Dialog &dialog)
{
    // A question still goes to the question service, which may have an answer for it. Any other
    // dialog is cancelled, as nobody is there to fill it in.
    if (shapeOf(dialog).question) {
        const auto *message = dynamic_cast<StaticText *>(dialog.control(101));
        const int answer =
            questionService().ask({dialog.templateName(), message ? message->text() : "", 0});
        if (!dialog.pressButton(answer))
            dialog.EndDialog(answer);
        return;
    }
    dialog.EndDialog(buttonCancel);
}

DialogDriver &dialogDriver()
{
    return installedDriver ? *installedDriver : defaultDriver;
}

// Only the pointer is kept, so the driver must outlive its use. Null goes back to the default
// driver.
void installDialogDriver(DialogDriver *driver)
{
    installedDriver = driver;
}

// Kept by pointer as well; null switches the queued answers off and leaves the driver as it is.
void installDialogAnswers(ScriptedDialogs *answers)
{
    queuedAnswers = answers;
}

ScriptedDialogs *installedDialogAnswers()
{
    return queuedAnswers;
}

void enableControls(const Dialog &dialog, std::initializer_list<int> ids, bool enabled)
{
    for (int id : ids)
        if (Window *control = dialog.control(id))
            control->enableWindow(enabled);
}

bool isControlChecked(const Dialog &dialog, int id)
{
    const auto *button = dynamic_cast<const Button *>(dialog.control(id));
    // A missing control or one that is no button reads as unchecked.
    return button && button->isChecked();
}

void setControlChecked(const Dialog &dialog, int id, bool checked)
{
    if (auto *button = dynamic_cast<Button *>(dialog.control(id)))
        button->setChecked(checked);
}

ScriptedDialogs &scriptedDialogs()
{
    // The default driver itself, even while another is installed. Dialogs reach it through
    // dialogDriver() only when none is.
    return defaultDriver;
}

} // namespace zolvin::platform
