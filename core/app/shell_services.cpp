// shell_services.cpp: the core's view of the shell over the headless interface.
#include "core/app/shell_services.h"

#include "core/app/program_state.h"
#include "core/text/error_state.h"
#include "platform/ui/busy.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/ui.h"
#include "platform/ui/window.h"

#include <string>

namespace zolvin {

ProgramState &programState()
{
    static ProgramState state;
    return state;
}

bool isDisplayUpdateAllowed()
{
    const ProgramState &state = programState();
    return !state.programRunning || state.verbose || errorPending();
}

namespace {

// Limit of the one-field input, the terminating zero counted.
constexpr int oneFieldLimit = 1400;

// Whether the frame may be painted at once for a new status text: display
// updates are allowed and neither a program nor batch input runs. A running
// program or batch input may set a text on every line; the text is recorded
// at once and the frame painted when the busy-time pump (at most five times a
// second) or the message loop takes its turn.
bool paintsStatusAtOnce()
{
    return isDisplayUpdateAllowed() && !programState().programRunning &&
           platform::batchInputLine() == 0;
}

// The frame invalidated for the last status text stored, and that text: a
// program that sets the same text on every line invalidates the frame once.
const platform::Window *invalidatedFrame = nullptr;
std::string invalidatedText;

// The status text becomes the frame's message: its status area is
// invalidated and, when asked while it may be painted at once, painted. The
// text the status line holds and the frame was invalidated for already, set
// again, is recorded (listeners and the echo see every text set) but leaves
// the frame as it is: the frame shows that text, or will at its next paint.
void storeStatusText(std::string_view text, bool paintNow)
{
    platform::Window *frame = platform::shellWindows().frame;
    const bool unchanged = frame && frame == invalidatedFrame && platform::statusText() == text &&
                           invalidatedText == text && !platform::isStatusTextOutput();
    platform::setStatusText(text);
    if (!frame)
        return;
    const bool paint = paintNow && paintsStatusAtOnce();
    if (!unchanged || paint) {
        frame->invalidate();
        invalidatedFrame = frame;
        invalidatedText.assign(text);
    }
    if (paint)
        frame->UpdateWindow();
}

// The next status text invalidates the frame whatever it is.
void forgetInvalidatedStatus()
{
    invalidatedFrame = nullptr;
}

// After a box closed with its repaint flag: the frame repaints at once.
void repaintFrameAfterBox(int repaintAfter)
{
    if (repaintAfter == 0)
        return;
    if (platform::Window *frame = platform::shellWindows().frame)
        frame->UpdateWindow();
}

} // namespace

void showStatusMessage(const vstring &text, bool paintNow)
{
    storeStatusText(text.view(), paintNow);
    platform::busyCursor().show();
}

void showStatusText(const char *text, bool paintNow)
{
    storeStatusText(text ? text : "", paintNow);
    platform::busyCursor().show();
}

void showStatusOutput(const vstring &text)
{
    platform::setStatusOutput(text.toStdString());
    forgetInvalidatedStatus();
    if (platform::Window *frame = platform::shellWindows().frame) {
        frame->invalidate();
        if (paintsStatusAtOnce())
            frame->UpdateWindow();
    }
    platform::busyCursor().show();
}

void clearStatusLine()
{
    if (!platform::statusText().empty())
        storeStatusText(std::string(), false);
}

void refreshStatusLine(bool clearFirst)
{
    forgetInvalidatedStatus();
    if (platform::isStatusTextOutput()) {
        if (platform::Window *frame = platform::shellWindows().frame)
            frame->invalidate();
        return;
    }
    if (clearFirst)
        platform::setStatusText(std::string());
    storeStatusText(platform::statusText(), false);
}

int pumpAndCheckBreak()
{
    if (errorPending())
        return errorCode();
    if (platform::mayHaveMessages())
        platform::pumpBusyMessages();
    // F1 and Esc raise the break flag as Ctrl-C does; each becomes error 1 here.
    if (platform::isBreakRequested() && platform::takeBreakRequest())
        setErrorCode(errUserBreak);
    return errorCode();
}

namespace {
bool commandCommitted = false; // commitRunningCommand was called in the running command
} // namespace

void commitRunningCommand()
{
    commandCommitted = true;
}

int checkBreakAfterCommand()
{
    if (commandCommitted) {
        commandCommitted = false;
        platform::takeBreakRequest();
        return errorCode();
    }
    return pumpAndCheckBreak();
}

platform::Window *&dialogOwner()
{
    static platform::Window *owner = nullptr;
    return owner;
}

namespace {

// A box's parent: the one given, else the dialog owner, else the command window.
platform::Window *boxParent(platform::Window *parent)
{
    if (parent)
        return parent;
    return dialogOwner() ? dialogOwner() : platform::shellWindows().commandWindow;
}

} // namespace

int showQuestionDialog(const char *templateName, const vstring &text, int repaintAfter)
{
    return showQuestionDialogOver(nullptr, templateName, text, repaintAfter);
}

int showQuestionDialogOver(platform::Window *parent, const char *templateName, const vstring &text,
                           int repaintAfter)
{
    if (errorPending())
        return answerCancel;
    platform::QuestionDialog box(boxParent(parent), templateName ? templateName : "",
                                 text.toStdString());
    const int result = box.Execute();
    repaintFrameAfterBox(repaintAfter);
    return result;
}

int askForText(const char *templateName, vstring &text, bool keepCase, platform::Window *parent,
               bool emptyIsCancel)
{
    if (errorPending())
        return answerCancel;
    vstring shown = text;
    if (!keepCase)
        shown.toDialogCase();
    platform::OneEdit dialog(boxParent(parent), templateName ? templateName : "", oneFieldLimit,
                             shown.toStdString());
    int result = dialog.Execute();
    repaintFrameAfterBox(1);
    if (emptyIsCancel && dialog.text().empty())
        result = answerCancel;
    if (result != answerOk && result != answerYes)
        return result;
    if (keepCase) {
        text = vstring(std::string_view(dialog.text()));
        return result;
    }
    vstring upper;
    upper.assignUpperCase(dialog.text().c_str());
    text = upper;
    return result;
}

} // namespace zolvin
