// correlogram.cpp: the correlogram of a series and the cross-correlogram of two, their lag rules
// and their registration as views of series and groups.
#include "output/correlogram.h"

#include "command/command_interpreter.h"
#include "core/dates/sample.h"
#include "core/dates/sample_data.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "numeric/dist/distributions.h"
#include "numeric/linalg/linalg.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "output/correlogram_dialogs.h"
#include "series/group_view_codes.h"
#include "series/series.h"
#include "series/series_list.h"
#include "series/series_view_codes.h"
#include "series/series_views.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cmath>

namespace zolvin {

namespace {

// Table shape: columns, rows beyond the lags, default width (tenths of a character).
constexpr int correlogramColumns = 7;
constexpr int extraRows = 10;
constexpr int correlogramColumnWidth = 60;
constexpr int barColumnWidth = 170;
constexpr int lagColumnWidth = 30;
constexpr int statisticColumnWidth = 70;
// Number formats: lag 2.0, AC, PAC and probability 6.3, Q best fit in 7.
constexpr double lagFormat = 2.0;
constexpr double correlationFormat = 6.3;
constexpr double statisticFormat = -7;
// Below this sum of squared deviations the series counts as constant.
constexpr double leastVariation = 1e-30;

// The cross-correlogram's shape and formats.
constexpr int crossColumns = 5;
constexpr int crossColumnWidth = 70;
constexpr int crossBarWidth = 220;
constexpr int crossIndexWidth = 30;
constexpr double crossIndexFormat = 3.0;
constexpr double crossCorrelationFormat = 7.4;

// Bar-cell marks: the bar's ends, the reference lines and the band dots.
constexpr int barFromMark = 1;
constexpr int barToMark = 2;
constexpr int centreMark = 3;
constexpr int edgeMark = 4;
constexpr int lowerBandMark = 6;
constexpr int upperBandMark = 7;
// The same place as barScalePosition(0), (0 + 1) * 122 + 5 = 127, so a bar starts at the centre
// line.
constexpr int centrePosition = 127;
// The upper end of the bar scale. A correlation of 1 lands at 2 * 122 + 5 = 249, a little short of
// it.
constexpr int edgePosition = 253;

// Largest lag count of the defaults.
constexpr int largestDefaultLags = 36;

// Option byte 2 holds the difference order times this.
constexpr int differenceStep = 7;

// A bar cell with the band at +-band around the centre line; withEdge adds
// the line at the right edge.
graphCell bandedBar(double band, bool withEdge)
{
    graphCell bar;
    bar.setMark(centreMark, centrePosition);
    if (withEdge)
        bar.setMark(edgeMark, edgePosition);
    // With 100 observations the band is 0.2 and the dots go to 102 and 151. barScalePosition stays
    // within 0 to 253, so the cast to a byte loses nothing.
    bar.setMark(lowerBandMark, static_cast<std::uint8_t>(barScalePosition(-band)));
    bar.setMark(upperBandMark, static_cast<std::uint8_t>(barScalePosition(band)));
    return bar;
}

// The bar from the centre to the value: rightwards when positive, else leftwards.
void storeBar(DenseTable &table, int col, int row, graphCell bar, double value, bool positive)
{
    // The smaller position has to go into the from mark: 0.5 gives 188 and a bar from 127 to 188,
    // -0.5 gives 66 and a bar from 66 to 127. The bar is taken by value, so the caller can reuse
    // its prepared cell for each row.
    const int position = barScalePosition(value);
    bar.setMark(barFromMark, static_cast<std::uint8_t>(positive ? centrePosition : position));
    bar.setMark(barToMark, static_cast<std::uint8_t>(positive ? position : centrePosition));
    table.storeCell(col, row, bar);
}

// The view of a table: null, the table deleted, while an error is pending.
template <typename T> T *viewOrNull(std::unique_ptr<T> table)
{
    // The table constructors have no return value to report failure with; they leave an error
    // pending. This check after construction turns a partly filled table into null; otherwise
    // ownership passes to the caller.
    return errorPending() ? nullptr : table.release();
}

// The workfile's current sample; null with error 41 without one.
const sample *currentSampleOrError()
{
    const workfile *wf = currentWorkfile();
    if (!wf || !wf->currentSample()) {
        setErrorCode(errIllegalSample);
        return nullptr;
    }
    return wf->currentSample();
}

// The rows the table is made with: the lags as the sample allows, plus the header's.
int correlogramRows(int lags, const sample &smpl)
{
    // This runs in the base-class initializer, before missing observations are known, so it gives
    // the largest number of rows the table can need. compute applies the lag rule again to what
    // remains and hides the surplus.
    return limitCorrelogramLags(lags, smpl) + extraRows;
}

} // namespace

// ---- Lag rules ------------------------------------------------------------------------------

int defaultCorrelogramLags(int observations)
{
    // 50 observations give 4 * 3 + 12 = 24 lags, and the limit of 36 is reached at 80. For 10
    // observations the floor of 12 applies first, then observations - 2 cuts it to 8. With two or
    // fewer observations the answer is 0 or negative, which limitCorrelogramLags turns into an
    // error.
    const int k = std::max(4 * ((observations - 20) / 10) + 12, 12);
    return std::min(std::min(k, observations - 2), largestDefaultLags);
}

int defaultCorrelogramLags(const sample &smpl)
{
    return defaultCorrelogramLags(smpl.included());
}

int limitCorrelogramLags(int requested, int observations)
{
    // A request of 0 stands for the default. This must be resolved before the clamp below, which
    // would turn 0 into 1.
    if (requested == 0)
        requested = defaultCorrelogramLags(observations);
    const int lags = std::min(observations - 2, std::max(requested, 1));
    if (lags <= 1) {
        // The answer is still 1 along with the error, because the constructors size their base
        // table from it before they can test for errors.
        setErrorCode(errInsufficientObservations);
        return 1;
    }
    return lags;
}

int limitCorrelogramLags(int requested, const sample &smpl)
{
    return limitCorrelogramLags(requested, smpl.included());
}

int defaultCointegrationLags(int observations)
{
    if (observations <= 60)
        return 1;
    return observations <= 100 ? 2 : 4;
}

int defaultCointegrationLags(const sample &smpl)
{
    return defaultCointegrationLags(smpl.included());
}

int crossCorrelogramLags(int requested, int commonObservations)
{
    // Unlike the single-series default there is no floor of 12: 8 common observations give 4 * -1
    // + 12 = 8, then 8 - 2 = 6. When the error is set, k is returned as it is and can be 0 or
    // negative, so the caller must test for the error before using it.
    int k = requested;
    if (k == 0)
        k = std::min((commonObservations - 20) / 10 * 4 + 12, largestDefaultLags);
    k = std::min(std::max(k, 1), commonObservations - 2);
    if (k < 2)
        setErrorCode(errInsufficientObservations);
    return k;
}

int barScalePosition(double value)
{
    // A NaN would pass through the clamp unchanged, and converting it to int is undefined.
    if (!std::isfinite(value))
        return centrePosition;
    // The scale puts -1 at 5, 0 at 127 and 1 at 249; values further out are pinned to the ends,
    // which keeps the result within a byte.
    const double position = std::trunc((value + 1) * 122 + 5);
    return static_cast<int>(std::clamp(position, 0.0, static_cast<double>(edgePosition)));
}

// ---- The correlogram ------------------------------------------------------------------------

IdentTable::IdentTable(nobject &object, int lags, int differences, const sample &smpl,
                       int armaCount)
    : DenseTable(correlogramColumns, correlogramRows(lags, smpl), correlogramColumnWidth, false),
      lagCount_(lags)
{
    // The lag limit in the base initializer may already have failed; the table then stays
    // unfilled.
    if (errorPending())
        return;
    series_list list(2);
    if (differences <= 0) {
        (void)list.insertMember(&object, 0, false, listAppendPosition, true);
    } else {
        // Differencing is done through text: the differenced member is written as an expression
        // and added to the list by that text. An object that is not a series goes in under its
        // plain name, without differences.
        const auto *values = dynamic_cast<const series *>(&object);
        const vstring text = values ? values->memberText(0, differences) : object.nameText();
        list.addNameList(text, false, true, 1, false, false);
    }
    // The list lives only in this constructor. analysed_ lends it to compute and is cleared
    // afterwards, so the table keeps no pointer to a destroyed list.
    analysed_ = &list;
    compute(smpl, armaCount);
    analysed_ = nullptr;
}

IdentTable::IdentTable(const var_list &list, int lags, int differences, const sample &smpl,
                       int armaCount)
    : DenseTable(correlogramColumns, correlogramRows(lags, smpl), correlogramColumnWidth, false),
      lagCount_(lags)
{
    if (errorPending())
        return;
    if (differences <= 0) {
        // Without differences the caller's list is read directly, and only its first member is
        // analysed.
        analysed_ = &list;
        compute(smpl, armaCount);
        analysed_ = nullptr;
        return;
    }
    series_list differenced(2);
    // The member's own lag goes into the text together with the differences, so a lagged member
    // stays lagged. If the first member is not a series the list stays empty, and compute stops on
    // its count.
    if (const auto *first = dynamic_cast<const series *>(list.getMember(0)))
        differenced.addNameList(first->memberText(list.memberLag(0), differences), false, true, 1,
                                false, false);
    analysed_ = &differenced;
    compute(smpl, armaCount);
    analysed_ = nullptr;
}

IdentTable::~IdentTable() = default;

bool IdentTable::isLive() const
{
    return true;
}

// Fills the table from the first member of analysed_, which must be set beforehand. The order
// matters: missing observations leave the sample first, because the lag limit, the mean and the
// band depend on how many remain; the header comes next, because the rows of the statistics follow
// from its height. Failures leave an error pending and the table partly filled.
void IdentTable::compute(const sample &smpl, int armaCount)
{
    if (errorPending())
        return;
    const var_list &list = *analysed_;
    if (list.count() < 1) {
        setErrorCode(errInsufficientObservations);
        return;
    }
    setTitle("Correlogram of " + list.getMemberText(0));
    setColumnWidth(0, barColumnWidth);
    setColumnWidth(1, barColumnWidth);
    setColumnWidth(2, lagColumnWidth);
    setColumnWidth(5, statisticColumnWidth);
    // The observations where the member (at its lag) is NA leave the sample.
    sample s(smpl);
    (void)s.excludeMissing(membersAsColumns(list), nullptr, 0, 0, 0);
    if (errorPending())
        return;
    const int n = s.included();
    // If 50 observations gave the default of 24 lags and 15 turn out missing, the remaining 35
    // give 4 * 1 + 12 = 16. From here on lagCount_ is the number of lags really shown.
    lagCount_ = limitCorrelogramLags(lagCount_, n);
    if (errorPending())
        return;
    double sum = 0;
    for (int obs = s.first(); obs <= s.last(); ++obs)
        if (s.isIncluded(obs))
            sum += list.memberValue(0, obs);
    const double mean = sum / (n < 2 ? 1 : n);
    // Indexed by the observation number itself, hence sized by nobs and not by n. Excluded places
    // hold NA, and the sums avoid them by asking the sample.
    std::vector<double> y(static_cast<std::size_t>(std::max(s.nobs(), 0)), naValue);
    for (int obs = s.first(); obs <= s.last(); ++obs)
        if (s.isIncluded(obs))
            y[static_cast<std::size_t>(obs)] = list.memberValue(0, obs) - mean;
    // The standard header shows the sample as given with the observations kept.
    int row = 0;
    writeStandardHeader(&s, row, true);
    // headingRow is the row of the rule under the labels: the labels stand one row above it and
    // lag k stands k rows below it.
    int headingRow = row + 1;
    if (armaCount > 0) {
        // The note and its rule take up one more row, so the heading moves from row + 1 to row +
        // 2.
        setTextWithFlags(
            0, row - 1,
            "Q-statistic probabilities adjusted for " + formatInt(armaCount) + " ARMA term(s)", 0);
        setRowFlags(row - 1, 0);
        addDoubleRule(row);
        headingRow = row + 2;
    }
    if (!writeAutocorrelations(y, s, headingRow, armaCount))
        return;
    const char *labels[] = {
        "Autocorrelation", "Partial Correlation", "", "AC ", " PAC", " Q-Stat", " Prob"};
    for (int col = 0; col < correlogramColumns; ++col)
        if (labels[col][0] != '\0')
            setCString(col, headingRow - 1, labels[col]);
    for (int col = 2; col < correlogramColumns; ++col)
        setColumnCellFlags(col, cellRightJustified);
    // Set after the column flags, so that the labels over the right-justified columns are centred.
    setRowCellFlags(headingRow - 1, cellCentred);
    addDoubleRule(headingRow);
    addDoubleRule(headingRow + lagCount_ + 1);
    // The rows were counted before missing observations left the sample, so unused ones can follow
    // the closing rule.
    hideRowsFrom(headingRow + lagCount_ + 2);
}

bool IdentTable::writeAutocorrelations(const std::vector<double> &y, const sample &s,
                                       int headingRow, int armaCount)
{
    const int lags = lagCount_;
    const int n = s.included();
    // One matrix holds the whole system, addressed by column, then row. Column 0 takes the
    // autocovariances, which from row 1 down are also the right-hand side; the triangle from
    // column 1 on takes the coefficients.
    TriangularMatrix r(lags + 1);
    if (errorPending())
        return false;
    // The lag limit has passed, so n is at least 4 and the band at most 1.
    const graphCell bar = bandedBar(2 / std::sqrt(static_cast<double>(n)), true);
    // 1. Autocovariances c(k) over the pairs both in the sample, into
    //    column 0; AC, Q and its probability per lag.
    std::vector<double> c(static_cast<std::size_t>(lags) + 1);
    double s2 = 0;
    for (int lag = 0; lag <= lags; ++lag) {
        double sum = 0;
        // Starting at first + lag keeps obs - lag from falling before the sample. Both ends are
        // tested because a gap inside the sample can remove either one.
        for (int obs = s.first() + lag; obs <= s.last(); ++obs)
            if (s.isIncluded(obs) && s.isIncluded(obs - lag))
                sum += y[static_cast<std::size_t>(obs)] * y[static_cast<std::size_t>(obs - lag)];
        c[static_cast<std::size_t>(lag)] = sum;
        *r.elementAddress(0, lag) = sum;
        if (lag == 0) {
            // c(0) divides each later autocorrelation, so a constant series has to stop here. Lag
            // 0 is always 1 and gets no row of its own.
            if (sum < leastVariation) {
                setErrorCode(errInsufficientVariation);
                return false;
            }
            continue;
        }
        const int row = headingRow + lag;
        const double ac = sum / c[0];
        // The Ljung-Box statistic, n(n + 2) times the sum of ac^2 / (n - lag), built up as the
        // lags go by. With n = 100 and a first ac of 0.5 it is 10200 * 0.25 / 99 = 25.76. The lag
        // limit keeps n - lag at 2 or more.
        s2 += ac * ac / (n - lag);
        // The cast makes the product a double; as an int, n * (n + 2) would overflow from 46,340
        // observations on.
        const double q = static_cast<double>(n) * (n + 2) * s2;
        setNumber(2, row, lag, lagFormat);
        setNumber(3, row, ac, correlationFormat);
        setNumber(5, row, q, statisticFormat);
        // Each ARMA term costs one degree of freedom. Up to lag armaCount none are left, so those
        // probability cells stay empty.
        if (lag > armaCount)
            setNumber(6, row, chiSquareProbability(q, lag - armaCount), correlationFormat);
        // c(0) is positive here, so the sign of sum is the sign of ac.
        storeBar(*this, 0, row, bar, ac, sum > 0);
    }
    // 2. The Toeplitz block of c(0) .. c(L - 1) in rows and columns 1 .. L.
    for (int col = 1; col <= lags; ++col)
        for (int row = col; row <= lags; ++row)
            *r.elementAddress(col, row) = c[static_cast<std::size_t>(row - col)];
    // 3. G G' of the block, and w = G^-1 (c(1) .. c(L))' into column 0 by
    //    forward substitution: the partial autocorrelation of lag k, the last
    //    coefficient of the order-k Yule-Walker equations, is w(k) / G(k, k).
    (void)r.factorCholesky(1, choleskyTolerance);
    if (errorPending())
        return false;
    // Only needed as the target of the solve; the table reads column 0 instead. The factor of a
    // leading block is the leading part of the whole factor, so one factorization serves each
    // order k. With c = 1, 0.5, 0.4 the second row has G = 0.866 and w = 0.15 / 0.866 = 0.173,
    // giving a partial autocorrelation of 0.2.
    Vector coefficients(lags + 1);
    r.solveCholesky(coefficients, nullptr);
    if (errorPending())
        return false;
    for (int lag = 1; lag <= lags; ++lag) {
        const double diagonal = *r.elementAddress(lag, lag);
        // A zero on the diagonal has no quotient and is shown as 0.
        const double pac = diagonal != 0 ? *r.elementAddress(0, lag) / diagonal : 0;
        setNumber(4, headingRow + lag, pac, correlationFormat);
        storeBar(*this, 1, headingRow + lag, bar, pac, pac > 0);
    }
    return true;
}

DenseTable *makeCorrelogramView(series &values, const sample &smpl)
{
    if (errorPending())
        return nullptr;
    // A dialog result other than 1 gives null without setting an error here. The option bytes are
    // read only afterwards, so changes the dialog makes to them count.
    if (shouldShowDialog() && runIdentDialog(values) != 1)
        return nullptr;
    // The division undoes the step: a byte of 14 means second differences, and a remainder is
    // dropped.
    return viewOrNull(std::make_unique<IdentTable>(values, values.optionByte(1),
                                                   values.optionByte(2) / differenceStep, smpl, 0));
}

DenseTable *makeGroupCorrelogram(series_list &group, const sample &smpl)
{
    if (errorPending())
        return nullptr;
    if (shouldShowDialog() && runIdentDialog(group) != 1)
        return nullptr;
    // The cast selects the constructor for lists, which analyses the group's first member, over
    // the one for a single object.
    return viewOrNull(std::make_unique<IdentTable>(static_cast<const var_list &>(group),
                                                   group.optionByte(1),
                                                   group.optionByte(2) / differenceStep, smpl, 0));
}

// ---- The cross-correlogram ------------------------------------------------------------------

vstring crossCorrelogramLabel(const vstring &text, int sign, bool plain)
{
    // A plain text is kept whole, so log(Y) becomes log(Y)(-i). Otherwise an existing lag is
    // merged into the index: Y(-1) becomes Y(-1-i), and Y without a lag becomes Y(-i).
    const char *index = sign > 0 ? "+i)" : "-i)";
    if (plain)
        return text + "(" + index;
    int lag = 0;
    int differences = 0;
    int seasonal = 0;
    const vstring base = parseLagDifferenceText(text, lag, differences, seasonal);
    return base + "(" + (lag != 0 ? formatInt(lag) : vstring()) + index;
}

namespace {

// The deviations of a member from its mean over the common sample, for the
// observations first .. last of that sample; NA elsewhere.
std::vector<double> deviations(const var_list &list, int member, const sample &common)
{
    double sum = 0;
    for (int obs = common.first(); obs <= common.last(); ++obs)
        if (common.isIncluded(obs))
            sum += list.memberValue(member, obs);
    // The caller has made sure that the common sample is not empty.
    const double mean = sum / common.included();
    std::vector<double> result(static_cast<std::size_t>(std::max(common.nobs(), 0)), naValue);
    for (int obs = common.first(); obs <= common.last(); ++obs) {
        // Tested for NA and not for membership in the common sample: an observation where only the
        // other member is missing still needs its deviation, since the shifted products can use
        // it.
        const double value = list.memberValue(member, obs);
        if (!isNA(value))
            result[static_cast<std::size_t>(obs)] = value - mean;
    }
    return result;
}

// The sum of dx(t) dy(t - shift) over t = first + shift .. last, where S_x
// includes t and S_y includes t - shift.
double crossProductSum(const std::vector<double> &dx, const std::vector<double> &dy,
                       const sample &sx, const sample &sy, int first, int last, int shift)
{
    double sum = 0;
    for (int obs = first + shift; obs <= last; ++obs)
        if (sx.isIncluded(obs) && sy.isIncluded(obs - shift))
            sum += dx[static_cast<std::size_t>(obs)] * dy[static_cast<std::size_t>(obs - shift)];
    return sum;
}

// The header, the headings and the rules of the cross-correlogram; answers
// the first data row.
int writeCrossHeader(ActiveDenseTable &table, const series_list &group, const sample &common)
{
    int row = 0;
    table.writeStandardHeader(&common, row, false);
    table.setTextWithFlags(0, row, "Correlations are asymptotically consistent approximations", 0);
    table.addDoubleRule(row + 1);
    const int headingRow = row + 2;
    const vstring x = group.getMemberText(0);
    const vstring y = group.getMemberText(1);
    const nobject *member = group.getMember(1);
    // An expression series must not have its text taken apart for a lag, so its label is built
    // from the whole text.
    const bool plain = member && member->isExpressionSeries();
    table.setText(0, headingRow, x + "," + crossCorrelogramLabel(y, -1, plain));
    table.setText(1, headingRow, x + "," + crossCorrelogramLabel(y, 1, plain));
    table.setCString(2, headingRow, "i ");
    table.setCString(3, headingRow, " lag");
    table.setCString(4, headingRow, " lead");
    table.addDoubleRule(headingRow + 1);
    // The heading stands two rows above the answer; the caller counts back from it to centre the
    // labels.
    return headingRow + 2;
}

} // namespace

ActiveDenseTable *makeCrossCorrelogram(series_list &group, const sample &smpl)
{
    if (errorPending())
        return nullptr;
    if (group.count() < 2) {
        setErrorWithCStrings(errRequiresTwoSeries, "Cross Correlogram", "");
        return nullptr;
    }
    if (shouldShowDialog() && runLagDialog(group) != 1)
        return nullptr;
    const SeriesColumnVector columns = membersAsColumns(group);
    // sx leaves out observations missing in the first member, sy those missing in the second, and
    // common those missing in either. The common sample fixes n, the means and the divisor, while
    // sx and sy decide which shifted pairs count: x(5) y(4) is used at lag 1 even when y(5) is
    // missing.
    sample sx(smpl);
    sample sy(smpl);
    sample common(smpl);
    (void)sx.excludeMissing(columns, nullptr, 0, 0, 0);
    (void)sy.excludeMissing(columns, nullptr, 0, 1, 1);
    (void)common.excludeMissing(columns, nullptr, 0, 0, 1);
    // This has to come before deviations, which divides by the number of common observations.
    if (errorPending() || common.included() < 1)
        return nullptr;
    const int n = common.included();
    const int lags = crossCorrelogramLags(group.optionByte(1), n);
    if (errorPending())
        return nullptr;
    const std::vector<double> dx = deviations(group, 0, common);
    const std::vector<double> dy = deviations(group, 1, common);
    double sxx = 0;
    double syy = 0;
    for (int obs = common.first(); obs <= common.last(); ++obs)
        if (common.isIncluded(obs)) {
            sxx += dx[static_cast<std::size_t>(obs)] * dx[static_cast<std::size_t>(obs)];
            syy += dy[static_cast<std::size_t>(obs)] * dy[static_cast<std::size_t>(obs)];
        }
    // One divisor serves all shifts. At i = 0 the lag and the lead are both the ordinary
    // correlation of the two members.
    const double d = std::sqrt(sxx * syy);
    auto table =
        std::make_unique<ActiveDenseTable>(crossColumns, lags + extraRows, crossColumnWidth, false);
    if (errorPending())
        return nullptr;
    table->setColumnWidth(0, crossBarWidth);
    table->setColumnWidth(1, crossBarWidth);
    table->setColumnWidth(2, crossIndexWidth);
    const int dataRow = writeCrossHeader(*table, group, common);
    const graphCell bar = bandedBar(2 / std::sqrt(static_cast<double>(n)), false);
    for (int i = 0; i <= lags && !errorPending(); ++i) {
        // Pairs x(t) with y(t - i). The next line swaps the deviations together with their
        // samples, which pairs y(t) with x(t - i), that is x with y moved i ahead.
        const double lag = crossProductSum(dx, dy, sx, sy, common.first(), common.last(), i) / d;
        const double lead = crossProductSum(dy, dx, sy, sx, common.first(), common.last(), i) / d;
        const int row = dataRow + i;
        table->setNumber(2, row, i, crossIndexFormat);
        table->setNumber(3, row, lag, crossCorrelationFormat);
        table->setNumber(4, row, lead, crossCorrelationFormat);
        storeBar(*table, 0, row, bar, lag, lag > 0);
        storeBar(*table, 1, row, bar, lead, lead > 0);
    }
    for (int col = 2; col < crossColumns; ++col)
        table->setColumnCellFlags(col, cellRightJustified);
    // Column 2 is left out, so the heading of the index stays right-justified over its narrow
    // column.
    for (int col : {0, 1, 3, 4})
        table->setCellFlags(col, dataRow - 2, cellCentred);
    // Shift 0 has a row too, so the last data row is dataRow + lags and the rule follows it.
    table->addDoubleRule(dataRow + lags + 1);
    table->hideRowsFrom(dataRow + lags + 2);
    table->setTitle("Cross Correlogram of " + group.getMemberText(0) + " and " +
                    group.getMemberText(1));
    return viewOrNull(std::move(table));
}

void installCorrelogramViews()
{
    // The current sample is looked up when a view is requested, not at registration, so each view
    // uses the sample in force at that moment. The cast to a reference throws std::bad_cast if the
    // object is not of the registered class.
    registerViewBuilder(
        ViewClassKind::series, seriesCorrelogram, [](const ViewRequest &request) -> viewObject * {
            const sample *current = currentSampleOrError();
            if (!current)
                return nullptr;
            return makeCorrelogramView(dynamic_cast<series &>(request.object), *current);
        });
    registerViewBuilder(
        ViewClassKind::group, groupCorrelogram, [](const ViewRequest &request) -> viewObject * {
            const sample *current = currentSampleOrError();
            if (!current)
                return nullptr;
            return makeGroupCorrelogram(dynamic_cast<series_list &>(request.object), *current);
        });
    registerViewBuilder(ViewClassKind::group, groupCrossCorrelogram,
                        [](const ViewRequest &request) -> viewObject * {
                            const sample *current = currentSampleOrError();
                            if (!current)
                                return nullptr;
                            return makeCrossCorrelogram(dynamic_cast<series_list &>(request.object),
                                                        *current);
                        });
}

} // namespace zolvin
