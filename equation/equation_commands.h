// equation_commands.h: the equation's keyword table of views and procedures, and the estimation
// commands (LS, TSLS, ..., and the EQUATION declaration) of the command line.
#pragma once

#include "core/text/vstring.h"

#include <span>

namespace zolvin {

class Equation;
struct CommandInterpreter;
struct KeywordEntry;

// The equation's views (codes below 100) and procedures (101 and up), ended
// by an entry without a name and code -1.
const KeywordEntry *equationKeywords();

// When the first option is a number text, the options stay and the answer
// is that option; otherwise, when the first blank-separated word of the
// arguments is a number text it is the answer and the arguments keep the
// rest; otherwise the answer is empty.
vstring takeNumberArgument(std::span<const vstring> options, vstring &arguments);

// The bare estimation command (LS y c x, TSLS(h) y c x @ z, NLS is LS) on a
// new untitled equation, or on the equation the declaration in front named.
// Needs a workfile. Without arguments, or for an unknown method word, the
// estimation dialog is needed: error 80 where none can be shown. The text
// after "@ " becomes the instruments of TSLS and GMM and the variance
// regressors of ARCH; other methods ignore it. After the estimation an
// untitled equation shows its output in a window; a named one opens no
// window of its own and shows its output only where its window is open
// already. The option P (taken out of the options) or PON also prints the
// output. A failure leaves no new equation behind.
void estimateEquationCommand(CommandInterpreter &interpreter, int flag);
// EQUATION NAME[.METHOD args]: an existing object of another type is error
// 83; an existing equation becomes the default equation; a new name a new
// equation. A method word given as the name with no method makes no named
// equation: the bare command runs with it on an untitled one. With a method
// the bare command runs on the equation; a new equation whose command fails
// is destroyed.
void declareEquation(CommandInterpreter &interpreter, const vstring &name);

// Installs the estimation commands, the EQUATION declaration and the
// equation's attribute record (start-up).
void installEquationCommands();

// The equation's views and procedures by word (its attributes' keyword table).
const KeywordEntry *equationKeywordTable();

} // namespace zolvin
