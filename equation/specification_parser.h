// specification_parser.h: the list form of an equation's specification (the dependent
// variable, regressors, ARMA, PDL and constant terms), its coefficient counts, the ARCH
// options and variance-equation terms, and the instrument list grammar.
#pragma once

#include "core/text/vstring.h"
#include "equation/arma_struct.h"
#include "equation/estimator_types.h"

#include <array>
#include <memory>
#include <span>
#include <vector>

namespace zolvin {

// Lags one ARMA kind may list; the four kinds together take at most
// maxArmaListTerms terms.
inline constexpr int armaKindLagCapacity = 25;
inline constexpr int maxArmaListTerms = 24;
// PDL terms one specification may hold.
inline constexpr int maxPdlTerms = 10;
// The largest lags and degree of a PDL term: each lag becomes a coefficient
// name and each power a variable, so the input bounds both.
inline constexpr int maxPdlLags = 10000;
inline constexpr int maxPdlDegree = 100;

// The ARMA kinds in the order of the lag table.
enum ArmaKind : int { armaAr = 0, armaMa = 1, armaSar = 2, armaSma = 3 };

// One PDL(series, lags, degree, constraint) term.
struct PdlTerm {
    vstring seriesText;
    int lags = 0;
    int degree = 0;
    int constraint = 0;       // 0 none, 1 near end, 2 far end, 3 both
    int coefficientCount = 0; // degree + 1 less one per constrained end
};

// The source of one variance-equation term of an ARCH model.
enum class VarianceSource : int {
    constant,            // the workfile's constant series
    squaredResiduals,    // lagged squared residuals
    residuals,           // lagged residuals
    conditionalVariance, // lagged conditional variance
    regressor,           // a variance regressor of the specification
};

struct VarianceTerm {
    VarianceSource source = VarianceSource::constant;
    int lag = 0;
    vstring label;      // the output row ("ARCH(1)", "Perm:C", "Tran:Z2")
    vstring seriesText; // the regressor's text (regressor terms only)
};

// ARCH settings read from the option strings.
struct ArchSettings {
    int archOrder = 1;     // p, 1 .. 9
    int garchOrder = 1;    // q, 0 .. 9
    int varianceModel = 0; // 0 GARCH, 1 EGARCH, 2 component, 16 TARCH, 18 asymmetric component
    int archInMean = 0;    // 0 none, 1 standard deviation, 2 variance
};
inline constexpr int varianceGarch = 0;
inline constexpr int varianceEgarch = 1;
inline constexpr int varianceComponent = 2;
inline constexpr int varianceThreshold = 16;
inline constexpr int varianceAsymmetricComponent = 18;

// What the list parser derives from a specification.
struct ParsedList {
    // Member 0 the dependent variable, then the regressors in order (with
    // "SQR(GARCH)" or "GARCH" as member 1 for ARCH-in-mean).
    std::vector<vstring> members;
    // Lags by kind: AR from entry 0, MA from 25, SAR from 50, SMA from 75.
    std::array<int, 4 * armaKindLagCapacity> lagTable{};
    std::array<int, 4> armaCounts{}; // by ArmaKind
    std::vector<PdlTerm> pdlTerms;
    int pdlCoefficientTotal = 0;
    int pdlLagTotal = 0; // sum of lags + 1 over the PDL terms
    int regressionCount = 0;
    int armaCoefficientCount = 0;
    int coefficientCount = 0; // regressions, ARMA and variance terms
    int totalCount = 0;       // regressions and ARMA
    bool backcast = true;     // false with the option word Z
    std::unique_ptr<ARMAstruct> arma;
    ArchSettings arch;
    int permanentCount = 0;
    std::vector<VarianceTerm> varianceTerms;

    int armaTermCount() const
    {
        return armaCounts[0] + armaCounts[1] + armaCounts[2] + armaCounts[3];
    }
};

// The lag of an ARMA term's argument text; error 430 (and 0) below 1 or
// when it is no integer.
int parseArmaLag(const vstring &argument);

// The ARCH orders, variance model and in-mean kind of the option strings:
// option 1 and 2 as integers (clamped to 1..9 and 0..9), then A, C, E, T, M
// or R, V; options holding "=" are passed over; the last letter wins.
ArchSettings parseArchOptions(std::span<const vstring> options);

// Parses a list specification for the estimator type: the members, ARMA
// lags and the ARMAstruct (types 1, 2, 5, 6), PDL terms, the counts and for
// ARCH the variance terms from varianceRegressors. Errors 30, 31, 37, 71
// (also for PDL lags above maxPdlLags or a degree above maxPdlDegree), 430,
// 474 and those of the terms' reading; parsing stops at the first.
[[nodiscard]] bool parseListSpecification(const vstring &specification, EstimatorKind estimatorType,
                                          std::span<const vstring> options,
                                          const vstring *varianceRegressors, ParsedList &out);

// Puts the members as the workfile lists them in place of the typed ones (a
// group stands for its members) and counts the regressions again; the ARMA coefficients take the
// names after the new regressions. Error 37 when no member is left.
[[nodiscard]] bool replaceListMembers(ParsedList &parsed, std::vector<vstring> members);

// Builds the variance-equation terms of an ARCH model into out (whose arch
// settings are read) and adds their number to its coefficient count.
void buildVarianceTerms(const vstring *varianceRegressors, ParsedList &out);

// The PDL terms of an instrument list.
struct InstrumentPdlTerms {
    std::vector<PdlTerm> terms;      // PDL(series, lags, degree, constraint), in order
    bool regressorVariables = false; // PDL(*): the regressors' PDL variables are instruments
};

// The instrument list grammar: the instrument texts in order, and with pdl
// the PDL terms apart from them. Errors: 474 for an ARMA term; 71 for a PDL
// term with lags or degree below 1 or an eleventh one; without pdl, 950 for a
// PDL term.
[[nodiscard]] bool parseInstrumentTexts(const vstring &text, std::vector<vstring> &out,
                                        InstrumentPdlTerms *pdl = nullptr);

} // namespace zolvin
