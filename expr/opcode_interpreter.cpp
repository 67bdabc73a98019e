// opcode_interpreter.cpp: the interpreter of bound equations, one observation at a time
// (`evaluateRpnAt`) and strip by strip over a range of observations.
#include "expr/rpn_equation.h"

#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/objects/worker_pool.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "expr/arma_terms_hook.h"
#include "expr/descrip_stat_spec.h"
#include "expr/opcode_kernels_internal.h"
#include "expr/strip_kernels_internal.h"
#include "numeric/dist/discrete_distributions.h"
#include "numeric/dist/distributions.h"
#include "numeric/misc/elementary_functions.h"
#include "numeric/misc/random.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace zolvin {

namespace {

// Days from 1970-01-01 to a Gregorian date (proleptic calendar).
long long daysFromCivil(long long year, int month, int day)
{
    year -= month <= 2 ? 1 : 0;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yearOfEra = year - era * 400;
    const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// A field of the date of observation obs + offset: 0 year, 1 period or month,
// 2 day; NA when that observation lies beyond the 32-bit observation numbers.
double dateFieldAt(basedate &dates, int obs, int offset, int field)
{
    const long long at = static_cast<long long>(obs) + offset;
    if (at < INT_MIN || at > INT_MAX)
        return naValue;
    return dates.obsToDate(static_cast<int>(at))[field];
}

// The value of a date instruction (18-22) at an observation.
double dateValue(basedate &dates, int op, int obs, int offset)
{
    switch (op) {
    case opYear:
        return dateFieldAt(dates, obs, offset, 0);
    case opQuarter: {
        const double period = dateFieldAt(dates, obs, offset, 1);
        if (dates.frequency == freqQuarterly || isNA(period))
            return period;
        return static_cast<double>((static_cast<int>(period) - 1) / 3 + 1);
    }
    case opMonth:
        return dateFieldAt(dates, obs, offset, 1);
    case opDay:
        return dateFieldAt(dates, obs, offset, 2);
    default: {
        // Monday 1 .. Sunday 7 of the observation's calendar date.
        const long long at = static_cast<long long>(obs) + offset;
        if (at < INT_MIN || at > INT_MAX)
            return naValue;
        const std::int32_t *date = dates.obsToDate(static_cast<int>(at));
        const long long days = daysFromCivil(date[0], date[1], date[2]);
        return static_cast<double>(((days % 7 + 7 + 3) % 7) + 1);
    }
    }
}

// The season dummy: 1 when the period of observation obs + shift is the season.
double seasonValue(basedate &dates, int obs, int shift, int season)
{
    const double period = dateFieldAt(dates, obs, shift, 1);
    if (isNA(period))
        return naValue;
    return period == season ? 1.0 : 0.0;
}

// A series reference at an observation: NA outside the series.
inline double seriesValue(const SeriesBinding &binding, int obs)
{
    const long long at = static_cast<long long>(obs) + binding.lag;
    if (at < 0 || at >= binding.length)
        return naValue;
    return binding.data[at];
}

// A draw of the generators of the zero-argument random opcodes.
double drawOperand(int op)
{
    switch (op) {
    case opUniform:
        return uniformDraw();
    case opNormal:
        return drawStandardNormal();
    case opExtremeDraw:
        return drawExtremeValue();
    case opLogisticDraw:
        return drawLogistic();
    case opLaplaceDraw:
        return drawLaplace();
    default:
        assert(false && "an opcode that is no draw without parameters");
        return naValue;
    }
}

// A draw of the random functions with one or two parameters.
double drawFunction(int op, double a, double b)
{
    switch (op) {
    case opDrawT:
        return drawT(a);
    case opDrawExponential:
        return drawExponential(a);
    case opDrawPoisson:
        return drawPoisson(a);
    case opDrawChiSquare:
        return drawChiSquare(a);
    case opDrawGed:
        return drawGed(a);
    case opDrawF:
        return drawF(a, b);
    case opDrawBeta:
        return drawBeta(a, b);
    case opDrawGamma:
        return drawGamma(a, b);
    case opDrawWeibull:
        return drawWeibull(a, b);
    case opDrawBinomial:
        return drawBinomial(a, b);
    case opDrawNegativeBinomial:
        return drawNegativeBinomial(a, b);
    case opDrawLognormal:
        return drawLognormal(a, b);
    case opDrawCauchy:
        return drawCauchy(a, b);
    case opDrawPareto:
        return drawPareto(a, b);
    case opDrawUniform:
        return drawUniform(a, b);
    default:
        assert(false && "an opcode that is no draw with parameters");
        return naValue;
    }
}

// The add factor an instruction 77-80 applies at an observation.
double addFactorTerm(const ModelEquationContext &context, int op, int obs)
{
    const int kind = context.addFactorKind();
    if (op == opAddFactorPlus || op == opAddFactorMinus)
        return (kind == 1 ? context.addFactorAt(obs) : 0.0) + context.equationShift();
    return kind == 2 ? context.addFactorAt(obs) : 0.0;
}

// Takes the pending error into a record and drops it, the command context kept;
// false when it is a user break or out of memory, which stays pending unrecorded.
bool takePendingError(int obs, std::vector<ObservationError> &errors)
{
    ObservationError met{obs, errorCode(), errorSubject(), errorDetail()};
    if (!dropRecoverableError())
        return false;
    errors.push_back(std::move(met));
    return true;
}

} // namespace

double evaluateRpnAt(RPNequation &equation, int obs)
{
    if (errorPending())
        return naValue;
    double *stack = equation.stack_.data();
    int top = 0;
    stack[0] = 0.0;
    int error = 0;
    const Instruction *in = equation.code_.data();
    for (;; ++in) {
        const int op = in->opcode;
        switch (op) {
        case opEnd:
            break;
        case opSeries:
            stack[++top] = seriesValue(equation.seriesData_[in->operand], obs);
            continue;
        case opConstant:
            stack[++top] = in->constant;
            continue;
        case opCoefficient:
            stack[++top] = *equation.coefficientData_[in->operand];
            continue;
        case opOwnCoefficient:
            stack[++top] = in->operand < equation.ownCoefficientCount_
                               ? equation.ownCoefficientData_[in->operand]
                               : naValue;
            continue;
        case opSubexpression:
            stack[++top] = equation.slots_[in->operand];
            continue;
        case opStatistic:
            stack[++top] = equation.statistics_[in->operand]->value;
            continue;
        case opArma:
            // The bracketed ARMA part adds its prepared disturbance forecast (0
            // when none was prepared: the estimators apply its terms themselves).
            stack[++top] = equation.armaTerms_ ? equation.armaTerms_->forecastValueAt(obs) : 0.0;
            continue;
        case opStore:
            equation.slots_[in->operand] = stack[top--];
            continue;
        case opTrend:
            stack[++top] = static_cast<double>(static_cast<long long>(obs) + in->operand);
            continue;
        case opSeason:
            stack[++top] = seasonValue(equation.dates_, obs, in->shift, in->operand);
            continue;
        case opYear:
        case opQuarter:
        case opMonth:
        case opDay:
        case opWeekday:
            stack[++top] = dateValue(equation.dates_, op, obs, in->operand);
            continue;
        case opUniform:
        case opNormal:
        case opExtremeDraw:
        case opLogisticDraw:
        case opLaplaceDraw:
            if (equation.drawFlag_)
                equation.lastDraw_ = drawOperand(op);
            stack[++top] = equation.lastDraw_;
            continue;
        case opAddFactorPlus:
        case opAddFactorMinus:
        case opTargetFactorPlus:
        case opTargetFactorMinus:
            if (equation.addFactorSwitch_ && equation.modelContext_) {
                const double term = addFactorTerm(*equation.modelContext_, op, obs);
                stack[top] = op == opAddFactorPlus || op == opTargetFactorPlus ? stack[top] + term
                                                                               : stack[top] - term;
            }
            continue;
        case opAdd:
            stack[top - 1] = stack[top - 1] + stack[top];
            --top;
            continue;
        case opSubtract:
            stack[top - 1] = stack[top - 1] - stack[top];
            --top;
            continue;
        case opMultiply:
            stack[top - 1] = stack[top - 1] * stack[top];
            --top;
            continue;
        case opDivide:
            stack[top - 1] = kernels::divide(stack[top - 1], stack[top], error);
            --top;
            break;
        case opPower:
            stack[top - 1] = kernels::power(stack[top - 1], stack[top], error);
            --top;
            break;
        case opNegate:
            stack[top] = -stack[top];
            continue;
        case opLog:
            stack[top] = kernels::logOf(stack[top], error);
            break;
        case opAbs:
            stack[top] = std::fabs(stack[top]);
            continue;
        case opExp:
            stack[top] = kernels::exponential(stack[top], error);
            break;
        default:
            break;
        }
        if (op == opEnd)
            break;
        if (error) {
            kernels::raiseKernelError(error);
            return naValue;
        }
        if (op == opDivide || op == opPower || op == opLog || op == opExp)
            continue;
        if (kernels::isRandomOpcode(op)) {
            const int arguments = kernels::argumentCount(op);
            if (equation.drawFlag_) {
                const double a = stack[top - arguments + 1];
                const double b = arguments > 1 ? stack[top] : 0.0;
                equation.lastDraw_ = drawFunction(op, a, b);
            }
            top -= arguments - 1;
            stack[top] = equation.lastDraw_;
        } else {
            switch (kernels::argumentCount(op)) {
            case 1:
                stack[top] = kernels::unary(op, stack[top], error);
                break;
            case 2:
                stack[top - 1] = kernels::binary(op, stack[top - 1], stack[top], error);
                --top;
                break;
            case 3:
                stack[top - 2] =
                    kernels::ternary(op, stack[top - 2], stack[top - 1], stack[top], error);
                top -= 2;
                break;
            case 4:
                stack[top - 3] = kernels::quaternary(op, stack[top - 3], stack[top - 2],
                                                     stack[top - 1], stack[top], error);
                top -= 3;
                break;
            default:
                error = errInternal;
                break;
            }
        }
        if (error) {
            kernels::raiseKernelError(error);
            return naValue;
        }
        if (errorPending())
            return naValue;
    }
    return kernels::finalValue(stack[top]);
}

// Runs each instruction over a strip of observations. An entry of the strip
// stack is either a strip of values, read where they lie (a series' storage, a
// subexpression slot or the entry's own buffer), or one constant for every
// observation of the strip. Operators read their operands in place and write
// into the buffer of the entry that receives the result, so series and
// constant operands are never copied. A result that a routine had to write
// apart from its operand (the scratch strip) takes the place of the entry's
// buffer: the two swap roles instead of copying. The buffers come from the
// caller, one set per evaluator (the equation's own, sized at bind time, or a
// worker's). Only for equations whose evaluation order cannot matter.
class StripEvaluator {
public:
    // stackBuffers holds `entries` strips, slotBuffers one strip per
    // subexpression slot, scratch one strip.
    StripEvaluator(RPNequation &equation, std::vector<ObservationError> &errors,
                   double *stackBuffers, int entries, double *slotBuffers, double *scratch)
        : equation_(equation), errors_(errors), slots_(slotBuffers), scratch_(scratch)
    {
        for (int k = 0; k < entries && k < valueStackSize + 2; ++k)
            own_[k] = stackBuffers + static_cast<std::size_t>(k) * stripLength;
    }

    // Evaluates observations start .. start + length - 1 (length at most a strip).
    void run(int start, int length, double *out)
    {
        runPiece(equation_.code_.data(), equation_.code_.data() + equation_.code_.size(), start,
                 length, out);
    }
    // The same for the instructions from .. to - 1 (or up to the end
    // instruction), a piece of code that leaves one value.
    void runPiece(const Instruction *from, const Instruction *to, int start, int length,
                  double *out);
    // With an end set, each strip first asks the processor to bring into its
    // cache the strip that begins prefetchDistance observations after it:
    // every series' values there and the result cells from out +
    // prefetchDistance, short of outEnd (the end of the run's results).
    void prefetchUpTo(const double *outEnd) { outEnd_ = outEnd; }

private:
    // One entry of the strip stack.
    struct Entry {
        const double *values = nullptr; // the strip's values; null for a constant
        double constant = 0.0;          // every observation's value when values is null
    };

    double *buffer(int entry) { return own_[entry]; }
    double *slot(int index) { return slots_ + static_cast<std::size_t>(index) * stripLength; }
    // The scratch strip, holding entry k's new values, becomes k's buffer;
    // the old buffer becomes the scratch strip.
    double *adoptScratch(int k)
    {
        std::swap(own_[k], scratch_);
        entries_[k].values = own_[k];
        return own_[k];
    }
    // Notes an error at position i of the strip unless one is noted there.
    void note(int i, int code)
    {
        if (!errorAt_[i])
            errorAt_[i] = code;
        anyError_ = true;
    }
    // After a library call at position i: a pending error is noted with its
    // texts and dropped; a user break or out of memory stays pending, unnoted.
    void takeLibraryError(int i);
    // Moves the values of entry k into its own buffer and returns it.
    double *materialise(int k, int length);
    void pushOperand(const Instruction &in, int start, int length);
    // Pushes a strip of uniform or normal draws (the last draw repeated when
    // the equation does not draw anew).
    void pushDraws(int op, int length);
    void fillOperand(const Instruction &in, int start, int length, double *target);
    void store(int index, int length);
    // Applies +, -, *, / or ^ to the two top entries; false (nothing done)
    // for any other opcode.
    bool applyArithmetic(int op, int length);
    // Both write the values of entry top_ - 1 into target, or into the
    // scratch strip that they then make its buffer.
    void divide(const Entry &left, const Entry &right, int length, double *target);
    void power(const Entry &left, const Entry &right, int length, double *target);
    // Evaluates a run of instructions beginning at in (before to) in one pass
    // where it is one of the patterns below, bit for bit what they give one at
    // a time; the number of instructions taken, 0 when none fits.
    int applyFused(const Instruction *in, const Instruction *to, int start, int length);
    // Applies negation, ABS, LOG, SQR or EXP to the top entry; false (nothing
    // done) for any other opcode.
    bool applyElementary(int op, int length);
    // The top entry's values become f(x) where x lies in low .. high,
    // checked(x, error) elsewhere, noting its errors; f and checked agree
    // inside. They are written into the scratch strip, which becomes the
    // entry's buffer.
    template <class F, class Checked>
    void mapFunction(const double *x, int length, double low, double high, F f, Checked checked);
    // The same with the library's strip routine for f: strip(x, length, values)
    // writes f at every position of values, which must not overlap x.
    // coreInside: the routine's answer true means every x lies in the domain.
    template <class Strip, class Checked>
    void mapLibraryStrip(const double *x, int length, double low, double high, double *target,
                         Strip strip, bool coreInside, Checked checked);
    void applyFunction(int op, int start, int length);
    // Whether values lie in one of the evaluator's own strips (an entry's
    // buffer, a subexpression slot or the scratch strip) rather than in a
    // series read where it lies.
    bool ownedByEvaluator(const double *values) const;
    // The values a one-argument function gave earlier in this piece for the
    // same series strip, copied into the top entry's buffer; false when there
    // are none.
    bool reuseFunctionValues(int op, const double *source, int length);
    void keepFunctionValues(int op, const double *source, const double *values, int length);
    // Writes the result strip to out with the end rule and records the errors.
    void finish(int start, int length, double *out);
    // Whether a strip of values lies wholly apart from the piece's results
    // (or is null): it may be read while the results are written.
    bool apartFrom(const double *values, int length) const
    {
        const auto from = reinterpret_cast<std::uintptr_t>(values);
        const auto results = reinterpret_cast<std::uintptr_t>(out_);
        const std::uintptr_t bytes = static_cast<std::uintptr_t>(length) * sizeof(double);
        return !values || from + bytes <= results || results + bytes <= from;
    }
    // Notes the lines to prefetch for the strip at start: every series' values
    // and the result cells prefetchDistance observations later.
    void planPrefetches(int start, double *out, int instructions);
    // Asks for the next few lines of the plan (all that are left with drain).
    void prefetchSome(bool drain);

    // A stretch of memory whose cache lines are still to be asked for.
    struct PrefetchRange {
        const char *next = nullptr; // the next line's address
        const char *end = nullptr;  // one past the stretch
        bool write = false;         // lines the strip will write
    };
    static constexpr int prefetchRangeLimit = 16;

    RPNequation &equation_;
    std::vector<ObservationError> &errors_;
    int top_ = 0;                             // the entry at the top of the stack
    Entry entries_[valueStackSize + 2];       // entries 0 .. top_; 0 is the constant 0
    double *own_[valueStackSize + 2] = {};    // each entry's buffer of one strip
    double *slots_;                           // one strip per subexpression slot
    double *scratch_;                         // one strip outside every entry
    bool anyError_ = false;                   // an error is noted in this strip
    const double *outEnd_ = nullptr;          // the results' end for prefetching; null none
    int errorAt_[stripLength] = {};           // first error code per position; 0 none
    PrefetchRange ahead_[prefetchRangeLimit]; // the strip's prefetch plan
    int aheadCount_ = 0;                      // ranges in the plan
    int aheadIndex_ = 0;                      // the range being asked for
    int perStep_ = 0;                         // lines asked for per instruction
    double *out_ = nullptr;                   // the piece's results
    bool resultInOut_ = false;                // the last step wrote the results themselves
    bool resultFinite_ = false;               // and every one of them is finite
    std::vector<ObservationError> texts_;     // library errors of this strip with their texts
    // Values of one-argument functions of series strips read in place, met
    // in this piece without an error: a line that takes @CNORM(XB) twice
    // computes it once. Series do not change while a piece runs (its results
    // are written at its end).
    static constexpr int keptFunctionLimit = 4;
    struct KeptFunction {
        int op = 0;
        const double *source = nullptr;
        int length = 0;
    };
    KeptFunction kept_[keptFunctionLimit];
    int keptCount_ = 0; // entries of kept_ in use
    int keptNext_ = 0;  // the entry replaced next once all are in use
    double keptValues_[keptFunctionLimit][stripLength];
};

namespace {

// The bounds of the finite positive doubles.
constexpr double smallestPositive = std::numeric_limits<double>::denorm_min();
constexpr double largestFinite = std::numeric_limits<double>::max();

// The value of an entry at position i of the strip.
inline double valueAt(const double *values, double constant, int i)
{
    return values ? values[i] : constant;
}

// Writes f(x) for every position into scratch and tells whether every x lies
// in low .. high (no NaN). A value outside is replaced by high before f sees
// it, so f only meets its domain. The test rides along with f in one loop
// without branches, where it costs next to nothing beside a library call.
template <class F>
bool mapWithin(const double *x, int length, double low, double high, double *scratch, F f)
{
    double outside = 0.0;
    for (int i = 0; i < length; ++i) {
        const double value = x[i];
        const bool inside = value >= low && value <= high;
        scratch[i] = f(inside ? value : high);
        outside = inside ? outside : 1.0;
    }
    return outside == 0.0;
}

} // namespace

void StripEvaluator::takeLibraryError(int i)
{
    if (!errorPending())
        return;
    ObservationError met{i, errorCode(), errorSubject(), errorDetail()};
    // A user break or out of memory stays pending: the run stops at its next pump.
    if (!dropRecoverableError())
        return;
    if (!errorAt_[i]) {
        errorAt_[i] = met.code;
        texts_.push_back(std::move(met));
    }
    anyError_ = true;
}

double *StripEvaluator::materialise(int k, int length)
{
    Entry &entry = entries_[k];
    double *own = buffer(k);
    if (!entry.values)
        std::fill(own, own + length, entry.constant);
    else if (entry.values != own)
        std::memcpy(own, entry.values, static_cast<std::size_t>(length) * sizeof(double));
    entry.values = own;
    return own;
}

void StripEvaluator::pushOperand(const Instruction &in, int start, int length)
{
    Entry &entry = entries_[++top_];
    switch (in.opcode) {
    case opSeries: {
        // A strip inside the series is read where it lies.
        const SeriesBinding &binding = equation_.seriesData_[in.operand];
        const long long from = static_cast<long long>(start) + binding.lag;
        if (from >= 0 && from + length <= binding.length) {
            entry.values = binding.data + from;
            return;
        }
        break;
    }
    case opConstant:
        entry = {nullptr, in.constant};
        return;
    case opCoefficient:
        entry = {nullptr, *equation_.coefficientData_[in.operand]};
        return;
    case opOwnCoefficient:
        entry = {nullptr, in.operand < equation_.ownCoefficientCount_
                              ? equation_.ownCoefficientData_[in.operand]
                              : naValue};
        return;
    case opStatistic:
        entry = {nullptr, equation_.statistics_[in.operand]->value};
        return;
    case opSubexpression:
        entry.values = slot(in.operand);
        return;
    default:
        break;
    }
    fillOperand(in, start, length, buffer(top_));
    entry.values = buffer(top_);
}

void StripEvaluator::pushDraws(int op, int length)
{
    Entry &entry = entries_[++top_];
    if (!equation_.drawFlag_) {
        entry = {nullptr, equation_.lastDraw_};
        return;
    }
    double *target = buffer(top_);
    if (op == opUniform)
        fillUniformDraws(target, length);
    else
        fillStandardNormals(target, length);
    equation_.lastDraw_ = target[length - 1];
    entry.values = target;
}

void StripEvaluator::fillOperand(const Instruction &in, int start, int length, double *target)
{
    switch (in.opcode) {
    case opSeries: {
        const SeriesBinding &binding = equation_.seriesData_[in.operand];
        // The part of the strip inside the series is copied; the rest reads NA.
        const long long from = static_cast<long long>(start) + binding.lag;
        long long low = std::max<long long>(0, -from);
        long long high = std::min<long long>(length, binding.length - from);
        if (high < low)
            low = high = 0;
        for (long long i = 0; i < low; ++i)
            target[i] = naValue;
        if (high > low)
            std::memcpy(target + low, binding.data + from + low,
                        static_cast<std::size_t>(high - low) * sizeof(double));
        for (long long i = std::max(high, low); i < length; ++i)
            target[i] = naValue;
        return;
    }
    case opTrend:
        for (int i = 0; i < length; ++i)
            target[i] = static_cast<double>(static_cast<long long>(start) + i + in.operand);
        return;
    case opSeason:
        for (int i = 0; i < length; ++i)
            target[i] = seasonValue(equation_.dates_, start + i, in.shift, in.operand);
        return;
    default:
        for (int i = 0; i < length; ++i)
            target[i] = dateValue(equation_.dates_, in.opcode, start + i, in.operand);
        return;
    }
}

void StripEvaluator::store(int index, int length)
{
    double *target = slot(index);
    // Entries still reading the slot keep their values.
    for (int k = 1; k < top_; ++k)
        if (entries_[k].values == target)
            materialise(k, length);
    const Entry &entry = entries_[top_--];
    if (!entry.values)
        std::fill(target, target + length, entry.constant);
    else if (entry.values != target)
        std::memcpy(target, entry.values, static_cast<std::size_t>(length) * sizeof(double));
}

bool StripEvaluator::applyArithmetic(int op, int length)
{
    if (op != opAdd && op != opSubtract && op != opMultiply && op != opDivide && op != opPower)
        return false;
    if (top_ < 2)
        return false;
    if (!entries_[top_ - 1].values && !entries_[top_].values)
        materialise(top_ - 1, length);
    const Entry left = entries_[top_ - 1];
    const Entry right = entries_[top_];
    double *target = buffer(top_ - 1);
    switch (op) {
    case opAdd:
        strips::arithmetic(strips::ArithmeticKind::add, left.values, left.constant, right.values,
                           right.constant, length, target);
        break;
    case opSubtract:
        strips::arithmetic(strips::ArithmeticKind::subtract, left.values, left.constant,
                           right.values, right.constant, length, target);
        break;
    case opMultiply:
        strips::arithmetic(strips::ArithmeticKind::multiply, left.values, left.constant,
                           right.values, right.constant, length, target);
        break;
    case opDivide:
        divide(left, right, length, target);
        break;
    default:
        power(left, right, length, target);
        break;
    }
    // The result lies in the entry's buffer, which a swap may have replaced.
    entries_[top_ - 1].values = buffer(top_ - 1);
    --top_;
    return true;
}

void StripEvaluator::divide(const Entry &left, const Entry &right, int length, double *target)
{
    if (!right.values && !isNA(right.constant) && right.constant != 0.0) {
        strips::arithmetic(strips::ArithmeticKind::divide, left.values, left.constant, nullptr,
                           right.constant, length, target);
        return;
    }
    // Divisors that are all finite and not zero leave the plain quotients; the
    // test rides along with the divisions, which see 1 in place of any other.
    // The quotients go straight to a target that holds neither operand.
    if (right.values) {
        const bool direct = target != left.values && target != right.values;
        double *quotients = direct ? target : scratch_;
        if (strips::divideByFinite(left.values, left.constant, right.values, length, quotients)) {
            if (!direct)
                adoptScratch(top_ - 1);
            return;
        }
    }
    for (int i = 0; i < length; ++i) {
        int error = 0;
        target[i] = kernels::divide(valueAt(left.values, left.constant, i),
                                    valueAt(right.values, right.constant, i), error);
        if (error)
            note(i, error);
    }
}

void StripEvaluator::power(const Entry &left, const Entry &right, int length, double *target)
{
    // The common exponent 2 as one multiplication, as the kernel does it.
    if (!right.values && right.constant == 2.0) {
        const double *x = left.values;
        double *squares = x == target ? scratch_ : target;
        if (!strips::squareFinite(x, length, squares)) {
            for (int i = 0; i < length; ++i)
                if (isNA(x[i]))
                    squares[i] = naValue;
        }
        if (squares != target)
            adoptScratch(top_ - 1);
        return;
    }
    for (int i = 0; i < length; ++i) {
        int error = 0;
        target[i] = kernels::power(valueAt(left.values, left.constant, i),
                                   valueAt(right.values, right.constant, i), error);
        if (error)
            note(i, error);
    }
}

int StripEvaluator::applyFused(const Instruction *in, const Instruction *to, int start, int length)
{
    auto opAt = [&](int k) { return in + k < to ? in[k].opcode : static_cast<int>(opEnd); };
    const int op = in->opcode;
    const int next = opAt(1);
    // x^2 negated (-X^2): -(x*x), NA where x is not finite.
    if (op == opPower && next == opNegate && top_ >= 2 && entries_[top_ - 1].values &&
        !entries_[top_].values && entries_[top_].constant == 2.0) {
        const double *x = entries_[top_ - 1].values;
        double *target = buffer(top_ - 1);
        double *values = x == target ? scratch_ : target;
        if (!strips::negatedSquareFinite(x, length, values)) {
            for (int i = 0; i < length; ++i)
                if (isNA(x[i]))
                    values[i] = -naValue;
        }
        --top_;
        if (values != target)
            adoptScratch(top_);
        else
            entries_[top_].values = target;
        return 2;
    }
    // A divisor c +- a*b (c a constant, a and b strips) taken at once by a
    // division of a strip: the quotients in one pass where every divisor is
    // finite and not zero; else the divisors are made below and the division
    // runs as its own instruction, with its rule for the others.
    if (op == opMultiply && (next == opAdd || next == opSubtract) && opAt(2) == opDivide &&
        top_ >= 4) {
        const Entry numerator = entries_[top_ - 3];
        const Entry c = entries_[top_ - 2];
        const Entry a = entries_[top_ - 1];
        const Entry b = entries_[top_];
        if (numerator.values && !c.values && a.values && b.values) {
            double *target = buffer(top_ - 3);
            const bool direct = target != numerator.values;
            double *quotients = direct ? target : scratch_;
            if (strips::divideByProductSum(
                    next == opAdd ? strips::ArithmeticKind::add : strips::ArithmeticKind::subtract,
                    numerator.values, c.constant, a.values, b.values, length, quotients)) {
                top_ -= 3;
                if (direct)
                    entries_[top_].values = target;
                else
                    adoptScratch(top_);
                return 3;
            }
        }
    }
    // A product taken at once by + or - as its right operand: left +- a*b.
    // Where that is the piece's last step, the values go straight to the
    // results (when no operand lies there), and finish needs no copy.
    if (op == opMultiply && (next == opAdd || next == opSubtract) && top_ >= 3) {
        const Entry left = entries_[top_ - 2];
        const Entry a = entries_[top_ - 1];
        const Entry b = entries_[top_];
        const bool last = top_ == 3 && opAt(2) == opEnd && out_ && apartFrom(left.values, length) &&
                          apartFrom(a.values, length) && apartFrom(b.values, length);
        double *target = last ? out_ : buffer(top_ - 2);
        const bool finite = strips::combineProduct(
            next == opAdd ? strips::ArithmeticKind::add : strips::ArithmeticKind::subtract,
            left.values, left.constant, a.values, a.constant, b.values, b.constant, length, target);
        top_ -= 2;
        entries_[top_].values = target;
        if (last) {
            resultInOut_ = true;
            resultFinite_ = finite;
        }
        return 2;
    }
    // ABS of a strip, then a constant or a series operand and +, - or *.
    if (op == opAbs && top_ >= 1 && entries_[top_].values &&
        (next == opConstant || next == opSeries)) {
        const int after = opAt(2);
        if (after != opAdd && after != opSubtract && after != opMultiply)
            return 0;
        const double *x = entries_[top_].values;
        pushOperand(in[1], start, length);
        const Entry right = entries_[top_];
        double *target = buffer(top_ - 1);
        strips::absoluteThen(after == opAdd        ? strips::ArithmeticKind::add
                             : after == opSubtract ? strips::ArithmeticKind::subtract
                                                   : strips::ArithmeticKind::multiply,
                             x, right.values, right.constant, length, target);
        --top_;
        entries_[top_].values = target;
        return 3;
    }
    return 0;
}

bool StripEvaluator::applyElementary(int op, int length)
{
    if (op != opNegate && op != opAbs && op != opLog && op != opSqrt && op != opExp)
        return false;
    if (top_ < 1)
        return false;
    Entry &entry = entries_[top_];
    if (!entry.values && (op == opNegate || op == opAbs)) {
        entry.constant = op == opNegate ? -entry.constant : std::fabs(entry.constant);
        return true;
    }
    const double *x = entry.values ? entry.values : materialise(top_, length);
    double *target = buffer(top_);
    entry.values = target;
    switch (op) {
    case opNegate:
        strips::negate(x, length, target);
        return true;
    case opAbs:
        strips::absolute(x, length, target);
        return true;
    default:
        break;
    }
    switch (op) {
    case opLog:
        mapLibraryStrip(x, length, smallestPositive, largestFinite, target, elementaryLogStrip,
                        true, kernels::logOf);
        return true;
    case opSqrt:
        mapFunction(
            x, length, 0.0, largestFinite, [](double v) { return std::sqrt(v); },
            kernels::squareRoot);
        return true;
    default:
        mapLibraryStrip(x, length, -largestFinite, 350.0, target, elementaryExpStrip, false,
                        kernels::exponential);
        return true;
    }
}

template <class F, class Checked>
void StripEvaluator::mapFunction(const double *x, int length, double low, double high, F f,
                                 Checked checked)
{
    double *scratch = scratch_;
    if (!mapWithin(x, length, low, high, scratch, f)) {
        // Positions inside the domain keep the library's value; the others
        // take the kernel's rule and error.
        for (int i = 0; i < length; ++i) {
            const double value = x[i];
            if (value >= low && value <= high)
                continue;
            int error = 0;
            scratch[i] = checked(value, error);
            if (error)
                note(i, error);
        }
    }
    adoptScratch(top_);
}

template <class Strip, class Checked>
void StripEvaluator::mapLibraryStrip(const double *x, int length, double low, double high,
                                     double *target, Strip strip, bool coreInside, Checked checked)
{
    // An operand in the target's own buffer goes through the scratch strip.
    double *values = x == target ? scratch_ : target;
    // A strip the routine found wholly inside its own core range needs no
    // test where that range lies inside the domain.
    const bool core = strip(x, length, values);
    // Positions outside the domain take the kernel's rule and error.
    if (!(core && coreInside) && !strips::allWithin(x, length, low, high)) {
        for (int i = 0; i < length; ++i) {
            const double value = x[i];
            if (value >= low && value <= high)
                continue;
            int error = 0;
            values[i] = checked(value, error);
            if (error)
                note(i, error);
        }
    }
    if (values != target)
        adoptScratch(top_);
}

bool StripEvaluator::ownedByEvaluator(const double *values) const
{
    if (values == scratch_ ||
        (values >= slots_ && values < slots_ + std::size_t{subexpressionSlotCount} * stripLength))
        return true;
    for (const double *own : own_)
        if (own && values == own)
            return true;
    return false;
}

bool StripEvaluator::reuseFunctionValues(int op, const double *source, int length)
{
    for (int k = 0; k < keptCount_; ++k) {
        const KeptFunction &kept = kept_[k];
        if (kept.op != op || kept.source != source || kept.length != length)
            continue;
        double *target = buffer(top_);
        std::memcpy(target, keptValues_[k], static_cast<std::size_t>(length) * sizeof(double));
        entries_[top_].values = target;
        return true;
    }
    return false;
}

void StripEvaluator::keepFunctionValues(int op, const double *source, const double *values,
                                        int length)
{
    int k = keptCount_;
    if (k < keptFunctionLimit) {
        ++keptCount_;
    } else {
        k = keptNext_;
        keptNext_ = (keptNext_ + 1) % keptFunctionLimit;
    }
    kept_[k] = {op, source, length};
    std::memcpy(keptValues_[k], values, static_cast<std::size_t>(length) * sizeof(double));
}

void StripEvaluator::applyFunction(int op, int start, int length)
{
    const int arguments = kernels::argumentCount(op);
    const bool library = kernels::isLibraryFunction(op);
    // @INV and the logistic, normal and extreme-value functions of one
    // argument, of a series strip read in place: their values depend on that
    // strip alone.
    const double *source = nullptr;
    if (arguments == 1 && op >= 47 && op <= 58 && entries_[top_].values &&
        !ownedByEvaluator(entries_[top_].values)) {
        source = entries_[top_].values;
        if (reuseFunctionValues(op, source, length))
            return;
    }
    for (int k = top_ - arguments + 1; k <= top_; ++k)
        materialise(k, length);
    double *x = buffer(top_ - arguments + 1);
    int error = 0;
    switch (arguments) {
    case 1: {
        const bool erredBefore = std::exchange(anyError_, false);
        for (int i = 0; i < length; ++i) {
            x[i] = kernels::unary(op, x[i], error);
            if (error)
                note(i, std::exchange(error, 0));
            if (library)
                takeLibraryError(i);
        }
        if (source && !anyError_ && !errorPending())
            keepFunctionValues(op, source, x, length);
        anyError_ = anyError_ || erredBefore;
        break;
    }
    case 2: {
        const double *y = buffer(top_);
        for (int i = 0; i < length; ++i) {
            x[i] = kernels::binary(op, x[i], y[i], error);
            if (error)
                note(i, std::exchange(error, 0));
            if (library)
                takeLibraryError(i);
        }
        break;
    }
    case 3: {
        const double *a = buffer(top_ - 1);
        const double *b = buffer(top_);
        for (int i = 0; i < length; ++i) {
            x[i] = kernels::ternary(op, x[i], a[i], b[i], error);
            if (error)
                note(i, std::exchange(error, 0));
            if (library)
                takeLibraryError(i);
        }
        break;
    }
    default: {
        const double *a = buffer(top_ - 2);
        const double *b = buffer(top_ - 1);
        const double *c = buffer(top_);
        for (int i = 0; i < length; ++i) {
            x[i] = kernels::quaternary(op, x[i], a[i], b[i], c[i], error);
            if (error)
                note(i, std::exchange(error, 0));
            if (library)
                takeLibraryError(i);
        }
        break;
    }
    }
    top_ -= arguments - 1;
}

void StripEvaluator::finish(int start, int length, double *out)
{
    // Without errors and with every value finite the values stand as they
    // are; else the end rule runs position by position (in place where the
    // last step wrote them to out).
    if (resultInOut_) {
        if (!anyError_ && resultFinite_)
            return;
    } else {
        const double *result =
            entries_[top_].values ? entries_[top_].values : materialise(top_, length);
        if (!anyError_ && strips::copyWithinEndBounds(result, length, out))
            return;
    }
    const double *result = entries_[top_].values;
    for (int i = 0; i < length; ++i)
        out[i] = errorAt_[i] ? naValue : kernels::finalValue(result[i]);
    for (int i = 0; i < length; ++i) {
        if (!errorAt_[i])
            continue;
        const int code = errorAt_[i];
        auto texts = std::find_if(texts_.begin(), texts_.end(),
                                  [i](const ObservationError &noted) { return noted.obs == i; });
        if (texts != texts_.end())
            errors_.push_back({start + i, code, texts->subject, texts->detail});
        else
            errors_.push_back({start + i, kernels::kernelErrorCode(code),
                               vstring(kernels::kernelErrorSubject(code)),
                               vstring(kernels::kernelErrorDetail(code))});
    }
}

// A strip's series are read in one burst each, by the first instruction that
// names them, and the processor's own prefetching does not run far enough
// ahead of such bursts for the reads to overlap the arithmetic: the evaluator
// asks for the strip two strips ahead, one cache line at a time. Asked for all
// at once, the lines of a strip fill the processor's few outstanding-miss
// slots and each further prefetch waits for one to free, holding the
// arithmetic up; spread over the strip's instructions, a few lines each, the
// reads overlap the work. Prefetching changes no value.
constexpr int prefetchDistance = 2 * stripLength;
constexpr int lineBytes = 64;

void StripEvaluator::planPrefetches(int start, double *out, int instructions)
{
    aheadCount_ = 0;
    aheadIndex_ = 0;
    long long lines = 0;
    auto add = [&](const double *from, const double *to, bool write) {
        if (aheadCount_ == prefetchRangeLimit || from >= to)
            return;
        // From the line that holds the first value, so that each line is asked once.
        const auto first = reinterpret_cast<std::uintptr_t>(from) & ~std::uintptr_t{lineBytes - 1};
        ahead_[aheadCount_++] = {reinterpret_cast<const char *>(first),
                                 reinterpret_cast<const char *>(to), write};
        lines += (reinterpret_cast<std::uintptr_t>(to) - first + lineBytes - 1) / lineBytes;
    };
    for (const SeriesBinding &binding : equation_.seriesData_) {
        const long long ahead = static_cast<long long>(start) + binding.lag + prefetchDistance;
        if (!binding.data || ahead < 0 || ahead >= binding.length)
            continue;
        const long long end = std::min<long long>(ahead + stripLength, binding.length);
        add(binding.data + ahead, binding.data + end, false);
    }
    const long long end = std::min<long long>(outEnd_ - out, prefetchDistance + stripLength);
    if (end > prefetchDistance)
        add(out + prefetchDistance, out + end, true);
    const int steps = std::max(1, instructions);
    perStep_ = static_cast<int>((lines + steps - 1) / steps);
}

void StripEvaluator::prefetchSome(bool drain)
{
    int budget = drain ? std::numeric_limits<int>::max() : perStep_;
    while (budget > 0 && aheadIndex_ < aheadCount_) {
        PrefetchRange &range = ahead_[aheadIndex_];
        if (range.next >= range.end) {
            ++aheadIndex_;
            continue;
        }
        if (range.write)
            __builtin_prefetch(range.next, 1, 3);
        else
            __builtin_prefetch(range.next, 0, 3);
        range.next += lineBytes;
        --budget;
    }
}

void StripEvaluator::runPiece(const Instruction *from, const Instruction *to, int start, int length,
                              double *out)
{
    aheadCount_ = 0;
    aheadIndex_ = 0;
    if (outEnd_)
        planPrefetches(start, out, static_cast<int>(to - from));
    std::fill(errorAt_, errorAt_ + length, 0);
    anyError_ = false;
    out_ = out;
    resultInOut_ = false;
    texts_.clear();
    keptCount_ = 0;
    keptNext_ = 0;
    top_ = 0;
    entries_[0] = {nullptr, 0.0};
    for (const Instruction *in = from; in != to && in->opcode != opEnd; ++in) {
        const int op = in->opcode;
        if (aheadIndex_ < aheadCount_)
            prefetchSome(false);
        if (op == opStore) {
            store(in->operand, length);
            continue;
        }
        if ((op >= opSeries && op <= opSeason) || (op >= opYear && op <= opWeekday)) {
            pushOperand(*in, start, length);
            continue;
        }
        if (op >= opAddFactorPlus && op <= opTargetFactorMinus)
            continue; // no model context: the add factors add nothing
        if (const int taken = applyFused(in, to, start, length); taken > 0) {
            // The prefetches keep their pace of a few lines per instruction.
            for (int k = 1; k < taken && aheadIndex_ < aheadCount_; ++k)
                prefetchSome(false);
            in += taken - 1;
            continue;
        }
        if (op == opUniform || op == opNormal) {
            pushDraws(op, length);
            continue;
        }
        if (applyArithmetic(op, length) || applyElementary(op, length))
            continue;
        applyFunction(op, start, length);
    }
    prefetchSome(true);
    finish(start, length, out);
}

bool RPNequation::drawsRandomNumbers() const
{
    for (const Instruction &in : code_)
        if (kernels::isRandomOpcode(in.opcode))
            return true;
    return false;
}

namespace {

// Whether an instruction reads an operand or applies an operation that meets
// no error at any value (NA in, NA out).
bool neverFails(int op)
{
    switch (op) {
    case opSeries:
    case opConstant:
    case opCoefficient:
    case opOwnCoefficient:
    case opStatistic:
    case opTrend:
    case opAdd:
    case opSubtract:
    case opMultiply:
    case opNegate:
    case opAbs:
        return true;
    default:
        return false;
    }
}

} // namespace

bool RPNequation::canEvaluateInStrips() const
{
    // One uniform or normal draw is allowed when nothing before it can raise
    // an error: observation by observation every observation then draws once,
    // in order, and a strip draws the same values a block at a time. Operands
    // and the operations that never fail (+, -, *, negation, ABS) are quiet.
    bool draws = false;
    bool quietSoFar = true;
    for (const Instruction &in : code_) {
        const int op = in.opcode;
        if ((op == opUniform || op == opNormal) && !draws && quietSoFar && drawFlag_) {
            draws = true;
            continue;
        }
        if (!neverFails(op))
            quietSoFar = false;
        if (kernels::isRandomOpcode(op) || op == opArma)
            return false;
        if (op >= opAddFactorPlus && op <= opTargetFactorMinus && modelContext_ && addFactorSwitch_)
            return false;
    }
    if (refersToTarget_)
        return false;
    if (targetKind_ == 1 && targetData_) {
        for (std::size_t k = 1; k < seriesData_.size(); ++k)
            if (seriesData_[k].data == seriesData_[0].data)
                return false;
    }
    return true;
}

namespace {

// A range shorter than this stays on the calling thread (it is at most a
// generation's pumped stretch, whose pump must not wait long). A longer range
// is cut into parts of partLength observations, whole strips, that the
// program's worker pool shares out.
constexpr int threadedRangeMinimum = 65536;
constexpr int partLength = 64 * stripLength;
static_assert(partLength % stripLength == 0);

} // namespace

bool RPNequation::canSplitStripsAcrossThreads() const
{
    // The strips of such code touch nothing but the equation's bound data (read
    // only) and the evaluator's buffers: no numerical library routine (they
    // report through the one error state), no date (the dates keep a scratch
    // date), and no error text to allocate (LOGX's base).
    for (const Instruction &in : code_) {
        const int op = in.opcode;
        switch (op) {
        case opEnd:
        case opSeries:
        case opConstant:
        case opCoefficient:
        case opOwnCoefficient:
        case opStatistic:
        case opSubexpression:
        case opTrend:
        case opStore:
            continue;
        default:
            break;
        }
        if (op >= opAddFactorPlus && op <= opTargetFactorMinus)
            continue;
        if (kernels::argumentCount(op) == 0 || kernels::isLibraryFunction(op) ||
            kernels::isRandomOpcode(op) || op == opLogX)
            return false;
    }
    return true;
}

int RPNequation::stripWorkersFor(int count) const
{
    if (count < threadedRangeMinimum || !bound_ || !canEvaluateInStrips() ||
        !canSplitStripsAcrossThreads())
        return 1;
    const int parts = (count + partLength - 1) / partLength;
    return std::max(1, std::min(parts, WorkerPool::shared().participants()));
}

bool RPNequation::evaluateRangeByObservation(int first, int count, double *out,
                                             std::vector<ObservationError> &errors)
{
    if (errorPending())
        return false;
    if (!bound_) {
        setErrorCode(errInternal);
        return false;
    }
    for (int k = 0; k < count; ++k) {
        out[k] = evaluateRpnAt(*this, first + k);
        if (errorPending() && !takePendingError(first + k, errors))
            return false;
    }
    return true;
}

namespace {

// Evaluates the observations first + from .. first + from + length - 1 that
// included marks (null: every one) on the evaluator, observation first + k
// into out[k]. A run of included observations is cut into strips from its
// start; each strip asks for the inputs and result cells of a later strip of
// its run.
void evaluatePart(StripEvaluator &evaluator, int first, int from, int length, double *out,
                  const sample *included)
{
    const int low = first + from;
    const int high = low + length - 1;
    auto runStrips = [&](int runStart, int runEnd) {
        double *runOutEnd = out + (runEnd - first) + 1;
        for (int start = runStart; start <= runEnd; start += stripLength) {
            evaluator.prefetchUpTo(runOutEnd);
            evaluator.run(start, std::min(stripLength, runEnd - start + 1), out + (start - first));
        }
        evaluator.prefetchUpTo(nullptr);
    };
    if (!included) {
        runStrips(low, high);
        return;
    }
    for (int obs = included->nextIncludedFrom(low, high); obs <= high;) {
        const int runEnd = included->includedRunEnd(obs, high);
        runStrips(obs, runEnd);
        obs = runEnd < high ? included->nextIncludedFrom(runEnd + 1, high) : high + 1;
    }
}

} // namespace

bool RPNequation::evaluateRangeInStrips(int first, int count, double *out,
                                        std::vector<ObservationError> &errors)
{
    if (errorPending())
        return false;
    if (!bound_ || !canEvaluateInStrips()) {
        setErrorCode(errInternal);
        return false;
    }
    return evaluateStripParts(first, count, out, errors, nullptr, false);
}

bool RPNequation::evaluateSampleInStrips(const sample &smpl, int first, int last, double *out,
                                         std::vector<ObservationError> &errors, bool pump)
{
    if (errorPending())
        return false;
    if (!bound_ || !canEvaluateInStrips()) {
        setErrorCode(errInternal);
        return false;
    }
    if (last < first)
        return true;
    return evaluateStripParts(first, last - first + 1, out, errors, &smpl, pump);
}

bool RPNequation::evaluateStripParts(int first, int count, double *out,
                                     std::vector<ObservationError> &errors, const sample *included,
                                     bool pump)
{
    if (!reserveStripBuffers())
        return false;
    if (const int workers = stripWorkersFor(count); workers > 1) {
        if (evaluateStripsOnThreads(first, count, out, errors, workers, included, pump))
            return !errorPending();
    }
    // One thread, the parts in order: the pump after each 65,536 observations.
    StripEvaluator evaluator(*this, errors, stripStack_.data(),
                             static_cast<int>(stripStack_.size() / stripLength), stripSlots_.data(),
                             stripScratch_.data());
    int sincePump = 0;
    for (int from = 0; from < count; from += partLength) {
        const int length = std::min(partLength, count - from);
        evaluatePart(evaluator, first, from, length, out, included);
        sincePump += length;
        if (!pump || (sincePump < pumpObservations && from + length < count))
            continue;
        sincePump = 0;
        if (pumpAndCheckBreak() != 0)
            return false;
    }
    return true;
}

bool RPNequation::evaluateStripsOnThreads(int first, int count, double *out,
                                          std::vector<ObservationError> &errors, int workers,
                                          const sample *included, bool pump)
{
    // Every part is a run of whole strips, so each observation meets the same
    // strip boundaries and gives the same bits as on one thread; each part
    // keeps its errors in observation order, and the parts' lists are joined
    // in the order of the parts.
    const int parts = (count + partLength - 1) / partLength;
    const int entries = stackDepth_ + 2;
    // The calling thread uses the equation's own buffers, every other
    // participant a set of its own, kept for the next range.
    const std::size_t perParticipant =
        (static_cast<std::size_t>(entries) + subexpressionSlotCount + 1) * stripLength;
    std::vector<std::vector<ObservationError>> partErrors;
    try {
        const std::size_t wanted = perParticipant * static_cast<std::size_t>(workers - 1);
        if (workerStrips_.size() < wanted)
            workerStrips_.assign(wanted, 0.0);
        partErrors.resize(static_cast<std::size_t>(parts));
    } catch (const std::bad_alloc &) {
        return false; // one thread serves with the equation's own buffers
    }
    std::atomic<bool> outOfMemory{false};
    // Set by the calling thread when its pump meets a user break: the parts
    // not begun yet are left alone.
    std::atomic<bool> stopped{false};
    int sincePump = 0; // observations the calling thread did since its last pump
    WorkerPool::shared().run(parts, workers, [&](int part, int participant) {
        if (stopped.load(std::memory_order_relaxed))
            return;
        double *stack = stripStack_.data();
        double *slots = stripSlots_.data();
        double *scratch = stripScratch_.data();
        if (participant > 0) {
            double *own =
                workerStrips_.data() + perParticipant * static_cast<std::size_t>(participant - 1);
            stack = own;
            slots = own + static_cast<std::size_t>(entries) * stripLength;
            scratch = slots + static_cast<std::size_t>(subexpressionSlotCount) * stripLength;
        }
        // An error record that memory cannot take must not leave a helper
        // thread as an exception: the range ends with error 4 pending.
        try {
            StripEvaluator evaluator(*this, partErrors[part], stack, entries, slots, scratch);
            const int from = part * partLength;
            const int length = std::min(partLength, count - from);
            evaluatePart(evaluator, first, from, length, out, included);
            if (!pump || participant != 0)
                return;
            sincePump += length;
            if (sincePump < pumpObservations)
                return;
            sincePump = 0;
            if (pumpAndCheckBreak() != 0)
                stopped = true;
        } catch (const std::bad_alloc &) {
            outOfMemory = true;
        }
    });
    if (outOfMemory) {
        setErrorCode(errOutOfMemory);
        return true; // evaluated, with the error pending
    }
    if (stopped || (pump && pumpAndCheckBreak() != 0))
        return true; // the break stays pending
    for (std::vector<ObservationError> &noted : partErrors)
        errors.insert(errors.end(), std::make_move_iterator(noted.begin()),
                      std::make_move_iterator(noted.end()));
    return true;
}

void RPNequation::evaluatePieceInStrip(int from, int to, int start, int length, double *out,
                                       std::vector<ObservationError> &errors)
{
    if (!reserveStripBuffers())
        return; // error 4 stays pending
    StripEvaluator evaluator(*this, errors, stripStack_.data(),
                             static_cast<int>(stripStack_.size() / stripLength), stripSlots_.data(),
                             stripScratch_.data());
    evaluator.runPiece(code_.data() + from, code_.data() + to, start, length, out);
}

bool RPNequation::evaluateRange(int first, int count, double *out,
                                std::vector<ObservationError> &errors)
{
    if (bound_ && canEvaluateInStrips())
        return evaluateRangeInStrips(first, count, out, errors);
    return evaluateRangeByObservation(first, count, out, errors);
}

} // namespace zolvin
