// estimation_options.h: `EqOpTransfer`, the estimation options of an equation or of any other
// estimating object: read from option strings and the settings, written back as option strings.
#pragma once

#include "core/text/vstring.h"
#include "equation/estimator_types.h"

#include <optional>

namespace zolvin {

// The estimation options record: how an estimator iterates, differentiates,
// weights, starts and computes its covariance. Read from the 20 option
// strings of a command (upper case, unused slots empty) over the settings'
// estimation defaults; written back as the option strings that differ from
// them. The free form (systems, likelihood and state-space objects, tests)
// knows the common options only; the bound form belongs to an equation of
// an estimator type (estimator_types.h) and also reads the equation options
// (covariance, weights, algorithm, starting values, backcast), whose letters
// mean different things across estimators.
//
// Parsing the common options makes the iteration limit and convergence the
// program's current pair (numeric/optim/iteration_limits.h), which the next
// optimiser run obeys; no option reaches the settings object or file. The
// record owns nothing beyond its texts.
class EqOpTransfer {
public:
    // The free form: defaults (`setDefaults`); the texts and the derivative
    // and show flags are filled by a later `parseCommonOptions`.
    EqOpTransfer();
    // The bound form for an equation of the estimator type: defaults, then
    // `parseEquationOptions` over the options (null: none). Nothing but the
    // type while an error is pending.
    EqOpTransfer(EstimatorKind estimatorType, const vstring *options);

    // Robust covariance off, no weights, the first algorithm, White chosen,
    // backcast on, the estimator's own starting values.
    void setDefaults();
    // The settings' iteration limit and convergence (made the current pair)
    // and derivative and show flags, then the common options: B, C=, M=,
    // DERIV=, SHOWOPTS, +SHOWOPTS, -SHOWOPTS. A C= value is held within
    // 1e-24 .. 0.2 (NA ignored); an M= value of 0 or less is ignored. An
    // error raised evaluating C= or M= stops the parse with the settings'
    // texts kept and the current pair left at the settings' values; the
    // error stays pending. Options may be null (the settings alone).
    void parseCommonOptions(const vstring *options);
    // `parseCommonOptions`, then for a bound record the equation options:
    // S=x, S, W=name, H, N (not GMM), G (count only), R (censored, ordered,
    // count and binary only), Z. Other letters are left to other readers.
    void parseEquationOptions(const vstring *options);
    // Appends to options from slot next on the common options that differ
    // from the settings: M=, C=, DERIV=, +SHOWOPTS or -SHOWOPTS; answers the
    // next free slot. Slots from 20 on are never written.
    int writeCommonOptions(vstring *options, int next) const;
    // Appends the equation options of a bound record in the order S,
    // N/G/H, W=, B/R, Z; answers the next free slot. Nothing for the free form.
    int writeEquationOptions(vstring *options, int next) const;

    bool isBound() const { return estimatorType_.has_value(); }
    // The estimator type of a bound record; none for the free form.
    std::optional<EstimatorKind> estimatorType() const { return estimatorType_; }

    // The fields, in the order of the options dialog's controls.
    int robustCovariance = 0;    // the covariance choice below applies
    int weighted = 0;            // weighted least squares
    vstring weightSeries;        // the W= text in dialog case, whole (it may be an expression)
    vstring maxIterationsText;   // the iteration limit as a plain integer
    vstring convergenceText;     // the convergence criterion ("%.10g")
    int firstAlgorithm = 1;      // Marquardt, or quadratic hill climbing
    int bhhh = 0;                // Berndt-Hall-Hall-Hausman steps
    int newtonRaphson = 0;       // Newton-Raphson steps
    int glmCovariance = 0;       // GLM covariance (count models)
    int whiteCovariance = 1;     // Huber/White covariance
    int neweyWestCovariance = 0; // Newey-West covariance
    int backcast = 1;            // backcast MA terms and pre-sample ARCH terms
    int numericDerivatives = 0;  // numeric derivatives only
    int accurateDerivatives = 1; // numeric derivatives favour accuracy
    int fastDerivatives = 0;     // numeric derivatives favour speed
    int showOptions = 0;         // echo settings and starting values in the output
    int startingValues = 0;      // 0 own, 1 x0.8, 2 x0.5, 3 x0.3, 4 zero, 5 current values

private:
    // The equation options of one slot without a value (its first letter).
    void applyLetterOption(const vstring &option);
    // The equation options of one slot with a value (the name before "=").
    void applyValueOption(const vstring &name, const vstring &value);

    std::optional<EstimatorKind> estimatorType_; // the equation's estimator type; none: free form
};

} // namespace zolvin
