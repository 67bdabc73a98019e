// series_generation_commands.h: GENR, DATA and PARAM, the commands that write series and
// coefficient values.
#pragma once

namespace zolvin {

struct CommandInterpreter;
class vstring;

// GENR equation: generates the series (or coefficient element) the equation
// names over the current workfile sample (`RPNequation::generateSeries`).
// Every assignment to an existing series ends here. Without an equation a
// prompt asks for one; where none can be asked (a program, batch input) that
// is error 80. Errors 60-70 met at single observations are reported once
// with the detail " - Missing data generated", the series generated where
// possible; after success (and after those) the status line shows the left
// side as typed followed by " successfully computed.". Error 20 without a
// workfile; compile errors write nothing.
void genrCommand(CommandInterpreter &interpreter, int flag);

// DATA names: a new untitled group of the series named (missing ones made as
// series of NA values by the name-list rules), shown in edit mode with the
// view `startViewCode`; its window owns it (where no window opens it is
// destroyed). A name of another type is the name-list error; the group is
// then destroyed. Error 20 without a workfile.
void dataCommand(CommandInterpreter &interpreter, int flag);

// PARAM pairs: sets coefficient elements ("PARAM 1 .5 2 -3" sets C(1) and
// C(2); "PARAM BETA(2) 3" sets BETA(2)). Errors 88 and 119 "in Param
// statement"; elements set before an error keep their values.
void paramCommand(CommandInterpreter &interpreter, int flag);
// One PARAM statement line ("PARAM 1 .5" or "@PARAM BETA(2) 3", the first
// word optional) applied to the current workfile's coefficient vectors, as
// PARAM does; errors as there. The line is upper-cased in place.
[[nodiscard]] bool applyWorkfileParamStatement(vstring &line);

// Installs the three handlers in the command table (start-up).
void installSeriesGenerationCommands();

} // namespace zolvin
