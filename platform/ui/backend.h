// backend.h: the one interface between the window library and what shows windows (the headless
// backend, a desktop backend later), with the fixed system metrics and the cursor shape.
#pragma once

#include "platform/draw/geometry.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zolvin::platform {

class DeviceContext;
struct LogicalFont;
class Menu;
class Window;

// Sizes the system would report, fixed so that window arithmetic is the same everywhere.
struct SystemMetrics {
    int captionHeight = 19;  // a caption bar
    int frameWidth = 4;      // a sizing frame, each side
    int frameHeight = 4;     // a sizing frame, top and bottom
    int menuHeight = 19;     // one line of a menu bar
    int scrollBarWidth = 16; // a vertical scroll bar
    int screenWidth = 1024;
    int screenHeight = 768;
    Rect workArea{0, 0, 1024, 740}; // the screen less the task bar
};

const SystemMetrics &systemMetrics();

// Text measured as a window's device draws it on the screen: the width of
// a UTF-8 text in the font (the GUI font when none is given), and the GUI
// font's average character width. The same on every backend.
int measureTextWidth(std::string_view text);
int measureTextWidth(std::string_view text, const LogicalFont &font);
int measureAverageCharacterWidth();

// The pointer's shape: the arrow, the busy cursor, and names being dragged.
enum class CursorShape { arrow, wait, drag };

// Clipboard format names.
inline constexpr const char *clipboardTextFormat = "Text";
inline constexpr const char *clipboardRichTextFormat = "Rich Text Format";

// What the window library asks of whatever shows its windows. The library
// keeps every window's state itself; a backend is told of changes and
// supplies devices, popup choices and the clipboard. Nothing above the
// library names a backend.
class Backend {
public:
    virtual ~Backend() = default;

    // A window gets its on-screen counterpart; false refuses it.
    virtual bool createWindow(Window &window) = 0;
    virtual void destroyWindow(Window &window) = 0;
    // Caption, rectangle, visibility, enabling or size state changed.
    virtual void windowChanged(Window &window) = 0;
    // Whether anyone can see what a paint draws: a screen shows it, or a test
    // asked for the paints to be recorded. When nobody can, windows that
    // become invalid wait for no paint, and a paint draws nothing.
    virtual bool paintsWindows() const { return true; }
    // A device to paint the window on (null: nothing to paint on), and the
    // end of that paint.
    virtual std::unique_ptr<DeviceContext> beginPaint(Window &window) = 0;
    virtual void endPaint(Window &window, DeviceContext &device) = 0;
    // Part of a window's client area became invalid (a paint will follow).
    virtual void areaInvalidated(Window &window, const Rect &area) {}
    virtual void focusChanged(Window *focus) = 0;
    virtual void cursorChanged(CursorShape shape) = 0;
    // Shows a popup menu at a screen point and answers the command id chosen, or 0.
    virtual int trackPopupMenu(const Menu &popup, Point screen, Window &owner) = 0;
    // Moves the input a display received since it was last asked into the
    // message queue. Called where the busy-time pump looks for messages; a
    // display without input of its own does nothing.
    virtual void takeSystemInput() {}

    virtual void setClipboardData(const std::string &format, const std::string &bytes) = 0;
    virtual std::optional<std::string> clipboardData(const std::string &format) const = 0;
    virtual void emptyClipboard() = 0;
    // The formats held, in the order they were put there.
    virtual std::vector<std::string> clipboardFormats() const = 0;
};

// The installed backend (a headless one until another is installed).
Backend &backend();
// Installs a backend; the caller keeps it alive while installed. Null restores the default.
void installBackend(Backend *installed);

// The cursor shape windows show; the busy cursor sets it.
void setCursorShape(CursorShape shape);
CursorShape cursorShape();

// The clipboard of byte blocks by format name.
void setClipboardData(const std::string &format, const std::string &bytes);
std::optional<std::string> clipboardData(const std::string &format);
bool clipboardHasFormat(const std::string &format);
void emptyClipboard();

} // namespace zolvin::platform
