// test_commands.cpp: the test-only commands of the terminal.
#include "shell/test_commands.h"

#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/text/error_state.h"
#include "core/text/number_text.h"
#include "graph/sample_sheets.h"
#include "output/view_display.h"
#include "platform/clock/clock.h"
#include "platform/ui/backend.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/ui.h"
#include "platform/ui/window.h"
#include "shell/base_window.h"
#include "shell/db_window.h"
#include "shell/edit_field.h"
#include "shell/frame_window.h"
#include "shell/list_sub.h"
#include "shell/program_window.h"
#include "shell/shell_state.h"
#include "shell/sub_window.h"
#include "shell/table_window.h"
#include "shell/text_edit_window.h"
#include "shell/wf_window.h"
#include "shell/window_list.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

namespace zolvin {

namespace {

constexpr int maxSpinSeconds = 60;

bool testCommandsEnabled()
{
    const char *flag = std::getenv("ZOLVIN_TEST_COMMANDS");
    return flag && std::strcmp(flag, "1") == 0;
}

// Stays busy like a long computation: one pump per step.
void spin(int seconds)
{
    ProgramState &state = programState();
    const bool outer = state.commandInProgress;
    state.commandInProgress = true;
    platform::Clock &clock = platform::programClock();
    const std::int64_t end = clock.elapsedNanoseconds() + std::int64_t{seconds} * 1000000000;
    while (clock.elapsedNanoseconds() < end && pumpAndCheckBreak() == 0)
        clock.pause(10);
    state.commandInProgress = outer;
    showCommandError();
}

// The words of a test command after its name, at most `most`.
std::vector<std::string> commandWords(const std::string &text, std::size_t most)
{
    std::vector<std::string> words;
    std::size_t at = text.find(' ');
    while (at != std::string::npos && words.size() < most) {
        const std::size_t start = text.find_first_not_of(' ', at);
        if (start == std::string::npos)
            break;
        const std::size_t end = text.find(' ', start);
        words.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        at = end;
    }
    return words;
}

// "_DRAWSHEET SHEET FILE": renders a sheet of drawing samples into a picture
// at 96 dots per inch, the format from the file's extension.
void drawSheet(const std::string &text)
{
    const std::vector<std::string> words = commandWords(text, 2);
    std::string message;
    if (words.size() < 2)
        setErrorWithCStrings(errUnableToOpenFile, "_DRAWSHEET", "needs a sheet and a file name");
    else if (!renderSampleSheet(words[0], words[1], 96, message))
        setErrorWithCStrings(errUnableToOpenFile, words[1].c_str(), message.c_str());
    showCommandError();
}

// "_COMPAREPICTURE FILE REFERENCE": prints the share of pixels of two PNG
// pictures that differ by more than 48 in a channel, and writes a picture of
// them beside FILE (FILE with "_difference.png") when any differ.
void comparePicture(const std::string &text)
{
    const std::vector<std::string> words = commandWords(text, 2);
    std::string message;
    if (words.size() < 2) {
        setErrorWithCStrings(errUnableToOpenFile, "_COMPAREPICTURE", "needs two file names");
    } else {
        const double share =
            pictureDifferenceShare(words[0], words[1], words[0] + "_difference.png", message);
        if (share < 0)
            setErrorWithCStrings(errUnableToOpenFile, words[0].c_str(), message.c_str());
        else
            std::printf("%.6f\n", share);
    }
    showCommandError();
}

// The window a user last worked in: the active window, or while the command window has the
// focus (the test commands are typed there) the window drawn active beside it.
TBaseWindow *focusedWindow()
{
    TBaseWindow *active = getActiveObjectWindow();
    if (active && active->windowKind() != BaseWindowKind::command)
        return active;
    TZolvinFrame *frame = shellState().frame;
    if (!frame || !frame->mdiClient())
        return nullptr;
    auto *shown = dynamic_cast<TBaseWindow *>(frame->mdiClient()->captionActiveChild());
    return shown && shown->windowKind() != BaseWindowKind::command ? shown : nullptr;
}

// The window _MENU and _WINDOW address: the focused window (above) when it belongs to the
// current workfile, else the current workfile's window.
TBaseWindow *addressedWindow()
{
    workfile *current = currentWorkfile();
    TBaseWindow *focused = focusedWindow();
    if (focused && current && focused->windowWorkfile() == current)
        return focused;
    // A database window belongs to no workfile.
    if (dynamic_cast<TDBWindow *>(focused))
        return focused;
    return current ? workfileWindowOf(*current) : nullptr;
}

// The window as text: its caption, the labels of its button bar, then what
// its pane shows.
std::string windowText(TBaseWindow &window)
{
    window.updateCaption();
    std::string labels = window.buttonBarLabels();
    if (!labels.empty())
        labels += "\n";
    // The workfile window's text form begins with its caption.
    if (auto *workfileWindow = dynamic_cast<TWFWindow *>(&window)) {
        std::string text = workfileWindow->textForm();
        const std::size_t firstLine = text.find('\n');
        return firstLine == std::string::npos ? text + "\n" + labels
                                              : text.insert(firstLine + 1, labels);
    }
    std::string text = window.captionText().toStdString() + "\n" + labels;
    viewObject *view = window.pane() ? window.pane()->getView() : nullptr;
    if (view && hasDisplayText(*view)) {
        text += viewDisplayText(*view).toStdString();
        if (text.back() != '\n')
            text += '\n';
    }
    return text;
}

WindowGrabber &windowGrabber()
{
    static WindowGrabber grabber;
    return grabber;
}

// "_GRAB FILE": a picture of the main window as the desktop shows it.
void grabWindow(const std::string &text)
{
    const std::vector<std::string> words = commandWords(text, 1);
    std::string reason;
    // What the screen shows once the pending paints are done, inside a
    // program as well.
    bringWindowsUpToDate();
    platform::paintInvalidWindows();
    if (words.empty())
        setErrorWithCStrings(errUnableToOpenFile, "_GRAB", "needs a file name");
    else if (!windowGrabber())
        setErrorWithCStrings(errUnableToOpenFile, words[0].c_str(), "no window is shown");
    else if (!windowGrabber()(words[0], reason))
        setErrorWithCStrings(errUnableToOpenFile, words[0].c_str(), reason.c_str());
    showCommandError();
}

ModalGrabber &modalGrabber()
{
    static ModalGrabber grabber;
    return grabber;
}

// "_GRABMODAL FILE [ANSWER]": the next popup or question box pictured and
// dismissed by the desktop.
void armModalGrab(const std::string &text)
{
    const std::vector<std::string> words = commandWords(text, 1);
    std::string answer;
    if (!words.empty()) {
        const std::size_t at = text.find(words[0], text.find(' ')) + words[0].size();
        const std::size_t start = text.find_first_not_of(' ', at);
        if (start != std::string::npos)
            answer = text.substr(start);
    }
    std::string reason;
    if (words.empty())
        setErrorWithCStrings(errUnableToOpenFile, "_GRABMODAL", "needs a file name");
    else if (!modalGrabber())
        setErrorWithCStrings(errUnableToOpenFile, words[0].c_str(), "no window is shown");
    else if (!modalGrabber()(words[0], answer, reason))
        setErrorWithCStrings(errUnableToOpenFile, words[0].c_str(), reason.c_str());
    showCommandError();
}

// The grid pane of the addressed window; null (with error 950 set) when it shows no table.
TTableWindow *addressedTablePane(const char *command)
{
    TBaseWindow *window = addressedWindow();
    auto *pane = window ? dynamic_cast<TTableWindow *>(window->pane()) : nullptr;
    if (!pane)
        setErrorWithCStrings(errIllegalCommand, command, "needs a window that shows a table");
    return pane;
}

// A cell address "B12": column letters and a row number from 1; false when it is not one.
bool parseCellAddress(const std::string &text, int &col, int &row)
{
    std::size_t at = 0;
    col = 0;
    while (at < text.size() && std::isalpha(static_cast<unsigned char>(text[at])) && col < 100000)
        col = 26 * col + (std::toupper(static_cast<unsigned char>(text[at++])) - 'A' + 1);
    if (at == 0 || at == text.size() || at > 4)
        return false;
    row = 0;
    for (; at < text.size(); ++at) {
        if (!std::isdigit(static_cast<unsigned char>(text[at])) || row > 10000000)
            return false;
        row = 10 * row + (text[at] - '0');
    }
    --col;
    --row;
    return row >= 0;
}

// "_SELECT NAME" on a list pane: the item listed with that name (case
// ignored) becomes the selection alone. False when the addressed window shows
// no list pane; error 6 when no item has the name.
bool selectListItem(const std::vector<std::string> &words)
{
    TBaseWindow *window = addressedWindow();
    auto *pane = window ? dynamic_cast<TListSub *>(window->pane()) : nullptr;
    if (!pane)
        return false;
    const vstring wanted =
        vstring(std::string_view(words.empty() ? std::string() : words[0])).upperCased();
    for (int i = 0; i < pane->itemCount(); ++i) {
        nobject *item = pane->objectAt(i);
        if (!item)
            continue;
        vstring name;
        int type = 0;
        item->describeForList(name, type, nullptr, 0);
        if (name.upperCased() != wanted)
            continue;
        pane->clearSelectionList();
        pane->selectObject(*item, true);
        pane->invalidate();
        return true;
    }
    setErrorWithText(errNotDefined, wanted, vstring());
    showCommandError();
    return true;
}

// "_SELECT A1[:C3]": the block selected in the addressed table pane as a drag would select it.
void selectCells(const std::string &text)
{
    const std::vector<std::string> words = commandWords(text, 1);
    if (selectListItem(words))
        return;
    TTableWindow *pane = addressedTablePane("_SELECT");
    if (!pane) {
        showCommandError();
        return;
    }
    const std::string range = words.empty() ? std::string() : words[0];
    const std::size_t colon = range.find(':');
    int firstCol = 0;
    int firstRow = 0;
    int lastCol = 0;
    int lastRow = 0;
    const bool parsed =
        parseCellAddress(range.substr(0, colon), firstCol, firstRow) &&
        (colon == std::string::npos ? (lastCol = firstCol, lastRow = firstRow, true)
                                    : parseCellAddress(range.substr(colon + 1), lastCol, lastRow));
    if (!parsed) {
        setErrorWithCStrings(errIllegalCommand, "_SELECT", "needs cells such as A1 or A1:C3");
        showCommandError();
        return;
    }
    pane->selectBlock(firstCol, firstRow, lastCol, lastRow);
}

// "_TYPE text": typed into the current cell's editor, then Enter.
void typeIntoCell(const std::string &text)
{
    TTableWindow *pane = addressedTablePane("_TYPE");
    TEditField *field = pane ? pane->editor() : nullptr;
    if (!field) {
        if (pane)
            setErrorWithText(errWindowNotEditable, vstring(), vstring());
        showCommandError();
        return;
    }
    const std::size_t space = text.find(' ');
    const std::string typed = space == std::string::npos ? std::string() : text.substr(space + 1);
    for (unsigned char c : typed) {
        platform::Message character{platform::MessageKind::character, field->windowId()};
        character.code = c;
        platform::postMessage(character);
    }
    platform::Message enter{platform::MessageKind::keyDown, field->windowId()};
    enter.code = platform::keyReturn;
    platform::postMessage(enter);
    (void)platform::pumpMessages();
    showCommandError();
}

// "_CLIPBOARD": the names of the clipboard's formats, then the text format's lines with
// tabs shown as \t.
void printClipboard()
{
    for (const std::string &format : platform::backend().clipboardFormats())
        std::printf("%s\n", format.c_str());
    const std::optional<std::string> held = platform::clipboardData(platform::clipboardTextFormat);
    std::string shown;
    for (char c : held.value_or(std::string())) {
        if (c == '\t')
            shown += "\\t";
        else if (c != '\r')
            shown += c;
    }
    if (!shown.empty() && shown.back() != '\n')
        shown += '\n';
    std::fputs(shown.c_str(), stdout);
    std::fflush(stdout);
}

// "_SETCLIPBOARD text": the text, with \t and \n for tabs and line ends (CR LF), put on the
// clipboard as its one format.
void setClipboardText(const std::string &text)
{
    const std::size_t space = text.find(' ');
    const std::string given = space == std::string::npos ? std::string() : text.substr(space + 1);
    std::string bytes;
    for (std::size_t at = 0; at < given.size(); ++at) {
        if (given[at] == '\\' && at + 1 < given.size() && given[at + 1] == 't') {
            bytes += '\t';
            ++at;
        } else if (given[at] == '\\' && at + 1 < given.size() && given[at + 1] == 'n') {
            bytes += "\r\n";
            ++at;
        } else {
            bytes += given[at];
        }
    }
    platform::emptyClipboard();
    platform::setClipboardData(platform::clipboardTextFormat, bytes);
}

// The answers "_DIALOG" queued: installed with the first, they run before the installed
// driver sees a dialog of their template; a refused step is reported on standard error. While
// one waits, commands may open dialogs even in batch input (the -e lines of the desktop
// program), as a user at hand would answer them.
class TestDialogAnswers {
public:
    platform::DialogScript &queue(const std::string &templateName)
    {
        platform::installDialogAnswers(&answers_);
        if (waiting() == 0)
            savedAvailable_ = dialogState().dialogsAvailable;
        dialogState().dialogsAvailable = true;
        ++queued_;
        return answers_.script(templateName);
    }
    // After a line: the refusals reported, and dialogs as they were once no answer waits.
    void lineEnded()
    {
        for (; reported_ < answers_.runs().size(); ++reported_) {
            const platform::ScriptedDialogs::Run &run = answers_.runs()[reported_];
            if (run.refusedSteps > 0)
                std::fprintf(stderr, "_DIALOG %s: %d answer%s refused\n", run.templateName.c_str(),
                             run.refusedSteps, run.refusedSteps == 1 ? "" : "s");
        }
        if (restorePending_ && waiting() == 0) {
            dialogState().dialogsAvailable = savedAvailable_;
            restorePending_ = false;
        }
    }
    void lineQueued() { restorePending_ = true; }

private:
    std::size_t waiting() const { return queued_ - answers_.runs().size(); }

    platform::ScriptedDialogs answers_;
    std::size_t queued_ = 0;
    std::size_t reported_ = 0;
    bool savedAvailable_ = false;
    bool restorePending_ = false;
};

TestDialogAnswers &testDialogAnswers()
{
    static TestDialogAnswers answers;
    return answers;
}

// The words of a line after its name, a word (or a value after "id=") in
// double quotes taken whole without them; false when a quote is not closed.
bool quotedWords(const std::string &text, std::vector<std::string> &words)
{
    std::size_t at = text.find(' ');
    while (at != std::string::npos && at < text.size()) {
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        std::string word;
        while (at < text.size() && text[at] != ' ') {
            // A quote opens a quoted part at the start of the word or of its value (just after
            // its first '='); inside a value it is a character of it: 1151=freq="q".
            const bool valueStart = !word.empty() && word.find('=') == word.size() - 1;
            if (text[at] == '"' && (word.empty() || valueStart)) {
                const std::size_t close = text.find('"', at + 1);
                if (close == std::string::npos)
                    return false;
                word += text.substr(at + 1, close - at - 1);
                at = close + 1;
            } else {
                word += text[at++];
            }
        }
        words.push_back(word);
    }
    return true;
}

// A control id: digits only; -1 when the word is not one.
int controlIdOf(const std::string &word)
{
    if (word.empty() || word.size() > 6 ||
        !std::all_of(word.begin(), word.end(), [](unsigned char c) { return std::isdigit(c); }))
        return -1;
    return std::stoi(word);
}

// "_DIALOG TEMPLATE id=value... BUTTON": the answer queued for the template's next dialog.
void queueDialogAnswer(const std::string &text)
{
    std::vector<std::string> words;
    const bool quoted = quotedWords(text, words);
    static const std::pair<const char *, int> buttonWords[] = {{"OK", platform::buttonOk},
                                                               {"CANCEL", platform::buttonCancel},
                                                               {"YES", platform::buttonYes},
                                                               {"NO", platform::buttonNo}};
    std::vector<std::pair<int, std::string>> steps; // id and value, or id alone for a press
    std::vector<bool> presses;
    bool understood = quoted && words.size() >= 2;
    for (std::size_t index = 1; understood && index < words.size(); ++index) {
        const std::string &word = words[index];
        const std::size_t equals = word.find('=');
        if (equals != std::string::npos) {
            const int id = controlIdOf(word.substr(0, equals));
            understood = id >= 0;
            steps.emplace_back(id, word.substr(equals + 1));
            presses.push_back(false);
            continue;
        }
        int id = controlIdOf(word);
        for (const auto &[name, button] : buttonWords)
            if (strcasecmp(word.c_str(), name) == 0)
                id = button;
        understood = id >= 0;
        steps.emplace_back(id, std::string());
        presses.push_back(true);
    }
    // Usually the last step ends the dialog: a button. A property sheet's page is answered
    // without one, its sheet's own answer ending the sheet.
    if (!understood || steps.empty()) {
        setErrorWithCStrings(errIllegalCommand, "_DIALOG",
                             "needs a template and id=value answers or a button");
        showCommandError();
        return;
    }
    platform::DialogScript &script = testDialogAnswers().queue(words[0]);
    testDialogAnswers().lineQueued();
    for (std::size_t index = 0; index < steps.size(); ++index) {
        if (presses[index])
            script.press(steps[index].first);
        else
            script.set(steps[index].first, steps[index].second);
    }
}

} // namespace

void reportRefusedDialogAnswers()
{
    if (testCommandsEnabled())
        testDialogAnswers().lineEnded();
}

void installModalGrabber(ModalGrabber grabber)
{
    modalGrabber() = std::move(grabber);
}

void installWindowGrabber(WindowGrabber grabber)
{
    windowGrabber() = std::move(grabber);
}

bool runTestCommand(const vstring &line)
{
    if (!testCommandsEnabled())
        return false;
    std::string text(line.trimmed().view());
    std::string word = text.substr(0, text.find(' '));
    std::transform(word.begin(), word.end(), word.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (word == "_DRAWSHEET") {
        drawSheet(text);
        return true;
    }
    if (word == "_GRAB") {
        grabWindow(text);
        return true;
    }
    if (word == "_GRABMODAL") {
        armModalGrab(text);
        return true;
    }
    if (word == "_COMPAREPICTURE") {
        comparePicture(text);
        return true;
    }
    if (word == "_WINDOW") {
        if (TBaseWindow *window = addressedWindow())
            std::fputs(windowText(*window).c_str(), stdout);
        std::fflush(stdout);
        return true;
    }
    if (word == "_MENU") {
        const std::vector<std::string> words = commandWords(text, 1);
        // The active text or program window takes its own commands; the rest
        // go to the addressed object or workfile window.
        TBaseWindow *window = nullptr;
        const bool taken =
            !words.empty() &&
            (sendMenuCommandToActiveTextWindow(toInt(words[0])) ||
             sendMenuCommandToActiveProgramWindow(toInt(words[0])) ||
             ((window = addressedWindow()) != nullptr && window->dispatchCommand(toInt(words[0]))));
        if (!taken) {
            setErrorWithCStrings(errIllegalCommand, "_MENU", "needs a menu command of a window");
            showCommandError();
        }
        return true;
    }
    if (word == "_DIALOG") {
        queueDialogAnswer(text);
        return true;
    }
    if (word == "_SELECT") {
        selectCells(text);
        return true;
    }
    if (word == "_TYPE") {
        typeIntoCell(text);
        return true;
    }
    if (word == "_CLIPBOARD") {
        printClipboard();
        return true;
    }
    if (word == "_SETCLIPBOARD") {
        setClipboardText(text);
        return true;
    }
    if (word == "_CLICK") {
        // A press of the left mouse button on the button of that id in the
        // addressed window's bar, as a user's click arrives; "_CLICK CLOSE"
        // presses the close button of the addressed window's caption.
        const std::vector<std::string> words = commandWords(text, 1);
        TBaseWindow *window = addressedWindow();
        if (window && !words.empty() && strcasecmp(words[0].c_str(), "CLOSE") == 0) {
            platform::Message press{platform::MessageKind::nonClientLeftDown, window->windowId()};
            press.code = platform::hitClose;
            platform::postMessage(press);
            (void)platform::pumpMessages();
            return true;
        }
        platform::Button *target = nullptr;
        for (platform::Button *button :
             window ? window->buttons() : std::vector<platform::Button *>())
            if (!words.empty() && button->childId() == toInt(words[0]))
                target = button;
        if (!target) {
            setErrorWithCStrings(errIllegalCommand, "_CLICK", "needs a button of a window's bar");
            showCommandError();
            return true;
        }
        platform::Message press{platform::MessageKind::leftDown, target->windowId()};
        press.point = {2, 2};
        platform::postMessage(press);
        (void)platform::pumpMessages();
        return true;
    }
    if (word == "_THROW") {
        // What a library's exception that no layer caught looks like to the
        // outermost guard of the line (runCommandLine): the internal error.
        const std::size_t blank = text.find(' ');
        throw std::runtime_error(blank == std::string::npos ? "_THROW" : text.substr(blank + 1));
    }
    if (word != "_SPIN")
        return false;
    const std::size_t blank = text.find(' ');
    const int seconds = blank == std::string::npos ? 1 : toInt(text.substr(blank + 1));
    spin(std::clamp(seconds, 0, maxSpinSeconds));
    return true;
}

} // namespace zolvin
