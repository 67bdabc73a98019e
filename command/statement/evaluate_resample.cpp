// evaluate_resample.cpp: @RESAMPLE, @PERMUTE and @SHUFFLE, rows of a matrix or vector drawn at
// random from the program's current generator.
#include "command/statement/evaluate_resample.h"
#include "command/statement/evaluate_internal.h"
#include "command/statement/node.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/vector.h"
#include "numeric/misc/random.h"

#include <climits>
#include <cmath>
#include <memory>

namespace zolvin {

namespace {

// Error 998 with the whole message as its subject.
void resampleError(const char *message)
{
    setErrorWithText(errMessageInSubject, vstring(message), vstring());
}

bool isResampleInput(int type)
{
    return type == typeMatrix || type == typeVector || type == typeCoef;
}

// A number of rows as an int: truncated toward zero; NA counts as 0.
double truncatedCount(double value)
{
    return isNA(value) || std::isnan(value) ? 0.0 : std::trunc(value);
}

// Output row `to` := input row `from`, every column.
void copyRow(const BaseMatrix &input, int from, BaseMatrix &output, int to, int columns)
{
    for (int column = 0; column < columns; ++column)
        *output.elementAddress(column, to) = *input.elementAddress(column, from);
}

// A new result of the input's kind: a matrix for a matrix, else a vector.
std::unique_ptr<BaseMatrix> makeResult(const BaseMatrix &input, int rows)
{
    if (input.typeCode() == typeMatrix)
        return std::make_unique<Matrix>(input.columnCount(), rows);
    return std::make_unique<Vector>(rows);
}

// Hands the finished result over, or returns an empty reference if an error is pending. In that
// case the unique_ptr still owns the result and destroys it on return; release() gives it up only
// on success.
ObjectRef ownedResult(std::unique_ptr<BaseMatrix> result)
{
    if (errorPending())
        return {};
    return ObjectRef{result.release(), 1};
}

} // namespace

// Fills output block by block: draws a start row, copies up to blockSize rows from there and moves
// on until total rows are written. blockSize must be at least 1, since the loop advances by it,
// and weights, when given, needs an entry for each possible start. Output must be a different
// object from input, because input rows are read again after output rows are written.
void resampleRows(const BaseMatrix &input, BaseMatrix &output, int extraRows, int blockSize,
                  const Vector *weights)
{
    if (errorPending())
        return;
    const int rows = input.rowCount();
    const int columns = input.columnCount();
    const int total = rows + extraRows;
    // Counts the rows that can begin a full block: 5 rows with blocks of 3 give 3 starts, rows 0
    // to 2.
    const int starts = rows - blockSize + 1;
    if (starts < 1 || total < 1) {
        resampleError("Block size exceeds rows to draw");
        return;
    }
    // Running totals of the weights, scaled below to end at 1, turn one uniform draw into a
    // weighted start. Weights 1, 2, 3, 4 sum to 10 and become 0.1, 0.3, 0.6, 1.0.
    Vector cumulative;
    if (weights) {
        cumulative.resize(1, starts, 0.0, false);
        if (errorPending())
            return;
        double sum = 0.0;
        for (int i = 0; i < starts; ++i) {
            const double w = *weights->elementAddress(0, i);
            // Written as !(w >= 0.0) so that a NaN, which fails every comparison, is refused along
            // with negative weights.
            if (isNA(w) || !(w >= 0.0)) {
                resampleError("Weights must be non-missing and non-negative.");
                return;
            }
            sum += w;
            *cumulative.elementAddress(0, i) = sum;
        }
        // Must come before the division below, which would otherwise be 0 / 0.
        if (sum == 0.0) {
            resampleError("Weights cannot be all zero.");
            return;
        }
        for (int i = 0; i < starts; ++i)
            *cumulative.elementAddress(0, i) /= sum;
    }
    if (output.columnCount() != columns || output.rowCount() != total) {
        output.resize(columns, total, 0.0, false);
        if (errorPending())
            return;
    }
    int filled = 0;
    while (filled < total) {
        const double u = uniformDraw();
        // The search yields the number of totals not above u, which is the zero-based start row:
        // with 0.1, 0.3, 0.6, 1.0 a draw of 0.35 gives 2. Unweighted, 3 starts and a draw of 0.5
        // give row 1.
        int r = weights ? Vector::searchCumulative(cumulative, u)
                        : static_cast<int>(static_cast<double>(starts) * u);
        // Keeps the block inside the input should u reach 1, where either formula would give
        // starts itself.
        if (r >= starts)
            r = starts - 1;
        // The second condition cuts the last block: 7 rows in blocks of 3 are filled as 3, 3 and
        // 1.
        for (int i = 0; i < blockSize && filled + i < total; ++i)
            copyRow(input, r + i, output, filled + i, columns);
        filled += blockSize;
    }
    output.markModified();
}

// Shuffles a list of row numbers rather than the rows, filling output from its last row to its
// first. Output must not be the input object, as rows still to be read would be overwritten.
void permuteRows(const BaseMatrix &input, BaseMatrix &output)
{
    if (errorPending())
        return;
    const int rows = input.rowCount();
    const int columns = input.columnCount();
    if (output.columnCount() != columns || output.rowCount() != rows) {
        output.resize(columns, rows, 0.0, false);
        if (errorPending())
            return;
    }
    std::vector<int> positions(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i)
        positions[static_cast<std::size_t>(i)] = i;
    // The first i positions hold the rows not yet used. The pass for i = 1 has no choice left but
    // still takes a draw, so a permutation uses exactly one draw per row; changing that would
    // shift later results for a given seed.
    for (int i = rows; i >= 1; --i) {
        int r = static_cast<int>(std::floor(uniformDraw() * i));
        if (r >= i)
            r = i - 1;
        copyRow(input, positions[static_cast<std::size_t>(r)], output, i - 1, columns);
        // Moves the used row out of the range of later draws. With positions 0, 1, 2 and r = 1,
        // row 1 goes to the last output row and the list becomes 0, 2, 1, leaving 0 and 2 to draw
        // from.
        std::swap(positions[static_cast<std::size_t>(r)],
                  positions[static_cast<std::size_t>(i - 1)]);
    }
    output.markModified();
}

ObjectRef evalResample(ExecutionHandler &handler, Node &node)
{
    if (node.childCount() == 0 || tooManyArguments(node, 4)) {
        // An error already set is kept; a call with no arguments gets the same code as one with
        // too many.
        if (!errorPending())
            setErrorWithText(errTooManyArguments, vstring(), vstring());
        return {};
    }
    Value input = getCallArgument(handler, node, 0, true);
    const double extra = truncatedCount(numericArgument(handler, node, 1, 0.0, false));
    const double block = numericArgument(handler, node, 2, 1.0, false);
    Value weights = getCallArgument(handler, node, 3, false);
    if (errorPending() || input.isNull())
        return {};
    if (!isResampleInput(input.type())) {
        resampleError("First argument must be a matrix, vector, or coef");
        return {};
    }
    const BaseMatrix &source = *asBaseMatrix(input.get());
    // Added as doubles, so a huge extra count cannot overflow an int before the range checks
    // below. Those checks also make the later casts of rows and extra fit.
    const double rows = static_cast<double>(source.rowCount()) + extra;
    if (rows < 1.0) {
        resampleError("No rows to draw");
        return {};
    }
    if (rows > static_cast<double>(INT_MAX)) {
        setErrorWithText(errMatrixSize, vstring(), vstring());
        return {};
    }
    // A block longer than the input itself could start before its first
    // row, so it is refused against the input's rows as well as the rows
    // to draw.
    const double blockRows = !isNA(block) && block >= 1.0 ? std::trunc(block) : 1.0;
    // The rows to draw can be fewer than the input's when extra is negative: 5 rows with extra -3
    // leave 2, so a block of 3 is refused.
    if (blockRows > rows || blockRows > static_cast<double>(source.rowCount())) {
        resampleError("Block size exceeds rows to draw");
        return {};
    }
    const Vector *weightVector = nullptr;
    // Without a fourth argument weightVector stays null, which makes resampleRows draw all starts
    // with equal probability.
    if (!weights.isNull()) {
        if (weights.type() != typeVector) {
            resampleError("Fourth argument for weights must be a vector");
            return {};
        }
        weightVector = dynamic_cast<const Vector *>(weights.get());
        if (!weightVector || weightVector->length() != source.rowCount()) {
            resampleError("Weighting vector must have the same number of rows as the input matrix");
            return {};
        }
    }
    auto result = makeResult(source, static_cast<int>(rows));
    if (errorPending())
        return {};
    // May still fail on the weights' values, which are checked only there; ownedResult then drops
    // the partly prepared result.
    resampleRows(source, *result, static_cast<int>(extra), static_cast<int>(blockRows),
                 weightVector);
    return ownedResult(std::move(result));
}

ObjectRef evalPermute(ExecutionHandler &handler, Node &node)
{
    if (node.childCount() != 1) {
        setErrorWithText(errTooManyArguments, vstring(), vstring());
        return {};
    }
    Value input = getCallArgument(handler, node, 0, true);
    if (errorPending() || input.isNull())
        return {};
    if (!isResampleInput(input.type())) {
        resampleError("Input argument must be a matrix, vector, or coef");
        return {};
    }
    const BaseMatrix &source = *asBaseMatrix(input.get());
    // Same number of rows as the input, so permuteRows finds the shape already right for a matrix
    // or a single column and skips its resize.
    auto result = makeResult(source, source.rowCount());
    if (errorPending())
        return {};
    permuteRows(source, *result);
    return ownedResult(std::move(result));
}

} // namespace zolvin
