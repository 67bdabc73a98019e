// arma_struct.h: `ARMAstruct`, the AR, SAR, MA and SMA terms of one equation: their seasonal
// expansion, the AR filter, the MA innovations and the inverted roots.
#pragma once

#include "core/text/vstring.h"
#include "expr/arma_terms_hook.h"

#include <array>
#include <memory>
#include <span>
#include <vector>

namespace zolvin {

class BaseMatrix;
class coef_list;
class command;
class Matrix;
class RPNequation;
class sample;

// Slots of the expanded terms; at most armaSlotCount - 1 expanded terms.
inline constexpr int armaSlotCount = 24;
// Lags of one kind in the lag table of `ARMAstruct::setTerms`.
inline constexpr int armaLagListLength = 25;
// The status text of a root computation that failed.
inline constexpr const char *armaRootsFailedText = "Unable to compute ARMA roots";

// The ARMA terms of one equation or formula. Plain AR and seasonal AR (SAR)
// terms multiply out into one expanded AR lag list, plain MA and SMA terms
// into one MA list: slots 0 .. expandedArCount - 1 hold the AR terms, then
// the SAR terms, then the products (for each SAR term, for each AR term);
// the MA side follows from maStart in the same way. Lags and values share
// the slots.
//
// Signs: the AR polynomial is 1 - sum phi(k) L^lag(k) and a product term's
// value is -(phi(s) phi(a)); the MA polynomial is 1 + sum theta(k) L^lag(k)
// and a product term's value is +theta(s) theta(m).
//
// Each unexpanded term (in the order AR, SAR, MA, SMA) takes its value from
// a coefficient element of the coefficient list (followed: every
// `expandCoefficients` reads its current value), from a fixed number written
// in a bracketed text (kept here, never shared), or from an own coefficient
// (@COEF) of the formula that owns the structure. Owned by the estimation
// engine or by a compiled formula; a copy has its own slots, list and
// stored innovations.
class ARMAstruct final : public ArmaTerms {
public:
    // No terms; backcasting as requested.
    explicit ARMAstruct(bool backcastRequested);
    ARMAstruct(const ARMAstruct &source);
    ARMAstruct &operator=(const ARMAstruct &) = delete;
    ~ARMAstruct() override;
    std::unique_ptr<ArmaTerms> cloneTerms() const override;

    // --- Building ---
    // The terms of a specification list: lagTable holds the AR lags from
    // entry 0, MA from 25, SAR from 50, SMA from 75. Seasonal terms without
    // plain ones on their side become plain terms. The coefficients are
    // C(k+1) .. C(k + coefficientCount), in the order AR, SAR, MA, SMA.
    // Error 30 "Too many ARMA terms" for 24 or more expanded terms (nothing
    // changes); 14 for a lag below 1; the errors of the coefficient names
    // (132 beyond C's length).
    [[nodiscard]] bool setTerms(int arCount, int maCount, int sarCount, int smaCount,
                                std::span<const int> lagTable, int regressionCount);
    // The terms of a bracketed text ("AR(1)=C(3),SAR(4)=0.5,MA(1)=@COEF(2),
    // BACKCAST=1961", blanks removed): kinds AR, SAR, MA, SMA (exact case),
    // each "(lag)=value" with lag >= 1 and the value, after an optional
    // sign, a number (fixed), a coefficient element (followed; a "-" holds
    // for it too), or with an equation @COEF(n) or @COEF(n, start). BACKCAST=date asks for
    // backcasting from that observation, INITMA=date turns backcasting off; an unknown date leaves
    // no request and observation 0, with no error pending. Errors: 14
    // "Syntax error" for a malformed term; 30 for 24 or more terms; 112
    // "Index missing" and 132 for a bad @COEF (detail "for @COEF"); the
    // errors of coefficient names.
    [[nodiscard]] bool parseTermText(const vstring &text, RPNequation *equation);
    // The product lags, counts and largest lags from the unexpanded lags.
    // Error 30 when the coefficient count exceeds 24.
    [[nodiscard]] bool expandSeasonalLags();
    // The expanded values from the terms' current values. Nothing while an
    // error is pending or without terms.
    void expandCoefficients();

    // --- Computing ---
    // The inverted roots (the reciprocals of the polynomial roots) as a
    // matrix of 4 columns and max(maxArLag, maxMaLag) + 1 rows: columns 0/1
    // the real and imaginary parts of the AR roots (the plain AR polynomial's
    // and the SAR polynomial's), columns 2/3 those of the MA roots; each pair
    // in descending real part, filled from row 0, its rows after the last
    // root both 0 (no inverted root is 0 + 0i). With maOnly the AR side is
    // left empty. A failure (a polynomial of degree 100 or more, no
    // convergence) is no error: the status line shows "Unable to compute
    // ARMA roots" and the answer is null. Null at once while an error is
    // pending.
    std::unique_ptr<Matrix> computeRoots(bool maOnly);
    // Filters every column in place through the AR polynomial over the
    // sample: x[i] -= sum value(k) x[i - lag(k)] at the included observations,
    // NA at the excluded ones and at the maxArLag observations before the
    // first (those at 0 or after). Lagged values are read unfiltered. Rows of
    // the matrix are observations. False while an error is pending.
    [[nodiscard]] bool applyArFilter(Matrix &data, const sample &smpl);
    // The same for one column of values indexed by observation (at least the
    // sample's last observation + 1 of them).
    [[nodiscard]] bool applyArFilter(std::span<double> column, const sample &smpl);
    // The MA innovations e(t) = y(t) - sum theta(k) e(t - lag(k)) of input
    // (indexed by observation) over the sample, written to the output column
    // at the same observations when an output is given, and to work (n + 2q
    // values: q pre-sample innovations, n innovations, q zeros) when given.
    // With backcasting requested and every inverted MA root inside modulus²
    // 0.995, the pre-sample innovations are backcast; otherwise they are 0
    // (`backcastInEffect` tells which). NA results of the backward pass count
    // as 0. Error 32 "MA estimation requires a continuous sample." for a
    // sample with gaps; 19 when the input or the output is shorter than the
    // sample's last observation. With squares, also the sum of the squared
    // innovations in long double, added in the order of the observations
    // (not finite when one of them is not).
    [[nodiscard]] bool computeInnovations(std::span<const double> input, const sample &smpl,
                                          Matrix *output, int column, std::vector<double> *work,
                                          long double *squares = nullptr);
    // One of several innovation runs over the same input made in one pass
    // (`computeInnovationRuns`): the settings `prepareInnovationRun` takes
    // from the current coefficient values, a column added to the input and
    // the run's work array.
    struct InnovationRun {
        std::array<double, armaSlotCount> theta{}; // the expanded MA values, from maStart
        bool backcast = false;                     // pre-sample innovations backcast
        const double *added = nullptr; // n values added to the input over the sample; null: none
        std::vector<double> *work = nullptr; // receives the run's n + 2q values
    };
    // The MA values and the backcast decision of a run at the terms' current
    // coefficient values over the sample, as `computeInnovations` would take
    // them (`backcastInEffect` tells the decision). Errors as there.
    [[nodiscard]] bool prepareInnovationRun(const sample &smpl, InnovationRun &run);
    // The innovations of every run, each as `computeInnovations` with the
    // run's MA values and input (input plus the added column) gives them into
    // its work array, the same values to the bit. The runs go through the
    // sample side by side, so that their chains of dependent multiplies and
    // subtractions overlap. With firstSquares, the sum of the squares of the
    // first run's innovations as `computeInnovations` forms it. Error 32 for a
    // sample with gaps, 19 for a short input.
    [[nodiscard]] bool computeInnovationRuns(std::span<const double> input, const sample &smpl,
                                             std::span<InnovationRun> runs,
                                             long double *firstSquares = nullptr);
    // Drops the innovations kept for forecasting.
    void releaseStoredInnovations();

    // --- Disturbance forecasts (arma_forecast.cpp) ---
    // The forecasts of the ARMA disturbance u over the forecast sample. u
    // holds the structural residuals (y - f(x, b)) at the observations of the
    // residual sample and NA elsewhere, indexed by observation over the
    // workfile range. With MA terms the innovations are recovered over the
    // innovation sample (AR-filtered first; pre-sample innovations backcast
    // as `computeInnovations` decides). Then, from c = the forecast sample's
    // first (with MA terms not before the innovation sample's first) to its
    // last, each observation the forecast sample includes at or after the
    // largest AR lag gets u(t) = sum phi u(t - l) + sum theta e(t - q) with
    // e(t) = 0, other observations NA; dynamic runs forward (reading its own
    // forecasts and zero future innovations), static backward (reading
    // actual residuals and innovations). u receives the forecasts, which the
    // record keeps for `forecastValueAt`; innovations, when given, receives
    // the innovation array: e(t) at t - innovation first + largest MA lag,
    // the backcast pre-sample values below the largest MA lag. Errors: 32
    // for an innovation sample with gaps (nothing kept), 19 when u is
    // shorter than the samples' last observation.
    [[nodiscard]] bool prepareForecast(std::span<double> u, const sample &innovationSample,
                                       const sample &forecastSample, bool dynamic,
                                       std::vector<double> *innovations) override;
    // The kept disturbance forecast of an observation: 0 when none is kept,
    // NA outside the observations it covers.
    double forecastValueAt(int obs) const override;
    // Drops the kept disturbance forecasts.
    void releaseForecast() override;
    int largestArLag() const override { return maxArLag_; }
    int largestMaLag() const override { return maxMaLag_; }
    int innovationStart() const override { return backcastObservation_; }

    // --- Queries ---
    int arCount() const { return arCount_; }
    int sarCount() const { return sarCount_; }
    int maCount() const { return maCount_; }
    int smaCount() const { return smaCount_; }
    int expandedArCount() const { return expandedArCount_; }
    int expandedMaCount() const { return expandedMaCount_; }
    int coefficientCount() const { return coefficientCount_; }
    int maxArLag() const { return maxArLag_; }
    int maxMaLag() const { return maxMaLag_; }
    int sarStart() const { return arCount_; }
    int maStart() const { return maStart_; }
    int smaStart() const { return maStart_ + maCount_; }
    // The lag and expanded value of a slot (0 .. armaSlotCount - 1).
    int lag(int slot) const { return lags_[slot]; }
    double value(int slot) const { return values_[slot]; }
    // The coefficient elements the terms follow (terms with fixed or own
    // coefficient values are not in it).
    coef_list &coefficients() const { return *coefficients_; }
    const coef_list *followedCoefficients() const override { return coefficients_.get(); }
    bool backcastRequested() const { return backcastRequested_; }
    bool backcastInEffect() const { return backcastInEffect_; }
    // The observation of a BACKCAST= or INITMA= date; 0 when none.
    int backcastObservation() const { return backcastObservation_; }
    // The innovations kept for forecasting and the observations they cover.
    const std::vector<double> *storedInnovations() const { return storedInnovations_.get(); }
    int storedFirstObservation() const { return storedFirst_; }
    int storedLastObservation() const { return storedLast_; }

private:
    // Where an unexpanded term's value comes from.
    enum class TermSourceKind { listMember, fixed, ownCoefficient };
    struct TermSource {
        TermSourceKind kind = TermSourceKind::fixed;
        int index = 0;      // list member or own-coefficient position
        double value = 0.0; // the fixed value
    };

    // No terms: every count, slot and list empty.
    void clearTerms();
    // The four kinds of terms of a bracketed text, into the slots.
    [[nodiscard]] bool parseTerms(command &scan, RPNequation *equation);
    // The terms of one kind of the text from the slot on; count receives
    // their number. False with the error pending.
    [[nodiscard]] bool parseTermKind(command &text, const char *kind, int firstSlot, int &count,
                                     RPNequation *equation);
    // Binds one term's value text. False with the error pending.
    [[nodiscard]] bool bindTermValue(const vstring &valueText, double sign, RPNequation *equation);
    // The BACKCAST= or INITMA= request of a bracketed text.
    void readBackcastRequest(const vstring &text);
    // The current value of term i.
    double termValue(int i) const;
    // Adds the inverted roots of 1 + sum coefficient[lag] z^lag over the
    // column pair, keeping descending real parts; filled counts the rows in
    // use. False (error pending) when the roots cannot be found.
    [[nodiscard]] bool addFactorRoots(const std::vector<double> &polynomial, Matrix &roots,
                                      int column, int &filled);
    // Whether a root of the MA side lies outside modulus² 0.995, so that
    // backcasting would not converge; true too when the roots cannot be found.
    bool maRootsNearUnitCircle();
    // The same, answered from the last decision while the MA side's lags and
    // values are those it was made for: the innovation runs at one point
    // (the objective, the filtered columns) find the roots once.
    bool maRootsNearUnitCircleCached();

    std::array<double, armaSlotCount> values_{};           // expanded values
    std::array<int, armaSlotCount> lags_{};                // expanded lags
    int maStart_ = 0;                                      // first MA slot
    std::unique_ptr<coef_list> coefficients_;              // the followed coefficient elements
    std::vector<TermSource> sources_;                      // one per unexpanded term, AR SAR MA SMA
    std::shared_ptr<std::vector<double>> ownCoefficients_; // the formula's @COEF values
    // The coefficient set a formula bound to another object's set reads its
    // @COEF values from (a linked model equation); null: ownCoefficients_.
    std::shared_ptr<BaseMatrix> boundCoefficients_;
    int maCount_ = 0;
    int smaCount_ = 0;
    int expandedMaCount_ = 0;
    int arCount_ = 0;
    int sarCount_ = 0;
    int expandedArCount_ = 0;
    int coefficientCount_ = 0; // AR + SAR + MA + SMA terms, at most 24
    int maxArLag_ = 0;         // largest expanded AR lag; 0 without
    int maxMaLag_ = 0;         // largest expanded MA lag; 0 without
    bool backcastRequested_ = false;
    bool backcastInEffect_ = false; // set by every innovation run
    int backcastObservation_ = 0;   // BACKCAST= or INITMA= date; 0 when none
    std::unique_ptr<std::vector<double>> storedInnovations_; // for forecasting; null when none
    // The last backcast decision: the MA slots' lags and values it was made
    // for (decidedMaCount_ -1: none) and its answer.
    std::array<double, armaSlotCount> decidedMaValues_{};
    std::array<int, armaSlotCount> decidedMaLags_{};
    int decidedMaStart_ = 0;
    int decidedMaCount_ = -1;
    bool decidedNearUnitCircle_ = false;
    int storedFirst_ = 0;
    int storedLast_ = 0;
    std::vector<double> forecast_; // disturbance forecasts of forecastFirst_ ..; empty: none
    int forecastFirst_ = 0;        // observation of forecast_[0]
};

} // namespace zolvin
