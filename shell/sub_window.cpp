// sub_window.cpp: the pane base's defaults, its focus rule and staleness test, and the scroller.
#include "shell/sub_window.h"

#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/objects/view_object.h"
#include "platform/ui/busy.h"
#include "shell/base_window.h"
#include "shell/command_window.h"
#include "workfile/store/workfile.h"

#include <algorithm>

namespace zolvin {

// Ownership of the view is settled once, here: a view that is the parent window's own object is
// borrowed, any other non-null view is handed to releaseIfUnnamed by the destructor. With a null
// parent a non-null view counts as owned.
TSubWindow::TSubWindow(TBaseWindow *parent, viewObject *hostView, viewObject *view, int kind)
    : Window(parent, ""), hostView_(hostView), view_(view), kind_(kind),
      // The view of code 0 of some objects is the object itself, which its window holds.
      ownsView_(view && !(parent && parent->getObject() == view))
{
}

TSubWindow::~TSubWindow()
{
    // An owner whose pane_ already names another pane is left alone, so deleting an old pane late
    // cannot clear the pointer to its successor.
    if (TBaseWindow *owner = ownerWindow(); owner && owner->pane_ == this) {
        owner->pane_ = nullptr;
        owner->stampUpdate();
    }
    if (ownsView_)
        (void)releaseIfUnnamed(view_);
}

long TSubWindow::WindowProc(const platform::Message &message)
{
    // Input taken by the busy filter is answered with 0 and does not reach the window's handlers.
    return platform::filterBusyInput(message) ? 0 : Window::WindowProc(message);
}

TBaseWindow *TSubWindow::ownerWindow() const
{
    // The cast gives null both for a pane without a parent and for a parent of another class, so
    // callers test the result.
    return dynamic_cast<TBaseWindow *>(parent());
}

void TSubWindow::print(const std::string &)
{
    showStatusText("This window does not print.");
}

void TSubWindow::cut()
{
    showStatusText("This window does not cut.");
}

void TSubWindow::copy()
{
    showStatusText("This window does not copy.");
}

void TSubWindow::paste()
{
    showStatusText("This window does not paste.");
}

void TSubWindow::redraw()
{
    invalidate();
}

bool TSubWindow::isStale() const
{
    const TBaseWindow *owner = ownerWindow();
    if (!showsWorkfileData() || !owner || !owner->windowWorkfile())
        return false;
    // The comparison is strict: equal stamps count as up to date.
    return owner->updateStamp() < owner->windowWorkfile()->modificationStamp();
}

void TSubWindow::paneCommand(int n)
{
    // The command goes to commandView(), not getView(), so a derived pane can direct it to another
    // view than the one it shows.
    if (viewObject *view = commandView())
        view->viewCommand(n);
    invalidate();
}

bool TSubWindow::canCloseView()
{
    viewObject *view = getView();
    return !view || view->confirmClose();
}

// The order of the tests decides: a pane of the active object window reactivates that window even
// when wantsFocus() is true. Otherwise a pane that wants the focus keeps it, and any other passes
// it on to the command window.
void TSubWindow::EvSetFocus(int)
{
    TBaseWindow *owner = ownerWindow();
    if (!owner)
        return;
    // While a program runs, a click into a window of another workfile must not change the current
    // workfile under it.
    if (programState().programRunning && owner->windowWorkfile() != currentWorkfile())
        return;
    if (owner == getActiveObjectWindow() && owner->windowKind() != BaseWindowKind::command) {
        owner->activateObjectWindow();
        return;
    }
    if (wantsFocus()) {
        setFocusedObjectWindow(owner);
        return;
    }
    owner->activateWorkfile();
    focusCommandWindow();
}

void TSubWindow::EvRButtonDown(int keyFlags, platform::Point point)
{
    // The owner is activated first, so that rightClick runs with its window already the active
    // one.
    if (TBaseWindow *owner = ownerWindow())
        owner->client().activate(owner);
    rightClick(keyFlags, point);
}

void TSubWindow::setPaneOrigin(TBaseWindow &window, int x, int y)
{
    window.paneX_ = x;
    window.paneY_ = y;
}

// Only the pointer changes hands. The pane installed before is not deleted here, so the caller
// must have closed it.
void TSubWindow::installPane(TBaseWindow &window, TSubWindow *pane)
{
    window.pane_ = pane;
}

bool isParentActive(const TSubWindow &pane)
{
    // The first test keeps an ownerless pane from matching when there is no active object window,
    // as null would equal null.
    return pane.ownerWindow() && pane.ownerWindow() == getActiveObjectWindow();
}

// ---- Scroller ---------------------------------------------------------------------------

namespace {

constexpr long barUnits = 32767;

// Logical units per bar unit for a range.
int factorFor(long range)
{
    const long r = std::max(range, 0L);
    // Ranges up to 32,638 give factor 1, and 32,639 is the first to give 2. A range of 100,000
    // gives 100,128 / 32,767 + 1 = 4.
    return static_cast<int>((r + 128) / barUnits + 1);
}

} // namespace

TSubScroller::TSubScroller(platform::Window *window, int xUnit, int yUnit, long xRange, long yRange)
    : Scroller(window, xUnit, yUnit, xRange, yRange)
{
    // A virtual call made while the base is being constructed would not reach this class's
    // setScrollBarRange, so the factors are worked out here too.
    xFactor_ = factorFor(xRange_);
    yFactor_ = factorFor(yRange_);
}

void TSubScroller::setScrollBarRange()
{
    xFactor_ = factorFor(xRange_);
    yFactor_ = factorFor(yRange_);
    if (!window_)
        return;
    const auto setBar = [this](platform::ScrollBarKind kind, long range, int factor) {
        // Rounded up so that the last partial unit stays reachable: range 100,001 at factor 4
        // gives 25,001 bar units.
        const int n = static_cast<int>((std::max(range, 0L) + factor - 1) / factor);
        const platform::ScrollBarState bar = window_->scrollBar(kind);
        if (bar.minimum != 0 || bar.maximum != n)
            window_->setScrollRange(kind, 0, n);
    };
    // A bar the pane does not have any more is emptied, so that no screen shows it.
    setBar(platform::ScrollBarKind::horizontal, hasHorizontalBar ? xRange_ : 0, xFactor_);
    setBar(platform::ScrollBarKind::vertical, hasVerticalBar ? yRange_ : 0, yFactor_);
}

void TSubScroller::setPageSize()
{
    if (!window_)
        return;
    const platform::Rect client = window_->clientRect();
    if (client.width() > 0) {
        // One unit less than fits, so a page scroll keeps a unit of overlap: width 639 with unit 8
        // gives 640 / 8 - 1 = 79. A pane narrower than two units still pages by 1.
        xPage = std::max((client.width() + 1) / xUnit_ - 1, 1);
        if (xRange_ != 0)
            window_->setScrollPage(platform::ScrollBarKind::horizontal, 1);
    }
    if (client.height() > 0) {
        yPage = std::max((client.height() + 1) / yUnit_ - 1, 1);
        if (yRange_ != 0)
            window_->setScrollPage(platform::ScrollBarKind::vertical, 1);
    }
}

void TSubScroller::syncThumbs()
{
    if (!window_)
        return;
    const auto setThumb = [this](platform::ScrollBarKind kind, long position, int factor) {
        // The division rounds down, so nearby positions share a thumb: at factor 4, positions 20
        // to 23 all give thumb 5.
        const int thumb = static_cast<int>(position / factor);
        if (window_->scrollBar(kind).position != thumb)
            window_->setScrollPosition(kind, thumb);
    };
    if (hasHorizontalBar)
        setThumb(platform::ScrollBarKind::horizontal, xPosition_, xFactor_);
    if (hasVerticalBar)
        setThumb(platform::ScrollBarKind::vertical, yPosition_, yFactor_);
}

void TSubScroller::verticalScroll(int code, int thumb)
{
    // Widened to long before multiplying, since the product is a logical position and not a bar
    // position: thumb 5,000 at factor 4 means 20,000.
    const long scaled = static_cast<long>(thumb) * yFactor_;
    switch (code) {
    case platform::scrollThumbPosition:
        scrollTo(xPosition_, scaled);
        return;
    case platform::scrollThumbTrack:
        if (trackMode)
            scrollTo(xPosition_, scaled);
        // The thumb is put where the position really is, which undoes the drag when track mode is
        // off and shows any limit scrollTo applied when it is on.
        if (window_ && hasVerticalBar)
            window_->setScrollPosition(platform::ScrollBarKind::vertical,
                                       static_cast<int>(yPosition_ / yFactor_));
        return;
    default:
        // Line and page codes need no scaling, so the base class handles them with the thumb as
        // given.
        Scroller::verticalScroll(code, thumb);
        return;
    }
}

void TSubScroller::horizontalScroll(int code, int thumb)
{
    const long scaled = static_cast<long>(thumb) * xFactor_;
    switch (code) {
    case platform::scrollThumbPosition:
        scrollTo(scaled, yPosition_);
        return;
    case platform::scrollThumbTrack:
        if (trackMode)
            scrollTo(scaled, yPosition_);
        if (window_ && hasHorizontalBar)
            window_->setScrollPosition(platform::ScrollBarKind::horizontal,
                                       static_cast<int>(xPosition_ / xFactor_));
        return;
    default:
        Scroller::horizontalScroll(code, thumb);
        return;
    }
}

} // namespace zolvin
