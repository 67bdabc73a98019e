// arma_estimation.cpp: LS and TSLS of a list specification with AR, SAR, MA or SMA terms:
// nonlinear least squares on the MA innovations, Marquardt steps on pseudo-regressors, and the
// statistics, covariance, inverted roots and innovations of the result.
#include "equation/estimation_engine.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "equation/arma_passes_internal.h"
#include "equation/arma_struct.h"
#include "equation/estimation_options.h"
#include "equation/estimation_results.h"
#include "equation/estimator_types.h"
#include "equation/instrument_projection_internal.h"
#include "equation/least_squares_kernel.h"
#include "equation/regression_statistics.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/optim/iteration_limits.h"
#include "numeric/optim/maximizer.h"
#include "series/coef_list.h"
#include "series/series.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <string_view>

namespace zolvin {
namespace {

// The objective of a trial whose innovations cannot be formed: the optimiser rejects the step.
constexpr double armaRejectedObjective = -std::numeric_limits<double>::max();
// The starting value of the AR and MA coefficients, and of the seasonal ones.
constexpr double armaStartValue = 0.0025;
constexpr double armaSeasonalStartValue = 0.01;
// Below this starting-value fraction the optimiser starts with heavier damping.
constexpr double armaScaledStartBound = 0.9;

// One list member's values by observation, bound once before the loops.
struct ArmaMemberValues {
    const double *values = nullptr;
    std::int64_t length = 0; // 0 when the member is not a series
    int lag = 0;

    double at(std::int64_t obs) const
    {
        obs += lag;
        return obs >= 0 && obs < length ? values[obs] : naValue;
    }
};

// The value at obs of an array indexed by observation; NA before its start.
double armaValueAt(const double *values, int obs)
{
    return obs >= 0 ? values[obs] : naValue;
}

// The step of the MA-side differences of the derivatives asked for in the
// optimiser's given iteration after a step of the given change measure:
// finer once the iterations have settled.
double armaDifferenceStep(int iteration, double change)
{
    return iteration >= 2 && change < 0.1 ? 0.00001 : 0.001;
}

// A value in the settings echo: 8 characters best fit, leading blanks removed.
vstring armaSettingsField(double value)
{
    return formatNumberInField(value, -8.0f).trimmed();
}

} // namespace

// The large arrays of an ARMA estimation, kept in the equation's estimation caches between its
// estimations: the next one reuses their memory instead of touching fresh
// pages (their contents are written anew by every run).
struct ArmaWorkArrays {
    std::vector<double> u, w, e, plus, derivatives, dependent, memberData;
    std::vector<std::vector<double>> gathered, runWork;
    std::vector<std::int64_t> positions;
    // Set while a run holds the arrays: a store shared by several equations
    // serves one run at a time.
    std::atomic<bool> inUse{false};

    // The bytes the arrays hold.
    std::size_t bytes() const
    {
        std::size_t total = positions.capacity() * sizeof(std::int64_t);
        for (const std::vector<double> *array :
             {&u, &w, &e, &plus, &derivatives, &dependent, &memberData})
            total += array->capacity() * sizeof(double);
        for (const std::vector<std::vector<double>> *arrays : {&gathered, &runWork})
            for (const std::vector<double> &array : *arrays)
                total += array.capacity() * sizeof(double);
        return total;
    }
};

namespace {

// The store of this thread's last ARMA estimation while it holds at most
// armaSpareBytes. An equation without a store of its own shares it (a loop
// that declares an equation anew at each pass, say): the arrays are scratch,
// written anew by every run, so the next equation's run reuses their memory
// instead of allocating, zeroing and first touching it page by page.
thread_local std::shared_ptr<ArmaWorkArrays> recentArmaStore;
constexpr std::size_t armaSpareBytes = std::size_t{32} << 20;

} // namespace

// The arrays of one estimation, bound before the optimiser runs so that no
// evaluation allocates: the engine's field points here while it runs.
struct EquationEngine::ArmaRun {
    ArmaRun(ARMAstruct &armaTerms, const vstring &names) : terms(armaTerms), coefficients(names) {}
    ArmaRun(const ArmaRun &) = delete;
    ArmaRun &operator=(const ArmaRun &) = delete;
    // The arrays go back to the store they came from.
    ~ArmaRun()
    {
        if (!kept)
            return;
        exchangeArrays(*kept);
        kept->inUse = false;
        if (kept->bytes() <= armaSpareBytes)
            recentArmaStore = kept;
        else if (recentArmaStore == kept)
            recentArmaStore.reset();
    }
    // Takes the arrays of the store (none when null), to be handed back at the end.
    void takeArrays(std::shared_ptr<ArmaWorkArrays> store)
    {
        // A store another run holds (an equation sharing it, estimated on
        // another thread) is left alone: this run takes arrays of its own.
        if (store && store->inUse.exchange(true)) {
            store = std::make_shared<ArmaWorkArrays>();
            store->inUse = true;
        }
        kept = std::move(store);
        if (kept)
            exchangeArrays(*kept);
    }
    void exchangeArrays(ArmaWorkArrays &store)
    {
        u.swap(store.u);
        w.swap(store.w);
        e.swap(store.e);
        plus.swap(store.plus);
        derivatives.swap(store.derivatives);
        dependent.swap(store.dependent);
        memberData.swap(store.memberData);
        gathered.swap(store.gathered);
        runWork.swap(store.runWork);
        positions.swap(store.positions);
    }

    ARMAstruct &terms;
    coef_list coefficients;                // C(1) .. C(k) of the equation, in order
    std::vector<double *> values;          // their addresses
    std::vector<ArmaMemberValues> members; // the dependent variable, then the regressors
    // The members' values copied once by observation, from lowest on: memberAt[j][obs] is
    // members[j].at(obs) for every observation a run reads (lowest .. rows - 1), so that the
    // loops read plain arrays without bounds checks.
    std::vector<double> memberData;
    std::vector<const double *> memberAt;
    int lowest = 0;
    std::vector<double> beta;                   // the regression coefficients of a residual run
    std::vector<int> observations;              // the included observations, ascending
    std::vector<std::vector<double>> projected; // TSLS: fitted regressors at the observations
    int regressionCount = 0;                    // R
    int arSideCount = 0;                        // AR and SAR coefficients
    int k = 0;                                  // every coefficient
    int rows = 0;                               // the sample's last observation + 1
    int laggedFirst = 0;                        // the first observation residuals are formed at
    bool twoStage = false;
    bool accurate = true;            // extrapolated MA-side differences (not DERIV=F)
    bool inOptimiser = false;        // the objective is the one the optimiser compares
    bool residualsValid = false;     // u, w and e belong to the coefficients in residualsAt
    // The derivative matrix was formed beside the innovations of residualsAt,
    // with MA-side differences of step readyStep.
    bool derivativesReady = false;
    double readyStep = 0.0;
    bool innovationsInColumn = false; // the last objective's run wrote them into column 0
    std::vector<double> residualsAt; // the coefficients of the last complete residual run
    double residualsSsr = naValue;   // its sum of squares (NA: the trial was rejected)
    std::vector<double> u;           // structural residuals y - x'b, by observation
    std::vector<double> w;           // u through the AR filter
    std::vector<double> e;           // the innovations
    std::vector<double> plus;        // the innovation work array of a residual run (n + 2q)
    std::vector<double> derivatives; // k + 1 columns of n rows: e, then the pseudo-regressors
    std::vector<const double *> columns;
    std::vector<double> packed;                // their cross products
    std::vector<double> dependent;             // y at the observations
    std::vector<std::vector<double>> gathered; // LS: the regressors at the observations
    std::vector<std::int64_t> positions;       // the observations, for the statistics
    // The innovation runs of one pseudo-regressor matrix (the MA-side differences, the other
    // columns through the MA filter) and the work arrays of those run side by side.
    std::vector<ARMAstruct::InnovationRun> innovationRuns;
    std::vector<std::vector<double>> runWork;
    std::shared_ptr<ArmaWorkArrays> kept; // where the large arrays go back to; may be null

    // Columns 1 .. R + (AR side) of the derivative matrix when the
    // observations are one run: the regressors through the AR filter and the
    // lagged structural residuals with their seasonal products, each
    // element's terms in the order of the general loops.
    void formContiguousColumns(const double *phi, const int *arLag);
    // The AR-side values and lags of the terms by slot.
    void arSide(std::array<double, armaSlotCount> &phi, std::array<int, armaSlotCount> &lag) const
    {
        for (int slot = 0; slot < armaSlotCount; ++slot) {
            phi[static_cast<std::size_t>(slot)] = terms.value(slot);
            lag[static_cast<std::size_t>(slot)] = terms.lag(slot);
        }
    }
    // Binds the members, observations and arrays. False with the error pending.
    [[nodiscard]] bool bind(const series_list &regressors, const sample &estimation,
                            const sample *lagged, int coefficientTotal);
    std::size_t n() const { return observations.size(); }
    // Whether u, w and e belong to the current coefficients.
    bool residualsCurrent() const
    {
        bool current = residualsValid;
        for (std::size_t i = 0; current && i < values.size(); ++i)
            current = residualsAt[i] == *values[i];
        return current;
    }
    // Whether the observations are one run without gaps (always with MA terms).
    bool contiguous() const
    {
        return !observations.empty() &&
               observations.back() - observations.front() + 1 == static_cast<int>(n());
    }
    double *column(int c)
    {
        return derivatives.data() + static_cast<std::size_t>(c) * observations.size();
    }
};

// The optimiser's client: minus the sum of squared innovations (TSLS: of the
// second-stage residuals), and the cross products of the pseudo-regressors,
// over the run the engine's field points to.
class EquationEngine::ArmaHandler final : public BaseHandler {
public:
    ArmaHandler(EquationEngine &engine, ArmaRun &run, TriangularMatrix &covariance)
        : engine_(engine)
    {
        coefficientCount = run.k;
        estimatorType =
            estimatorNumber(run.twoStage ? EstimatorKind::twoStage : EstimatorKind::leastSquares);
        coefficientObject = &run.coefficients;
        covarianceTarget = &covariance;
    }

    // The optimiser's notes wait for the estimates to be judged.
    void addMessage(const vstring &text, int) override { messages.push_back(text); }

    std::vector<vstring> messages; // the optimiser's closing notes, in order

    // The objective is minus the sum of squares; answers the innovations' SSR.
    static double objective(BaseHandler *base, double *objectiveOut)
    {
        auto *self = static_cast<ArmaHandler *>(base);
        ArmaRun *run = self->running();
        if (!run)
            return naValue;
        // The derivatives the optimiser asks for next, should it keep this
        // point: those of its next iteration after this step.
        const Maximizer *maximizer = self->maximizer;
        const double ssr = self->engine_.armaResiduals(
            *run, maximizer ? armaDifferenceStep(maximizer->iteration() + 1, maximizer->change())
                            : 0.0);
        if (errorPending())
            return ssr;
        if (isNA(ssr)) {
            *objectiveOut = armaRejectedObjective;
            return ssr;
        }
        *objectiveOut =
            run->twoStage && run->inOptimiser ? -self->engine_.armaSecondStageSSR(*run) : -ssr;
        return ssr;
    }

    // The cross products of e and the pseudo-regressors, k + 1 columns.
    static void gradient(BaseHandler *base, TriangularMatrix *moments)
    {
        auto *self = static_cast<ArmaHandler *>(base);
        if (!self->running())
            return;
        ArmaRun &run = *self->running();
        if (!self->engine_.armaDerivatives(run, self->maximizer) ||
            !accumulateMomentMatrix(run.columns, static_cast<std::int64_t>(run.n()), {},
                                    run.packed)) {
            if (!errorPending() && self->maximizer)
                self->maximizer->setDerivativesFailed();
            return;
        }
        const int order = run.k + 1;
        bool finite = true;
        for (int col = 0; col < order; ++col)
            for (int row = col; row < order; ++row) {
                const double value =
                    run.packed[static_cast<std::size_t>(packedIndex(row, col, order))];
                finite = finite && !isNA(value);
                *moments->elementAddress(col, row) = value;
            }
        if (!finite && self->maximizer)
            self->maximizer->setDerivativesFailed();
    }

private:
    // The engine's run; error 500 outside it.
    ArmaRun *running() const
    {
        if (!engine_.armaRun_)
            setErrorWithCStrings(errInternal, "", "an ARMA objective outside its estimation");
        return engine_.armaRun_;
    }

    EquationEngine &engine_;
};

bool EquationEngine::ArmaRun::bind(const series_list &regressors, const sample &estimation,
                                   const sample *lagged, int coefficientTotal)
{
    ArmaRun &run = *this;
    const int k = coefficientTotal;
    if (errorPending())
        return false;
    if (run.coefficients.count() != k) {
        setErrorWithCStrings(errInternal, "", "the coefficients of an ARMA estimation");
        return false;
    }
    for (int i = 0; i < k; ++i)
        run.values.push_back(run.coefficients.elementAddress(i, 0));
    for (int i = 0; i < regressors.count(); ++i) {
        ArmaMemberValues bound;
        bound.lag = regressors.memberLag(i);
        if (const auto *s = dynamic_cast<const series *>(regressors.getMember(i))) {
            bound.values = s->storage();
            bound.length = s->length();
        }
        run.members.push_back(bound);
    }
    {
        const std::span<const std::int16_t> flags = estimation.includeFlags();
        const int last = std::min(estimation.last(), static_cast<int>(flags.size()) - 1);
        run.observations.reserve(static_cast<std::size_t>(std::max(estimation.included(), 0)));
        for (int obs = std::max(estimation.first(), 0); obs <= last; ++obs)
            if (flags[static_cast<std::size_t>(obs)] != 0)
                run.observations.push_back(obs);
    }
    run.k = k;
    run.regressionCount = regressors.count() - 1;
    run.arSideCount = run.terms.arCount() + run.terms.sarCount();
    run.rows = estimation.last() + 1;
    run.laggedFirst = std::max(lagged ? lagged->first() : estimation.first(), 0);
    const std::size_t n = run.n();
    const std::size_t q = static_cast<std::size_t>(run.terms.maxMaLag());
    const auto rowCount = static_cast<std::size_t>(run.rows);
    run.u.assign(rowCount, naValue);
    run.w.assign(rowCount, naValue);
    run.e.assign(rowCount, naValue);
    run.plus.reserve(n + 2 * q);
    // Every evaluation writes all k + 1 columns before they are read.
    run.derivatives.resize(n * static_cast<std::size_t>(k + 1));
    run.residualsAt.assign(static_cast<std::size_t>(k), 0.0);
    for (int c = 0; c <= k; ++c)
        run.columns.push_back(run.column(c));
    // The members by observation: the residuals read them from the lagged
    // sample's first observation on, the filtered regressors down to the
    // largest AR lag before the first observation of the sample.
    const int firstObservation =
        run.observations.empty() ? run.laggedFirst : run.observations.front();
    run.lowest = std::min({0, run.laggedFirst, firstObservation - run.terms.maxArLag()});
    const auto span = static_cast<std::size_t>(std::max(run.rows - run.lowest, 0));
    run.memberData.resize(span * run.members.size());
    for (std::size_t j = 0; j < run.members.size(); ++j) {
        // members[j].at(obs): the series' values where obs + lag falls inside
        // it, NA elsewhere.
        double *target = run.memberData.data() + j * span;
        const ArmaMemberValues &member = run.members[j];
        const std::int64_t from = run.lowest + static_cast<std::int64_t>(member.lag);
        const std::int64_t begin =
            std::clamp<std::int64_t>(-from, 0, static_cast<std::int64_t>(span));
        const std::int64_t end =
            std::clamp<std::int64_t>(member.length - from, begin, static_cast<std::int64_t>(span));
        std::fill(target, target + begin, naValue);
        if (end > begin)
            std::copy(member.values + from + begin, member.values + from + end, target + begin);
        std::fill(target + end, target + span, naValue);
        // Indexed by observation: element lowest is the array's first.
        run.memberAt.push_back(target - run.lowest);
    }
    run.beta.assign(static_cast<std::size_t>(std::max(run.regressionCount, 0)), 0.0);
    return true;
}

void EquationEngine::ArmaRun::formContiguousColumns(const double *phi, const int *arLag)
{
    const std::size_t count = n();
    const int first = observations.front();
    const int arTerms = terms.expandedArCount();
    for (int j = 0; j < regressionCount; ++j) {
        const auto member = static_cast<std::size_t>(j);
        const double *x = memberAt[member + 1];
        const double *own = twoStage ? projected[member].data() : x + first;
        double *target = column(1 + j);
        if (arTerms > 0)
            armaDifferenceScaled(own, phi[0], x + first - arLag[0], count, target);
        else
            std::copy(own, own + count, target);
        for (int slot = 1; slot < arTerms; ++slot)
            armaSubtractScaled(target, phi[slot], x + first - arLag[slot], count);
    }
    // The lagged residuals: NA where the lag reaches before observation 0.
    const double *lagged = u.data();
    const auto reachable = [&](int lag) {
        return std::min(count, static_cast<std::size_t>(std::max(lag - first, 0)));
    };
    for (int term = 0; term < arSideCount; ++term) {
        double *target = column(1 + regressionCount + term);
        const int lag = arLag[term];
        const std::size_t before = reachable(lag);
        std::fill(target, target + before, naValue);
        std::copy(lagged + first + before - lag, lagged + first + count - lag, target + before);
    }
    const int arCount = terms.arCount();
    for (int s = arCount; s < arSideCount; ++s)
        for (int a = 0; a < arCount; ++a) {
            double *plain = column(1 + regressionCount + a);
            double *seasonal = column(1 + regressionCount + s);
            const int lag = arLag[a] + arLag[s];
            const std::size_t before = reachable(lag);
            for (std::size_t row = 0; row < before; ++row) {
                plain[row] -= phi[s] * naValue;
                seasonal[row] -= naValue * phi[a];
            }
            const double *from = lagged + first + before - lag;
            armaSubtractScaled(plain + before, phi[s], from, count - before);
            armaSubtractScaled(seasonal + before, phi[a], from, count - before);
        }
}

double EquationEngine::armaResiduals(ArmaRun &run, double nextStep)
{
    if (errorPending()) {
        run.residualsValid = false;
        run.derivativesReady = false;
        return naValue;
    }
    ARMAstruct &terms = run.terms;
    terms.expandCoefficients();
    // At the coefficients of the last complete run (the optimiser's first
    // evaluation is at the starting values the run has just checked) its
    // arrays and sum stand.
    if (run.residualsCurrent())
        return run.residualsSsr;
    run.residualsValid = false;
    run.derivativesReady = false;
    const sample &lagged = laggedSample_ ? *laggedSample_ : *sample_;
    double *u = run.u.data();
    double *w = run.w.data();
    double *e = run.e.data();
    const int regressions = run.regressionCount;
    // 1. The regression part's residuals over the sample widened by the lags.
    double *beta = run.beta.data();
    for (int j = 0; j < regressions; ++j)
        beta[j] = *run.values[static_cast<std::size_t>(j)];
    const std::span<const std::int16_t> included = lagged.includeFlags();
    armaStructuralResiduals(run.memberAt.data(), beta, regressions, included.data(),
                            static_cast<int>(included.size()), run.laggedFirst, run.rows, u, w);
    // 2. Through the AR filter, then the MA innovations. The filter reads u
    // (w holds the same values: the filter in place would read them before
    // it overwrites them) and writes w.
    if (terms.expandedArCount() > 0) {
        const std::span<const std::int16_t> flags = sample_->includeFlags();
        std::array<double, armaSlotCount> phi{};
        std::array<int, armaSlotCount> lag{};
        for (int slot = 0; slot < terms.expandedArCount(); ++slot) {
            phi[static_cast<std::size_t>(slot)] = terms.value(slot);
            lag[static_cast<std::size_t>(slot)] = terms.lag(slot);
        }
        if (run.rows <= sample_->last()) {
            setErrorCode(errMatrixSize);
            return naValue;
        }
        armaArFilter(u, phi.data(), lag.data(), terms.expandedArCount(), terms.maxArLag(),
                     flags.data(), static_cast<int>(flags.size()), sample_->first(),
                     sample_->last(), w);
    }
    ++armaRecord_.objectiveRuns;
    long double squares = 0.0L; // of the innovations, in order, with MA terms
    // With a step for the derivatives asked for next, their innovation runs
    // go through the sample beside the objective's: the runs' chains overlap
    // where one alone would wait on each step. The derivatives' columns
    // formed here are those the optimiser's next request at these
    // coefficients would form, to the bit.
    const bool withDerivatives =
        nextStep > 0.0 && terms.expandedMaCount() > 0 && run.contiguous();
    run.innovationsInColumn = false;
    if (withDerivatives) {
        ++armaRecord_.derivativeEvaluations;
        std::array<double, armaSlotCount> phi{};
        std::array<int, armaSlotCount> arLag{};
        run.arSide(phi, arLag);
        run.formContiguousColumns(phi.data(), arLag.data());
        if (!armaDerivativeRuns(run, nextStep, &squares))
            return naValue;
        if (terms.backcastRequested() && !terms.backcastInEffect())
            ++armaRecord_.objectiveRunsWithoutBackcast;
    } else if (terms.expandedMaCount() > 0) {
        if (!terms.computeInnovations(run.w, *sample_, nullptr, 0, &run.plus, &squares))
            return naValue;
        if (terms.backcastRequested() && !terms.backcastInEffect())
            ++armaRecord_.objectiveRunsWithoutBackcast;
    }
    // The innovations by observation and the sum of their squares, in one pass.
    const double *source = terms.expandedMaCount() == 0 ? nullptr
                           : run.innovationsInColumn ? run.column(0)
                                                     : run.plus.data() + terms.maxMaLag();
    long double ssr = 0.0L;
    if (source && run.contiguous()) {
        // The innovations are the sample's run of observations in order.
        const double *values = source;
        std::copy(values, values + run.n(), e + run.observations.front());
        if (withDerivatives && !run.innovationsInColumn)
            std::copy(values, values + run.n(), run.column(0));
        ssr = squares;
    } else {
        for (std::size_t row = 0; row < run.n(); ++row) {
            const int obs = run.observations[row];
            const double value = source ? source[row] : w[obs];
            e[obs] = value;
            ssr += static_cast<long double>(value) * value;
        }
    }
    for (std::size_t i = 0; i < run.values.size(); ++i)
        run.residualsAt[i] = *run.values[i];
    run.residualsValid = true;
    run.residualsSsr = isNA(static_cast<double>(ssr)) ? naValue : static_cast<double>(ssr);
    // A rejected trial's derivatives are formed anew should they be asked for.
    run.derivativesReady = withDerivatives && !isNA(run.residualsSsr);
    run.readyStep = nextStep;
    return run.residualsSsr;
}

double EquationEngine::armaSecondStageSSR(ArmaRun &run) const
{
    // The second stage's residuals y - x^b: the innovations with the part of
    // the regressors the instruments leave out added back.
    const double *e = run.e.data();
    long double ssr = 0.0L;
    for (std::size_t row = 0; row < run.n(); ++row) {
        const int obs = run.observations[row];
        long double value = e[obs];
        for (int j = 0; j < run.regressionCount; ++j) {
            const auto member = static_cast<std::size_t>(j);
            value += (run.memberAt[member + 1][obs] - run.projected[member][row]) *
                     static_cast<long double>(*run.values[member]);
        }
        ssr += value * value;
    }
    return isNA(static_cast<double>(ssr)) ? naValue : static_cast<double>(ssr);
}

bool EquationEngine::armaDerivatives(ArmaRun &run, const Maximizer *maximizer)
{
    const double h =
        maximizer ? armaDifferenceStep(maximizer->iteration(), maximizer->change()) : 0.001;
    // The residuals of the current coefficients: those of the last run when
    // it was at them (the optimiser asks for derivatives where it evaluated),
    // with the derivative matrix when that run formed it for this step.
    if (!run.residualsCurrent() && (isNA(armaResiduals(run, h)) || errorPending()))
        return false;
    if (errorPending())
        return false;
    if (run.derivativesReady && run.readyStep == h)
        return true;
    run.derivativesReady = false;
    ++armaRecord_.derivativeEvaluations;
    const ARMAstruct &terms = run.terms;
    const double *u = run.u.data();
    const double *e = run.e.data();
    const std::size_t n = run.n();
    const int regressions = run.regressionCount;
    const int arCount = terms.arCount();
    double *residuals = run.column(0);
    // 1. The innovations, the regressors through the AR filter (TSLS: the
    // fitted values at t, the regressors at the lags), and the lagged
    // structural residuals of the AR-side terms with their seasonal products.
    // Column by column over plain arrays; each element takes its terms in the
    // same order as ever.
    const int arTerms = terms.expandedArCount();
    std::array<double, armaSlotCount> phi{};
    std::array<int, armaSlotCount> arLag{};
    run.arSide(phi, arLag);
    const int *observations = run.observations.data();
    if (run.contiguous()) {
        const int first = observations[0];
        std::copy(e + first, e + first + n, residuals);
        run.formContiguousColumns(phi.data(), arLag.data());
    } else {
        for (std::size_t row = 0; row < n; ++row)
            residuals[row] = e[observations[row]];
        for (int j = 0; j < regressions; ++j) {
            const double *x = run.memberAt[static_cast<std::size_t>(j) + 1];
            const double *projected =
                run.twoStage ? run.projected[static_cast<std::size_t>(j)].data() : nullptr;
            double *column = run.column(1 + j);
            for (std::size_t row = 0; row < n; ++row) {
                const int obs = observations[row];
                double value = projected ? projected[row] : x[obs];
                for (int slot = 0; slot < arTerms; ++slot)
                    value -= phi[static_cast<std::size_t>(slot)] *
                             x[obs - arLag[static_cast<std::size_t>(slot)]];
                column[row] = value;
            }
        }
        for (int term = 0; term < run.arSideCount; ++term) {
            double *column = run.column(1 + regressions + term);
            const int lag = arLag[static_cast<std::size_t>(term)];
            for (std::size_t row = 0; row < n; ++row)
                column[row] = armaValueAt(u, observations[row] - lag);
        }
        for (int s = arCount; s < run.arSideCount; ++s)
            for (int a = 0; a < arCount; ++a) {
                double *plain = run.column(1 + regressions + a);
                double *seasonal = run.column(1 + regressions + s);
                const double phiS = phi[static_cast<std::size_t>(s)];
                const double phiA = phi[static_cast<std::size_t>(a)];
                const int lag =
                    arLag[static_cast<std::size_t>(a)] + arLag[static_cast<std::size_t>(s)];
                for (std::size_t row = 0; row < n; ++row) {
                    const double lagged = armaValueAt(u, observations[row] - lag);
                    plain[row] -= phiS * lagged;
                    seasonal[row] -= lagged * phiA;
                }
            }
    }
    if (terms.expandedMaCount() > 0 && !armaDerivativeRuns(run, h, nullptr))
        return false;
    run.derivativesReady = true;
    run.readyStep = h;
    return true;
}

bool EquationEngine::armaDerivativeRuns(ArmaRun &run, double h, long double *objectiveSquares)
{
    // 2. The MA-side columns by central differences of the innovations;
    // extrapolated from two steps unless derivatives are to be fast. 3. The
    // regression and AR-side columns through the MA filter: the innovations
    // are linear in their input, so those of w plus a column, less those of
    // w, are the filtered column (with the same backcasting). Every run's
    // settings are taken in that order (the last one's backcast decision
    // stays with the terms); then the runs go through the sample side by
    // side, a few at a time. With objectiveSquares the innovations of w
    // themselves are a run too, the first, its settings taken last: into the
    // run's array plus, the sum of their squares into *objectiveSquares.
    const std::size_t n = run.n();
    const int regressions = run.regressionCount;
    const std::span<const double> input(run.w.data(), static_cast<std::size_t>(run.rows));
    const std::size_t q = static_cast<std::size_t>(run.terms.maxMaLag());
    const int maFirst = regressions + run.arSideCount;
    const int stepsPerMa = run.accurate ? 4 : 2;
    const int filtered = regressions + run.arSideCount;
    const std::size_t lead = objectiveSquares ? 1 : 0;
    std::vector<ARMAstruct::InnovationRun> &runs = run.innovationRuns;
    runs.resize(lead + static_cast<std::size_t>((run.k - maFirst) * stepsPerMa + filtered));
    std::size_t next = lead;
    for (int c = maFirst; c < run.k; ++c) {
        double *coefficient = run.values[static_cast<std::size_t>(c)];
        const double v = *coefficient;
        const double steps[] = {v + h, v - h, v + h / 2.0, v - h / 2.0};
        for (int step = 0; step < stepsPerMa; ++step) {
            *coefficient = steps[step];
            ++armaRecord_.differenceRuns;
            ARMAstruct::InnovationRun &setting = runs[next++];
            setting.added = nullptr;
            if (!run.terms.prepareInnovationRun(*sample_, setting)) {
                *coefficient = v;
                return false;
            }
        }
        *coefficient = v;
    }
    run.terms.expandCoefficients();
    for (int c = 1; c <= filtered; ++c) {
        ARMAstruct::InnovationRun &setting = runs[next++];
        setting.added = run.column(c);
        if (!run.terms.prepareInnovationRun(*sample_, setting))
            return false;
    }
    if (objectiveSquares) {
        runs[0].added = nullptr;
        runs[0].work = &run.plus;
        if (!run.terms.prepareInnovationRun(*sample_, runs[0]))
            return false;
    }
    if (objectiveSquares && armaFusedRuns(run, h, *objectiveSquares))
        return true;
    if (errorPending())
        return false;
    // The innovations the filtered columns are taken from.
    const double *residuals = objectiveSquares ? run.plus.data() + q : run.column(0);
    // The runs of one coefficient's differences stay together in a batch;
    // the objective's run rides in the first beside them.
    constexpr std::size_t batchSize = 6;
    std::vector<std::vector<double>> &work = run.runWork;
    if (work.size() < batchSize)
        work.resize(batchSize);
    const std::size_t differenceEnd =
        lead + static_cast<std::size_t>((run.k - maFirst) * stepsPerMa);
    const auto finish = [&](std::size_t from, std::size_t to) {
        const auto innovations = [&](std::size_t index) { return runs[index].work->data() + q; };
        std::size_t index = std::max(from, lead);
        while (index < to) {
            if (index < differenceEnd) {
                const int c = maFirst + static_cast<int>(index - lead) / stepsPerMa;
                armaMaDerivative(innovations(index), innovations(index + 1),
                                 run.accurate ? innovations(index + 2) : nullptr,
                                 run.accurate ? innovations(index + 3) : nullptr, h, n,
                                 run.column(1 + c));
                index += static_cast<std::size_t>(stepsPerMa);
            } else {
                armaDifference(innovations(index), residuals, n,
                               run.column(1 + static_cast<int>(index - differenceEnd)));
                index += 1;
            }
        }
    };
    std::size_t from = 0;
    while (from < runs.size()) {
        // Whole jobs up to the batch size: a coefficient's differences, or one column.
        const std::size_t riding = from < lead ? lead : 0;
        std::size_t to = from + riding;
        while (to < runs.size()) {
            const std::size_t job =
                to < differenceEnd ? static_cast<std::size_t>(stepsPerMa) : 1;
            if (to > from + riding && to + job - from - riding > batchSize)
                break;
            to += job;
        }
        for (std::size_t index = from + riding; index < to; ++index)
            runs[index].work = &work[index - from - riding];
        if (!run.terms.computeInnovationRuns(input, *sample_,
                                             std::span(runs.data() + from, to - from),
                                             riding ? objectiveSquares : nullptr))
            return false;
        finish(from, to);
        from = to;
    }
    return true;
}

bool EquationEngine::armaFusedRuns(ArmaRun &run, double h, long double &objectiveSquares)
{
    // One MA term at lag 1 without backcasting, every run in one pass: the
    // objective's run first, then the MA-side differences in pairs (v + h and
    // v - h, then v + h/2 and v - h/2), then the filtered columns. The
    // differences and the filtered columns are taken inside the pass, where
    // the runs' values are at hand, instead of being stored and read again.
    const std::vector<ARMAstruct::InnovationRun> &runs = run.innovationRuns;
    const std::size_t n = run.n();
    const int maFirst = run.regressionCount + run.arSideCount;
    const int pairs = (run.k - maFirst) * (run.accurate ? 2 : 1);
    const int columns = run.regressionCount + run.arSideCount;
    bool plain = run.terms.expandedMaCount() == 1 && run.terms.maxMaLag() == 1 &&
                 run.k - maFirst == 1 && runs.size() <= static_cast<std::size_t>(armaLaneLimit) &&
                 runs.size() == static_cast<std::size_t>(1 + 2 * pairs + columns);
    for (const ARMAstruct::InnovationRun &setting : runs)
        plain = plain && !setting.backcast;
    if (!plain)
        return false;
    std::array<double, armaLaneLimit> theta{};
    std::array<double, armaLaneLimit> last{};
    std::array<const double *, armaLaneLimit> added{};
    std::array<double *, armaLaneLimit> filtered{};
    std::array<double *, armaLaneLimit> differences{};
    for (std::size_t lane = 0; lane < runs.size(); ++lane)
        theta[lane] = runs[lane].theta[0];
    for (int j = 0; j < columns; ++j) {
        // Each filtered column replaces, element by element, the column added to its input.
        added[static_cast<std::size_t>(j)] = run.column(1 + j);
        filtered[static_cast<std::size_t>(j)] = run.column(1 + j);
    }
    std::vector<std::vector<double>> &work = run.runWork;
    if (work.size() < static_cast<std::size_t>(pairs))
        work.resize(static_cast<std::size_t>(pairs));
    for (int j = 0; j < pairs; ++j) {
        work[static_cast<std::size_t>(j)].resize(n);
        differences[static_cast<std::size_t>(j)] = work[static_cast<std::size_t>(j)].data();
    }
    // The objective's innovations go to column 0 of the derivative matrix.
    double *e = run.column(0);
    const double *in = run.w.data() + sample_->first();
    if (!armaForwardLagOneFused(pairs, columns, in, static_cast<std::int64_t>(n), theta.data(), e,
                                &objectiveSquares, added.data(), differences.data(),
                                filtered.data(), last.data())) {
        setErrorWithCStrings(errInternal, "", "an ARMA pass of an unexpected size");
        return false;
    }
    // A value that is not finite makes every later one of its run non-finite:
    // the objective's are NA as computeInnovations leaves them. A run of the
    // derivatives that met one is made again the plain way, whose arrays
    // hold the NA values (the columns added to the inputs formed anew).
    if (n > 0 && isNA(e[n - 1]))
        for (std::size_t t = 0; t < n; ++t)
            if (isNA(e[t]))
                e[t] = naValue;
    bool finite = true;
    for (std::size_t lane = 1; lane < runs.size(); ++lane)
        finite = finite && !isNA(last[lane]);
    if (n > 0 && !finite) {
        std::array<double, armaSlotCount> phi{};
        std::array<int, armaSlotCount> arLag{};
        run.arSide(phi, arLag);
        run.formContiguousColumns(phi.data(), arLag.data());
        return false;
    }
    armaMaDerivativeOfDifferences(differences[0], run.accurate ? differences[1] : nullptr, h, n,
                                  run.column(1 + maFirst));
    run.innovationsInColumn = true;
    return true;
}

double EquationEngine::armaStartingValues(ArmaRun &run)
{
    const EqOpTransfer options(estimatorType_, equation_.options.data());
    const double fraction = startingValueFraction();
    const auto reportArmaSettings = [&] {
        if (options.showOptions == 0)
            return;
        addMessage(
            "Estimation settings: tol=" + armaSettingsField(currentIterationLimits().convergence) +
            ", derivs=" + (run.accurate ? "accurate " : "fast ") + "mixed");
        vstring line = "Initial Values: ";
        for (int i = 0; i < run.k; ++i)
            line += (i > 0 ? ", " : "") + run.coefficients.getMemberText(i) + "=" +
                    armaSettingsField(*run.values[static_cast<std::size_t>(i)]);
        addMessage(line);
    };
    if (fraction < 0.0) {
        reportArmaSettings();
        return 0.0;
    }
    // 1. Least squares of the regression part over the sample (TSLS: on the
    // fitted regressors).
    const int regressions = run.regressionCount;
    if (run.k < regressions) {
        setErrorWithCStrings(errNoObject, "", "a coefficient vector shorter than the regressors");
        return naValue;
    }
    std::vector<std::vector<double>> &gathered = run.gathered;
    std::vector<std::span<const double>> columns;
    std::vector<double> &dependent = run.dependent;
    dependent.resize(run.n());
    for (std::size_t row = 0; row < run.n(); ++row)
        dependent[row] = run.members[0].at(run.observations[row]);
    if (!run.twoStage) {
        gathered.resize(static_cast<std::size_t>(std::max(regressions, 0)));
        for (int j = 0; j < regressions; ++j) {
            std::vector<double> &column = gathered[static_cast<std::size_t>(j)];
            column.resize(run.n());
            for (std::size_t row = 0; row < run.n(); ++row)
                column[row] =
                    run.members[static_cast<std::size_t>(j) + 1].at(run.observations[row]);
        }
    }
    for (const std::vector<double> &column : run.twoStage ? run.projected : gathered)
        columns.push_back(column);
    std::vector<double> start(static_cast<std::size_t>(run.k), armaStartValue);
    if (regressions > 0) {
        LinearEstimationInput input;
        input.dependent = dependent;
        input.regressors = columns;
        input.coefficientsOnly = true;
        LinearEstimationResults fit;
        if (!zolvin::estimateLinear(input, fit))
            return naValue;
        for (int j = 0; j < regressions; ++j)
            start[static_cast<std::size_t>(j)] = fit.coefficients[static_cast<std::size_t>(j)];
    }
    // 2. The ARMA coefficients: 0.0025, the seasonal ones 0.01.
    const ARMAstruct &terms = run.terms;
    for (int i = 0; i < terms.sarCount(); ++i)
        start[static_cast<std::size_t>(regressions + terms.arCount() + i)] = armaSeasonalStartValue;
    for (int c = regressions + run.arSideCount + terms.maCount(); c < run.k; ++c)
        start[static_cast<std::size_t>(c)] = armaSeasonalStartValue;
    // 3. Scaled towards the dependent variable's mean by the S= fraction.
    scaleStartingValues(start, fraction, regressions);
    for (int i = 0; i < run.k; ++i)
        *run.values[static_cast<std::size_t>(i)] = start[static_cast<std::size_t>(i)];
    run.terms.expandCoefficients();
    reportArmaSettings();
    return errorPending() ? naValue : fraction;
}

bool EquationEngine::estimateWithArma(series *residualTarget)
try {
    armaRecord_ = ArmaRunRecord();
    ARMAstruct *terms = arma();
    if (errorPending())
        return false;
    if (!terms || !sample_ || !regressors_ || regressors_->count() < 1 || !results_ ||
        !equation_.coefficientNames) {
        setErrorWithCStrings(errNoObject, "", "an ARMA estimation without terms or data");
        return false;
    }
    ArmaRun run(*terms, *equation_.coefficientNames);
    std::shared_ptr<ArmaWorkArrays> &store = caches().armaWork;
    if (!store)
        store = recentArmaStore ? recentArmaStore : std::make_shared<ArmaWorkArrays>();
    run.takeArrays(store);
    run.twoStage = estimatorType_ == EstimatorKind::twoStage;
    run.accurate = EqOpTransfer(estimatorType_, equation_.options.data()).fastDerivatives == 0;
    if (!run.bind(*regressors_, *sample_, laggedSample_.get(), coefficientCount_))
        return false;
    // A failed run leaves the coefficients as they were.
    std::vector<double> saved;
    for (const double *value : run.values)
        saved.push_back(*value);
    // The engine's field points to the run while it lasts, whichever way it ends.
    struct RunScope {
        EquationEngine &engine;
        ~RunScope() { engine.armaRun_ = nullptr; }
    } scope{*this};
    armaRun_ = &run;
    const auto failed = [&] {
        for (std::size_t i = 0; i < saved.size(); ++i)
            *run.values[i] = saved[i];
        return false;
    };
    // 1. The starting damping: heavier with MA terms, and at least 0.05 from
    // the current values or from starting values scaled below 0.9.
    double lambda = 0.01 * (terms->expandedMaCount() > 0 ? 1.0 : 0.0) + 0.00001;
    // 2. TSLS: the regressors' fitted values on the instruments.
    if (run.twoStage) {
        InstrumentProjection projection;
        if (!instruments_ ||
            !projection.build(*instruments_, run.observations, {}, run.regressionCount))
            return failed();
        for (int j = 1; j <= run.regressionCount; ++j)
            projection.project(memberValuesAt(*regressors_, j, run.observations),
                               run.projected.emplace_back());
    }
    // 3. The starting values.
    const double fraction = armaStartingValues(run);
    if (errorPending())
        return failed();
    armaRecord_.startingFraction = fraction;
    // The innovations of the starting values: a sample the MA terms cannot
    // run over (error 32) stops here rather than as a failed trial.
    // The derivatives of the first iteration are formed beside them.
    if (isNA(armaResiduals(run, armaDifferenceStep(1, 0.0))) && errorPending())
        return failed();
    if (fraction < armaScaledStartBound)
        lambda = std::max(lambda, 0.05);
    armaRecord_.initialLambda = lambda;
    // 4. Marquardt steps on the sum of squares; the pseudo-regressors at the
    // estimates while the optimiser's step state still chooses the differences.
    TriangularMatrix optimiserCovariance(run.k);
    ArmaHandler handler(*this, run, optimiserCovariance);
    {
        Maximizer maximizer(&handler, ArmaHandler::objective, ArmaHandler::gradient);
        run.inOptimiser = true;
        (void)maximizer.runLeastSquares(lambda, 1.0, 0);
        run.inOptimiser = false;
        if (errorPending() || !armaDerivatives(run, &maximizer))
            return failed();
    }
    if (!finishArma(run, handler.messages, residualTarget))
        return failed();
    return true;
} catch (const std::bad_alloc &) {
    setErrorCode(errOutOfMemory);
    return false;
}

bool EquationEngine::finishArma(ArmaRun &run, std::vector<vstring> &closingNotes,
                                series *residualTarget)
{
    EqEstimates &results = *results_;
    const int k = run.k;
    const auto n = static_cast<std::int64_t>(run.n());
    // 1. The statistics of the innovations (the derivative matrix's column 0).
    // One pass carries the sums the statistics would otherwise take in
    // passes of their own (the same additions in the same order), four chains
    // of long double additions side by side in the x87 registers: over the
    // innovations sum e^2 and the squared steps of adjacent ones where an
    // observation follows the one before directly; over y, formed by row, sum
    // y and sum y^2.
    const std::span<const double> residuals(run.column(0), run.n());
    std::vector<double> &dependent = run.dependent;
    dependent.resize(run.n());
    std::vector<std::int64_t> &positions = run.positions;
    positions.assign(run.observations.begin(), run.observations.end());
    long double squares = 0.0L;
    ResidualPassSums sums;
    {
        long double differences = 0.0L;
        std::int64_t pairs = 0;
        long double sum = 0.0L;
        long double rawSquares = 0.0L;
        const double *y = run.memberAt[0];
        for (std::size_t row = 0; row < run.n(); ++row) {
            const double e = residuals[row];
            squares += static_cast<long double>(e) * e;
            if (row > 0 && positions[row] == positions[row - 1] + 1) {
                const long double step = static_cast<long double>(e) - residuals[row - 1];
                differences += step * step;
                ++pairs;
            }
            const double value = y[run.observations[row]];
            dependent[row] = value;
            sum += value;
            rawSquares += static_cast<long double>(value) * value;
        }
        sums.differenceSquares = differences;
        sums.differencePairs = pairs;
        sums.dependentSum = sum;
        sums.dependentSquares = rawSquares;
    }
    bool hasConstant = false;
    for (std::size_t i = 1; i < parsed_.members.size(); ++i)
        hasConstant = hasConstant || parsed_.members[i] == "C" || parsed_.members[i] == "c";
    RegressionStatisticsInput pass;
    pass.coefficientCount = k;
    pass.positions = positions;
    pass.ssr = static_cast<double>(squares);
    pass.fSumOfSquares = run.twoStage ? armaSecondStageSSR(run) : pass.ssr;
    pass.residuals = residuals;
    pass.dependent = dependent;
    pass.formsF = k >= 2 && hasConstant;
    pass.formsLogLikelihood = !run.twoStage;
    pass.passSums = &sums;
    SummaryStatistics statistics;
    SummaryStatistics unweighted;
    computeEstimationStatistics(pass, residuals, dependent, pass.ssr, statistics, unweighted);
    storeStatistics(results, statistics, unweighted);
    // 2. The covariance s^2 (G'G)^-1 of the pseudo-regressors G, or the
    // sandwich of the H and N options; a run whose pseudo-regressors are
    // collinear is not reported as converged.
    const std::span<const double *const> derivatives(run.columns.data() + 1,
                                                     static_cast<std::size_t>(k));
    std::vector<double> packed;
    if (!accumulateMomentMatrix(derivatives, n, {}, packed))
        return false;
    PivotedCholesky factor;
    const bool identified = factor.factorize(packed, k, nearSingularPivotRatio, false) < 0;
    if (errorPending())
        return false;
    const std::string_view converged = "Convergence achieved after ";
    for (vstring &note : closingNotes) {
        if (!identified && note.view().starts_with(converged))
            note = "Convergence not achieved after " +
                   note.mid(static_cast<int>(converged.size()) + 1);
        addMessage(note);
    }
    if (identified) {
        std::vector<double> covariance = factor.inverse();
        switch (covarianceOfOptions(equation_.options)) {
        case CovarianceKind::ordinary: {
            const double s = statistics[statRegressionSE];
            for (double &element : covariance)
                element *= s * s;
            break;
        }
        case CovarianceKind::white:
            sandwichCovariance(covariance, whiteMiddleMatrix(derivatives, residuals, {}), k, n);
            addMessage("White Heteroskedasticity-Consistent Standard Errors & Covariance");
            break;
        case CovarianceKind::neweyWest: {
            const int lag = neweyWestLag(n);
            sandwichCovariance(covariance, neweyWestMiddleMatrix(derivatives, residuals, {}, lag),
                               k, n);
            addMessage("Newey-West HAC Standard Errors & Covariance (lag truncation=" +
                       formatInt(lag) + ")");
            break;
        }
        }
        for (int col = 0; col < k; ++col)
            for (int row = col; row < k; ++row)
                *results.covariance->elementAddress(col, row) =
                    covariance[static_cast<std::size_t>(packedIndex(row, col, k))];
    } else {
        results.covariance->fill(naValue);
    }
    // 3. The inverted roots (none when they cannot be found), at the estimates.
    results.extraMatrix = run.terms.computeRoots(false);
    if (errorPending())
        return false;
    // 4. The innovations into the residual target, NA elsewhere; the last
    // innovation run was at the estimates, so the backcast note tells its state.
    series *target = residualTarget;
    if (!target && currentWorkfile())
        target = currentWorkfile()->resid();
    if (target && target->storage()) {
        double *values = target->storage();
        const std::int64_t length = target->length();
        std::fill(values, values + length, naValue);
        for (std::size_t row = 0; row < run.n(); ++row)
            if (run.observations[row] < length)
                values[run.observations[row]] = residuals[row];
        target->markModified();
    }
    equation_.pruneOptions();
    return !errorPending();
}

double EquationEngine::armaFillResiduals(series &target)
try {
    const EqEstimates *results = equation_.results();
    ARMAstruct *terms = arma();
    if (errorPending())
        return naValue;
    if (!terms || !sample_ || !regressors_ || !results || !equation_.coefficientNames) {
        setErrorWithCStrings(errInternal, "", "innovations of an equation without estimates");
        return naValue;
    }
    ArmaRun run(*terms, *equation_.coefficientNames);
    if (!run.bind(*regressors_, *sample_, laggedSample_.get(), coefficientCount_))
        return naValue;
    if (static_cast<int>(results->values().size()) < run.k) {
        setErrorWithCStrings(errInternal, "", "innovations of an equation without estimates");
        return naValue;
    }
    // C holds the estimates for the run, then its own values again.
    std::vector<double> saved;
    for (std::size_t i = 0; i < run.values.size(); ++i) {
        saved.push_back(*run.values[i]);
        *run.values[i] = results->values()[i];
    }
    const double ssr = armaResiduals(run);
    for (std::size_t i = 0; i < saved.size(); ++i)
        *run.values[i] = saved[i];
    terms->expandCoefficients();
    if (errorPending())
        return naValue;
    double *values = target.storage();
    const std::int64_t length = target.length();
    std::fill(values, values + length, naValue);
    const double *e = run.e.data();
    for (int obs : run.observations)
        if (obs < length)
            values[obs] = e[obs];
    target.markModified();
    return ssr;
} catch (const std::bad_alloc &) {
    setErrorCode(errOutOfMemory);
    return naValue;
}

bool EquationEngine::armaResidualGradients(std::vector<std::vector<double>> &columns,
                                           std::vector<int> &observations)
try {
    columns.clear();
    observations.clear();
    const EqEstimates *results = equation_.results();
    ARMAstruct *terms = arma();
    if (errorPending())
        return false;
    if (!terms || !sample_ || !regressors_ || !results || !equation_.coefficientNames) {
        setErrorWithCStrings(errInternal, "", "ARMA gradients of an equation without estimates");
        return false;
    }
    ArmaRun run(*terms, *equation_.coefficientNames);
    run.accurate = EqOpTransfer(estimatorType_, equation_.options.data()).fastDerivatives == 0;
    if (!run.bind(*regressors_, *sample_, laggedSample_.get(), coefficientCount_))
        return false;
    if (static_cast<int>(results->values().size()) < run.k) {
        setErrorWithCStrings(errInternal, "", "ARMA gradients of an equation without estimates");
        return false;
    }
    // C holds the estimates for the run, then its own values again.
    std::vector<double> saved;
    for (std::size_t i = 0; i < run.values.size(); ++i) {
        saved.push_back(*run.values[i]);
        *run.values[i] = results->values()[i];
    }
    const bool made = armaDerivatives(run, nullptr);
    for (std::size_t i = 0; i < saved.size(); ++i)
        *run.values[i] = saved[i];
    terms->expandCoefficients();
    if (!made || errorPending())
        return false;
    for (int c = 0; c <= run.k; ++c)
        columns.emplace_back(run.column(c), run.column(c) + run.n());
    observations = run.observations;
    return true;
} catch (const std::bad_alloc &) {
    setErrorCode(errOutOfMemory);
    return false;
}

} // namespace zolvin
