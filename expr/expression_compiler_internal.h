// expression_compiler_internal.h: `EquationParser`, the one-pass operator-precedence translator
// from a formula text to the instructions of an `RPNequation`.
#pragma once

#include "expr/rpn_equation.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zolvin {

// The text without leading and trailing blanks and control characters.
std::string trimmedText(std::string_view text);

// How many times compiles have taken a value into their code from an object
// (a scalar, a matrix element, a data member), from an evaluated expression
// or from the workfile's dates; a compile whose count did not move holds
// none.
int compilerValueReads();

// The arguments of a group "(a, b, c)": cut at commas outside inner
// parentheses and quotes, trimmed; empty for a text shorter than "()".
std::vector<std::string> splitGroup(std::string_view group);

// The "->" subexpression names of one compile, shared with the equations
// compiled apart during it. A name is visible once its piece is compiled.
struct SubexpressionNames {
    std::vector<std::string> names; // upper case, in slot order
    int visible = 0;                // names that words may refer to
};

// A compile flag of the compiler's own: the first series of the text may be
// made (a left side compiled apart under series generation's 0x100).
inline constexpr int compileCreateFirstSeries = 0x10000;

// Deepest nesting of equations compiled apart (arguments of D, DLOG, PCH,
// MOVAV and their kind, and subexpressions); deeper is error 12.
inline constexpr int maxCompileNesting = 16;

// One compile: the parser state of a text, on the stack of
// `RPNequation::compile`. Reads tokens, keeps the operator stack and the
// per-level precedence counters, and appends instructions to the equation.
class EquationParser {
public:
    EquationParser(RPNequation &equation, int flags, SubexpressionNames *names, int nesting);
    // Compiles the text (upper case outside quotes, comment and options cut
    // off) into the equation. False with the error pending.
    [[nodiscard]] bool run(const std::string &text);

private:
    // --- Tokens ---
    [[nodiscard]] bool nextToken();
    [[nodiscard]] bool classifyWord(std::string word, bool hadAt);
    [[nodiscard]] bool atWord(const std::string &word);
    [[nodiscard]] bool plainWord(const std::string &word);
    [[nodiscard]] bool objectMember(const std::string &word);
    [[nodiscard]] bool elementValue(const object &owner, const std::string &group,
                                    const std::string &subject);
    [[nodiscard]] bool memberValue(nobject &owner, const std::string &member,
                                   const std::string &subject);
    [[nodiscard]] bool ownCoefficientWord();
    [[nodiscard]] bool trendWord();
    [[nodiscard]] bool seasonWord();
    // The parenthesized group after the cursor with its parentheses; empty
    // (no move) when none follows or it does not close.
    std::string takeGroup();

    // --- Body ---
    [[nodiscard]] bool parseLeftSide();
    // A left side that is an expression of its target (flag 0x2000): compiled
    // apart, its first series made the target (equation_forms.cpp).
    [[nodiscard]] bool parseNormalisedLeftSide();
    // With 0x1 and 0x2000: the first series reference of the text is the target.
    [[nodiscard]] bool skipToFirstSeries();
    // Solves the left side compiled apart for its target around the right
    // side's code: error 426 when it cannot (equation_forms.cpp).
    [[nodiscard]] bool normalise();
    // Emits the inverse of the left side's operation op around the value
    // computed so far, with its other operand (instructions otherBegin ..
    // otherEnd - 1 of the left side) when it has two; side tells which operand
    // holds the target. Error 426 for an operation that cannot be undone.
    [[nodiscard]] bool emitInverse(const RPNequation &left, int op, int side, int otherBegin,
                                   int otherEnd);
    [[nodiscard]] bool rewriteAsDifference();
    [[nodiscard]] bool parseBody();
    [[nodiscard]] bool handleToken();
    [[nodiscard]] bool operand();
    // The bracketed ARMA part after "[": its terms through the ARMA hook.
    [[nodiscard]] bool armaPart();
    [[nodiscard]] bool comma();
    [[nodiscard]] bool openParenthesis();
    [[nodiscard]] bool closeParenthesis();
    [[nodiscard]] bool binaryOperator();
    [[nodiscard]] bool function();
    [[nodiscard]] bool finish();

    // --- Levels and the operator stack ---
    [[nodiscard]] bool push(int code, int precedence);
    [[nodiscard]] bool flush(int precedence);
    [[nodiscard]] bool openLevel();
    [[nodiscard]] bool closeLevel();
    void emit(int opcode, int operand = 0, double constant = 0.0, int shift = 0);

    // --- Expansions and splicing ---
    [[nodiscard]] bool compileSubexpressions();
    [[nodiscard]] bool expandLagPolynomial(int function);
    [[nodiscard]] bool emitExpansionTerm(const RPNequation *spliced, const std::string &name,
                                         int baseLag, int lag);
    [[nodiscard]] bool compileApart(const std::string &text, int flags, RPNequation &apart);
    [[nodiscard]] bool splice(const RPNequation &source, int lag);
    // The source's instructions from .. to - 1 translated into this equation.
    [[nodiscard]] bool spliceRange(const RPNequation &source, int from, int to, int lag);
    [[nodiscard]] bool addSeries(const std::string &item);
    // A whole-sample statistic call: its record is built, computed and kept
    // by the equation; instruction 5 pushes its value.
    [[nodiscard]] bool buildStatistic(int code);

    RPNequation &eq_;
    int flags_;                   // working flags (0x1, 0x1000, 0x2000 taken out)
    bool leftOnly_ = false;       // 0x1
    bool leftExpression_ = false; // 0x1000
    bool normalise_ = false;      // 0x2000
    bool difference_ = false;     // the left side is an expression: lhs - (rhs) on the zero series
    bool createNew_ = false;      // unknown series names are made
    SubexpressionNames *names_;   // the compile's subexpression names
    int nesting_;                 // equations compiled apart around this one
    std::string text_;            // the text scanned (upper case outside quotes)
    int position_ = 0;            // scan cursor
    int tokenStart_ = 0;          // where the current token began

    // The current token.
    int token_ = 0;      // code
    int class_ = 1;      // precedence class 1 .. 6
    int operand_ = 0;    // member, slot, offset, season
    int shift_ = 0;      // season shift
    double value_ = 0.0; // constant
    std::string word_;   // its text (name with group)

    // Translation state.
    bool operandExpected_ = true;
    int balance_ = 0;                    // operands minus binary operators
    int extraArguments_ = 0;             // levels the next "(" opens beyond its own
    int levelOffset_ = 0;                // 7 per open level
    std::array<int, 7 * 32> counters_{}; // per level: budget (class 0), pending per class
    std::array<int, 100> operators_{};   // operator stack
    int operatorCount_ = 0;
    std::vector<std::string> pieces_;       // "->" pieces before the text proper
    std::unique_ptr<RPNequation> leftSide_; // a left side compiled apart under 0x2000
};

} // namespace zolvin
