// matrix_views_test.cpp: the keyword table of the matrix kinds, the views they ask of the tables
// layer and the commands they run themselves (FILL) or refuse until graphs and foreign data exist.
#include "numeric/matrix/matrix_views.h"

#include "core/objects/nobject.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/testing/matrix_test_doubles.h"

namespace zolvin {
namespace {

using matrix_testing::MatrixTest;
using matrix_testing::storedValues;

using MatrixViewsTest = MatrixTest;

// Records the views asked for; makes none.
class RecordingViewHook : public MatrixViewHook {
public:
    viewObject *makeMatrixView(BaseMatrix &matrix, MatrixViewKind kind) override
    {
        asked.push_back(kind);
        return nullptr;
    }
    std::vector<MatrixViewKind> asked;
};

TEST_F(MatrixViewsTest, KeywordsGiveTheirCodesForEveryKind)
{
    const std::pair<const char *, int> words[] = {
        {"sheet", 0},      {"TABLE", 0},   {"matrix", 0}, {"STATS", 4},   {"cov", 6},
        {"COVARIANCE", 6}, {"COR", 5},     {"corr", 5},   {"LINE", 30},   {"PLOT", 30},
        {"bar", 31},       {"SCAT", 32},   {"XY", 33},    {"XYLINE", 33}, {"SPIKE", 34},
        {"HILO", 48},      {"ERRBAR", 38}, {"PIE", 39},   {"MULT", 37},   {"MULTIPLE", 37},
        {"READ", 101},     {"write", 102}, {"FILL", 103}};
    Matrix m(2, 2);
    TriangularMatrix s(2);
    for (const auto &[word, code] : words) {
        EXPECT_EQ(lookupProcedureCode(m, vstring(word)), code) << word;
        EXPECT_EQ(lookupProcedureCode(s, vstring(word)), code) << word;
    }
    EXPECT_EQ(lookupProcedureCode(m, vstring("FREQ")), -1);
    EXPECT_EQ(errorCode(), errNotAValidView);
}

// Views 0, 4, 5 and 6 come from the tables layer's hook; graphs and
// transfers are not available and name their keyword.
TEST_F(MatrixViewsTest, ViewsComeFromTheHookOrAreNotAvailable)
{
    RecordingViewHook hook;
    installMatrixViewHook(&hook);
    Matrix m(2, 3);
    for (int code : {4, 5, 6, 0}) {
        EXPECT_EQ(m.makeView(code, 0), nullptr);
        clearError();
    }
    installMatrixViewHook(nullptr);
    ASSERT_GE(hook.asked.size(), 4u);
    EXPECT_EQ(hook.asked[0], MatrixViewKind::statistics);

    const std::pair<int, const char *> unavailable[] = {
        {30, "LINE"}, {42, "SCAT"}, {48, "HILO"}, {20, "READ"}, {21, "WRITE"}};
    for (const auto &[code, keyword] : unavailable) {
        clearError();
        EXPECT_EQ(m.makeView(code, 1), nullptr);
        EXPECT_EQ(errorCode(), errNotAvailable) << code;
        EXPECT_EQ(errorSubject(), keyword) << code;
    }
    clearError();
    // Without the tables layer the views themselves are not available.
    EXPECT_EQ(m.makeView(4, 1), nullptr);
    EXPECT_EQ(errorCode(), errNotAvailable);
    EXPECT_EQ(errorSubject(), "STATS");
}

TEST_F(MatrixViewsTest, CommandsFillOrRefuseTransfersAndGraphs)
{
    Matrix m(2, 2);
    const vstring byRows("B=R");
    int code = 103;
    EXPECT_EQ(m.runCommand(code, std::span(&byRows, 1), vstring("1,2,3,4")), nullptr);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(errorCode(), errNone);
    EXPECT_EQ(storedValues(m), (std::vector<double>{1, 3, 2, 4}));

    code = 101;
    EXPECT_EQ(m.runCommand(code, {}, vstring("file.csv")), nullptr);
    EXPECT_EQ(errorCode(), errNotAvailable);
    EXPECT_EQ(errorSubject(), "READ");
    EXPECT_EQ(code, 0);
    clearError();

    code = 40; // the multiple form of LINE
    EXPECT_EQ(m.runCommand(code, {}, vstring()), nullptr);
    EXPECT_EQ(errorCode(), errNotAvailable);
    EXPECT_EQ(errorSubject(), "LINE");
    clearError();

    TriangularMatrix s(2);
    code = 103;
    (void)s.runCommand(code, {}, vstring("1,2,3"));
    EXPECT_EQ(storedValues(s), (std::vector<double>{1, 2, 3}));
}

} // namespace
} // namespace zolvin
