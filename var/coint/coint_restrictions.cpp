// coint_restrictions.cpp: the cointegration restriction text read into linear restrictions on
// alpha and beta and their free forms vec(beta) = Hbeta phi + hbeta, vec(alpha') = Halpha psi.
#include "var/coint/coint_restrictions.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "output/text_object.h"
#include "var/coint/johansen.h"
#include "var/coint/linear_restrict_parser.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace zolvin {

// Element (row, col) of a column-major matrix.
static double &restrictionCell(const Matrix &m, int row, int col)
{
    // elementAddress takes the column first, and so do the Matrix constructor and resize; this
    // helper lets the rest of the code write (row, col). The reference is writable even though the
    // matrix is passed as const.
    return *m.elementAddress(col, row);
}

// NA has two roles here: in a pattern it marks a free element and is welcome, while in the other
// inputs it makes them invalid, which is what validate() uses this for.
static bool restrictionHoldsNA(const Matrix &m)
{
    for (int col = 0; col < m.columnCount(); ++col)
        for (int row = 0; row < m.rowCount(); ++row)
            if (isNA(restrictionCell(m, row, col)))
                return true;
    return false;
}

// A matrix without elements stands for an argument that was not given, such as absent weights.
static bool restrictionHasElements(const Matrix &m)
{
    return m.rowCount() > 0 && m.columnCount() > 0;
}

// Copies the matrix into the output, resized to its shape.
static void copyFreeFormMatrix(const Matrix &source, Matrix &target)
{
    target.resize(source.columnCount(), source.rowCount(), 0.0, false);
    // After a failed resize the target may not have the source's shape, so nothing is copied into
    // it.
    if (errorPending())
        return;
    for (int col = 0; col < source.columnCount(); ++col)
        for (int row = 0; row < source.rowCount(); ++row)
            restrictionCell(target, row, col) = restrictionCell(source, row, col);
}

static void setRestrictionInternalError()
{
    setErrorCode(errInternal);
}

static void setRestrictionMessage(const char *text)
{
    setErrorWithText(errMessageInSubject, vstring(text), vstring());
}

static void setDependentRestrictions()
{
    setErrorCode(errRestrictionsDependent);
}

// What the two matrices mean depends on the kind. A constructor can't return a failure, so bad
// input is left as the pending error, which getFreeForm() tests before it touches any member.
LinearRestrictions::LinearRestrictions(const Matrix &first, const Matrix &second, int kind)
    : kind(kind)
{
    if (errorPending())
        return;
    if (!restrictionHasElements(first)) {
        setRestrictionInternalError();
        return;
    }
    copyInputs(first, second);
    validate();
}

// Fills only the members that belong to the kind. The others stay null, and that is how the later
// steps know what still has to be derived.
void LinearRestrictions::copyInputs(const Matrix &first, const Matrix &second)
{
    switch (kind) {
    case patternRestrictions:
        pattern = std::make_unique<Matrix>(first);
        if (restrictionHasElements(second))
            weights = std::make_unique<Matrix>(second);
        return;
    case linearRestrictions:
        restrictionMatrix = std::make_unique<Matrix>(first);
        restrictionTargets = std::make_unique<Matrix>(second);
        return;
    case freeFormRestrictions:
        freeBasis = std::make_unique<Matrix>(first);
        if (restrictionHasElements(second))
            freeOffset = std::make_unique<Matrix>(second);
        return;
    default:
        setRestrictionInternalError();
    }
}

void LinearRestrictions::validate()
{
    if (errorPending())
        return;
    bool valid = true;
    // Each pattern row uses the weights row of the same number, hence the equal row counts. The
    // pattern itself isn't tested for NA, since NA there means free.
    if (kind == patternRestrictions && weights)
        valid = weights->rowCount() == pattern->rowCount() && !restrictionHoldsNA(*weights);
    if (kind == linearRestrictions)
        valid = restrictionTargets->rowCount() == restrictionMatrix->rowCount() &&
                !restrictionHoldsNA(*restrictionMatrix) && !restrictionHoldsNA(*restrictionTargets);
    if (kind == freeFormRestrictions) {
        const int rows = freeBasis->rowCount();
        // A basis with one row and one column is the form solveFreeForm() gives when nothing is
        // free, and then the offset's row count need not match it. For four unknowns all fixed,
        // the basis is 1 by 1 and the offset has 4 rows. The offset, optional when copied, is
        // required here.
        valid = (rows > 1 || freeBasis->columnCount() == 1) && freeOffset &&
                (rows == 1 || freeOffset->rowCount() == rows) && !restrictionHoldsNA(*freeBasis) &&
                !restrictionHoldsNA(*freeOffset);
    }
    if (!valid)
        setRestrictionInternalError();
}

// Derives the free form on the first call and keeps it, so later calls only copy. A pattern first
// becomes R x = q and then takes the same road as linear restrictions; input already in free form
// is handed back as it came.
bool LinearRestrictions::getFreeForm(Matrix &basis, Matrix &offset)
{
    if (errorPending())
        return false;
    if (!freeBasis || !freeOffset) {
        if (kind == freeFormRestrictions) {
            setRestrictionInternalError();
            return false;
        }
        if (kind == patternRestrictions && !patternToLinearForm())
            return false;
        if (!solveFreeForm())
            return false;
    }
    copyFreeFormMatrix(*freeBasis, basis);
    copyFreeFormMatrix(*freeOffset, offset);
    return !errorPending();
}

// Gives every fixed cell of the pattern one row of R and one target in q. Cells are visited column
// by column, so restriction numbers follow that order.
bool LinearRestrictions::patternToLinearForm()
{
    if (restrictionMatrix)
        return true;
    const Matrix &p = *pattern;
    const int rows = p.rowCount();
    const int columns = p.columnCount();
    // Counted beforehand because R and q are created with exactly one row per fixed cell.
    int fixed = 0;
    for (int col = 0; col < columns; ++col)
        for (int row = 0; row < rows; ++row)
            fixed += isNA(restrictionCell(p, row, col)) ? 0 : 1;
    if (fixed == 0) {
        setRestrictionMessage("One of the restriction matrix does not contain any restrictions.");
        return false;
    }
    const int width = weights ? weights->columnCount() : 1;
    auto r = std::make_unique<Matrix>(rows * columns * width, fixed);
    auto q = std::make_unique<Matrix>(1, fixed);
    int restriction = 0;
    for (int col = 0; col < columns; ++col) {
        for (int row = 0; row < rows; ++row) {
            if (isNA(restrictionCell(p, row, col)))
                continue;
            restrictionCell(*q, restriction, 0) = restrictionCell(p, row, col);
            if (weights) {
                // With weights a cell fixes a weighted sum and not a single element. For width 2
                // and pattern column 1, the weights of this row go into columns 2 and 3 of R.
                for (int w = 0; w < width; ++w)
                    restrictionCell(*r, restriction, col * width + w) =
                        restrictionCell(*weights, row, w);
            } else {
                // The unknowns are the pattern's cells stacked by column. In a pattern of 3 rows,
                // the cell at row 1, column 1 is unknown 1 * 3 + 1 = 4.
                restrictionCell(*r, restriction, col * rows + row) = 1.0;
            }
            ++restriction;
        }
    }
    restrictionMatrix = std::move(r);
    restrictionTargets = std::move(q);
    return !errorPending();
}

// Solves R x = q for as many unknowns as there are restrictions and leaves the others as the
// parameters phi. For x0 + 2 x1 = 4 the larger coefficient makes x1 the pivot, the row becomes x1
// + 0.5 x0 = 2, and the result is offset (0, 2) with basis (1, -0.5).
bool LinearRestrictions::solveFreeForm()
{
    if (freeBasis && freeOffset)
        return true;
    const int m = restrictionMatrix->rowCount();
    const int n = restrictionMatrix->columnCount();
    // 1. Independent rows: the singular-value rank at its default tolerance.
    const int rank = restrictionMatrix->rank(-1.0);
    if (errorPending())
        return false;
    // This refuses repeated and contradictory rows, and also more rows than unknowns, since the
    // rank can't exceed n. Hence m <= n from here on, and every step j below has a column j to
    // start from.
    if (rank != m) {
        setDependentRestrictions();
        return false;
    }
    // 2. Gauss-Jordan elimination with column pivoting, the same row
    // operations on q; the first of equal magnitudes is the pivot.
    Matrix a(*restrictionMatrix);
    std::vector<double> q(static_cast<std::size_t>(m));
    for (int row = 0; row < m; ++row)
        q[row] = restrictionCell(*restrictionTargets, row, 0);
    std::vector<int> permutation(static_cast<std::size_t>(n));
    // permutation[i] is the original number of the unknown now standing in column i. It must
    // follow every column swap, or the results in step 4 land on the wrong unknowns.
    std::iota(permutation.begin(), permutation.end(), 0);
    for (int j = 0; j < m; ++j) {
        int pivotColumn = j;
        for (int col = j + 1; col < n; ++col)
            if (std::fabs(restrictionCell(a, j, col)) >
                std::fabs(restrictionCell(a, j, pivotColumn)))
                pivotColumn = col;
        const double pivot = restrictionCell(a, j, pivotColumn);
        // Only rounding can leave an exact zero after the rank check; the rows
        // are then as good as dependent.
        if (pivot == 0.0) {
            setDependentRestrictions();
            return false;
        }
        if (pivotColumn != j) {
            // The whole column is swapped, finished rows above j included, because their entries
            // belong to the same unknown.
            for (int row = 0; row < m; ++row)
                std::swap(restrictionCell(a, row, j), restrictionCell(a, row, pivotColumn));
            std::swap(permutation[j], permutation[pivotColumn]);
        }
        // The divisor is the saved pivot, not the cell, which turns into 1 at the first pass of
        // this loop.
        for (int col = j; col < n; ++col)
            restrictionCell(a, j, col) /= pivot;
        q[j] /= pivot;
        for (int row = j + 1; row < m; ++row) {
            // Kept in a local because the loop below starts at column j and clears this very cell,
            // while q still needs the factor afterwards.
            const double factor = restrictionCell(a, row, j);
            if (factor == 0.0)
                continue;
            for (int col = j; col < n; ++col)
                restrictionCell(a, row, col) -= factor * restrictionCell(a, j, col);
            q[row] -= factor * q[j];
        }
    }
    // 3. Back substitution clears the columns above the pivots.
    for (int j = m - 1; j > 0; --j) {
        // Going from the last pivot to the first, row j already has zeros under the later pivots,
        // so subtracting it doesn't refill columns cleared before.
        for (int row = 0; row < j; ++row) {
            const double factor = restrictionCell(a, row, j);
            if (factor == 0.0)
                continue;
            for (int col = j; col < n; ++col)
                restrictionCell(a, row, col) -= factor * restrictionCell(a, j, col);
            q[row] -= factor * q[j];
        }
    }
    // 4. x(perm(i)) = q'(i) - B(i, .) phi for the pivots, x(perm(i)) = phi(i - m) for the rest.
    const int free = n - m;
    // With nothing free the basis is a single zero cell in place of a matrix without columns;
    // parseRestrictions() recognises a fully fixed alpha by its one row. Cells not written below
    // rely on a new Matrix starting at zero.
    auto basis = std::make_unique<Matrix>(free > 0 ? free : 1, free > 0 ? n : 1);
    auto offset = std::make_unique<Matrix>(1, n);
    for (int i = 0; i < m && i < n; ++i) {
        for (int c = 0; c < free; ++c)
            restrictionCell(*basis, permutation[i], c) = -restrictionCell(a, i, m + c);
        restrictionCell(*offset, permutation[i], 0) = q[i];
    }
    // Each free unknown equals its own parameter, so its row holds a single 1 and its offset stays
    // zero.
    for (int i = m; i < n; ++i)
        restrictionCell(*basis, permutation[i], i - m) = 1.0;
    freeBasis = std::move(basis);
    freeOffset = std::move(offset);
    return !errorPending();
}

// Reports failure only through the pending error, so callers must test errorPending() before they
// use the outputs.
void Johansen::restrictionsToFreeForm(const Matrix &r, const Matrix &q, Matrix &basis,
                                      Matrix &offset)
{
    LinearRestrictions restrictions(r, q, linearRestrictions);
    (void)restrictions.getFreeForm(basis, offset);
}

// Sorts one parsed form into the alpha or the beta rows of the work state. c[0] is the constant,
// c[1] to c[k * k] belong to alpha, and the s * k entries after them to beta, so c needs k * k + s
// * k + 1 elements. Failures are left as the pending error.
void Johansen::addRestriction(const std::vector<double> &c, RestrictionWork &work) const
{
    const int k = endogenousCount;
    const int s = augmentedCount;
    const int n = k * k + s * k;
    bool alpha = false, beta = false;
    for (int u = 1; u <= n; ++u) {
        if (c[u] == 0.0)
            continue;
        if (u <= k * k) {
            alpha = true;
            // Alpha's coefficients come relation by relation, k equations each. With k = 3, u = 6
            // gives (6 - 1) / 3 + 1 = 2, the second relation.
            work.maxAlphaRelation = std::max(work.maxAlphaRelation, (u - 1) / k + 1);
        } else {
            beta = true;
            // In beta the relation runs fastest, so it is the remainder and not the quotient. With
            // s = 4, the sixth beta coefficient gives 5 % 4 + 1 = 2.
            work.maxBetaRelation = std::max(work.maxBetaRelation, (u - k * k - 1) % s + 1);
        }
    }
    if (alpha && beta) {
        setRestrictionMessage("Joint restriction on alpha and beta not allowed.");
        return;
    }
    if (alpha) {
        // The work matrix has k * k rows, and more restrictions than alpha has elements can't be
        // independent anyway.
        if (work.alphaCount + 1 > k * k) {
            setDependentRestrictions();
            return;
        }
        if (c[0] != 0.0) {
            setRestrictionMessage(
                "Restrictions on alpha must be homogeneous (normalization free).");
            return;
        }
        // Equation-major columns: for each equation its k relation coefficients.
        for (int t = 0; t < k * k; ++t)
            if (c[t + 1] != 0.0)
                restrictionCell(work.alphaRestrictions, work.alphaCount, (t % k) * k + t / k) =
                    c[t + 1];
        ++work.alphaCount;
        return;
    }
    // A form whose coefficients are all zero also gets here and adds a row of zeros, which
    // parseRestrictions() ends up refusing.
    if (work.betaCount + 1 > s * k) {
        setDependentRestrictions();
        return;
    }
    // Relation-major columns: for each relation its s variable coefficients.
    // The coefficients of a relation beyond the k-th have no column; the
    // relation count check refuses them.
    for (int t = 0; t < s * k; ++t) {
        // With s = 4 and k = 3, t = 2 goes to column 2 * 4 + 0 = 8, while t = 3 would need column
        // 12, just past the last one.
        const int col = (t % s) * s + t / s;
        if (c[k * k + t + 1] != 0.0 && col < s * k)
            restrictionCell(work.betaRestrictions, work.betaCount, col) = c[k * k + t + 1];
    }
    // The form reads c[0] + c x = 0, so the constant changes sign as it moves to the right side: a
    // constant of -1 becomes the target 1.
    work.betaTargets[work.betaCount] = -c[0];
    ++work.betaCount;
}

// The first rows and columns of a matrix as a new one.
static Matrix leadingRestrictionBlock(const Matrix &source, int rows, int columns)
{
    Matrix block(columns, rows);
    for (int col = 0; col < columns; ++col)
        for (int row = 0; row < rows; ++row)
            restrictionCell(block, row, col) = restrictionCell(source, row, col);
    return block;
}

// Serves as the free form of a side without restrictions: each element is its own parameter.
static void makeRestrictionIdentity(Matrix &m, int order)
{
    m.resize(order, order, 0.0, false);
    if (errorPending())
        return;
    for (int i = 0; i < order; ++i)
        restrictionCell(m, i, i) = 1.0;
}

// Feeds each non-empty line to the parser and passes on its restrictions one at a time, stopping
// at the first error. It reads augmentedCount, which parseRestrictions() must have set.
bool Johansen::readRestrictionText(TextObject &text, RestrictionWork &work)
{
    const int k = endogenousCount;
    const int s = augmentedCount;
    // These sizes fix the layout of the forms and must agree with the index arithmetic in
    // addRestriction().
    LinearRestrictParser parser(k, k, s, k);
    std::vector<double> form;
    for (std::optional<vstring> line = text.firstLine(skipEmptyLines); line && !errorPending();
         line = text.readLine(skipEmptyLines, 0)) {
        parser.setText(line->view());
        while (parser.parseRestrictionList(form)) {
            addRestriction(form, work);
            if (errorPending())
                return false;
        }
        // The parser returns false both at the end of a line and on bad syntax, and only this
        // message tells them apart. If its wording changed, every line read to its end would be
        // reported as an error.
        if (parser.message() != "empty expression") {
            setErrorWithText(errMessageInSubject, vstring("Restriction syntax error:"),
                             vstring(std::string_view(parser.message())));
            return false;
        }
    }
    return !errorPending();
}

// Returns 1 when all three outputs are filled, else 0. A null text gives 0 without setting an
// error. Alpha has no offset output because its restrictions are homogeneous, which makes the
// offset zero.
int Johansen::parseRestrictions(Matrix &betaBasis, Matrix &betaOffset, Matrix &alphaBasis,
                                TextObject *text)
{
    // 1. Sizes and the working state.
    if (errorPending() || text == nullptr)
        return 0;
    const int k = endogenousCount;
    const int s = johansenAugmentedCount(trendCase, k);
    // Must be set before the text is read, since readRestrictionText() and addRestriction() take
    // their sizes from it.
    augmentedCount = s;
    RestrictionWork work{Matrix(k * k, k * k), Matrix(s * k, s * k),
                         std::vector<double>(static_cast<std::size_t>(s * k), 0.0)};
    // 2. Every line, every restriction on it.
    if (!readRestrictionText(*text, work))
        return 0;
    // 3. The relations named: 1 .. k - 1.
    const int d = std::max(work.maxAlphaRelation, work.maxBetaRelation);
    // Alpha and beta share one d, the highest relation named on either side, and both bases are
    // sized by it. With k = 3, naming relation 2 in alpha and relation 1 in beta gives d = 2;
    // naming relation 3 is refused.
    if (d < 1 || d >= k) {
        setRestrictionMessage(
            "Restrictions contain invalid indices given specified number of cointegrating "
            "equations.");
        return 0;
    }
    if (work.alphaCount + work.betaCount == 0)
        return 0;
    // 4. No more restrictions than elements of the d relations.
    if (k * d < work.alphaCount || s * d < work.betaCount) {
        setRestrictionMessage("Too many restrictions. Restrictions must be linearly independent.");
        return 0;
    }
    // 5. Alpha: the columns of relations 1 .. d, homogeneous.
    if (work.alphaCount == 0) {
        makeRestrictionIdentity(alphaBasis, k * d);
    } else {
        Matrix r(k * d, work.alphaCount);
        // Repacks each equation from k relation columns to d. With k = 3 and d = 2, equation 2 and
        // relation 1 move from column 7 to column 5. The columns left out hold only zeros, as no
        // restriction names a relation above d.
        for (int row = 0; row < work.alphaCount; ++row)
            for (int i = 0; i < k; ++i)
                for (int j = 0; j < d; ++j)
                    restrictionCell(r, row, i * d + j) =
                        restrictionCell(work.alphaRestrictions, row, i * k + j);
        // q is left at its initial zeros because addRestriction() refuses alpha restrictions with
        // a constant.
        Matrix q(1, work.alphaCount), unusedOffset;
        restrictionsToFreeForm(r, q, alphaBasis, unusedOffset);
        if (errorPending())
            return 0;
        if (alphaBasis.rowCount() == 1) {
            setRestrictionMessage(
                "Adjustment matrix cannot be restricted to a null matrix (beta not "
                "identified).");
            return 0;
        }
    }
    // 6. Beta: relation-major columns, relations 1 .. d first.
    if (work.betaCount == 0) {
        makeRestrictionIdentity(betaBasis, s * d);
        betaOffset.resize(1, s * d, 0.0, false);
    } else {
        // Relation-major order lets the relations above d be dropped by cutting off the trailing
        // columns, with no repacking as for alpha.
        const Matrix r = leadingRestrictionBlock(work.betaRestrictions, work.betaCount, s * d);
        Matrix q(1, work.betaCount);
        for (int row = 0; row < work.betaCount; ++row)
            restrictionCell(q, row, 0) = work.betaTargets[row];
        // Unlike alpha, a beta with every element fixed is accepted; its values are then all in
        // the offset.
        restrictionsToFreeForm(r, q, betaBasis, betaOffset);
    }
    // 7.
    return errorPending() ? 0 : 1;
}

} // namespace zolvin
