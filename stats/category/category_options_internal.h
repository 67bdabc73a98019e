// category_options_internal.h: helpers shared by the option readers of the procedures of
// statistics by category (the terminal's dialog driver, the
// values of a record's texts).
#pragma once

#include "core/text/error_state.h"
#include "core/text/vstring.h"
#include "expr/scalar_evaluation.h"
#include "platform/ui/dialog.h"

#include <string>

namespace zolvin {

// Whether the installed driver answers a dialog of several fields OK with
// its record (the terminal): showing it again would never end.
inline bool byStatDialogsWithoutScreen()
{
    return dynamic_cast<platform::TerminalDialogs *>(&platform::dialogDriver()) != nullptr;
}

// A record's text upper-cased outside quotes, as its values are read.
inline vstring byStatUpperCased(const std::string &text)
{
    vstring result(text);
    result.upperCaseOutsideQuotes();
    return result;
}

// The integer and scalar values of a record's text, evaluation errors dropped.
inline long byStatInteger(const std::string &text)
{
    const long value = evaluateIntegerExpression(byStatUpperCased(text));
    (void)dropRecoverableError();
    return value;
}

inline double byStatScalar(const std::string &text)
{
    const double value = evaluateScalarExpression(byStatUpperCased(text));
    (void)dropRecoverableError();
    return value;
}

} // namespace zolvin
