// program_engine.h: a program's run: its statements read into line records with linked
// blocks, the validation of the blocks, and the execution loop with IF, FOR, WHILE, EXITLOOP,
// STOP and the program error log.
#pragma once

#include "command/program/execution_handler.h"
#include "core/text/vstring.h"

namespace zolvin {

// Reads the program's statements into the handler's line records (after any
// records there already). Each flow-of-control statement gets a flow record
// and every closer is linked to its opener: ELSE to IF (or to an earlier
// ELSE), ENDIF to IF or ELSE, NEXT to FOR, WEND to WHILE, ENDSUB to
// SUBROUTINE; a CALL makes two records; a SUBROUTINE makes two records and
// a routine entry. Fails with the error pending (its context the
// statement's text): 153 ENDSUB outside a subroutine, 154 SUBROUTINE or
// INCLUDE inside one, 155 a subroutine that does not end (subject its name),
// 213 a closer without its opener (subject "Next", "Else", ...; inside a
// subroutine the detail " inside " and its name), 221 a program prepared
// twice. An INCLUDE line prepares the included program's statements in its
// place (`includeProgram`): its errors stop the preparation.
[[nodiscard]] bool prepareProgram(ExecutionHandler &handler, const ProgramText &program);

// Checks and completes the links before the first line runs: STOP and GOTO
// jump past the last line, the first record of a SUBROUTINE over its body.
// An ELSE that never met an ENDIF is error 212 with the subject "Else" and
// the detail at "IF line text". Blocks left open (IF without ENDIF, FOR
// without NEXT) are reported only when they run.
[[nodiscard]] bool validateFlow(ExecutionHandler &handler);

// Runs the handler's lines from line 1 until the last, a STOP, EXIT, or an
// error that ends the run. Each line's error is shown (the line's display text its
// context) before the next line runs; the program error log decides when the
// run ends (its maximum reached, or a fatal code). A user break is seen at
// the next flow-of-control line. Resets the error log at the end.
void ExecuteLines(ExecutionHandler &handler);

// Runs a program held in memory in a new program-form handler: %0, %1, ...
// from the argument text, preparation, validation and the execution loop,
// with the program error log allowing maximumErrors errors (at least 1).
// Answers true when no error was shown during the run. The error log is
// reset and the error context emptied afterwards.
bool runProgram(const ProgramText &program, const vstring &arguments, int maximumErrors = 1);

// The number a flow-of-control statement computes: an IF or WHILE condition,
// a FOR's bounds and step, a numeric CALL argument. The program variables in
// the text are substituted, then the text is evaluated as a scalar
// expression of the current workfile. NA with the error pending on failure;
// NA for "NA". (The statement evaluator is to take over through this one
// function.)
double evaluateFlowExpression(ExecutionHandler &handler, const vstring &text);

// A program text held in memory: the program object of a run that is not
// read from a file.
class ProgramSource final : public ProgramText {
public:
    ProgramSource(const vstring &name, const vstring &text) : name_(name), text_(text) {}
    std::string_view text() const override { return text_.view(); }
    bool isEncrypted() const override { return false; }
    vstring programName() const override { return name_; }

private:
    vstring name_; // upper case
    vstring text_; // the program's lines
};

} // namespace zolvin
