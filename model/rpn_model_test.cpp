// rpn_model_test.cpp: text-specified equation sets: compiling with links and their errors, the
// endogenous lists, PARAM lines and the estimated specification; the block report.
#include "model/rpn_model.h"

#include "core/objects/type_codes.h"
#include "core/text/na.h"
#include "expr/rpn_equation.h"
#include "expr/testing/expr_test_fixture.h"
#include "graph/spec/graph_spec.h"
#include "model/block_report.h"
#include "model/equation_set/block_structure.h"
#include "output/cell.h"
#include "output/group_spreadsheet.h"
#include "series/series.h"
#include "series/series_list.h"
#include "workfile/store/workfile.h"

#include <string>
#include <vector>

namespace zolvin {
namespace {

// A model: the one kind of set whose text may link to other objects.
class LinkingModel : public RPNModel {
public:
    int typeCode() const override { return 8; }
};

// An equation as a link sees it: a type code 3 object whose text is one
// specification line with options.
class LinkedEquation : public nobject {
public:
    explicit LinkedEquation(const char *line) : line_(line) {}
    int typeCode() const override { return typeEquation; }
    nobject *makeRepresentationText(int) override
    {
        auto *text = new TextObject(0);
        text->appendLine(line_);
        text->appendLine("");
        return text;
    }

private:
    const char *line_;
};

// The graph layer as a view sees it: keeps the description it is handed.
class RecordingGraphs : public GraphSpecHook {
public:
    bool drawsGraphs() const override { return true; }
    std::unique_ptr<viewObject> makeGraph(const GraphSpec &spec) override
    {
        graphType = spec.graphType;
        for (const GraphSpec &sub : spec.subgraphs) {
            types.push_back(sub.graphType);
            legends.push_back(sub.names.empty() ? std::string() : sub.names[0].toStdString());
            columns.push_back(sub.columns.empty() ? std::vector<double>() : sub.columns[0]);
            included.push_back(sub.over ? sub.over->included() : -1);
        }
        return nullptr;
    }
    int graphType = 0;
    std::vector<int> types;
    std::vector<std::string> legends;
    std::vector<std::vector<double>> columns;
    std::vector<int> included;
};

class RpnModelTest : public expr_testing::ExprTest {
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        addSeriesOf("X", [](int obs) { return obs + 1.0; });
        addSeriesOf("Y", [](int obs) { return 2.0 * obs + 1.0; });
        addSeriesOf("Z", [](int obs) { return 0.5 * obs + 3.0; });
    }
    // A named object of the workfile.
    template <class T> T *add(T *obj, const char *name)
    {
        EXPECT_TRUE(obj->rename(vstring(name), true, true));
        EXPECT_TRUE(wf->addObject(obj));
        return obj;
    }
    static std::string variables(const series_list &list)
    {
        std::string joined;
        for (int k = 0; k < list.count(); ++k)
            joined += (k ? " " : "") + std::string(list.getMemberText(k).text());
        return joined;
    }
};

TEST_F(RpnModelTest, TextsCompileTheirEquationLinesAndLinks)
{
    add(new LinkedEquation("Y = C(1)*X + C(2) @ OLD=1"), "EQ1");
    add(new LinkedEquation("Z = C(3)*Y"), "EQ2");
    LinkingModel *m1 = add(new LinkingModel, "M1");
    LinkingModel *m2 = add(new LinkingModel, "M2");
    ASSERT_TRUE(m1->setText(":M2\r\n"));
    ASSERT_TRUE(m2->setText("Z = X\r\n:M1\r\n"));
    RPNModel *params = add(new RPNModel, "PONLY");
    ASSERT_TRUE(params->setText("PARAM 1 0.5\r\nINST X Z\r\n"));
    struct Case {
        bool model;       // compiled as a model
        std::string text; // lines joined by CR LF
        int code;         // the error, 0 for none
        std::string
            expected; // equations "TEXT|OPTIONS" joined by "; ", or the error's subject/detail
    } const cases[] = {
        {false, "y = x + z\r\nz = 0.5*y\r\n", 0, "Y = X + Z|; Z = 0.5*Y|"},
        // Only PARAM and INST lines, or nothing: 84.
        {false, "PARAM 1 0.5\r\nINST X Z\r\n", errNoEquations, ""},
        {false, "", errNoEquations, ""},
        // A link outside a model is a syntax error.
        {false, "Y = X\r\n:EQ1\r\n", errSyntax, ""},
        // In a model the link's options replace the equation's, or become
        // VARIABLE= and VARMINUS=.
        {true, ":EQ1 @ D=1", 0, "Y = C(1)*X + C(2)|D=1"},
        {true, ":EQ1 + X", 0, "Y = C(1)*X + C(2)|VARIABLE=X"},
        {true, ":EQ1 - X", 0, "Y = C(1)*X + C(2)|VARMINUS=X"},
        {true, ":eq1\r\n: EQ2 \r\n", 0, "Y = C(1)*X + C(2)|OLD=1; Z = C(3)*Y|"},
        // A name the workfile lacks is error 6, not a silent gap.
        {true, "Y = X\r\n:NOSUCH\r\n", errNotDefined, "NOSUCH"},
        // An object without equation lines: 844 with the name.
        {true, ":PONLY", errNoEquationsFound, "PONLY"},
        // Links that lead back to a model being expanded end with an error naming the link.
        {true, ":M1", errSyntax, ":M1"},
        {true, ":M2", errSyntax, ":M2"},
    };
    for (const Case &c : cases) {
        std::unique_ptr<RPNModel> model =
            c.model ? std::make_unique<LinkingModel>() : std::make_unique<RPNModel>();
        ASSERT_TRUE(model->setText(std::string_view(c.text)));
        const bool compiled = model->compileSpecification(compileHasLeftSide);
        EXPECT_EQ(compiled, c.code == 0) << c.text;
        EXPECT_EQ(errorCode(), c.code) << c.text;
        if (c.code == errNotDefined || (c.code == errSyntax && c.model))
            EXPECT_EQ(std::string(errorSubject().text()), c.expected) << c.text;
        if (c.code == errNoEquationsFound)
            EXPECT_EQ(std::string(errorDetail().text()), c.expected) << c.text;
        clearError();
        if (c.code != 0)
            continue;
        std::string equations;
        RPNArray &set = model->equations();
        for (int i = 0; i < set.count(); ++i)
            equations += (i ? "; " : "") + std::string(set.equation(i)->text().text()) + "|" +
                         std::string(set.equation(i)->optionText().text());
        EXPECT_EQ(equations, c.expected) << c.text;
    }
}

TEST_F(RpnModelTest, EndogenousListsFollowTheTextUntilAnEstimateIsRecorded)
{
    RPNModel model;
    // NEWW is made as its equation's target; LOG(X) = Z solves for X, read
    // from the left side alone.
    ASSERT_TRUE(model.setText("Y = X + Z\r\nZ = 0.5*Y\r\nNEWW = Y(-1)\r\nLOG(X) = Z\r\n"));
    auto list = model.endogenousList();
    ASSERT_NE(list, nullptr) << errorCode();
    EXPECT_EQ(variables(*list), "Y Z NEWW X");
    // Two equations for Y: the system's list keeps both when asked.
    ASSERT_TRUE(model.setText("Y = X\r\nY = Z\r\n"));
    auto system = model.systemEndogenousList(true);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(variables(*system), "Y Y");
    auto single = model.systemEndogenousList(false);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(variables(*single), "Y");
    // After the estimate is recorded, an edited text leaves the list alone.
    ASSERT_TRUE(model.setText("Y = X + Z\r\nZ = 0.5*Y\r\n"));
    ASSERT_TRUE(model.compileSpecification(systemEndogenousCompileFlags));
    model.recordEstimatedSpecification();
    ASSERT_NE(model.estimatedSpecification(), nullptr);
    ASSERT_TRUE(model.setText("X = Z\r\n"));
    list = model.endogenousList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(variables(*list), "Y Z");
    // No dependent variable at all: 416.
    RPNModel coefficients;
    ASSERT_TRUE(coefficients.setText("C(1) = X\r\n"));
    EXPECT_EQ(coefficients.endogenousList(), nullptr);
    EXPECT_EQ(errorCode(), errNoDependentVariables);
    clearError();
}

TEST_F(RpnModelTest, ResultViewsShowTheListAsASheetAndAsOneLineGraphPerSeries)
{
    RPNModel model;
    ASSERT_TRUE(model.setText("Y = X + Z\r\nZ = 0.5*Y\r\n"));
    auto list = model.endogenousList();
    ASSERT_NE(list, nullptr) << errorCode();
    // Without a list neither view is made, and no error is raised.
    EXPECT_EQ(RPNModel::makeSpreadsheetView(nullptr), nullptr);
    EXPECT_EQ(RPNModel::makeGraphView(nullptr), nullptr);
    EXPECT_FALSE(errorPending());

    // The sheet takes a list of its own; the graph below reads this one.
    std::unique_ptr<viewObject> view(RPNModel::makeSpreadsheetView(model.endogenousList()));
    auto *sheet = dynamic_cast<GroupDisplaySheet *>(view.get());
    ASSERT_NE(sheet, nullptr);
    const auto cell = [&](int col, int row) {
        const auto text = sheet->cellText(col, row, false);
        return text ? text->toStdString() : std::string();
    };
    const auto valueAt = [&](int col, int row) {
        const auto *number = dynamic_cast<const numCell *>(sheet->getCell(col, row));
        return number ? number->value() : naValue;
    };
    EXPECT_EQ(cell(1, 0), "Y");
    EXPECT_EQ(cell(2, 0), "Z");
    // Rows are observations from the first: Y = 2 obs + 1, Z = 0.5 obs + 3.
    EXPECT_EQ(valueAt(1, 3), 5.0);
    EXPECT_EQ(valueAt(2, 3), 4.0);
    // A value changed while the sheet is open shows in it: the sheet is no copy.
    auto *y = dynamic_cast<series *>(wf->findObject(vstring("Y"), 0, false));
    ASSERT_NE(y, nullptr);
    y->storage()[2] = -42.5;
    EXPECT_EQ(valueAt(1, 3), -42.5);
    EXPECT_EQ(valueAt(2, 3), 4.0);
    y->storage()[2] = 5.0;

    RecordingGraphs graphs;
    installGraphSpecHook(&graphs);
    EXPECT_EQ(RPNModel::makeGraphView(list.get()), nullptr);
    installGraphSpecHook(nullptr);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(graphs.graphType, graphTypeMultiple);
    EXPECT_EQ(graphs.types, (std::vector<int>{graphTypeLine, graphTypeLine}));
    EXPECT_EQ(graphs.legends, (std::vector<std::string>{"Y", "Z"}));
    const int observations = currentWorkfile()->currentSample()->included();
    EXPECT_EQ(graphs.included, (std::vector<int>{observations, observations}));
    // Y = 2 obs + 1 and Z = 0.5 obs + 3, from the first observation.
    ASSERT_GE(graphs.columns[1].size(), 3u);
    EXPECT_EQ(graphs.columns[0][0], 1.0);
    EXPECT_EQ(graphs.columns[0][2], 5.0);
    EXPECT_EQ(graphs.columns[1][2], 4.0);
}

TEST_F(RpnModelTest, ParamLinesInAnyCaseSetCoefficients)
{
    struct Case {
        std::string text;
        int found;
        double c1;
        int code;
    } const cases[] = {
        {"Y = C(1)*X\r\nparam 1 0.25\r\n", 1, 0.25, 0},
        {"  @PARAM 1 -3 2 4\r\n", 1, -3.0, 0},
        {"Y = C(1)*X\r\n", 0, 7.0, 0},
        {"PARAM 1 X\r\nPARAM 1 9\r\n", 1, 7.0, errParamStatement},
    };
    for (const Case &c : cases) {
        auto *coefficients = dynamic_cast<BaseMatrix *>(wf->findObject(vstring("C"), 0, false));
        ASSERT_NE(coefficients, nullptr);
        coefficients->storage()[0] = 7.0;
        TextObject text(0);
        ASSERT_TRUE(text.setText(std::string_view(c.text)));
        EXPECT_EQ(RPNModel::hasParamStatement(text), c.found) << c.text;
        EXPECT_EQ(errorCode(), c.code) << c.text;
        clearError();
        EXPECT_EQ(coefficients->storage()[0], c.c1) << c.text;
    }
}

TEST_F(RpnModelTest, TheBlockReportCountsAndListsTheBlocks)
{
    addSeriesOf("W", [](int obs) { return obs; });
    RPNArray set;
    for (const char *text : {"Y = 0.5*Z + X", "Z = 0.2*Y", "W = Y"}) {
        vstring line(text);
        ASSERT_TRUE(set.addEquation(line, compileHasLeftSide));
    }
    EqBlockArray blocks;
    SparseGraph graph(set.count(), blocks);
    ASSERT_TRUE(set.buildDependencyGraph(graph));
    graph.findBlocks();
    TextObject report(0);
    writeBlockStructure(report, blocks, set.count(),
                        [&](int i) { return set.variables()->getMemberText(i); });
    EXPECT_EQ(report.fixedPitchFont(), 1);
    // Each entry padded to 26 characters: " \ty(1)" and 20 blanks.
    const std::string expected = std::string("Number of equations: 3\r\n"
                                             "Number of independent blocks: 2\r\n"
                                             "Number of simultaneous blocks: 1\r\n"
                                             "Number of recursive blocks: 1\r\n"
                                             "\r\n"
                                             "Block 1: 2 Simultaneous Equations\n\r\n"
                                             " \ty(1)") +
                                 std::string(20, ' ') +
                                 " \tz(2)\r\n"
                                 "\n\r\n"
                                 "Block 2: 1 Recursive Equations\n\r\n"
                                 " \tw(3)\r\n"
                                 "\n\r\n";
    EXPECT_EQ(std::string(report.view()), expected);
}

} // namespace
} // namespace zolvin
