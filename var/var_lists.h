// var_lists.h: the VAR's list texts: lag pairs, endogenous names, regressor order and the help
// lines of the cointegration restrictions.
#pragma once

#include "core/text/vstring.h"

#include <vector>

namespace zolvin {

class TextObject;
class VAR;

// 1 when the stored name equals the token, or when it holds "::" and its text
// after the first "::" equals the token (case-sensitive); else 0.
int matchEndogenousName(const vstring &stored, const vstring &token);

// The lag list of a lag-pair text into lags: each pair first..last appended
// in order (duplicates kept); a first lag of 0 empties the whole list; a
// missing last lag or one below the first is error 28 "Illegal lag
// specification" (false). A word that is no number counts as 0.
[[nodiscard]] bool expandLagPairs(const vstring &text, std::vector<int> &lags);

// The same expansion for a text known to be valid, exactly count entries
// (0 past the text's end); a pair whose last lag is below its first gives
// its first lag alone.
std::vector<int> lagListOf(const vstring &text, int count);

// The regressor text with its lagged endogenous terms in lag-major order:
// leading "CointEq" words first, then for each lag j and variable v the
// variable-major term v*L + j, then the exogenous terms.
vstring reorderRegressorsByLag(const VAR &var, const vstring &regressors);

// Appends the help lines of the cointegration restrictions for the
// endogenous names of the list text (n of them): the note that restrictions
// are not applied when impose is 0, the B(r,k) line wrapped past 40
// characters, and the A(k,r) lines.
void writeCointRestrictionHelp(TextObject &text, int impose, const vstring &endogenous, int n);

} // namespace zolvin
