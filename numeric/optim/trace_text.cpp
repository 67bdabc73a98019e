// trace_text.cpp: the default trace-text services and their installation.
#include "numeric/optim/trace_text.h"

#include "core/text/error_state.h"

namespace zolvin {

namespace {

TraceTextServices defaultServices;
// Never null, since installTraceTextServices replaces a null argument with defaultServices;
// traceTextServices can therefore dereference it unchecked.
TraceTextServices *installedServices = &defaultServices;

} // namespace

TraceText *TraceTextServices::makeTraceText()
{
    setErrorWithCStrings(errNotAvailable, "Iteration trace", "");
    return nullptr;
}

TraceTextServices &traceTextServices()
{
    // A reference kept across a later install still names the earlier object.
    return *installedServices;
}

void installTraceTextServices(TraceTextServices *services)
{
    installedServices = services != nullptr ? services : &defaultServices;
}

} // namespace zolvin
