// wald_view.h: the Wald test of coefficient restrictions, one engine for every object with
// coefficients and a coefficient covariance, and the equation's view of it.
#pragma once

#include "core/text/vstring.h"

#include <memory>

namespace zolvin {

class DenseTable;
class Equation;
class TriangularMatrix;

// The text with every "@COEF(n)" replaced by the n-th blank-separated name of
// coefficientNames (1-based). The empty text after an error: 23 for a
// reference without ")" (detail "in " + the text), 175 for n of 0 or less or
// beyond the names (subject the whole reference).
vstring replaceCoefReferences(const vstring &text, const vstring &coefficientNames);
// The number of commas in the text.
int countCommas(const vstring &text);
// The restrictions with every chain a = b = c cut into a = c, b = c; the
// pieces joined by commas again.
vstring expandChainedEqualities(const vstring &text);

// The Wald test of the restrictions (comma-separated, each "left = right")
// by the delta method at the current coefficient values, which the caller has
// put into the coefficient vectors: covariance is that of the K coefficients
// named by coefficientNames, in that order. observationCount 0 (objects
// without one) or not above K leaves out the F row; title, when not empty, is
// the table's second line. Null without an error for an empty text or a
// cancelled dialog; null with the error set for 23, 175, 14 (a restriction
// without "=", or one that does not parse), 44 (a coefficient outside the
// list), 707 (random draws) and 633 (a numeric derivative that is NA). A
// singular restriction covariance is no error: the statistics are NA and the
// table says so. Nothing is kept between calls.
std::unique_ptr<DenseTable> computeWaldTest(const vstring &restrictions,
                                            const TriangularMatrix &covariance,
                                            const vstring &coefficientNames, int observationCount,
                                            const vstring &title);

// The equation's Wald view: error 53 without estimates; the estimates put into
// the coefficient vectors for the test and the earlier values back afterwards
// on every path; the title "Equation: " and the name ("Untitled" without one).
std::unique_ptr<DenseTable> equationWaldTest(Equation &equation, const vstring &restrictions);

} // namespace zolvin
