// object_values.h: reading numbers and texts out of argument objects, and index suffixes of names.
#pragma once

#include "core/text/vstring.h"

namespace zolvin {

class object;

// Whether the object is a scalar object (type code 35) or a string object
// whose text reads as a number (blanks around it allowed; "NA" in any case).
bool isNumericObject(const object *holder);

// The value of a scalar object, or of a string object whose text reads as a
// number. A string that does not sets error 193 ("Non numerical argument"),
// any other object sets error 193 with its name as detail, no object sets
// error 200; NA is answered after any error, and at once while one is pending.
double numericValueOf(const object *holder);

// The text of a string object. Any other object sets error 283 with its name
// (or "An unnamed object") as subject; no object sets error 284; the answer is
// then empty, as it is at once while an error is pending.
vstring textValueOf(const object *holder);

// A name followed by a parenthesised expression becomes the name followed by
// "(" n ")", n being the integer value of the expression (X(I+1) gives X(3)
// when I is 2). A text without a parenthesised end is answered unchanged; on
// an error in the expression the error stays pending and the text is answered
// unchanged.
vstring evaluateIndexSuffix(const vstring &text);

} // namespace zolvin
