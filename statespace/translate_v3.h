// translate_v3.h: the rewriting of a state-space text of the version-3 language, as records of
// files before version 800022 hold it, into the current specification language.
#pragma once

namespace zolvin {

class TextObject;

// Rewrites the text in place: an opening comment, every line of the old text
// in the current language (implicit error terms become bracket terms whose
// variance is exp of a new coefficient of C, numbered from one above the
// highest index the old text uses; @RCOEF lines become constant states;
// @IDENTITY and @IDENT lines lose their keyword; states used at deeper lags
// go through lag states NAME_L1, NAME_L2, ...), then the lag states'
// definitions, then the old text as comment lines. Keywords and names are
// matched as written (older files of this program hold upper-case keywords).
// Reports no error of its own: a line that does not split or parse is passed
// over by the analysis. Nothing while an error is pending.
void translateVersion3Specification(TextObject &text);

} // namespace zolvin
