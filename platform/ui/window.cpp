// window.cpp: windows, the window registry, focus, deferred deletion, the MDI client and frames.
#include "platform/ui/window.h"

#include "platform/draw/device_context.h"
#include "platform/ui/backend.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/scroller.h"

#include <algorithm>
#include <map>

namespace zolvin::platform {

namespace {

// Ids count up from 1 and are not handed out twice, so a kept id can be looked up later with
// findWindow and gives null once its window is deleted. Id 0 belongs to no window, which lets
// focusId use it for "none".
int lastWindowId = 0;
std::map<int, Window *> liveWindows;    // by id: ids grow, so oldest first
int focusId = 0;                        // the focused window's id; 0 for none
std::vector<Window *> condemnedWindows; // shut down, waiting for deletion

// A scroll-bar value within the bar's limits.
int clampedTo(int value, int low, int high)
{
    // The lower limit is tested first, so callers must pass low no greater than high.
    return value < low ? low : value > high ? high : value;
}

} // namespace

// Registers the window under its new id at once, before any backend window exists. findWindow and
// allWindows therefore also return windows that were not yet created. A window given a parent
// joins that parent's child list and is deleted along with it.
Window::Window(Window *parent, std::string title)
    : id_(++lastWindowId), parent_(parent), caption_(std::move(title))
{
    liveWindows[id_] = this;
    if (parent_)
        parent_->children_.push_back(this);
}

Window::~Window()
{
    // The flag goes down before the backend call, so anything that looks at the window from there
    // on sees it as not created. Deletion alone does not run CleanupWindow or report a focus
    // change to the backend; Destroy does both.
    if (created_) {
        created_ = false;
        backend().destroyWindow(*this);
    }
    // Children go first; each removes itself from the list.
    while (!children_.empty())
        delete children_.back();
    // Leaving the parent's list, the condemned list, the focus and the registry keeps each of them
    // from holding a dangling pointer. It also means a condemned window that is deleted through
    // its parent is not deleted a second time by deleteCondemnedWindows.
    detachFromParent();
    condemnedWindows.erase(std::remove(condemnedWindows.begin(), condemnedWindows.end(), this),
                           condemnedWindows.end());
    if (focusId == id_)
        focusId = 0;
    liveWindows.erase(id_);
}

void Window::detachFromParent()
{
    if (!parent_)
        return;
    auto &siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    parent_ = nullptr;
}

Window *Window::childWithId(int childId) const
{
    for (Window *child : children_)
        if (child->childId_ == childId)
            return child;
    return nullptr;
}

// Moves this window from its old parent's child list to the end of the new one's; a null parent
// leaves it on its own. No message is sent and the backend is not told.
void Window::setParent(Window *parent)
{
    detachFromParent();
    parent_ = parent;
    if (parent_)
        parent_->children_.push_back(this);
}

void Window::setCaption(const std::string &caption)
{
    if (caption == caption_)
        return;
    caption_ = caption;
    if (created_)
        backend().windowChanged(*this);
}

// Takes the window's decorations off its outer rectangle. The result starts at (0, 0) and is never
// negative in size. With a frame of 4 by 4 and a caption of 20, for example, a 200 by 100 window
// with sizing frame and caption has a client area of 200 - 8 = 192 by 100 - 4 - 4 - 20 = 72.
Rect Window::clientRect() const
{
    const SystemMetrics &metrics = systemMetrics();
    int horizontal = 0;
    int top = 0;
    int bottom = 0;
    if (style_.sizingFrame) {
        horizontal += metrics.frameWidth;
        top += metrics.frameHeight;
        bottom += metrics.frameHeight;
    }
    if (style_.border) {
        horizontal += 1;
        top += 1;
        bottom += 1;
    }
    if (style_.caption)
        top += metrics.captionHeight;
    if (style_.menuBar)
        top += metrics.menuHeight;
    const int width = rect_.width() - 2 * horizontal;
    const int height = rect_.height() - top - bottom;
    return {0, 0, width > 0 ? width : 0, height > 0 ? height : 0};
}

// Finds where client point (0, 0) lies in the coordinates of the topmost ancestor. Each level adds
// its own position and its left and top decorations, then the parent's client origin, because a
// child's rectangle is relative to its parent's client area.
Point Window::clientOrigin() const
{
    const SystemMetrics &metrics = systemMetrics();
    Point origin{rect_.left, rect_.top};
    if (style_.sizingFrame) {
        origin.x += metrics.frameWidth;
        origin.y += metrics.frameHeight;
    }
    if (style_.border) {
        origin.x += 1;
        origin.y += 1;
    }
    origin.y +=
        (style_.caption ? metrics.captionHeight : 0) + (style_.menuBar ? metrics.menuHeight : 0);
    if (parent_) {
        const Point parentOrigin = parent_->clientOrigin();
        origin.x += parentOrigin.x;
        origin.y += parentOrigin.y;
    }
    return origin;
}

// Stores the new rectangle even when the window is not created yet, but tells the backend and
// sends messages only for a created one. The move message comes before the size message.
void Window::moveWindow(const Rect &rect)
{
    if (rect == rect_)
        return;
    const bool moved = rect.left != rect_.left || rect.top != rect_.top;
    // Must be taken before rect_ changes, since clientRect computes from rect_.
    const Rect oldClient = clientRect();
    rect_ = rect;
    if (!created_)
        return;
    backend().windowChanged(*this);
    if (moved) {
        Message message{MessageKind::move, id_};
        message.point = {rect.left, rect.top};
        sendMessage(message);
    }
    const Rect client = clientRect();
    // Both rectangles start at (0, 0), so this compares sizes only: a plain move sends no size
    // message and repaints nothing.
    if (!(client == oldClient)) {
        Message message{MessageKind::size, id_};
        message.code = maximised_ ? sizeMaximised : minimised_ ? sizeMinimised : sizeRestored;
        message.size = {client.width(), client.height()};
        sendMessage(message);
        invalidate();
    }
}

void Window::enableWindow(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    if (created_)
        backend().windowChanged(*this);
}

// Each Show command ends here. A change of the minimised or maximised state sends a size message
// even though rect_ stays as it was, so the message carries the current client size and its code
// tells the new state.
void Window::setShowState(bool visible, bool minimised, bool maximised)
{
    const bool sizeChanged = minimised != minimised_ || maximised != maximised_;
    visible_ = visible;
    minimised_ = minimised;
    maximised_ = maximised;
    if (!created_)
        return;
    backend().windowChanged(*this);
    if (sizeChanged) {
        const Rect client = clientRect();
        Message message{MessageKind::size, id_};
        message.code = maximised ? sizeMaximised : minimised ? sizeMinimised : sizeRestored;
        message.size = {client.width(), client.height()};
        sendMessage(message);
    }
    if (visible)
        invalidate();
}

void Window::Show(ShowCommand command)
{
    switch (command) {
    case ShowCommand::hide:
        // Hiding keeps the minimised and maximised flags, so a later show brings a maximised
        // window back maximised.
        setShowState(false, minimised_, maximised_);
        return;
    case ShowCommand::normal:
    case ShowCommand::restore:
        setShowState(true, false, false);
        return;
    case ShowCommand::minimised:
    case ShowCommand::minimisedNoActivate:
        setShowState(true, true, false);
        return;
    case ShowCommand::maximised:
        setShowState(true, false, true);
        return;
    case ShowCommand::noActivate:
    case ShowCommand::show:
        // No case moves the focus itself, so commands with and without activation act alike here.
        setShowState(true, minimised_, maximised_);
        return;
    }
    // Each case above returns. A command value without a case would arrive here, which is
    // undefined behaviour, so a new ShowCommand needs its own case.
    __builtin_unreachable();
}

ScrollBarState Window::scrollBar(ScrollBarKind kind) const
{
    return kind == ScrollBarKind::horizontal ? horizontal_ : vertical_;
}

void Window::setScrollRange(ScrollBarKind kind, int minimum, int maximum)
{
    ScrollBarState &bar = kind == ScrollBarKind::horizontal ? horizontal_ : vertical_;
    // The order matters: the minimum is settled first, then the maximum against it, then the
    // position against both. A range of 10 to 5 thus becomes 10 to 10, and a position of 50 is
    // pulled to 10.
    bar.minimum = clampedTo(minimum, 0, 32767);
    bar.maximum = clampedTo(maximum, bar.minimum, 32767);
    bar.position = clampedTo(bar.position, bar.minimum, bar.maximum);
}

void Window::setScrollPage(ScrollBarKind kind, int page)
{
    ScrollBarState &bar = kind == ScrollBarKind::horizontal ? horizontal_ : vertical_;
    bar.page = clampedTo(page, 0, 32767);
}

void Window::setScrollPosition(ScrollBarKind kind, int position)
{
    ScrollBarState &bar = kind == ScrollBarKind::horizontal ? horizontal_ : vertical_;
    bar.position = clampedTo(position, bar.minimum, bar.maximum);
}

// Calling it on a created window does nothing and succeeds. A failure leaves the window uncreated
// but does not delete the object.
bool Window::Create()
{
    if (created_)
        return true;
    if (!backend().createWindow(*this))
        return false;
    // Set before SetupWindow because SetFocus, invalidateRect and the backend updates ignore a
    // window that is not created.
    created_ = true;
    if (!SetupWindow()) {
        // Also takes down the children that were created before the failure. CleanupWindow runs on
        // this path too, so it has to cope with a set-up that stopped half-way.
        Destroy();
        return false;
    }
    return true;
}

// Creates the children that are not created yet. The first one that fails ends the loop, and
// Create then destroys the whole window again.
bool Window::SetupWindow()
{
    // A copy: a child's set-up may add or remove children.
    const std::vector<Window *> children = children_;
    for (Window *child : children)
        if (findWindow(child->windowId()) && !child->created_ && !child->Create())
            return false;
    return true;
}

// Undoes Create from the bottom up, while the object itself stays alive, registered and in its
// parent's list. A second call does nothing.
void Window::Destroy()
{
    if (!created_)
        return;
    for (Window *child : std::vector<Window *>(children_))
        child->Destroy();
    // Runs after the children are gone but while this window still counts as created, so clean-up
    // code can still use the backend window.
    CleanupWindow();
    if (hasFocus()) {
        // The focus is dropped without a killFocus message; only the backend hears of it.
        focusId = 0;
        backend().focusChanged(nullptr);
    }
    created_ = false;
    updateRect_ = {};
    backend().destroyWindow(*this);
}

// Asks the created children in order and stops at the first refusal. Nothing is closed here, so a
// refusal leaves the windows as they were.
bool Window::CanClose()
{
    for (Window *child : std::vector<Window *>(children_))
        if (child->created_ && !child->CanClose())
            return false;
    return true;
}

void Window::CloseWindow(int returnValue)
{
    if (CanClose())
        ShutDownWindow();
}

// A window with a parent is detached and queued for deletion rather than deleted on the spot,
// because this call may come from one of its own handlers. A window without a parent is only
// destroyed, and its object is left to its holder.
void Window::ShutDownWindow()
{
    Destroy();
    if (!parent_)
        return;
    detachFromParent();
    condemnWindow(this);
}

void Window::SetFocus()
{
    if (focusId == id_ || !created_)
        return;
    Window *previous = focusWindow();
    // Changed before either message goes out, so the handlers of both windows already see the new
    // focus. The killFocus message carries the id of the window gaining it, the setFocus message
    // the id of the one losing it, or 0.
    focusId = id_;
    if (previous) {
        Message lost{MessageKind::killFocus, previous->windowId()};
        lost.code = id_;
        previous->sendMessage(lost);
    }
    backend().focusChanged(this);
    Message gained{MessageKind::setFocus, id_};
    gained.code = previous ? previous->windowId() : 0;
    sendMessage(gained);
}

bool Window::hasFocus() const
{
    return focusId == id_;
}

void Window::invalidate()
{
    invalidateRect(clientRect());
}

void Window::invalidateRect(const Rect &rect)
{
    if (!created_)
        return;
    // Areas add up in one rectangle until the next paint. A backend that does not paint is not
    // told, but the area is still kept for UpdateWindow and oldestInvalidWindow.
    updateRect_ = updateRect_.united(rect);
    if (backend().paintsWindows()) {
        backend().areaInvalidated(*this, rect);
        notePaintPending();
    }
}

// Paints at once through the paint message, without waiting for the message queue, and does
// nothing when no area is marked.
void Window::UpdateWindow()
{
    if (isInvalid())
        sendMessage(Message{MessageKind::paint, id_});
}

void Window::paintNow()
{
    // With no area marked the whole client area is painted, which is what a paint message sent
    // directly asks for.
    const Rect area = updateRect_.isEmpty() ? clientRect() : updateRect_;
    // Cleared before Paint, so that an area invalidated while painting stays marked for the next
    // round instead of being wiped afterwards. When the backend gives no device the area is
    // cleared as well, and the window does not stay at the head of oldestInvalidWindow.
    updateRect_ = {};
    std::unique_ptr<DeviceContext> device = backend().beginPaint(*this);
    if (!device)
        return;
    Paint(*device, true, area);
    backend().endPaint(*this, *device);
}

// Calls the window's own procedure directly and returns its answer, bypassing the queue. The
// target is overwritten with this window's id, so callers may leave it unset.
long Window::sendMessage(Message message)
{
    message.target = id_;
    return WindowProc(message);
}

// Climbs from this window through its parents, and the nearest one with an entry for the command
// runs it. After the handler nothing of the window is touched, since it may have been shut down.
bool Window::dispatchCommand(int commandId)
{
    for (Window *window = this; window; window = window->parent_) {
        if (const CommandEntry *entry = window->Find(commandId)) {
            // The handler may shut the window down; keep the entry's handler alive.
            const std::function<void()> handler = entry->handler;
            handler();
            return true;
        }
    }
    return false;
}

void Window::EvNcLButtonDown(int hitTest, Point point)
{
    // The close button asks the window to close, as a desktop's close request does.
    if (hitTest == hitClose) {
        sendMessage(Message(MessageKind::close));
        return;
    }
    if (hitTest != hitCaption)
        return;
    // A press on the caption takes the point as the window's new top left corner and keeps its
    // size.
    moveWindow(point.x, point.y, rect_.width(), rect_.height());
}

void Window::EvMouseHorizontalWheel(int keyFlags, int delta, Point point)
{
    if (scroller_) {
        scroller_->wheel(delta, true);
        return;
    }
    if (!parent_)
        return;
    const Point origin = clientOrigin();
    const Point parentOrigin = parent_->clientOrigin();
    Message message{MessageKind::mouseHorizontalWheel, parent_->windowId()};
    message.code = delta;
    message.modifiers = keyFlags;
    // Turns the point from this window's client coordinates into the parent's by way of their
    // common origin. With this client at (30, 50) and the parent's at (10, 20), the point (5, 5)
    // becomes (25, 35).
    message.point = {point.x + origin.x - parentOrigin.x, point.y + origin.y - parentOrigin.y};
    parent_->sendMessage(message);
}

void Window::EvHScroll(int code, int thumb)
{
    if (scroller_)
        scroller_->horizontalScroll(code, thumb);
}

void Window::EvVScroll(int code, int thumb)
{
    if (scroller_)
        scroller_->verticalScroll(code, thumb);
}

// Hands the wheel turn to the parent with the point translated as for the horizontal wheel; at a
// window without a parent it is dropped.
void Window::EvMouseWheel(int keyFlags, int delta, Point point)
{
    if (!parent_)
        return;
    const Point origin = clientOrigin();
    const Point parentOrigin = parent_->clientOrigin();
    Message message{MessageKind::mouseWheel, parent_->windowId()};
    message.code = delta;
    message.modifiers = keyFlags;
    message.point = {point.x + origin.x - parentOrigin.x, point.y + origin.y - parentOrigin.y};
    parent_->sendMessage(message);
}

// Offers dropped names to the parent, and so on up the chain. The answer travels back down through
// the return values, and is 0 when the topmost window is reached without a taker.
long Window::EvDropNames(int sourceId, const std::vector<std::string> &names, Point point)
{
    if (!parent_)
        return 0;
    const Point origin = clientOrigin();
    const Point parentOrigin = parent_->clientOrigin();
    Message message{MessageKind::dropNames, parent_->windowId()};
    message.code = sourceId;
    message.point = {point.x + origin.x - parentOrigin.x, point.y + origin.y - parentOrigin.y};
    // The message holds its names through a shared pointer, so the list is copied into one of its
    // own here.
    message.names = std::make_shared<const std::vector<std::string>>(names);
    return parent_->sendMessage(message);
}

// Unpacks a message into the handler for its kind. The code field changes meaning with the kind: a
// key, a command id, a wheel delta, a hit-test result or another window's id. Handlers without a
// result answer 0.
long Window::WindowProc(const Message &message)
{
    switch (message.kind) {
    case MessageKind::dropNames:
        return message.names ? EvDropNames(message.code, *message.names, message.point) : 0;
    case MessageKind::move:
        EvMove(message.point);
        return 0;
    case MessageKind::size:
        EvSize(message.code, message.size);
        return 0;
    case MessageKind::setFocus:
        EvSetFocus(message.code);
        return 0;
    case MessageKind::killFocus:
        EvKillFocus(message.code);
        return 0;
    case MessageKind::paint:
        paintNow();
        return 0;
    case MessageKind::close:
        EvClose();
        return 0;
    case MessageKind::nonClientLeftDown:
        EvNcLButtonDown(message.code, message.point);
        return 0;
    case MessageKind::keyDown:
    case MessageKind::systemKeyDown:
        EvKeyDown(message.code, message.modifiers);
        return 0;
    case MessageKind::character:
    case MessageKind::systemCharacter:
        EvChar(message.code, message.modifiers);
        return 0;
    case MessageKind::command:
        // 0 means that a window in the parent chain handled the command, 1 that none did.
        return dispatchCommand(message.code) ? 0 : 1;
    case MessageKind::initMenu:
        if (message.menu)
            EvInitMenu(*message.menu);
        return 0;
    case MessageKind::initMenuPopup:
        // For this kind the modifiers field carries a yes-or-no flag instead of key states.
        if (message.menu)
            EvInitMenuPopup(*message.menu, message.position, message.modifiers != 0);
        return 0;
    case MessageKind::leftDown:
        EvLButtonDown(message.modifiers, message.point);
        return 0;
    case MessageKind::leftUp:
        EvLButtonUp(message.modifiers, message.point);
        return 0;
    case MessageKind::mouseMove:
        EvMouseMove(message.modifiers, message.point);
        return 0;
    case MessageKind::leftDoubleClick:
        EvLButtonDblClk(message.modifiers, message.point);
        return 0;
    case MessageKind::mouseWheel:
        EvMouseWheel(message.modifiers, message.code, message.point);
        return 0;
    case MessageKind::mouseHorizontalWheel:
        EvMouseHorizontalWheel(message.modifiers, message.code, message.point);
        return 0;
    case MessageKind::horizontalScroll:
        EvHScroll(message.code, message.position);
        return 0;
    case MessageKind::verticalScroll:
        EvVScroll(message.code, message.position);
        return 0;
    case MessageKind::timer:
        EvTimer(message.code);
        return 0;
    case MessageKind::rightDown:
        EvRButtonDown(message.modifiers, message.point);
        return 0;
    case MessageKind::mdiActivate:
        EvMdiActivate(message.code != 0);
        return 0;
    // These kinds are ignored on purpose and listed by name, because a kind without a case would
    // run into the undefined behaviour below.
    case MessageKind::nonClientLeftDoubleClick:
    case MessageKind::keyUp:
    case MessageKind::deadCharacter:
    case MessageKind::systemKeyUp:
    case MessageKind::systemDeadCharacter:
    case MessageKind::rightUp:
    case MessageKind::dde:
    case MessageKind::user:
        return 0;
    }
    __builtin_unreachable();
}

// The first entry added for an id wins. The pointer leads into commands_, so it should not be kept
// across a later addCommand.
const CommandEntry *Window::Find(int commandId)
{
    for (const CommandEntry &entry : commands_)
        if (entry.id == commandId)
            return &entry;
    return nullptr;
}

// Does not look for an earlier entry: a second handler for the same id is stored, but Find keeps
// returning the first.
void Window::addCommand(int commandId, std::function<void()> handler)
{
    commands_.push_back({commandId, std::move(handler)});
}

Window *findWindow(int windowId)
{
    const auto found = liveWindows.find(windowId);
    return found == liveWindows.end() ? nullptr : found->second;
}

std::vector<Window *> allWindows()
{
    std::vector<Window *> windows;
    for (const auto &[id, window] : liveWindows)
        windows.push_back(window);
    return windows;
}

// Relies on the registry being sorted by growing id, so the first match is the oldest window.
Window *oldestInvalidWindow()
{
    for (const auto &[id, window] : liveWindows)
        if (window->hasHandle() && window->isInvalid())
            return window;
    return nullptr;
}

void paintInvalidWindows()
{
    // A paint may close another window: each is looked up again by its id.
    std::vector<int> ids;
    for (const auto &[id, window] : liveWindows)
        ids.push_back(id);
    // Only windows that existed at the start are visited, each once. A window created or
    // invalidated again during the round waits for the next one, so the loop ends even if a paint
    // keeps marking areas.
    for (const int id : ids)
        if (Window *window = findWindow(id); window && window->hasHandle())
            window->UpdateWindow();
}

Window *focusWindow()
{
    return findWindow(focusId);
}

// Lists a window for deletion at most once and ignores null. The deletion happens later, in
// deleteCondemnedWindows.
void condemnWindow(Window *window)
{
    if (window && std::find(condemnedWindows.begin(), condemnedWindows.end(), window) ==
                      condemnedWindows.end())
        condemnedWindows.push_back(window);
}

void deleteCondemnedWindows()
{
    // The list is tested afresh each time round because a destructor may change it: deleting a
    // window also deletes its children and removes them from the list. Each entry is taken off
    // before its window is deleted.
    while (!condemnedWindows.empty()) {
        Window *window = condemnedWindows.back();
        condemnedWindows.pop_back();
        delete window;
    }
}

MdiClient::MdiClient(Window *frame) : Window(frame) {}

MdiClient::~MdiClient()
{
    // The children go while this client's own records still exist.
    tearingDown_ = true;
    // Leaving this to ~Window would be too late: activations_ would be gone, while ~MdiChild would
    // still find the client registered and call childDestroyed. The raised flag keeps
    // childDestroyed from activating a sibling that is about to go as well.
    while (!children().empty())
        delete children().back();
}

// Returns a fresh list of the created document windows, so callers may close children while
// walking it. Other kinds of child are left out.
std::vector<MdiChild *> MdiClient::mdiChildren() const
{
    std::vector<MdiChild *> result;
    for (Window *child : children())
        if (auto *mdiChild = dynamic_cast<MdiChild *>(child); mdiChild && mdiChild->hasHandle())
            result.push_back(mdiChild);
    return result;
}

// Makes a child the active one, or none when given null. The messages go out in a fixed order: the
// old child is deactivated, the new one activated, and then it takes the focus.
void MdiClient::activate(MdiChild *child)
{
    if (child == activeChild_)
        return;
    MdiChild *previous = activeChild_;
    // Both records are updated before any message is sent, so handlers see the new state.
    // activations_ holds each child once, the latest at the back: after first, second, third,
    // activating the first gives second, third, first.
    activeChild_ = child;
    if (child) {
        activations_.erase(std::remove(activations_.begin(), activations_.end(), child),
                           activations_.end());
        activations_.push_back(child);
    }
    if (previous) {
        Message deactivated{MessageKind::mdiActivate};
        deactivated.code = 0;
        previous->sendMessage(deactivated);
    }
    if (!child)
        return;
    Message activated{MessageKind::mdiActivate};
    activated.code = 1;
    child->sendMessage(activated);
    child->SetFocus();
}

// Gives the active child unless it is docked; then the undocked child activated most recently
// stands in. If an undocked window was active and a docked one is activated after it, the undocked
// one is still returned.
MdiChild *MdiClient::captionActiveChild() const
{
    if (!activeChild_ || !activeChild_->isDocked())
        return activeChild_;
    for (auto it = activations_.rbegin(); it != activations_.rend(); ++it)
        if ((*it)->hasHandle() && !(*it)->isDocked())
            return *it;
    return nullptr;
}

// Lists children from bottom to top: those never activated come first, then the others by
// activation, the active one last. With children one, two, three and activations two, one, the
// order is three, two, one.
std::vector<MdiChild *> MdiClient::stackingOrder() const
{
    std::vector<MdiChild *> order;
    for (MdiChild *child : mdiChildren())
        if (std::find(activations_.begin(), activations_.end(), child) == activations_.end())
            order.push_back(child);
    for (MdiChild *child : activations_)
        if (child->hasHandle())
            order.push_back(child);
    return order;
}

bool MdiClient::isChildMaximised() const
{
    return activeChild_ && activeChild_->isMaximised();
}

// Unlike CanClose on the whole client, a refusal does not stop the round: the children that agree
// are closed, the others stay, and the result is then false.
bool MdiClient::CloseChildren()
{
    bool allClosed = true;
    for (MdiChild *child : mdiChildren()) {
        if (child->CanClose())
            child->ShutDownWindow();
        else
            allClosed = false;
    }
    return allClosed;
}

void MdiClient::childCreated(MdiChild &child)
{
    activate(&child);
}

// Reached from both MdiChild::Destroy and ~MdiChild, so it may run twice for one child; the second
// call finds nothing left to remove.
void MdiClient::childDestroyed(MdiChild &child)
{
    activations_.erase(std::remove(activations_.begin(), activations_.end(), &child),
                       activations_.end());
    if (activeChild_ != &child)
        return;
    // Cleared before a successor is activated, so that activate sends no deactivation message to
    // the child that is going away.
    activeChild_ = nullptr;
    if (tearingDown_)
        return;
    // The child activated last before it takes its place.
    for (auto it = activations_.rbegin(); it != activations_.rend(); ++it)
        if ((*it)->hasHandle()) {
            // activate reorders activations_ and so invalidates the iterator; the loop must be
            // left right after it.
            activate(*it);
            return;
        }
}

// The client is kept both as a reference and by id, because only the id can tell later whether the
// client still exists.
MdiChild::MdiChild(MdiClient &client, std::string title)
    : Window(&client, std::move(title)), client_(client), clientId_(client.windowId())
{
    style().caption = true;
    style().sizingFrame = true;
}

MdiChild::~MdiChild()
{
    // A child that was shut down is detached and waits for deletion, and may outlive its client.
    // The reference is therefore used only while the client's id is still registered.
    if (findWindow(clientId_))
        client_.childDestroyed(*this);
}

bool MdiChild::Create()
{
    if (!Window::Create())
        return false;
    // Shown before the client hears of it, so the child is already visible when it is activated
    // and gets the focus.
    Show(ShowCommand::normal);
    client_.childCreated(*this);
    return true;
}

void MdiChild::Destroy()
{
    // Remembered first because Window::Destroy clears the handle. The client is told only after
    // that, so the child no longer counts as existing when a successor is chosen, and a repeated
    // Destroy reports nothing.
    const bool existed = hasHandle();
    Window::Destroy();
    if (existed)
        client_.childDestroyed(*this);
}

FrameWindow::FrameWindow(std::string title, Menu menuBar, MdiClient *client)
    : Window(nullptr, std::move(title)), menuBar_(std::move(menuBar)), client_(client)
{
    style().caption = true;
    style().sizingFrame = true;
    style().menuBar = true;
    // Makes the client a child of the frame, so it is created, destroyed and deleted together with
    // the frame.
    if (client_)
        client_->setParent(this);
}

// Prepares a popup before it is shown: handlers first get the whole menu bar, then the popup
// itself, and can adjust both. Returns null when there is no popup at the position, in which case
// no message is sent if it was missing from the start.
Menu *FrameWindow::openMenuPopup(int position)
{
    Menu *popup = menuBar_.popupAt(position);
    if (!popup)
        return nullptr;
    Message init{MessageKind::initMenu};
    init.menu = &menuBar_;
    sendMessage(init);
    // The init handler may have replaced the popup at the position.
    popup = menuBar_.popupAt(position);
    if (!popup)
        return nullptr;
    Message initPopup{MessageKind::initMenuPopup};
    initPopup.menu = popup;
    initPopup.position = position;
    sendMessage(initPopup);
    return popup;
}

} // namespace zolvin::platform
