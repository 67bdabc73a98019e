// headless_backend.cpp: the recording backend, the installed-backend switch and the services over
// it.
#include "platform/ui/headless_backend.h"

#include "platform/draw/device_context.h"
#include "platform/draw/font_table.h"
#include "platform/ui/menu.h"
#include "platform/ui/window.h"

namespace zolvin::platform {

namespace {

// The backend of a program without a screen: nobody sees its windows.
HeadlessBackend defaultBackend(false);
// Null until installBackend is called, and null again after installBackend(nullptr); backend()
// then falls back to defaultBackend. The pointer is not owned, so an installed backend must
// outlive its installation.
Backend *installedBackend = nullptr;
CursorShape currentCursor = CursorShape::arrow;

// Device pixels per inch of the headless screen.
constexpr int headlessPixelsPerInch = 96;

} // namespace

int measureTextWidth(std::string_view text, const LogicalFont &font)
{
    // A window's text is drawn in the sans-serif face at the font's em (10
    // points without a height), so it is measured there.
    const int em = graphFontEm(font.height);
    // An em of 0 becomes 10 points at 96 pixels per inch, where adding 36, half of 72, rounds to
    // nearest: (960 + 36) / 72 = 13.
    return graphTextExtent(font.weight >= 700, em != 0 ? em : (10 * 96 + 36) / 72, text);
}

int measureTextWidth(std::string_view text)
{
    return measureTextWidth(text, guiFont());
}

int measureAverageCharacterWidth()
{
    // Both samples are ten characters long. Only their widths are passed on, so a changed sample
    // must keep that length.
    return averageCharacterWidth(measureTextWidth("Coefficien"), measureTextWidth("0123456789"));
}

const SystemMetrics &systemMetrics()
{
    static const SystemMetrics metrics;
    return metrics;
}

Backend &backend()
{
    return installedBackend ? *installedBackend : defaultBackend;
}

void installBackend(Backend *installed)
{
    installedBackend = installed;
}

void setCursorShape(CursorShape shape)
{
    currentCursor = shape;
    // The shape is kept outside the backend too, so cursorShape() keeps its answer when another
    // backend is installed; the new one hears of the cursor only at the next call.
    backend().cursorChanged(shape);
}

CursorShape cursorShape()
{
    return currentCursor;
}

void setClipboardData(const std::string &format, const std::string &bytes)
{
    backend().setClipboardData(format, bytes);
}

std::optional<std::string> clipboardData(const std::string &format)
{
    return backend().clipboardData(format);
}

bool clipboardHasFormat(const std::string &format)
{
    // A block of no bytes still counts as held, since only the presence of a value is tested.
    return backend().clipboardData(format).has_value();
}

void emptyClipboard()
{
    backend().emptyClipboard();
}

bool HeadlessBackend::createWindow(Window &window)
{
    created_.push_back(window.windowId());
    return true;
}

void HeadlessBackend::destroyWindow(Window &window)
{
    destroyed_.push_back(window.windowId());
    // Areas not yet taken go with the window, while its last paint and paint count stay readable
    // by id.
    invalidated_.erase(window.windowId());
    if (focusId_ == window.windowId())
        focusId_ = 0;
}

std::unique_ptr<DeviceContext> HeadlessBackend::beginPaint(Window &window)
{
    if (!recordsPaints_)
        return nullptr;
    // The caller owns the device, so endPaint must copy the commands out before it is destroyed.
    return std::make_unique<RecordingDevice>(headlessPixelsPerInch);
}

void HeadlessBackend::endPaint(Window &window, DeviceContext &device)
{
    // The cast holds only for a device that came from beginPaint. The recording replaces the
    // window's previous one, while the count keeps growing.
    paints_[window.windowId()] = static_cast<RecordingDevice &>(device).commands();
    ++paintCounts_[window.windowId()];
}

void HeadlessBackend::focusChanged(Window *focus)
{
    focusId_ = focus ? focus->windowId() : 0;
}

void HeadlessBackend::areaInvalidated(Window &window, const Rect &area)
{
    // Without recording, areas would only pile up until somebody took them.
    if (recordsPaints_)
        invalidated_[window.windowId()].push_back(area);
}

std::vector<Rect> HeadlessBackend::takeInvalidatedAreas(int windowId)
{
    std::vector<Rect> areas;
    // Swapping leaves an empty list behind, so a second call returns nothing new. Using find keeps
    // an unknown id from gaining an entry.
    if (auto found = invalidated_.find(windowId); found != invalidated_.end())
        areas.swap(found->second);
    return areas;
}

int HeadlessBackend::trackPopupMenu(const Menu &popup, Point screen, Window &owner)
{
    // Recorded before the answer is chosen, so a popup that answers 0 is listed too. The queued id
    // is not checked against the popup here; the free trackPopupMenu turns an absent or greyed
    // choice into 0.
    tracked_.emplace_back(popup.texts(), screen);
    if (popupChoices_.empty())
        return 0;
    const int choice = popupChoices_.front();
    popupChoices_.pop_front();
    return choice;
}

void HeadlessBackend::setClipboardData(const std::string &format, const std::string &bytes)
{
    // A format held already keeps its place and gets new bytes: setting A, B, then A again lists
    // A, B.
    for (auto &[held, data] : clipboard_)
        if (held == format) {
            data = bytes;
            return;
        }
    clipboard_.emplace_back(format, bytes);
}

std::optional<std::string> HeadlessBackend::clipboardData(const std::string &format) const
{
    for (const auto &[held, data] : clipboard_)
        if (held == format)
            return data;
    return std::nullopt;
}

std::vector<std::string> HeadlessBackend::clipboardFormats() const
{
    std::vector<std::string> formats;
    for (const auto &entry : clipboard_)
        formats.push_back(entry.first);
    return formats;
}

const std::vector<DrawCommand> &HeadlessBackend::lastPaint(int windowId) const
{
    // Gives an unpainted window something to refer to. For a painted one the reference follows the
    // stored recording, whose contents change at the window's next endPaint.
    static const std::vector<DrawCommand> none;
    const auto found = paints_.find(windowId);
    return found == paints_.end() ? none : found->second;
}

int HeadlessBackend::paintCount(int windowId) const
{
    const auto found = paintCounts_.find(windowId);
    return found == paintCounts_.end() ? 0 : found->second;
}

} // namespace zolvin::platform
