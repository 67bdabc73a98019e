// rpn_array.h: `RPNArray`, an ordered set of compiled equations that owns what it compiles.
#pragma once

#include "core/text/vstring.h"

#include <memory>
#include <vector>

namespace zolvin {

class nobject;
class RPNequation;

// Flag of `RPNArray::addEquation`: the text may be an expression without "=".
inline constexpr int equationSetExpressionFlag = 0x1000;

// An ordered set of compiled equations. Equations added with `addEquation`
// belong to the set and go with `clear` or the set; `reset` empties the list
// without deleting them, for owners that fill the list with equations held
// elsewhere (`adoptEquation`). The compile context is only pointed to. This
// core holds the list alone; the model's Jacobian, variables and gradient
// come with the model.
class RPNArray {
public:
    RPNArray() = default;
    ~RPNArray();
    RPNArray(const RPNArray &) = delete;
    RPNArray &operator=(const RPNArray &) = delete;

    // The object handed to the compiler with every equation added later.
    void setCompileContext(const nobject *context) { compileContext_ = context; }
    const nobject *compileContext() const { return compileContext_; }

    // Lets the busy-time pump run, then compiles the text (upper-cased in
    // place) with the flags and the compile context and appends it: its number
    // is the old count. Nothing for an empty text or when the pump reports a
    // break (error 1 pending) or an error is pending. Error 14 for a text
    // without "=" unless the flags hold 0x1000; on any error the detail is
    // extended by " in " and the first 80 characters of the text in double
    // quotes, and nothing is added. True when the equation was added.
    [[nodiscard]] bool addEquation(vstring &text, int flags);
    // Compiles the text as `addEquation` does into a new equation that takes
    // the place of equation k (deleted when owned); on failure equation k
    // stays as it was and the error is pending. True when replaced.
    [[nodiscard]] bool replaceEquation(int k, vstring &text, int flags);
    // Appends an equation owned elsewhere (taken back by `reset`).
    void adoptEquation(RPNequation *equation);
    // Exchanges the equations at positions i and j.
    void swapEquations(int i, int j);
    // Deletes the last equation (unless adopted) and shortens the set by one;
    // nothing on an empty set.
    void removeLastEquation();
    // Deletes every owned equation, then `reset`.
    void clear();
    // Empties the list without deleting any equation.
    void reset();

    int count() const { return static_cast<int>(equations_.size()); }
    RPNequation *equation(int i) const { return equations_[i].equation; }

private:
    // A new equation compiled from the text (upper-cased in place); null with
    // the error pending, its detail extended by the quoted text.
    std::unique_ptr<RPNequation> compileEquation(vstring &text, int flags) const;

    struct Entry {
        RPNequation *equation = nullptr;
        bool owned = false; // added by addEquation: deleted by clear and the set
    };
    const nobject *compileContext_ = nullptr; // not owned; may be null
    std::vector<Entry> equations_;            // in order; owned entries are deleted
};

} // namespace zolvin
