// descrip_stat_spec.cpp: the arguments of a whole-sample statistic call, the checks made when it
// is compiled, and its value over a sample from the series statistics.
#include "expr/descrip_stat_spec.h"

#include "core/dates/basedate.h"
#include "core/dates/sample.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/scan_cursor.h"
#include "core/text/string_tools.h"
#include "core/text/text_case.h"
#include "expr/expression_compiler_internal.h"
#include "expr/expression_sample_text.h"
#include "expr/rpn_equation.h"
#include "expr/scalar_evaluation.h"
#include "numeric/matrix/scalar.h"
#include "series/series.h"
#include "series/var_list.h"
#include "stats/index/statistics_record.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zolvin {

namespace {

// Arguments a statistic call may have.
constexpr std::size_t maxStatisticArguments = 5;

// The items of "(a, b, c)", cut at commas outside inner parentheses and
// quotes and trimmed; empty for a text that is not a group.
std::vector<std::string> splitCallArguments(std::string_view group)
{
    if (group.size() < 2 || group.front() != '(' || group.back() != ')')
        return {};
    return splitGroup(group);
}

// The text without one pair of enclosing double quotes.
vstring withoutQuotes(const std::string &text)
{
    vstring result(text);
    result.unquote();
    return vstring(result.trimmed());
}

// A temporary list holding the series an argument names: a name with an
// optional lag, or an expression made an auto series of the workfile.
std::unique_ptr<var_list> seriesOfArgument(const vstring &argument)
{
    auto list = std::make_unique<var_list>(typeSeries, 4);
    list->addSeriesByName(argument, false, true, listAppendPosition, true, 1, false, false, false,
                          false);
    if (errorPending())
        return nullptr;
    return list;
}

// Whether an argument stands for exactly one series.
bool namesOneSeries(const vstring &argument)
{
    const std::unique_ptr<var_list> list = seriesOfArgument(argument);
    if (!list)
        return false;
    if (list->count() != 1 || !dynamic_cast<series *>(list->getMember(0))) {
        setErrorCode(errBadArgument);
        return false;
    }
    return true;
}

// The observation of an @ELEM date in the current workfile's calendar; error
// 998 "DATE is out of range in @ELEM" outside the workfile.
bool elementObservation(const vstring &dateText, int lag, long long &obs)
{
    const workfile *wf = currentWorkfile();
    if (!wf || !wf->dates()) {
        setErrorCode(errNoWorkfile);
        return false;
    }
    const int at = wf->dates()->textToObs(dateText);
    if (errorPending())
        return false;
    obs = static_cast<long long>(at) + lag;
    if (obs < 0 || obs >= wf->obsCount()) {
        setErrorWithText(errMessageInSubject, vstring(),
                         dateText + vstring(" is out of range in @ELEM"));
        return false;
    }
    return true;
}

// The sample a record reads: the current workfile sample, or its own text.
std::unique_ptr<sample> recordSample(const descripStatSpec &record)
{
    const workfile *wf = currentWorkfile();
    if (!wf || !wf->currentSample()) {
        setErrorCode(errNoWorkfile);
        return nullptr;
    }
    auto smpl = std::make_unique<sample>(*wf->currentSample());
    if (!record.sampleText.isEmpty() && !smpl->parse(record.sampleText, 0))
        return nullptr;
    return smpl;
}

// The one-series statistics over the sample at the lag.
double oneSeriesStatistic(int code, const series &x, const sample *smpl, int lag)
{
    switch (code) {
    case statObs:
        return x.observationCountOverSample(smpl, lag);
    case statSum:
        return x.sumOverSample(smpl, lag);
    case statMean:
        return x.meanOverSample(smpl, lag);
    case statMin:
        return x.minimumOverSample(smpl, lag);
    case statMax:
        return x.maximumOverSample(smpl, lag);
    case statMedian:
        return x.medianOverSample(smpl, lag);
    case statVar:
        return x.varianceOverSample(smpl, lag);
    case statSumsq:
        return x.sumOfSquaresOverSample(smpl, lag);
    default: {
        StatisticsRecord record;
        x.statMomentsOf(record, smpl, lag, false);
        return errorPending() ? naValue : record.standardDeviation;
    }
    }
}

// CROSS: the sum of x(t) y(t), each at its lag, over the included
// observations where neither is NA or outside its series.
double crossProduct(const series &x, int xLag, const series &y, int yLag, const sample &smpl)
{
    double sum = 0.0;
    const double *xs = x.storage();
    const double *ys = y.storage();
    for (int obs = std::max(smpl.first(), 0); obs <= smpl.last(); ++obs) {
        if (!smpl.isIncluded(obs))
            continue;
        const long long at = static_cast<long long>(obs) + xLag;
        const long long bt = static_cast<long long>(obs) + yLag;
        if (at < 0 || at >= x.length() || bt < 0 || bt >= y.length())
            continue;
        if (isNA(xs[at]) || isNA(ys[bt]))
            continue;
        sum += xs[at] * ys[bt];
    }
    return sum;
}

// The quantile method of the third argument: its value minus 1, a whole
// number 0 .. 4 (603, 606, 194 "value for quantile type" otherwise).
bool quantileMethod(const vstring &text, int &method)
{
    method = 0;
    if (text.isEmpty())
        return true;
    const double value = evaluateScalarExpression(text);
    if (errorPending())
        return false;
    const double shifted = value - 1.0;
    if (isNA(shifted) || shifted < 0.0) {
        setErrorCode(errPositiveArgument);
        return false;
    }
    if (shifted != std::floor(shifted)) {
        setErrorCode(errIntegerArgument);
        return false;
    }
    if (shifted > 4.0) {
        setErrorWithText(errInvalidArgument, vstring(), vstring("value for quantile type"));
        return false;
    }
    method = static_cast<int>(shifted);
    return true;
}

// The two-series statistics and the quantile over the sample.
double otherStatistic(const descripStatSpec &record, const series &x, int lag, const sample &smpl)
{
    if (record.functionCode == statQuantile) {
        const double p = evaluateScalarExpression(record.secondArgument);
        int method = 0;
        if (errorPending() || !quantileMethod(record.thirdArgument, method))
            return naValue;
        return x.quantileOverSample(p, &smpl, lag, method);
    }
    const std::unique_ptr<var_list> other = seriesOfArgument(record.secondArgument);
    if (!other)
        return naValue;
    const auto *y =
        other->count() == 1 ? dynamic_cast<const series *>(other->getMember(0)) : nullptr;
    if (!y) {
        setErrorCode(errBadArgument);
        return naValue;
    }
    const int yLag = other->memberLag(0) + record.lagOffset;
    if (record.functionCode == statCross)
        return crossProduct(x, lag, *y, yLag, smpl);
    const std::unique_ptr<Scalar> result(
        x.covarianceWith(*y, lag, yLag, &smpl, record.functionCode == statCor));
    return result && !errorPending() ? result->value() : naValue;
}

// The sample text a statistic written without one takes: the expression
// sample text in force, else the current workfile sample's text.
vstring defaultSampleText()
{
    vstring text = expressionSampleText();
    if (text.isEmpty()) {
        const workfile *wf = currentWorkfile();
        if (wf && wf->currentSample())
            text = vstring(wf->currentSample()->text());
    }
    return vstring(text.trimmed());
}

} // namespace

bool descripStatSpec::setArguments(bool skipChecks, const RPNequation *equation, int code,
                                   const vstring &arguments, const vstring &call, int lag)
{
    functionCode = code == statInner ? statCross : code;
    lagOffset = lag;
    argumentText = arguments;
    callText = call;
    value = naValue;
    const std::vector<std::string> items = splitCallArguments(arguments.view());
    const auto item = [&items](std::size_t i) {
        return i < items.size() ? items[i] : std::string();
    };
    const bool oneSeries = functionCode >= statObs && functionCode <= statSumsq;
    firstArgument = vstring(item(0));
    std::size_t sampleAt = 2;
    if (oneSeries) {
        secondArgument = firstArgument;
        sampleAt = 1;
    } else if (functionCode == statElem) {
        secondArgument = withoutQuotes(item(1));
    } else {
        secondArgument = vstring(item(1));
    }
    if (functionCode == statQuantile) {
        thirdArgument = vstring(item(2));
        sampleAt = 3;
    }
    sampleText = withoutQuotes(item(sampleAt));
    if (skipChecks || !equation)
        return true;
    // 1. The arguments a call cannot do without.
    if (items.size() > maxStatisticArguments || firstArgument.isEmpty() ||
        secondArgument.isEmpty()) {
        setErrorCode(errSyntax);
        return false;
    }
    // 2-4. One series in each series argument; @ELEM's date inside the workfile.
    if (!namesOneSeries(firstArgument))
        return false;
    if (functionCode == statElem) {
        const std::unique_ptr<var_list> list = seriesOfArgument(firstArgument);
        long long obs = 0;
        if (!list || !elementObservation(secondArgument, list->memberLag(0) + lagOffset, obs))
            return false;
    }
    if ((functionCode == statCov || functionCode == statCor || functionCode == statCross) &&
        !namesOneSeries(secondArgument))
        return false;
    // 6. A call without its sample names the one it was compiled under.
    rewrittenCall = vstring();
    if (functionCode == statElem || !sampleText.isEmpty())
        return true;
    sampleText = defaultSampleText();
    // A sample text holding quotes of its own cannot be quoted into the call:
    // the record keeps it, the text is not rewritten.
    if (sampleText.isEmpty() || sampleText.findChar('"') > 0 || callText.isEmpty())
        return true;
    vstring written = sampleText;
    if (written.view()[0] >= '0' && written.view()[0] <= '9')
        written.quote();
    std::string rewritten(callText.view());
    rewritten.pop_back(); // the closing parenthesis
    // @QUANTILE's sample is its fourth argument: a missing method is written as 1.
    if (functionCode == statQuantile && items.size() < 3)
        rewritten += ", 1";
    rewritten += ", ";
    rewritten += written.view();
    rewritten += ")";
    rewrittenCall = vstring(rewritten);
    return true;
}

bool evaluateStatisticRecord(descripStatSpec &record)
{
    record.value = naValue;
    if (errorPending())
        return false;
    // 1. The series and its lag.
    const std::unique_ptr<var_list> list = seriesOfArgument(record.firstArgument);
    if (!list)
        return false;
    const auto *x = list->count() == 1 ? dynamic_cast<const series *>(list->getMember(0)) : nullptr;
    if (!x) {
        setErrorCode(errBadArgument);
        return false;
    }
    const int lag = list->memberLag(0) + record.lagOffset;
    // 2. @ELEM reads one observation.
    if (record.functionCode == statElem) {
        long long obs = 0;
        if (!elementObservation(record.secondArgument, lag, obs))
            return false;
        record.value = obs < x->length() ? x->storage()[obs] : naValue;
        return true;
    }
    // 3. The sample.
    const std::unique_ptr<sample> smpl = recordSample(record);
    if (!smpl)
        return false;
    // 4-7. The statistic; the series routines leave out NA values themselves.
    const double value = record.functionCode <= statSumsq
                             ? oneSeriesStatistic(record.functionCode, *x, smpl.get(), lag)
                             : otherStatistic(record, *x, lag, *smpl);
    if (errorPending())
        return false;
    record.value = isNA(value) ? naValue : value;
    return true;
}

namespace {

// The call at text[at] ("@NAME(...)"): its end (one past the closing
// parenthesis) and its compact form (upper case and no blanks outside
// quotes); false when no statistic call begins there.
bool statisticCallAt(std::string_view text, std::size_t at, std::size_t &end, std::string &call)
{
    std::size_t word = at + 1;
    while (word < text.size() && std::isalpha(static_cast<unsigned char>(text[word])))
        ++word;
    std::size_t open = word;
    while (open < text.size() && static_cast<unsigned char>(text[open]) <= ' ')
        ++open;
    if (word == at + 1)
        return false;
    const std::size_t close = groupEnd(text, open);
    if (close == std::string_view::npos)
        return false;
    std::string group = withoutBlanksOutsideQuotes(text.substr(open, close - open), isBlankChar);
    mapOutsideQuotes(group, asciiUpper);
    call = "@";
    for (std::size_t k = at + 1; k < word; ++k)
        call += asciiUpper(text[k]);
    call += group;
    end = close;
    return true;
}

} // namespace

bool RPNequation::evaluateStatistics()
{
    for (const std::unique_ptr<descripStatSpec> &record : statistics_)
        if (!evaluateStatisticRecord(*record))
            return false;
    return !errorPending();
}

bool RPNequation::compileWithSubstitutions(vstring &text, int flags, const vstring &sampleText)
{
    bool compiled = false;
    {
        const ExpressionSampleTextScope scope(sampleText);
        compiled = compile(text, flags);
    }
    if (!compiled)
        return false;
    // Each call written without its sample is replaced by the call naming it.
    const std::string_view source = text.view();
    std::string rewritten;
    ScanCursor scan(source);
    while (!scan.atEnd()) {
        const char c = scan.current();
        std::size_t end = 0;
        std::string call;
        if (!scan.quoted() && c == '@' && statisticCallAt(source, scan.position(), end, call)) {
            const auto match =
                std::find_if(statistics_.begin(), statistics_.end(), [&call](const auto &record) {
                    return !record->rewrittenCall.isEmpty() && record->callText.view() == call;
                });
            if (match != statistics_.end()) {
                rewritten += (*match)->rewrittenCall.view();
                scan.advanceTo(end);
                continue;
            }
        }
        rewritten += c;
        scan.advance();
    }
    text = vstring(rewritten);
    return true;
}

} // namespace zolvin
