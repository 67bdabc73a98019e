// graph_spec_test.cpp: the graph description's helpers and the hook's defaults, which answer as
// a program without graphs until the graph layer installs its own.
#include "graph/spec/graph_spec.h"

#include "core/objects/view_object.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zolvin {
namespace {

TEST(GraphSpec, ResidualLinesAreTheBandAndZero)
{
    // A number: plus and minus the band in pattern 1 of 0.25 points, then zero, solid, 0.5.
    GraphSpec banded;
    banded.addResidualLines(304.85);
    ASSERT_EQ(banded.lines.size(), 3u);
    const double values[] = {304.85, -304.85, 0};
    const int patterns[] = {1, 1, 0};
    const double widths[] = {0.25, 0.25, 0.5};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(banded.lines[i].value, values[i]) << i;
        EXPECT_EQ(banded.lines[i].pattern, patterns[i]) << i;
        EXPECT_EQ(banded.lines[i].width, widths[i]) << i;
    }
    // NA (no standard error of the regression): the zero line alone.
    GraphSpec bare;
    bare.addResidualLines(naValue);
    ASSERT_EQ(bare.lines.size(), 1u);
    EXPECT_EQ(bare.lines[0].value, 0);
}

TEST(GraphSpec, StylesAreMadeOnFirstUseAndKeepTheirDefaults)
{
    GraphSpec spec;
    spec.style(2).colourEntry = 1;
    ASSERT_EQ(spec.styles.size(), 3u);
    EXPECT_EQ(spec.styles[0].colourEntry, -1);
    EXPECT_FALSE(spec.styles[1].styled);
    EXPECT_FALSE(spec.styles[1].rightAxis);
    EXPECT_EQ(spec.styles[2].colourEntry, 1);
    spec.style(0).rightAxis = true; // an earlier place adds nothing
    EXPECT_EQ(spec.styles.size(), 3u);
    EXPECT_TRUE(spec.styles[0].rightAxis);
}

// A hook that counts the descriptions it is asked to draw.
class CountingHook final : public GraphSpecHook {
public:
    bool drawsGraphs() const override { return true; }
    std::unique_ptr<viewObject> makeGraph(const GraphSpec &spec) override
    {
        ++calls;
        lastType = spec.graphType;
        return std::make_unique<viewObject>();
    }
    int calls = 0;
    int lastType = 0;
};

TEST(GraphSpecHook, TheDefaultsAnswerAsAProgramWithoutGraphs)
{
    clearError();
    GraphSpecHook &defaults = graphSpecHook();
    EXPECT_FALSE(defaults.drawsGraphs());
    EXPECT_FALSE(defaults.drawsMultipleGraphs());
    EXPECT_EQ(defaults.builder(), nullptr);
    GraphSpec spec;
    EXPECT_EQ(defaults.makeGraph(spec), nullptr);
    EXPECT_EQ(errorCode(), errNotAvailable);
    clearError();

    // An installed hook answers until it is withdrawn; multiple graphs follow drawsGraphs.
    CountingHook hook;
    installGraphSpecHook(&hook);
    EXPECT_TRUE(graphSpecHook().drawsMultipleGraphs());
    spec.graphType = graphTypeScatter;
    EXPECT_NE(graphSpecHook().makeGraph(spec), nullptr);
    EXPECT_EQ(hook.calls, 1);
    EXPECT_EQ(hook.lastType, 0x20001);
    installGraphSpecHook(nullptr);
    EXPECT_FALSE(graphSpecHook().drawsGraphs());
    EXPECT_FALSE(errorPending());
}

} // namespace
} // namespace zolvin
