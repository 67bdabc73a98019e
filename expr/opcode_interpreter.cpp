// opcode_interpreter.cpp: the interpreter of bound equations, one observation at a time
// (`evaluateRpnAt`) and strip by strip over a range of observations.
#include "expr/rpn_equation.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "expr/descrip_stat_spec.h"
#include "expr/opcode_kernels_internal.h"
#include "numeric/dist/discrete_distributions.h"
#include "numeric/dist/distributions.h"
#include "numeric/misc/random.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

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
    default:
        return drawLaplace();
    }
}

// A draw of the random functions with one or two parameters.
double drawFunction(int op, double a, double b)
{
    switch (op) {
    case 71:
        return drawT(a);
    case 72:
        return drawExponential(a);
    case 73:
        return drawPoisson(a);
    case 74:
        return drawChiSquare(a);
    case 75:
        return drawGed(a);
    case 122:
        return drawF(a, b);
    case 123:
        return drawBeta(a, b);
    case 124:
        return drawGamma(a, b);
    case 125:
        return drawWeibull(a, b);
    case 126:
        return drawBinomial(a, b);
    case 127:
        return drawNegativeBinomial(a, b);
    case 128:
        return drawLognormal(a, b);
    case 129:
        return drawCauchy(a, b);
    case 130:
        return drawPareto(a, b);
    default:
        return drawUniform(a, b);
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

// Takes the pending error into a record and clears it, the command context kept.
void takePendingError(int obs, std::vector<ObservationError> &errors)
{
    errors.push_back({obs, errorCode(), errorSubject(), errorDetail()});
    const vstring context = errorContext();
    clearError();
    setErrorContext(context);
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
                               ? (*equation.ownCoefficients_)[in->operand]
                               : naValue;
            continue;
        case opSubexpression:
            stack[++top] = equation.slots_[in->operand];
            continue;
        case opStatistic:
            stack[++top] = equation.statistics_[in->operand]->value;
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
            stack[top - 1] = kernels::power(stack[top - 1], stack[top]);
            --top;
            continue;
        case opNegate:
            stack[top] = -stack[top];
            continue;
        case opLog:
            stack[top] = kernels::logOf(stack[top], error);
            break;
        case 28:
            stack[top] = std::fabs(stack[top]);
            continue;
        case 29:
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
        if (op == opDivide || op == opLog || op == 29)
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
    const double result = kernels::finalValue(stack[top], error);
    if (error)
        kernels::raiseKernelError(error);
    return result;
}

// Runs each instruction over a strip of observations, in buffers sized at
// bind time. Only for equations whose evaluation order cannot matter.
class StripEvaluator {
public:
    StripEvaluator(RPNequation &equation, std::vector<ObservationError> &errors)
        : equation_(equation), errors_(errors)
    {
    }

    // Evaluates observations start .. start + length - 1 (length at most a strip).
    void run(int start, int length, double *out);

private:
    double *strip(int entry) { return equation_.stripStack_.data() + entry * stripLength; }
    // Notes an error at position i of the strip unless one is noted there.
    void note(int i, int code)
    {
        if (!errorAt_[i])
            errorAt_[i] = code;
    }
    // After a library call at position i: a pending error is noted with its
    // texts and cleared.
    void takeLibraryError(int i);
    void applyOperand(const Instruction &in, int start, int length, double *target);
    // Applies an arithmetic operator with the constant as its right operand to
    // the top strip; false (nothing done) for any other opcode.
    bool applyConstant(int op, double constant, int length);
    void applyFunction(int op, int start, int length);

    RPNequation &equation_;
    std::vector<ObservationError> &errors_;
    int top_ = 0;                         // the strip at the top of the stack
    int errorAt_[stripLength] = {};       // first error code per position; 0 none
    std::vector<ObservationError> texts_; // library errors of this strip with their texts
};

void StripEvaluator::takeLibraryError(int i)
{
    if (!errorPending())
        return;
    if (!errorAt_[i]) {
        errorAt_[i] = errorCode();
        texts_.push_back({i, errorCode(), errorSubject(), errorDetail()});
    }
    const vstring context = errorContext();
    clearError();
    setErrorContext(context);
}

void StripEvaluator::applyOperand(const Instruction &in, int start, int length, double *target)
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
    case opConstant:
        std::fill(target, target + length, in.constant);
        return;
    case opCoefficient:
        std::fill(target, target + length, *equation_.coefficientData_[in.operand]);
        return;
    case opOwnCoefficient:
        std::fill(target, target + length,
                  in.operand < equation_.ownCoefficientCount_
                      ? (*equation_.ownCoefficients_)[in.operand]
                      : naValue);
        return;
    case opStatistic:
        std::fill(target, target + length, equation_.statistics_[in.operand]->value);
        return;
    case opSubexpression:
        std::memcpy(target, equation_.stripSlots_.data() + in.operand * stripLength,
                    static_cast<std::size_t>(length) * sizeof(double));
        return;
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

bool StripEvaluator::applyConstant(int op, double constant, int length)
{
    if (top_ < 1)
        return false;
    double *x = strip(top_);
    switch (op) {
    case opAdd:
        for (int i = 0; i < length; ++i)
            x[i] = x[i] + constant;
        return true;
    case opSubtract:
        for (int i = 0; i < length; ++i)
            x[i] = x[i] - constant;
        return true;
    case opMultiply:
        for (int i = 0; i < length; ++i)
            x[i] = x[i] * constant;
        return true;
    case opPower:
        for (int i = 0; i < length; ++i)
            x[i] = kernels::power(x[i], constant);
        return true;
    case opDivide:
        if (isNA(constant) || constant == 0.0)
            return false; // the general loop notes the errors
        for (int i = 0; i < length; ++i)
            x[i] = x[i] / constant;
        return true;
    default:
        return false;
    }
}

void StripEvaluator::applyFunction(int op, int start, int length)
{
    const int arguments = kernels::argumentCount(op);
    const bool library = kernels::isLibraryFunction(op);
    double *x = strip(top_ - arguments + 1);
    int error = 0;
    switch (arguments) {
    case 1:
        for (int i = 0; i < length; ++i) {
            x[i] = kernels::unary(op, x[i], error);
            if (error) {
                note(i, error);
                error = 0;
            }
            if (library)
                takeLibraryError(i);
        }
        break;
    case 2: {
        const double *y = strip(top_);
        for (int i = 0; i < length; ++i) {
            x[i] = kernels::binary(op, x[i], y[i], error);
            if (error) {
                note(i, error);
                error = 0;
            }
            if (library)
                takeLibraryError(i);
        }
        break;
    }
    case 3: {
        const double *a = strip(top_ - 1);
        const double *b = strip(top_);
        for (int i = 0; i < length; ++i) {
            x[i] = kernels::ternary(op, x[i], a[i], b[i], error);
            if (error) {
                note(i, error);
                error = 0;
            }
            if (library)
                takeLibraryError(i);
        }
        break;
    }
    default: {
        const double *a = strip(top_ - 2);
        const double *b = strip(top_ - 1);
        const double *c = strip(top_);
        for (int i = 0; i < length; ++i) {
            x[i] = kernels::quaternary(op, x[i], a[i], b[i], c[i], error);
            if (error) {
                note(i, error);
                error = 0;
            }
            if (library)
                takeLibraryError(i);
        }
        break;
    }
    }
    top_ -= arguments - 1;
}

void StripEvaluator::run(int start, int length, double *out)
{
    std::fill(errorAt_, errorAt_ + length, 0);
    texts_.clear();
    top_ = 0;
    const Instruction *code = equation_.code_.data();
    for (std::size_t k = 0;; ++k) {
        const Instruction &in = code[k];
        const int op = in.opcode;
        if (op == opEnd)
            break;
        // A constant right operand of an arithmetic operator is applied as it
        // stands, without a strip of copies.
        if (op == opConstant && applyConstant(code[k + 1].opcode, in.constant, length)) {
            ++k;
            continue;
        }
        if (op == opStore) {
            std::memcpy(equation_.stripSlots_.data() + in.operand * stripLength, strip(top_),
                        static_cast<std::size_t>(length) * sizeof(double));
            --top_;
            continue;
        }
        if ((op >= opSeries && op <= opSeason) || (op >= opYear && op <= opWeekday)) {
            applyOperand(in, start, length, strip(++top_));
            continue;
        }
        if (op >= opAddFactorPlus && op <= opTargetFactorMinus)
            continue; // no model context: the add factors add nothing
        double *x = strip(std::max(top_ - 1, 0));
        const double *y = strip(top_);
        int error = 0;
        switch (op) {
        case opAdd:
            for (int i = 0; i < length; ++i)
                x[i] = x[i] + y[i];
            --top_;
            continue;
        case opSubtract:
            for (int i = 0; i < length; ++i)
                x[i] = x[i] - y[i];
            --top_;
            continue;
        case opMultiply:
            for (int i = 0; i < length; ++i)
                x[i] = x[i] * y[i];
            --top_;
            continue;
        case opDivide:
            for (int i = 0; i < length; ++i) {
                x[i] = kernels::divide(x[i], y[i], error);
                if (error) {
                    note(i, error);
                    error = 0;
                }
            }
            --top_;
            continue;
        case opNegate: {
            double *z = strip(top_);
            for (int i = 0; i < length; ++i)
                z[i] = -z[i];
            continue;
        }
        case 28: {
            double *z = strip(top_);
            for (int i = 0; i < length; ++i)
                z[i] = std::fabs(z[i]);
            continue;
        }
        case opPower:
            for (int i = 0; i < length; ++i)
                x[i] = kernels::power(x[i], y[i]);
            --top_;
            continue;
        case opLog:
        case opSqrt:
        case 29: {
            double *z = strip(top_);
            for (int i = 0; i < length; ++i) {
                z[i] = op == opLog    ? kernels::logOf(z[i], error)
                       : op == opSqrt ? kernels::squareRoot(z[i], error)
                                      : kernels::exponential(z[i], error);
                if (error) {
                    note(i, error);
                    error = 0;
                }
            }
            continue;
        }
        default:
            applyFunction(op, start, length);
            continue;
        }
    }
    const double *result = strip(top_);
    for (int i = 0; i < length; ++i) {
        int error = 0;
        const double value = errorAt_[i] ? naValue : kernels::finalValue(result[i], error);
        if (error)
            errorAt_[i] = error;
        out[i] = errorAt_[i] ? naValue : value;
    }
    for (int i = 0; i < length; ++i) {
        if (!errorAt_[i])
            continue;
        const int code = errorAt_[i];
        auto texts = std::find_if(texts_.begin(), texts_.end(),
                                  [i](const ObservationError &noted) { return noted.obs == i; });
        if (texts != texts_.end())
            errors_.push_back({start + i, code, texts->subject, texts->detail});
        else
            errors_.push_back({start + i, code, vstring(),
                               vstring(code == errInvalidArgument ? "for base of logarithm" : "")});
    }
}

bool RPNequation::canEvaluateInStrips() const
{
    for (const Instruction &in : code_) {
        const int op = in.opcode;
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
        if (errorPending())
            takePendingError(first + k, errors);
    }
    return true;
}

bool RPNequation::evaluateRangeInStrips(int first, int count, double *out,
                                        std::vector<ObservationError> &errors)
{
    if (errorPending())
        return false;
    if (!bound_ || !canEvaluateInStrips()) {
        setErrorCode(errInternal);
        return false;
    }
    StripEvaluator evaluator(*this, errors);
    for (int done = 0; done < count; done += stripLength)
        evaluator.run(first + done, std::min(stripLength, count - done), out + done);
    return true;
}

bool RPNequation::evaluateRange(int first, int count, double *out,
                                std::vector<ObservationError> &errors)
{
    if (bound_ && canEvaluateInStrips())
        return evaluateRangeInStrips(first, count, out, errors);
    return evaluateRangeByObservation(first, count, out, errors);
}

} // namespace zolvin
