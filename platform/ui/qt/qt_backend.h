// qt_backend.h: the desktop backend: the window library's windows shown through Qt widgets, and
// the display's input turned into the library's messages. No Qt type appears in this header.
#pragma once

#include "platform/draw/device_context.h"
#include "platform/ui/backend.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zolvin::platform {

// Whether a display can be reached: DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM is set.
bool hasDisplay();

// Shows each visible top-level window of the library as one Qt widget and
// every window below it inside that widget: the library keeps every
// rectangle, caption and state, the backend draws the decoration (menu bar,
// captions, frames) around what the windows paint. Each window paints into
// its own picture, only when the library paints it; a Qt paint event shows
// the pictures and runs no program code. Input received by the widgets
// (keys, characters, mouse presses, sizes, close requests) waits in the
// backend until the library's loop or its busy-time pump takes it as messages.
// One exists at a time; it owns the Qt application.
class QtBackend final : public Backend {
public:
    // Starts Qt on the display; null when Qt cannot start.
    static std::unique_ptr<QtBackend> create(int &argc, char **argv);
    ~QtBackend() override;
    QtBackend(const QtBackend &) = delete;
    QtBackend &operator=(const QtBackend &) = delete;

    bool createWindow(Window &window) override;
    void destroyWindow(Window &window) override;
    void windowChanged(Window &window) override;
    std::unique_ptr<DeviceContext> beginPaint(Window &window) override;
    void endPaint(Window &window, DeviceContext &device) override;
    void focusChanged(Window *focus) override;
    void cursorChanged(CursorShape shape) override;
    int trackPopupMenu(const Menu &popup, Point screen, Window &owner) override;
    void setClipboardData(const std::string &format, const std::string &bytes) override;
    std::optional<std::string> clipboardData(const std::string &format) const override;
    void emptyClipboard() override;
    std::vector<std::string> clipboardFormats() const override;
    // Takes Qt's events at most every 20 ms of the program's clock, then
    // posts what the widgets received.
    void takeSystemInput() override;

    // Waits up to the time for input, then takes it as takeSystemInput does
    // (without its interval).
    void waitForInput(int milliseconds);
    // Takes Qt's events now and posts what the widgets received.
    void takeInputNow();
    // Writes what the top-level window's widget shows as a PNG file; false
    // with the reason when there is no such widget or the file cannot be written.
    bool grabWindow(const Window &topLevel, const std::string &path, std::string &reason);
    // Writes what the widget shows in the part of the top-level window given
    // in its client coordinates (empty: all of it), as the widget's own grab
    // takes it; false with the reason as grabWindow.
    bool grabWidget(const Window &topLevel, const std::string &path, std::string &reason,
                    Rect clientPart = {});

    // Keeps the drawing of each window's paints from now on (true) or not;
    // lastPaint answers the drawing of the window's last paint kept, for tests
    // that compare what a window draws on both backends.
    void recordPaints(bool on);
    const std::vector<DrawCommand> &lastPaint(int windowId) const;

    struct State;

private:
    QtBackend();
    std::unique_ptr<State> state_;
};

// Writes the picture that the backend composes for the top-level window:
// decoration, then every visible window's last paint. For tests.
bool composeWindowPicture(const Window &topLevel, const std::string &path, std::string &reason);

} // namespace zolvin::platform
