// shell_services.h: what the core asks of the application shell: status line,
// busy-time pump and question boxes.
#pragma once

#include "core/text/vstring.h"

namespace zolvin {

namespace platform {
class Window;
}

// Button ids of question boxes.
enum QuestionAnswer : int {
    answerOk = 1,
    answerCancel = 2,
    answerYes = 6,
    answerNo = 7,
    answerAll = 160,
};

// Puts a text on the status line (the terminal shows it; a frame, when the
// shell has one, invalidates its status area and, with paintNow while
// display updates are allowed, repaints at once, except while a program or
// batch input runs: then the busy-time pump or the message loop paints the
// last text at its turn); then the cursor shows the busy depth again.
void showStatusMessage(const vstring &text, bool paintNow = true);
void showStatusText(const char *text, bool paintNow = true);
// Puts a command's own output on the status line (STATUSLINE): the terminal
// front end writes the text to standard output at once, a line of its own,
// and it is shown as showStatusMessage shows a text, never echoed as a status.
void showStatusOutput(const vstring &text);
// Empties the status line when it is not empty; no immediate repaint.
void clearStatusLine();
// Stores the status text again (emptied first with clearFirst) so that the
// frame repaints its status fields (workfile, database, path); after the
// current workfile or the default folder changed. An output text
// (showStatusOutput) stays output: the frame only repaints.
void refreshStatusLine(bool clearFirst);

// The busy-time pump: answers the pending error code at once when one is
// pending, taking no message. Otherwise serves the pending messages of the
// windows (input that would start new work swallowed), and a user break (F1
// or Esc pressed, Ctrl-C) becomes error 1 "User Break". Long loops call it
// once per outer step and stop on a non-zero answer. With nothing pending a
// call costs a few loads.
int pumpAndCheckBreak();

// Marks that the running command has made a change it cannot take back (a
// file replaced on disk): a break from then until the command ends no longer
// fails it, so what the command reports agrees with what it did.
void commitRunningCommand();
// The check after each command: a break turns into error 1, unless the command
// was committed, when the break is dropped. Ends the commitment; answers the
// pending error code.
int checkBreakAfterCommand();

// Shows a question box of the given template (YNQuestion, YNCQuestion,
// YANCQuestion, YNCExclamation, Exclamation, OCExclamation, ErrorBox,
// BigErrorBox, OverwriteMerge, OverwriteMergeAll) over the command window
// and answers the id of the button chosen: 1 OK, 2 Cancel, 6 Yes, 7 No, 102
// Merge, 160 Yes to All (or Overwrite All), 161 Merge All; Esc or closing the
// box gives 2. With repaintAfter the frame repaints once the box closes.
// While an error is pending nothing is shown and the answer is 2.
int showQuestionDialog(const char *templateName, const vstring &text, int repaintAfter = 0);
// The program's current dialog owner: the parent of question boxes and
// one-field dialogs given none, in place of the command window. A property
// sheet sets it while its pages raise messages and clears it when it goes.
platform::Window *&dialogOwner();
// The same over a given parent window; null means the dialog owner, else the
// command window.
int showQuestionDialogOver(platform::Window *parent, const char *templateName, const vstring &text,
                           int repaintAfter);

// Asks for one line of text on a template with the edit control 340 (limit
// 1400: at most 1399 characters; a longer entry is refused, never cut) over
// the parent (null: the command window). The field shows the text, in the
// dialog case (lower case unless the settings ask for upper) unless
// keepCase. Answers the button: 1 OK, and 6 where the template's Yes
// accepts; then the text becomes the entry, as typed with keepCase, else in
// upper case. With emptyIsCancel an empty entry answers 2. Any answer other
// than 1 or 6 leaves the text as it was; 2 while an error is pending.
int askForText(const char *templateName, vstring &text, bool keepCase, platform::Window *parent,
               bool emptyIsCancel);

} // namespace zolvin
