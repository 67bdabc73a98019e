// test_commands.h: commands that exist only for the end-to-end tests of the terminal.
#pragma once

#include "core/text/vstring.h"

#include <functional>
#include <string>

namespace zolvin {

// With ZOLVIN_TEST_COMMANDS=1 in the environment, runs a test-only command
// and answers true: "_SPIN n" stays busy for n seconds (at most 60), calling
// the busy-time pump so a user break ends it with error 1 "User Break".
// "_DRAWSHEET SHEET FILE" renders a sheet of drawing samples ("styles") into
// FILE (.png, .pdf or .svg); "_COMPAREPICTURE FILE REFERENCE" prints the share
// of pixels of two PNG pictures that differ by more than 48 in a channel;
// "_GRAB FILE" writes what the desktop shows of the main window as a PNG file;
// "_GRABMODAL FILE [ANSWER]" arms the desktop to picture the next popup menu
// or question box over the main window into FILE while it is up (the lines
// after it ask their questions on the desktop until then), and to dismiss it
// by its item or button labelled ANSWER, else as Escape does; an ANSWER
// "PAGE|BUTTON" shows the property sheet's page whose tab reads PAGE first,
// and "_GRABMODAL FILE page=N ANSWER" pictures a sheet's N-th page (from 1).
// "_WINDOW" prints the addressed window (the active window when it belongs
// to the current workfile, else the current workfile's window): its caption,
// its bar's labels and the text of what its pane shows; "_MENU id" sends it
// the menu command id and "_CLICK id" clicks its bar's button of that id
// ("_CLICK CLOSE" the close button of its caption).
// "_SELECT A1:C3" selects the block (or "_SELECT B2" the cell) in the table the
// addressed window shows, as a drag would ("_SELECT NAME" in a list pane: the
// item of that name alone); "_TYPE text" types the text into
// its current cell's editor and presses Enter; "_CLIPBOARD" prints the name of
// each clipboard format, then the text format's lines with tabs as \t;
// "_SETCLIPBOARD text" puts the text (\t a tab, \n a line end) on the clipboard.
// "_DIALOG TEMPLATE ANSWER... BUTTON" queues a scripted answer for the next
// dialog of the template (a property sheet by its name, else its caption; a
// page of a sheet by the page's template, answered on that page before the
// sheet's own answer): each ANSWER
// "id=value" answers the control of the id by its kind (an edit takes the value
// as typed, a check box or radio button is checked by 1 and cleared by 0, a
// drop-down list chooses the item of the index; a property sheet's control on
// any page, that page chosen first), a value with blanks in double quotes;
// each other word presses a button: "ok", "cancel", "yes", "no" or a control
// id (on any page of a sheet, as above); a page's answer needs no button. The steps run in their
// order when the dialog opens; one
// refused (no such control, a text over the field's limit) is reported on standard error after the
// line that ran the dialog. A dialog left running after them is cancelled. Dialogs of templates
// with no answer queued go to the installed driver (terminal, batch or desktop) as before
// (`installDialogAnswers`). While an answer waits, commands open their dialogs even in batch input
// (as the desktop program's -e lines are), as where a user is at hand.
// "_THROW TEXT" throws std::runtime_error(TEXT) out of the line, as a
// library's exception that no layer caught would (the internal error).
// Answers false for every other line, or without
// the variable.
bool runTestCommand(const vstring &line);

// Writes a PNG picture of what the desktop shows of the main window; false
// with the reason when it cannot.
using WindowGrabber = std::function<bool(const std::string &path, std::string &reason)>;
// Installs the grabber "_GRAB" calls (the desktop program does); null removes it.
void installWindowGrabber(WindowGrabber grabber);

// Arms the desktop's picture of the next popup menu or question box and its
// dismissal by the answer's label; false with the reason when it cannot.
using ModalGrabber =
    std::function<bool(const std::string &path, const std::string &answer, std::string &reason)>;
// Installs the hook "_GRABMODAL" calls (the desktop program does); null removes it.
void installModalGrabber(ModalGrabber grabber);

// After each line (the command level calls it): writes to standard error how
// many steps of each "_DIALOG" answer run since the last call were refused,
// and once no answer waits gives batch input its refusal of dialogs back.
void reportRefusedDialogAnswers();

} // namespace zolvin
