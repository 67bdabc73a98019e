// system_derivatives.cpp: the derivatives of a system's fitted values in the stacked layout,
// their first-stage projections on each equation's or on the stacked instruments, and their AR
// transformation with the AR coefficients' columns.
#include "system/system_stack.h"

#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/arma_struct.h"
#include "equation/derivative_matrix.h"
#include "expr/rpn_equation.h"
#include "numeric/linalg/linalg.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "series/coef_list.h"
#include "series/series.h"
#include "series/series_list.h"
#include "series/var_list.h"
#include "statespace/specline/specification_line.h"
#include "system/sys_handler.h"
#include "system/system_object.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <string>

namespace zolvin {

namespace {

// The pivot ratio below which an instrument counts as collinear.
constexpr double instrumentPivotRatio = 1e-9;

// Equation i's instruments over its sample: value(m, r) of member m at row r.
struct InstrumentBlock {
    std::vector<int> rows; // positions in the system sample
    // Runs parallel to `rows`, with the workfile observation of the same entry. If the system
    // sample is observations 5, 6 and 8 and the equation holds 6 and 8, `rows` is {1, 2} and this
    // is {6, 8}.
    std::vector<int> observations;
    std::vector<std::vector<double>> members; // per member, one value per row

    // Needs `observations` filled first, as blockOf does. Earlier values are replaced.
    void read(const series_list &list)
    {
        members.assign(static_cast<std::size_t>(list.count()), {});
        for (int m = 0; m < list.count(); ++m) {
            const var_list::MemberColumn column = list.memberColumn(m);
            std::vector<double> &values = members[static_cast<std::size_t>(m)];
            values.reserve(observations.size());
            for (int obs : observations) {
                // A null cell is stored as NA instead of being skipped, so that entry r of each
                // member still belongs to row r.
                const double *at = column.at(obs);
                values.push_back(at ? *at : naValue);
            }
        }
    }
};

// What makes two equations' first stages share Z'Z and its factor: the same
// instrument members at the same lags over the same rows.
struct InstrumentKey {
    // Compared by identity and in list order. Two lists with the same instruments in another order
    // do not match, which is needed because removed indices and solution entries are positions in
    // the list.
    std::vector<const nobject *> members;
    // Kept beside the pointer so that one series at two different lags does not pass for the same
    // instrument.
    std::vector<int> lags;
    std::vector<int> rows;

    // To be built before collinear instruments are dropped. The lists of later equations are still
    // complete when they are compared, and a key taken from a shortened list would not match them.
    InstrumentKey(const series_list &list, const std::vector<int> &blockRows) : rows(blockRows)
    {
        for (int m = 0; m < list.count(); ++m) {
            members.push_back(list.getMember(m));
            lags.push_back(list.memberLag(m));
        }
    }
    bool operator==(const InstrumentKey &) const = default;
};

// Sums x_a'y in long double for a block of four instruments at once: each sum
// runs over the rows in order, as one at a time would, but the four chains
// overlap.
void addFourProducts(const std::vector<std::vector<double>> &members, std::size_t a,
                     const double *y, std::size_t rows, long double *out)
{
    // The caller guarantees that members a to a + 3 exist and hold at least `rows` values; nothing
    // is checked here.
    const double *x0 = members[a].data();
    const double *x1 = members[a + 1].data();
    const double *x2 = members[a + 2].data();
    const double *x3 = members[a + 3].data();
    long double s0 = 0.0L, s1 = 0.0L, s2 = 0.0L, s3 = 0.0L;
    for (std::size_t r = 0; r < rows; ++r) {
        const long double v = y[r];
        s0 += static_cast<long double>(x0[r]) * v;
        s1 += static_cast<long double>(x1[r]) * v;
        s2 += static_cast<long double>(x2[r]) * v;
        s3 += static_cast<long double>(x3[r]) * v;
    }
    out[0] = s0;
    out[1] = s1;
    out[2] = s2;
    out[3] = s3;
}

// x_a'y for every member a from first on, each in long double over the rows in order.
void memberProducts(const std::vector<std::vector<double>> &members, std::size_t first,
                    const double *y, std::size_t rows, std::vector<long double> &out)
{
    // Entries before `first` stay zero and are not computed, which suits a caller that fills only
    // the upper triangle.
    out.assign(members.size(), 0.0L);
    std::size_t a = first;
    // Blocks of four run while four members remain, and the loop below takes the rest. With 10
    // members and first = 1, blocks start at 1 and 5, and member 9 is summed alone.
    for (; a + 4 <= members.size(); a += 4)
        addFourProducts(members, a, y, rows, &out[a]);
    for (; a < members.size(); ++a) {
        long double sum = 0.0L;
        for (std::size_t r = 0; r < rows; ++r)
            sum += static_cast<long double>(members[a][r]) * y[r];
        out[a] = sum;
    }
}

// The collinear instruments of one equation leave its list and the block.
class EquationInstrumentDrops final : public ColumnList {
public:
    EquationInstrumentDrops(SysHandler &handler, int equation, InstrumentBlock &block)
        : handler_(handler), equation_(equation), block_(block)
    {
    }
    // The index counts the members still present. The handler's list and the block lose the same
    // position together, so that member m means the same instrument in both.
    void removeMember(int index) override
    {
        handler_.removeInstrument(equation_, index);
        block_.members.erase(block_.members.begin() + index);
        removed.push_back(index);
    }

    // Each index is a position after the earlier removals, so the order matters when they are
    // replayed: 2 and then 2 again removes the original members 2 and 3.
    std::vector<int> removed; // in the order of removal

private:
    SysHandler &handler_;
    int equation_;
    InstrumentBlock &block_;
};

// The stacked instrument index: stacked entries 0 .. c-1, then each
// equation's other instruments at starts[j] .. starts[j+1]-1. A dropped
// column leaves the lists it is in.
class StackedInstrumentDrops final : public ColumnList {
public:
    StackedInstrumentDrops(SysHandler &handler, std::vector<InstrumentBlock> &blocks)
        : handler_(handler), blocks_(blocks)
    {
        // Reads the sizes of the blocks, so their members have to be filled before this object is
        // built.
        rebuild();
    }
    void removeMember(int index) override
    {
        // Taken before anything is removed, because removeStackedEntry lowers the count.
        const int c = handler_.stackedInstrumentCount();
        if (index < c) {
            // A stacked entry occupies the same position at the front of each equation's list, so
            // one index serves the handler and all blocks.
            handler_.removeStackedEntry(index);
            for (InstrumentBlock &block : blocks_)
                block.members.erase(block.members.begin() + index);
        } else {
            int j = 0;
            // Finds the equation whose range holds the index, passing over equations without
            // instruments of their own. With starts {2, 5, 6}, index 5 moves j to 1; the last
            // entry is the total, not a range, and the bound keeps j off it.
            while (j + 1 < static_cast<int>(starts.size()) - 1 && index >= starts[j + 1])
                ++j;
            // Back from the stacked index to the position in the equation's list, where the c
            // stacked members come first. With starts {2, 5, 6}, index 4 is member 2 + (4 - 2) = 4
            // of equation 0.
            const int member = c + (index - starts[static_cast<std::size_t>(j)]);
            handler_.removeInstrument(j, member);
            blocks_[static_cast<std::size_t>(j)].members.erase(
                blocks_[static_cast<std::size_t>(j)].members.begin() + member);
        }
        // The next index passed in refers to the shortened numbering, so the positions must be
        // brought up to date after each removal.
        rebuild();
    }
    // The positions s_j (and the total R as the last entry).
    void rebuild()
    {
        const int c = handler_.stackedInstrumentCount();
        // The first equation's own instruments follow the c shared entries. Two blocks of 5 and 3
        // members with c = 2 give {2, 5, 6}: three own instruments, then one, and an order of 6.
        starts.assign(1, c);
        for (const InstrumentBlock &block : blocks_)
            starts.push_back(starts.back() + static_cast<int>(block.members.size()) - c);
    }
    // Stacked index of member m of equation j.
    int indexOf(int j, int m) const
    {
        const int c = handler_.stackedInstrumentCount();
        // Members below c map to the same index in each equation, which pools them; the others get
        // an index of their own. With starts {2, 5, 6}, member 2 is index 2 in equation 0 and 5 in
        // equation 1.
        return m < c ? m : starts[static_cast<std::size_t>(j)] + (m - c);
    }

    std::vector<int> starts;

private:
    SysHandler &handler_;
    std::vector<InstrumentBlock> &blocks_;
};

// The rows of equation i's sample in the system sample.
InstrumentBlock blockOf(const sample &own, std::span<const int> positions)
{
    // Keeps both numberings, k within the system sample and the observation within the workfile.
    // Member values are not filled here; that takes a later read().
    InstrumentBlock block;
    for (std::size_t k = 0; k < positions.size(); ++k)
        if (own.isIncluded(positions[k])) {
            block.rows.push_back(static_cast<int>(k));
            block.observations.push_back(positions[k]);
        }
    return block;
}

// Solves (factored) M beta = r into beta.
bool solveFactored(TriangularMatrix &factor, std::vector<double> &r, std::vector<double> &beta)
{
    // The order is that of the factor as it stands after any drops, and r must have a value for
    // each of its rows.
    const int m = factor.order();
    Vector rhs(m);
    Vector solution(m);
    for (int a = 0; a < m; ++a)
        *rhs.elementAddress(0, a) = r[static_cast<std::size_t>(a)];
    // One factor serves many right-hand sides, as the callers solve once per coefficient. On an
    // error beta is left as it was.
    factor.solveCholesky(solution, &rhs);
    if (errorPending())
        return false;
    beta.resize(static_cast<std::size_t>(m));
    for (int a = 0; a < m; ++a)
        beta[static_cast<std::size_t>(a)] = *solution.elementAddress(0, a);
    return true;
}

} // namespace

const DerivativeMatrix *SystemStack::equationDerivatives(int i) const
{
    // Null stands for three cases: an index out of range, derivatives not analysed yet, and an
    // equation without a coefficient list.
    if (i < 0 || i >= static_cast<int>(equationDerivatives_.size()))
        return nullptr;
    return equationDerivatives_[static_cast<std::size_t>(i)].get();
}

namespace {

// The text whose right side the derivatives are taken of: the equation's own,
// or, for an equation written on the zero series (no dependent variable), its
// compiled value, the left side minus the right.
vstring derivativeText(const RPNequation &eq)
{
    const workfile *wf = currentWorkfile();
    const var_list *list = eq.seriesList();
    // The zero series as first member is the sign that the equation has no dependent variable.
    // Otherwise, or when this can't be told, the equation's own text is used.
    if (!wf || !list || list->count() == 0 || list->getMember(0) != wf->zeroSeries())
        return eq.text();
    SpecificationLineParts parts;
    splitSpecificationLine(eq.text(), parts);
    if (errorPending() || parts.name.isEmpty())
        return eq.text();
    // The brackets keep the right side whole, so the minus applies to each of its terms. Name L,
    // expression R and bracket B give "(L) - (R) + [B]".
    vstring text = "(" + parts.name + ") - (" + parts.expression + ")";
    if (!parts.bracket.isEmpty())
        text += " + [" + parts.bracket + "]";
    return text;
}

} // namespace

bool SystemStack::analyzeDerivatives()
{
    if (errorPending())
        return false;
    // The analysis is done once and kept. Later calls return here, so computeDerivatives can call
    // it at each step at little cost.
    if (!equationDerivatives_.empty() || structuralCount_ == 0)
        return true;
    // Collected in locals and moved into the object only at the end; a user break or an error
    // halfway leaves no partial result that a later call would take for a finished one.
    std::vector<std::unique_ptr<DerivativeMatrix>> made;
    std::vector<std::vector<int>> columns;
    for (int i = 0; i < equations_; ++i) {
        if (pumpAndCheckBreak() != 0)
            return false;
        showStatusMessage(vstring("Analyzing derivs for Eq: " + std::to_string(i + 1) + " of " +
                                  std::to_string(equations_)));
        RPNequation &eq = handler_.equation(i);
        coef_list *own = eq.coefficientList();
        // Maps the system's structural coefficients to the equation's own, with -1 for one the
        // equation lacks. For a system C(1) to C(4) and an equation with C(3) and C(4), the map is
        // {-1, -1, 0, 1}.
        std::vector<int> &map =
            columns.emplace_back(static_cast<std::size_t>(structuralCount_), -1);
        // The null entry keeps the matrices in step with the equation numbers, and the map row of
        // this equation stays at -1.
        if (!own) {
            made.push_back(nullptr);
            continue;
        }
        for (int j = 0; j < own->count(); ++j) {
            const int c = coefficientPosition(own->getMemberText(j));
            // AR coefficients stand after the structural ones and are left out here;
            // transformDerivativesForAr builds their columns.
            if (c >= 0 && c < structuralCount_)
                map[static_cast<std::size_t>(c)] = j;
        }
        // Taken over the widened sample because the AR transformation also needs the derivatives
        // at the lagged observations before the equation's own sample.
        auto matrix = std::make_unique<DerivativeMatrix>(eq, *own, derivativeText(eq),
                                                         handler_.laggedEquationSample(i),
                                                         analyticAllowed_, fastDerivatives_);
        if (!matrix->buildAnalyticDerivatives())
            break;
        made.push_back(std::move(matrix));
    }
    clearStatusLine();
    if (errorPending())
        return false;
    equationDerivatives_ = std::move(made);
    ownColumn_ = std::move(columns);
    return true;
}

int SystemStack::elementKind(int i, int c) const
{
    const DerivativeMatrix *matrix = equationDerivatives(i);
    if (!matrix)
        return derivativeUnspecified;
    const int j = ownColumn_[static_cast<std::size_t>(i)][static_cast<std::size_t>(c)];
    // A coefficient the equation doesn't contain has the constant derivative zero, so it counts as
    // a number, in line with the "0" that elementText returns.
    return j < 0 ? derivativeNumber : matrix->elementKind(j);
}

vstring SystemStack::elementText(int i, int c) const
{
    const DerivativeMatrix *matrix = equationDerivatives(i);
    if (!matrix)
        return vstring();
    const int j = ownColumn_[static_cast<std::size_t>(i)][static_cast<std::size_t>(c)];
    return j < 0 ? vstring("0") : matrix->elementText(j);
}

// An equation without a matrix reports derivativeUnspecified, so it counts as incomplete, as does
// the whole system before it is analysed.
bool SystemStack::derivativesIncomplete() const
{
    for (int i = 0; i < equations_; ++i)
        for (int c = 0; c < structuralCount_; ++c)
            if (elementKind(i, c) == derivativeUnspecified)
                return true;
    return false;
}

bool SystemStack::computeDerivatives()
{
    if (!analyzeDerivatives())
        return false;
    prepare(derivatives_, derivativeSupport_, structuralCount_);
    // Length of one coefficient's column: the equations one below the other, each with a slot for
    // every observation of the system sample. The element for coefficient c, equation i and
    // position k is at c * length + i * observations_ + k; with 2 equations and 35 observations, c
    // = 2, i = 1, k = 4 is 140 + 35 + 4 = 179.
    const auto length = static_cast<std::size_t>(equations_) * observations_;
    for (int i = 0; i < equations_; ++i) {
        DerivativeMatrix *matrix = equationDerivatives_[static_cast<std::size_t>(i)].get();
        if (!matrix)
            continue;
        if (!matrix->evaluateDerivatives(nullptr))
            return false;
        const std::span<const int> rows = matrix->observations();
        // The positions are the same for each coefficient of the equation, so they are looked up
        // once, ahead of the loop.
        std::vector<int> at(rows.size());
        for (std::size_t r = 0; r < rows.size(); ++r)
            at[r] = positionOf(rows[r]);
        for (int c = 0; c < structuralCount_; ++c) {
            const int j = ownColumn_[static_cast<std::size_t>(i)][static_cast<std::size_t>(c)];
            if (j < 0)
                continue;
            // The support marks, per coefficient and equation, which blocks of the stacked matrix
            // are in use.
            derivativeSupport_[static_cast<std::size_t>(c) * equations_ + i] = 1;
            // The matrix's columns are offset by one against the coefficient list: own coefficient
            // j is in column j + 1.
            const std::span<const double> values = matrix->column(j + 1);
            for (std::size_t r = 0; r < rows.size(); ++r) {
                const int k = at[r];
                // A negative position means that the observation is not in the system sample, so
                // its value has no slot and is passed over.
                if (k >= 0)
                    derivatives_[c * length + static_cast<std::size_t>(i) * observations_ + k] =
                        values[r];
            }
        }
    }
    return !errorPending();
}

// First stage of the instrument methods: replaces the derivatives by their fitted values on the
// instruments. It reads `derivatives_`, so computeDerivatives must have run. Stacked entries tie
// the equations together in one regression; without them each equation is projected separately.
bool SystemStack::projectDerivatives()
{
    if (errorPending())
        return false;
    prepare(projected_, projectedSupport_, structuralCount_);
    if (handler_.stackedInstrumentCount() > 0)
        return projectOnStackedInstruments();
    return projectOnEquationInstruments();
}

bool SystemStack::projectOnEquationInstruments()
{
    const auto length = static_cast<std::size_t>(equations_) * observations_;
    // Equations with the same instruments over the same rows (one INST list)
    // share Z'Z, its factor and the collinear instruments it drops.
    struct SharedStage {
        // Describes the list as it was before any drop, while the block and the factor below hold
        // what remained afterwards.
        InstrumentKey key;
        InstrumentBlock block;
        std::unique_ptr<TriangularMatrix> factor;
        // The drops, in order, to be repeated on the lists of later equations that share the
        // stage.
        std::vector<int> removed;
    };
    std::vector<SharedStage> stages;
    std::vector<double> x;
    std::vector<long double> products;
    for (int i = 0; i < equations_; ++i) {
        if (pumpAndCheckBreak() != 0)
            return false;
        // Uses the equation's own sample, not the one widened by AR lags, so the extra rows at the
        // start take no part in the first stage.
        InstrumentBlock rows = blockOf(handler_.equationSample(i), positions_);
        InstrumentKey key(handler_.instrumentList(i), rows.rows);
        SharedStage *stage = nullptr;
        for (SharedStage &made : stages)
            if (made.key == key)
                stage = &made;
        if (stage) {
            // The shared block has already lost these members; repeating the removals brings the
            // handler's list for this equation to the same state.
            for (const int index : stage->removed)
                handler_.removeInstrument(i, index);
        } else {
            // The vector may move its elements when it grows, so `made` and `stage` are valid only
            // until the next equation adds a stage. Both are used within this pass only.
            SharedStage &made =
                stages.emplace_back(SharedStage{std::move(key), std::move(rows), nullptr, {}});
            InstrumentBlock &block = made.block;
            block.read(handler_.instrumentList(i));
            // Z'Z over the equation's sample, collinear instruments dropped.
            const int m = static_cast<int>(block.members.size());
            made.factor = std::make_unique<TriangularMatrix>(m);
            TriangularMatrix &moments = *made.factor;
            for (int a = 0; a < m; ++a) {
                memberProducts(block.members, static_cast<std::size_t>(a),
                               block.members[static_cast<std::size_t>(a)].data(), block.rows.size(),
                               products);
                // Z'Z is symmetric, so only the elements on and above the diagonal are stored.
                for (int b = a; b < m; ++b)
                    *moments.elementAddress(a, b) =
                        static_cast<double>(products[static_cast<std::size_t>(b)]);
            }
            // Works on the stored block itself, so that the instruments dropped during factoring
            // are also gone from the columns used below.
            EquationInstrumentDrops drops(handler_, i, block);
            (void)moments.factorCholeskyDroppingCollinear(0, &drops, instrumentPivotRatio);
            if (errorPending())
                return false;
            made.removed = std::move(drops.removed);
            stage = &made;
        }
        const InstrumentBlock &block = stage->block;
        TriangularMatrix &moments = *stage->factor;
        const std::size_t base = static_cast<std::size_t>(i) * observations_;
        const std::size_t count = block.rows.size();
        std::vector<double> r;
        std::vector<double> beta;
        for (int c = 0; c < structuralCount_; ++c) {
            // An equation that lacks the coefficient has nothing to project, and its part of the
            // column is left alone.
            if (ownColumn_.empty() || ownColumn_[static_cast<std::size_t>(i)][c] < 0)
                continue;
            const double *column = &derivatives_[c * length + base];
            // Gathers the equation's rows from the stacked column into a dense one, matching the
            // layout of the block's members.
            x.resize(count);
            for (std::size_t row = 0; row < count; ++row)
                x[row] = column[block.rows[row]];
            projectedSupport_[static_cast<std::size_t>(c) * equations_ + i] = 1;
            // A column that is one of the instruments is its own projection.
            const auto same = std::find_if(block.members.begin(), block.members.end(),
                                           [&](const std::vector<double> &z) {
                                               // An exact comparison against the instruments that
                                               // were kept. Such a column lies in their span
                                               // already, and copying it spares the solution and
                                               // its rounding error.
                                               return std::equal(z.begin(), z.end(), x.begin());
                                           });
            // Without rows each comparison of empty ranges would succeed, so a match counts only
            // when there are rows.
            if (count > 0 && same != block.members.end()) {
                double *target = &projected_[c * length + base];
                for (std::size_t row = 0; row < count; ++row)
                    target[block.rows[row]] = x[row];
                continue;
            }
            // Forms Z'x; solving Z'Z beta = Z'x then gives the first-stage coefficients, and Z
            // beta the fitted column.
            memberProducts(block.members, 0, x.data(), count, products);
            r.resize(block.members.size());
            for (std::size_t a = 0; a < block.members.size(); ++a)
                r[a] = static_cast<double>(products[a]);
            if (!solveFactored(moments, r, beta))
                return false;
            projectedSupport_[static_cast<std::size_t>(c) * equations_ + i] = 1;
            // Each row's sum over the instruments in order, four rows side by side.
            double *target = &projected_[c * length + base];
            const std::size_t members = beta.size();
            std::size_t row = 0;
            // With 10 rows, blocks start at rows 0 and 4, and the loop further down takes rows 8
            // and 9. Both add the instruments in the same order and precision, so a row's result
            // does not depend on which loop took it.
            for (; row + 4 <= count; row += 4) {
                long double f0 = 0.0L, f1 = 0.0L, f2 = 0.0L, f3 = 0.0L;
                for (std::size_t a = 0; a < members; ++a) {
                    const long double b = beta[a];
                    const double *z = block.members[a].data() + row;
                    f0 += b * z[0];
                    f1 += b * z[1];
                    f2 += b * z[2];
                    f3 += b * z[3];
                }
                target[block.rows[row]] = static_cast<double>(f0);
                target[block.rows[row + 1]] = static_cast<double>(f1);
                target[block.rows[row + 2]] = static_cast<double>(f2);
                target[block.rows[row + 3]] = static_cast<double>(f3);
            }
            for (; row < count; ++row) {
                long double fitted = 0.0L;
                for (std::size_t a = 0; a < members; ++a)
                    fitted += static_cast<long double>(beta[a]) * block.members[a][row];
                target[block.rows[row]] = static_cast<double>(fitted);
            }
        }
    }
    return true;
}

bool SystemStack::projectOnStackedInstruments()
{
    const auto length = static_cast<std::size_t>(equations_) * observations_;
    std::vector<InstrumentBlock> blocks;
    for (int j = 0; j < equations_; ++j) {
        blocks.push_back(blockOf(handler_.equationSample(j), positions_));
        blocks.back().read(handler_.instrumentList(j));
    }
    // Built once all blocks are read, since it derives the stacked positions from their sizes.
    StackedInstrumentDrops drops(handler_, blocks);
    const int total = drops.starts.back();
    // M = sum_j Z_j'Z_j over the stacked index.
    TriangularMatrix moments(total);
    for (int j = 0; j < equations_; ++j) {
        const InstrumentBlock &block = blocks[static_cast<std::size_t>(j)];
        const int m = static_cast<int>(block.members.size());
        for (int a = 0; a < m; ++a)
            for (int b = a; b < m; ++b) {
                // Shared entries have the same index in each equation, so their products add up
                // over the equations. Own instruments of two different equations never meet in one
                // block and so receive no product. indexOf keeps the order of a and b, so this
                // stays in the upper triangle.
                long double sum = 0.0L;
                for (std::size_t r = 0; r < block.rows.size(); ++r)
                    sum += static_cast<long double>(block.members[a][r]) * block.members[b][r];
                *moments.elementAddress(drops.indexOf(j, a), drops.indexOf(j, b)) +=
                    static_cast<double>(sum);
            }
    }
    (void)moments.factorCholeskyDroppingCollinear(0, &drops, instrumentPivotRatio);
    if (errorPending())
        return false;
    std::vector<double> r;
    std::vector<double> beta;
    for (int c = 0; c < structuralCount_; ++c) {
        if (pumpAndCheckBreak() != 0)
            return false;
        // Sized by the current total, not by `total`, which was the order before collinear
        // instruments were dropped.
        r.assign(static_cast<std::size_t>(drops.starts.back()), 0.0);
        for (int j = 0; j < equations_; ++j) {
            const InstrumentBlock &block = blocks[static_cast<std::size_t>(j)];
            const double *x =
                &derivatives_[c * length + static_cast<std::size_t>(j) * observations_];
            for (std::size_t a = 0; a < block.members.size(); ++a) {
                long double sum = 0.0L;
                for (std::size_t row = 0; row < block.rows.size(); ++row)
                    sum += static_cast<long double>(block.members[a][row]) * x[block.rows[row]];
                // Sums Z_j'x_j over the equations, which gives one right-hand side for the pooled
                // regression.
                r[static_cast<std::size_t>(drops.indexOf(j, static_cast<int>(a)))] +=
                    static_cast<double>(sum);
            }
        }
        // A single beta per coefficient holds for all equations, unlike the separate solutions of
        // projectOnEquationInstruments.
        if (!solveFactored(moments, r, beta))
            return false;
        for (int j = 0; j < equations_; ++j) {
            const InstrumentBlock &block = blocks[static_cast<std::size_t>(j)];
            // Set for each equation, even one that lacks the coefficient: the pooled beta can give
            // it nonzero fitted values through the shared instruments.
            projectedSupport_[static_cast<std::size_t>(c) * equations_ + j] = 1;
            double *target = &projected_[c * length + static_cast<std::size_t>(j) * observations_];
            for (std::size_t row = 0; row < block.rows.size(); ++row) {
                long double fitted = 0.0L;
                for (std::size_t a = 0; a < block.members.size(); ++a)
                    fitted +=
                        static_cast<long double>(
                            beta[static_cast<std::size_t>(drops.indexOf(j, static_cast<int>(a)))]) *
                        block.members[a][row];
                target[block.rows[row]] = static_cast<double>(fitted);
            }
        }
    }
    return true;
}

// Turns each structural column x into x(t) less the sum of rho(s) * x(t - lag s), and adds a
// column for each followed AR coefficient. Equations without AR terms have p = 0 and their columns
// pass unchanged.
bool SystemStack::transformDerivativesForAr(bool projected)
{
    if (errorPending())
        return false;
    prepare(arRegressors_, arSupport_, coefficientCount_);
    const auto length = static_cast<std::size_t>(equations_) * observations_;
    // Applies to the current row only; the lagged terms below are read from `derivatives_` in both
    // cases, as the projection does not cover the widened rows.
    const std::vector<double> &current = projected ? projected_ : derivatives_;
    for (int i = 0; i < equations_; ++i) {
        RPNequation &eq = handler_.equation(i);
        auto *terms = dynamic_cast<ARMAstruct *>(eq.armaTerms());
        // The expanded terms are refreshed from the current coefficients before their count, lags
        // and values are read.
        if (terms)
            terms->expandCoefficients();
        const int p = terms ? terms->expandedArCount() : 0;
        const sample &own = handler_.equationSample(i);
        const std::size_t base = static_cast<std::size_t>(i) * observations_;
        if (const coef_list *list = eq.coefficientList())
            for (int j = 0; j < list->count(); ++j) {
                const vstring name = list->getMemberText(j);
                const int c = coefficientPosition(name);
                // Each coefficient in the equation's own list has to be a structural one of the
                // system; anything else would address the wrong column, so it ends with an error.
                if (c < 0 || c >= structuralCount_) {
                    setErrorWithText(errSystemCoefNotFound,
                                     vstring("coefficient not found in system"), name);
                    return false;
                }
                arSupport_[static_cast<std::size_t>(c) * equations_ + i] = 1;
                for (int k = 0; k < observations_; ++k) {
                    if (!own.isIncluded(positions_[k]))
                        continue;
                    double value = current[c * length + base + k];
                    for (int s = 0; s < p; ++s) {
                        // With x = 3 at k, 2 one position earlier and an AR(1) value of 0.5, the
                        // result is 3 - 0.5 * 2 = 2. A lag that reaches before the first position
                        // makes the value NA.
                        const int lagged = k - terms->lag(s);
                        value -= terms->value(s) *
                                 (lagged >= 0 ? derivatives_[c * length + base + lagged] : naValue);
                    }
                    arRegressors_[c * length + base + k] = value;
                }
            }
        if (!terms)
            continue;
        // The followed AR coefficients pair with the AR terms in order.
        const coef_list &followed = terms->coefficients();
        for (int s = 0; s < followed.count() && s < p; ++s) {
            const vstring name = followed.getMemberText(s);
            const int a = coefficientPosition(name);
            // AR coefficients follow the structural ones, so a valid position is at least
            // structuralCount_. The test also catches a negative position.
            if (a < structuralCount_) {
                setErrorWithText(errSystemArCoefNotFound,
                                 vstring("AR coefficient not found in system"), name);
                return false;
            }
            arSupport_[static_cast<std::size_t>(a) * equations_ + i] = 1;
            for (int k = 0; k < observations_; ++k) {
                if (!own.isIncluded(positions_[k]))
                    continue;
                const int lagged = k - terms->lag(s);
                // The derivative of the fitted value by an AR coefficient is the structural
                // residual at that term's lag. It is added, so a coefficient that served two terms
                // would collect both lagged residuals.
                arRegressors_[a * length + base + k] +=
                    lagged >= 0 ? structural_[base + lagged] : naValue;
            }
        }
    }
    return true;
}

// The regressors for one step, in the order the data need: derivatives, then their projection,
// then the AR transformation. The span views a member vector and is good only until that is next
// recomputed; an empty one signals failure.
std::span<const double> SystemStack::stepRegressors(bool projected)
{
    if (!computeDerivatives())
        return {};
    if (projected && !projectDerivatives())
        return {};
    if (handler_.hasAR()) {
        // The AR columns read `structural_`, so the structural residuals are computed first if
        // there are none yet.
        if (structural_.empty() && !computeResiduals(true))
            return {};
        if (!transformDerivativesForAr(projected))
            return {};
        return arRegressors_;
    }
    return projected ? std::span<const double>(projected_) : std::span<const double>(derivatives_);
}

} // namespace zolvin
