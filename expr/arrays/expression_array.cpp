// expression_array.cpp: the element states of expression arrays (constants, unspecified elements
// and element equations), their evaluation passes, queries and texts.
#include "expr/arrays/expression_array.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "expr/rpn_equation.h"
#include "expr/scalar_evaluation.h"
#include "numeric/matrix/packed_index.h"

#include <algorithm>
#include <utility>

namespace zolvin {

namespace {

// Room of the lists at construction.
constexpr int initialListRoom = 30;
// The base observation of a pass that evaluates every equation at its offset.
constexpr int evaluateAtOffsetsOnly = -2147483647;

} // namespace

// Only room is reserved here. The array has no elements until reshape or copyEquationsFrom gives
// it a shape.
ExpressionArray::ExpressionArray(ShapeKind shape, const nobject *context)
    : shape_(shape), compileContext_(context)
{
    equations_.setCompileContext(context);
    handles_.reserve(100);
    positions_.reserve(initialListRoom);
    kinds_.reserve(initialListRoom);
    offsets_.reserve(initialListRoom);
}

ExpressionArray::~ExpressionArray() = default;

// --- Addressing ---

int ExpressionArray::storageIndex(int i, int j) const
{
    // Index into values_ and handles_. A general matrix is stored column by column: with 3 rows,
    // element (1, 2) is at 1 + 2 * 3 = 7.
    switch (shape_) {
    case ShapeKind::General:
        return i + j * rows_;
    case ShapeKind::Symmetric:
        return static_cast<int>(symmetricPackedIndex(i, j, rows_));
    case ShapeKind::Column:
        return i;
    }
    return i;
}

int ExpressionArray::positionOf(int i, int j) const
{
    // Positions number a sym's full square, unlike storageIndex, and name the lower-triangle
    // element. In order 4, both (1, 3) and (3, 1) give 3 + 1 * 4 = 7, which elementOfPosition
    // turns back into row 3, column 1.
    if (shape_ == ShapeKind::Symmetric)
        return std::max(i, j) + std::min(i, j) * rows_;
    if (shape_ == ShapeKind::Column)
        return i;
    return i + j * rows_;
}

void ExpressionArray::elementOfPosition(int position, int &i, int &j) const
{
    // The test for zero rows also keeps the division below from dividing by zero.
    if (shape_ == ShapeKind::Column || rows_ == 0) {
        i = position;
        j = 0;
        return;
    }
    i = position % rows_;
    j = position / rows_;
}

void ExpressionArray::reshape(int rows, int columns)
{
    // The equations go first, since their positions are meaningful only under the old number of
    // rows.
    deleteAllEquations();
    rows_ = std::max(0, rows);
    columns_ = std::max(0, columns);
    mirrored_ = false;
    // The cast comes before the multiplication so that the product is not computed in int. A sym
    // stores one triangle: order 4 needs 4 * 5 / 2 = 10 places.
    std::size_t count = static_cast<std::size_t>(rows_) * columns_;
    if (shape_ == ShapeKind::Symmetric)
        count = static_cast<std::size_t>(rows_) * (rows_ + 1) / 2;
    values_.assign(count, naValue);
    handles_.assign(count, unspecifiedElement);
}

void ExpressionArray::deleteAllEquations()
{
    // positions_, kinds_ and offsets_ run parallel to the equations: entry k of each describes
    // equation k, so the four must grow and shrink together.
    equations_.clear();
    positions_.clear();
    kinds_.clear();
    offsets_.clear();
    // Constants keep their handles. An element that had an equation becomes unspecified, though
    // its last value stays in values_.
    for (std::size_t s = 0; s < handles_.size(); ++s)
        if (handles_[s] >= 0)
            handles_[s] = unspecifiedElement;
}

void ExpressionArray::writeElement(int i, int j, double value, int handle)
{
    const int s = storageIndex(i, j);
    values_[s] = value;
    handles_[s] = handle;
    // In a mirrored matrix (i, j) and (j, i) share one equation: both places carry the same
    // handle, while positions_ names only one of them. Writing both here keeps them equal after
    // each evaluation.
    if (mirrored_ && i != j) {
        const int mirror = storageIndex(j, i);
        values_[mirror] = value;
        handles_[mirror] = handle;
    }
}

double ExpressionArray::valueAt(int i, int j) const
{
    return values_[storageIndex(i, j)];
}

int ExpressionArray::handleAt(int i, int j) const
{
    return handles_[storageIndex(i, j)];
}

// --- Element states ---

bool ExpressionArray::modeAllows(SetMode mode, int i, int j) const
{
    // Set requires an unspecified element and Replace a specified one; other modes pass.
    const bool specified = handleAt(i, j) != unspecifiedElement;
    if ((mode == SetMode::Set && specified) || (mode == SetMode::Replace && !specified)) {
        setErrorCode(errInvalidSpecification);
        return false;
    }
    return true;
}

void ExpressionArray::storeValueAt(double value, int i, int j)
{
    // NA is not kept as a constant: storing it makes the element unspecified.
    if (isNA(value))
        writeElement(i, j, naValue, unspecifiedElement);
    else
        writeElement(i, j, value, constantElement);
}

void ExpressionArray::removeEquationAt(int i, int j)
{
    const int k = handleAt(i, j);
    // The last equation is swapped into the gap so that the others keep their numbers. Removing 1
    // from equations 0 to 3 moves equation 3 to place 1, and its element's handle must change from
    // 3 to 1. Callers make sure the element has an equation.
    const int last = equationCount() - 1;
    std::swap(positions_[k], positions_[last]);
    std::swap(kinds_[k], kinds_[last]);
    std::swap(offsets_[k], offsets_[last]);
    equations_.swapEquations(k, last);
    positions_.pop_back();
    kinds_.pop_back();
    offsets_.pop_back();
    equations_.removeLastEquation();
    writeElement(i, j, valueAt(i, j), unspecifiedElement);
    if (k == last)
        return;
    // The equation that moved into place k belongs to another element.
    int movedRow = 0;
    int movedColumn = 0;
    elementOfPosition(positions_[k], movedRow, movedColumn);
    writeElement(movedRow, movedColumn, valueAt(movedRow, movedColumn), k);
}

int ExpressionArray::setConstantAt(double value, int i, int j, SetMode mode)
{
    if (errorPending() || !modeAllows(mode, i, j))
        return 0;
    // The equation must go before the handle is overwritten. Left in the lists, it would still
    // name this element and a later evaluation would write over the constant.
    if (handleAt(i, j) >= 0)
        removeEquationAt(i, j);
    storeValueAt(value, i, j);
    // 0 also reports a successful clearing with NA, so callers must look at the pending error to
    // recognise a failure.
    return isNA(value) ? 0 : 1;
}

int ExpressionArray::setTextAt(const vstring &text, int i, int j, const MathSymTable *table,
                               int offset, SetMode mode)
{
    if (errorPending())
        return 0;
    // Blank text clears the element. The trim works on a copy, leaving the argument as it was.
    if (vstring(text).trim().isEmpty())
        return setConstantAt(naValue, i, j, mode);
    return setExprAt(mathexpr_create(table, text.view()), i, j, offset, mode);
}

int ExpressionArray::setExprAt(const MathExpr &expression, int i, int j, int offset, SetMode mode)
{
    if (errorPending() || !modeAllows(mode, i, j))
        return 0;
    // Expressions that reduce to a number are stored as values and take up no equation; the offset
    // is then not used.
    const ElementClass element = classifyElementExpression(expression);
    if (errorPending())
        return 0;
    if (element.kind == elementConstant)
        return setConstantAt(element.value, i, j, mode);
    if (element.kind == elementUnspecified)
        return setConstantAt(naValue, i, j, mode);
    return assignEquationAt(expression, i, j, offset);
}

int ExpressionArray::setScalarTextAt(const vstring &text, int i, int j, SetMode mode)
{
    if (errorPending() || !modeAllows(mode, i, j))
        return 0;
    vstring upper;
    upper.assignUpperCase(text.text());
    double value = evaluateScalarExpression(upper);
    // A text that does not evaluate leaves the element unspecified, without an error.
    if (errorPending()) {
        // An error that cannot be dropped stays pending, and the element keeps its former state.
        if (!dropRecoverableError())
            return 0;
        value = naValue;
    }
    return setConstantAt(value, i, j, mode);
}

int ExpressionArray::addEquationAt(const MathExpr &expression, int i, int j, int offset)
{
    if (errorPending())
        return 0;
    // This method and recompileEquationAt hand over to each other on opposite tests of the handle,
    // so the calls cannot go round in a circle.
    if (handleAt(i, j) >= 0)
        return recompileEquationAt(expression, i, j, offset);
    const int priority = mathexpr_get_priority(expression);
    vstring text = mathexpr_as_text(expression, 1);
    // A compile error leaves the element as it was.
    if (!equations_.addEquation(text, equationSetExpressionFlag))
        return 0;
    // The old constant is cleared so that it does not pass for the value of an equation that has
    // not yet been evaluated.
    if (handleAt(i, j) == constantElement)
        storeValueAt(naValue, i, j);
    positions_.push_back(positionOf(i, j));
    kinds_.push_back(priority);
    offsets_.push_back(offset);
    // The new equation is the last one, which makes its number, and so the handle, equationCount()
    // - 1.
    writeElement(i, j, valueAt(i, j), equationCount() - 1);
    return 1;
}

int ExpressionArray::recompileEquationAt(const MathExpr &expression, int i, int j, int offset)
{
    if (errorPending())
        return 0;
    const int handle = handleAt(i, j);
    if (handle < 0)
        return addEquationAt(expression, i, j, offset);
    const int priority = mathexpr_get_priority(expression);
    // Priority 0 clears the element and removes its equation. Replace is allowed here because an
    // element with an equation counts as specified.
    if (priority == 0)
        return setConstantAt(naValue, i, j, SetMode::Replace);
    vstring text = mathexpr_as_text(expression, 1);
    // The equation is replaced in place, so handle and position stay valid. Kind and offset change
    // only after it compiles.
    if (!equations_.replaceEquation(handle, text, equationSetExpressionFlag))
        return 0;
    kinds_[handle] = priority;
    offsets_[handle] = offset;
    return 1;
}

int ExpressionArray::assignEquationAt(const MathExpr &expression, int i, int j, int offset)
{
    if (handleAt(i, j) == unspecifiedElement)
        return addEquationAt(expression, i, j, offset);
    return recompileEquationAt(expression, i, j, offset);
}

// --- Evaluation ---

bool ExpressionArray::evaluateListed(const std::vector<int> &equations, int t, bool atObservation)
{
    if (errorPending())
        return false;
    for (const int k : equations) {
        RPNequation &equation = *equations_.equation(k);
        // With t = 5 and offset -1 the equation is evaluated at observation 4; without a base
        // observation the offset itself is the observation.
        const int obs = atObservation ? t + offsets_[k] : offsets_[k];
        // Once an error is pending every later equation gives NA.
        double value = naValue;
        if (!errorPending() && equation.bindData())
            value = evaluateRpnAt(equation, obs);
        int i = 0;
        int j = 0;
        elementOfPosition(positions_[k], i, j);
        // The handle k is written back even when the value is NA, so the element keeps its
        // equation and can be evaluated again.
        writeElement(i, j, isNA(value) ? naValue : value, k);
    }
    if (errorPending()) {
        // The error is copied before it is dropped, and the first one met is kept in
        // suppressedError_ until something resets its code.
        SuppressedError met{errorCode(), errorSubject(), errorDetail()};
        if (!dropRecoverableError())
            return false;
        if (suppressedError_.code == 0)
            suppressedError_ = std::move(met);
    }
    // False here can also mean that there was nothing to evaluate, without any error.
    return !equations.empty();
}

template <class Choose> bool ExpressionArray::evaluatePass(Choose choose, int base)
{
    if (errorPending())
        return false;
    std::vector<int> chosen;
    for (int k = 0; k < equationCount(); ++k)
        if (choose(k))
            chosen.push_back(k);
    return evaluateListed(chosen, base, base != evaluateAtOffsetsOnly);
}

bool ExpressionArray::evaluateAll()
{
    return evaluatePass([](int) { return true; }, evaluateAtOffsetsOnly);
}

bool ExpressionArray::evaluateFixed()
{
    // Kind 3 equations are evaluated at their offsets alone; evaluateAt leaves them out for t of 1
    // or more.
    return evaluatePass([this](int k) { return kinds_[k] == 3; }, evaluateAtOffsetsOnly);
}

bool ExpressionArray::evaluateAt(int t)
{
    // Kind 2 is left out at any t. Kind 3 joins only below observation 1: t = 0 evaluates it, t =
    // 5 does not.
    return evaluatePass([this, t](int k) { return kinds_[k] != 2 && (kinds_[k] != 3 || t < 1); },
                        t);
}

std::vector<int>
ExpressionArray::equationsOf(const std::vector<std::pair<int, int>> &elements) const
{
    std::vector<int> equations;
    // Constants and unspecified elements are passed over. An element listed twice gives its
    // equation twice.
    for (const auto &[i, j] : elements)
        if (handleAt(i, j) >= 0)
            equations.push_back(handleAt(i, j));
    return equations;
}

// --- Queries ---

int ExpressionArray::kindAt(int i, int j) const
{
    const int handle = handleAt(i, j);
    // A stored constant answers 2, the same kind as an equation of kind 2.
    if (handle == unspecifiedElement)
        return 0;
    return handle == constantElement ? 2 : kinds_[handle];
}

int ExpressionArray::offsetAt(int i, int j) const
{
    const int handle = handleAt(i, j);
    return handle >= 0 ? offsets_[handle] : 0;
}

vstring ExpressionArray::textAt(int i, int j) const
{
    if (errorPending())
        return vstring();
    const int handle = handleAt(i, j);
    if (handle >= 0)
        return equations_.equation(handle)->text();
    // Constants and unspecified elements are both formatted from their stored value, so the text
    // alone does not tell the state; kindAt does.
    return formatNumber(valueAt(i, j));
}

bool ExpressionArray::isNumeric() const
{
    // Only the equations are examined, so an array without equations counts as numeric, even if
    // its elements are unspecified.
    return !errorPending() &&
           std::all_of(kinds_.begin(), kinds_.end(), [](int k) { return k == 2; });
}

bool ExpressionArray::isConstant() const
{
    return !errorPending() &&
           std::all_of(kinds_.begin(), kinds_.end(), [](int k) { return k == 2 || k == 3; });
}

bool ExpressionArray::hasRandomElements() const
{
    return !errorPending() &&
           std::any_of(kinds_.begin(), kinds_.end(), [](int k) { return k == 1; });
}

vstring ExpressionArray::joinTexts(const std::vector<std::pair<int, int>> &elements,
                                   const vstring &separator, int lineLength) const
{
    vstring text;
    for (std::size_t n = 0; n < elements.size(); ++n) {
        // The line break replaces the separator. With lineLength 3 it stands before elements 3 and
        // 6, counted from 0.
        if (n > 0)
            text += lineLength > 0 && n % lineLength == 0 ? vstring("\n") : separator;
        text += textAt(elements[n].first, elements[n].second);
    }
    return text;
}

void ExpressionArray::copyEquationsFrom(const ExpressionArray &source)
{
    // This array is emptied before the source is read, so the source must be another array.
    deleteAllEquations();
    compileContext_ = source.compileContext_;
    equations_.setCompileContext(compileContext_);
    rows_ = source.rows_;
    columns_ = source.columns_;
    mirrored_ = source.mirrored_;
    values_ = source.values_;
    // The handles can be copied unchanged because the equations are added below in the same order.
    handles_ = source.handles_;
    for (int k = 0; k < source.equationCount(); ++k) {
        vstring text = source.equations_.equation(k)->text();
        // Stopping at the first failure keeps the numbers aligned with the copied handles. If the
        // third of five fails, equations 0 and 1 remain and the elements with handles 2 to 4 are
        // reset below.
        if (!equations_.addEquation(text, equationSetExpressionFlag))
            break;
        positions_.push_back(source.positions_[k]);
        kinds_.push_back(source.kinds_[k]);
        offsets_.push_back(source.offsets_[k]);
    }
    // Elements whose equation could not be copied become unspecified.
    for (std::size_t s = 0; s < handles_.size(); ++s)
        if (handles_[s] >= equationCount()) {
            handles_[s] = unspecifiedElement;
            values_[s] = naValue;
        }
}

} // namespace zolvin
