// test_driver.h: drives the window library without a display: injects messages, scripts dialogs
// and popup menus, and reads windows, paints, cursor and clipboard.
#pragma once

#include "platform/ui/dialog.h"
#include "platform/ui/headless_backend.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/window.h"

namespace zolvin::platform {

// While it lives, a fresh headless backend and a fresh scripted dialog
// driver are installed and the message queue starts empty; its end restores
// the defaults. One at a time.
class TestDriver {
public:
    TestDriver();
    ~TestDriver();
    TestDriver(const TestDriver &) = delete;
    TestDriver &operator=(const TestDriver &) = delete;

    HeadlessBackend &screen() { return backend_; }
    ScriptedDialogs &dialogs() { return dialogs_; }
    // The steps of the next run of the template's dialog.
    DialogScript &scriptDialog(const std::string &templateName)
    {
        return dialogs_.script(templateName);
    }
    // The next tracked popup menu chooses the id.
    void choosePopupItem(int commandId) { backend_.queuePopupChoice(commandId); }

    // Posting input as the user would give it.
    void post(const Message &message) { postMessage(message); }
    void pressKey(const Window &window, int key, int modifiers = 0);
    void typeCharacter(const Window &window, int character);
    void chooseMenuCommand(const Window &window, int commandId);
    void pressNonClient(const Window &window, int hitTest, bool doubleClick = false);
    // Drags the window by its caption so that its left-top corner ends at the point.
    void dragCaption(const Window &window, Point to);
    void clickMouse(const Window &window, Point point, bool right = false);
    // The left button pressed, the mouse moved with it held, and released, at client points of
    // the window (moves and the release go to the window holding the capture, if any).
    void pressMouse(const Window &window, Point point);
    void moveMouse(const Window &window, Point point);
    void releaseMouse(const Window &window, Point point);
    // A drag with the left button: pressed at one point, moved to the other and released there.
    void dragMouse(const Window &window, Point from, Point to);
    // Posts a wheel's turn (wheelDelta a notch, positive away from the user; across: the
    // horizontal wheel, positive to the left) over a client point of the window.
    void turnWheel(const Window &window, int delta, Point point = {}, bool across = false);
    // Posts a request of the window's scroll bar: a ScrollCode with the thumb's position.
    void scrollBar(const Window &window, ScrollBarKind kind, int code, int thumb = 0);
    // Dispatches until nothing is pending; answers how many messages went.
    int pump() { return pumpMessages(); }

    // The drawing of the window's last paint, painting it first when it is invalid.
    const std::vector<DrawCommand> &paintOf(Window &window);
    CursorShape cursor() const { return backend_.cursor(); }

private:
    HeadlessBackend backend_{true}; // a screen the test inspects: paints are recorded
    ScriptedDialogs dialogs_;
};

} // namespace zolvin::platform
