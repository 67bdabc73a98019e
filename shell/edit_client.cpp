// edit_client.cpp: the rich-edit client: command-line Enter, Esc, Down arrow and plain-text paste.
#include "shell/edit_client.h"

#include "command/command_interpreter.h"
#include "command/command_line.h"
#include "command/general_commands.h"
#include "core/app/program_state.h"
#include "core/settings/fonts.h"
#include "core/text/error_state.h"
#include "core/text/number_text.h"
#include "platform/ui/busy.h"
#include "platform/ui/message_queue.h"
#include "shell/command_window.h"
#include "shell/shell_state.h"
#include "workfile/store/workfile.h"

#include <deque>
#include <string>

namespace zolvin {

namespace {

// Lines entered while a command ran or a program was busy, oldest first: they
// run in order once the work in hand ends, as a terminal runs what was typed ahead.
std::deque<std::string> &typedAheadLines()
{
    static std::deque<std::string> lines;
    return lines;
}

bool commandWindowBusy()
{
    return programState().programRunning || platform::messageMaskDepth() > 0;
}

// Runs one entered line: a line longer than the window runs is refused whole,
// never cut into another command.
void runEnteredLine(const std::string &line)
{
    if (line.size() > static_cast<std::size_t>(commandLineLimit)) {
        refuseLongCommandLine(line.size());
        showCommandError();
        return;
    }
    platform::busyCursor().setBusy();
    runCommandLine(vstring(std::string_view(line)));
    platform::busyCursor().setIdle();
}

// The paste command of the edit menus.
constexpr int commandPaste = 24324;
// The edit popup of "ViewEq" that a right click opens.
constexpr int editPopupIndex = 73;
constexpr int editTextLimit = 1000000;
constexpr int tabStopCount = 20;
constexpr int tabStopSpacing = 300; // twips

// What the window keeps of a line whose arguments are secret.
std::string shownTextOf(const std::string &line)
{
    const vstring text{std::string_view(line)};
    return carriesSecret(line) ? redactSecrets(text).toStdString() : std::string("****");
}

} // namespace

TEditClient::TEditClient(platform::Window *parent, int controlId, bool commandLine)
    : RichEdit(parent, controlId), commandLine_(commandLine)
{
    // Formatted text on the clipboard arrives as its plain text.
    addCommand(commandPaste, [this] { pastePlainText(); });
}

long TEditClient::WindowProc(const platform::Message &message)
{
    return platform::filterBusyInput(message) ? 0 : RichEdit::WindowProc(message);
}

bool TEditClient::SetupWindow()
{
    if (!RichEdit::SetupWindow())
        return false;
    setTextLimit(editTextLimit);
    std::vector<int> stops;
    for (int stop = 0; stop < tabStopCount; ++stop)
        stops.push_back(stop * tabStopSpacing);
    setTabStops(std::move(stops));
    applyEditorFont();
    setSelection(0, 0);
    return true;
}

void TEditClient::applyEditorFont()
{
    const FontDescription &font = programFonts().editor;
    platform::CharFormat format;
    if (!font.faceName.isEmpty())
        format.faceName = font.faceName.toStdString();
    if (font.height != 0)
        format.pointHeight = font.height < 0 ? -font.height : font.height;
    format.bold = font.weight >= 700;
    format.italic = font.italic;
    format.fixedPitch = (font.pitchAndFamily & 3) == 1;
    setSelection(0, editTextLimit);
    setSelectionCharFormat(format);
    setSelection(0, 0);
    UpdateWindow();
}

void TEditClient::applyFixedFont()
{
    platform::CharFormat fixed;
    fixed.faceName = "Courier New";
    fixed.fixedPitch = true;
    setSelection(0, editTextLimit);
    setSelectionCharFormat(fixed);
    setSelection(0, 0);
    UpdateWindow();
}

void TEditClient::EvChar(int character, int)
{
    if (character == platform::keyEscape) {
        const int line = lineFromPosition(caret());
        const int start = lineStart(line);
        setSelection(start, start + lineLength(line));
        replaceSelection("");
        return;
    }
    if (character == platform::keyReturn && commandLine_) {
        enterCommandLine();
        return;
    }
    // The control's own typing: text, a line break for Enter, Backspace.
    if (character == platform::keyBack) {
        const platform::Selection chosen = selection();
        if (chosen.start == chosen.end && chosen.end > 0)
            setSelection(chosen.end - 1, chosen.end);
        replaceSelection("");
    } else if (character == platform::keyReturn) {
        replaceSelection("\r\n");
    } else if (character >= ' ' || character == platform::keyTab) {
        replaceSelection(std::string(1, static_cast<char>(character)));
    }
    if (!commandLine_)
        if (workfile *current = currentWorkfile())
            current->setModified(true);
}

void TEditClient::EvKeyDown(int key, int)
{
    if (!commandLine_ || key != platform::keyDown)
        return;
    const int last = lineCount() - 1;
    if (lineFromPosition(caret()) != last)
        return;
    const int end = lineStart(last) + lineLength(last);
    setSelection(end, end);
    if (lineLength(last) > 0)
        insertAt(end, "\r\n");
}

void TEditClient::EvRButtonDown(int, platform::Point point)
{
    showContextMenu(point);
}

void TEditClient::showContextMenu(platform::Point point)
{
    const ShellState &state = shellState();
    const platform::Menu *source =
        state.viewEqMenu ? state.viewEqMenu->popupAt(editPopupIndex) : nullptr;
    if (!source)
        return;
    platform::Menu popup = *source;
    const platform::Point origin = clientOrigin();
    platform::trackPopupMenu(popup, {origin.x + point.x, origin.y + point.y}, *this);
}

void TEditClient::enterCommandLine()
{
    // 1. Keep the text before the last line within its limit.
    const int lastStart = lineStart(lineCount() - 1);
    if (lastStart > commandTextKept)
        trimFront(lastStart - commandTextKept);
    // 2. The logical line under the caret, up to its line break.
    const int start = logicalLineStart(caret());
    int end = endOfLastLine();
    std::string line = textRange(start, end);
    const std::size_t lineBreak = line.find("\r\n");
    const bool olderLine = lineBreak != std::string::npos;
    if (olderLine)
        line.resize(lineBreak);
    // A secret-bearing line stays in the text with its secret redacted.
    std::string shown = line;
    if (typedLineCarriesSecret(vstring(std::string_view(line)))) {
        shown = shownTextOf(line);
        setSelection(start, start + static_cast<int>(line.size()));
        replaceSelection(shown);
        end += static_cast<int>(shown.size()) - static_cast<int>(line.size());
    }
    // 3. The caret goes to the end, on a new line when the last is not empty.
    setSelection(end, end);
    if (lineLength(lineCount() - 1) > 0)
        insertAt(end, "\r\n");
    // 4. An older line is copied after the last non-empty line; an empty
    // line after a non-empty one leaves one empty line.
    const int shownLength = static_cast<int>(shown.size());
    if (olderLine && start + shownLength < end - 2) {
        int at = textLength();
        while (at > 0 && (text()[at - 1] == '\r' || text()[at - 1] == '\n'))
            --at;
        if (at > 0)
            at += text().compare(at, 2, "\r\n") == 0 ? 2 : 1;
        insertAt(at, shown + "\r\n");
    } else if (line.empty() && lineCount() >= 2 && lineLength(lineCount() - 2) > 0) {
        insertAt(caret(), "\r\n");
    }
    // 5. The line runs, after any typed ahead of it; while a program runs or
    // the program is busy it waits its turn behind them.
    if (line.empty())
        return;
    typedAheadLines().push_back(line);
    runTypedAheadLines();
}

int TEditClient::logicalLineStart(int position) const
{
    int line = lineFromPosition(position);
    int start = lineStart(line);
    // A display line that reaches the next one's start without a line break wraps into it.
    while (line > 0 && lineStart(line - 1) + lineLength(line - 1) >= start) {
        --line;
        start = lineStart(line);
    }
    return start;
}

int TEditClient::endOfLastLine() const
{
    const int last = lineCount() - 1;
    return lineStart(last) + lineLength(last);
}

void TEditClient::insertAt(int position, std::string_view inserted)
{
    setSelection(position, position);
    replaceSelection(inserted);
}

void TEditClient::trimFront(int count)
{
    const platform::Selection before = selection();
    setSelection(0, count);
    replaceSelection("");
    const int caretAfter = before.end - count > 0 ? before.end - count : 0;
    setSelection(caretAfter, caretAfter);
}

void runTypedAheadLines()
{
    std::deque<std::string> &waiting = typedAheadLines();
    while (!waiting.empty() && !commandWindowBusy() && !isProgramExitRequested()) {
        const std::string line = std::move(waiting.front());
        waiting.pop_front();
        runEnteredLine(line);
    }
    // Lines after an EXIT are never run.
    if (isProgramExitRequested())
        waiting.clear();
}

std::size_t typedAheadLineCount()
{
    return typedAheadLines().size();
}

void refuseLongCommandLine(std::size_t length)
{
    setErrorWithText(errStatementTooLong, vstring(),
                     vstring("a command line of ") + vstring(std::to_string(length).c_str()) +
                         " characters, at most " + formatInt(commandLineLimit));
}

} // namespace zolvin
