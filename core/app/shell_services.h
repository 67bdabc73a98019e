// shell_services.h: what the core asks of the application shell: status line,
// busy-time pump and question boxes.
#pragma once

#include "core/text/vstring.h"

namespace zolvin {

// Button ids of question boxes.
enum QuestionAnswer : int {
    answerOk = 1,
    answerCancel = 2,
    answerYes = 6,
    answerNo = 7,
    answerAll = 160,
};

// Puts a text on the status line.
void showStatusMessage(const vstring& text, bool paintNow = true);
void showStatusText(const char* text, bool paintNow = true);
// Empties the status line when it is not empty.
void clearStatusLine();

// The busy-time pump: answers the pending error code at once when one is
// pending; otherwise turns a user break (Ctrl-C) into error 1 "User Break".
// Long loops call it once per outer step and stop on a non-zero answer.
int pumpAndCheckBreak();

// Marks that the running command has made a change it cannot take back (a
// file replaced on disk): a break from then until the command ends no longer
// fails it, so what the command reports agrees with what it did.
void commitRunningCommand();
// The check after each command: a break turns into error 1, unless the command
// was committed, when the break is dropped. Ends the commitment; answers the
// pending error code.
int checkBreakAfterCommand();

// Shows a question box of the given template and answers the button chosen:
// 6 Yes, 7 No, 2 Cancel, 160 All, 1 OK.
int showQuestionDialog(const char* templateName, const vstring& text, int flag = 0);

} // namespace zolvin
