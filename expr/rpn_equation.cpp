// rpn_equation.cpp: the compiled formula's lifecycle: compile entry, binding to the workfile's
// data, the own coefficient vector and the lag queries.
#include "expr/rpn_equation.h"

#include "expr/arma_terms_hook.h"

#include "core/objects/nobject.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/text_case.h"
#include "expr/descrip_stat_spec.h"
#include "expr/expression_compiler_internal.h"
#include "expr/opcode_kernels_internal.h"
#include "numeric/matrix/base_matrix.h"
#include "series/coef_list.h"
#include "series/series.h"
#include "series/series_cast.h"
#include "series/var_list.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <new>

namespace zolvin {

namespace {

// The cell a coefficient reference outside its vector reads.
const double missingCell = naValue;

// Makes values hold at least size elements; those it has keep their contents.
void growTo(std::vector<double> &values, std::size_t size)
{
    if (values.size() < size)
        values.resize(size, 0.0);
}

// Change of the value-stack depth an instruction makes.
int stackEffect(int op)
{
    // Operands push one value: opcodes 1 to 8 (series to season dummy), the two basic draws, the
    // ARMA terms, and 15 to 22, the parameterless draws and date functions.
    if ((op >= opSeries && op <= opSeason) || op == opUniform || op == opNormal || op == opArma ||
        (op >= 15 && op <= 22))
        return 1;
    if (op == opStore)
        return -1;
    const int arguments = kernels::argumentCount(op);
    // The result replaces the arguments, so two arguments give -1 and one gives 0. An opcode with
    // no arguments that is not listed above also counts as 0.
    return arguments > 0 ? 1 - arguments : 0;
}

} // namespace

RPNequation::RPNequation() = default;

// Only keeps the text. Nothing is compiled until `compile` is called.
RPNequation::RPNequation(const vstring &text) : text_(text) {}

// Defined here rather than in the header because the unique_ptr members point to types the header
// only forward-declares, and deleting them needs the complete types.
RPNequation::~RPNequation() = default;

// Leaves the text, the own coefficients and the residual form alone. The cached data pointers also
// stay, but with bound_ false `storeTargetValue` refuses to use them until `bindData` has run
// again.
void RPNequation::clearCompiled()
{
    code_.clear();
    seriesList_.reset();
    coefList_.reset();
    armaTerms_.reset();
    targetText_ = vstring();
    targetKind_ = 0;
    targetIndex_ = 0;
    refersToTarget_ = false;
    leftIsExpression_ = false;
    substitutions_.clear();
    stackDepth_ = 0;
    bound_ = false;
    statistics_.clear();
    readsValues_ = true;
}

bool RPNequation::holdsOnlySeriesReferences() const
{
    // A coefficient list may exist with no members, so the count decides, not the pointer.
    const bool coefficients = coefList_ && coefList_->count() > 0;
    return !code_.empty() && !readsValues_ && statistics_.empty() && !armaTerms_ &&
           !coefficients && ownCoefficientCount_ == 0 && !separateResidualForm_ &&
           !ownResidualForm_ && !leftIsExpression_ && substitutions_.empty() &&
           compileContext_ == nullptr && (compileFlags_ & compileModelEquation) == 0;
}

bool RPNequation::compile(const vstring &text, int flags)
{
    // A null context also replaces the one recorded by an earlier compile, once the parse
    // succeeds.
    return compile(text, flags, nullptr);
}

bool RPNequation::compile(const vstring &text, int flags, const nobject *context)
{
    // An empty text answers true without touching the equation, so code from an earlier compile
    // stays in place.
    if (errorPending() || text.isEmpty())
        return !errorPending();
    // The comment after "'" and the options after "@ " are not the formula.
    std::string expression(text.view());
    // The position is 1-based and 0 means no comment. Cutting the comment first keeps an "@ "
    // inside it from being taken for options: "X*2 @ opt ' note" leaves the formula "X*2" and the
    // option text "opt".
    const int comment = findCommentStart(expression);
    if (comment > 0)
        expression.erase(comment - 1);
    const std::size_t options = expression.find("@ ");
    optionText_ = vstring();
    if (options != std::string::npos) {
        optionText_ = vstring(expression.substr(options + 2)).trimmed();
        expression.erase(options);
    }
    // Replaced before parsing, so after a failed compile the equation already holds the new text.
    text_ = vstring(trimmedBlanks(expression));
    targetObject_ = nullptr;
    // Every early return below leaves this true, which makes `holdsOnlySeriesReferences` answer
    // false for a failed compile.
    readsValues_ = true; // until a compile succeeds without them
    const int valueReadsBefore = compilerValueReads();
    EquationParser parser(*this, flags, nullptr, 0);
    try {
        if (!parser.run(std::string(text_.view())))
            return false;
    } catch (const std::bad_alloc &) {
        setErrorCode(errOutOfMemory);
        return false;
    }
    // The counter is compared with its state before the parse. Any change means a value was taken
    // into the code, which would go stale if the code were used again.
    readsValues_ = compilerValueReads() != valueReadsBefore;
    compileContext_ = context;
    if (seriesList_)
        seriesList_->shrinkToFit();
    if ((flags & compileModelEquation) && !insertAddFactorOps())
        return false;
    if ((flags & compileResidualForm) && !buildResidualForm(context))
        return false;
    return !errorPending();
}

// Walks the code once without evaluating it, adding up `stackEffect`. For X*2+1 the depth runs 1,
// 2, 1, 2, 1, so the deepest is 2. A negative depth, meaning an instruction lacks its arguments,
// is refused with the same error as a stack that is too deep. stackDepth_ changes only on success.
bool RPNequation::checkStackDepth()
{
    int depth = 0;
    int deepest = 0;
    for (const Instruction &in : code_) {
        if (in.opcode == opEnd)
            break;
        depth += stackEffect(in.opcode);
        deepest = std::max(deepest, depth);
        if (deepest > valueStackSize || depth < 0) {
            setErrorCode(errEquationTooComplex);
            return false;
        }
    }
    stackDepth_ = deepest;
    return true;
}

bool RPNequation::bindData()
{
    if (errorPending())
        return false;
    // Cleared first, so a bind that fails halfway leaves the equation unbound rather than with a
    // mix of old and new pointers.
    bound_ = false;
    try {
        const int members = seriesList_ ? seriesList_->count() : 0;
        // Entry k must stay parallel to member k of the list, since instructions and targetIndex_
        // use the member index. A skipped member keeps length 0.
        seriesData_.assign(members, SeriesBinding{});
        for (int k = 0; k < members; ++k) {
            const auto *data = asStoredMatrix(seriesList_->getMember(k));
            if (!data || !data->storage())
                continue; // no data: every read is NA
            // The smaller of the two counts bounds the reads, so a row count larger than the
            // stored elements cannot lead past the storage.
            seriesData_[k] = {data->storage(), seriesList_->memberLag(k),
                              std::min(data->rowCount(), data->storedElementCount())};
        }
        const int coefficients = coefList_ ? coefList_->count() : 0;
        // Every reference starts at the shared NA cell, so the pointer can be read without a null
        // test. It is replaced only when the element lies inside its vector.
        coefficientData_.assign(coefficients, &missingCell);
        for (int k = 0; k < coefficients; ++k) {
            const auto *vector = asStoredMatrix(coefList_->getMember(k));
            const int position = coefList_->memberLag(k);
            if (vector && vector->storage() && position >= 0 &&
                position < vector->storedElementCount())
                coefficientData_[k] = vector->storage() + position;
        }
        // A series target points at the start of its column, and `storeTargetValue` adds
        // observation and lag. A coefficient target points at the element itself. The comparison
        // with missingCell keeps the shared constant from ever becoming a place to write.
        targetData_ = nullptr;
        if (targetKind_ == 1 && members > targetIndex_ && seriesData_[targetIndex_].data)
            targetData_ = const_cast<double *>(seriesData_[targetIndex_].data);
        else if (targetKind_ == 3 && coefficients > targetIndex_ &&
                 coefficientData_[targetIndex_] != &missingCell)
            targetData_ = const_cast<double *>(coefficientData_[targetIndex_]);
        if (const workfile *wf = currentWorkfile(); wf && wf->dates())
            dates_ = *wf->dates();
        // The work arrays only grow: every evaluation writes an entry before it
        // reads it, so a formula bound again (a program line run once more)
        // keeps them without clearing them each time. The strips are sized by
        // `reserveStripBuffers` when first used.
        growTo(stack_, static_cast<std::size_t>(stackDepth_) + 2);
    } catch (const std::bad_alloc &) {
        setErrorCode(errOutOfMemory);
        return false;
    }
    // A default instruction is opEnd, so even an equation without code has an end for the
    // interpreter to stop at.
    if (code_.empty())
        code_.push_back({});
    bound_ = true;
    return true;
}

bool RPNequation::reserveStripBuffers()
{
    // Made at the first evaluation in strips, not at binding: a model binds
    // thousands of equations that are evaluated one observation at a time,
    // and tens of kilobytes of strips each would dominate its first solve.
    try {
        // One strip of 256 values per stack entry: a depth of 2 gives (2 + 2) * 256 = 1024
        // doubles, and the ten slots take 2560.
        growTo(stripStack_, (static_cast<std::size_t>(stackDepth_) + 2) * stripLength);
        growTo(stripSlots_, static_cast<std::size_t>(subexpressionSlotCount) * stripLength);
        growTo(stripScratch_, stripLength);
    } catch (const std::bad_alloc &) {
        setErrorCode(errOutOfMemory);
        return false;
    }
    return true;
}

bool RPNequation::storeTargetValue(int obs, double value)
{
    if (!bound_ || !targetData_)
        return false;
    // A coefficient is a single element, so the observation plays no part.
    if (targetKind_ == 3) {
        *targetData_ = value;
        return true;
    }
    const SeriesBinding &target = seriesData_[targetIndex_];
    // Added in 64 bits so that the sum cannot overflow. With lag -1, observation 4 writes element
    // 3. With lag 1 in a series of 10, observation 9 gives 10, which is not written, yet the
    // answer is still true because a target is bound.
    const long long at = static_cast<long long>(obs) + target.lag;
    if (at >= 0 && at < target.length)
        targetData_[at] = value;
    return true;
}

int RPNequation::addReferencedSeries(nobject *member, int lag, const vstring &text)
{
    // 0 is also the index of the first member, so a caller has to look at the error state to tell
    // a failure from a valid answer.
    if (errorPending())
        return 0;
    try {
        if (!seriesList_)
            seriesList_ = std::make_unique<var_list>(typeSeries, 30);
    } catch (const std::bad_alloc &) {
        setErrorCode(errOutOfMemory);
        return 0;
    }
    return seriesList_->insertMember(member, lag, false, listAppendPosition, false, &text);
}

// Looks the object up in the member lists by targetIndex_. The pointer kept by `setTargetObject`
// is not consulted.
nobject *RPNequation::getTargetObject() const
{
    if (targetKind_ == 1 && seriesList_)
        return seriesList_->getMember(targetIndex_);
    if (targetKind_ == 3 && coefList_)
        return coefList_->getMember(targetIndex_);
    return nullptr;
}

int RPNequation::targetLag() const
{
    return targetKind_ == 1 && seriesList_ && targetIndex_ < seriesList_->count()
               ? seriesList_->memberLag(targetIndex_)
               : 0;
}

void RPNequation::setTargetObject(nobject *target, bool force)
{
    if (force || !targetObject_)
        targetObject_ = target;
}

bool RPNequation::hasCoefficients() const
{
    return (coefList_ && coefList_->count() > 0) || errorPending();
}

int RPNequation::getMaxLagOfFirstMember() const
{
    if (errorPending() || !seriesList_ || seriesList_->count() == 0)
        return 0;
    // Lags are stored as negative offsets, hence the sign change. With members Y, Y(-1), X(-4),
    // Y(-3) the result is 3: X is another object, and member 0's own lag is not counted. Starting
    // from 0 makes leads alone give 0.
    int largest = 0;
    const nobject *first = seriesList_->getMember(0);
    for (int k = 1; k < seriesList_->count(); ++k)
        if (seriesList_->getMember(k) == first)
            largest = std::max(largest, -seriesList_->memberLag(k));
    return largest;
}

int RPNequation::getMaxLeadOfFirstMember() const
{
    if (errorPending() || !seriesList_ || seriesList_->count() == 0)
        return 0;
    int largest = 0;
    const nobject *first = seriesList_->getMember(0);
    for (int k = 1; k < seriesList_->count(); ++k)
        if (seriesList_->getMember(k) == first)
            largest = std::max(largest, seriesList_->memberLag(k));
    return largest;
}

// Unlike the two queries above, this takes in every member, the first included, and does not look
// at the error state.
int RPNequation::largestLag() const
{
    int largest = 0;
    for (int k = 0; seriesList_ && k < seriesList_->count(); ++k)
        largest = std::max(largest, -seriesList_->memberLag(k));
    return largest;
}

void RPNequation::setCoefElement(int index, double value)
{
    if (index < 0)
        return;
    if (sourceCoefficients_) {
        // A bound set is never grown: indices past its storage read NA.
        if (index >= ownCoefficientCapacity())
            return;
        // The count rises even when the value is NA, but the cell then keeps what it held. A value
        // stored here goes into the set itself, so other equations bound to it see it too.
        ownCoefficientCount_ = std::max(ownCoefficientCount_, index + 1);
        if (!errorPending() && !isNA(value))
            ownCoefficientData_[index] = value;
        return;
    }
    try {
        if (!ownCoefficients_) {
            // The new vector has max(index, 8) rows, so an index of 8 or more is still outside it
            // and the growth below follows at once: index 8 makes 8 rows, then 16; index 100 makes
            // 100, then 164.
            ownCoefficients_ = std::make_shared<std::vector<double>>(std::max(index, 8), naValue);
            ownCoefficientCount_ = 0;
        }
        std::vector<double> &values = *ownCoefficients_;
        if (index >= static_cast<int>(values.size()))
            values.resize(index > 63 ? index + 64 : 2 * index, naValue);
    } catch (const std::bad_alloc &) {
        setErrorCode(errOutOfMemory);
        return;
    }
    // The resize may have moved the elements, so the cached pointer has to be taken again.
    refreshOwnCoefficientData();
    ownCoefficientCount_ = std::max(ownCoefficientCount_, index + 1);
    if (!errorPending() && !isNA(value))
        (*ownCoefficients_)[index] = value;
}

void RPNequation::setCoefficientVector(int count, std::shared_ptr<std::vector<double>> vector)
{
    // The bound set has to go first, because `refreshOwnCoefficientData` prefers it over the
    // vector.
    sourceCoefficients_.reset();
    ownCoefficients_ = std::move(vector);
    ownCoefficientCount_ = ownCoefficients_ ? count : 0;
    refreshOwnCoefficientData();
}

void RPNequation::bindSourceCoefficients(std::shared_ptr<BaseMatrix> set)
{
    ownCoefficients_.reset();
    sourceCoefficients_ = std::move(set);
    refreshOwnCoefficientData();
    // The whole storage counts as defined, so each of its elements can be read through
    // `ownCoefficientValue`.
    ownCoefficientCount_ = sourceCoefficients_ ? ownCoefficientCapacity() : 0;
}

void RPNequation::bindCoefficients(const RPNequation &other)
{
    // With a bound set the other equation has no own vector, so sharing the vector instead would
    // leave this one without coefficients.
    if (other.sourceCoefficients_) {
        bindSourceCoefficients(other.sourceCoefficients_);
        return;
    }
    setCoefficientVector(other.ownCoefficientCount_, other.ownCoefficients_);
}

double RPNequation::ownCoefficientValue(int index) const
{
    if (index < 0 || index >= ownCoefficientCount_ || !ownCoefficientData_)
        return naValue;
    return ownCoefficientData_[index];
}

// The cached pointer owns nothing. This has to run after either holder is replaced or the own
// vector grows, or reads would go to released memory.
void RPNequation::refreshOwnCoefficientData()
{
    if (sourceCoefficients_)
        ownCoefficientData_ = sourceCoefficients_->storage();
    else
        ownCoefficientData_ = ownCoefficients_ ? ownCoefficients_->data() : nullptr;
}

int RPNequation::ownCoefficientCapacity() const
{
    // A set without storage has capacity 0, which makes `setCoefElement` return before it would
    // write through a null pointer.
    if (sourceCoefficients_)
        return sourceCoefficients_->storage() ? sourceCoefficients_->storageLength() : 0;
    return ownCoefficients_ ? static_cast<int>(ownCoefficients_->size()) : 0;
}

} // namespace zolvin
