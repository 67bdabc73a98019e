// headless_backend.h: the backend without a display: it records windows, paints, focus,
// cursor and clipboard, and answers popup menus from a script.
#pragma once

#include "platform/draw/device_context.h"
#include "platform/ui/backend.h"

#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zolvin::platform {

// Keeps what a display would show: the last paint of every window as a
// recording, the focus, the cursor, the clipboard's blocks and the popup
// menus tracked. Popup menus answer the ids queued by a test, else 0.
// Paints are recorded only when asked for (a test's screen); the backend of
// a program without a screen draws nothing, since nobody can look.
class HeadlessBackend final : public Backend {
public:
    explicit HeadlessBackend(bool recordsPaints) : recordsPaints_(recordsPaints) {}

    bool paintsWindows() const override { return recordsPaints_; }
    bool createWindow(Window &window) override;
    void destroyWindow(Window &window) override;
    void windowChanged(Window &window) override {}
    std::unique_ptr<DeviceContext> beginPaint(Window &window) override;
    void endPaint(Window &window, DeviceContext &device) override;
    void areaInvalidated(Window &window, const Rect &area) override;
    void focusChanged(Window *focus) override;
    void cursorChanged(CursorShape shape) override { cursor_ = shape; }
    int trackPopupMenu(const Menu &popup, Point screen, Window &owner) override;

    void setClipboardData(const std::string &format, const std::string &bytes) override;
    std::optional<std::string> clipboardData(const std::string &format) const override;
    void emptyClipboard() override { clipboard_.clear(); }
    std::vector<std::string> clipboardFormats() const override;

    // The drawing of the window's last paint (empty before the first).
    const std::vector<DrawCommand> &lastPaint(int windowId) const;
    // The areas of the window invalidated since the last call (oldest first), which it forgets.
    std::vector<Rect> takeInvalidatedAreas(int windowId);
    // How many times the window was painted.
    int paintCount(int windowId) const;
    // The next tracked popup menu answers this id.
    void queuePopupChoice(int commandId) { popupChoices_.push_back(commandId); }
    // The texts of the popup menus tracked, and where, oldest first.
    const std::vector<std::pair<std::vector<std::string>, Point>> &trackedPopups() const
    {
        return tracked_;
    }
    CursorShape cursor() const { return cursor_; }
    int focusId() const { return focusId_; }
    // Ids of the windows created and destroyed, in order.
    const std::vector<int> &created() const { return created_; }
    const std::vector<int> &destroyed() const { return destroyed_; }

private:
    bool recordsPaints_;                             // paints are drawn and recorded
    std::map<int, std::vector<DrawCommand>> paints_; // by window id
    std::map<int, int> paintCounts_;                 // by window id
    std::map<int, std::vector<Rect>> invalidated_;   // by window id, since last taken
    std::deque<int> popupChoices_;                   // answers still to give
    std::vector<std::pair<std::vector<std::string>, Point>> tracked_;
    std::vector<std::pair<std::string, std::string>> clipboard_; // format, bytes; in order
    CursorShape cursor_ = CursorShape::arrow;
    int focusId_ = 0;
    std::vector<int> created_;
    std::vector<int> destroyed_;
};

} // namespace zolvin::platform
