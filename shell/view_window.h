// view_window.h: the window of a view that belongs to no workfile (a report, a shown table), and
// the display of views through such windows.
#pragma once

#include "shell/base_window.h"

namespace zolvin {

// A window of no workfile showing a copy of a view under a title (FREMEM's
// "Memory", a table's "Table: NAME"). The title is a word of the caption, not
// a file; the window has nothing to save, so closing it never asks.
class TViewWindow : public TBaseWindow {
public:
    TViewWindow(platform::MdiClient &client, const vstring &typeName, const vstring &title);
    std::string GetClassName() const override { return "TViewWindow"; }
    bool nameIsFileName() const override { return false; }
    bool isModified() const override { return false; }
    // The order of opening: lower numbers opened earlier.
    unsigned long long sequence() const { return sequence_; }

private:
    unsigned long long sequence_;
};

// Opens a view window in the frame's client showing a copy of the view (the
// view stays the caller's), which prints the view's text on the terminal.
// View windows hold only copies that were printed already, so when the
// client is full the oldest of them is closed to make room: a long session
// or program that shows many views never runs into the window limit.
// Without a frame, the view is shown as a text window. False with the error
// set when the view has no text to show or the window could not be opened.
bool displayViewInWindow(viewObject &view, const vstring &title);

// The next number of the order in which view and object windows open.
unsigned long long nextShownWindowSequence();
// On the terminal every view and object window holds only what was printed
// already: when the client is full the one opened first is closed.
void makeRoomForShownWindow();

// Installs the view windows as the output layer's display of views.
void installViewWindows();

} // namespace zolvin
