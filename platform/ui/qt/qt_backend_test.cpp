// qt_backend_test.cpp: the desktop backend on Qt's offscreen platform: input turned into the
// library's messages, the busy-time filter over it, the pictures shown, the clipboard and the
// Qt device against the picture device's reference sheets.
#include "platform/ui/qt/qt_backend.h"

#include "graph/graph_device.h"
#include "graph/sample_sheets.h"
#include "platform/clock/clock.h"
#include "platform/testing/scratch_folder.h"
#include "platform/ui/busy.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/name_drag.h"
#include "platform/ui/qt/qt_device.h"
#include "platform/ui/qt/qt_test_desktop_internal.h"
#include "platform/ui/scroller.h"
#include "platform/ui/ui.h"
#include "platform/ui/window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace zolvin;
using namespace zolvin::platform;

namespace {

// One message as a window received it.
struct Received {
    MessageKind kind;
    int code;
    int modifiers;
    Point point;
    friend bool operator==(const Received &, const Received &) = default;
};

// A window that keeps the input messages it receives and paints a fixed picture.
class InputRecorder final : public Window {
public:
    explicit InputRecorder(Window *parent) : Window(parent) {}
    long WindowProc(const Message &message) override
    {
        if (message.kind == MessageKind::keyDown || message.kind == MessageKind::character ||
            message.kind == MessageKind::leftDown || message.kind == MessageKind::rightDown ||
            message.kind == MessageKind::mouseMove || message.kind == MessageKind::leftUp ||
            message.kind == MessageKind::rightUp || message.kind == MessageKind::mouseWheel)
            received.push_back({message.kind, message.code, message.modifiers, message.point});
        if (message.kind == MessageKind::dropNames && message.names) {
            received.push_back({message.kind, message.code, message.modifiers, message.point});
            dropped = *message.names;
        }
        return Window::WindowProc(message);
    }
    std::vector<Received> received;
    std::vector<std::string> dropped; // the names of the last drop

protected:
    void Paint(DeviceContext &device, bool, const Rect &) override
    {
        device.fillRect(clientRect(), solidBrush(rgb(255, 255, 224)));
        device.textOut({4, 4}, "Sample 123");
        device.selectPen({PenStyle::solid, 1, rgb(200, 0, 0)});
        device.moveTo({0, 0});
        device.lineTo({60, 30});
    }
};

// A window whose press starts a drag of two names and whose release drops them, as a list
// pane does.
class DragSource final : public Window {
public:
    explicit DragSource(Window *parent) : Window(parent) {}

protected:
    void EvLButtonDown(int, Point) override
    {
        setCapture();
        beginNameDrag(*this, {"GDP", "CPI"});
    }
    void EvLButtonUp(int, Point point) override
    {
        releaseCapture();
        const Point origin = clientOrigin();
        (void)dropDraggedNames({origin.x + point.x, origin.y + point.y});
    }
};

// A frame with a menu bar and one recording child at (10, 20) of its client area.
class DesktopFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        installBackend(&testDesktop());
        clearMessageQueue();
        Menu bar;
        Menu file;
        file.appendItem(101, "&New");
        bar.appendPopup("&File", file);
        frame = new FrameWindow("Desk", bar);
        frame->style().menuBar = true;
        frame->moveWindow(0, 0, 320, 200);
        child = new InputRecorder(frame);
        child->moveWindow(10, 20, 120, 60);
        ASSERT_TRUE(frame->Create());
        frame->Show(ShowCommand::normal);
        child->SetFocus();
        child->invalidate();
        pumpMessages();
        widget = shownWidget();
        ASSERT_NE(widget, nullptr);
    }
    void TearDown() override
    {
        if (frame->hasHandle())
            frame->Destroy();
        delete frame;
        clearMessageQueue();
        takeBreakRequest();
        installBackend(nullptr);
    }
    static QWidget *shownWidget()
    {
        for (QWidget *candidate : QApplication::topLevelWidgets())
            if (candidate->isVisible() && candidate->windowTitle() == "Desk")
                return candidate;
        return nullptr;
    }
    // Hands the widget what a user's key gives, then lets the library take it.
    void typeKey(int qtKey, Qt::KeyboardModifiers modifiers, const QString &text)
    {
        QKeyEvent press(QEvent::KeyPress, qtKey, modifiers, text);
        QApplication::sendEvent(widget, &press);
    }
    void press(QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        QMouseEvent event(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), button, button,
                          Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
    // A move (with the buttons held) or a release.
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
    // A wheel's turn by the angle (120 a notch) over the point.
    void turnWheel(QPoint at, int angle)
    {
        QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &event);
    }
    // A horizontal turn (angle.x) or a vertical one (angle.y), with the modifiers held.
    void turnWheel(QPoint at, QPoint angle, Qt::KeyboardModifiers modifiers)
    {
        QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), angle, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &event);
    }
    void requestClose()
    {
        QCloseEvent event;
        QApplication::sendEvent(widget, &event);
    }
    void deliver()
    {
        testDesktop().takeInputNow();
        pumpMessages();
    }

    FrameWindow *frame = nullptr;
    InputRecorder *child = nullptr;
    QWidget *widget = nullptr;
};

TEST_F(DesktopFixture, KeysBecomeKeyAndCharacterMessagesForTheFocus)
{
    struct Case {
        const char *name;
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        QString text;
        std::vector<Received> expected;
    };
    const std::vector<Case> cases = {
        {"letter",
         Qt::Key_A,
         Qt::NoModifier,
         "a",
         {{MessageKind::keyDown, 'A', 0, {}}, {MessageKind::character, 'a', 0, {}}}},
        {"shifted",
         Qt::Key_B,
         Qt::ShiftModifier,
         "B",
         {{MessageKind::keyDown, 'B', modifierShift, {}},
          {MessageKind::character, 'B', modifierShift, {}}}},
        {"enter",
         Qt::Key_Return,
         Qt::NoModifier,
         "\r",
         {{MessageKind::keyDown, keyReturn, 0, {}}, {MessageKind::character, keyReturn, 0, {}}}},
        {"F1 types nothing",
         Qt::Key_F1,
         Qt::NoModifier,
         "",
         {{MessageKind::keyDown, keyF1, 0, {}}}},
        {"delete types nothing",
         Qt::Key_Delete,
         Qt::NoModifier,
         "\x7f",
         {{MessageKind::keyDown, keyDelete, 0, {}}}},
        {"tab stays with the window",
         Qt::Key_Tab,
         Qt::NoModifier,
         "\t",
         {{MessageKind::keyDown, keyTab, 0, {}}, {MessageKind::character, keyTab, 0, {}}}},
    };
    for (const Case &c : cases) {
        child->received.clear();
        typeKey(c.qtKey, c.modifiers, c.text);
        deliver();
        EXPECT_EQ(child->received, c.expected) << c.name;
    }
}

TEST_F(DesktopFixture, PressesLandInTheClientAreaUnderThem)
{
    // The widget shows the menu bar (19 pixels) above the frame's client area,
    // and the child's client area starts at (10, 20) of it.
    press(QPoint(15, 19 + 20 + 7));
    press(QPoint(129, 19 + 79), Qt::RightButton);
    press(QPoint(200, 150)); // the frame's own client area
    deliver();
    const std::vector<Received> expected = {{MessageKind::leftDown, 0, 0, {5, 7}},
                                            {MessageKind::rightDown, 0, 0, {119, 59}}};
    EXPECT_EQ(child->received, expected);
}

// A drag's moves and its release reach the client area under them, nothing
// outside it; with the mouse capture, the window holding it gets them wherever
// the pointer goes (over the menu bar: above its client area), in its own
// client coordinates.
TEST_F(DesktopFixture, DragsReachTheClientAreaUnderThemOrTheCapture)
{
    press(QPoint(15, 19 + 20 + 7));
    mouse(QEvent::MouseMove, QPoint(40, 49), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, QPoint(45, 50), Qt::LeftButton, Qt::NoButton);
    mouse(QEvent::MouseMove, QPoint(40, 5), Qt::NoButton, Qt::LeftButton); // the menu bar
    mouse(QEvent::MouseButtonRelease, QPoint(129, 98), Qt::RightButton, Qt::NoButton);
    deliver();
    const std::vector<Received> dragged = {{MessageKind::leftDown, 0, 0, {5, 7}},
                                           {MessageKind::mouseMove, 0, 0, {30, 10}},
                                           {MessageKind::leftUp, 0, 0, {35, 11}},
                                           {MessageKind::rightUp, 0, 0, {119, 59}}};
    EXPECT_EQ(child->received, dragged);

    child->received.clear();
    child->setCapture();
    mouse(QEvent::MouseMove, QPoint(200, 5), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, QPoint(300, 150), Qt::LeftButton, Qt::NoButton);
    deliver();
    Window::releaseCapture();
    const std::vector<Received> captured = {{MessageKind::mouseMove, 0, 0, {190, -34}},
                                            {MessageKind::leftUp, 0, 0, {290, 111}}};
    EXPECT_EQ(child->received, captured);
}

// Names dragged from one window of the frame are dropped on the window under the release;
// the pointer shows the drag until then.
TEST_F(DesktopFixture, NamesDraggedFromOneWindowAreDroppedOnTheWindowUnderTheRelease)
{
    auto *source = new DragSource(frame);
    source->moveWindow(160, 20, 100, 60);
    ASSERT_TRUE(source->Create());
    pumpMessages();
    press(QPoint(170, 19 + 30));
    deliver();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::DragCopyCursor);
    mouse(QEvent::MouseMove, QPoint(90, 19 + 45), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, QPoint(60, 19 + 40), Qt::LeftButton, Qt::NoButton);
    deliver();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The recorder's client area starts at (10, 20) of the frame's.
    const std::vector<Received> expected = {
        {MessageKind::dropNames, source->windowId(), 0, {50, 20}}};
    EXPECT_EQ(child->received, expected);
    EXPECT_EQ(child->dropped, (std::vector<std::string>{"GDP", "CPI"}));
}

TEST_F(DesktopFixture, BusyTimeSwallowsPressesAndCloseRequestsAndBreaksOnF1)
{
    {
        MessageMasker busy;
        press(QPoint(15, 19 + 27));
        requestClose();
        typeKey(Qt::Key_F1, Qt::NoModifier, "");
        typeKey(Qt::Key_A, Qt::NoModifier, "a");
        testDesktop().takeInputNow();
        pumpBusyMessages();
    }
    EXPECT_TRUE(frame->hasHandle()) << "a close request while busy closed the frame";
    EXPECT_TRUE(takeBreakRequest()) << "F1 while busy raised no break";
    // Keys other than the break keys pass; the press was swallowed.
    const std::vector<Received> expected = {{MessageKind::keyDown, 'A', 0, {}},
                                            {MessageKind::character, 'a', 0, {}}};
    EXPECT_EQ(child->received, expected);
    // Idle, the same request closes the frame.
    requestClose();
    deliver();
    EXPECT_FALSE(frame->hasHandle());
}

// The wheel's turn reaches the client area under the pointer with its angle
// and the point in that client area; over the menu bar it goes nowhere, and
// while busy it is swallowed like a press.
TEST_F(DesktopFixture, TheWheelReachesTheClientAreaUnderItAndNotWhileBusy)
{
    turnWheel(QPoint(15, 19 + 20 + 7), 120);
    turnWheel(QPoint(30, 19 + 40), -360);
    turnWheel(QPoint(15, 5), 120);    // the menu bar
    turnWheel(QPoint(200, 150), 120); // the frame's own client area
    deliver();
    {
        MessageMasker busy;
        turnWheel(QPoint(15, 19 + 20 + 7), 120);
        testDesktop().takeInputNow();
        pumpBusyMessages();
    }
    const std::vector<Received> expected = {{MessageKind::mouseWheel, 120, 0, {5, 7}},
                                            {MessageKind::mouseWheel, -360, 0, {20, 20}}};
    EXPECT_EQ(child->received, expected);
}

TEST_F(DesktopFixture, ScrollBarsScrollByArrowTroughAndDraggedThumbAndTheWheelScrollsAcross)
{
    // A 200 x 140 pane scrolling 100 columns and 1,000 rows, a page 50 rows: its vertical
    // bar lies along x 184-199, y 0-123 (the horizontal bar below it), the thumb 16 pixels
    // high moving over 124 - 3 x 16 = 76 pixels.
    child->moveWindow(10, 20, 200, 140);
    Scroller scroller(child, 1, 1, 0, 0);
    scroller.setRange(100, 1000);
    scroller.yPage = 50;
    child->invalidate();
    pumpMessages();
    const auto at = [](int x, int y) { return QPoint(10 + x, 19 + 20 + y); };
    const auto click = [&](QPoint point) {
        press(point);
        mouse(QEvent::MouseButtonRelease, point, Qt::LeftButton, Qt::NoButton);
        deliver();
    };
    click(at(190, 116)); // the down arrow: a line
    EXPECT_EQ(scroller.yPosition(), 1);
    click(at(190, 100)); // the trough below the thumb: a page
    EXPECT_EQ(scroller.yPosition(), 51);
    click(at(190, 5)); // the up arrow
    EXPECT_EQ(scroller.yPosition(), 50);
    // The thumb starts at 16 + 76 x 50 / 1000 = 19; held 1 pixel into it and moved to 55,
    // its start at 54 is 38 of 76 pixels along: row 500. The pane sees no press.
    press(at(190, 20));
    mouse(QEvent::MouseMove, at(190, 40), Qt::NoButton, Qt::LeftButton);
    deliver();
    EXPECT_EQ(scroller.yPosition(), 303); // 39 - 16 = 23 of 76 pixels, to the nearest row
    mouse(QEvent::MouseMove, at(190, 55), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, at(190, 55), Qt::LeftButton, Qt::NoButton);
    deliver();
    EXPECT_EQ(scroller.yPosition(), 500);
    EXPECT_EQ(child->scrollBar(ScrollBarKind::vertical).position, 500);
    // The bar is drawn: its thumb at 54-69, the trough below it.
    child->invalidate();
    pumpMessages();
    ScratchFolder folder;
    std::string reason;
    ASSERT_TRUE(testDesktop().grabWindow(*frame, folder.file("bars.png"), reason)) << reason;
    const QImage shown(QString::fromStdString(folder.file("bars.png")));
    EXPECT_EQ(imagePixel(shown, 10 + 190, 19 + 20 + 100), rgb(224, 224, 224));
    EXPECT_EQ(imagePixel(shown, 10 + 190, 19 + 20 + 60), systemColour(SystemColour::buttonFace));
    EXPECT_EQ(imagePixel(shown, 10 + 100, 19 + 20 + 60), rgb(255, 255, 224)); // the pane's own
    for (const Received &received : child->received)
        EXPECT_NE(received.kind, MessageKind::leftDown);
    // The horizontal wheel: a notch to the right scrolls 3 columns right, Shift with the
    // vertical wheel a notch away from the user 3 back to the left.
    turnWheel(at(50, 50), QPoint(-120, 0), Qt::NoModifier);
    deliver();
    EXPECT_EQ(scroller.xPosition(), 3);
    EXPECT_EQ(scroller.yPosition(), 500);
    turnWheel(at(50, 50), QPoint(0, 120), Qt::ShiftModifier);
    deliver();
    EXPECT_EQ(scroller.xPosition(), 0);
}

TEST_F(DesktopFixture, AMenuTitleOpensItsPopupAndTheChoiceIsPostedAsACommand)
{
    // Chooses the popup's first item once Qt's menu shows (looking for a
    // second at most); counts the popups shown.
    int popupsShown = 0;
    const auto chooseFirst = [&] {
        auto *watch = new QTimer();
        auto *tries = new int(0);
        QObject::connect(watch, &QTimer::timeout, [&popupsShown, watch, tries] {
            QMenu *menu = nullptr;
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (auto *shown = qobject_cast<QMenu *>(widget); shown && shown->isVisible())
                    menu = shown;
            if (menu) {
                ++popupsShown;
                menu->setActiveAction(menu->actions().front());
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(menu, &enter);
            }
            if (menu || ++*tries > 100) {
                watch->stop();
                watch->deleteLater();
                delete tries;
            }
        });
        watch->start(10);
    };
    // The title "File" starts at the band's left edge.
    chooseFirst();
    press(QPoint(8, 8));
    testDesktop().takeInputNow();
    const std::optional<Message> chosen = takePostedMessage();
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->kind, MessageKind::command);
    EXPECT_EQ(chosen->code, 101);
    EXPECT_EQ(chosen->target, frame->windowId());
    EXPECT_EQ(popupsShown, 1);
    // While busy the menu bar does not open (an open one would wait for a
    // choice until the test's time-out).
    {
        MessageMasker busy;
        press(QPoint(8, 8));
        testDesktop().takeInputNow();
    }
    EXPECT_FALSE(takePostedMessage().has_value());
}

TEST_F(DesktopFixture, TheBusyPumpTakesTheDisplaysInputAtMostEvery20Milliseconds)
{
    TestClock clock(0);
    installClock(&clock);
    testDesktop().takeInputNow(); // the interval starts here, whatever a test before left
    struct Step {
        std::int64_t advance; // nanoseconds since the step before
        bool taken;           // the key typed before the look is posted
    };
    const Step steps[] = {
        {10'000'000, false}, {9'999'999, false}, {1, true}, {19'000'000, false}, {1'000'000, true}};
    for (const Step &step : steps) {
        clock.advance(step.advance);
        typeKey(Qt::Key_F1, Qt::NoModifier, "");
        testDesktop().takeSystemInput();
        EXPECT_EQ(takePostedMessage().has_value(), step.taken) << "after " << step.advance << " ns";
        // A key not taken waits for the next look.
        clearMessageQueue();
    }
    installClock(nullptr);
}

TEST_F(DesktopFixture, TheWidgetShowsExactlyThePictureComposedFromThePaints)
{
    ScratchFolder folder;
    std::string reason;
    ASSERT_TRUE(testDesktop().grabWidget(*frame, folder.file("widget.png"), reason)) << reason;
    ASSERT_TRUE(testDesktop().grabWindow(*frame, folder.file("composed.png"), reason)) << reason;
    const QImage shown(QString::fromStdString(folder.file("widget.png")));
    const QImage composed(QString::fromStdString(folder.file("composed.png")));
    // The widget is the frame's client area under the menu bar; the desktop
    // draws the frame's caption and borders.
    const Rect client = frame->clientRect();
    ASSERT_EQ(shown.size(), QSize(client.width(), client.height() + 19));
    ASSERT_EQ(shown.size(), composed.size());
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            differing += shown.pixel(x, y) != composed.pixel(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0);
    // The child's paint sits at (10, 20) of the client area, below the menu bar.
    EXPECT_EQ(imagePixel(composed, 10 + 100, 19 + 20 + 50), rgb(255, 255, 224));
    // The child's line from (0, 0) to (60, 30) crosses its column 30 at row 15.
    bool lineCrosses = false;
    for (int y = 19 + 20 + 14; y <= 19 + 20 + 16; ++y)
        lineCrosses = lineCrosses || imagePixel(composed, 10 + 30, y) == rgb(200, 0, 0);
    EXPECT_TRUE(lineCrosses);
}

TEST(QtClipboard, KeepsTextAndRichTextInTheirOrder)
{
    QtBackend &backend = testDesktop();
    backend.emptyClipboard();
    EXPECT_TRUE(backend.clipboardFormats().empty());
    backend.setClipboardData(clipboardRichTextFormat, "{\\rtf1 x}");
    backend.setClipboardData(clipboardTextFormat, "x\ty");
    EXPECT_EQ(backend.clipboardFormats(),
              (std::vector<std::string>{clipboardRichTextFormat, clipboardTextFormat}));
    EXPECT_EQ(backend.clipboardData(clipboardTextFormat).value_or("?"), "x\ty");
    EXPECT_EQ(backend.clipboardData(clipboardRichTextFormat).value_or("?"), "{\\rtf1 x}");
    backend.emptyClipboard();
    EXPECT_FALSE(backend.clipboardData(clipboardTextFormat));
}

// The graph device's sample sheets painted through the Qt device match the
// picture device's committed references (at most 0.5 % of the pixels differ
// by more than 48 in a channel).
TEST(QtDevice, SampleSheetsMatchThePictureReferences)
{
    testDesktop();
    ScratchFolder folder;
    for (const char *sheet : {"styles", "objects"}) {
        const Size size = sampleSheetSize(sheet);
        QImage image(size.width, size.height, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            GraphDC dc(std::make_unique<QtDevice>(image));
            ASSERT_TRUE(drawSampleSheet(sheet, dc)) << sheet;
        }
        const std::string path = folder.file(std::string(sheet) + ".png");
        ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG"));
        const std::string reference =
            std::string(ZOLVIN_SOURCE_DIR) + "/graph/testdata/" + sheet + "_96.png";
        std::string message;
        const double share = pictureDifferenceShare(path, reference, "", message);
        EXPECT_GE(share, 0) << sheet << ": " << message;
        EXPECT_LE(share, 0.005) << sheet;
    }
}

// Lines across or down cover their start pixel and stop short of their end,
// in either direction, a clip cutting them; a wide pen leaves the pixels past
// its width white. A slanted hairline goes through Qt's stroker, which starts
// it one pixel in: only its run and its end are checked.
TEST(QtDevice, LinesCoverTheirStartAndStopShortOfTheirEnd)
{
    testDesktop();
    struct Case {
        const char *what;
        Point from, to;
        Pen pen;
        std::vector<Point> inked, blank;
    };
    const Colour ink = rgb(0, 0, 255);
    const Pen hairline{PenStyle::solid, 1, ink};
    const Case cases[] = {
        {"rightwards",
         {2, 5},
         {12, 5},
         hairline,
         {{2, 5}, {7, 5}, {11, 5}},
         {{1, 5}, {12, 5}, {7, 4}, {7, 6}}},
        {"leftwards", {12, 5}, {2, 5}, hairline, {{12, 5}, {3, 5}}, {{13, 5}, {2, 5}}},
        {"downwards", {4, 1}, {4, 9}, hairline, {{4, 1}, {4, 8}}, {{4, 0}, {4, 9}, {3, 5}, {5, 5}}},
        {"upwards", {4, 9}, {4, 1}, hairline, {{4, 9}, {4, 2}}, {{4, 10}, {4, 1}}},
        {"one pixel", {6, 6}, {7, 6}, hairline, {{6, 6}}, {{5, 6}, {7, 6}}},
        {"diagonal", {0, 0}, {5, 5}, hairline, {{1, 1}, {4, 4}}, {{5, 5}, {1, 0}}},
        {"clipped at 10", {2, 3}, {18, 3}, hairline, {{2, 3}, {9, 3}}, {{10, 3}, {15, 3}}},
        {"wide",
         {3, 8},
         {15, 8},
         Pen{PenStyle::solid, 3, ink},
         {{4, 7}, {8, 9}},
         {{8, 5}, {8, 11}}},
    };
    for (const Case &c : cases) {
        QImage image(20, 14, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QtDevice device(image);
            device.selectPen(c.pen);
            if (std::string(c.what) == "clipped at 10")
                device.setClip({0, 0, 10, 14});
            device.moveTo(c.from);
            device.lineTo(c.to);
        }
        for (const Point p : c.inked)
            EXPECT_EQ(imagePixel(image, p.x, p.y), ink) << c.what << " at " << p.x << ", " << p.y;
        for (const Point p : c.blank)
            EXPECT_EQ(imagePixel(image, p.x, p.y), rgb(255, 255, 255))
                << c.what << " at " << p.x << ", " << p.y;
    }
}

// The left, top, right and bottom of the pixels that are not white (-1s for none).
std::array<int, 4> inkBox(const QImage &image)
{
    std::array<int, 4> box{image.width(), image.height(), -1, -1};
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (imagePixel(image, x, y) != rgb(255, 255, 255))
                box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x),
                       std::max(box[3], y)};
    return box[2] < 0 ? std::array<int, 4>{-1, -1, -1, -1} : box;
}

// Text runs are drawn from pictures kept per text, face, size and colour: a
// run drawn again, in another colour or size, at another place or under a
// clip shows what it would the first time; an opaque background still fills
// the run's extent.
TEST(QtDevice, TextRunsKeepTheirColourSizePlaceAndClip)
{
    testDesktop();
    struct Run {
        const char *text;
        int height; // of the font, negative: the em in pixels
        bool bold;
        bool fixedPitch;
        Colour colour;
        Point at;
        int clipRight; // 0: no clip
        bool opaque;
    };
    const auto paint = [](const Run &run) {
        QImage image(160, 60, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QtDevice device(image);
            LogicalFont font;
            font.height = run.height;
            font.weight = run.bold ? 700 : 400;
            font.pitchAndFamily = run.fixedPitch ? 1 : 0;
            device.selectFont(font);
            device.setTextColour(run.colour);
            if (run.opaque) {
                device.setBackgroundMode(BackgroundMode::opaque);
                device.setBackgroundColour(rgb(0, 255, 0));
            }
            if (run.clipRight > 0)
                device.setClip({0, 0, run.clipRight, 60});
            device.textOut(run.at, run.text);
        }
        return image;
    };
    const Colour red = rgb(200, 0, 0);
    const Colour blue = rgb(0, 0, 200);
    const Run first{"Wage 1.5", -13, false, false, red, {10, 10}, 0, false};
    const QImage reference = paint(first);
    const std::array<int, 4> box = inkBox(reference);
    ASSERT_GE(box[0], 10);
    EXPECT_LE(box[0], 12) << "the ink starts at the run's left";
    EXPECT_GE(box[1], 10);
    EXPECT_LE(box[3], 10 + 16);
    // The darkest pixel's colour tells which colour the run was drawn in.
    const auto darkest = [](const QImage &image) {
        Colour found = rgb(255, 255, 255);
        int least = 3 * 255;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                if (qRed(p) + qGreen(p) + qBlue(p) < least) {
                    least = qRed(p) + qGreen(p) + qBlue(p);
                    found = rgb(qRed(p), qGreen(p), qBlue(p));
                }
            }
        return found;
    };
    EXPECT_EQ(darkest(reference), red);

    Run again = first;
    EXPECT_EQ(paint(again), reference) << "drawn a second time";
    Run inBlue = first;
    inBlue.colour = blue;
    EXPECT_EQ(darkest(paint(inBlue)), blue);
    EXPECT_EQ(inkBox(paint(inBlue)), box);
    Run moved = first;
    moved.at = {47, 31};
    EXPECT_EQ(inkBox(paint(moved)),
              (std::array<int, 4>{box[0] + 37, box[1] + 21, box[2] + 37, box[3] + 21}));
    Run larger = first;
    larger.height = -20;
    EXPECT_GT(inkBox(paint(larger))[2], box[2] + 10);
    Run bold = first;
    bold.bold = true;
    EXPECT_NE(paint(bold), reference);
    Run fixed = first;
    fixed.fixedPitch = true;
    EXPECT_NE(paint(fixed), reference);
    Run clipped = first;
    clipped.clipRight = 30;
    const std::array<int, 4> cut = inkBox(paint(clipped));
    EXPECT_EQ(cut[0], box[0]);
    EXPECT_EQ(cut[2], 29);
    Run opaque = first;
    opaque.opaque = true;
    EXPECT_EQ(imagePixel(paint(opaque), 10, 10), rgb(0, 255, 0));
    // Many other runs in between leave the first as it was.
    {
        QImage image(160, 60, QImage::Format_RGB32);
        QtDevice device(image);
        for (int k = 0; k < 5000; ++k)
            device.textOut({0, 0}, std::to_string(k));
    }
    EXPECT_EQ(paint(again), reference) << "after the kept runs started again";
}

// Fills, hairlines and text runs written straight into an image's pixels are
// what Qt's painter draws (an image of a format the device leaves to Qt),
// pixel for pixel, clips and a device origin included.
TEST(QtDevice, PixelsWrittenDirectlyEqualQtsPainting)
{
    testDesktop();
    const auto scene = [](QImage::Format format) {
        QImage image(120, 50, format);
        image.fill(Qt::white);
        {
            QtDevice device(image, {7, 3}, {2, 1, 110, 45});
            device.fillRect({-5, -5, 30, 12}, solidBrush(rgb(250, 240, 200)));
            device.selectPen({PenStyle::solid, 1, rgb(90, 90, 90)});
            device.moveTo({0, 20});
            device.lineTo({200, 20});
            device.moveTo({40, 40});
            device.lineTo({40, -4});
            LogicalFont font;
            font.height = -13;
            device.selectFont(font);
            device.setTextColour(rgb(20, 60, 160));
            device.textOut({-3, 2}, "Wage 1,234.5");
            device.setBackgroundMode(BackgroundMode::opaque);
            device.setBackgroundColour(rgb(255, 255, 160));
            device.setTextColour(rgb(170, 0, 0));
            device.setClip({30, 0, 40, 60});
            device.textOut({25, 24}, "-0.0731");
        }
        return image.convertToFormat(QImage::Format_RGB32);
    };
    const QImage direct = scene(QImage::Format_RGB32);
    const QImage painted = scene(QImage::Format_ARGB32);
    int differing = 0;
    for (int y = 0; y < direct.height(); ++y)
        for (int x = 0; x < direct.width(); ++x)
            differing += direct.pixel(x, y) != painted.pixel(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0);
    EXPECT_NE(imagePixel(direct, 47, 30), rgb(255, 255, 255)) << "the vertical line is drawn";
}

} // namespace
