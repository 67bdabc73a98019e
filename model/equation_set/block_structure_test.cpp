// block_structure_test.cpp: the dependency graph of an equation set and its blocks: hand cases,
// duplicate dependent variables, SciPy's strongly connected components of random sets, block
// patterns, and sets of 30,000 equations.
#include "model/equation_set/block_structure.h"

#include "core/text/na.h"
#include "expr/expression_services.h"
#include "expr/testing/expr_test_fixture.h"
#include "model/equation_set/rpn_array.h"
#include "series/series_dependency.h"
#include "series/series_list.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace zolvin {
namespace {

class BlockStructureTest : public expr_testing::ExprTest {
protected:
    // Series Y1 .. Yn and X.
    void addVariables(int n)
    {
        addSeriesOf("X", [](int obs) { return obs + 1.0; });
        for (int i = static_cast<int>(made_.size()); i < n; ++i) {
            const std::string name = "Y" + std::to_string(i + 1);
            made_.push_back(
                addSeriesOf(name.c_str(), [i](int obs) { return 1.0 + 0.01 * i + obs; }));
        }
    }
    void fill(RPNArray &set, const std::vector<std::string> &texts)
    {
        for (const std::string &text : texts) {
            vstring line{std::string_view(text)};
            ASSERT_TRUE(set.addEquation(line, compileHasLeftSide)) << text << ": " << errorCode();
        }
    }
    // The blocks of a set as "S[1 2] R[3]" (positions from 1).
    std::string blocksOf(RPNArray &set)
    {
        EqBlockArray blocks;
        SparseGraph graph(set.count(), blocks);
        if (!set.buildDependencyGraph(graph))
            return "error " + std::to_string(errorCode());
        graph.findBlocks();
        std::string text;
        for (int b = 0; b < blocks.count(); ++b) {
            text += (b ? " " : "") + std::string(blocks.isSimultaneous(b) ? "S[" : "R[");
            for (int k = 0; k < blocks.blockSize(b); ++k)
                text += (k ? " " : "") + std::to_string(blocks.equationAt(b, k) + 1);
            text += "]";
        }
        return text;
    }
    std::vector<series *> made_;
};

TEST_F(BlockStructureTest, HandCasesGiveTheirBlocksInSolutionOrder)
{
    addVariables(6);
    struct Case {
        std::vector<std::string> equations;
        std::string blocks;
    } const cases[] = {
        // A chain in order is one recursive block in that order.
        {{"Y1 = X", "Y2 = Y1", "Y3 = Y2"}, "R[1 2 3]"},
        // A chain written backwards comes out in solution order.
        {{"Y1 = Y2", "Y2 = Y3", "Y3 = X"}, "R[3 2 1]"},
        // Edges are followed from the highest variable down.
        {{"Y1 = Y2 + Y3", "Y2 = X", "Y3 = X"}, "R[3 2 1]"},
        {{"Y1 = 0.5*Y2 + X", "Y2 = 0.2*Y1", "Y3 = Y1"}, "S[1 2] R[3]"},
        // A lagged own reference is no dependency; an unlagged one is.
        {{"Y1 = 0.5*Y1(-1) + X"}, "R[1]"},
        {{"Y1 = 0.5*Y1 + X"}, "S[1]"},
        {{"Y1 = 0.5*Y1 + X", "Y2 = Y1(-1) + Y2(-1)"}, "S[1] R[2]"},
        // Lagged references of others are no dependencies either.
        {{"Y1 = Y2(-1)", "Y2 = Y1(-1)"}, "R[1 2]"},
        // Recursive equations after a simultaneous block start a block that the
        // next recursive ones join.
        {{"Y1 = 0.5*Y2 + X", "Y2 = 0.2*Y1", "Y3 = Y1", "Y4 = Y3"}, "S[1 2] R[3 4]"},
        // An independent recursive equation between simultaneous blocks stays
        // where the decomposition finds it.
        {{"Y1 = Y2 + X", "Y2 = Y1", "Y3 = X", "Y4 = Y5", "Y5 = Y4"}, "S[1 2] R[3] S[4 5]"},
        // A simultaneous block listed in ascending order whatever the visits.
        {{"Y1 = Y3", "Y2 = Y1", "Y3 = Y2 + Y6", "Y4 = X", "Y5 = Y4", "Y6 = Y5"},
         "R[4 5 6] S[1 2 3]"},
    };
    for (const Case &c : cases) {
        RPNArray set;
        fill(set, c.equations);
        EXPECT_EQ(blocksOf(set), c.blocks) << c.equations[0];
        EXPECT_FALSE(errorPending());
        clearError();
    }
}

TEST_F(BlockStructureTest, DuplicateTargetsNameTheVariableAndTheEquations)
{
    addVariables(2);
    addSeriesOf("TEMP_GDP", [](int obs) { return obs + 5.0; });
    addSeriesOf("CONS", [](int obs) { return obs + 6.0; });
    struct Case {
        std::vector<std::string> equations;
        int code;
        std::string subject;
        std::string detail;
    } const cases[] = {
        // One target at two lags: two variables, one target.
        {{"CONS = X", "Y1 = CONS", "CONS(-1) = Y1"},
         errDuplicateDependent,
         "CONS",
         ".  Duplicates are in equations 1 and 3"},
        {{"TEMP_GDP = X", "TEMP_GDP(-1) = Y1", "Y1 = X"},
         errDuplicateDependent,
         "GDP",
         ".  Duplicates are in equations 1 and 2"},
        // One variable twice: the variable list stops it first.
        {{"Y1 = X", "Y1 = Y2"}, errBadEndogenousList, "", ""},
    };
    for (const Case &c : cases) {
        RPNArray set;
        fill(set, c.equations);
        EqBlockArray blocks;
        SparseGraph graph(set.count(), blocks);
        EXPECT_FALSE(set.buildDependencyGraph(graph));
        EXPECT_EQ(errorCode(), c.code) << c.equations[0];
        EXPECT_EQ(std::string(errorSubject().text()), c.subject);
        EXPECT_EQ(std::string(errorDetail().text()), c.detail);
        // The decomposition does nothing while the error is pending.
        graph.findBlocks();
        EXPECT_EQ(blocks.count(), 0);
        clearError();
    }
    // An unnamed target shared by two equations: 94 without a subject. The
    // series reads no object, so each equation solves for its next reference.
    installExpressionServices();
    series *unnamed = makeAutoSeriesOfText(definitionFormula, vstring("@TREND*0"));
    ASSERT_NE(unnamed, nullptr);
    RPNArray set;
    fill(set, {"Y1 = X", "Y2 = X"});
    for (int i = 0; i < 2; ++i)
        set.equation(i)->seriesList()->insertMember(unnamed, 0, true, 0, true);
    EqBlockArray blocks;
    SparseGraph graph(set.count(), blocks);
    EXPECT_FALSE(set.buildDependencyGraph(graph));
    EXPECT_EQ(errorCode(), errEquationCountMismatch);
    EXPECT_TRUE(errorSubject().isEmpty());
    EXPECT_EQ(std::string(errorDetail().text()), ".  Duplicates are in equations 1 and 2");
    clearError();
}

std::vector<std::vector<std::string>> readBlockCsv(const char *name)
{
    std::ifstream in(std::filesystem::path(ZOLVIN_SOURCE_DIR) / "model/equation_set/testdata" /
                     name);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::string field;
        for (const char c : line) {
            if (c == ',') {
                fields.push_back(field);
                field.clear();
            } else
                field += c;
        }
        fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}

// model/equation_set/testdata/make_block_fixture.py: 1,000 random sets and the strongly
// connected components scipy.sparse.csgraph finds in their dependency graphs.
TEST_F(BlockStructureTest, BlocksAreSciPysComponentsInSolutionOrder)
{
    const auto sets = readBlockCsv("block_sets.csv");
    const auto components = readBlockCsv("block_components.csv");
    ASSERT_EQ(sets.size(), components.size());
    addVariables(30);
    std::size_t row = 0;
    int graphs = 0;
    int simultaneous = 0;
    while (row < sets.size()) {
        const std::string graphId = sets[row][0];
        std::vector<std::string> texts;
        std::vector<int> label;
        std::vector<int> self;
        for (; row < sets.size() && sets[row][0] == graphId; ++row) {
            texts.push_back(sets[row][2]);
            label.push_back(std::stoi(components[row][2]));
            self.push_back(std::stoi(components[row][3]));
        }
        const int n = static_cast<int>(texts.size());
        RPNArray set;
        fill(set, texts);
        EqBlockArray blocks;
        SparseGraph graph(n, blocks);
        ASSERT_TRUE(set.buildDependencyGraph(graph)) << graphId;
        graph.findBlocks();
        std::vector<int> blockOf(n, -1);
        std::vector<int> order(n, -1); // position in solution order
        int position = 0;
        for (int b = 0; b < blocks.count(); ++b) {
            std::set<int> labels;
            for (int k = 0; k < blocks.blockSize(b); ++k) {
                const int i = blocks.equationAt(b, k);
                EXPECT_EQ(blockOf[i], -1) << graphId;
                blockOf[i] = b;
                order[i] = position++;
                labels.insert(label[i]);
            }
            if (blocks.isSimultaneous(b)) {
                ++simultaneous;
                // One component, complete, of several equations or one reading itself.
                EXPECT_EQ(labels.size(), 1u) << graphId;
                const int size =
                    static_cast<int>(std::count(label.begin(), label.end(), *labels.begin()));
                EXPECT_EQ(size, blocks.blockSize(b)) << graphId;
                EXPECT_TRUE(size > 1 || self[blocks.equationAt(b, 0)]) << graphId;
                EXPECT_TRUE(std::is_sorted(blocks.block(b).equations.begin(),
                                           blocks.block(b).equations.end()));
            } else {
                // Components of one equation that does not read itself.
                EXPECT_EQ(labels.size(), static_cast<std::size_t>(blocks.blockSize(b))) << graphId;
                for (int k = 0; k < blocks.blockSize(b); ++k) {
                    const int i = blocks.equationAt(b, k);
                    EXPECT_EQ(std::count(label.begin(), label.end(), label[i]), 1) << graphId;
                    EXPECT_EQ(self[i], 0) << graphId;
                }
            }
        }
        // Every equation placed, and after every equation it reads unless both
        // are in one simultaneous block.
        std::vector<int> reads;
        for (int i = 0; i < n; ++i) {
            ASSERT_NE(blockOf[i], -1) << graphId;
            set.contemporaneousReads(i, reads);
            for (const int j : reads) {
                if (blockOf[i] == blockOf[j] && blocks.isSimultaneous(blockOf[i]))
                    continue;
                EXPECT_LT(order[j], order[i]) << graphId << ": " << texts[i];
            }
        }
        ++graphs;
    }
    EXPECT_EQ(graphs, 1000);
    EXPECT_GT(simultaneous, 100);
}

// A block's pattern holds exactly the elements whose numeric derivative,
// taken for every pair of the block, is not zero.
TEST_F(BlockStructureTest, BlockPatternsAreTheNonzerosOfTheDenseJacobian)
{
    const auto sets = readBlockCsv("block_sets.csv");
    addVariables(30);
    std::size_t row = 0;
    int checked = 0;
    while (row < sets.size() && checked < 150) {
        const std::string graphId = sets[row][0];
        std::vector<std::string> texts;
        for (; row < sets.size() && sets[row][0] == graphId; ++row)
            texts.push_back(sets[row][2]);
        RPNArray set;
        fill(set, texts);
        EqBlockArray blocks;
        SparseGraph graph(set.count(), blocks);
        ASSERT_TRUE(set.buildDependencyGraph(graph));
        graph.findBlocks();
        ASSERT_TRUE(set.analyzeJacobian(0));
        ASSERT_TRUE(set.buildResidualForms());
        const int obs = 10;
        for (int b = 0; b < blocks.count(); ++b) {
            std::vector<int> list = blocks.block(b).equations;
            const platform::SparsePattern pattern = set.jacobian()->blockPattern(list);
            const int k = static_cast<int>(list.size());
            ASSERT_EQ(pattern.order, k);
            std::set<std::pair<int, int>> structural;
            for (int col = 0; col < k; ++col)
                for (int p = pattern.columnStarts[col]; p < pattern.columnStarts[col + 1]; ++p) {
                    if (p > pattern.columnStarts[col])
                        EXPECT_LT(pattern.rowIndices[p - 1], pattern.rowIndices[p]);
                    structural.insert({pattern.rowIndices[p], col});
                }
            for (int a = 0; a < k; ++a)
                for (int c = 0; c < k; ++c) {
                    auto *variable = dynamic_cast<series *>(set.variables()->getMember(list[c]));
                    const double d = set.equation(list[a])->residualForm()->seriesDerivative(
                        *variable, 0, obs, solverRelativeStep, solverMinimumStep, false);
                    EXPECT_EQ(d != 0.0, structural.count({a, c}) == 1)
                        << graphId << " block " << b << " (" << a << ", " << c << ")";
                }
            // The block's values, column by column, are the Jacobian's.
            ASSERT_TRUE(set.computeJacobian(obs, solverRelativeStep, solverMinimumStep, 0));
            const std::vector<double> values = set.jacobian()->blockValues(list);
            for (int col = 0; col < k; ++col)
                for (int p = pattern.columnStarts[col]; p < pattern.columnStarts[col + 1]; ++p)
                    EXPECT_EQ(values[p],
                              set.jacobian()->valueAt(list[pattern.rowIndices[p]], list[col]));
        }
        ++checked;
    }
    EXPECT_EQ(checked, 150);
}

// Sets of 30,000 equations: a chain and random clusters build their variable
// lists, blocks and Jacobian structure without deep recursion, the structure
// holding one element per reference.
TEST_F(BlockStructureTest, ThirtyThousandEquationsBuildInProportionToTheirReferences)
{
    constexpr int n = 30000;
    makeWorkfile(freqAnnual, "2001", "2010");
    addVariables(n);
    struct Case {
        const char *name;
        std::vector<std::string> texts;
    };
    std::vector<Case> cases(2);
    cases[0].name = "chain";
    // Written backwards: the decomposition goes 30,000 calls deep.
    for (int i = 0; i < n; ++i)
        cases[0].texts.push_back("Y" + std::to_string(i + 1) + " = " +
                                 (i + 1 < n ? "0.5*Y" + std::to_string(i + 2) + " + X" : "X"));
    cases[1].name = "clusters";
    std::mt19937 generator(30000);
    for (int start = 0; start < n;) {
        const int size = std::min(n - start, 1 + static_cast<int>(generator() % 6));
        for (int i = start; i < start + size; ++i) {
            // Each equation reads the next of its cluster (a cycle) and one
            // equation before the cluster, unlagged, when there is one.
            std::string text = "Y" + std::to_string(i + 1) + " = X";
            if (size > 1)
                text += " + 0.1*Y" + std::to_string(start + (i - start + 1) % size + 1);
            if (start > 0)
                text += " + 0.2*Y" + std::to_string(generator() % start + 1);
            cases[1].texts.push_back(text);
        }
        start += size;
    }
    for (const Case &c : cases) {
        RPNArray set;
        fill(set, c.texts);
        ASSERT_EQ(set.count(), n);
        EqBlockArray blocks;
        SparseGraph graph(n, blocks);
        ASSERT_TRUE(set.buildDependencyGraph(graph)) << c.name;
        graph.findBlocks();
        int placed = 0;
        for (int b = 0; b < blocks.count(); ++b)
            placed += blocks.blockSize(b);
        EXPECT_EQ(placed, n) << c.name;
        ASSERT_TRUE(set.analyzeJacobian(0)) << c.name;
        // One element per contemporaneous reference and one per diagonal.
        EXPECT_EQ(set.jacobian()->elementCount(), graph.edgeCount() + n) << c.name;
        EXPECT_LT(set.jacobian()->elementCount(), 4LL * n) << c.name;
        if (std::string(c.name) == "chain") {
            EXPECT_EQ(blocks.count(), 1);
            EXPECT_EQ(blocks.equationAt(0, 0), n - 1); // solved from the end
            EXPECT_EQ(set.needsNumeric(), 0);
        }
    }
}

} // namespace
} // namespace zolvin
