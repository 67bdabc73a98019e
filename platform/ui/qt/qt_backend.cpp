// qt_backend.cpp: the window library shown through Qt widgets; Qt's input queued as raw events
// and posted as the library's messages when its loop or busy-time pump asks.
#include "platform/ui/qt/qt_backend.h"

#include "platform/clock/clock.h"
#include "platform/memory/address_checks.h"
#include "platform/ui/busy.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/qt/qt_device.h"
#include "platform/ui/scroller.h"
#include "platform/ui/window.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QEventLoop>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

// The checking build's leak checker takes its suppressions from this function
// of the program. Qt and the libraries it loads are not built with the
// sanitizers, and what they keep for the whole run is reported as leaked at
// exit: fontconfig's configuration, read once when Qt first looks up a font,
// and the session bus connection of the X11 (xcb) platform. Only allocations
// made inside those two libraries are left out; a leak allocated from the
// program's own code is still reported.
#ifdef ZOLVIN_ADDRESS_CHECKED
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

namespace {

// Qt's painting hands large fills to a pool of threads of its own, which the
// application's end stops. A pool thread still on its way out when the exit-time
// leak check runs holds the only pointer to its thread data, which the check
// then reports as leaked (once in a run of the checking tests, on two busy
// processors). The backend's end waits, a second at the most, until no such
// thread is left.
void waitForPoolThreadsToEnd()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (;;) {
        bool pooled = false;
        std::error_code error;
        for (const auto &task : std::filesystem::directory_iterator("/proc/self/task", error)) {
            std::ifstream comm(task.path() / "comm");
            std::string name;
            std::getline(comm, name);
            pooled = pooled || name == "Thread (pooled)";
        }
        if (!pooled || std::chrono::steady_clock::now() > deadline)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace
#endif

namespace zolvin::platform {

namespace {

// Qt's events are taken by the busy-time pump at most this often.
constexpr std::int64_t inputInterval = 20'000'000; // nanoseconds

// The menu bar's titles keep this much space on each side of their text.
constexpr int menuTitlePadding = 6;

// The Qt mime type of a clipboard format of the library.
QString mimeTypeOf(const std::string &format)
{
    if (format == clipboardTextFormat)
        return QStringLiteral("text/plain");
    if (format == clipboardRichTextFormat)
        return QStringLiteral("text/rtf");
    return QStringLiteral("application/x-zolvin-") + QString::fromStdString(format);
}

// The library's key code of a Qt key; 0 when it has none.
int keyCodeOf(int qtKey)
{
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey;
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return keyF1 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Backspace:
        return keyBack;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return keyTab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return keyReturn;
    case Qt::Key_Escape:
        return keyEscape;
    case Qt::Key_Space:
        return ' ';
    case Qt::Key_End:
        return keyEnd;
    case Qt::Key_Home:
        return keyHome;
    case Qt::Key_Left:
        return keyLeft;
    case Qt::Key_Up:
        return keyUp;
    case Qt::Key_Right:
        return keyRight;
    case Qt::Key_Down:
        return keyDown;
    case Qt::Key_Delete:
        return keyDelete;
    default:
        return 0;
    }
}

int modifiersOf(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ShiftModifier ? modifierShift : 0) |
           (modifiers & Qt::ControlModifier ? modifierControl : 0) |
           (modifiers & Qt::AltModifier ? modifierAlt : 0);
}

// A menu text without its mnemonic marks ("&File" shows "File").
std::string withoutMnemonics(const std::string &text)
{
    std::string shown;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '&' && at + 1 < text.size())
            ++at;
        shown += text[at];
    }
    return shown;
}

Rect offsetRect(const Rect &rect, int dx, int dy)
{
    return {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

Rect intersection(const Rect &a, const Rect &b)
{
    const Rect both{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom)};
    return both.isEmpty() ? Rect{} : both;
}

bool contains(const Rect &rect, Point point)
{
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
           point.y < rect.bottom;
}

int menuBandHeight(const Window &window)
{
    return window.style().menuBar ? systemMetrics().menuHeight : 0;
}

// Whether a child window shows: it exists and is not minimised; an MDI child
// (which shows itself when made) while visible. Panes and controls are shown
// with their parent: nothing shows or hides them on their own.
bool isShownChild(const Window &child)
{
    // A dialog is shown by the Qt dialog the dialog driver builds over it.
    if (!child.hasHandle() || child.isMinimised() || dynamic_cast<const Dialog *>(&child))
        return false;
    return child.isVisible() || !dynamic_cast<const MdiChild *>(&child);
}

// The children a window shows, bottom first: in creation order, an MDI
// client's children as last activated (the active child on top).
std::vector<Window *> shownChildren(const Window &window)
{
    std::vector<Window *> shown;
    if (const auto *client = dynamic_cast<const MdiClient *>(&window)) {
        // Other children (none, as a rule) below the MDI children, stacked
        // as last activated.
        const std::vector<MdiChild *> stacked = client->stackingOrder();
        for (Window *child : window.children())
            if (isShownChild(*child) &&
                std::find(stacked.begin(), stacked.end(), child) == stacked.end())
                shown.push_back(child);
        for (MdiChild *child : stacked)
            if (isShownChild(*child))
                shown.push_back(child);
        return shown;
    }
    for (Window *child : window.children())
        if (isShownChild(*child))
            shown.push_back(child);
    return shown;
}

// ---- Scroll bars ----------------------------------------------------------------

// A window shows a scroll bar over the right (vertical) or bottom (horizontal) edge of its
// client area while the bar's range is not empty: arrows at both ends and a square thumb
// between them at the bar's position.
bool showsBar(const Window &window, ScrollBarKind kind)
{
    const ScrollBarState bar = window.scrollBar(kind);
    return bar.maximum > bar.minimum;
}

// Where a bar lies in its window's client area, with its thumb.
struct BarLayout {
    Rect bar; // the whole bar, arrows included
    bool vertical = true;
    int length = 0;     // along the bar, in pixels
    int thumbStart = 0; // from the bar's start; the thumb is `thumb` pixels long
    int thumb = 0;      // 0: too short for a thumb
    int travel = 0;     // pixels the thumb can move
};

BarLayout barLayout(const Window &window, ScrollBarKind kind)
{
    const int side = systemMetrics().scrollBarWidth;
    const Rect client = window.clientRect();
    BarLayout layout;
    layout.vertical = kind == ScrollBarKind::vertical;
    if (layout.vertical)
        layout.bar = {client.right - side, client.top, client.right,
                      client.bottom - (showsBar(window, ScrollBarKind::horizontal) ? side : 0)};
    else
        layout.bar = {client.left, client.bottom - side,
                      client.right - (showsBar(window, ScrollBarKind::vertical) ? side : 0),
                      client.bottom};
    layout.length = layout.vertical ? layout.bar.height() : layout.bar.width();
    const int track = layout.length - 2 * side;
    if (track < side)
        return layout;
    layout.thumb = side;
    layout.travel = track - side;
    const ScrollBarState state = window.scrollBar(kind);
    const long span = state.maximum - state.minimum;
    layout.thumbStart =
        side +
        static_cast<int>(layout.travel * static_cast<long>(state.position - state.minimum) / span);
    return layout;
}

// Whether a client point of the window lies on one of the bars it shows.
bool isOnScrollBar(const Window &window, Point point)
{
    for (const ScrollBarKind kind : {ScrollBarKind::vertical, ScrollBarKind::horizontal})
        if (showsBar(window, kind) && contains(barLayout(window, kind).bar, point))
            return true;
    return false;
}

// The bar's position for a thumb whose start is at `along` pixels from the bar's start.
int barPositionAt(const Window &window, ScrollBarKind kind, const BarLayout &layout, int along)
{
    const ScrollBarState state = window.scrollBar(kind);
    const int side = systemMetrics().scrollBarWidth;
    const long span = state.maximum - state.minimum;
    if (layout.travel <= 0)
        return state.position;
    const long moved = std::clamp(along - side, 0, layout.travel);
    return state.minimum + static_cast<int>((moved * span + layout.travel / 2) / layout.travel);
}

// Where a press landed.
struct HitResult {
    Window *window = nullptr; // the window pressed
    int hitTest = 0;          // 0: its client area; else the part outside it (HitTest)
    Point point;              // in its client area
    int menuPosition = -1;    // a title of the top-level window's menu bar
};

} // namespace

// What a widget received, kept until the library's loop takes it.
struct RawInput {
    enum class Kind {
        key,
        press,
        doubleClick,
        move,
        release,
        wheel,
        resize,
        close
    } kind = Kind::key;
    int windowId = 0;    // the top-level window of the widget
    int key = 0;         // key code (KeyCode values; letters and digits as ASCII)
    int modifiers = 0;   // KeyModifier bits
    std::u32string text; // the characters a key typed
    Point point;         // presses, moves, releases and the wheel: in the widget
    int delta = 0;       // wheel: its turn in wheelDelta units, positive away from the user
    bool right = false;  // presses and releases: the right button
    Size size;           // resize: the widget's new size
    bool across = false; // wheel: the horizontal wheel (delta positive to the left)
};

// A scroll bar's thumb being dragged: the window, its bar, and where in the thumb the
// pointer holds it.
struct ThumbDrag {
    int windowId = 0;
    ScrollBarKind kind = ScrollBarKind::vertical;
    int grab = 0; // pixels from the thumb's start to the pointer, along the bar
};

class TopLevelWidget;

struct QtBackend::State {
    int argc = 1;
    char *argv[2] = {nullptr, nullptr};
    std::unique_ptr<QApplication> application;
    std::map<int, std::unique_ptr<TopLevelWidget>> widgets; // by top-level window id
    std::map<int, QImage> pictures;                         // each window's last paint, by id
    std::deque<RawInput> inputs;                            // oldest first
    QEventLoop *waiting = nullptr;                          // the wait to end on new input
    std::int64_t lastTaken = -inputInterval;                // program clock, nanoseconds
    std::vector<std::string> clipboardFormats;              // put there, in order
    bool recording = false;                                 // paints are kept
    std::map<int, std::vector<DrawCommand>> recorded;       // last paint kept, by window id
    std::optional<ThumbDrag> thumbDrag;                     // a thumb held by the pointer

    void queue(RawInput input)
    {
        inputs.push_back(std::move(input));
        if (waiting)
            waiting->quit();
    }
    // The widget's picture: decoration and every shown window's last paint.
    QImage compose(const Window &topLevel, Size size) const;
    void drawWindowTree(QImage &image, const Window &window, Point widgetOrigin,
                        const Rect &clip) const;
    void drawDecoration(QImage &image, const Window &window, Point widgetOrigin,
                        const Rect &clip) const;
    void drawMenuBand(QImage &image, Window &topLevel) const;
    void drawScrollBars(QImage &image, const Window &window, const Rect &client,
                        const Rect &clip) const;
    // A press on a scroll bar of the window (client point): an arrow scrolls a line, the
    // trough a page, the thumb is held for a drag. False when the point is on no bar.
    bool pressScrollBar(Window &window, Point point);
    // The pointer moved (or was released, `end`) while a thumb is held; the point in the
    // widget.
    void dragThumb(Window &topLevel, Point point, bool end);
    HitResult hitTest(Window &topLevel, Point point) const;
    void postInput(const RawInput &input);
    void postKey(Window &topLevel, const RawInput &input);
    void postPress(Window &topLevel, const RawInput &input);
    // A move with a button held or a button's release: to the window holding
    // the mouse capture, else to the client area under the point.
    void postDrag(Window &topLevel, const RawInput &input);
    // A wheel's turn: to the client area under the point; nowhere else.
    void postWheel(Window &topLevel, const RawInput &input);
    void openMenu(Window &topLevel, int position);
    void takeQtEvents();
};

// The widget of a top-level window: it shows the composed picture and queues
// what it receives; Qt's own shortcuts and focus chain are off, so every key
// reaches the library.
class TopLevelWidget final : public QWidget {
public:
    TopLevelWidget(QtBackend::State &state, int windowId) : state_(state), windowId_(windowId)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(false);
    }
    // The size the library asked for last, which a resize event does not report back.
    Size librarySize;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (const Window *window = findWindow(windowId_))
            painter.drawImage(0, 0, state_.compose(*window, {width(), height()}));
    }
    bool focusNextPrevChild(bool) override { return false; }
    bool event(QEvent *event) override
    {
        // A shortcut would take the key before the library sees it.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        return QWidget::event(event);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        RawInput input;
        input.kind = RawInput::Kind::key;
        input.windowId = windowId_;
        input.key = keyCodeOf(event->key());
        input.modifiers = modifiersOf(event->modifiers());
        input.text = event->text().toStdU32String();
        state_.queue(std::move(input));
    }
    void mousePressEvent(QMouseEvent *event) override { queuePress(event, false); }
    void mouseDoubleClickEvent(QMouseEvent *event) override { queuePress(event, true); }
    // Without mouse tracking a move arrives only while a button is held: a drag.
    void mouseMoveEvent(QMouseEvent *event) override { queueMouse(event, RawInput::Kind::move); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
            queueMouse(event, RawInput::Kind::release);
    }
    void wheelEvent(QWheelEvent *event) override
    {
        // Qt's angle is in eighths of a degree, 120 a notch as the library counts it. A
        // horizontal turn (or tilt), or a vertical one with Shift held, scrolls across:
        // positive to the left.
        const QPoint angle = event->angleDelta();
        const bool across = angle.x() != 0 || event->modifiers() & Qt::ShiftModifier;
        const int delta = angle.x() != 0 ? angle.x() : angle.y();
        if (delta == 0)
            return;
        RawInput input;
        input.kind = RawInput::Kind::wheel;
        input.across = across;
        input.windowId = windowId_;
        input.point = {static_cast<int>(event->position().x()),
                       static_cast<int>(event->position().y())};
        input.delta = delta;
        input.modifiers = modifiersOf(event->modifiers());
        state_.queue(std::move(input));
    }
    void resizeEvent(QResizeEvent *event) override
    {
        const Size size{event->size().width(), event->size().height()};
        if (size == librarySize)
            return;
        RawInput input;
        input.kind = RawInput::Kind::resize;
        input.windowId = windowId_;
        input.size = size;
        state_.queue(std::move(input));
    }
    void closeEvent(QCloseEvent *event) override
    {
        // The library decides: the request becomes a press on the close button.
        event->ignore();
        RawInput input;
        input.kind = RawInput::Kind::close;
        input.windowId = windowId_;
        state_.queue(std::move(input));
    }

private:
    void queuePress(QMouseEvent *event, bool doubleClick)
    {
        if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
            return;
        queueMouse(event, doubleClick ? RawInput::Kind::doubleClick : RawInput::Kind::press);
    }
    void queueMouse(QMouseEvent *event, RawInput::Kind kind)
    {
        RawInput input;
        input.kind = kind;
        input.windowId = windowId_;
        input.point = {static_cast<int>(event->position().x()),
                       static_cast<int>(event->position().y())};
        input.right = event->button() == Qt::RightButton;
        input.modifiers = modifiersOf(event->modifiers());
        state_.queue(std::move(input));
    }

    QtBackend::State &state_;
    int windowId_;
};

bool hasDisplay()
{
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char *value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

QtBackend::QtBackend() : state_(std::make_unique<State>()) {}

QtBackend::~QtBackend()
{
    state_->widgets.clear();
    state_->application.reset();
#ifdef ZOLVIN_ADDRESS_CHECKED
    waitForPoolThreadsToEnd();
#endif
}

std::unique_ptr<QtBackend> QtBackend::create(int &argc, char **argv)
{
    if (!hasDisplay())
        return nullptr;
    std::unique_ptr<QtBackend> backend(new QtBackend());
    State &state = *backend->state_;
    // Qt keeps the argument count by reference: it lives in the state.
    state.argc = argc > 0 ? 1 : 0;
    state.argv[0] = argc > 0 ? argv[0] : nullptr;
    state.application = std::make_unique<QApplication>(state.argc, state.argv);
    return backend;
}

bool QtBackend::createWindow(Window &window)
{
    return true;
}

void QtBackend::destroyWindow(Window &window)
{
    state_->pictures.erase(window.windowId());
    state_->widgets.erase(window.windowId());
    // The widget showing it draws it no more.
    for (auto &[id, widget] : state_->widgets)
        widget->update();
}

void QtBackend::windowChanged(Window &window)
{
    if (window.parent()) {
        for (auto &[id, widget] : state_->widgets)
            widget->update();
        return;
    }
    const int id = window.windowId();
    auto found = state_->widgets.find(id);
    // A dialog shows as the Qt dialog the dialog driver builds over it,
    // never as a blank top-level window of its own beside it.
    if (dynamic_cast<const Dialog *>(&window)) {
        if (found != state_->widgets.end())
            found->second->hide();
        return;
    }
    if (!window.isVisible() || !window.hasHandle()) {
        if (found != state_->widgets.end())
            found->second->hide();
        return;
    }
    if (found == state_->widgets.end())
        found = state_->widgets.emplace(id, std::make_unique<TopLevelWidget>(*state_, id)).first;
    TopLevelWidget &widget = *found->second;
    widget.setWindowTitle(QString::fromStdString(window.caption()));
    const Rect client = window.clientRect();
    const Size size{client.width(), client.height() + menuBandHeight(window)};
    if (size != widget.librarySize || widget.width() != size.width ||
        widget.height() != size.height) {
        widget.librarySize = size;
        widget.resize(size.width, size.height);
    }
    if (!widget.isVisible())
        widget.show();
    widget.update();
}

std::unique_ptr<DeviceContext> QtBackend::beginPaint(Window &window)
{
    const Rect client = window.clientRect();
    if (client.isEmpty())
        return nullptr;
    QImage &picture = state_->pictures[window.windowId()];
    if (picture.width() != client.width() || picture.height() != client.height()) {
        QImage resized(client.width(), client.height(), QImage::Format_RGB32);
        resized.fill(Qt::white);
        QPainter copy(&resized);
        copy.drawImage(0, 0, picture);
        copy.end();
        picture = std::move(resized);
    }
    std::vector<DrawCommand> *record = nullptr;
    if (state_->recording) {
        record = &state_->recorded[window.windowId()];
        record->clear();
    }
    return std::make_unique<QtDevice>(picture, Point{}, Rect{}, record);
}

void QtBackend::recordPaints(bool on)
{
    state_->recording = on;
    if (!on)
        state_->recorded.clear();
}

const std::vector<DrawCommand> &QtBackend::lastPaint(int windowId) const
{
    static const std::vector<DrawCommand> none;
    auto found = state_->recorded.find(windowId);
    return found == state_->recorded.end() ? none : found->second;
}

void QtBackend::endPaint(Window &window, DeviceContext &device)
{
    const Window *top = &window;
    while (top->parent())
        top = top->parent();
    auto found = state_->widgets.find(top->windowId());
    if (found != state_->widgets.end())
        found->second->update();
}

void QtBackend::focusChanged(Window *focus)
{
    for (auto &[id, widget] : state_->widgets)
        widget->update();
}

void QtBackend::cursorChanged(CursorShape shape)
{
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    if (shape == CursorShape::wait)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (shape == CursorShape::drag)
        QApplication::setOverrideCursor(Qt::DragCopyCursor);
}

int QtBackend::trackPopupMenu(const Menu &popup, Point screen, Window &owner)
{
    const Window *top = &owner;
    while (top->parent())
        top = top->parent();
    auto found = state_->widgets.find(top->windowId());
    if (found == state_->widgets.end())
        return 0;
    QMenu menu;
    for (int position = 0; position < popup.itemCount(); ++position) {
        const MenuItem *item = popup.itemAt(position);
        if (item->separator || item->popup) {
            menu.addSeparator();
            continue;
        }
        QAction *action = menu.addAction(QString::fromStdString(item->text));
        action->setData(item->id);
        action->setEnabled(!item->greyed);
        action->setCheckable(item->checked);
        action->setChecked(item->checked);
    }
    const Point origin = top->clientOrigin();
    const QPoint at(screen.x - origin.x, screen.y - origin.y + menuBandHeight(*top));
    QAction *chosen = menu.exec(found->second->mapToGlobal(at));
    return chosen ? chosen->data().toInt() : 0;
}

void QtBackend::setClipboardData(const std::string &format, const std::string &bytes)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    auto *data = new QMimeData();
    if (const QMimeData *held = clipboard->mimeData())
        for (const QString &type : held->formats())
            data->setData(type, held->data(type));
    data->setData(mimeTypeOf(format),
                  QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    clipboard->setMimeData(data);
    std::vector<std::string> &formats = state_->clipboardFormats;
    if (std::find(formats.begin(), formats.end(), format) == formats.end())
        formats.push_back(format);
}

std::optional<std::string> QtBackend::clipboardData(const std::string &format) const
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    const QString type = mimeTypeOf(format);
    if (!data || !data->hasFormat(type))
        return std::nullopt;
    const QByteArray bytes = data->data(type);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void QtBackend::emptyClipboard()
{
    QGuiApplication::clipboard()->clear();
    state_->clipboardFormats.clear();
}

std::vector<std::string> QtBackend::clipboardFormats() const
{
    std::vector<std::string> held;
    for (const std::string &format : state_->clipboardFormats)
        if (clipboardData(format))
            held.push_back(format);
    // Text another program put there counts as text.
    if (held.empty() && clipboardData(clipboardTextFormat))
        held.push_back(clipboardTextFormat);
    return held;
}

void QtBackend::takeSystemInput()
{
    const std::int64_t now = programClock().elapsedNanoseconds();
    if (now - state_->lastTaken < inputInterval)
        return;
    state_->lastTaken = now;
    state_->takeQtEvents();
}

void QtBackend::takeInputNow()
{
    state_->lastTaken = programClock().elapsedNanoseconds();
    state_->takeQtEvents();
}

void QtBackend::waitForInput(int milliseconds)
{
    if (state_->inputs.empty()) {
        QEventLoop loop;
        QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
        state_->waiting = &loop;
        loop.exec();
        state_->waiting = nullptr;
    }
    takeInputNow();
}

bool QtBackend::grabWindow(const Window &topLevel, const std::string &path, std::string &reason)
{
    auto found = state_->widgets.find(topLevel.windowId());
    if (found == state_->widgets.end()) {
        reason = "the window is not shown";
        return false;
    }
    const QWidget &widget = *found->second;
    const QImage image = state_->compose(topLevel, {widget.width(), widget.height()});
    if (!image.save(QString::fromStdString(path), "PNG")) {
        reason = "cannot write " + path;
        return false;
    }
    return true;
}

bool QtBackend::grabWidget(const Window &topLevel, const std::string &path, std::string &reason,
                           Rect clientPart)
{
    auto found = state_->widgets.find(topLevel.windowId());
    if (found == state_->widgets.end()) {
        reason = "the window is not shown";
        return false;
    }
    QWidget &widget = *found->second;
    QRect part = widget.rect();
    if (!clientPart.isEmpty())
        part = QRect(clientPart.left, clientPart.top + menuBandHeight(topLevel), clientPart.width(),
                     clientPart.height());
    if (!widget.grab(part).toImage().save(QString::fromStdString(path), "PNG")) {
        reason = "cannot write " + path;
        return false;
    }
    return true;
}

// ---- Composing ------------------------------------------------------------------

QImage QtBackend::State::compose(const Window &topLevel, Size size) const
{
    QImage image(std::max(size.width, 1), std::max(size.height, 1), QImage::Format_RGB32);
    const Colour face = systemColour(SystemColour::buttonFace);
    image.fill(QColor(static_cast<int>(face & 0xFF), static_cast<int>(face >> 8 & 0xFF),
                      static_cast<int>(face >> 16 & 0xFF)));
    const Point client = topLevel.clientOrigin();
    const Point widgetOrigin{client.x, client.y - menuBandHeight(topLevel)};
    drawMenuBand(image, const_cast<Window &>(topLevel));
    drawWindowTree(image, topLevel, widgetOrigin, {0, 0, image.width(), image.height()});
    return image;
}

void QtBackend::State::drawMenuBand(QImage &image, Window &topLevel) const
{
    auto *frame = dynamic_cast<FrameWindow *>(&topLevel);
    if (!frame || !topLevel.style().menuBar)
        return;
    QtDevice device(image);
    const int height = systemMetrics().menuHeight;
    device.fillRect({0, 0, image.width(), height}, solidBrush(systemColour(SystemColour::menu)));
    device.setBackgroundMode(BackgroundMode::transparent);
    device.setTextColour(systemColour(SystemColour::menuText));
    int x = 0;
    const Menu &bar = frame->menuBar();
    for (int position = 0; position < bar.itemCount(); ++position) {
        const std::string text = withoutMnemonics(bar.itemAt(position)->text);
        const int width = device.textExtent(text).width + 2 * menuTitlePadding;
        device.textOut({x + menuTitlePadding, (height - device.textMetrics().height) / 2}, text);
        x += width;
    }
}

void QtBackend::State::drawWindowTree(QImage &image, const Window &window, Point widgetOrigin,
                                      const Rect &clip) const
{
    const Point origin = window.clientOrigin();
    const Rect client =
        offsetRect(window.clientRect(), origin.x - widgetOrigin.x, origin.y - widgetOrigin.y);
    const Rect shown = intersection(client, clip);
    if (shown.isEmpty())
        return;
    auto picture = pictures.find(window.windowId());
    if (picture != pictures.end()) {
        QPainter painter(&image);
        painter.setClipRect(QRect(shown.left, shown.top, shown.width(), shown.height()));
        painter.drawImage(client.left, client.top, picture->second);
    }
    drawScrollBars(image, window, client, shown);
    for (const Window *child : shownChildren(window)) {
        drawDecoration(image, *child, widgetOrigin, shown);
        drawWindowTree(image, *child, widgetOrigin, shown);
    }
}

void QtBackend::State::drawDecoration(QImage &image, const Window &window, Point widgetOrigin,
                                      const Rect &clip) const
{
    const WindowStyle &style = window.style();
    if (!style.caption && !style.border && !style.sizingFrame)
        return;
    const Point parentOrigin = window.parent()->clientOrigin();
    const Rect outer = offsetRect(window.windowRect(), parentOrigin.x - widgetOrigin.x,
                                  parentOrigin.y - widgetOrigin.y);
    QtDevice device(image, {}, intersection(outer, clip));
    const SystemMetrics &metrics = systemMetrics();
    device.fillRect(outer, solidBrush(systemColour(SystemColour::buttonFace)));
    device.frameRect(outer, solidBrush(systemColour(SystemColour::buttonShadow)));
    if (!style.caption)
        return;
    const int inset = (style.sizingFrame ? metrics.frameWidth : 0) + (style.border ? 1 : 0);
    const Rect caption{outer.left + inset, outer.top + inset, outer.right - inset,
                       outer.top + inset + metrics.captionHeight};
    const auto *child = dynamic_cast<const MdiChild *>(&window);
    const bool active = child && child->client().captionActiveChild() == child;
    device.fillRect(caption, solidBrush(active ? rgb(0, 0, 128) : rgb(128, 128, 128)));
    LogicalFont bold = guiFont();
    bold.weight = 700;
    device.selectFont(bold);
    device.setBackgroundMode(BackgroundMode::transparent);
    device.setTextColour(active ? rgb(255, 255, 255) : rgb(192, 192, 192));
    device.setClip(
        {caption.left, caption.top, caption.right - metrics.captionHeight, caption.bottom});
    device.textOut(
        {caption.left + 3, caption.top + (caption.height() - device.textMetrics().height) / 2},
        window.caption());
    device.clearClip();
    // The close button: a raised square with a cross.
    const Rect button{caption.right - metrics.captionHeight + 2, caption.top + 2, caption.right - 2,
                      caption.bottom - 2};
    device.fillRect(button, solidBrush(systemColour(SystemColour::buttonFace)));
    device.selectPen({PenStyle::solid, 1, rgb(0, 0, 0)});
    device.moveTo({button.left + 4, button.top + 3});
    device.lineTo({button.right - 4, button.bottom - 3});
    device.moveTo({button.right - 5, button.top + 3});
    device.lineTo({button.left + 3, button.bottom - 3});
}

void QtBackend::State::drawScrollBars(QImage &image, const Window &window, const Rect &client,
                                      const Rect &clip) const
{
    for (const ScrollBarKind kind : {ScrollBarKind::vertical, ScrollBarKind::horizontal}) {
        if (!showsBar(window, kind))
            continue;
        const BarLayout layout = barLayout(window, kind);
        const Rect bar = offsetRect(layout.bar, client.left, client.top);
        QtDevice device(image, {}, intersection(bar, clip));
        device.fillRect(bar, solidBrush(rgb(224, 224, 224)));
        const int side = systemMetrics().scrollBarWidth;
        // A raised square at `start` pixels along the bar.
        const auto square = [&](int start, int size) {
            const Rect box =
                layout.vertical
                    ? Rect{bar.left, bar.top + start, bar.right, bar.top + start + size}
                    : Rect{bar.left + start, bar.top, bar.left + start + size, bar.bottom};
            device.fillRect(box, solidBrush(systemColour(SystemColour::buttonFace)));
            device.frameRect(box, solidBrush(systemColour(SystemColour::buttonShadow)));
            return box;
        };
        // The arrows: a small black triangle pointing out of the bar.
        device.selectPen({PenStyle::solid, 1, rgb(0, 0, 0)});
        device.selectBrush(solidBrush(rgb(0, 0, 0)));
        for (const bool last : {false, true}) {
            const Rect box = square(last ? layout.length - side : 0, side);
            const int cx = (box.left + box.right) / 2;
            const int cy = (box.top + box.bottom) / 2;
            const int d = last ? 2 : -2;
            if (layout.vertical)
                device.polygon({{cx - 4, cy - d}, {cx + 4, cy - d}, {cx, cy + d}});
            else
                device.polygon({{cx - d, cy - 4}, {cx - d, cy + 4}, {cx + d, cy}});
        }
        if (layout.thumb > 0)
            (void)square(layout.thumbStart, layout.thumb);
    }
}

bool QtBackend::State::pressScrollBar(Window &window, Point point)
{
    for (const ScrollBarKind kind : {ScrollBarKind::vertical, ScrollBarKind::horizontal}) {
        if (!showsBar(window, kind))
            continue;
        const BarLayout layout = barLayout(window, kind);
        if (!contains(layout.bar, point))
            continue;
        const int along = layout.vertical ? point.y - layout.bar.top : point.x - layout.bar.left;
        const int side = systemMetrics().scrollBarWidth;
        int code = -1;
        if (along < side)
            code = scrollLineUp;
        else if (along >= layout.length - side)
            code = scrollLineDown;
        else if (layout.thumb > 0 && along < layout.thumbStart)
            code = scrollPageUp;
        else if (layout.thumb > 0 && along >= layout.thumbStart + layout.thumb)
            code = scrollPageDown;
        if (code < 0) {
            if (layout.thumb > 0)
                thumbDrag = ThumbDrag{window.windowId(), kind, along - layout.thumbStart};
            return true;
        }
        Message scroll{layout.vertical ? MessageKind::verticalScroll
                                       : MessageKind::horizontalScroll,
                       window.windowId()};
        scroll.code = code;
        scroll.position = window.scrollBar(kind).position;
        postMessage(scroll);
        scroll.code = scrollEnd;
        postMessage(scroll);
        return true;
    }
    return false;
}

void QtBackend::State::dragThumb(Window &topLevel, Point point, bool end)
{
    const ThumbDrag drag = *thumbDrag;
    if (end)
        thumbDrag.reset();
    Window *window = findWindow(drag.windowId);
    if (!window || !showsBar(*window, drag.kind))
        return;
    const BarLayout layout = barLayout(*window, drag.kind);
    const Point client = topLevel.clientOrigin();
    const Point origin = window->clientOrigin();
    // The pointer in the window's client area.
    const Point at{point.x + client.x - origin.x,
                   point.y - menuBandHeight(topLevel) + client.y - origin.y};
    const int along =
        (layout.vertical ? at.y - layout.bar.top : at.x - layout.bar.left) - drag.grab;
    Message scroll{layout.vertical ? MessageKind::verticalScroll : MessageKind::horizontalScroll,
                   window->windowId()};
    scroll.position = barPositionAt(*window, drag.kind, layout, along);
    scroll.code = end ? scrollThumbPosition : scrollThumbTrack;
    postMessage(scroll);
    if (end) {
        scroll.code = scrollEnd;
        postMessage(scroll);
    }
}

// ---- Input ------------------------------------------------------------------------

HitResult QtBackend::State::hitTest(Window &topLevel, Point point) const
{
    HitResult result;
    const int band = menuBandHeight(topLevel);
    if (point.y < band) {
        auto *frame = dynamic_cast<FrameWindow *>(&topLevel);
        if (!frame)
            return result;
        QImage scratch(1, 1, QImage::Format_RGB32);
        QtDevice device(scratch);
        int x = 0;
        const Menu &bar = frame->menuBar();
        for (int position = 0; position < bar.itemCount(); ++position) {
            x += device.textExtent(withoutMnemonics(bar.itemAt(position)->text)).width +
                 2 * menuTitlePadding;
            if (point.x < x) {
                result.window = &topLevel;
                result.hitTest = hitMenu;
                result.menuPosition = position;
                return result;
            }
        }
        return result;
    }
    const Point client = topLevel.clientOrigin();
    const Point screen{point.x + client.x, point.y - band + client.y};
    // The deepest shown window under the point, topmost first.
    Window *window = &topLevel;
    for (;;) {
        Window *under = nullptr;
        const std::vector<Window *> shown = shownChildren(*window);
        for (auto child = shown.rbegin(); child != shown.rend() && !under; ++child) {
            const Point parentOrigin = window->clientOrigin();
            if (contains(offsetRect((*child)->windowRect(), parentOrigin.x, parentOrigin.y),
                         screen))
                under = *child;
        }
        if (!under)
            break;
        window = under;
        const Point origin = window->clientOrigin();
        if (!contains(offsetRect(window->clientRect(), origin.x, origin.y), screen)) {
            // Outside its client area: the caption, its close button or the frame.
            const Rect outer = offsetRect(window->windowRect(), window->parent()->clientOrigin().x,
                                          window->parent()->clientOrigin().y);
            const bool onCaption = window->style().caption && screen.y < origin.y;
            const int buttonLeft =
                outer.right - (origin.x - outer.left) - systemMetrics().captionHeight;
            result.window = window;
            result.hitTest = onCaption ? (screen.x >= buttonLeft ? hitClose : hitCaption) : hitLeft;
            result.point = screen;
            return result;
        }
    }
    const Point origin = window->clientOrigin();
    result.window = window;
    result.point = {screen.x - origin.x, screen.y - origin.y};
    return result;
}

void QtBackend::State::postKey(Window &topLevel, const RawInput &input)
{
    Window *focus = focusWindow();
    const int target = focus ? focus->windowId() : topLevel.windowId();
    if (input.key != 0) {
        Message down{(input.modifiers & modifierAlt) ? MessageKind::systemKeyDown
                                                     : MessageKind::keyDown,
                     target};
        down.code = input.key;
        down.modifiers = input.modifiers;
        postMessage(down);
    }
    // The characters the key typed; Delete types none.
    for (const char32_t character : input.text) {
        if (character == 0x7F)
            continue;
        Message typed{MessageKind::character, target};
        typed.code = static_cast<int>(character);
        typed.modifiers = input.modifiers;
        postMessage(typed);
    }
}

void QtBackend::State::postPress(Window &topLevel, const RawInput &input)
{
    const HitResult hit = hitTest(topLevel, input.point);
    if (!hit.window)
        return;
    if (hit.menuPosition >= 0) {
        Message press{MessageKind::nonClientLeftDown, topLevel.windowId()};
        press.code = hitMenu;
        if (!filterBusyInput(press))
            openMenu(topLevel, hit.menuPosition);
        return;
    }
    if (hit.hitTest != 0) {
        const bool doubleClick = input.kind == RawInput::Kind::doubleClick;
        Message press{doubleClick ? MessageKind::nonClientLeftDoubleClick
                                  : MessageKind::nonClientLeftDown,
                      hit.window->windowId()};
        press.code = hit.hitTest;
        // A press on a caption activates the window and leaves it where it is.
        if (hit.hitTest == hitCaption) {
            if (auto *child = dynamic_cast<MdiChild *>(hit.window))
                if (!filterBusyInput(Message(MessageKind::leftDown, child->windowId())))
                    child->activate();
            return;
        }
        postMessage(press);
        return;
    }
    // A left press on a scroll bar works the bar; the window sees no press.
    if (!input.right && isOnScrollBar(*hit.window, hit.point)) {
        if (!filterBusyInput(Message(MessageKind::leftDown, hit.window->windowId())))
            (void)pressScrollBar(*hit.window, hit.point);
        return;
    }
    MessageKind kind = input.right ? MessageKind::rightDown : MessageKind::leftDown;
    if (input.kind == RawInput::Kind::doubleClick && !input.right)
        kind = MessageKind::leftDoubleClick;
    Message press{kind, hit.window->windowId()};
    press.point = hit.point;
    press.modifiers = input.modifiers;
    postMessage(press);
}

void QtBackend::State::postDrag(Window &topLevel, const RawInput &input)
{
    if (thumbDrag && !input.right) {
        dragThumb(topLevel, input.point, input.kind == RawInput::Kind::release);
        return;
    }
    MessageKind kind = MessageKind::mouseMove;
    if (input.kind == RawInput::Kind::release)
        kind = input.right ? MessageKind::rightUp : MessageKind::leftUp;
    Window *target = nullptr;
    Point point;
    if (Window *capture = Window::captureWindow()) {
        // The window holding the capture gets the point wherever it is, even
        // outside its client area or the widget.
        const Point client = topLevel.clientOrigin();
        const Point origin = capture->clientOrigin();
        target = capture;
        point = {input.point.x + client.x - origin.x,
                 input.point.y - menuBandHeight(topLevel) + client.y - origin.y};
    } else {
        const HitResult hit = hitTest(topLevel, input.point);
        if (!hit.window || hit.hitTest != 0 || hit.menuPosition >= 0)
            return; // outside every client area: nobody is dragging there
        target = hit.window;
        point = hit.point;
    }
    Message message{kind, target->windowId()};
    message.point = point;
    message.modifiers = input.modifiers;
    postMessage(message);
}

void QtBackend::State::postWheel(Window &topLevel, const RawInput &input)
{
    const HitResult hit = hitTest(topLevel, input.point);
    if (!hit.window || hit.hitTest != 0 || hit.menuPosition >= 0)
        return;
    Message message{input.across ? MessageKind::mouseHorizontalWheel : MessageKind::mouseWheel,
                    hit.window->windowId()};
    message.code = input.delta;
    message.point = hit.point;
    message.modifiers = input.modifiers;
    postMessage(message);
}

void QtBackend::State::openMenu(Window &topLevel, int position)
{
    auto *frame = dynamic_cast<FrameWindow *>(&topLevel);
    Menu *popup = frame ? frame->openMenuPopup(position) : nullptr;
    auto found = widgets.find(topLevel.windowId());
    if (!popup || found == widgets.end())
        return;
    QMenu menu;
    std::vector<std::pair<QMenu *, const Menu *>> pending{{&menu, popup}};
    // The popup's items, its own popups as sub-menus.
    for (std::size_t next = 0; next < pending.size(); ++next) {
        auto [qtMenu, source] = pending[next];
        for (int at = 0; at < source->itemCount(); ++at) {
            const MenuItem *item = source->itemAt(at);
            if (item->separator) {
                qtMenu->addSeparator();
            } else if (item->popup) {
                QMenu *sub = qtMenu->addMenu(QString::fromStdString(item->text));
                pending.emplace_back(sub, item->popup.get());
            } else {
                QAction *action = qtMenu->addAction(QString::fromStdString(item->text));
                action->setData(item->id);
                action->setEnabled(!item->greyed);
                action->setCheckable(item->checked);
                action->setChecked(item->checked);
            }
        }
    }
    QImage scratch(1, 1, QImage::Format_RGB32);
    QtDevice device(scratch);
    int x = 0;
    for (int at = 0; at < position; ++at)
        x += device.textExtent(withoutMnemonics(frame->menuBar().itemAt(at)->text)).width +
             2 * menuTitlePadding;
    QAction *chosen = menu.exec(found->second->mapToGlobal(QPoint(x, systemMetrics().menuHeight)));
    if (!chosen)
        return;
    Message command{MessageKind::command, topLevel.windowId()};
    command.code = chosen->data().toInt();
    postMessage(command);
}

void QtBackend::State::postInput(const RawInput &input)
{
    Window *topLevel = findWindow(input.windowId);
    if (!topLevel || !topLevel->hasHandle())
        return;
    switch (input.kind) {
    case RawInput::Kind::key:
        postKey(*topLevel, input);
        return;
    case RawInput::Kind::press:
    case RawInput::Kind::doubleClick:
        postPress(*topLevel, input);
        return;
    case RawInput::Kind::move:
    case RawInput::Kind::release:
        postDrag(*topLevel, input);
        return;
    case RawInput::Kind::wheel:
        postWheel(*topLevel, input);
        return;
    case RawInput::Kind::resize: {
        const Rect outer = topLevel->windowRect();
        const Rect client = topLevel->clientRect();
        const int width = input.size.width + outer.width() - client.width();
        const int height =
            input.size.height - menuBandHeight(*topLevel) + outer.height() - client.height();
        auto found = widgets.find(input.windowId);
        if (found != widgets.end())
            found->second->librarySize = input.size;
        topLevel->moveWindow(outer.left, outer.top, width, height);
        return;
    }
    case RawInput::Kind::close: {
        Message press{MessageKind::nonClientLeftDown, topLevel->windowId()};
        press.code = hitClose;
        postMessage(press);
        return;
    }
    }
}

void QtBackend::State::takeQtEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    while (!inputs.empty()) {
        const RawInput input = std::move(inputs.front());
        inputs.pop_front();
        postInput(input);
    }
}

} // namespace zolvin::platform
