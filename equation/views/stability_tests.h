// stability_tests.h: the Chow breakpoint and forecast tests of an equation estimated by least
// squares or two-stage least squares, each re-estimating it on pieces of its sample.
#pragma once

#include "core/text/vstring.h"

#include <memory>
#include <vector>

namespace zolvin {

class Equation;
class Table;

// The most breakpoints a test reads; further words are ignored.
inline constexpr int maxChowBreakpoints = 50;

// The checks, the dialog and the parsing the two tests share. Error 53
// without estimates, 77 for an estimator other than LS and TSLS, 99 when the
// stored estimation sample has interior gaps. An empty text asks on the
// "CHOW" dialog where a dialog may be shown. Each of the first 50 words
// becomes an observation of the workfile (the date parser's error for a
// word that is no date) that must lie after the sample's first observation
// and not after its last, else error 98 with the word as subject; a date
// given twice is error 98 naming the repeated date (two equal breakpoints
// would make a piece that ends before it starts). The breakpoints come back
// in ascending order and the text is rewritten as their labels, each
// followed by one blank. False with nothing to do (empty text, cancel) or
// with the error set; first and last are the sample's ends.
[[nodiscard]] bool parseChowBreakpoints(Equation &equation, vstring &text,
                                        std::vector<int> &breakpoints, int &first, int &last);

// The breakpoint test: the equation estimated on each piece between the
// breakpoints, F = (n - N)(SSR - S) / ((N - k) S) with N = (m + 1) k and S
// the pooled sum of squares of the pieces, and the likelihood ratio. Null
// with the error set, or without one when there is nothing to test. The
// equation's coefficient values are the same afterwards as before.
std::unique_ptr<Table> chowBreakpointTest(Equation &equation, const vstring &breakpoints);

// The forecast test from the first breakpoint to the end of the sample:
// the equation estimated before it, F = (n_C - k)(SSR_B - SSR_C) / (d SSR_C)
// with d forecast observations, the likelihood ratio, and the shortened
// estimation's output under "Test Equation:". Null as above.
std::unique_ptr<Table> chowForecastTest(Equation &equation, const vstring &breakpoints);

// Registers the "CHOW" one-line template with the dialog service.
void registerChowDialog();

} // namespace zolvin
