// specification_line.h: the splitter of one specification line into name, expression, bracket
// term and option tail.
#pragma once

#include "core/text/vstring.h"

namespace zolvin {

// The four pieces of a specification line.
struct SpecificationLineParts {
    vstring name;       // left of the equation's "=", trimmed; empty without one
    vstring expression; // right of the "=", trimmed; the whole text without one
    vstring bracket;    // inside a trailing "+ [...]" term, trimmed; empty without one
    vstring tail;       // after the first "@ ", trimmed; empty without one
};

// Splits the line: the option tail at the first "@ " (anywhere, brackets
// regardless), the equation at its first "=" after an operand at depth 0,
// then a final "]" with its matching "[" as the bracket term, which must be
// added with "+" (or stand alone) and hold something. Only the last bracket
// term is taken. Error 701 "Unmatched [ ]" when no "[" matches the final "]",
// 702 "Illegal syntax for [] term" for another operator or operand before the
// "[" or an empty bracket; both with the detail "in " and the upper-cased
// line in double quotes, the parts then as far as they were split. Nothing,
// and parts unchanged, while an error is pending.
void splitSpecificationLine(const vstring &line, SpecificationLineParts &parts);

} // namespace zolvin
