// message_log.cpp: the solve log's sections, lines and live display.
#include "model/message_log.h"

#include "core/dates/sample.h"
#include "core/objects/window_hook.h"
#include "core/text/error_state.h"
#include "core/text/number_text.h"

#include <array>

namespace zolvin {

MessageLog::MessageLog(nobject *owner, int ownPane, int separateWindow)
    : TextObject(0), owner_(owner), separateWindow_(separateWindow != 0), ownPane_(ownPane > 0)
{
    // The owner holds the log; a pane that shows it holds it too (showInOwner).
    setShared(true);
    (void)addReference();
}

void MessageLog::showInOwner()
{
    // A pane that takes the log releases it when it closes: it counts as a
    // holder, so that the release leaves the owner's log alive.
    if (windowHook().takesView(*owner_, this))
        (void)addReference();
    (void)windowHook().showObject(*owner_, this, 0);
}

MessageLog::~MessageLog() = default;

void MessageLog::begin(int live)
{
    liveEditor_ = nullptr;
    // Emptied first, so that a pane opened for the section starts empty.
    (void)setText("");
    if (!errorPending() && live != 0) {
        const bool ownWindow =
            separateWindow_ || !owner_ || (ownPane_ && owner_->window() == nullptr);
        if (ownWindow) {
            TextObject *shown = this;
            if (!ownPane_) {
                separateText_ = std::make_unique<TextObject>(0);
                separateText_->setNoWordWrap(noWordWrap());
                shown = separateText_.get();
            }
            if (windowHook().openObjectWindow(*shown) && !errorPending())
                liveEditor_ = shown->shownPane();
        } else if (owner_->window()) {
            showInOwner();
            if (owner_->window() && !errorPending())
                liveEditor_ = shownPane();
        }
    }
    (void)setText("");
    active_ = true;
}

void MessageLog::end()
{
    if (!active_)
        return;
    trimBuffer();
    if (separateText_) {
        windowHook().closeObjectWindow(*separateText_);
        separateText_.reset();
        if (owner_ && owner_->window())
            windowHook().showObject(*owner_, nullptr, 0);
    } else if (liveEditor_ && !separateWindow_ && !ownPane_ && owner_ && owner_->window()) {
        showInOwner();
    }
    liveEditor_ = nullptr;
}

void MessageLog::addLine(const vstring &text, int maxLength)
{
    if (!active_)
        return;
    GlobalErrorHolder held;
    const int limit = maxLength < 0 ? maxLineLength_ : maxLength;
    vstring line = text;
    if (line.length() > limit) {
        line = vstring(text.text(), limit);
        line += " ...";
    }
    appendLine(line);
    if (liveEditor_)
        liveEditor_->appendLine(line.view());
}

void MessageLog::addSample(const sample &smpl)
{
    if (!active_)
        return;
    GlobalErrorHolder held;
    sample copy(smpl);
    std::array<vstring, 3> lines;
    (void)copy.describe(lines.data());
    addLine(lines[0]);
}

void MessageLog::addDateTime()
{
    addLine(vstring("Date: ") + formatDate(0) + "  Time: " + formatTimeOfDay(0));
}

} // namespace zolvin
