// view_display.h: how views reach the user until the window layer shows them in panes: a table
// as the lines of its text form, a text as its lines, each in a text window of its own.
#pragma once

#include "core/text/vstring.h"

namespace zolvin {

class viewObject;

// The text a view shows on the terminal: a table's text form with LF line
// ends and no trailing blanks (every character in its column); a text
// object's text with LF line ends. Empty, with error 950, for a view that has
// no text form in this version; empty with the error set when making the
// text form failed.
vstring viewDisplayText(viewObject &view);

// Opens a text window with the view's display text and the title (printed
// on standard output by the terminal front end). False with the error set
// when the view has no text to show.
bool displayView(viewObject &view, const vstring &title);

// FREMEM: the object allocator's report as a new text object, shown through
// the view display in a window of its own ("Memory").
void showMemoryReport();

} // namespace zolvin
