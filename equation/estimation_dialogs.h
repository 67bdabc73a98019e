// estimation_dialogs.h: the "Equation Specification" dialogs of each estimation method, the
// "Estimation Options" dialog, and the method-specific settings they exchange with an
// equation's option strings.
#pragma once

#include "core/text/vstring.h"
#include "equation/equation_object.h"
#include "equation/estimation_options.h"
#include "equation/estimator_types.h"

#include <array>
#include <string>

namespace zolvin {

using EquationOptions = std::array<vstring, equationOptionCount>;

// The method-specific settings between an equation's option strings and the
// dialogs, made afresh (at these starting values) for each dialog run.
struct EstimationDialogState {
    int gmmQuadratic = 0;       // quadratic kernel, else Bartlett
    int gmmPrewhitening = 0;    // prewhitening
    int gmmBandwidthKind = 0;   // 0 fixed, 1 Andrews, 2 variable Newey-West
    int gmmFixedBandwidth = -1; // the fixed bandwidth; -1 none (shown as "NW")
    int gmmCrossSection = 0;    // cross-section (White) weighting, else time-series HAC
    int archOrder = 1;
    int garchOrder = 1;
    int archModel = 0;          // 0 GARCH, 16 TARCH, 1 EGARCH, 2 component, 18 asymmetric component
    int archInMean = 0;         // 0 none, 1 standard deviation, 2 variance
    double countVariance = 1.0; // fixed variance parameter of the QML count methods
    vstring leftCensoring;      // left censoring point text
    vstring rightCensoring;     // right censoring point text
    int censoringIndicator = 0; // the points are zero/one indicators
    int truncated = 0;          // truncated sample
};

// The method code of a place in the method list (LS 1, TSLS 2, ARCH 5, GMM 6,
// BINARY 3, ORDERED 13, CENSORED 12, COUNT 14); LS for any other place.
int methodIndexToCode(int index);
// The place in the method list of an estimator type: TSLS 1, ARCH 2, GMM 3,
// binary 4, ordered 5, censored 6, count 7, any other 0.
int estimatorTypeToMethodIndex(EstimatorKind type);

// Reads the settings of the option strings of an equation of the type: the
// first two strings as the ARCH and GARCH orders when they are integers,
// then each string by its first letter (B=, L=, R=, V= with values; A, C,
// E, I, M, N (GMM only), Q, R, T (ARCH model or truncated), V, W without).
EstimationDialogState loadDialogOptions(EstimatorKind type, const EquationOptions &options);
// Writes the settings into all 20 option strings from the first on (the
// others emptied): ARCH orders (unless both 1), model and in-mean letters;
// GMM "W", or "Q", "B=A", "B=V" or "B=" the bandwidth, "N"; censored "L=",
// "R=" (not for the left point "0" alone), "I", "T"; count "V=" unless 1.
void storeDialogOptions(EstimatorKind type, const EstimationDialogState &state,
                        EquationOptions &options);

// What the estimation dialogs edit: a working copy of an equation's method,
// texts, options and settings, written into the equation only on OK.
struct EstimationDraft {
    int methodCode = 1;
    std::string specification; // in dialog case
    std::string sample;        // in display form
    std::string instruments;   // TSLS and GMM
    std::string variance;      // ARCH variance regressors
    EquationOptions options;   // the equation's option strings when the draft was made
    EstimationDialogState state;
    EqOpTransfer estimationOptions; // the options dialog's record, kept over method switches

    EstimatorKind estimatorType() const;
};

// A draft of the equation's present state; the sample is the equation's, or
// the current workfile's when it has none.
EstimationDraft makeEstimationDraft(const Equation &equation);
// The option strings the draft gives on OK: the method's settings, then the
// equation options and the common options of the options record.
EquationOptions draftOptions(const EstimationDraft &draft);
// Runs the dialog of the draft's estimator type, again for each method
// switch, modally; the draft holds what was typed. Answers 1 for OK, 2 for
// Cancel (or a dialog that cannot be made).
int runEstimationDialogs(EstimationDraft &draft);

// The "Estimation Options" dialog on the record with the resource
// ("LSOptions", "BaseEqOptions", "ARCHOptions" or "BinaryOptions"): OK
// writes the controls into the record; the starting-value choice is kept on
// Cancel too. Answers 1 for OK, else 2.
int runEstimationOptionsDialog(EqOpTransfer &record, const std::string &resource);
// The options dialog's resource for an estimator type.
const char *optionsResourceFor(EstimatorKind type);

// Registers the templates of the estimation and options dialogs.
void installEstimationDialogs();

} // namespace zolvin
