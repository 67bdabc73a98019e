// scroller.h: the scroller base: a window's scroll position, range, units, steps and track mode.
#pragma once

namespace zolvin::platform {

class Window;

// The codes of a scroll request.
enum ScrollCode : int {
    scrollLineUp = 0,
    scrollLineDown = 1,
    scrollPageUp = 2,
    scrollPageDown = 3,
    scrollThumbPosition = 4,
    scrollThumbTrack = 5,
    scrollTop = 6,
    scrollBottom = 7,
    scrollEnd = 8,
};

// Scrolls a window's contents in units of pixels (xUnit, yUnit each). The
// position stays within 0 up to the range. The window's scroll bars show
// range and position directly; subclasses map larger ranges onto the bars.
// It never owns its window.
class Scroller {
public:
    Scroller(Window *window, int xUnit, int yUnit, long xRange, long yRange);
    // The scroller attaches itself to its window (Window::scroller) until it goes.
    virtual ~Scroller();
    Scroller(const Scroller &) = delete;
    Scroller &operator=(const Scroller &) = delete;

    Window *window() const { return window_; }
    long xPosition() const { return xPosition_; }
    long yPosition() const { return yPosition_; }
    long xRange() const { return xRange_; }
    long yRange() const { return yRange_; }
    int xUnit() const { return xUnit_; }
    int yUnit() const { return yUnit_; }

    // Sets the range (negative counts as 0) and keeps the position inside it.
    virtual void setRange(long xRange, long yRange);
    // Moves to the position clamped to the range; the window is invalidated
    // when it moved, and the bars follow.
    virtual void scrollTo(long x, long y);
    void scrollBy(long dx, long dy) { scrollTo(xPosition_ + dx, yPosition_ + dy); }
    // The page steps from the window's client size; the bars' range; the thumbs.
    virtual void setPageSize();
    virtual void setScrollBarRange();
    virtual void syncThumbs();
    // A scroll request with its code and thumb position.
    virtual void verticalScroll(int code, int thumb);
    virtual void horizontalScroll(int code, int thumb);
    // A wheel's turn (wheelDelta a notch, positive away from the user): line
    // steps up or down (left or right when `across`), wheelLines a notch;
    // parts of a notch add up until they make a line.
    void wheel(int delta, bool across = false);
    // While the mouse cursor (message_queue.h) lies outside the window's client area, one line
    // step toward it in each direction it lies out; nothing inside or without a window.
    void autoScroll();

    long xLine = 1; // units per line step
    long yLine = 1;
    long xPage = 1; // units per page step
    long yPage = 1;
    bool trackMode = true; // dragging the thumb scrolls at once
    bool hasHorizontalBar = true;
    bool hasVerticalBar = true;

protected:
    Window *window_; // may be null
    long xPosition_ = 0;
    long yPosition_ = 0;
    long xRange_;
    long yRange_;
    int xUnit_; // pixels per unit, at least 1
    int yUnit_;

private:
    int wheelRest_ = 0; // turn not yet scrolled, in wheelDelta / wheelLines units
};

} // namespace zolvin::platform
