// math_expr.h: the symbolic mathematics library: formula texts parsed into expression trees,
// simplified, differentiated, printed, classified and listed by their symbols.
#pragma once

#include "core/text/vstring.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace zolvin {

struct MathNode;
using MathNodePtr = std::shared_ptr<const MathNode>;

// Maps an upper-case symbol name (without its parenthesised group) to an
// object type code: 35 scalar, 43 coefficient vector, 44 series, 45 unknown.
using SymbolTypeCallback = int (*)(const char *name);

// What a formula's names stand for: names declared with a type code, and a
// callback asked for the rest. Copies share nothing; a table never sets the
// error state.
class MathSymTable {
public:
    explicit MathSymTable(SymbolTypeCallback callback = nullptr, int flag = 0);

    // Declares an upper-cased name with a type code; a later call replaces it.
    void add(std::string_view name, int typeCode);
    // The type code of a name (any case, without its group): the declared
    // code, else the callback's answer, else 45.
    int typeOf(std::string_view name) const;
    int flag() const { return flag_; }

private:
    SymbolTypeCallback callback_ = nullptr; // may be null
    int flag_ = 0;                          // the creator's flag, kept for it
    std::map<std::string, int> declared_;   // upper-case name -> type code
};

// An owning handle on an expression of the library (a formula, a number or a
// brace list). Handles are values: copies share the immutable tree, and a
// handle releases it when it goes. A handle made from a text that does not
// parse is an error expression. Nothing here sets the error state.
class MathExpr {
public:
    MathExpr() = default;
    MathExpr(MathNodePtr root, bool error, bool leadingPlus);
    // An error expression with the parser's message.
    static MathExpr parseError(std::string message);

    bool isError() const { return error_ || !root_; }
    const MathNodePtr &root() const { return root_; }
    bool hasLeadingPlus() const { return leadingPlus_; }

    // The text (option 1): the shortest numbers that read back to the same
    // values, the fewest parentheses that keep the compiler's reading, lists
    // in braces with ", " between members; a text that began with "+" keeps
    // it. Empty for an error expression. No length limit.
    vstring toText(int option = 1) const;
    // Why a text did not parse ("unexpected \"*\" in \"X +* 2\""); empty for
    // an expression that parsed and for the errors of other operations.
    const std::string &errorMessage() const { return message_; }

private:
    friend MathExpr mathexpr_first_child(const MathExpr &list);
    friend void mathexpr_next_child(MathExpr &child);

    MathNodePtr root_;
    MathNodePtr parent_;       // the list this handle is a child of; null otherwise
    int index_ = -1;           // its position in that list
    bool error_ = true;        // the text did not parse
    bool leadingPlus_ = false; // the text began with "+"
    std::string message_;      // the parser's message of an error expression
};

// --- The library's operations ---
MathSymTable mathsymtable_create(SymbolTypeCallback callback, int flag);
void mathsymtable_add(MathSymTable &table, std::string_view name, int typeCode);

// Parses the text with the table (null: every name unknown, type 45). The
// lag functions D, DLOG, @PCH, @PC, @PCHA, @PCY, @PCHY, @PCA, @MOVAV and
// @MOVSUM are expanded over lags of the series symbols. A text that does not
// parse gives an error expression.
MathExpr mathexpr_create(const MathSymTable *table, std::string_view text);
// Whether the text did not parse, or an operation failed; the text of an
// error expression (`mathexpr_as_text`) is the parser's message.
bool mathexpr_is_error(const MathExpr &expression);
bool mathexpr_is_number(const MathExpr &expression);
double mathexpr_as_number(const MathExpr &expression); // NA when not a number
// Simplifies in place (mode 3): constants folded with the interpreter's
// arithmetic, identities of 0 and 1, sums and products in canonical order with
// like terms collected.
void mathexpr_evaluate(MathExpr &expression, int mode);
// The class: 0 error or NA, 1 random draws, 2 no symbols, 3 constant over
// observations, 4 varying without coefficients, 5 varying with coefficients.
int mathexpr_get_priority(const MathExpr &expression);
// The text; the needed length in neededLength (no cap: the text is whole).
// For an error expression the parser's message (empty when it has none).
vstring mathexpr_as_text(const MathExpr &expression, int option);
// A list of the partial derivatives with respect to each member of the symbol
// list (a brace list or a single symbol), simplified; NA for a function
// without a derivative rule. An error expression gives an error expression.
MathExpr mathexpr_deriv(const MathExpr &expression, const MathExpr &symbols);
// Whether the expression is linear (affine) in the symbols.
bool mathexpr_is_linear(const MathExpr &expression, const MathExpr &symbols);
// A list of 1 + n members: the expression with the n symbols set to 0, then
// the coefficient (the derivative) of each symbol in list order, simplified.
// A nonlinear expression gives a list of the same length whose coefficients
// still hold symbols (callers check linearity apart); an error expression,
// or a member that is no symbol, gives an error expression.
MathExpr mathexpr_lincoefs(const MathExpr &expression, const MathExpr &symbols);
// Whether the expression is one name (with its group: X, X(-1), C(2)).
bool mathexpr_is_symbol(const MathExpr &expression);
// Whether the expression refers to no symbol of the list (a single symbol
// stands for a list of one); asked of a list for one name: the list lacks it.
// False for an error expression.
bool mathexpr_is_constant(const MathExpr &expression, const MathExpr &symbols);
// Whether the expression refers to a symbol whose name (without its group)
// is a member's name; lowest and highest then receive the smallest and the
// largest offset of those references (X 0, X(-1) -1, C(3) 3) and are left
// alone otherwise.
bool mathexpr_irange1d(const MathExpr &expression, const MathExpr &symbols, int &lowest,
                       int &highest);
// A copy; the target takes the source's value.
MathExpr mathexpr_clone(const MathExpr &expression);
void mathexpr_assign(MathExpr &target, const MathExpr &source);
// A new list of a's members then b's (a non-list counts as a list of one).
MathExpr mathexpr_join(const MathExpr &a, const MathExpr &b);
// A new list of the members of a whose text is not / is among b's members',
// in a's order.
MathExpr mathexpr_complement(const MathExpr &a, const MathExpr &b);
MathExpr mathexpr_intersection(const MathExpr &a, const MathExpr &b);
// Children of a list: the first (an error expression when there is none), and
// the next sibling in place of a child (an error expression after the last).
MathExpr mathexpr_first_child(const MathExpr &list);
void mathexpr_next_child(MathExpr &child);
int mathexpr_get_children(const MathExpr &list);
// A new list without repeats (first kept) / sorted by the name collation.
MathExpr mathexpr_distinct(const MathExpr &list);
MathExpr mathexpr_sort(const MathExpr &list);
// A list of the symbols of the expression, each once, in order of appearance
// (kind 31: every symbol with its group; kind 21: only the symbols that are
// neither scalars (type 35, the restriction variables of a table) nor
// coefficient or matrix objects (40 to 43)).
inline constexpr int symlistStrangers = 21;
MathExpr mathexpr_symlist(const MathExpr &expression, int kind);

} // namespace zolvin
