// window.h: the window classes of the headless window library: windows, frames, the MDI client
// and its children.
#pragma once

#include "platform/draw/geometry.h"
#include "platform/ui/menu.h"
#include "platform/ui/message.h"

#include <functional>
#include <string>
#include <vector>

namespace zolvin::platform {

class DeviceContext;
class MdiClient;
class Scroller;

// How a window is shown (the numbers of the show commands).
enum class ShowCommand : int {
    hide = 0,
    normal = 1,
    minimised = 2,
    maximised = 3,
    noActivate = 4,
    show = 5,
    minimisedNoActivate = 7,
    restore = 9,
};

// The parts of a window around its client area.
struct WindowStyle {
    bool caption = false;     // a caption bar above the client area
    bool sizingFrame = false; // a sizing frame all round
    bool border = false;      // a one-pixel border all round
    bool menuBar = false;     // one line of menu bar below the caption
};

// One scroll bar of a window: a range within 0-32767, a page and a position in the range.
struct ScrollBarState {
    int minimum = 0;
    int maximum = 0;
    int page = 0;
    int position = 0;
};

enum class ScrollBarKind { horizontal, vertical };

// A command-table entry: what a menu command or control notification runs.
struct CommandEntry {
    int id = 0;
    std::function<void()> handler;
};

// A window of the library: identity, class, parent and children, caption,
// rectangles, show state, its command table and its virtual operations. A
// window is made with new; its parent owns it and deletes it with itself, and
// a window shut down is handed to the deferred deletion. It draws only inside
// Paint, on the device the backend gives.
class Window {
public:
    // A window under the parent (null: a top-level window), not yet created.
    explicit Window(Window *parent, std::string title = {});
    virtual ~Window();
    Window(const Window &) = delete;
    Window &operator=(const Window &) = delete;

    int windowId() const { return id_; }
    virtual std::string GetClassName() const { return "Window"; }
    Window *parent() const { return parent_; }
    const std::vector<Window *> &children() const { return children_; }
    // The child with the control or child id; null when none.
    Window *childWithId(int childId) const;
    int childId() const { return childId_; }
    void setChildId(int childId) { childId_ = childId; }
    // Makes this window a child of another (or top-level), moving its ownership.
    void setParent(Window *parent);

    const std::string &caption() const { return caption_; }
    void setCaption(const std::string &caption);
    WindowStyle &style() { return style_; }
    const WindowStyle &style() const { return style_; }

    // The window's rectangle in its parent's client area (on the screen for a
    // top-level window) and its client rectangle, from (0, 0).
    Rect windowRect() const { return rect_; }
    Rect clientRect() const;
    // The client area's left-top corner on the screen.
    Point clientOrigin() const;
    // Moves and sizes the window; move and size messages follow a change.
    void moveWindow(const Rect &rect);
    void moveWindow(int x, int y, int width, int height)
    {
        moveWindow({x, y, x + width, y + height});
    }

    bool isVisible() const { return visible_; }
    bool isEnabled() const { return enabled_; }
    bool isMinimised() const { return minimised_; }
    bool isMaximised() const { return maximised_; }
    void enableWindow(bool enabled);
    virtual void Show(ShowCommand command);

    ScrollBarState scrollBar(ScrollBarKind kind) const;
    // The range is kept within 0-32767; the position within the range.
    void setScrollRange(ScrollBarKind kind, int minimum, int maximum);
    void setScrollPage(ScrollBarKind kind, int page);
    void setScrollPosition(ScrollBarKind kind, int position);
    // The scroller that scrolls the window's contents (the latest made over it, until it goes);
    // null when none. Scroll-bar messages and the horizontal wheel reach it.
    Scroller *attachedScroller() const { return scroller_; }
    void attachScroller(Scroller *scroller) { scroller_ = scroller; }

    // Makes the window on the backend, then runs SetupWindow; false (and no
    // window) when the backend refuses or SetupWindow does.
    virtual bool Create();
    bool hasHandle() const { return created_; }
    // Cleans the window and its children up and removes them from the
    // backend; the objects stay.
    virtual void Destroy();
    // Whether the window may close: every created child agrees.
    virtual bool CanClose();
    // Closes the window when CanClose agrees.
    virtual void CloseWindow(int returnValue = 0);
    // Destroys the window and, when it has a parent, detaches it and hands it
    // to the deferred deletion.
    virtual void ShutDownWindow();

    // The keyboard focus.
    void SetFocus();
    bool hasFocus() const;

    // Invalidation is recorded until the window is painted.
    void invalidate();
    void invalidateRect(const Rect &rect);
    bool isInvalid() const { return !updateRect_.isEmpty(); }
    Rect updateRect() const { return updateRect_; }
    // Paints at once when something is invalid.
    void UpdateWindow();

    // A timer: from now on every interval of the program's clock
    // (platform/clock) a timer message with the id comes to the window when
    // the queue holds nothing else to do (intervals missed meanwhile come as
    // one). Setting an id again restarts it; a window's timers end with it.
    void setTimer(int timerId, int milliseconds);
    void killTimer(int timerId);
    // Mouse capture: every mouse message goes to this window, its point in
    // this window's client coordinates, until released (or the window goes).
    void setCapture();
    static void releaseCapture();
    // The window holding the capture; null when none.
    static Window *captureWindow();

    // Sends a message to the window now.
    long sendMessage(Message message);
    // Runs a menu command: this window's command table, then its parents'.
    // False when no window has an entry.
    bool dispatchCommand(int commandId);

    // The message entry point: every message of the window passes here.
    virtual long WindowProc(const Message &message);
    // The command-table entry of a command id; null when this window has none.
    virtual const CommandEntry *Find(int commandId);

protected:
    // Adds an entry to the window's own command table.
    void addCommand(int commandId, std::function<void()> handler);

    // Set-up after the window exists: creates the children not yet created.
    // False makes Create fail.
    virtual bool SetupWindow();
    virtual void CleanupWindow() {}
    virtual void Paint(DeviceContext &device, bool erase, const Rect &area) {}

    virtual void EvSize(int sizeType, Size clientSize) {}
    virtual void EvMove(Point origin) {}
    virtual void EvSetFocus(int lostFocusId) {}
    virtual void EvKillFocus(int gainedFocusId) {}
    virtual void EvChar(int character, int modifiers) {}
    virtual void EvKeyDown(int key, int modifiers) {}
    virtual void EvClose() { CloseWindow(); }
    virtual void EvInitMenu(Menu &menu) {}
    virtual void EvInitMenuPopup(Menu &popup, int position, bool systemMenu) {}
    virtual void EvRButtonDown(int keyFlags, Point point) {}
    virtual void EvLButtonDown(int keyFlags, Point point) {}
    virtual void EvLButtonUp(int keyFlags, Point point) {}
    virtual void EvMouseMove(int keyFlags, Point point) {}
    // A second press of the left button soon after the first, at the same place.
    virtual void EvLButtonDblClk(int keyFlags, Point point) {}
    // The wheel turned by delta (wheelDelta a notch, positive away from the
    // user) over the client point. A window that does not scroll passes it to
    // its parent, the point in the parent's client area.
    virtual void EvMouseWheel(int keyFlags, int delta, Point point);
    // The horizontal wheel (or tilt) turned by delta, positive to the left: the window's
    // scroller scrolls left or right, wheelLines columns a notch; a window without one passes
    // it to its parent.
    virtual void EvMouseHorizontalWheel(int keyFlags, int delta, Point point);
    // A request from the window's horizontal or vertical scroll bar (a ScrollCode with the
    // thumb's position): the window's scroller takes it; nothing without one.
    virtual void EvHScroll(int code, int thumb);
    virtual void EvVScroll(int code, int thumb);
    // A timer of the window (setTimer) is due.
    virtual void EvTimer(int timerId) {}
    // The system's tracking of a press outside the client area: the close
    // button sends the window a close message. Without a
    // screen a caption drag is one press whose point is where the drag ends:
    // the window's new left-top corner in its parent's client area.
    virtual void EvNcLButtonDown(int hitTest, Point point);
    virtual void EvMdiActivate(bool activated) {}
    // Names dragged from the source window (its id) were dropped at the client point:
    // answers 1 when the window took them. A window that takes no drop passes it to its
    // parent, the point in the parent's client area; 0 at the top.
    virtual long EvDropNames(int sourceId, const std::vector<std::string> &names, Point point);

private:
    void paintNow();
    void setShowState(bool visible, bool minimised, bool maximised);
    void detachFromParent();

    int id_;                         // unique among the run's windows, from 1
    int childId_ = 0;                // control id within the parent; 0 for none
    Window *parent_;                 // owner; null for a top-level window
    std::vector<Window *> children_; // owned, in creation order
    std::string caption_;
    WindowStyle style_;
    Rect rect_;            // in the parent's client area
    bool created_ = false; // exists on the backend
    bool visible_ = false;
    bool enabled_ = true;
    bool minimised_ = false;
    bool maximised_ = false;
    Rect updateRect_; // invalid part of the client area; empty when valid
    ScrollBarState horizontal_;
    ScrollBarState vertical_;
    Scroller *scroller_ = nullptr;       // not owned; detaches itself when it goes
    std::vector<CommandEntry> commands_; // own command table
};

// The window with the id, while it lives; null otherwise.
Window *findWindow(int windowId);
// Every live window, oldest first.
std::vector<Window *> allWindows();
// The oldest live window with a handle whose client area waits for a paint;
// null when none. Reads the registry in place: nothing is copied.
Window *oldestInvalidWindow();
// Paints every window that waits for a paint, oldest first, without taking
// any other message: what the screen shows once the pending paints are done.
void paintInvalidWindows();
// The window with the keyboard focus; null when none.
Window *focusWindow();

// Hands a window to the deferred deletion, which deletes it once the message
// loop is idle (deleteCondemnedWindows).
void condemnWindow(Window *window);
void deleteCondemnedWindows();

class MdiChild;

// The client area of a multiple-document frame: it holds the MDI children
// in creation order, knows the active child, activates, maximises and closes them.
class MdiClient : public Window {
public:
    explicit MdiClient(Window *frame = nullptr);
    ~MdiClient() override;
    std::string GetClassName() const override { return "MdiClient"; }

    // The created children in creation order.
    std::vector<MdiChild *> mdiChildren() const;
    MdiChild *activeChild() const { return activeChild_; }
    // Makes the child active: the old one is deactivated and loses the focus,
    // the new one is activated and gains it. Nothing when it is active already.
    void activate(MdiChild *child);
    // The child drawn with an active caption: the active child, or, while a
    // docked child is active, the undocked child activated last (null when none).
    MdiChild *captionActiveChild() const;
    // The created children from bottom to top: those never activated in
    // creation order, then the rest by last activation, so a child activated
    // comes to the top.
    std::vector<MdiChild *> stackingOrder() const;
    // True while the active child is maximised.
    bool isChildMaximised() const;
    // Closes every child whose CanClose agrees; false when any refused.
    virtual bool CloseChildren();

    // Kept by the children.
    void childCreated(MdiChild &child);
    void childDestroyed(MdiChild &child);

private:
    MdiChild *activeChild_ = nullptr;     // null when no child exists
    bool tearingDown_ = false;            // deleting its children: nothing is activated
    std::vector<MdiChild *> activations_; // children by last activation, latest last
};

// A window inside the MDI client, with a caption and a sizing frame.
class MdiChild : public Window {
public:
    MdiChild(MdiClient &client, std::string title);
    ~MdiChild() override;
    std::string GetClassName() const override { return "MdiChild"; }

    MdiClient &client() const { return client_; }
    bool Create() override;
    void Destroy() override;
    // Makes this the active child.
    void activate() { client_.activate(this); }
    // A docked child (the command window) keeps its own place on the client:
    // while it is active, the child active before it keeps its active caption.
    bool isDocked() const { return docked_; }
    void setDocked(bool docked) { docked_ = docked; }

private:
    MdiClient &client_;
    bool docked_ = false;
    int clientId_; // the client's id: the client may go before this child
};

// A top-level window with a menu bar and, for a multiple-document frame, its MDI client.
class FrameWindow : public Window {
public:
    // A frame with the title and menu bar; the client, when given, becomes its child.
    FrameWindow(std::string title, Menu menuBar, MdiClient *client = nullptr);
    std::string GetClassName() const override { return "FrameWindow"; }

    Menu &menuBar() { return menuBar_; }
    void setMenuBar(Menu menuBar) { menuBar_ = std::move(menuBar); }
    MdiClient *clientWindow() const { return client_; }
    // Opens the menu bar's popup at the position as a user would: the menu's
    // init messages go to the frame first. Null when there is no such popup.
    Menu *openMenuPopup(int position);

private:
    Menu menuBar_;
    MdiClient *client_; // child of this frame; may be null
};

} // namespace zolvin::platform
