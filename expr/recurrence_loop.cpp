// recurrence_loop.cpp: the plan of a recurrence in the generation's target and its loop over the
// sample's runs, a strip of free operands at a time.
#include "expr/recurrence_loop_internal.h"

#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "expr/descrip_stat_spec.h"
#include "expr/opcode_kernels_internal.h"

#include <algorithm>
#include <array>
#include <new>

namespace zolvin {

namespace {

// An entry of the value stack while the code is read: whether its value holds
// a value of the target, and the instructions that computed it.
struct CodeEntry {
    bool dependent = false;
    int begin = 0; // first instruction position
    int end = 0;   // one past the last
};

// Whether the instruction pushes a value without reading the stack or the
// target: the operands a free piece may hold besides series.
bool isFreeOperand(int op)
{
    switch (op) {
    case opConstant:
    case opCoefficient:
    case opOwnCoefficient:
    case opStatistic:
    case opTrend:
    case opSeason:
    case opYear:
    case opQuarter:
    case opMonth:
    case opDay:
    case opWeekday:
        return true;
    default:
        return false;
    }
}

// The codes of `RecurrenceLoop::runPair`: a read into the first or the second
// value, an operation with a free operand on either, the two combined.
enum PairCode : int {
    readFirst,
    readSecond,
    firstAdd, // then the other kinds in the order of RecurrenceStepKind
    firstSubtract,
    firstSubtractFrom,
    firstMultiply,
    firstDivide,
    firstNegate,
    secondAdd,
    secondSubtract,
    secondSubtractFrom,
    secondMultiply,
    secondDivide,
    secondNegate,
    combineAdd,
    combineSubtract,
    combineSubtractFrom,
};

static_assert(firstNegate - firstAdd == static_cast<int>(RecurrenceStepKind::negate) -
                                            static_cast<int>(RecurrenceStepKind::add));
static_assert(secondAdd == firstNegate + 1 && secondNegate - secondAdd == firstNegate - firstAdd);

// The code of a step: a read (kind readTarget), the two values combined
// (combines), else an operation on the first or the second value (onTerm).
int pairCodeOf(RecurrenceStepKind kind, bool onTerm, bool combines)
{
    if (kind == RecurrenceStepKind::readTarget)
        return onTerm ? readSecond : readFirst;
    if (combines)
        return kind == RecurrenceStepKind::add        ? combineAdd
               : kind == RecurrenceStepKind::subtract ? combineSubtract
                                                      : combineSubtractFrom;
    const int offset = static_cast<int>(kind) - static_cast<int>(RecurrenceStepKind::add);
    return (onTerm ? secondAdd : firstAdd) + offset;
}

// A read of the target's cell at: NA outside the binding, as the interpreter reads it.
inline double targetCell(const double *cells, long long at, int length)
{
    return at >= 0 && at < length ? cells[at] : naValue;
}

} // namespace

bool RecurrenceLoop::plan(const double *cells, int lag)
{
    operands_.clear();
    steps_.clear();
    chain_ = false;
    try {
        if (!enabled || !equation_.bound_ || !readCode(cells, lag))
            return false;
        std::size_t buffered = 0;
        for (const FreeOperand &operand : operands_)
            buffered += operand.kind == OperandKind::constant ? 0 : 1;
        buffers_.assign(buffered * stripLength, 0.0);
        candidates_.reserve(stripLength);
    } catch (const std::bad_alloc &) {
        return false; // the observation-by-observation road serves
    }
    double *next = buffers_.data();
    for (FreeOperand &operand : operands_) {
        if (operand.kind == OperandKind::constant)
            continue;
        operand.buffer = next;
        next += stripLength;
    }
    lag_ = lag;
    routine_ = chooseRoutine();
    std::fill(firstPosition_, firstPosition_ + stripLength, INT_MAX);
    stripHasErrors_ = false;
    return true;
}

bool RecurrenceLoop::readCode(const double *cells, int lag)
{
    const std::vector<Instruction> &code = equation_.code_;
    std::vector<CodeEntry> stack;
    int reads = 0;
    int depth = 0; // spine values on the stack
    int deepest = 0;
    for (int position = 0; position < static_cast<int>(code.size()); ++position) {
        const Instruction &in = code[position];
        const int op = in.opcode;
        if (op == opEnd)
            break;
        if (op == opSeries) {
            const SeriesBinding &binding = equation_.seriesData_[in.operand];
            if (binding.data != cells) {
                stack.push_back({false, position, position + 1});
                continue;
            }
            // The cell written, or one the loop has not reached: no recurrence.
            if (binding.lag >= lag)
                return false;
            Step read;
            read.kind = StepKind::readTarget;
            read.offset = binding.lag;
            read.length = binding.length;
            read.position = position;
            read.onTerm = depth == 1;
            read.adjacent = binding.lag == lag - 1;
            deepest = std::max(deepest, ++depth);
            steps_.push_back(read);
            stack.push_back({true, position, position + 1});
            ++reads;
            continue;
        }
        if (isFreeOperand(op)) {
            stack.push_back({false, position, position + 1});
            continue;
        }
        // Draws, ARMA terms, add factors and subexpression slots take no
        // arguments and are none of the operands above: no recurrence.
        const int arguments = kernels::argumentCount(op);
        if (arguments == 0 || kernels::isRandomOpcode(op) ||
            static_cast<int>(stack.size()) < arguments)
            return false;
        const std::size_t base = stack.size() - static_cast<std::size_t>(arguments);
        bool dependent = false;
        for (std::size_t k = base; k < stack.size(); ++k)
            dependent = dependent || stack[k].dependent;
        const CodeEntry merged{dependent, stack[base].begin, position + 1};
        if (!dependent) {
            stack.resize(base);
            stack.push_back(merged);
            continue;
        }
        Step step;
        step.position = position;
        step.onTerm = depth == 2;
        if (op == opNegate) {
            step.kind = StepKind::negate;
            steps_.push_back(step);
            stack.back() = merged;
            continue;
        }
        if (arguments != 2)
            return false; // a function of the target
        const CodeEntry left = stack[base];
        const CodeEntry right = stack[base + 1];
        switch (op) {
        case opAdd:
            step.kind = StepKind::add;
            break;
        case opSubtract:
            step.kind = left.dependent ? StepKind::subtract : StepKind::subtractFrom;
            break;
        case opSubtractReversed:
            step.kind = left.dependent ? StepKind::subtractFrom : StepKind::subtract;
            break;
        case opMultiply:
            if (left.dependent && right.dependent)
                return false;
            step.kind = StepKind::multiply;
            break;
        case opDivide:
            if (right.dependent)
                return false;
            step.kind = StepKind::divide;
            break;
        case opDivideReversed:
            if (left.dependent)
                return false;
            step.kind = StepKind::divide;
            break;
        default:
            return false;
        }
        // Two spine values become one without an operand.
        if (left.dependent && right.dependent)
            --depth;
        else if (!right.dependent)
            step.operand = addOperand(right.begin, right.end);
        else if (!left.dependent)
            step.operand = addOperand(left.begin, left.end);
        steps_.push_back(step);
        stack.resize(base);
        stack.push_back(merged);
    }
    if (stack.size() != 1 || !stack.back().dependent)
        return false;
    chain_ = reads == 1 && steps_.front().kind == StepKind::readTarget;
    for (std::size_t k = 1; chain_ && k < steps_.size(); ++k)
        chain_ = steps_[k].operand >= 0 || steps_[k].kind == StepKind::negate;
    pair_ = deepest <= 2;
    for (Step &step : steps_)
        step.pairCode =
            pairCodeOf(step.kind, step.onTerm, step.operand < 0 && step.kind != StepKind::negate);
    return true;
}

int RecurrenceLoop::addOperand(int begin, int end)
{
    const Instruction &in = equation_.code_[begin];
    FreeOperand operand;
    operand.begin = begin;
    operand.end = end;
    operand.kind = OperandKind::piece;
    if (end == begin + 1 && in.opcode == opSeries) {
        operand.kind = OperandKind::series;
        operand.member = in.operand;
    } else if (end == begin + 1 && (in.opcode == opConstant || in.opcode == opCoefficient ||
                                    in.opcode == opOwnCoefficient || in.opcode == opStatistic)) {
        operand.kind = OperandKind::constant;
    }
    operands_.push_back(operand);
    return static_cast<int>(operands_.size()) - 1;
}

bool RecurrenceLoop::run(const sample &smpl, int first, int last, double *cells,
                         std::vector<ObservationError> &errors)
{
    // The constants as the interpreter reads them; nothing writes them during
    // a generation into a series.
    for (FreeOperand &operand : operands_) {
        if (operand.kind != OperandKind::constant)
            continue;
        const Instruction &in = equation_.code_[operand.begin];
        switch (in.opcode) {
        case opCoefficient:
            operand.constant = *equation_.coefficientData_[in.operand];
            break;
        case opOwnCoefficient:
            operand.constant = in.operand < equation_.ownCoefficientCount_
                                   ? equation_.ownCoefficientData_[in.operand]
                                   : naValue;
            break;
        case opStatistic:
            operand.constant = equation_.statistics_[in.operand]->value;
            break;
        default:
            operand.constant = in.constant;
            break;
        }
    }
    try {
        // The stretches of the observation-by-observation road, each
        // followed by the pump; within a stretch the runs of included
        // observations, a strip at a time.
        for (long long from = first; from <= last; from += pumpObservations) {
            const int to = static_cast<int>(std::min<long long>(last, from + pumpObservations - 1));
            for (int obs = smpl.nextIncludedFrom(static_cast<int>(from), to); obs <= to;) {
                const int runEnd = smpl.includedRunEnd(obs, to);
                for (int start = obs; start <= runEnd; start += stripLength) {
                    const int length = std::min(stripLength, runEnd - start + 1);
                    if (!prepareStrip(start, length))
                        return false;
                    (this->*routine_)(start, length, cells);
                    if (stripHasErrors_)
                        collectErrors(start, length, errors);
                }
                obs = runEnd < to ? smpl.nextIncludedFrom(runEnd + 1, to) : to + 1;
            }
            if (pumpAndCheckBreak() != 0)
                return false;
        }
    } catch (const std::bad_alloc &) {
        setErrorCode(errOutOfMemory);
        return false;
    }
    return true;
}

void RecurrenceLoop::noteError(int i, int position, int record)
{
    stripHasErrors_ = true;
    if (position >= firstPosition_[i])
        return;
    firstPosition_[i] = position;
    firstRecord_[i] = record;
}

bool RecurrenceLoop::prepareStrip(int start, int length)
{
    if (stripHasErrors_) {
        std::fill(firstPosition_, firstPosition_ + stripLength, INT_MAX);
        stripHasErrors_ = false;
    }
    candidates_.clear();
    for (FreeOperand &operand : operands_) {
        if (operand.kind == OperandKind::series) {
            // Read where it lies when the strip lies inside the series, else
            // copied with NA outside it.
            const SeriesBinding &binding = equation_.seriesData_[operand.member];
            const long long from = static_cast<long long>(start) + binding.lag;
            if (from >= 0 && from + length <= binding.length)
                continue;
            for (int i = 0; i < length; ++i)
                operand.buffer[i] =
                    binding.data ? targetCell(binding.data, from + i, binding.length) : naValue;
        } else if (operand.kind == OperandKind::piece) {
            const std::size_t before = candidates_.size();
            equation_.evaluatePieceInStrip(operand.begin, operand.end, start, length,
                                           operand.buffer, candidates_);
            if (errorPending())
                return false; // a user break or out of memory
            for (std::size_t k = before; k < candidates_.size(); ++k)
                noteError(candidates_[k].obs - start, operand.begin, static_cast<int>(k));
        }
    }
    for (Step &step : steps_) {
        if (step.operand < 0)
            continue;
        const FreeOperand &operand = operands_[step.operand];
        step.stride = operand.kind == OperandKind::constant ? 0 : 1;
        step.values = &operand.constant;
        if (operand.kind == OperandKind::series) {
            const SeriesBinding &binding = equation_.seriesData_[operand.member];
            const long long from = static_cast<long long>(start) + binding.lag;
            step.values =
                from >= 0 && from + length <= binding.length ? binding.data + from : operand.buffer;
        } else if (operand.kind == OperandKind::piece) {
            step.values = operand.buffer;
        }
        // A divisor of 0 is error 66 where the interpreter divides; NA
        // divides to NA without an error.
        if (step.kind != StepKind::divide)
            continue;
        for (int i = 0; i < length; ++i) {
            const double divisor = step.values[i * step.stride];
            if (!isNA(divisor) && divisor == 0.0)
                noteError(i, step.position, -1);
        }
    }
    return true;
}

namespace {

using StepKind = RecurrenceStepKind;

// The step's operation on the spine value v and the operand value f: the
// interpreter's operation on the same operands (+ and * commute exactly); a
// division as the kernels divide, its test of 0 left to the strip's errors.
template <StepKind Kind> [[gnu::always_inline]] inline double applyKind(double v, double f)
{
    if constexpr (Kind == StepKind::add)
        return v + f;
    else if constexpr (Kind == StepKind::subtract)
        return v - f;
    else if constexpr (Kind == StepKind::subtractFrom)
        return f - v;
    else if constexpr (Kind == StepKind::multiply)
        return v * f;
    else if constexpr (Kind == StepKind::divide)
        return isNA(f) ? naValue : v / f;
    else if constexpr (Kind == StepKind::negate)
        return -v;
    else
        return v;
}

// The same for a kind known only at run time.
[[gnu::always_inline]] inline double applyKind(StepKind kind, double v, double f)
{
    switch (kind) {
    case StepKind::add:
        return applyKind<StepKind::add>(v, f);
    case StepKind::subtract:
        return applyKind<StepKind::subtract>(v, f);
    case StepKind::subtractFrom:
        return applyKind<StepKind::subtractFrom>(v, f);
    case StepKind::multiply:
        return applyKind<StepKind::multiply>(v, f);
    case StepKind::divide:
        return applyKind<StepKind::divide>(v, f);
    case StepKind::negate:
        return applyKind<StepKind::negate>(v, f);
    case StepKind::readTarget:
        break;
    }
    return v;
}

// The steps compiled for a chain of their own: the kinds a first- or
// second-order term is written with.
constexpr StepKind compiledKinds[] = {StepKind::add, StepKind::subtract, StepKind::subtractFrom,
                                      StepKind::multiply};

// The index of the kind among the compiled kinds; -1 for none.
int compiledIndex(StepKind kind)
{
    for (int k = 0; k < 4; ++k)
        if (compiledKinds[k] == kind)
            return k;
    return -1;
}

} // namespace

template <StepKind... Kinds>
void RecurrenceLoop::runChainOf(int start, int length, double *cells) const
{
    constexpr std::size_t count = sizeof...(Kinds);
    const Step &read = steps_.front();
    std::array<const double *, count> values{};
    std::array<int, count> strides{};
    for (std::size_t k = 0; k < count; ++k) {
        values[k] = steps_[k + 1].values;
        strides[k] = steps_[k + 1].stride;
    }
    const bool checkErrors = stripHasErrors_;
    double *written = cells + (static_cast<long long>(start) + lag_);
    // Reading the cell just written, the value stays in a register. A
    // non-finite value gives a non-finite result through every spine step
    // (+, -, *, / and negation), so carrying it as it is changes no result;
    // an observation with an error carries NA as it writes NA.
    double previous = 0.0;
    for (int i = 0; i < length; ++i) {
        double v = readValue(read, start, i, cells, previous);
        std::size_t k = 0;
        ((v = applyKind<Kinds>(v, values[k][i * strides[k]]), ++k), ...);
        if (checkErrors && firstPosition_[i] != INT_MAX)
            v = naValue;
        written[i] = kernels::finalValue(v);
        previous = v;
    }
}

RecurrenceLoop::Routine RecurrenceLoop::chooseRoutine() const
{
    using R = RecurrenceLoop;
    constexpr StepKind add = StepKind::add;
    constexpr StepKind subtract = StepKind::subtract;
    constexpr StepKind from = StepKind::subtractFrom;
    constexpr StepKind multiply = StepKind::multiply;
    static constexpr Routine one[4] = {&R::runChainOf<add>, &R::runChainOf<subtract>,
                                       &R::runChainOf<from>, &R::runChainOf<multiply>};
    static constexpr Routine two[4][4] = {
        {&R::runChainOf<add, add>, &R::runChainOf<add, subtract>, &R::runChainOf<add, from>,
         &R::runChainOf<add, multiply>},
        {&R::runChainOf<subtract, add>, &R::runChainOf<subtract, subtract>,
         &R::runChainOf<subtract, from>, &R::runChainOf<subtract, multiply>},
        {&R::runChainOf<from, add>, &R::runChainOf<from, subtract>, &R::runChainOf<from, from>,
         &R::runChainOf<from, multiply>},
        {&R::runChainOf<multiply, add>, &R::runChainOf<multiply, subtract>,
         &R::runChainOf<multiply, from>, &R::runChainOf<multiply, multiply>},
    };
    if (chain_ && steps_.size() == 1)
        return &R::runChainOf<>;
    if (chain_ && steps_.size() == 2 && compiledIndex(steps_[1].kind) >= 0)
        return one[compiledIndex(steps_[1].kind)];
    if (chain_ && steps_.size() == 3 && compiledIndex(steps_[1].kind) >= 0 &&
        compiledIndex(steps_[2].kind) >= 0)
        return two[compiledIndex(steps_[1].kind)][compiledIndex(steps_[2].kind)];
    return pair_ ? &R::runPair : &R::runTree;
}

void RecurrenceLoop::runPair(int start, int length, double *cells) const
{
    const bool checkErrors = stripHasErrors_;
    double *written = cells + (static_cast<long long>(start) + lag_);
    double previous = 0.0;
    for (int i = 0; i < length; ++i) {
        double first = 0.0;
        double second = 0.0;
        // One dispatch per step: the step's code names the value it works on.
        for (const Step &s : steps_) {
            switch (s.pairCode) {
            case readFirst:
                first = readValue(s, start, i, cells, previous);
                break;
            case readSecond:
                second = readValue(s, start, i, cells, previous);
                break;
            case firstAdd:
                first = applyKind<StepKind::add>(first, s.values[i * s.stride]);
                break;
            case firstSubtract:
                first = applyKind<StepKind::subtract>(first, s.values[i * s.stride]);
                break;
            case firstSubtractFrom:
                first = applyKind<StepKind::subtractFrom>(first, s.values[i * s.stride]);
                break;
            case firstMultiply:
                first = applyKind<StepKind::multiply>(first, s.values[i * s.stride]);
                break;
            case firstDivide:
                first = applyKind<StepKind::divide>(first, s.values[i * s.stride]);
                break;
            case firstNegate:
                first = -first;
                break;
            case secondAdd:
                second = applyKind<StepKind::add>(second, s.values[i * s.stride]);
                break;
            case secondSubtract:
                second = applyKind<StepKind::subtract>(second, s.values[i * s.stride]);
                break;
            case secondSubtractFrom:
                second = applyKind<StepKind::subtractFrom>(second, s.values[i * s.stride]);
                break;
            case secondMultiply:
                second = applyKind<StepKind::multiply>(second, s.values[i * s.stride]);
                break;
            case secondDivide:
                second = applyKind<StepKind::divide>(second, s.values[i * s.stride]);
                break;
            case secondNegate:
                second = -second;
                break;
            case combineAdd:
                first = first + second;
                break;
            case combineSubtract:
                first = first - second;
                break;
            default:
                first = second - first;
                break;
            }
        }
        if (checkErrors && firstPosition_[i] != INT_MAX)
            first = naValue;
        written[i] = kernels::finalValue(first);
        previous = first;
    }
}

void RecurrenceLoop::runTree(int start, int length, double *cells) const
{
    double values[valueStackSize + 2];
    double *written = cells + (static_cast<long long>(start) + lag_);
    double previous = 0.0;
    for (int i = 0; i < length; ++i) {
        int top = -1;
        for (const Step &s : steps_) {
            if (s.kind == StepKind::readTarget) {
                values[++top] = readValue(s, start, i, cells, previous);
                continue;
            }
            if (s.operand >= 0 || s.kind == StepKind::negate) {
                values[top] =
                    applyKind(s.kind, values[top], s.operand >= 0 ? s.values[i * s.stride] : 0.0);
                continue;
            }
            // Two spine values: below op top.
            const double above = values[top--];
            if (s.kind == StepKind::add)
                values[top] = values[top] + above;
            else if (s.kind == StepKind::subtract)
                values[top] = values[top] - above;
            else
                values[top] = above - values[top];
        }
        if (stripHasErrors_ && firstPosition_[i] != INT_MAX)
            values[0] = naValue;
        written[i] = kernels::finalValue(values[0]);
        previous = values[0];
    }
}

void RecurrenceLoop::collectErrors(int start, int length,
                                   std::vector<ObservationError> &errors) const
{
    for (int i = 0; i < length; ++i) {
        if (firstPosition_[i] == INT_MAX)
            continue;
        const int record = firstRecord_[i];
        if (record < 0) {
            errors.push_back({start + i, errDivisionByZero, vstring(), vstring()});
            continue;
        }
        ObservationError met = candidates_[static_cast<std::size_t>(record)];
        met.obs = start + i;
        errors.push_back(std::move(met));
    }
}

} // namespace zolvin
