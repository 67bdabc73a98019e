// expression_sample_text.cpp: the program-wide default sample of whole-sample statistics.
#include "expr/expression_sample_text.h"

#include <utility>

namespace zolvin {
namespace {

// One text for the program: formulas compile on the one user-interface thread.
vstring &currentText()
{
    static vstring text;
    return text;
}

} // namespace

const vstring &expressionSampleText()
{
    return currentText();
}

ExpressionSampleTextScope::ExpressionSampleTextScope(const vstring &text)
    : previous_(std::exchange(currentText(), text))
{
}

ExpressionSampleTextScope::~ExpressionSampleTextScope()
{
    currentText() = std::move(previous_);
}

} // namespace zolvin
