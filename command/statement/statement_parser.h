// statement_parser.h: the grammar of one statement, read into a parse tree.
#pragma once

#include "command/statement/node.h"

#include <memory>

namespace zolvin {

class MyScan;

// Expressions may nest (parentheses, element references, arguments, signs)
// this many levels deep; a deeper statement is a syntax error.
inline constexpr int maxStatementNesting = 150;

// Parses the statement whose text the scanner holds (set and reset by the
// caller) and answers its tree. The grammar's productions are read by
// recursive descent; the operators by precedence climbing, from the weakest:
// OR; AND; the comparisons (=, ==, <>, ><, <, <=, >, >=); + and -; * and /;
// ^; the signs + and - and NOT, which take the next operand with its element
// references; an element reference in parentheses after any operand, which
// binds tightest. Every binary level is left-associative, ^ included.
// Answers null when the statement fails to parse or any error is pending at
// the end (the partial tree is released): error 14 "Syntax error" for a token
// that no production takes (also for nesting deeper than 150), or the
// scanner's own error (23, 102, 169, 242, 17, 201, ...).
std::unique_ptr<Node> parseStatement(MyScan &scanner);

} // namespace zolvin
