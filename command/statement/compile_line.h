// compile_line.h: a statement line compiled into its parse tree, and run.
#pragma once

#include "command/program/execution_handler.h"
#include "core/text/vstring.h"

namespace zolvin {

// Compiles one line into its tree (the line's old tree is released first): the
// text goes through the handler's statement scanner and the statement grammar.
// Nothing happens while an error is pending or for a line of kind 0; a
// subroutine header (kind 3) answers error 950 until subroutines exist. A
// syntax error (14) whose leading name is neither empty, a statement word nor
// an object of the current workfile becomes error 169 "is not defined or is an
// illegal command" with that name as subject. Answers whether the line has a
// tree; a failed parse leaves none.
[[nodiscard]] bool CompileLine(ExecutionHandler &handler, LineRecord &record, const vstring &text);

// Runs a statement line (kind 1): compiles it when it has no tree, and keeps
// the tree for the line's later runs; a tree that is one plain name (a line
// that is only a name) is error 169 with the name as subject; a line that
// assigns a number computed from numbers, program scalars and scalar objects
// runs its scalar plan (scalar_statement.h); otherwise the tree is evaluated
// and the temporary result released.
void runStatementLine(ExecutionHandler &handler, LineRecord &record, const vstring &text);

// Whether statement lines keep their compiled form (the default). Off, every
// run of a line compiles it again and evaluates the tree: the road against
// which tests compare the kept forms.
void keepCompiledLines(bool keep);
// Whether they do; series formulas of a program follow the same switch.
bool compiledLinesKept();

} // namespace zolvin
