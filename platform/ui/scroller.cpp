// scroller.cpp: scroll position and range, page steps and scroll requests.
#include "platform/ui/scroller.h"

#include "platform/ui/message.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/window.h"

namespace zolvin::platform {

namespace {

// Keeps a window's scroll position inside its range and turns scroll bar requests, wheel turns and
// a cursor outside the client area into moves. The requests end in scrollTo, which clamps the
// target, stores it, invalidates the window and has syncThumbs redraw the thumbs from the stored
// position. Positions, ranges and steps count units; pixels matter only in setPageSize and
// autoScroll. Without a window the position still moves, and the steps that touch the window are
// skipped.
long clampedTo(long value, long high)
{
    return value < 0 ? 0 : value > high ? high : value;
}

// Caps what a bar is given at 32767, so a position of 40000 shows as 32767 while the scroller
// itself keeps 40000.
int barValue(long value)
{
    return value > 32767 ? 32767 : static_cast<int>(value);
}

} // namespace

// Units of zero or less become 1 because setPageSize divides by them.
Scroller::Scroller(Window *window, int xUnit, int yUnit, long xRange, long yRange)
    : window_(window), xRange_(xRange > 0 ? xRange : 0), yRange_(yRange > 0 ? yRange : 0),
      xUnit_(xUnit > 0 ? xUnit : 1), yUnit_(yUnit > 0 ? yUnit : 1)
{
    if (window_)
        window_->attachScroller(this);
}

Scroller::~Scroller()
{
    // Detaches only while the window still points at this scroller, so another one attached since
    // then stays in place.
    if (window_ && window_->attachedScroller() == this)
        window_->attachScroller(nullptr);
}

void Scroller::setRange(long xRange, long yRange)
{
    xRange_ = xRange > 0 ? xRange : 0;
    yRange_ = yRange > 0 ? yRange : 0;
    setScrollBarRange();
    // Scrolling to the current position clamps it to the new range: at 80 with the range cut to
    // 50, it moves to 50.
    scrollTo(xPosition_, yPosition_);
}

void Scroller::scrollTo(long x, long y)
{
    const long newX = clampedTo(x, xRange_);
    const long newY = clampedTo(y, yRange_);
    // Compares after clamping, so a line down at the end of the range causes no repaint.
    if (newX == xPosition_ && newY == yPosition_)
        return;
    xPosition_ = newX;
    yPosition_ = newY;
    if (window_)
        window_->invalidate();
    syncThumbs();
}

void Scroller::autoScroll()
{
    if (!window_)
        return;
    const Point cursor = cursorPosition();
    const Point origin = window_->clientOrigin();
    // The cursor and the client origin are subtracted to get a point comparable with the client
    // rectangle.
    const Point at{cursor.x - origin.x, cursor.y - origin.y};
    const Rect client = window_->clientRect();
    // The right edge is exclusive: with a client area from 0 to 100, x = 99 is inside and x = 100
    // scrolls by xLine.
    const long dx = at.x < client.left ? -xLine : at.x >= client.right ? xLine : 0;
    const long dy = at.y < client.top ? -yLine : at.y >= client.bottom ? yLine : 0;
    if (dx != 0 || dy != 0)
        scrollBy(dx, dy);
}

void Scroller::setPageSize()
{
    if (!window_)
        return;
    const Rect client = window_->clientRect();
    // Whole units only, and at least one, so that paging still moves in a tiny window: 300 pixels
    // at 8 a unit give 37, and 5 pixels give 1.
    xPage = client.width() / xUnit_ > 1 ? client.width() / xUnit_ : 1;
    yPage = client.height() / yUnit_ > 1 ? client.height() / yUnit_ : 1;
}

void Scroller::setScrollBarRange()
{
    if (!window_)
        return;
    if (hasHorizontalBar)
        window_->setScrollRange(ScrollBarKind::horizontal, 0, barValue(xRange_));
    if (hasVerticalBar)
        window_->setScrollRange(ScrollBarKind::vertical, 0, barValue(yRange_));
}

void Scroller::syncThumbs()
{
    if (!window_)
        return;
    if (hasHorizontalBar)
        window_->setScrollPosition(ScrollBarKind::horizontal, barValue(xPosition_));
    if (hasVerticalBar)
        window_->setScrollPosition(ScrollBarKind::vertical, barValue(yPosition_));
}

void Scroller::verticalScroll(int code, int thumb)
{
    switch (code) {
    case scrollLineUp:
        scrollTo(xPosition_, yPosition_ - yLine);
        return;
    case scrollLineDown:
        scrollTo(xPosition_, yPosition_ + yLine);
        return;
    case scrollPageUp:
        scrollTo(xPosition_, yPosition_ - yPage);
        return;
    case scrollPageDown:
        scrollTo(xPosition_, yPosition_ + yPage);
        return;
    case scrollThumbPosition:
        scrollTo(xPosition_, thumb);
        return;
    case scrollThumbTrack:
        // With trackMode off the drag is ignored and the view moves only on scrollThumbPosition.
        if (trackMode)
            scrollTo(xPosition_, thumb);
        return;
    case scrollTop:
        scrollTo(xPosition_, 0);
        return;
    case scrollBottom:
        scrollTo(xPosition_, yRange_);
        return;
    }
}

void Scroller::horizontalScroll(int code, int thumb)
{
    switch (code) {
    case scrollLineUp:
        scrollTo(xPosition_ - xLine, yPosition_);
        return;
    case scrollLineDown:
        scrollTo(xPosition_ + xLine, yPosition_);
        return;
    case scrollPageUp:
        scrollTo(xPosition_ - xPage, yPosition_);
        return;
    case scrollPageDown:
        scrollTo(xPosition_ + xPage, yPosition_);
        return;
    case scrollThumbPosition:
        scrollTo(thumb, yPosition_);
        return;
    case scrollThumbTrack:
        if (trackMode)
            scrollTo(thumb, yPosition_);
        return;
    case scrollTop:
        scrollTo(0, yPosition_);
        return;
    case scrollBottom:
        scrollTo(xRange_, yPosition_);
        return;
    }
}

void Scroller::wheel(int delta, bool across)
{
    // The rest keeps its sign, since division rounds toward zero. If wheelDelta were 120 and
    // wheelLines 3, a turn of 50 would make 150: one line up, with 30 kept for the next turn.
    wheelRest_ += delta * wheelLines;
    const int lines = wheelRest_ / wheelDelta;
    wheelRest_ -= lines * wheelDelta;
    for (int step = 0; step < lines; ++step)
        across ? horizontalScroll(scrollLineUp, 0) : verticalScroll(scrollLineUp, 0);
    for (int step = 0; step > lines; --step)
        across ? horizontalScroll(scrollLineDown, 0) : verticalScroll(scrollLineDown, 0);
}

} // namespace zolvin::platform
