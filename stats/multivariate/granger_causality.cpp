// granger_causality.cpp: the pairwise Granger causality table. One moment matrix per pair holds
// every cross product the four regressions of the pair need; only the residual sums pass over
// the observations again.
#include "stats/multivariate/granger_causality.h"

#include "command/command_interpreter.h"
#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "numeric/dist/distributions.h"
#include "numeric/linalg/linalg.h"
#include "numeric/linalg/refined_solve.h"
#include "numeric/matrix/triangular_matrix.h"
#include "output/dense_table.h"
#include "platform/clock/clock.h"
#include "series/series.h"
#include "series/series_list.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <vector>

namespace zolvin {

namespace {

// Layout of the table: widths in tenths of a character.
constexpr int grangerColumns = 4;
constexpr int grangerDefaultWidth = 110;
constexpr int hypothesisWidth = 380;
constexpr int observationsWidth = 60;
// F statistics and probabilities in the best fit of 8 characters.
constexpr double grangerNumberFormat = -8;
// Probabilities below this are shown as 0.
constexpr double smallestProbability = 1e-16;
// Characters of the lag prompt's field.
constexpr int lagTextLimit = 16;

// The members of one regression as positions in the pair's full list.
using Positions = std::vector<int>;

// The full list of the pair (i, j): i, j, i at lags 1 .. L, j at lags 1 .. L, C.
bool fillFullList(series_list &full, const series_list &group, int i, int j, int lags)
{
    full.clear();
    nobject *first = group.getMember(i);
    nobject *second = group.getMember(j);
    const int firstLag = group.memberLag(i);
    const int secondLag = group.memberLag(j);
    (void)full.insertMember(first, firstLag, false, listAppendPosition, true);
    (void)full.insertMember(second, secondLag, false, listAppendPosition, true);
    for (int lag = 1; lag <= lags; ++lag)
        (void)full.insertMember(first, firstLag - lag, false, listAppendPosition, true);
    for (int lag = 1; lag <= lags; ++lag)
        (void)full.insertMember(second, secondLag - lag, false, listAppendPosition, true);
    const workfile *wf = currentWorkfile();
    if (!wf || !wf->constant()) {
        setErrorCode(errNoWorkfile);
        return false;
    }
    (void)full.insertMember(wf->constant(), 0, false, listAppendPosition, true);
    return !errorPending();
}

// The positions of the four regressions of a pair: test 1 has member i as
// dependent variable, test 2 member j.
struct PairRegressions {
    Positions unrestricted[2];
    Positions restricted[2];
};

PairRegressions pairRegressions(int lags)
{
    PairRegressions made;
    const int constant = 2 * lags + 2;
    for (int test = 0; test < 2; ++test) {
        const int dependent = test;
        const int ownLags = test == 0 ? 2 : lags + 2;
        Positions &unrestricted = made.unrestricted[test];
        unrestricted.push_back(dependent);
        for (int position = 2; position <= constant; ++position)
            unrestricted.push_back(position);
        Positions &restricted = made.restricted[test];
        restricted.push_back(dependent);
        for (int lag = 0; lag < lags; ++lag)
            restricted.push_back(ownLags + lag);
        restricted.push_back(constant);
    }
    return made;
}

// The list of the given positions of the full list, and their block of S in
// the same order.
void extractRegression(const series_list &full, const TriangularMatrix &s, const Positions &at,
                       var_list &list, TriangularMatrix &block)
{
    // Elements have no address while an error is pending.
    if (errorPending())
        return;
    list.clear();
    for (int position : at)
        (void)list.appendMemberOf(full, position);
    const int k = static_cast<int>(at.size());
    for (int col = 0; col < k; ++col)
        for (int row = col; row < k; ++row)
            *block.elementAddress(col, row) = *s.elementAddress(at[static_cast<std::size_t>(col)],
                                                                at[static_cast<std::size_t>(row)]);
}

// The F statistic and its probability written into columns 2 and 3.
void writeGrangerTest(ActiveDenseTable &table, int row, double ssrUnrestricted,
                      double ssrRestricted, int lags, int observations)
{
    const int denominator = observations - (2 * lags + 1);
    double f = naValue;
    double probability = naValue;
    // No degrees of freedom left means no test: an exact fit has no error variance.
    if (!isNA(ssrUnrestricted) && !isNA(ssrRestricted) && denominator > 0) {
        f = ((ssrRestricted - ssrUnrestricted) / lags) / (ssrUnrestricted / denominator);
        probability = f > 0 ? fProbability(f, lags, denominator) : 1.0;
        if (!isNA(probability) && probability < smallestProbability)
            probability = 0;
    }
    table.setNumber(2, row, f, grangerNumberFormat);
    table.setNumber(3, row, probability, grangerNumberFormat);
}

// The lag count of a typed text: its integer value, 2 below 1.
int typedLagCount(const vstring &text)
{
    std::string_view digits = text.view();
    while (!digits.empty() && digits.front() == ' ')
        digits.remove_prefix(1);
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    long long value = 0;
    const auto [end, failure] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value);
    (void)end;
    if (failure != std::errc() || value < 1)
        return defaultGrangerLags;
    // A count beyond an int cannot be a useful lag count; it stays within the type.
    return static_cast<int>(std::min<long long>(value, 1 << 20));
}

// The lag count to use: option byte 3 (0: 2), or the answer of the prompt when
// a command runs interactively; 0 after Cancel.
int grangerLagCount(series_list &group)
{
    int lags = group.optionByte(3);
    if (lags < 1)
        lags = defaultGrangerLags;
    if (shouldShowDialog()) {
        vstring text = formatInt(lags);
        if (askForText("LagSpec", text, false, nullptr, false) != 1)
            return 0;
        lags = typedLagCount(text);
    }
    group.setOptionByte(3, lags % 256);
    return lags;
}

// Rows 1 to 7 of the table; answers the next row.
int writeGrangerHeader(ActiveDenseTable &table, const sample &given, int lags)
{
    int row = 0;
    table.setCStringWithFlags(0, row++, "Pairwise Granger Causality Tests", 0);
    const std::int64_t now = platform::programClock().wallSeconds();
    table.setTextWithFlags(0, row++, formatDateTimeLine(static_cast<std::time_t>(now)), 0);
    table.writeWrappedText(row, "Sample: " + sample::formatText(given, 0, nullptr));
    ++row;
    table.setTextWithFlags(0, row++, "Lags: " + formatInt(lags), 0);
    table.addDoubleRule(row++);
    table.setCStringWithFlags(0, row, "  Null Hypothesis:", 0);
    table.setCString(1, row, "Obs");
    table.setCString(2, row, "F-Statistic");
    table.setCString(3, row, "Probability");
    ++row;
    table.addDoubleRule(row++);
    return row;
}

// The working objects of one run, made once and reused for every pair.
struct GrangerWork {
    explicit GrangerWork(int lags)
        : full(2 * lags + 3), unrestricted(2 * lags + 2), restricted(lags + 2), s(2 * lags + 3),
          u(2 * lags + 2), r(lags + 2), regressions(pairRegressions(lags))
    {
    }
    series_list full;
    series_list unrestricted;
    series_list restricted;
    TriangularMatrix s;
    TriangularMatrix u;
    TriangularMatrix r;
    PairRegressions regressions;
};

// The two sums of squared residuals of one test.
void runGrangerTest(GrangerWork &work, int test, const sample &working, double &ssrU, double &ssrR)
{
    extractRegression(work.full, work.s, work.regressions.unrestricted[test], work.unrestricted,
                      work.u);
    ssrU = regressionSSR(work.u, work.unrestricted, working);
    if (errorPending())
        return;
    extractRegression(work.full, work.s, work.regressions.restricted[test], work.restricted,
                      work.r);
    ssrR = regressionSSR(work.r, work.restricted, working);
}

} // namespace

double regressionSSR(TriangularMatrix &moments, const var_list &list, const sample &smpl)
{
    if (errorPending())
        return naValue;
    const int k = list.count() - 1;
    if (k < 1 || moments.order() != k + 1)
        return naValue;
    // 1. The regressors' block factored by the numeric library's solve from
    //    moments; a failing pivot is a singular regression.
    std::vector<double> beta;
    int failedColumn = -1;
    if (!solveFirstOnOthers(moments.storage(), k + 1, choleskyTolerance, beta, failedColumn))
        return naValue;
    // 2. The residual sum over the included observations, each member at its lag.
    std::vector<var_list::MemberColumn> columns;
    columns.reserve(static_cast<std::size_t>(k + 1));
    for (int j = 0; j <= k; ++j)
        columns.push_back(list.memberColumn(j));
    const double *b = beta.data();
    long double sum = 0;
    for (int obs = smpl.first(); obs <= smpl.last(); ++obs) {
        if (!smpl.isIncluded(obs))
            continue;
        const double *y = columns[0].at(obs);
        long double residual = y ? *y : naValue;
        for (int j = 1; j <= k; ++j) {
            const double *x = columns[static_cast<std::size_t>(j)].at(obs);
            residual -= static_cast<long double>(b[j - 1]) * (x ? *x : naValue);
        }
        sum += residual * residual;
    }
    return static_cast<double>(sum);
}

ActiveDenseTable *runGrangerCausality(series_list &group, const sample *smpl)
{
    // 1. Nothing to test below two members.
    if (errorPending() || group.count() < 2)
        return nullptr;
    if (!smpl) {
        const workfile *wf = currentWorkfile();
        smpl = wf ? wf->currentSample() : nullptr;
    }
    if (!smpl) {
        setErrorCode(errIllegalSample);
        return nullptr;
    }
    // 2. The lag count.
    const int lags = grangerLagCount(group);
    if (lags < 1 || errorPending())
        return nullptr;
    // 3. The working lists and matrices.
    GrangerWork work(lags);
    sample working(*smpl);
    if (errorPending())
        return nullptr;
    const int n = group.count();
    auto table = std::make_unique<ActiveDenseTable>(grangerColumns, 3 * n * (n - 1) / 2 + 10,
                                                    grangerDefaultWidth, false);
    if (errorPending())
        return nullptr;
    // 4. The header.
    table->setColumnWidth(0, hypothesisWidth);
    table->setColumnWidth(1, observationsWidth);
    int row = writeGrangerHeader(*table, *smpl, lags);
    // 5. Every pair in group order.
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            if (!fillFullList(work.full, group, i, j, lags) || !working.assign(*smpl))
                return nullptr;
            (void)working.excludeMissing(membersAsColumns(work.full), nullptr, 0, 0, 9999);
            if (errorPending())
                return nullptr;
            const int observations = working.included();
            if (observations < 1)
                continue;
            TriangularMatrix::computeMomentMatrix(work.s, work.full, working);
            if (pumpAndCheckBreak() != 0)
                return nullptr;
            const vstring first = group.getMemberText(i);
            const vstring second = group.getMemberText(j);
            double ssrU = naValue;
            double ssrR = naValue;
            runGrangerTest(work, 0, working, ssrU, ssrR);
            if (pumpAndCheckBreak() != 0)
                return nullptr;
            table->setTextWithFlags(0, row, "  " + second + " does not Granger Cause " + first, 0);
            table->setText(1, row, formatInt(observations));
            writeGrangerTest(*table, row++, ssrU, ssrR, lags, observations);
            showStatusMessage("Testing " + first + " against " + second);
            runGrangerTest(work, 1, working, ssrU, ssrR);
            if (pumpAndCheckBreak() != 0)
                return nullptr;
            table->setTextWithFlags(0, row, "  " + first + " does not Granger Cause " + second, 0);
            writeGrangerTest(*table, row++, ssrU, ssrR, lags, observations);
            table->addDoubleRule(row++);
        }
    }
    // 6. The rows left over are hidden.
    table->hideRowsFrom(row);
    clearStatusLine();
    return errorPending() ? nullptr : table.release();
}

} // namespace zolvin
