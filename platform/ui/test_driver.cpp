// test_driver.cpp: the test driver over the headless backend.
#include "platform/ui/test_driver.h"

#include "platform/ui/test_screen_wrap.h"

#include <memory>
#include <utility>

namespace zolvin::platform {

namespace {

// Runs the window library against an in-memory screen by swapping the global backend and dialog
// driver for as long as a TestDriver lives. The input methods only build a message addressed by
// window id and put it on the queue; pump() then dispatches what was posted, in a separate step.
// paintOf brings a window up to date and reads its recorded drawing. The wrapper lives in a
// function static, so it outlasts single drivers and applies to the ones constructed later.
TestScreenWrapper &screenWrapper()
{
    static TestScreenWrapper wrapper;
    return wrapper;
}

// The backend around the screen of the one test driver alive, when wrapped.
std::unique_ptr<Backend> &wrappedScreen()
{
    static std::unique_ptr<Backend> wrapped;
    return wrapped;
}

} // namespace

void wrapTestScreens(TestScreenWrapper wrapper)
{
    screenWrapper() = std::move(wrapper);
}

TestDriver::TestDriver()
{
    // Messages and busy-paint state left from before are dropped before the new backend goes in.
    clearMessageQueue();
    forgetBusyPaint();
    if (screenWrapper())
        wrappedScreen() = screenWrapper()(backend_);
    // Falls back to the plain screen when no wrapper is set or the wrapper answered null.
    installBackend(wrappedScreen() ? wrappedScreen().get() : &backend_);
    installDialogDriver(&dialogs_);
}

TestDriver::~TestDriver()
{
    // Pending messages go first, then the condemned windows, while this driver's backend is still
    // installed.
    clearMessageQueue();
    deleteCondemnedWindows();
    setApplicationAccelerators(nullptr, nullptr);
    installDialogDriver(nullptr);
    installBackend(nullptr);
    // Released after installBackend(nullptr), so the installed pointer never refers to a destroyed
    // backend, and before backend_, which the wrapper was given by reference, is destroyed.
    wrappedScreen().reset();
}

void TestDriver::pressKey(const Window &window, int key, int modifiers)
{
    // Posts the key press alone; a test that also needs the text calls typeCharacter.
    Message message{MessageKind::keyDown, window.windowId()};
    message.code = key;
    message.modifiers = modifiers;
    postMessage(message);
}

void TestDriver::typeCharacter(const Window &window, int character)
{
    Message message{MessageKind::character, window.windowId()};
    message.code = character;
    postMessage(message);
}

void TestDriver::chooseMenuCommand(const Window &window, int commandId)
{
    Message message{MessageKind::command, window.windowId()};
    message.code = commandId;
    postMessage(message);
}

void TestDriver::pressNonClient(const Window &window, int hitTest, bool doubleClick)
{
    Message message{doubleClick ? MessageKind::nonClientLeftDoubleClick
                                : MessageKind::nonClientLeftDown,
                    window.windowId()};
    message.code = hitTest;
    postMessage(message);
}

void TestDriver::dragCaption(const Window &window, Point to)
{
    Message message{MessageKind::nonClientLeftDown, window.windowId()};
    message.code = hitCaption;
    // The point is where the window's corner should end, not where the button went down, and this
    // one message stands for the whole drag.
    message.point = to;
    postMessage(message);
}

void TestDriver::clickMouse(const Window &window, Point point, bool right)
{
    // Only the press is posted; a test that needs the release adds releaseMouse.
    Message message{right ? MessageKind::rightDown : MessageKind::leftDown, window.windowId()};
    message.point = point;
    postMessage(message);
}

void TestDriver::pressMouse(const Window &window, Point point)
{
    Message message{MessageKind::leftDown, window.windowId()};
    message.point = point;
    postMessage(message);
}

void TestDriver::moveMouse(const Window &window, Point point)
{
    Message message{MessageKind::mouseMove, window.windowId()};
    message.point = point;
    postMessage(message);
}

void TestDriver::releaseMouse(const Window &window, Point point)
{
    Message message{MessageKind::leftUp, window.windowId()};
    message.point = point;
    postMessage(message);
}

void TestDriver::dragMouse(const Window &window, Point from, Point to)
{
    pressMouse(window, from);
    // A single move straight to the end point, with no points between, so code that follows the
    // drag sees one step.
    moveMouse(window, to);
    releaseMouse(window, to);
}

void TestDriver::turnWheel(const Window &window, int delta, Point point, bool across)
{
    Message message{across ? MessageKind::mouseHorizontalWheel : MessageKind::mouseWheel,
                    window.windowId()};
    message.code = delta;
    message.point = point;
    postMessage(message);
}

void TestDriver::scrollBar(const Window &window, ScrollBarKind kind, int code, int thumb)
{
    Message message{kind == ScrollBarKind::vertical ? MessageKind::verticalScroll
                                                    : MessageKind::horizontalScroll,
                    window.windowId()};
    // The code and the thumb travel in separate fields; Scroller reads the thumb only for
    // scrollThumbPosition and scrollThumbTrack.
    message.code = code;
    message.position = thumb;
    postMessage(message);
}

const std::vector<DrawCommand> &TestDriver::paintOf(Window &window)
{
    // Updating first keeps lastPaint from answering an outdated drawing. Posted input is not
    // pumped here, so call pump() before this to see its effect.
    window.UpdateWindow();
    return backend_.lastPaint(window.windowId());
}

} // namespace zolvin::platform
