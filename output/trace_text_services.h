// trace_text_services.h: the text objects that receive the optimiser's traced runs, made by the
// services this layer installs for the numerical library.
#pragma once

namespace zolvin {

class TraceTextServices;

// The services that make trace texts: each a new text object (no word wrap
// when asked) shown through the view display when the run shows it. A trace
// belongs to these services; one already shown is released when the next
// is made.
TraceTextServices &textObjectTraceServices();

} // namespace zolvin
