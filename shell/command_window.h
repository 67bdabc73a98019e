// command_window.h: the command window, where commands are typed, and the terminal front end that
// enters the lines it reads there.
#pragma once

#include "core/text/vstring.h"
#include "shell/base_window.h"

#include <functional>
#include <istream>
#include <string>

namespace zolvin {

class TEditClient;

// The command window: a window of the frame's client that cannot be closed,
// titled "COMMAND", docked across the top of the client with its caption and
// left border outside it, whose pane is a rich-edit client in command-line
// mode. One at a time: it registers itself as the shell's command window
// (the parent of question boxes) while it lives. Its text lives only in the
// pane; Save writes it to "command.log" in the default folder.
class CommandWindow : public TBaseWindow {
public:
    explicit CommandWindow(platform::MdiClient &client);
    ~CommandWindow() override;
    std::string GetClassName() const override { return "CommandWindow"; }

    // Never: the program's end shuts it down.
    bool CanClose() override;
    int paneKind() const override { return 3; }
    bool canPaste() const override;
    bool paneHasCopyableKind() const override { return true; }
    // The pane's editor; null before the window is created.
    TEditClient *pane() const { return pane_; }
    // The pane's text; empty before the window is created.
    std::string text() const;
    // The file Save writes: "command.log".
    const std::string &documentName() const { return documentName_; }
    // Enters a line as typed at the end: the last line becomes the line and
    // Enter is pressed, which runs it (see TEditClient). A line the window
    // cannot hold runs nothing and leaves error 242 pending.
    void enterLine(std::string_view line);
    // Inserts text at the caret, as the database library's warnings do.
    void insertAtCaret(std::string_view text);
    // Writes the whole text to the document in the default folder, replacing
    // it whole; false with error 48 when it cannot be written.
    [[nodiscard]] bool save() override;

protected:
    // Makes the pane: a command-line rich-edit client.
    bool SetupWindow() override;
    // Keeps the window docked: the frame's command-window height follows the
    // new height (not while the frame is minimised), the window's caption and
    // left border stay outside the client, and a window that no longer spans
    // the client's width or passes its bottom is set back across the top at
    // the recorded height (at most the client's height less 2, at least the
    // caption and frame). Without a frame the pane only fills the window.
    void EvSize(int sizeType, platform::Size clientSize) override;

private:
    // The pane at (2, 0) over the rest of the client area.
    void placePane(platform::Size clientSize);

    TEditClient *pane_ = nullptr; // child of this window
    std::string documentName_ = "command.log";
};

// The command window while one exists; null otherwise.
CommandWindow *commandWindow();
// Makes the command window the active window of its client and gives the
// keyboard focus to its editor, when there is one.
void focusCommandWindow();

// Runs one command line; failures are shown by the command road as it runs.
using CommandLineHandler = std::function<void(const vstring &line)>;

// Installs the handler every line goes to; null restores the command road
// (RunCommandLine).
void setCommandLineHandler(CommandLineHandler handler);

// Runs one line through the installed handler. An exception that escapes it
// is shown as an error, std::bad_alloc as error 4 "Out of memory", any other
// std::exception as the internal error, and the session goes on. Answers
// false when the line asked the program to end (EXIT).
bool runCommandLine(const vstring &line);

// The limit of failed lines in batch input (-e or standard input), set by
// --max-errors. It is the batch run's own: a program run from it keeps the
// error log's maximum (RUN's option or the setting).
struct BatchErrorLimit {
    unsigned maximum = 1;      // failed lines that stop the input, from 1 up
    unsigned failedBefore = 0; // failures counted before the first line (a failed start-up file)
};

// Whether batch input stops after a failed line: the failed lines have
// reached the maximum, or the code is fatal (ErrorLog::isFatalCode), such as
// error 4 or the user break. The internal error (500), fatal to a running
// program, ends only its own line here: it counts toward the maximum.
bool batchInputStops(unsigned failedLines, unsigned maximum, int code);

// Reads lines from the input until EXIT or its end, prompting when interactive;
// each line is entered in the command window (made here when none exists)
// and runs by its Enter.
// After each line the status text it left is ended by the status echo
// (platform::finishStatusLine: on standard error, where a STATUSLINE text is
// not written again) and the status line emptied. Interactively every line runs whatever failed
// before, and the answer is 0. Batch input runs as a program does: it stops after the line whose
// failure makes the failed lines (with those of the limit's failedBefore) reach the limit's maximum
// or fails with a fatal code, such as error 4; the answer is 1 when any line failed, else 0.
int runCommandWindow(std::istream &input, bool interactive, BatchErrorLimit limit = {});

} // namespace zolvin
