// expression_sample_text.h: the program-wide sample text that whole-sample statistics written
// without a sample take while a formula compiles, and the scope that sets it for a while.
#pragma once

#include "core/text/vstring.h"

namespace zolvin {

// The sample text a statistic call such as @MEAN(X) takes when it names no
// sample of its own; empty: the current workfile sample's text.
const vstring &expressionSampleText();

// Sets the expression sample text for the scope's life; the destructor puts
// back the text that stood before, so scopes nest (an estimation engine
// inside another, a sample condition compiled inside an engine). Scopes end
// in the reverse order of their making.
class ExpressionSampleTextScope {
public:
    explicit ExpressionSampleTextScope(const vstring &text);
    ~ExpressionSampleTextScope();
    ExpressionSampleTextScope(const ExpressionSampleTextScope &) = delete;
    ExpressionSampleTextScope &operator=(const ExpressionSampleTextScope &) = delete;

private:
    vstring previous_; // the text in force before the scope
};

} // namespace zolvin
