// representations.h: the equation's representations text and its equations with the estimates
// (or placeholders) put in place of the coefficients.
#pragma once

#include "core/text/vstring.h"

namespace zolvin {

// The forms of a coefficient-substituted text.
enum class SubstitutionForm : int {
    values = 0,       // each coefficient by its current value ("%.10g", "NA")
    placeholders = 1, // each coefficient by "@COEF(i)", i its place in the list
};

// The text with each coefficient the names list (blank-separated, "@"
// skipped; each element once) replaced, in list order and left to right:
// an occurrence directly after an upper-case letter, a digit, "_" or "$"
// belongs to a longer name and stays. With values, a negative value
// followed by "^" is written in parentheses, so that it stays the base of
// the power; then the sign pairs "--", "- -", "+-" and "+ -" become "+",
// "+ ", "-" and "- ". Errors of the names list (an element beyond C) stay
// pending and stop the substitution where they arise.
vstring substituteCoefficients(const vstring &text, const vstring &names, SubstitutionForm form);

} // namespace zolvin
