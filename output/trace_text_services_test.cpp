// trace_text_services_test.cpp: the optimiser's traces as text objects shown as text windows.
#include "output/trace_text_services.h"

#include "numeric/optim/trace_text.h"
#include "output/output_test_fixtures_internal.h"

#include <gtest/gtest.h>

namespace zolvin {
namespace {

class TraceTexts : public OutputWorkfileTest {};

TEST_F(TraceTexts, TracesAreTextWindowsOnceShown)
{
    // Installed with the output layer's services: no longer error 950.
    TraceText *trace = traceTextServices().makeTraceText();
    ASSERT_NE(trace, nullptr) << errorMessageText().toStdString();
    trace->setNoWrap();
    trace->appendLine("LogLikelihood Maximization by Marquardt\n");
    trace->appendLine("Convergence criterion: 0.0001\r");
    trace->appendLine("1\t2\t\r");
    const std::size_t before = platform::textWindows().size();
    trace->show();
    ASSERT_EQ(platform::textWindows().size(), before + 1);
    // Each line ends once: the CR a line carries before its CR LF adds none.
    EXPECT_EQ(platform::textWindows().back()->text, "LogLikelihood Maximization by Marquardt\n"
                                                    "\n"
                                                    "Convergence criterion: 0.0001\n"
                                                    "1\t2\t\n");
    // A second run gets a trace of its own.
    TraceText *next = traceTextServices().makeTraceText();
    ASSERT_NE(next, nullptr);
    next->appendLine("second\r");
    next->show();
    EXPECT_EQ(platform::textWindows().back()->text, "second\n");

    // Without the output layer the run is refused with error 950.
    installTraceTextServices(nullptr);
    EXPECT_EQ(traceTextServices().makeTraceText(), nullptr);
    EXPECT_EQ(errorCode(), errNotAvailable);
}

} // namespace
} // namespace zolvin
