// scalar_statement.h: the short road of a statement line that assigns a number computed from
// numbers, program scalars and scalar objects with + - * / ^.
#pragma once

#include "core/text/vstring.h"

#include <cstdint>
#include <vector>

namespace zolvin {

class Node;
class Scalar;
class Symbol;

// The scalar object a name found, kept while nothing can make the name find
// another: the same workfile (whose object list lives as long as it does),
// no subroutine's aliases or local objects, and no object destroyed or
// renamed and no workfile destroyed since.
struct FoundScalar {
    Scalar *scalar = nullptr;        // null when nothing is kept
    const void *home = nullptr;      // the workfile searched; compared, never read
    std::uint64_t namesChanged = 0;  // the count of destructions and renames then
};

// One step of a scalar statement's value, in the order the evaluator takes
// them: an operand pushed, or an operator applied to the two last pushed.
struct ScalarStep {
    int kind = 0;             // ScalarStepKind, or the operator's node kind ('+', '-', ...)
    double number = 0;        // for a number
    Symbol *symbol = nullptr; // for a program scalar or an object name
    FoundScalar found;        // for an object name: the scalar it found last
};

// The compiled form of a line such as `s = s + !i` or `!x = 2 * !x ^ 2`,
// taken from its parse tree: its value as steps, right operand before left
// as the tree evaluator takes them, and its target. It computes with numbers
// alone, where the tree evaluator makes a scalar object for every operand and
// every intermediate result. It holds symbols of the tree: it lives and dies
// with the tree it was made from. Everything it cannot do exactly as the tree
// evaluator would (an operand that is no scalar, a target to be made, a name
// built by substitution) it leaves to the tree evaluator before anything
// visible has happened.
struct ScalarPlan {
    std::vector<ScalarStep> steps; // the value, operands and operators in evaluation order
    Symbol *target = nullptr;      // the assignment's target: a program scalar or an object name
    FoundScalar targetFound;       // for an object target: the scalar it found last
    vstring statusName;            // the object name statusText was made for
    vstring statusText;            // "NAME successfully computed", kept between runs
    const Scalar *statusScalar = nullptr; // the scalar statusText was made for; compared only
    std::uint64_t statusNamesChanged = 0; // the count of destructions and renames then
    std::vector<double> stack;     // working storage of the value's operands, kept between runs
};

// The plan of a compiled statement tree; empty (no steps) when the tree is
// not a whole assignment of such a value to an undeclared plain name.
ScalarPlan makeScalarPlan(const Node &tree);

// Runs the plan. True when the line ran (a failed operation's error, division
// by zero, overflow or a power's, pending as the tree evaluator sets it); false, with nothing changed and no error set, when the
// tree evaluator must run the line instead.
[[nodiscard]] bool runScalarPlan(ScalarPlan &plan);

} // namespace zolvin
