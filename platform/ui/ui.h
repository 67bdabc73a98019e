// ui.h: the headless user interface: status line, user break, questions and text windows.
#pragma once

#include <deque>
#include <memory>
#include <string>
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

// ---- Status line -------------------------------------------------------------

// Puts a text on the status line. The last text is kept; it is echoed to
// standard error when echoing is on (interactive or verbose use).
void setStatusText(const std::string& text);
const std::string& statusText();
void setStatusEcho(bool echo);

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
