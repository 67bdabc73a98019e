// busy.cpp: the busy cursor, the busy depth and its input filter, the busy-time pump and the
// centring of windows.
#include "platform/ui/busy.h"

#include "platform/ui/backend.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/ui.h"
#include "platform/ui/window.h"

#include <optional>

namespace zolvin::platform {

namespace {

T_Cursor theCursor;
ShellWindows theShellWindows;
int maskDepth = 0; // 0 or more

// Lowers the depth, never below 0.
void lowerMaskDepth()
{
    if (maskDepth > 0)
        --maskDepth;
}

bool isKeyboardMessage(MessageKind kind)
{
    return kind >= MessageKind::keyDown && kind <= MessageKind::systemDeadCharacter;
}

// F1 or Esc as a key, Esc as a character: the user asks to stop.
bool isBreakKey(const Message &message)
{
    switch (message.kind) {
    case MessageKind::keyDown:
    case MessageKind::keyUp:
    case MessageKind::systemKeyDown:
    case MessageKind::systemKeyUp:
        return message.code == keyF1 || message.code == keyEscape;
    case MessageKind::character:
    case MessageKind::deadCharacter:
    case MessageKind::systemCharacter:
    case MessageKind::systemDeadCharacter:
        return message.code == keyEscape;
    default:
        return false;
    }
}

// The oldest message of the window; none for a null window. A paint for an
// invalid window comes only when painting is allowed.
std::optional<Message> takeMessageOf(const Window *window, bool paint)
{
    if (!window)
        return std::nullopt;
    return paint ? takeMessage(window) : takePostedMessage(window);
}

// The place of a window's rectangle on the screen.
Rect screenRectOf(const Window &window)
{
    Rect rect = window.windowRect();
    if (const Window *parent = window.parent()) {
        const Point origin = parent->clientOrigin();
        rect = {rect.left + origin.x, rect.top + origin.y, rect.right + origin.x,
                rect.bottom + origin.y};
    }
    return rect;
}

// The start of a span of the length centred over [from, to), kept inside [low, high).
int centredStart(int from, int to, int length, int low, int high)
{
    const int start = from + (to - from - length) / 2;
    if (start < low)
        return low;
    if (start + length > high)
        return high - length;
    return start;
}

} // namespace

void T_Cursor::show()
{
    setCursorShape(depth_ > 0 ? CursorShape::wait : CursorShape::arrow);
}

void T_Cursor::setBusy()
{
    depth_ = 1;
    show();
}

void T_Cursor::setIdle()
{
    depth_ = 0;
    show();
}

void T_Cursor::pushBusy()
{
    ++depth_;
    show();
}

void T_Cursor::popBusy()
{
    if (depth_ > 0)
        --depth_;
    show();
}

T_Cursor &busyCursor()
{
    return theCursor;
}

ShellWindows &shellWindows()
{
    return theShellWindows;
}

int messageMaskDepth()
{
    return maskDepth;
}

MessageMasker::MessageMasker()
{
    ++maskDepth;
}

MessageMasker::~MessageMasker()
{
    lowerMaskDepth();
}

bool filterBusyInput(const Message &message)
{
    if (maskDepth <= 0)
        return false;
    if (isKeyboardMessage(message.kind)) {
        if (!isBreakKey(message))
            return false;
        requestBreak();
        return true;
    }
    if (message.kind >= MessageKind::dde && message.kind <= MessageKind{0x03E8})
        return false;
    const bool swallowed =
        message.kind == MessageKind::command ||
        message.kind == MessageKind::nonClientLeftDoubleClick ||
        message.kind >= MessageKind::initMenu ||
        (message.kind == MessageKind::nonClientLeftDown &&
         (message.code == hitSystemMenu || message.code == hitMenu || message.code == hitClose));
    if (swallowed)
        busyCursor().show();
    return swallowed;
}

int pumpBusyMessages()
{
    ++maskDepth;
    int dispatched = 0;
    // Invalid windows are painted only when a busy-time paint is due; until
    // then they stay invalid, their new state recorded, for a later turn.
    const bool paint = isBusyPaintDue();
    bool painted = false;
    for (;;) {
        std::optional<Message> message = takeMessageOf(theShellWindows.breakFocus, paint);
        if (!message)
            message = takeMessageOf(theShellWindows.frame, paint);
        if (!message)
            message = paint ? takeMessage() : takePostedMessage();
        if (!message)
            break;
        if (filterBusyInput(*message))
            continue;
        painted = painted || message->kind == MessageKind::paint;
        dispatchMessage(*message);
        ++dispatched;
    }
    if (painted)
        noteBusyPaint();
    showDueStatusText();
    deleteCondemnedWindows();
    busyCursor().show();
    lowerMaskDepth();
    return dispatched;
}

void centerWindowOver(Window &window, const Window *reference)
{
    const SystemMetrics &metrics = systemMetrics();
    Rect work = metrics.workArea;
    if (work.isEmpty())
        work = {0, 0, metrics.screenWidth, metrics.screenHeight};
    const Rect own = screenRectOf(window);
    const Rect over = reference ? screenRectOf(*reference) : work;
    const int x = centredStart(over.left, over.right, own.width(), work.left, work.right);
    const int y = centredStart(over.top, over.bottom, own.height(), work.top, work.bottom);
    // Back into the parent's client coordinates, where the window keeps its rectangle.
    Point origin{0, 0};
    if (const Window *parent = window.parent())
        origin = parent->clientOrigin();
    window.moveWindow(x - origin.x, y - origin.y, own.width(), own.height());
}

} // namespace zolvin::platform
