// scalar_statement.cpp: scalar statement lines computed with numbers instead of temporary objects.
#include "command/statement/scalar_statement.h"

#include "command/statement/evaluate_internal.h"
#include "command/statement/node.h"
#include "command/program/execution_handler.h"
#include "command/program/symbol_table.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "numeric/matrix/scalar.h"
#include "workfile/store/workfile.h"

#include <string_view>

namespace zolvin {

namespace {

// Step kinds besides the operators, whose steps carry the operator's node kind.
enum ScalarStepKind : int {
    stepNumber = 1,   // push the step's number
    stepVariable = 2, // push the program scalar's number
    stepObject = 3,   // push the number of the scalar object the name finds
};

// The deepest value tree a plan takes; deeper ones stay with the tree evaluator.
constexpr int maxPlanDepth = 64;

// Whether the symbol is a plain object name: no sigil, nothing to substitute,
// and its name the key the workfile is searched by.
bool isPlainObjectName(const Symbol &symbol)
{
    const std::string_view name = symbol.name.view();
    if (name.empty() || name[0] == '!' || name[0] == '%')
        return false;
    if (symbol.kind == kindSubstitutedName || symbol.resolvedKind != kindUnknown)
        return false;
    return symbolKey(name).view() == name;
}

bool isArithmetic(int kind)
{
    return kind == nodeAdd || kind == nodeSubtract || kind == nodeMultiply ||
           kind == nodeDivide || kind == nodePower;
}

// Appends the steps of a value node, its right operand before its left as
// the tree evaluator takes them; false for a node the plan cannot take.
bool appendValue(const Node &node, std::vector<ScalarStep> &steps, int depth)
{
    if (depth > maxPlanDepth)
        return false;
    if (node.kind == nodeNumber && node.childCount() == 0) {
        steps.push_back(ScalarStep{stepNumber, node.value, nullptr, FoundScalar{}});
        return true;
    }
    if (node.kind == nodeName) {
        Symbol *symbol = node.symbol;
        if (!symbol || node.subtype != subtypeUndeclared || node.flags != 0 ||
            node.childCount() != 0)
            return false;
        if (symbol->kind == kindProgramScalar) {
            steps.push_back(ScalarStep{stepVariable, 0, symbol, FoundScalar{}});
            return true;
        }
        if (!isPlainObjectName(*symbol))
            return false;
        steps.push_back(ScalarStep{stepObject, 0, symbol, FoundScalar{}});
        return true;
    }
    if (!isArithmetic(node.kind) || node.childCount() != 2 || !node.children[0] ||
        !node.children[1])
        return false;
    if (!appendValue(*node.children[1], steps, depth + 1) ||
        !appendValue(*node.children[0], steps, depth + 1))
        return false;
    steps.push_back(ScalarStep{node.kind, 0, nullptr, FoundScalar{}});
    return true;
}

// The scalar object the name finds in the current workfile now (names are
// looked up at every run, as the tree evaluator does, unless the object found
// last is kept and nothing since can make the name find another one), bound
// to the symbol; null when there is none or the object is no scalar.
Scalar *findScalar(Symbol &symbol, FoundScalar &kept)
{
    if (symbol.kind == kindSubstitutedName || symbol.resolvedKind != kindUnknown)
        return nullptr;
    workfile *wf = currentWorkfile();
    if (!wf)
        return nullptr;
    // Whether the program engine watches destructions and renames is asked
    // when a scalar is kept: it does not change while the program's lines live.
    const bool keepable = !wf->localObjects() && !wf->aliases();
    const std::uint64_t changed = ExecutionHandler::objectNamesChanged();
    if (kept.scalar && keepable && kept.home == wf && kept.namesChanged == changed) {
        symbol.boundObject = kept.scalar;
        symbol.boundWorkfile = wf;
        return kept.scalar;
    }
    kept = FoundScalar{};
    object *found = wf->findObject(symbol.name, 0, false);
    if (!found || found->typeCode() != typeScalar)
        return nullptr;
    auto *scalar = dynamic_cast<Scalar *>(found);
    if (!scalar)
        return nullptr;
    symbol.boundObject = found;
    symbol.boundWorkfile = wf;
    if (keepable && ExecutionHandler::objectNamesWatched())
        kept = FoundScalar{scalar, wf, changed};
    return scalar;
}

// Computes the plan's value into value. False when an operand is not a
// number of the kind the plan takes; true otherwise, with the error of a
// failed operation pending. An operand that names the target leaves the
// scalar found in target: nothing between the value and the assignment can
// remove it. A failed operation sets failed.
bool computeValue(ScalarPlan &plan, double &value, Scalar *&target, bool &failed)
{
    std::vector<double> &stack = plan.stack;
    stack.clear();
    for (ScalarStep &step : plan.steps) {
        switch (step.kind) {
        case stepNumber:
            stack.push_back(step.number);
            break;
        case stepVariable:
            if (step.symbol->kind != kindProgramScalar || !step.symbol->hasScalar())
                return false;
            stack.push_back(step.symbol->scalarValue());
            break;
        case stepObject: {
            Scalar *scalar = findScalar(*step.symbol, step.found);
            if (!scalar)
                return false;
            if (step.symbol == plan.target)
                target = scalar;
            stack.push_back(scalar->value());
            break;
        }
        default: {
            const double left = stack.back();
            stack.pop_back();
            const double combined = combineNumbers(step.kind, left, stack.back());
            if (errorPending()) {
                failed = true;
                return true;
            }
            stack.back() = combined;
            break;
        }
        }
    }
    value = stack.back();
    return true;
}

// The status text of an assignment to the scalar, kept between runs: made
// again when another scalar is assigned or an object may have been renamed.
const vstring &computedText(ScalarPlan &plan, const Scalar &scalar)
{
    const std::uint64_t changed = ExecutionHandler::objectNamesChanged();
    if (plan.statusScalar == &scalar && plan.statusNamesChanged == changed &&
        !plan.statusText.isEmpty())
        return plan.statusText;
    const std::string_view name = scalar.name();
    if (plan.statusText.isEmpty() || plan.statusName.view() != name) {
        plan.statusName = vstring(name);
        plan.statusText = plan.statusName + " successfully computed";
    }
    plan.statusScalar = &scalar;
    plan.statusNamesChanged = changed;
    return plan.statusText;
}

} // namespace

ScalarPlan makeScalarPlan(const Node &tree)
{
    ScalarPlan plan;
    if (tree.kind != nodeAssignment || tree.childCount() != 2 || !tree.children[0] ||
        !tree.children[1])
        return plan;
    const Node &target = *tree.children[0];
    Symbol *symbol = target.symbol;
    if (target.kind != nodeName || !symbol || target.subtype != subtypeUndeclared ||
        target.childCount() != 0)
        return plan;
    if (symbol->kind != kindProgramScalar && !isPlainObjectName(*symbol))
        return plan;
    std::vector<ScalarStep> steps;
    if (!appendValue(*tree.children[1], steps, 0))
        return plan;
    // A lone object's value may be the target itself, which the tree
    // evaluator leaves untouched.
    if (steps.size() == 1 && steps[0].kind == stepObject)
        return plan;
    plan.steps = std::move(steps);
    plan.target = symbol;
    return plan;
}

bool runScalarPlan(ScalarPlan &plan)
{
    if (plan.steps.empty() || !plan.target || errorPending())
        return false;
    Symbol &target = *plan.target;
    // A name that is new still has its object to be made by the tree evaluator.
    if (target.kind == kindNewName)
        return false;
    double value = 0;
    Scalar *scalar = nullptr;
    bool failed = false;
    if (!computeValue(plan, value, scalar, failed))
        return false;
    if (failed)
        return true;
    if (target.kind == kindProgramScalar) {
        target.setScalar(value);
        return true;
    }
    if (!scalar)
        scalar = findScalar(target, plan.targetFound);
    if (!scalar)
        return false;
    scalar->setValue(value);
    scalar->markModified();
    // No error is pending here: display updates are allowed to a verbose program alone.
    const ProgramState &state = programState();
    if (state.programRunning)
        showStatusMessage(computedText(plan, *scalar), state.verbose);
    return true;
}

} // namespace zolvin
