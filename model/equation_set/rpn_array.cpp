// rpn_array.cpp: the equation list of `RPNArray`: adding, exchanging, removing and clearing.
#include "model/equation_set/rpn_array.h"

#include "core/app/shell_services.h"
#include "core/text/error_state.h"
#include "expr/rpn_equation.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace zolvin {

namespace {

// Appends " in "TEXT"" with at most the first 80 characters of the text to
// the pending error's detail.
void appendTextToDetail(const vstring &text)
{
    vstring suffix(errorDetail().isEmpty() ? "in \"" : " in \"");
    suffix += vstring(text.text(), std::min(text.length(), 80));
    suffix += "\"";
    forceError(errorCode(), errorSubject(), errorDetail() + suffix);
}

} // namespace

RPNArray::~RPNArray()
{
    clear();
}

bool RPNArray::addEquation(vstring &text, int flags)
{
    std::unique_ptr<RPNequation> equation = compileEquation(text, flags);
    if (!equation)
        return false;
    equations_.push_back(Entry{equation.release(), true});
    return true;
}

bool RPNArray::replaceEquation(int k, vstring &text, int flags)
{
    std::unique_ptr<RPNequation> equation = compileEquation(text, flags);
    if (!equation)
        return false;
    if (equations_[k].owned)
        delete equations_[k].equation;
    equations_[k] = Entry{equation.release(), true};
    return true;
}

std::unique_ptr<RPNequation> RPNArray::compileEquation(vstring &text, int flags) const
{
    if (errorPending() || pumpAndCheckBreak() != 0 || text.isEmpty())
        return nullptr;
    if (!(flags & equationSetExpressionFlag) && text.findChar('=') == 0) {
        setErrorCode(errSyntax);
        appendTextToDetail(text);
        return nullptr;
    }
    text.assignUpperCase(vstring(text).text());
    auto equation = std::make_unique<RPNequation>();
    if (!equation->compile(text, flags, compileContext_) || errorPending()) {
        if (!errorPending())
            setErrorCode(errSyntax);
        appendTextToDetail(text);
        return nullptr;
    }
    return equation;
}

void RPNArray::adoptEquation(RPNequation *equation)
{
    equations_.push_back(Entry{equation, false});
}

void RPNArray::swapEquations(int i, int j)
{
    std::swap(equations_[i], equations_[j]);
}

void RPNArray::removeLastEquation()
{
    if (equations_.empty())
        return;
    if (equations_.back().owned)
        delete equations_.back().equation;
    equations_.pop_back();
}

void RPNArray::clear()
{
    for (Entry &entry : equations_)
        if (entry.owned)
            delete entry.equation;
    reset();
}

void RPNArray::reset()
{
    equations_.clear();
}

} // namespace zolvin
