// scalar_program.cpp: the compact one-observation program of a bound equation.
#include "expr/scalar_program.h"

#include "core/text/na.h"
#include "expr/descrip_stat_spec.h"
#include "expr/opcode_kernels_internal.h"
#include "expr/rpn_equation.h"

#include <algorithm>
#include <climits>

namespace zolvin {

// Loads push the top and take a new one; the operator steps combine the top
// with their operand (right of the operator) or with the entry below it.
enum ScalarProgram::Kind : std::int32_t {
    loadSeries,
    loadConstant,
    loadAddress,
    loadOwnCoefficient, // operand: the @COEF index, read where the equation reads it
    loadTrend,          // operand: the offset
    addSeries,
    addConstant,
    addAddress,
    subtractSeries,
    subtractConstant,
    subtractAddress,
    multiplySeries,
    multiplyConstant,
    multiplyAddress,
    divideSeries,
    divideConstant,
    divideAddress,
    addProduct,      // top + factor * series: a constant's product with a series added
    subtractProduct, // top - factor * series
    addBelow,
    subtractBelow,
    multiplyBelow,
    divideBelow,
    powerBelow,
    binaryBelow, // operand: the opcode
    negateTop,
    logTop,
    expTop,
    absTop,
    naTop,
    unaryTop,      // operand: the opcode
    contextFactor, // operand: the opcode (77-80)
    shiftFactor,   // operand: the opcode (77-80); data: the equation shift
    endProgram,
};

namespace {

// The fused form of a binary opcode with a right operand of the kind (0 series,
// 1 constant, 2 element); -1 when the opcode has none.
int fusedKind(int op, int operandKind)
{
    switch (op) {
    case opAdd:
        return ScalarProgram::addSeries + operandKind;
    case opSubtract:
        return ScalarProgram::subtractSeries + operandKind;
    case opMultiply:
        return ScalarProgram::multiplySeries + operandKind;
    case opDivide:
        return ScalarProgram::divideSeries + operandKind;
    default:
        return -1;
    }
}

// Whether a one- or two-argument opcode goes through the shared kernels
// without drawing, touching the error state or reading anything but its
// arguments.
bool isPlainFunction(int op)
{
    if (kernels::isRandomOpcode(op) || kernels::isLibraryFunction(op))
        return false;
    const int arguments = kernels::argumentCount(op);
    return arguments == 1 || (arguments == 2 && op >= opAdd);
}

} // namespace

void ScalarProgram::clear()
{
    steps_.clear();
    depth_ = 0;
    firstObs_ = 0;
    lastObs_ = -1;
}

bool ScalarProgram::build(const RPNequation &equation, bool contextTermsVanish, const double *shift)
{
    // The steps' storage is kept from one build to the next.
    if (readSteps(equation, contextTermsVanish, shift))
        return true;
    clear();
    return false;
}

bool ScalarProgram::readSteps(const RPNequation &equation, bool contextTermsVanish,
                              const double *shift)
{
    clear();
    if (!equation.bound_ || equation.code_.empty())
        return false;
    long long first = INT_MIN;
    long long last = INT_MAX;
    std::vector<Step> &steps = steps_;
    // About one step per instruction: one allocation, not one per doubling.
    steps.reserve(equation.code_.size());
    int entries = 0; // entries below the top
    int deepest = 0;
    // A leaf not yet emitted: fused into the operator after it, or loaded.
    bool pending = false;
    Step leaf;
    int leafKind = 0; // 0 series, 1 constant, 2 element, 3 own coefficient, 4 trend
    const auto load = [&] {
        if (!pending)
            return;
        static constexpr std::int32_t kinds[] = {loadSeries, loadConstant, loadAddress,
                                                 loadOwnCoefficient, loadTrend};
        leaf.kind = kinds[leafKind];
        steps.push_back(leaf);
        deepest = std::max(deepest, ++entries);
        pending = false;
    };
    const auto hold = [&](int kind, const Step &step) {
        load();
        leaf = step;
        leafKind = kind;
        pending = true;
    };
    for (const Instruction &in : equation.code_) {
        const int op = in.opcode;
        Step step;
        switch (op) {
        case opEnd:
            load();
            step.kind = endProgram;
            steps.push_back(step);
            break;
        case opSeries: {
            const auto member = static_cast<std::size_t>(in.operand);
            if (member >= equation.seriesData_.size())
                return false;
            const SeriesBinding &binding = equation.seriesData_[member];
            if (!binding.data)
                return false;
            first = std::max(first, -static_cast<long long>(binding.lag));
            last = std::min(last, static_cast<long long>(binding.length) - 1 - binding.lag);
            step.data = binding.data;
            step.operand = binding.lag;
            hold(0, step);
            continue;
        }
        case opConstant:
            step.constant = in.constant;
            hold(1, step);
            continue;
        case opCoefficient: {
            const auto member = static_cast<std::size_t>(in.operand);
            if (member >= equation.coefficientData_.size() || !equation.coefficientData_[member])
                return false;
            step.data = equation.coefficientData_[member];
            hold(2, step);
            continue;
        }
        case opStatistic: {
            const auto record = static_cast<std::size_t>(in.operand);
            if (record >= equation.statistics_.size())
                return false;
            step.data = &equation.statistics_[record]->value;
            hold(2, step);
            continue;
        }
        case opOwnCoefficient:
            step.operand = in.operand;
            hold(3, step);
            continue;
        case opTrend:
            step.operand = in.operand;
            hold(4, step);
            continue;
        case opAddFactorPlus:
        case opAddFactorMinus:
        case opTargetFactorPlus:
        case opTargetFactorMinus:
            load();
            if (!equation.addFactorSwitch_ || !equation.modelContext_)
                continue;
            if (contextTermsVanish) {
                // The term is 0: the same addition or subtraction of 0.
                step.kind = op == opAddFactorPlus || op == opTargetFactorPlus ? addConstant
                                                                              : subtractConstant;
                step.constant = 0.0;
            } else if (shift && (op == opAddFactorPlus || op == opAddFactorMinus)) {
                // No add factor: the term is the equation shift alone.
                step.kind = shiftFactor;
                step.operand = op;
                step.data = shift;
            } else if (shift) {
                // No add factor: a target factor's term is 0.
                step.kind = op == opTargetFactorPlus ? addConstant : subtractConstant;
                step.constant = 0.0;
            } else {
                step.kind = contextFactor;
                step.operand = op;
            }
            steps.push_back(step);
            continue;
        default: {
            if (!isPlainFunction(op))
                return false;
            if (kernels::argumentCount(op) == 2) {
                // A leaf operand right of the operator goes into its step.
                if (pending && leafKind <= 2 && fusedKind(op, leafKind) >= 0) {
                    leaf.kind = fusedKind(op, leafKind);
                    steps.push_back(leaf);
                    pending = false;
                    continue;
                }
                load();
                switch (op) {
                case opAdd:
                    step.kind = addBelow;
                    break;
                case opSubtract:
                    step.kind = subtractBelow;
                    break;
                case opMultiply:
                    step.kind = multiplyBelow;
                    break;
                case opDivide:
                    step.kind = divideBelow;
                    break;
                case opPower:
                    step.kind = powerBelow;
                    break;
                default:
                    step.kind = binaryBelow;
                    step.operand = op;
                    break;
                }
                if (entries < 1)
                    return false;
                --entries;
                steps.push_back(step);
                continue;
            }
            load();
            switch (op) {
            case opNegate:
                step.kind = negateTop;
                break;
            case opLog:
                step.kind = logTop;
                break;
            case opExp:
                step.kind = expTop;
                break;
            case opAbs:
                step.kind = absTop;
                break;
            case opNA:
                step.kind = naTop;
                break;
            default:
                step.kind = unaryTop;
                step.operand = op;
                break;
            }
            steps.push_back(step);
            continue;
        }
        }
        break; // the end instruction
    }
    if (steps.empty() || steps.back().kind != endProgram || deepest > valueStackSize)
        return false;
    // A constant times a series added to (or taken from) the entry below, the
    // commonest term of a model's equations, in one step: the same product,
    // then the same sum.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (i + 2 < steps.size() && steps[i].kind == loadConstant &&
            steps[i + 1].kind == multiplySeries &&
            (steps[i + 2].kind == addBelow || steps[i + 2].kind == subtractBelow)) {
            Step fused = steps[i + 1];
            fused.kind = steps[i + 2].kind == addBelow ? addProduct : subtractProduct;
            fused.factor = steps[i].constant;
            steps[kept++] = fused;
            i += 2;
            continue;
        }
        steps[kept++] = steps[i];
    }
    steps.resize(kept);
    depth_ = deepest;
    firstObs_ = static_cast<int>(std::max<long long>(first, INT_MIN));
    lastObs_ = static_cast<int>(std::min<long long>(last, INT_MAX));
    return true;
}

double ScalarProgram::evaluate(RPNequation &equation, int obs) const
{
    if (steps_.empty() || obs < firstObs_ || obs > lastObs_)
        return evaluateRpnAt(equation, obs);
    double below[valueStackSize + 1];
    int n = 0;
    double top = 0.0;
    int error = 0;
    for (const Step *step = steps_.data();; ++step) {
        switch (step->kind) {
        case loadSeries:
            below[n++] = top;
            top = step->data[obs + step->operand];
            continue;
        case loadConstant:
            below[n++] = top;
            top = step->constant;
            continue;
        case loadAddress:
            below[n++] = top;
            top = *step->data;
            continue;
        case loadOwnCoefficient:
            below[n++] = top;
            top = step->operand < equation.ownCoefficientCount_
                      ? equation.ownCoefficientData_[step->operand]
                      : naValue;
            continue;
        case loadTrend:
            below[n++] = top;
            top = static_cast<double>(static_cast<long long>(obs) + step->operand);
            continue;
        case addSeries:
            top = top + step->data[obs + step->operand];
            continue;
        case addConstant:
            top = top + step->constant;
            continue;
        case addAddress:
            top = top + *step->data;
            continue;
        case subtractSeries:
            top = top - step->data[obs + step->operand];
            continue;
        case subtractConstant:
            top = top - step->constant;
            continue;
        case subtractAddress:
            top = top - *step->data;
            continue;
        case multiplySeries:
            top = top * step->data[obs + step->operand];
            continue;
        case multiplyConstant:
            top = top * step->constant;
            continue;
        case multiplyAddress:
            top = top * *step->data;
            continue;
        case divideSeries:
            top = kernels::divide(top, step->data[obs + step->operand], error);
            break;
        case divideConstant:
            top = kernels::divide(top, step->constant, error);
            break;
        case divideAddress:
            top = kernels::divide(top, *step->data, error);
            break;
        case addProduct:
            top = top + step->factor * step->data[obs + step->operand];
            continue;
        case subtractProduct:
            top = top - step->factor * step->data[obs + step->operand];
            continue;
        case addBelow:
            top = below[--n] + top;
            continue;
        case subtractBelow:
            top = below[--n] - top;
            continue;
        case multiplyBelow:
            top = below[--n] * top;
            continue;
        case divideBelow:
            top = kernels::divide(below[--n], top, error);
            break;
        case powerBelow:
            top = kernels::power(below[--n], top, error);
            break;
        case binaryBelow:
            top = kernels::binary(step->operand, below[--n], top, error);
            break;
        case negateTop:
            top = -top;
            continue;
        case logTop:
            top = kernels::logOf(top, error);
            break;
        case expTop:
            top = kernels::exponential(top, error);
            break;
        case absTop:
            top = std::fabs(top);
            continue;
        case naTop:
            top = naValue;
            continue;
        case unaryTop:
            top = kernels::unary(step->operand, top, error);
            break;
        case contextFactor: {
            if (!equation.addFactorSwitch_ || !equation.modelContext_)
                continue;
            const ModelEquationContext &context = *equation.modelContext_;
            const int op = step->operand;
            const int kind = context.addFactorKind();
            const double term =
                op == opAddFactorPlus || op == opAddFactorMinus
                    ? (kind == 1 ? context.addFactorAt(obs) : 0.0) + context.equationShift()
                    : (kind == 2 ? context.addFactorAt(obs) : 0.0);
            top = op == opAddFactorPlus || op == opTargetFactorPlus ? top + term : top - term;
            continue;
        }
        case shiftFactor: {
            // The context's term without an add factor: 0 plus the shift.
            const double term = 0.0 + *step->data;
            top = step->operand == opAddFactorPlus ? top + term : top - term;
            continue;
        }
        default: // endProgram
            return kernels::finalValue(top);
        }
        // An operator or function that may meet an error: the interpreter
        // raises it as it does.
        if (error)
            return evaluateRpnAt(equation, obs);
    }
}

} // namespace zolvin
