// johansen_view.cpp: the COINT view of a VAR and of a group: the test's data from the workfile,
// the "Johansen Cointegration Test" table, and the settings kept afterwards.
#include "core/text/text_case.h"
#include "var/coint/johansen.h"

#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/dates/sample.h"
#include "core/objects/current_workfile_hook.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "numeric/dist/distributions.h"
#include "output/dense_table.h"
#include "output/table.h"
#include "output/text_object.h"
#include "series/group_view_codes.h"
#include "series/series_list.h"
#include "series/series_views.h"
#include "var/coint/coint_test_sheet.h"
#include "var/var_lists.h"
#include "var/var_object.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace zolvin {

// Turns a lag text into the words shown in the table by splitting it at blanks, reading each word
// as an integer and joining the integers two by two. "1 2 4 4" becomes "1 to 2, 4 to 4".
std::string johansenLagPairsText(const std::string &text)
{
    std::vector<int> values;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t end = text.find(' ', pos);
        const std::string word = text.substr(pos, end == std::string::npos ? end : end - pos);
        // Two blanks in a row produce an empty word, which is skipped so that it does not count as
        // a lag of 0 and shift the pairs after it.
        if (!word.empty())
            values.push_back(std::atoi(word.c_str()));
        pos = end == std::string::npos ? text.size() : end + 1;
    }
    // Only the first number decides: a text that starts with 0, such as "0 0", reads as no lags,
    // and so does a text without words.
    if (values.empty() || values[0] == 0)
        return "No lags";
    std::string shown;
    // The bound i + 1 keeps both halves of a pair inside the list, so a last number without a
    // partner is not shown: "1 2 5" gives "1 to 2".
    for (std::size_t i = 0; i + 1 < values.size(); i += 2)
        shown += (shown.empty() ? "" : ", ") + std::to_string(values[i]) + " to " +
                 std::to_string(values[i + 1]);
    return shown;
}

namespace {

constexpr int johansenCoefficientFormat = -9;
constexpr int johansenStdErrorFormat = -8;
// This flag and the next are separate bits, so a standard error cell can carry both at once: 0x4 |
// 0x40 is 0x44.
constexpr int johansenCentred = 0x4;
constexpr int johansenParentheses = 0x40;
constexpr double johansenProbabilityFormat = 9.6;
constexpr int johansenColumnWidth = 130;

// The trend text of each case code.
const char *johansenTrendText(int trendCase)
{
    switch (trendCase) {
    case johansenCaseD:
        return "Linear deterministic trend (restricted)";
    case johansenCaseE:
        return "Quadratic deterministic trend";
    case johansenCaseA:
        return "No deterministic trend";
    case johansenCaseB:
        return "No deterministic trend (restricted constant)";
    // johansenCaseC lands here together with every code that has no label of its own. Code 5 does
    // not get this far in a normal run, because finishCointegrationTest sends it to the summary
    // table first.
    default:
        return "Linear deterministic trend";
    }
}

// The members of a name list parsed from a text, "C" left out.
bool parseJohansenNames(const std::string &text, series_list &list)
{
    list.addNameList(vstring(std::string_view(text)), false, true, 1, false, false);
    // Success is read from the global error state and not from the call above, so an error that
    // was already pending also makes this false.
    return !errorPending();
}

// The blank-separated words of a lag text.
std::vector<std::string> johansenLagWords(const std::string &text)
{
    std::vector<std::string> words;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Runs of blanks are jumped over as a whole, so "1  4" gives the two words "1" and "4"; a
        // tail of blanks ends the loop without adding an empty word.
        const std::size_t start = text.find_first_not_of(' ', pos);
        if (start == std::string::npos)
            break;
        const std::size_t end = text.find(' ', start);
        words.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        pos = end == std::string::npos ? text.size() : end;
    }
    return words;
}

} // namespace

// Builds the three data matrices of the test. It fixes the sample, checks and expands the lags,
// collects one row per complete observation, narrows the sample to those observations and then
// spreads the rows over dependent, levels and shortRun. The matrices cannot be sized earlier,
// because their row count is the number of complete observations.
bool Johansen::prepareData(const VarSpecification &var, Design &design)
{
    if (errorPending())
        return false;
    series_list endogenous(varMaxEndogenous), exogenous(varMaxEndogenous);
    if (!parseJohansenNames(std::string(var.endogenousText.view()), endogenous) ||
        !parseJohansenNames(exogenousText, exogenous))
        return false;
    // The sample first: no lag may reach beyond its last observation, which
    // also keeps the expansion of the lag pairs in proportion to the data.
    design.estimationSample = std::make_unique<sample>(-1, nullptr);
    const workfile *wf = currentWorkfile();
    // A VAR with no sample text of its own is tested over a copy of the workfile's current sample.
    // Working on a copy matters, because the sample is cut down further below and the workfile's
    // own must stay as it is.
    if (var.sampleText.isEmpty() && wf && wf->currentSample()) {
        if (!design.estimationSample->assign(*wf->currentSample()))
            return false;
    } else if (!design.estimationSample->parse(var.sampleText, 0)) {
        return false;
    }
    // The limit is one more than the last observation index: with a last index of 99, lag 100
    // still passes and lag 101 is refused. The comparison is done in 64 bits, so the addition
    // cannot overflow and a typed number too big for an int is still compared at its real size.
    const long long lagLimit = static_cast<long long>(design.estimationSample->last()) + 1;
    for (const std::string &word : johansenLagWords(lagText))
        if (std::atoll(word.c_str()) > lagLimit) {
            setErrorWithText(errInsufficientObservations, vstring(),
                             vstring(std::string_view("lag " + word + " leaves no observation")));
            return false;
        }
    std::vector<int> lags;
    if (!expandLagPairs(vstring(std::string_view(lagText)), lags))
        return false;
    std::vector<int> exogenousMembers;
    // The constant enters through the trend case further down. A "C" among the exogenous series
    // would put a second column of ones beside it and make the regressors collinear, so only the
    // positions of the other members are kept.
    for (int j = 0; j < exogenous.count(); ++j)
        if (asciiUpperCopy(std::string(exogenous.getMemberText(j).view())) != "C")
            exogenousMembers.push_back(j);
    const int k = endogenous.count();
    const int lagCount = static_cast<int>(lags.size());
    // s is not the width of the level matrix. It is used at the end to cut the list of level
    // headings, while levelColumns sizes the data.
    const int s = johansenAugmentedCount(trendCase, k);
    design.lagCount = lagCount;
    design.endogenousNames.clear();
    for (int i = 0; i < k; ++i)
        design.endogenousNames.push_back(std::string(endogenous.getMemberText(i).view()));
    const bool trendInLevels = trendCase == johansenCaseD || trendCase == johansenCaseE;
    const bool constantInLevels = trendCase != johansenCaseA;
    const bool constantShortRun =
        trendCase == johansenCaseC || trendCase == johansenCaseD || trendCase == johansenCaseE;
    // Worked example for case E with k = 2, two lags and one exogenous series: the levels get 2 +
    // 1 + 1 = 4 columns and the short-run block 2 * 2 + 1 + 1 + 1 = 7. In case A, without
    // exogenous series, they are 2 and 4.
    const int levelColumns = k + (trendInLevels ? 1 : 0) + (constantInLevels ? 1 : 0);
    const int shortColumns = k * lagCount + (constantShortRun ? 1 : 0) +
                             (trendCase == johansenCaseE ? 1 : 0) +
                             static_cast<int>(exogenousMembers.size());
    // Each included observation with every value present becomes one row.
    std::vector<std::vector<double>> rows;
    // Layout of a row: for each series its difference, its level one period back and its lagged
    // differences in the order of lags, and after all series the exogenous values. The copy into
    // the matrices further down relies on exactly this order.
    std::vector<double> row;
    const sample &smpl = *design.estimationSample;
    // Reads one value and reports whether it is usable. A null address is turned into NA, so an
    // observation without storage and one holding a missing value are treated alike.
    auto value = [](const series_list &list, int member, long long obs, double &out) {
        const double *address = list.memberColumn(member).at(obs);
        out = address ? *address : naValue;
        return !isNA(out);
    };
    design.observations.clear();
    // The test on included() keeps an empty sample from being walked at all; t then stays 0 and
    // the error below is raised.
    for (int obs = smpl.first(); obs <= smpl.last() && smpl.included() > 0; ++obs) {
        if (!smpl.isIncluded(obs))
            continue;
        row.clear();
        bool complete = true;
        // The loop stops at the first series with a missing value and leaves the row too short.
        // That does no harm, because an incomplete row is dropped before it is stored.
        for (int i = 0; i < k && complete; ++i) {
            double now = 0.0, before = 0.0;
            complete = value(endogenous, i, obs, now) && value(endogenous, i, obs - 1, before);
            row.push_back(now - before);
            row.push_back(before);
            // A lagged difference needs two values: lag 2 at observation 10 is the value at 8
            // minus the value at 7. The longest lag therefore costs one more starting observation
            // than its own number.
            for (int lag : lags) {
                double a = 0.0, b = 0.0;
                complete = complete && value(endogenous, i, obs - lag, a) &&
                           value(endogenous, i, obs - lag - 1, b);
                row.push_back(a - b);
            }
        }
        for (int j : exogenousMembers) {
            double x = 0.0;
            complete = complete && value(exogenous, j, obs, x);
            row.push_back(x);
        }
        if (!complete)
            continue;
        // rows and design.observations grow together, so entry i of one always belongs to entry i
        // of the other. The trend and the sample flags below depend on that.
        rows.push_back(row);
        design.observations.push_back(obs);
    }
    const int t = static_cast<int>(rows.size());
    if (t > 0) {
        // The sample becomes the observations used: the ends trimmed, inner gaps excluded.
        sample &used = *design.estimationSample;
        // Observations were visited in ascending order, so the front and back entries are the
        // lowest and the highest index used.
        const int firstUsed = design.observations.front();
        const int lastUsed = design.observations.back();
        std::vector<bool> keep(static_cast<std::size_t>(lastUsed - firstUsed + 1), false);
        for (int obs : design.observations)
            keep[static_cast<std::size_t>(obs - firstUsed)] = true;
        used.setRange(firstUsed, lastUsed);
        // If observations 5, 6 and 8 were used, the range becomes 5 to 8 and only 7 is switched
        // off. setRange has to come first, since the flags are set within the new range.
        for (int obs = firstUsed; obs <= lastUsed; ++obs)
            if (!keep[static_cast<std::size_t>(obs - firstUsed)])
                used.setFlag(obs, false);
        // The count is taken again after the last flag has changed, so that it agrees with the
        // gaps just excluded.
        used.countObs();
    }
    if (t == 0) {
        setErrorWithText(errInsufficientObservations, vstring(),
                         vstring("the test has no observation with every value present"));
        return false;
    }
    // In all three matrices a column is a variable and a row is an observation, and both resize
    // and elementAddress take the column first.
    design.dependent.resize(k, t, 0.0, false);
    design.levels.resize(levelColumns, t, 0.0, false);
    // Case A without lags and exogenous series has no short-run terms at all; the matrix is then
    // not resized, and none of the writes below touch it.
    if (shortColumns > 0)
        design.shortRun.resize(shortColumns, t, 0.0, false);
    // Number of row entries per series. With two lags it is 4, so series 1 has its difference in
    // r[4], its lagged level in r[5] and its lagged differences in r[6] and r[7], which go to
    // shortRun columns 2 and 3.
    const int stride = 2 + lagCount;
    for (int obsRow = 0; obsRow < t; ++obsRow) {
        const std::vector<double> &r = rows[static_cast<std::size_t>(obsRow)];
        // The trend is the observation's own index and not its position among the rows used, so it
        // jumps across an excluded gap: observations 5, 6 and 8 give 5, 6 and 8.
        const double trend = design.observations[static_cast<std::size_t>(obsRow)];
        for (int i = 0; i < k; ++i) {
            *design.dependent.elementAddress(i, obsRow) = r[i * stride];
            *design.levels.elementAddress(i, obsRow) = r[i * stride + 1];
            for (int lag = 0; lag < lagCount; ++lag)
                *design.shortRun.elementAddress(i * lagCount + lag, obsRow) =
                    r[i * stride + 2 + lag];
        }
        // The trend comes before the constant here, and the headings at the end are added in the
        // same order. Changing one without the other would mislabel the coefficients.
        int level = k;
        if (trendInLevels)
            *design.levels.elementAddress(level++, obsRow) = trend;
        if (constantInLevels)
            *design.levels.elementAddress(level, obsRow) = 1.0;
        // The columns after the lagged differences follow in a fixed order: constant, trend,
        // exogenous series. The counter moves only for terms that are present, so it ends at
        // shortColumns.
        int term = k * lagCount;
        if (constantShortRun)
            *design.shortRun.elementAddress(term++, obsRow) = 1.0;
        if (trendCase == johansenCaseE)
            *design.shortRun.elementAddress(term++, obsRow) = trend;
        for (std::size_t j = 0; j < exogenousMembers.size(); ++j)
            *design.shortRun.elementAddress(term++, obsRow) = r[k * stride + j];
    }
    // The coefficient headings: the series, then the terms inside the relations.
    design.levelNames = design.endogenousNames;
    if (trendInLevels)
        design.levelNames.push_back("@TREND");
    if (constantInLevels)
        design.levelNames.push_back("C");
    // Cuts the headings down to the s coefficients of a relation. In case C with two series the
    // list is the two names and "C"; an s of 2 drops the "C", although its column stays in the
    // levels matrix.
    design.levelNames.resize(static_cast<std::size_t>(s));
    return true;
}

namespace {

// A rule row over columns 0 .. last.
void johansenRuleRow(DenseTable &table, int &row, int last)
{
    table.drawRule(row, 0, last);
    ++row;
}

// A critical value as the table shows it: width 6, 2 decimals, leading blanks removed.
vstring johansenCriticalText(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%6.2f", static_cast<double>(value));
    std::string shown(text);
    // Text shorter than six characters was padded on the left: 3.76 is printed as two blanks and
    // "3.76", and only the digits are kept.
    shown.erase(0, shown.find_first_not_of(' '));
    return vstring(std::string_view(shown));
}

// One sentence of the selection: "<n> cointegrating equation(s) at ..." or "no cointegration at
// ...".
std::string johansenSelectionPhrase(int count, const char *level)
{
    if (count == 0)
        return std::string("no cointegration at ") + level;
    return std::to_string(count) + " cointegrating equation(s) at " + level;
}

// The heading row of a coefficient block: the s level names in columns 0 .. s - 1.
void johansenHeadingRow(DenseTable &table, int &row, const std::vector<std::string> &names)
{
    for (std::size_t col = 0; col < names.size(); ++col)
        table.setTextWithFlags(static_cast<int>(col), row,
                               vstring(std::string_view(asciiUpperCopy(names[col]))),
                               johansenCentred);
    ++row;
}

} // namespace

// Writes one rank test, trace or maximum eigenvalue depending on traceFlag, and leaves row below
// it. The statistics matrix has the maximum eigenvalue statistic in column 0, the trace statistic
// in column 1 and the log likelihood in column 2.
void Johansen::writeRankTest(DenseTable &table, int &row, const Matrix &statistics,
                             int traceFlag) const
{
    const int k = endogenousCount;
    johansenRuleRow(table, row, 4);
    table.setTextWithFlags(0, row, "Hypothesized", johansenCentred);
    table.setTextWithFlags(2, row, traceFlag ? "Trace" : "Max-Eigen", johansenCentred);
    table.setTextWithFlags(3, row, "5 Percent", johansenCentred);
    table.setTextWithFlags(4, row, "1 Percent", johansenCentred);
    ++row;
    const char *second[] = {"No. of CE(s)", "Eigenvalue", "Statistic", "Critical Value",
                            "Critical Value"};
    for (int col = 0; col < 5; ++col)
        table.setTextWithFlags(col, row, second[col], johansenCentred);
    ++row;
    johansenRuleRow(table, row, 4);
    for (int r = 0; r < k; ++r, ++row) {
        // Statistics and critical values are stored by k - 1 - r, opposite to the order of the
        // table, while the eigenvalues follow r itself. With k = 3 the "None" row reads statistic
        // 2 and eigenvalue 0.
        const int i = k - 1 - r;
        const double statistic = *statistics.elementAddress(traceFlag ? 1 : 0, i);
        table.setNumber(1, row, *eigenvalues.elementAddress(0, r), johansenCoefficientFormat);
        table.setNumber(2, row, statistic, johansenCoefficientFormat);
        std::string label = r == 0 ? std::string("None") : "At most " + std::to_string(r);
        // Index 10 is the last one looked up. With 12 series the "None" row has i = 11 and shows
        // NA twice without stars, and "At most 1" with i = 10 shows critical values again.
        if (i > 10) {
            table.setNumber(3, row, naValue, johansenCoefficientFormat);
            table.setNumber(4, row, naValue, johansenCoefficientFormat);
        } else {
            const float five = johansenCriticalValue(trendCase, i, 5, traceFlag);
            const float one = johansenCriticalValue(trendCase, i, 1, traceFlag);
            table.setText(3, row, johansenCriticalText(five));
            table.setText(4, row, johansenCriticalText(one));
            // The 1 percent value is tried first because it is the stricter one; tested the other
            // way round, a statistic above both would get only one star. The comparison is strict,
            // so a statistic equal to the critical value is not marked.
            if (statistic > static_cast<double>(one))
                label += " **";
            else if (statistic > static_cast<double>(five))
                label += " *";
        }
        // The label goes into the table last, because the stars are added to it only after the
        // comparison.
        table.setTextWithFlags(0, row, vstring(std::string_view(label)), johansenCentred);
    }
    johansenRuleRow(table, row, 4);
    // With more series than the critical values cover, the first hypotheses cannot be decided, so
    // the table ends without the star legend and without a count of relations.
    if (k > johansenTableTrends)
        return;
    table.setText(0, row++, " *(**) denotes rejection of the hypothesis at the 5%(1%) level");
    const int atFive = countCointegratingEquations(statistics, 5, traceFlag);
    const int atOne = countCointegratingEquations(statistics, 1, traceFlag);
    const std::string opening =
        std::string(traceFlag ? " Trace" : " Max-eigenvalue") + " test indicates ";
    // Equal answers at both levels share one sentence; otherwise each level gets its own line, for
    // example two equations at 5% and one at 1%.
    if (atFive == atOne) {
        const std::string rest =
            atFive == 0
                ? std::string("no cointegration at both 5% and 1% levels")
                : std::to_string(atFive) + " cointegrating equation(s) at both 5% and 1% levels";
        table.setText(0, row++, vstring(std::string_view(opening + rest)));
        return;
    }
    table.setText(
        0, row++,
        vstring(std::string_view(opening + johansenSelectionPhrase(atFive, "the 5% level"))));
    table.setText(
        0, row++,
        vstring(std::string_view(opening + johansenSelectionPhrase(atOne, "the 1% level"))));
}

// Writes the full beta and alpha blocks, all k relations whatever the chosen rank. It only reads
// what the eigenvalue step left in the members.
void Johansen::writeUnrestrictedCoefficients(DenseTable &table, int &row, const Design &design,
                                             int ruleEnd) const
{
    const int k = endogenousCount;
    const int s = augmentedCount;
    ++row;
    table.setText(0, row++,
                  " Unrestricted Cointegrating Coefficients (normalized by b'*S11*b=I): ");
    johansenRuleRow(table, row, ruleEnd);
    johansenHeadingRow(table, row, design.levelNames);
    // beta has one column per relation and one row per coefficient, and the table shows it turned
    // round, with a relation on each line under the level headings.
    for (int vector = 0; vector < k; ++vector, ++row)
        for (int h = 0; h < s; ++h)
            table.setNumber(h, row, *beta.elementAddress(vector, h), johansenCoefficientFormat);
    johansenRuleRow(table, row, ruleEnd);
    ++row;
    table.setText(0, row++, " Unrestricted Adjustment Coefficients (alpha): ");
    johansenRuleRow(table, row, ruleEnd);
    for (int j = 0; j < k; ++j, ++row) {
        table.setText(
            0, row,
            vstring(std::string_view("D(" + asciiUpperCopy(design.endogenousNames[j]) + ")")));
        // Here a line is an equation and the cells run over the relations. They start one column
        // to the right because column 0 holds the D(...) label.
        for (int i = 0; i < k; ++i)
            table.setNumber(i + 1, row, *alpha.elementAddress(i, j), johansenCoefficientFormat);
    }
    johansenRuleRow(table, row, ruleEnd);
    ++row;
}

// Writes one section for each rank from 1 to n - 1. Every turn sets cointegratingCount to its rank
// and has the normalized members estimated again, so a section must be written before the next
// rank overwrites them.
bool Johansen::writeNormalizedRelations(DenseTable &table, int &row, const Design &design,
                                        const Matrix &statistics, int n, int ruleEnd)
{
    const int k = endogenousCount;
    const int s = augmentedCount;
    const int kept = cointegratingCount;
    for (int r = 1; r < n; ++r) {
        cointegratingCount = r;
        double logLikelihood = 0.0;
        if (!estimateNormalizedRelations(r, logLikelihood))
            return false;
        table.setText(
            0, row, vstring(std::string_view(std::to_string(r) + " Cointegrating Equation(s): ")));
        table.setText(2, row, "Log likelihood");
        // The log likelihood shown comes from the rank statistics, where rank r sits in row k - r:
        // with k = 3 and r = 1 that is row 2. The value returned by the estimation is not used for
        // the table.
        table.setNumber(3, row, *statistics.elementAddress(2, k - r), johansenCoefficientFormat);
        ++row;
        johansenRuleRow(table, row, ruleEnd);
        table.setText(0, row++, "Normalized cointegrating coefficients (std.err. in parentheses)");
        johansenHeadingRow(table, row, design.levelNames);
        for (int m = 0; m < r; ++m) {
            for (int h = 0; h < s; ++h)
                table.setNumber(h, row, *normalizedBeta.elementAddress(m, h),
                                johansenCoefficientFormat);
            ++row;
            // Standard errors start at column r, since the first r coefficients are fixed by the
            // normalization and have none. With r = 2 and s = 4 only columns 2 and 3 get one.
            for (int h = r; h < s; ++h)
                table.setNumberWithFlags(h, row, *normalizedBetaStdErrors.elementAddress(m, h),
                                         johansenStdErrorFormat,
                                         johansenParentheses | johansenCentred);
            ++row;
        }
        ++row;
        table.setText(0, row++, "Adjustment coefficients (std.err. in parentheses)");
        for (int l = 0; l < n; ++l) {
            table.setText(
                0, row,
                vstring(std::string_view("D(" + asciiUpperCopy(design.endogenousNames[l]) + ")")));
            for (int m = 0; m < r; ++m)
                table.setNumber(m + 1, row, *normalizedAlpha.elementAddress(m, l),
                                johansenCoefficientFormat);
            ++row;
            for (int m = 0; m < r; ++m)
                table.setNumberWithFlags(m + 1, row, *normalizedAlphaStdErrors.elementAddress(m, l),
                                         johansenStdErrorFormat,
                                         johansenParentheses | johansenCentred);
            ++row;
        }
        johansenRuleRow(table, row, ruleEnd);
        ++row;
    }
    // Puts back the rank the test had before the loop used the member as its working value.
    cointegratingCount = kept;
    return true;
}

namespace {

// The restricted estimates of one tested rank.
struct RestrictedRank {
    int rank = 0;
    RestrictedOutcome outcome;
    double logLikelihood = 0.0;
    // Copies of the normalized members of Johansen. They are needed because the next rank's
    // estimation writes into the same members, while the sections are written only after all ranks
    // are done.
    Matrix beta, betaErrors, alpha, alphaErrors;
};

// A copy of a matrix into the target (resized).
void copyRestrictedMatrix(const Matrix &source, Matrix &target)
{
    target.resize(source.columnCount(), source.rowCount(), 0.0, false);
    // The error state is checked before each column, so nothing is copied if the resize above has
    // raised an error.
    for (int col = 0; col < source.columnCount() && !errorPending(); ++col)
        for (int row = 0; row < source.rowCount(); ++row)
            *target.elementAddress(col, row) = *source.elementAddress(col, row);
}

// "Convergence achieved after n iterations." or "Maximum iterations (n) reached.".
std::string convergenceSentence(const RestrictedOutcome &outcome)
{
    if (outcome.converged)
        return "Convergence achieved after " + std::to_string(outcome.iterations) + " iterations.";
    return "Maximum iterations (" + std::to_string(outcome.iterations) + ") reached.";
}

// The LR test rows of the tested ranks, with their notes.
void writeRestrictionTests(DenseTable &table, int &row, const std::vector<RestrictedRank> &ranks,
                           Matrix *saved, int ruleEnd)
{
    table.setText(0, row++, "Tests of cointegration restrictions:");
    johansenRuleRow(table, row, ruleEnd);
    const char *first[] = {"Hypothesized", "Restricted", "LR", "Degrees of"};
    for (int col = 0; col < 4; ++col)
        table.setTextWithFlags(col, row, first[col], johansenCentred);
    ++row;
    const char *second[] = {"No. of CE(s)", "Log-likehood", "Statistic", "Freedom", "Probability"};
    for (int col = 0; col < 5; ++col)
        table.setTextWithFlags(col, row, second[col], johansenCentred);
    ++row;
    johansenRuleRow(table, row, ruleEnd);
    // The whole column is cleared first and then filled for the tested ranks only. Ranks below the
    // first tested one, and full rank, therefore end up as NA and do not keep their unrestricted
    // values.
    if (saved)
        for (int i = 0; i < saved->rowCount(); ++i)
            *saved->elementAddress(3, i) = naValue;
    bool notConverged = false, notBinding = false;
    for (const RestrictedRank &tested : ranks) {
        const RestrictedOutcome &outcome = tested.outcome;
        table.setTextWithFlags(0, row, vstring(std::string_view(std::to_string(tested.rank))),
                               johansenCentred);
        // The degrees of freedom are tested before convergence, so a restriction that does not
        // bind shows NA even if its iteration stopped early. Stars are left for binding
        // restrictions that did not converge.
        if (outcome.degreesOfFreedom < 1) {
            notBinding = true;
            for (int col = 2; col <= 4; ++col)
                table.setNumber(col, row, naValue, johansenCoefficientFormat);
        } else if (outcome.converged) {
            table.setNumber(2, row, outcome.lrStatistic, johansenCoefficientFormat);
            table.setTextWithFlags(
                3, row, vstring(std::string_view(std::to_string(outcome.degreesOfFreedom))),
                johansenCentred);
            // The p-value is the chi-square probability of the LR statistic with the degrees of
            // freedom from the column before it.
            table.setNumber(4, row,
                            chiSquareProbability(outcome.lrStatistic, outcome.degreesOfFreedom),
                            johansenProbabilityFormat);
        } else {
            notConverged = true;
            for (int col = 2; col <= 4; ++col)
                table.setTextWithFlags(col, row, "*", johansenCentred);
        }
        // The log likelihood is shown and saved for every tested rank, also where the statistic
        // beside it is NA or a star.
        table.setNumber(1, row, tested.logLikelihood, johansenCoefficientFormat);
        // In the saved matrix the row number is the rank itself, so rank 2 goes to row 2.
        if (saved && tested.rank < saved->rowCount())
            *saved->elementAddress(3, tested.rank) = tested.logLikelihood;
        ++row;
    }
    johansenRuleRow(table, row, ruleEnd);
    // Each note is added only if its mark was used in the rows above.
    if (notConverged)
        table.setText(0, row++, "*  indicates convergence not achieved.");
    if (notBinding)
        table.setText(0, row++, "NA indicates restriction not binding.");
    ++row;
}

// The restricted relations and adjustments of one tested rank.
void writeRestrictedRank(DenseTable &table, int &row, const RestrictedRank &tested,
                         const JohansenDesign &design, int ruleEnd)
{
    const int r = tested.rank;
    // The sizes are read from the copied matrices, whose rows are the coefficients of a relation
    // in beta and the equations in alpha.
    const int s = tested.beta.rowCount();
    const int k = tested.alpha.rowCount();
    table.setText(0, row,
                  vstring(std::string_view(std::to_string(r) + " Cointegrating Equation(s): ")));
    table.setText(2, row, vstring(std::string_view(convergenceSentence(tested.outcome))));
    ++row;
    johansenRuleRow(table, row, ruleEnd);
    table.setText(0, row++,
                  tested.outcome.identified
                      ? "Restricted cointegrating coefficients (std.err. in parentheses)"
                      : "Restricted cointegrating coefficients (not all coefficients are "
                        "identified)");
    johansenHeadingRow(table, row, design.levelNames);
    for (int m = 0; m < r; ++m) {
        for (int h = 0; h < s; ++h)
            table.setNumber(h, row, *tested.beta.elementAddress(m, h), johansenCoefficientFormat);
        ++row;
        // Without identification the standard errors are left out and each relation takes one line
        // instead of two; the heading above has already said why.
        if (!tested.outcome.identified)
            continue;
        // Unlike the normalized sections, this starts at column 0: the restrictions need not fix
        // the first r coefficients, so any of them can have a standard error.
        for (int h = 0; h < s; ++h)
            table.setNumberWithFlags(h, row, *tested.betaErrors.elementAddress(m, h),
                                     johansenStdErrorFormat, johansenParentheses | johansenCentred);
        ++row;
    }
    ++row;
    table.setText(0, row++, "Adjustment coefficients (std.err. in parentheses)");
    for (int j = 0; j < k; ++j) {
        table.setText(
            0, row,
            vstring(std::string_view("D(" + asciiUpperCopy(design.endogenousNames[j]) + ")")));
        for (int m = 0; m < r; ++m)
            table.setNumber(m + 1, row, *tested.alpha.elementAddress(m, j),
                            johansenCoefficientFormat);
        ++row;
        for (int m = 0; m < r; ++m)
            table.setNumberWithFlags(m + 1, row, *tested.alphaErrors.elementAddress(m, j),
                                     johansenStdErrorFormat, johansenParentheses | johansenCentred);
        ++row;
    }
    johansenRuleRow(table, row, ruleEnd);
    ++row;
}

} // namespace

// Estimates every rank first and writes afterwards, because the table of LR tests stands above the
// sections of the single ranks. The three restriction matrices are extended in place, so the
// caller's copies are changed on return.
bool Johansen::writeRestrictedResults(DenseTable &table, int &row, const Design &design,
                                      Matrix &betaBasis, Matrix &betaOffset, Matrix &alphaBasis,
                                      TextObject *text, Matrix *saved, int ruleEnd)
{
    const int k = endogenousCount;
    const int s = augmentedCount;
    // 1. The restriction lines as typed.
    ++row;
    if (text) {
        ++row;
        table.setText(0, row++, "Restrictions: ");
        johansenRuleRow(table, row, ruleEnd);
        // Blank lines are passed over, and the others are shown as typed, since the trimmed form
        // is used only for the test.
        for (std::optional<vstring> line = text->firstLine(everyLine); line && !errorPending();
             line = text->readLine(everyLine, 0))
            if (!line->trimmed().isEmpty())
                table.setTextWithFlags(0, row++, *line, 0);
        johansenRuleRow(table, row, ruleEnd);
        ++row;
    }
    // 2.-3. Every rank from the relations the restrictions name, one free relation added per
    // rank beyond them.
    const int d = std::max(1, betaOffset.rowCount() / s);
    std::vector<RestrictedRank> ranks;
    for (int r = d; r < k; ++r) {
        // The first rank uses the matrices as parsed, and each later one adds a single free
        // relation to what is already there. With d = 1 and k = 4, rank 3 is reached after two
        // such additions.
        if (r > d)
            extendRestrictions(betaBasis, betaOffset, alphaBasis, 1);
        RestrictedRank tested;
        tested.rank = r;
        (void)estimateRestrictedRelations(r, betaBasis, betaOffset, alphaBasis, maxIterations,
                                          convergence, tested.outcome);
        // The return value above is dropped on purpose: a rank that did not converge is still
        // reported through tested.outcome, and only a pending error ends the section.
        if (errorPending())
            return false;
        tested.logLikelihood = restrictedLogLikelihood(tested.outcome.logDet);
        // These copies must be taken before the next turn, which estimates into the same four
        // members.
        copyRestrictedMatrix(normalizedBeta, tested.beta);
        copyRestrictedMatrix(normalizedBetaStdErrors, tested.betaErrors);
        copyRestrictedMatrix(normalizedAlpha, tested.alpha);
        copyRestrictedMatrix(normalizedAlphaStdErrors, tested.alphaErrors);
        ranks.push_back(std::move(tested));
    }
    // 4.-7. The LR tests.
    writeRestrictionTests(table, row, ranks, saved, ruleEnd);
    // 8. The restricted relations of each rank.
    for (const RestrictedRank &tested : ranks)
        writeRestrictedRank(table, row, tested, design, ruleEnd);
    return !errorPending();
}

namespace {

// Stores the SAVE matrix under the name: an existing matrix of that name takes the values, a
// new one is added to the workfile. False with the naming error pending.
bool storeJohansenSaveMatrix(const std::string &name, const Matrix &values)
{
    workfile *wf = currentWorkfile();
    if (wf == nullptr) {
        setErrorWithText(errNotAvailable, vstring("SAVE= without a workfile"), vstring());
        return false;
    }
    const vstring upperName(std::string_view(asciiUpperCopy(name)));
    // An existing object is reused only if it is a Matrix with the same type code. Anything else
    // under that name goes on to the second half, where naming or adding the new matrix can fail.
    if (auto *existing = dynamic_cast<Matrix *>(wf->findObject(upperName, 0, false));
        existing && existing->typeCode() == values.typeCode()) {
        // The existing object is resized and filled in place, so it remains the same object in the
        // workfile even if the number of series has changed.
        existing->resize(values.columnCount(), values.rowCount(), 0.0, false);
        for (int col = 0; col < values.columnCount() && !errorPending(); ++col)
            for (int row = 0; row < values.rowCount(); ++row)
                *existing->elementAddress(col, row) = *values.elementAddress(col, row);
        return !errorPending();
    }
    auto made = std::make_unique<Matrix>(values.columnCount(), values.rowCount());
    for (int col = 0; col < values.columnCount(); ++col)
        for (int row = 0; row < values.rowCount(); ++row)
            *made->elementAddress(col, row) = *values.elementAddress(col, row);
    // The name must be set before the matrix is added. If either step fails, the unique_ptr still
    // owns the matrix and frees it on return.
    if (made->setName(upperName, true) != 0 || errorPending() || !wf->addObject(made.get()))
        return false;
    // From here on the workfile holds the object, and giving it up keeps the unique_ptr from
    // deleting it a second time.
    made.release();
    return true;
}

} // namespace

// Runs the whole test and lays out its table: data, eigenvalues, rank statistics, the optional
// saved matrix, both rank tests, and then either the restricted or the unrestricted sections. The
// caller owns the returned table; null means the data, the eigenvalue step or the first save did
// not succeed.
DenseTable *Johansen::makeOutput(VAR &var, int n, JohansenRestrictionForms *restrictions)
{
    Design design;
    if (!prepareData(var, design) ||
        !computeEigenvalues(design.dependent, design.levels, design.shortRun, design.lagCount))
        return nullptr;
    const int k = endogenousCount;
    // No more relation rows than the test has series (a group's members counted before they
    // were expanded may be more).
    n = std::min(n, k);
    Matrix statistics;
    computeRankStatistics(statistics);
    // One row per rank from 0 to k, with the columns eigenvalue, maximum eigenvalue statistic,
    // trace statistic and log likelihood. The last row has only a log likelihood, and its other
    // cells keep the NA they start with.
    Matrix saved(4, k + 1, 0, 0, naValue);
    if (!saveName.empty()) {
        for (int i = 0; i <= k; ++i) {
            // Turns the statistics into rank order. With k = 3, row 0 takes eigenvalue 0, the
            // statistics of row 2 and the log likelihood of row 3, and row 3 takes the log
            // likelihood of row 0.
            if (i < k) {
                *saved.elementAddress(0, i) = *eigenvalues.elementAddress(0, i);
                *saved.elementAddress(1, i) = *statistics.elementAddress(0, k - 1 - i);
                *saved.elementAddress(2, i) = *statistics.elementAddress(1, k - 1 - i);
            }
            *saved.elementAddress(3, i) = *statistics.elementAddress(2, k - i);
        }
        // Saving comes before the table is built, so a name that cannot be stored ends the test
        // without a view.
        if (!storeJohansenSaveMatrix(saveName, saved))
            return nullptr;
    }
    const int levelCount = design.levels.columnCount();
    // Rows are reserved generously up front. With k = 3 it is 16 + 30 + 44 + 8 = 98, and
    // restrictions add 22 * 3 + 30 = 96 more. What is not used is hidden at the end.
    const int rows =
        4 * (k + 1) + 30 + (k - 1) * (4 * k + 10) + 8 + (restrictions ? (4 * k + 10) * k + 30 : 0);
    // The width must hold the level columns and also a label plus n adjustment coefficients, and
    // it is never less than 6.
    auto table = std::make_unique<DenseTable>(std::max(6, std::max(levelCount, n + 1)), rows,
                                              johansenColumnWidth, false);
    table->setTitle("Johansen Cointegration Test");
    int row = 0;
    // prepareData has already narrowed this sample, so the lines give the observations really used
    // and not the sample that was asked for.
    addDateAndSampleLines(*table, *design.estimationSample, row, false);
    table->setText(0, row++,
                   vstring(std::string_view(std::string("Trend assumption: ") +
                                            johansenTrendText(trendCase))));
    table->setText(0, row++,
                   vstring(std::string_view(
                       "Series: " + asciiUpperCopy(std::string(var.endogenousText.view())))));
    if (!exogenousText.empty()) {
        table->setText(
            0, row++,
            vstring(std::string_view("Exogenous series: " + asciiUpperCopy(exogenousText))));
        table->setText(0, row++, "Warning: Critical values assume no exogenous series");
    }
    if (k > johansenTableTrends)
        table->setText(0, row++,
                       "Warning: Critical values not available for more than 11 endogenous series");
    table->setText(0, row++,
                   vstring(std::string_view("Lags interval (in first differences): " +
                                            johansenLagPairsText(lagText))));
    ++row;
    table->setText(0, row++, "Unrestricted Cointegration Rank Test");
    writeRankTest(*table, row, statistics, 1);
    ++row;
    writeRankTest(*table, row, statistics, 0);
    // The rules reach at least column 4, the last column of the rank tests, and go further only
    // when n is larger.
    const int ruleEnd = std::max(n, 4);
    if (restrictions) {
        // The restricted log likelihoods replace the SAVE matrix's fourth column.
        const bool written = writeRestrictedResults(*table, row, design, restrictions->betaBasis,
                                                    restrictions->betaOffset,
                                                    restrictions->alphaBasis, restrictions->text,
                                                    saveName.empty() ? nullptr : &saved, ruleEnd);
        // The matrix is stored a second time, now with the restricted log likelihoods. A failure
        // here does not discard the finished table, but the pending error makes
        // finishCointegrationTest leave the kept settings alone.
        if (written && !saveName.empty())
            (void)storeJohansenSaveMatrix(saveName, saved);
    } else {
        writeUnrestrictedCoefficients(*table, row, design, ruleEnd);
        // The relation sections run over the ranks 1 to n - 1, so n of 0 or 1 has nothing to show.
        // A VAR that has not been estimated arrives here with 0.
        if (n > 1)
            (void)writeNormalizedRelations(*table, row, design, statistics, n, ruleEnd);
    }
    table->hideRowsFrom(row);
    return table.release();
}

// The test with its settings gathered: the summary, or the table and the
// settings kept by a VAR that is not a VEC.
static viewObject *finishCointegrationTest(VAR &var, Johansen &test, const series_list *group);

// Gathers the settings in layers, each replacing the one before: the VAR's own fields, the
// settings kept from its last test, the options of the command, and a dialog if the options gave
// no trend case. Null with no error pending can mean that a dialog was cancelled.
viewObject *makeCointegrationTest(VAR &var, const vstring &arguments,
                                  std::span<const vstring> options, int allowRestrictions,
                                  bool *dialogShown, const series_list *group)
{
    if (errorPending())
        return nullptr;
    Johansen test(var.trendCase);
    test.allowRestrictions = allowRestrictions;
    test.exogenousText = std::string(var.exogenousText.view());
    test.lagText = std::string(var.lagText.view());
    test.cointegratingCount = var.cointCount;
    if (var.johansenSpec) {
        test.loadSpecification(*var.johansenSpec);
        // The kept settings may name other exogenous series than the VAR has now, so the VAR's
        // current text is taken again after loading.
        test.exogenousText = asciiUpperCopy(std::string(var.exogenousText.view()));
    }
    // Cleared after the kept settings are loaded, so a matrix is saved only if this call asks for
    // it.
    test.saveName.clear();
    // The lags handed to the option parser for use when the command names none: those of the VAR,
    // or the pair "1 1".
    const std::string fallback =
        var.lagText.isEmpty() ? std::string("1 1") : std::string(var.lagText.view());
    int given = 0;
    // Without options the arguments still carry the lags and "@" series the dialog starts from.
    if ((!options.empty() && !options[0].isEmpty()) || !arguments.isEmpty())
        given = test.parseOptions(arguments, options, fallback);
    if (given == 0) {
        const ProgramState &state = programState();
        // A dialog is possible only for a command typed interactively with dialogs allowed. A
        // running program gets the error instead, so it does not stop and wait for an answer.
        if (state.programRunning || !state.commandInProgress || !shouldShowDialog()) {
            setErrorWithText(errMessageInSubject,
                             vstring("COINT command requires trend specification option."),
                             vstring());
            return nullptr;
        }
        // Set before the dialog opens, so the caller learns of it even if the user cancels.
        if (dialogShown)
            *dialogShown = true;
        if (!group) {
            // A VAR's own test asks its property sheet, the restrictions page
            // with it when restrictions are allowed.
            CointTestTransfer record;
            test.fillDialogRecord(record, var.cointRestrictionText.get());
            // The result 1 means accepted. The record is then read back into the test and, for the
            // restrictions, into the VAR's own text, so an accepted restriction stays with the
            // VAR.
            if (runCointTestPropertySheet(nullptr, record, allowRestrictions, var) != 1 ||
                !test.readDialogRecord(record, var.cointRestrictionText))
                return nullptr;
            (void)test.validateSettings();
            return finishCointegrationTest(var, test, group);
        }
        std::string lags = test.lagText;
        std::string exogenous = test.exogenousText;
        if (runCointegrationDialog(var, lags, exogenous) != 1 || errorPending())
            return nullptr;
        // The group dialog hands back lags and exogenous series through the two strings, but the
        // trend case through option byte 2 of the VAR. The remainder keeps the code below 7, so 9
        // would become 2.
        test.trendCase = var.optionByte(2) % 7;
        test.lagText = lags;
        test.exogenousText = exogenous;
        (void)test.validateSettings();
    }
    return finishCointegrationTest(var, test, group);
}

// The common end of the option and dialog paths. It chooses between summary and single test,
// prepares the restrictions, and keeps the settings only after a table was made without error.
static viewObject *finishCointegrationTest(VAR &var, Johansen &test, const series_list *group)
{
    if (errorPending())
        return nullptr;
    // The summary is returned directly, so it neither looks at restrictions nor changes the
    // settings kept in the VAR.
    if (test.trendCase == 5)
        return makeJohansenSummaryTable(var, test.exogenousText, test.lagText);
    // The restriction text into its free forms before any data is read; without a text the
    // restrict switch imposes nothing and the unrestricted sections are shown.
    std::unique_ptr<JohansenRestrictionForms> restrictions;
    if (test.restrict != 0 && var.cointRestrictionText) {
        restrictions = std::make_unique<JohansenRestrictionForms>();
        // The text is only borrowed; the VAR keeps owning it and must not replace it before
        // makeOutput has printed its lines.
        restrictions->text = var.cointRestrictionText.get();
        // The restriction parser needs the number of series, but the eigenvalue step has not run
        // at this point, so the names are counted here.
        test.endogenousCount = command(var.endogenousText).countTokens();
        if (!test.parseRestrictions(restrictions->betaBasis, restrictions->betaOffset,
                                    restrictions->alphaBasis, restrictions->text))
            return nullptr;
    }
    // A group's scratch VAR is never estimated; its test shows the normalized relations of its
    // own series, as the test of a VAR over the same series does.
    const int n = group ? group->count() : (var.estimated != 0 ? var.equationCount : 0);
    DenseTable *view = test.makeOutput(var, n, restrictions.get());
    if (view == nullptr || errorPending())
        return view;
    // A VAR keeps the settings of its last test for the next one; the test's
    // numbers stay in the test's own record, never among the VAR's results.
    // A VEC's settings are those of its estimation and stay as they are.
    if (var.kind == 1)
        return view;
    // Created at the first successful test and filled again by each later one.
    if (!var.johansenSpec)
        var.johansenSpec = std::make_unique<JohansenSpec>(nullptr);
    test.storeSpecification(*var.johansenSpec);
    return view;
}

// Tests a group by way of a temporary VAR made from its member names. The settings go from the
// group's option bytes into that VAR and come back after the test, because the VAR is destroyed on
// return.
viewObject *makeGroupCointegrationTest(series_list &group, const vstring &arguments,
                                       std::span<const vstring> options)
{
    if (errorPending())
        return nullptr;
    const workfile *wf = currentWorkfile();
    // Without a workfile or a current sample the count is 0, and the default lags are chosen from
    // that.
    const int observations = wf && wf->currentSample() ? wf->currentSample()->included() : 0;
    int trendCase = johansenCaseC;
    std::string lagText;
    cointegrationDefaults(group.optionByte(2), group.optionByte(3), observations, trendCase,
                          lagText);
    VAR scratch;
    const vstring names = group.getNamesText(true, false);
    const vstring noExogenous;
    scratch.setSpecification(names, vstring(std::string_view(lagText)), 2, &noExogenous, trendCase,
                             1, nullptr);
    if (errorPending())
        return nullptr;
    // The dialog reads and writes the group's settings through the scratch VAR.
    scratch.setOptionByte(2, group.optionByte(2));
    scratch.setOptionByte(3, group.optionByte(3));
    bool dialogShown = false;
    // The 0 turns restrictions off, and passing the group makes the test use the short dialog and
    // take n from the group's member count.
    viewObject *view = makeCointegrationTest(scratch, arguments, options, 0, &dialogShown, &group);
    // Once a dialog was shown, its two bytes are copied back whatever became of the test, so the
    // choices are there the next time.
    if (dialogShown) {
        group.setOptionByte(2, scratch.optionByte(2));
        group.setOptionByte(3, scratch.optionByte(3));
    } else if (!errorPending() && scratch.johansenSpec) {
        // Settings given as options are not in the scratch VAR's bytes, so they are put into byte
        // form from the kept specification. That specification exists only if a table was made; a
        // summary leaves the group's bytes unchanged.
        int byte2 = group.optionByte(2), byte3 = group.optionByte(3);
        rememberCointegrationSettings(byte2, byte3, scratch.johansenSpec->trendCase,
                                      std::string(scratch.johansenSpec->lagText.view()));
        group.setOptionByte(2, byte2);
        group.setOptionByte(3, byte3);
    }
    return view;
}

// Registers the dialog and the builder that opens the cointegration view of a group. Until this
// has run, neither is available from here.
void installCointegrationViews()
{
    registerCointegrationDialog();
    registerViewBuilder(
        ViewClassKind::group, groupCointegration, [](const ViewRequest &request) -> viewObject * {
            // The request carries a general object; if it is not a series list, the cast gives
            // null and no view is made.
            auto *group = dynamic_cast<series_list *>(&request.object);
            if (group == nullptr)
                return nullptr;
            return makeGroupCointegrationTest(*group, request.arguments, request.options);
        });
}

} // namespace zolvin
