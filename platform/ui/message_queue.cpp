// message_queue.cpp: the message queue and loop of the one user-interface thread.
#include "platform/ui/message_queue.h"

#include "platform/clock/clock.h"
#include "platform/ui/backend.h"
#include "platform/ui/window.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <vector>

namespace zolvin::platform {

namespace {

std::deque<Message> queue; // posted messages, oldest first
const AcceleratorTable *applicationAccelerators = nullptr;
int acceleratorOwnerId = 0;
std::optional<int> quitStatus;
bool paintMayBePending = false; // a window became invalid since a look found none to paint
// Busy time paints at most five times a second: a running program may set a
// status text on every line, and drawing each one costs more than the line.
constexpr std::int64_t busyPaintInterval = 200'000'000; // nanoseconds
std::int64_t lastBusyPaint = 0; // the clock's reading at the last busy-time paint
bool busyPainted = false;       // a busy-time paint happened since the program started

// True when the window is the ancestor or the window itself.
bool isWithin(const Window *window, const Window &ancestor)
{
    for (; window; window = window->parent())
        if (window == &ancestor)
            return true;
    return false;
}

// The oldest window that waits for a paint and matches the filter: with a
// filter only that window, while it lives, is looked at.
Window *windowWaitingForPaint(const Window *filter)
{
    if (filter) {
        Window *live = findWindow(filter->windowId());
        return live == filter && live->hasHandle() && live->isInvalid() ? live : nullptr;
    }
    Window *window = oldestInvalidWindow();
    if (!window)
        paintMayBePending = false;
    return window;
}

// A window's timer.
struct Timer {
    int windowId;
    int timerId;
    std::int64_t interval; // nanoseconds, above 0
    std::int64_t due;      // elapsed time of the program's clock when it fires next
};
std::vector<Timer> timers;
int captureId = 0;      // the window holding the mouse capture; 0 when none
Point cursorOnScreen{}; // where the last mouse message was, on the screen

// The oldest due timer of the window (any window for null) as a message, its
// next turn an interval from now; timers of windows gone are dropped.
std::optional<Message> takeDueTimer(const Window *window)
{
    if (timers.empty())
        return std::nullopt;
    const std::int64_t now = programClock().elapsedNanoseconds();
    for (auto timer = timers.begin(); timer != timers.end();) {
        if (!findWindow(timer->windowId)) {
            timer = timers.erase(timer);
            continue;
        }
        if ((!window || timer->windowId == window->windowId()) && now >= timer->due) {
            timer->due = now + timer->interval;
            Message message(MessageKind::timer, timer->windowId);
            message.code = timer->timerId;
            return message;
        }
        ++timer;
    }
    return std::nullopt;
}

bool isMouseMessage(MessageKind kind)
{
    switch (kind) {
    case MessageKind::mouseMove:
    case MessageKind::leftDown:
    case MessageKind::leftUp:
    case MessageKind::leftDoubleClick:
    case MessageKind::rightDown:
    case MessageKind::rightUp:
        return true;
    default:
        return false;
    }
}

} // namespace

void Window::setTimer(int timerId, int milliseconds)
{
    killTimer(timerId);
    const std::int64_t interval = std::int64_t{std::max(milliseconds, 1)} * 1'000'000;
    timers.push_back(
        {windowId(), timerId, interval, programClock().elapsedNanoseconds() + interval});
}

void Window::killTimer(int timerId)
{
    std::erase_if(timers, [this, timerId](const Timer &timer) {
        return timer.windowId == windowId() && timer.timerId == timerId;
    });
}

void Window::setCapture()
{
    captureId = windowId();
}

void Window::releaseCapture()
{
    captureId = 0;
}

Window *Window::captureWindow()
{
    return captureId ? findWindow(captureId) : nullptr;
}

Point cursorPosition()
{
    return cursorOnScreen;
}

void setCursorPosition(Point screen)
{
    cursorOnScreen = screen;
}

void postMessage(const Message &message)
{
    queue.push_back(message);
}

std::optional<Message> takePostedMessage(const Window *window)
{
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (window && it->target != window->windowId())
            continue;
        const Message message = *it;
        queue.erase(it);
        return message;
    }
    return std::nullopt;
}

std::optional<Message> takeMessage(const Window *window)
{
    if (std::optional<Message> posted = takePostedMessage(window))
        return posted;
    if (Window *invalid = windowWaitingForPaint(window))
        return Message{MessageKind::paint, invalid->windowId()};
    return takeDueTimer(window);
}

bool isBusyPaintDue()
{
    if (!paintMayBePending)
        return false;
    if (!busyPainted)
        return true;
    // A clock installed since (a test's) may read less: it starts afresh.
    const std::int64_t now = programClock().elapsedNanoseconds();
    return now < lastBusyPaint || now - lastBusyPaint >= busyPaintInterval;
}

void noteBusyPaint()
{
    lastBusyPaint = programClock().elapsedNanoseconds();
    busyPainted = true;
}

void forgetBusyPaint()
{
    busyPainted = false;
}

bool hasPendingMessages()
{
    return !queue.empty() || windowWaitingForPaint(nullptr);
}

bool mayHaveMessages()
{
    backend().takeSystemInput();
    return !queue.empty() || isBusyPaintDue();
}

void notePaintPending()
{
    paintMayBePending = true;
}

void clearMessageQueue()
{
    queue.clear();
}

void setApplicationAccelerators(const AcceleratorTable *table, Window *owner)
{
    applicationAccelerators = table;
    acceleratorOwnerId = owner ? owner->windowId() : 0;
}

bool translateAccelerator(const AcceleratorTable &table, Window &owner, Message &message)
{
    if (message.kind != MessageKind::keyDown && message.kind != MessageKind::systemKeyDown)
        return false;
    if (!isWithin(findWindow(message.target), owner))
        return false;
    const int commandId = table.commandOf(message.code, message.modifiers);
    if (commandId == 0)
        return false;
    message = Message{MessageKind::command, owner.windowId()};
    message.code = commandId;
    return true;
}

long dispatchMessage(const Message &message)
{
    Window *target = findWindow(message.target);
    if (!target)
        return -1;
    if (isMouseMessage(message.kind)) {
        const Point origin = target->clientOrigin();
        cursorOnScreen = {message.point.x + origin.x, message.point.y + origin.y};
    }
    // The capture takes every mouse message, its point moved into its own client area.
    Window *capture = Window::captureWindow();
    if (capture && capture != target && isMouseMessage(message.kind)) {
        Message moved = message;
        moved.target = capture->windowId();
        const Point from = target->clientOrigin();
        const Point to = capture->clientOrigin();
        moved.point = {message.point.x + from.x - to.x, message.point.y + from.y - to.y};
        return capture->WindowProc(moved);
    }
    return target->WindowProc(message);
}

int pumpMessages()
{
    int dispatched = 0;
    while (std::optional<Message> message = takeMessage()) {
        if (applicationAccelerators)
            if (Window *owner = findWindow(acceleratorOwnerId))
                translateAccelerator(*applicationAccelerators, *owner, *message);
        dispatchMessage(*message);
        ++dispatched;
    }
    deleteCondemnedWindows();
    return dispatched;
}

void postQuitMessage(int status)
{
    quitStatus = status;
}

int runMessageLoop()
{
    while (!quitStatus && hasPendingMessages()) {
        std::optional<Message> message = takeMessage();
        if (!message)
            break;
        if (applicationAccelerators)
            if (Window *owner = findWindow(acceleratorOwnerId))
                translateAccelerator(*applicationAccelerators, *owner, *message);
        dispatchMessage(*message);
        deleteCondemnedWindows();
    }
    const int status = quitStatus.value_or(-1);
    quitStatus.reset();
    return status;
}

int trackPopupMenu(Menu &popup, Point screen, Window &owner)
{
    Message init{MessageKind::initMenuPopup};
    init.menu = &popup;
    owner.sendMessage(init);
    const int choice = backend().trackPopupMenu(popup, screen, owner);
    const MenuItem *item = choice != 0 ? popup.findItem(choice) : nullptr;
    if (!item || item->greyed)
        return 0;
    Message command{MessageKind::command, owner.windowId()};
    command.code = choice;
    postMessage(command);
    return choice;
}

} // namespace zolvin::platform
