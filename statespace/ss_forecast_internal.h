// ss_forecast_internal.h: small helpers the forecast and result-graph files of this folder share.
#pragma once

#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/text/vstring.h"
#include "platform/ui/ui.h"

namespace zolvin::ss_forecasting {

// Whether nobody can answer a dialog: a program runs, or the input is no terminal.
inline bool nobodyAnswers()
{
    return programState().programRunning || !dialogState().dialogsAvailable;
}

// Whether a names text is a pattern (holds * or ?).
inline bool isNamePattern(const vstring &text)
{
    return text.findChar('*') != 0 || text.findChar('?') != 0;
}

// The text in double quotes, as messages name objects.
inline vstring inQuotes(vstring text)
{
    text.quote();
    return text;
}

} // namespace zolvin::ss_forecasting
