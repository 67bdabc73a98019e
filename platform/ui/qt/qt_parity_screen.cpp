// qt_parity_screen.cpp: runs the window library's and the shell's window tests over the desktop
// backend: every test driver's screen is wrapped so that windows are also made, changed, focused,
// painted and destroyed on Qt's offscreen platform, and the clipboard is Qt's.
#include "platform/testing/scratch_folder.h"
#include "platform/ui/headless_backend.h"
#include "platform/ui/qt/qt_backend.h"
#include "platform/ui/qt/qt_device.h"
#include "platform/ui/qt/qt_test_desktop_internal.h"
#include "platform/ui/test_driver.h"
#include "platform/ui/test_screen_wrap.h"
#include "platform/ui/window.h"

#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>

namespace zolvin::platform {

namespace {

// Passes each call to the test's screen (which keeps what the tests read:
// paints, focus, cursor, windows made) and to the desktop backend. A paint
// recorded on the screen is replayed through the Qt device into the window's
// picture, so each drawing operation is painted with QPainter. Popup menus
// are answered by the screen's script: Qt's menu would wait for a user.
class ParityScreen final : public Backend {
public:
    // Each test starts with an empty clipboard, as on a fresh screen.
    ParityScreen(HeadlessBackend &screen, QtBackend &desktop) : screen_(screen), desktop_(desktop)
    {
        desktop_.emptyClipboard();
    }

    bool paintsWindows() const override { return true; }
    bool createWindow(Window &window) override
    {
        return screen_.createWindow(window) && desktop_.createWindow(window);
    }
    void destroyWindow(Window &window) override
    {
        desktop_.destroyWindow(window);
        screen_.destroyWindow(window);
    }
    void windowChanged(Window &window) override
    {
        screen_.windowChanged(window);
        desktop_.windowChanged(window);
    }
    std::unique_ptr<DeviceContext> beginPaint(Window &window) override
    {
        return screen_.beginPaint(window);
    }
    void endPaint(Window &window, DeviceContext &device) override
    {
        screen_.endPaint(window, device);
        std::unique_ptr<DeviceContext> picture = desktop_.beginPaint(window);
        if (!picture)
            return; // an empty client area has no picture
        auto &painter = static_cast<QtDevice &>(*picture);
        for (const DrawCommand &command : screen_.lastPaint(window.windowId()))
            painter.paint(command);
        desktop_.endPaint(window, *picture);
    }
    void focusChanged(Window *focus) override
    {
        screen_.focusChanged(focus);
        desktop_.focusChanged(focus);
    }
    void cursorChanged(CursorShape shape) override
    {
        screen_.cursorChanged(shape);
        desktop_.cursorChanged(shape);
    }
    int trackPopupMenu(const Menu &popup, Point screen, Window &owner) override
    {
        return screen_.trackPopupMenu(popup, screen, owner);
    }
    void areaInvalidated(Window &window, const Rect &area) override
    {
        screen_.areaInvalidated(window, area);
    }
    void takeSystemInput() override { desktop_.takeInputNow(); }
    // The clipboard is Qt's; the screen keeps the same blocks, so that a test
    // reading the screen sees them, and a read where Qt's answer differs from
    // the screen's fails the test.
    void setClipboardData(const std::string &format, const std::string &bytes) override
    {
        screen_.setClipboardData(format, bytes);
        desktop_.setClipboardData(format, bytes);
    }
    std::optional<std::string> clipboardData(const std::string &format) const override
    {
        std::optional<std::string> held = desktop_.clipboardData(format);
        EXPECT_EQ(held, screen_.clipboardData(format)) << "clipboard format " << format;
        return held;
    }
    void emptyClipboard() override
    {
        screen_.emptyClipboard();
        desktop_.emptyClipboard();
    }
    std::vector<std::string> clipboardFormats() const override
    {
        std::vector<std::string> held = desktop_.clipboardFormats();
        EXPECT_EQ(held, screen_.clipboardFormats());
        return held;
    }

private:
    HeadlessBackend &screen_;
    QtBackend &desktop_;
};

class DesktopScreens final : public ::testing::Environment {
public:
    void SetUp() override
    {
        QtBackend &desktop = testDesktop();
        wrapTestScreens([&desktop](HeadlessBackend &screen) -> std::unique_ptr<Backend> {
            return std::make_unique<ParityScreen>(screen, desktop);
        });
    }
    void TearDown() override { wrapTestScreens(nullptr); }
};

[[maybe_unused]] ::testing::Environment *const desktopScreens =
    ::testing::AddGlobalTestEnvironment(new DesktopScreens);

// A top-level window painting one red rectangle on white.
class Swatch final : public Window {
public:
    Swatch() : Window(nullptr, "Swatch") {}
    void Paint(DeviceContext &device, bool, const Rect &) override
    {
        device.fillRect({0, 0, 120, 80}, Brush{BrushStyle::solid, rgb(255, 255, 255)});
        device.fillRect({10, 10, 40, 30}, Brush{BrushStyle::solid, rgb(255, 0, 0)});
    }
};

// The wrapping holds: what a test driver's window paints is recorded on the
// screen and shown by the desktop widget, pixel for pixel.
TEST(DesktopScreen, ATestDriversWindowIsShownAndPaintedOnTheDesktop)
{
    QtBackend &desktop = testDesktop();
    desktop.recordPaints(true);
    {
        TestDriver driver;
        Swatch window;
        window.moveWindow(0, 0, 120, 80);
        ASSERT_TRUE(window.Create());
        window.Show(ShowCommand::normal);
        const std::vector<DrawCommand> &drawn = driver.paintOf(window);
        ASSERT_EQ(drawn.size(), 2u);
        EXPECT_EQ(desktop.lastPaint(window.windowId()).size(), drawn.size());
        ScratchFolder folder;
        std::string reason;
        ASSERT_TRUE(desktop.grabWidget(window, folder.file("swatch.png"), reason)) << reason;
        const QImage shot(QString::fromStdString(folder.file("swatch.png")));
        ASSERT_FALSE(shot.isNull());
        const Rect client = window.clientRect();
        const int top = shot.height() - client.height(); // below any menu band
        for (const auto &[x, y, colour] :
             {std::tuple{10, 10, rgb(255, 0, 0)}, std::tuple{39, 29, rgb(255, 0, 0)},
              std::tuple{40, 30, rgb(255, 255, 255)}, std::tuple{9, 10, rgb(255, 255, 255)}})
            EXPECT_EQ(imagePixel(shot, x, y + top), colour) << x << ", " << y;
        window.Destroy();
    }
    desktop.recordPaints(false);
}

} // namespace

} // namespace zolvin::platform
