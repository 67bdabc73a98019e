// sub_window.h: the pane of an object window that shows one view, with the defaults every pane
// answers, and the scroller that maps large ranges onto the 16-bit scroll bars.
#pragma once

#include "core/objects/object_window.h"
#include "platform/ui/scroller.h"
#include "platform/ui/window.h"

#include <string>

namespace zolvin {

class TBaseWindow;
class viewObject;

namespace platform {
class DeviceContext;
}

// The kinds of panes (`TSubWindow::paneKind`).
enum PaneKind : int {
    plainPane = 0,
    graphPane = 1,
    tablePane = 2,
    textPane = 3,
    listPane = 4,
};

// A frame without caption filling its object window below the button bar,
// showing one view. It owns the view it shows (released with the pane); it
// never owns its host view or its window. Operations a pane class does not
// support say so on the status line or do nothing. Until the table grid, the
// text pane, the graph pane and the list pane exist, a plain pane of this
// class holds a view of those kinds and answers its kind.
class TSubWindow : public platform::Window, public ObjectPane {
public:
    // A pane under the window for the host view (may be null) showing the
    // view (owned from here; may be null), answering the kind.
    TSubWindow(TBaseWindow *parent, viewObject *hostView, viewObject *view = nullptr,
               int kind = plainPane);
    // Detaches from the window whose pane it is (the window is stamped), then
    // releases the view it shows when the view is unnamed and not the window's object.
    ~TSubWindow() override;
    std::string GetClassName() const override { return "TSubWindow"; }
    long WindowProc(const platform::Message &message) override;

    viewObject *hostView() const { return hostView_; }
    // The view shown; null for none.
    virtual viewObject *getView() const { return view_; }
    // The view a pane command runs on; the view shown here.
    virtual viewObject *commandView() const { return view_; }
    virtual int paneKind() const { return kind_; }

    // Status line "This window does not print." (cut, copy, paste the same).
    virtual void print(const std::string &title);
    virtual void cut();
    virtual void copy();
    virtual void paste();
    // The whole pane invalidated.
    virtual void redraw();
    // Whether the owner's workfile changed after the owner was last brought
    // up to date (only for panes showing workfile data).
    virtual bool isStale() const;
    virtual bool showsWorkfileData() const { return false; }
    virtual bool isDependentView() const { return false; }
    virtual bool hasTextEditor() const { return false; }
    virtual int viewOptionsMenuIndex() const { return 0; }
    virtual bool wantsFocus() const { return false; }
    // A table pane's edit mode; false for every other pane.
    virtual bool isEditing() const { return false; }
    virtual void rightClick(int keyFlags, platform::Point point) {}
    // Draws what the pane shows in its window outside itself (a grid's title
    // band) when the window paints; nothing here.
    virtual void paintOwnerBand(platform::DeviceContext &dc) {}
    // Runs the command on the view (viewObject::viewCommand), then invalidates the pane.
    // The width in pixels the pane needs to show its view whole, its scroll
    // bar included; 0 when it does not say (the window keeps its width).
    virtual int preferredWidth() const { return 0; }
    virtual void paneCommand(int n);
    virtual int paneOperation(int operation) { return 0; }
    // True without a view; else what the view's close confirmation answers.
    bool canCloseView();

    // The object window the pane belongs to; null when its parent is none.
    TBaseWindow *ownerWindow() const;

protected:
    void EvSetFocus(int lostFocusId) override;
    void EvRButtonDown(int keyFlags, platform::Point point) override;
    // Where the window places its pane: the origin of the pane in the
    // window's client area (a grid pane leaves room for its headers).
    static void setPaneOrigin(TBaseWindow &window, int x, int y);
    // Makes the pane the window's pane in place of the one closed before.
    static void installPane(TBaseWindow &window, TSubWindow *pane);

private:
    viewObject *hostView_; // not owned; may be null
    viewObject *view_;     // may be null; owned unless it is the window's object
    int kind_;             // PaneKind
    bool ownsView_;        // the view goes with the pane
};

// Whether the pane's parent is the active object window.
bool isParentActive(const TSubWindow &pane);

// The scroller of grid-like panes: logical ranges of any size shown on scroll
// bars of at most 32,767 units, with factor logical units per bar unit in
// each direction. It never owns its window.
class TSubScroller : public platform::Scroller {
public:
    TSubScroller(platform::Window *window, int xUnit, int yUnit, long xRange, long yRange);

    int xFactor() const { return xFactor_; }
    int yFactor() const { return yFactor_; }
    // Factor (range + 128) / 32767 + 1 per direction; the bar's range 0 up to
    // the range over the factor, rounded up, set when it differs.
    void setScrollBarRange() override;
    // Pages from the client size; the bar's page is 1 while the range is non-zero.
    void setPageSize() override;
    // The thumbs at the position over the factor, set when they differ.
    void syncThumbs() override;
    // Thumb positions scale by the factor; tracking with track mode off only
    // puts the thumb back where the position is.
    void verticalScroll(int code, int thumb) override;
    void horizontalScroll(int code, int thumb) override;

private:
    int xFactor_ = 1; // logical units per bar unit, at least 1
    int yFactor_ = 1;
};

} // namespace zolvin
