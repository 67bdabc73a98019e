// ui.h: the headless user interface: status line, user break, questions and text windows.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zolvin::platform {

// Button ids that question boxes answer.
enum ButtonId : int {
    buttonOk = 1,
    buttonCancel = 2,
    buttonYes = 6,
    buttonNo = 7,
    buttonMerge = 102,
    buttonAll = 160,
    buttonMergeAll = 161,
};

// ---- Sound -------------------------------------------------------------------

// The default warning sound: the terminal's bell on standard error when it is a
// terminal; nothing else without a screen. Counted, so that a test can see it.
void beep();
int beepCount();

// ---- Status line -------------------------------------------------------------

// How the status line reaches a front end without a frame.
enum class StatusEchoKind {
    none,       // the text is only kept (the frame paints it; tests)
    inPlace,    // standard error is a terminal: each text rewrites one line in place
    commandEnd, // no terminal: the text a command leaves is written when it ends
};

// Puts a text on the status line. The last text is kept; with the echo in
// place it rewrites the status line on standard error at once (carriage
// return, no new line; an empty text wipes the line).
void setStatusText(std::string_view text);
// Puts a text on the status line that is a command's own output (STATUSLINE):
// with an echo it is written to standard output at once, a line of its own,
// and then kept as any status text, never echoed on standard error as well.
void setStatusOutput(const std::string& text);
const std::string& statusText();
// Whether the status line's text is the output setStatusOutput wrote.
bool isStatusTextOutput();
void setStatusEcho(StatusEchoKind kind);
// The end of a command for the echo: in place, a text left on the line
// stays and the line is ended; at the command's end, the text left is
// written to standard error, a line of its own. Output texts are not written
// again, and an empty status line writes nothing. The text stays on the line.
void finishStatusLine();
// The status text written now, as finishStatusLine would write it at the
// command's end (in place: a text waiting for its turn is written): for a
// command inside a running program whose text is its answer (TOC), which
// would otherwise wait for the whole program's end. A text written so is not
// written again when the command ends.
void writeStatusTextNow();
// In place, texts set less than a fifth of a second after the last one
// written wait for the next chance: this writes the waiting one once its time
// has come (the busy pump calls it on its turns, so a long step after a text
// still shows that text).
void showDueStatusText();

// ---- User break ---------------------------------------------------------------

// Installs the signal handlers that raise the break flag: SIGINT (Ctrl-C)
// breaks the running command; SIGTERM and SIGHUP break it too and ask the
// program to end once it has stopped. An atomic file write then checks the
// flag just before it replaces its target (platform/fs), so a break stops a
// save either before the target changes or not at all.
void installBreakSignal();
// Raises the break flag (the signal handler and tests call it).
void requestBreak();
// Raises the break flag and asks the program to end (SIGTERM, SIGHUP, tests).
void requestTermination();
// True once the program was asked to end; stays raised.
bool isTerminationRequested();
// True when a break was requested since the last call; lowers the flag.
bool takeBreakRequest();
// True when a break is requested, without lowering the flag.
bool isBreakRequested();

// ---- Questions ----------------------------------------------------------------

// One question box: a resource template ("ErrorBox", "BigErrorBox",
// "YNQuestion", "YNCQuestion", "YANCQuestion", ...), its text and a flag.
struct Question {
    std::string templateName;
    std::string text;
    int flag = 0;
};

// Answers question boxes. The scripted service answers from a queue (tests);
// the terminal service asks on the terminal.
class QuestionService {
public:
    virtual ~QuestionService() = default;
    // The button id chosen.
    virtual int ask(const Question& question) = 0;
};

// Answers from a queue; an empty queue answers Cancel, except message boxes
// ("ErrorBox", "BigErrorBox"), which answer OK. Every question is recorded.
class ScriptedQuestions final : public QuestionService {
public:
    int ask(const Question& question) override;
    void queueAnswer(int button) { answers_.push_back(button); }
    const std::vector<Question>& asked() const { return asked_; }
    void clearAsked() { asked_.clear(); }

private:
    std::deque<int> answers_;     // answers still to give, first in front
    std::vector<Question> asked_; // every question asked, in order
};

// Shows message boxes on standard error and reads answers to questions from
// the terminal by their buttons' labels ("y", "n", "a", "c" for the question
// boxes); without a terminal it answers Cancel. While batch input runs, a
// message box names its input line: "line 12: ...". The terminal dialog
// driver (TerminalDialogs, dialog.h) on standard input and error.
class TerminalQuestions final : public QuestionService {
public:
    int ask(const Question& question) override;
};

// The input line of batch input (standard input or -e) being run, counted
// from 1; 0 when no batch line runs, as on the terminal.
void setBatchInputLine(unsigned line);
unsigned batchInputLine();

// The installed service (a ScriptedQuestions until the program installs another).
QuestionService& questionService();
// Installs a service; the caller keeps it alive while installed. Null restores
// the default scripted service.
void installQuestionService(QuestionService* service);
// The default scripted service, for tests.
ScriptedQuestions& scriptedQuestions();

// ---- Text windows -------------------------------------------------------------

// A headless text window (such as "ERRORS.LOG"): its kind, title and text.
// When echoing is on, appended text is also written to standard error.
struct TextWindow {
    std::string kind;
    std::string title;
    std::string text;
};

// Opens a new text window in the registry; it lives until closed.
TextWindow* openTextWindow(const std::string& kind, const std::string& title);
void appendToTextWindow(TextWindow* window, const std::string& text);
void closeTextWindow(TextWindow* window);
// Every open text window, oldest first.
std::vector<TextWindow*> textWindows();
void setTextWindowEcho(bool echo);

// Opens a window showing a view as text (a report, a table laid out as text).
// When view output is on (the terminal front end), the text is also written to
// standard output, with carriage returns dropped.
TextWindow* showTextView(const std::string& kind, const std::string& title,
                         const std::string& text);
void setViewOutput(bool on);
bool isViewOutputOn();

// ---- Terminal facts -------------------------------------------------------------

bool isStandardInputTerminal();
bool isStandardErrorTerminal();
// The per-user state folder ($XDG_STATE_HOME/zolvin or ~/.local/state/zolvin),
// made on first use; empty when it cannot be made.
std::string userStateFolder();

} // namespace zolvin::platform
