// trace_text.h: the plain-text trace that a traced optimiser run writes, and the services of the
// tables-and-output layer that make one.
#pragma once

#include "core/text/vstring.h"

namespace zolvin {

// A text object receiving a run's trace, line by line. It belongs to the
// layer that made it (once shown, to its window); the run never deletes it.
class TraceText {
public:
    TraceText() = default;
    virtual ~TraceText() = default;
    TraceText(const TraceText &) = delete;
    TraceText &operator=(const TraceText &) = delete;

    // Appends one line; the text object ends it with CR LF.
    virtual void appendLine(const vstring &line) = 0;
    // Long lines scroll horizontally instead of wrapping.
    virtual void setNoWrap() = 0;
    // Opens the text in a window of its own, or brings that window to the top.
    virtual void show() = 0;
};

// What the optimiser asks of the tables-and-output layer, which installs its
// implementation at start-up. The default answers as a program without text
// objects.
class TraceTextServices {
public:
    virtual ~TraceTextServices() = default;

    // A new empty trace text, or null with the error pending. Default: error
    // 950 "Iteration trace is not available in this version", null.
    virtual TraceText *makeTraceText();
};

// The installed services (the default until a higher layer installs its own).
TraceTextServices &traceTextServices();
// Installs services; the caller keeps them alive while installed. Null
// restores the default.
void installTraceTextServices(TraceTextServices *services);

} // namespace zolvin
