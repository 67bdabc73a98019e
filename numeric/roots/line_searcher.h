// line_searcher.h: the one-dimensional root finder: a bracket search in two variants and Brent's
// method over a function described by a `LineSearcher`.
#pragma once

namespace zolvin {

// A function of one variable at one observation. The routines below write
// trial values into the double that holds the variable (a series element, a
// control's value) and then ask `evaluate` for the function's value there.
class LineSearcher {
public:
    virtual ~LineSearcher() = default;
    // The function's value at the observation for the value the searched
    // variable holds now; NA when it cannot be computed.
    virtual double evaluate(int index) = 0;
};

// Looks for a sign change of the function around the variable's value: the
// bracket [0.9999 x, 1.0001 x] ([0, 0.0001] at 0) is widened, one end at a
// time, at most 500 times. On success lo and hi bracket the sign change and
// the variable holds the last value tried. When an end turns NA or no sign
// change shows, the variable goes back to its start value and
// `bracketRootByMagnitude` searches instead. Nothing while an error is pending.
void bracketRoot(LineSearcher &searcher, double &lo, double &hi, double *variable, int index);

// The same search widening the end of larger magnitude. On failure the
// variable, lo and hi are NA and error 1007 is set; the message of an error
// pending then goes to the detail after "\r\n".
void bracketRootByMagnitude(LineSearcher &searcher, double &lo, double &hi, double *variable,
                            int index);

// Brent's method on the bracket [lo, hi] (at most 5000 iterations): the
// variable holds the root, or NA with error 1031 (a pending message carried
// in the detail after "\r\n") when the function meets an NA or the search
// does not converge. A trial whose evaluation fails halves its step once.
void findRoot(LineSearcher &searcher, double lo, double hi, double *variable, int index,
              double tolerance);

} // namespace zolvin
