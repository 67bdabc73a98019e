// arma_terms_hook.h: the ARMA part of a formula ("[AR(1)=C(3), MA(1)=C(4)]"), which the
// compiler hands to the equation layer through a hook and keeps with the compiled formula.
#pragma once

#include "core/text/vstring.h"

#include <memory>
#include <span>
#include <vector>

namespace zolvin {

class RPNequation;
class coef_list;
class sample;

// The ARMA terms a compiled formula holds. The equation layer's term
// structure implements it; the formula only owns it and copies it.
class ArmaTerms {
public:
    virtual ~ArmaTerms() = default;
    // A copy with its own storage; null with error 4 when memory runs out.
    virtual std::unique_ptr<ArmaTerms> cloneTerms() const = 0;
    // The disturbance forecast the terms add to the formula's value at an
    // observation (the ARMA-term instruction): 0 when none was prepared, NA
    // outside the observations prepared.
    virtual double forecastValueAt(int obs) const = 0;
    // The largest AR and MA lags of the expanded terms, and the observation
    // of a BACKCAST= or INITMA= date (0 when none).
    virtual int largestArLag() const = 0;
    virtual int largestMaLag() const = 0;
    virtual int innovationStart() const = 0;
    // Prepares the disturbance forecasts over the forecast sample from the
    // structural residuals u (by observation; NA where unknown), recovering
    // the MA innovations over the innovation sample; dynamic forecasts read
    // their own. u receives the forecasts; innovations, when given, the
    // innovations. False with the error set (32 for an innovation sample
    // with gaps).
    [[nodiscard]] virtual bool prepareForecast(std::span<double> u,
                                               const sample &innovationSample,
                                               const sample &forecastSample, bool dynamic,
                                               std::vector<double> *innovations) = 0;
    // Drops the prepared forecasts: the terms add 0 again.
    virtual void releaseForecast() = 0;
    // The coefficient elements the terms follow; null when they follow none
    // (fixed values only).
    virtual const coef_list *followedCoefficients() const { return nullptr; }
};

// The equation layer's reader of a bracketed ARMA part, installed at start-up.
class ArmaTermsHook {
public:
    virtual ~ArmaTermsHook() = default;
    // The terms of the text between "[" and "]" (joined without blanks);
    // backcastRequested when the text holds "BACKCAST". Values written as
    // @COEF(n) bind to the equation's own coefficients. Null with the
    // error pending on failure.
    virtual std::unique_ptr<ArmaTerms> parseTerms(const vstring &text, bool backcastRequested,
                                                  RPNequation &equation) = 0;
};

// Installs the reader (null: none; the compiler then refuses a bracketed
// part with error 950 "ARMA terms").
void installArmaTermsHook(ArmaTermsHook *hook);
ArmaTermsHook *armaTermsHook();

} // namespace zolvin
