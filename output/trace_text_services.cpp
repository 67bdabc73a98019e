// trace_text_services.cpp: trace texts over text objects.
#include "output/trace_text_services.h"

#include "core/text/error_state.h"
#include "numeric/optim/trace_text.h"
#include "output/text_object.h"
#include "output/view_display.h"

#include <memory>
#include <vector>

namespace zolvin {

namespace {

// A run's trace as a text object, shown as a text window of its own.
class TextObjectTrace final : public TraceText {
public:
    void appendLine(const vstring &line) override { text_.appendLine(line); }
    void setNoWrap() override { text_.setNoWordWrap(1); }
    void show() override
    {
        shown_ = true;
        // The run keeps its own error; showing never replaces it.
        if (!errorPending())
            (void)displayView(text_, vstring("Untitled"));
    }
    bool wasShown() const { return shown_; }

private:
    TextObject text_;
    bool shown_ = false;
};

class TextObjectTraceServices final : public TraceTextServices {
public:
    TraceText *makeTraceText() override
    {
        if (errorPending())
            return nullptr;
        // A shown trace is no longer used by its run.
        std::erase_if(traces_, [](const auto &trace) { return trace->wasShown(); });
        auto trace = std::make_unique<TextObjectTrace>();
        if (errorPending())
            return nullptr;
        traces_.push_back(std::move(trace));
        return traces_.back().get();
    }

private:
    std::vector<std::unique_ptr<TextObjectTrace>> traces_;
};

} // namespace

TraceTextServices &textObjectTraceServices()
{
    static TextObjectTraceServices services;
    return services;
}

} // namespace zolvin
