// command_line.h: command lines: joining typed lines, deciding command or statement, rewriting
// object statements into commands, and the texts that identify a line.
#pragma once

#include "command/program/execution_handler.h"
#include "core/text/vstring.h"

#include <functional>
#include <string_view>

namespace zolvin {

// Runs one line typed in the command window. A pending error is shown first
// and the line dropped. A line ending in " _" is held and joined (with a
// blank) to the lines after it until one arrives without the mark; only then
// does the whole text run. Comments (from an apostrophe outside double
// quotes) are cut off each typed line.
void RunCommandLine(const vstring &text);

// Whether the command window is holding a line continued with " _".
bool isCommandLineContinuing();
// Drops a held continued line (the window was reset).
void clearCommandLineContinuation();
// Whether a typed line belongs to a command whose arguments are secret: the
// line itself starts with such a command, or it continues one that does.
// Asked before the line is run; such lines are kept out of the history.
bool typedLineCarriesSecret(const vstring &text);

// Runs one complete command-window line in the handler: a command word makes
// it a command, a flow-of-control word (CALL, ELSE, ENDIF, ENDSUB, FOR,
// GOTO, IF, INCLUDE, NEXT, STOP, SUBROUTINE, WHILE, WEND) is error 224 "Flow of
// control statement executed from the command line", anything else is a
// statement. Any error is shown afterwards and the program error log reset.
void ClassifyLine(ExecutionHandler &handler, const vstring &text);

// Decides, before a line runs, what it is and how it is rewritten:
// name.proc ... runs as "DO_ name.proc ..." (a legal name or one starting
// with "::"); an assignment to an existing series (no subscript) or to a
// group element (with one) as "GENR ..."; a command word as the command; a
// bare type word (MATRIX, MATRIX(3,3), MATRIX (3,3)) as "NEW ..." while a type
// word followed by a name stays a statement. Marks the record classified.
void classifyAndRewrite(ExecutionHandler &handler, LineRecord &record, const vstring &text);

// Runs the handler's lines in order, classifying each first when needed;
// stops at the first error (left pending). A command line's text, after its
// prefix, goes to the dispatcher; while a program runs it is first
// substituted (braces, then bare references). Statements go to the statement
// runner.
void runHandlerLines(ExecutionHandler &handler);

// Whether the line must be substituted each time it runs: one of its
// expression symbols holds '{', or, when strict, '!' or '%' after its first
// character.
bool hasSubstitutionMarks(std::string_view text, bool strict);

// The line's full text: a typed line's text, or the program's text of the
// line with its comment cut and the lines continued with " _" joined (read
// once, then kept in the record).
const vstring &lineText(ExecutionHandler &handler, const LineRecord &record);

// The text that names a line in the status line and in error messages: the
// line upper case, its part after the first '=' or '(' substituted;
// "Encrypted program line" for an encrypted program; secrets hidden. The
// pending error is left as it was.
vstring lineDisplayText(ExecutionHandler &handler, int lineIndex);

// Runs a statement line through the installed statement runner.
void runStatement(ExecutionHandler &handler, LineRecord &record, const vstring &text);

// Runs one statement line.
using StatementRunner =
    std::function<void(ExecutionHandler &handler, LineRecord &record, const vstring &text)>;
// Installs the runner; null restores the default, runStatementLine
// (statement/compile_line.h): the line is compiled and its tree evaluated.
void installStatementRunner(StatementRunner runner);

} // namespace zolvin
