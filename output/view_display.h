// view_display.h: how views reach the user: each in a window of its own, through the window layer's
// hook; the terminal text of a view (a table as the lines of its text form, a text as its lines).
#pragma once

#include "core/text/vstring.h"

namespace zolvin {

class viewObject;

// The text a view shows on the terminal: a table's text form with LF line
// ends and no trailing blanks (every character in its column); a text
// object's text with LF line ends; an open database's list. Empty, with error 950, for a view that has
// no text form in this version; empty with the error set when making the
// text form failed.
vstring viewDisplayText(viewObject &view);

// Whether the view has a terminal text (tables and texts).
bool hasDisplayText(const viewObject &view);

// Shows views in windows of their own. The window layer installs its
// implementation (an object window that shows a copy of the view); the
// default, a program without windows, opens a text window with the view's
// display text and the title (printed on standard output by the terminal
// front end).
class ViewDisplayHook {
public:
    virtual ~ViewDisplayHook() = default;
    // Shows the view, which stays the caller's, under the title. False with
    // the error set when the view has no text to show or showing it failed.
    virtual bool displayView(viewObject &view, const vstring &title);
};

ViewDisplayHook &viewDisplayHook();
// Installs the hook; the caller keeps it alive while installed. Null restores the default.
void installViewDisplayHook(ViewDisplayHook *hook);

// Shows the view through the installed hook.
bool displayView(viewObject &view, const vstring &title);

// FREMEM: the object allocator's report as a new text object, shown through
// the view display in a window of its own ("Memory").
void showMemoryReport();

} // namespace zolvin
