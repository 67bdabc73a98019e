// state_space_codes.h: the view and procedure codes of the state-space keyword table.
#pragma once

namespace zolvin {

// Views (below 100).
inline constexpr int stateSpaceViewSpecification = 0;         // SPEC, TEXT: the text itself
inline constexpr int stateSpaceViewOutput = 1;                // STATS, RESULTS, OUTPUT, DEFAULT
inline constexpr int stateSpaceViewStructure = 2;             // STRUCTURE
inline constexpr int stateSpaceViewCoefficientCovariance = 6; // COEFCOV
inline constexpr int stateSpaceViewWald = 7;                  // WALD
inline constexpr int stateSpaceViewGradients = 8;             // GRAD, GRADS
inline constexpr int stateSpaceViewGradientGraph = 9;         // Gradients/Graph (menu)
inline constexpr int stateSpaceViewResiduals = 10;            // RESIDS
inline constexpr int stateSpaceViewResidualCorrelation = 11;  // RESIDCOR
inline constexpr int stateSpaceViewResidualCovariance = 12;   // RESIDCOV
inline constexpr int stateSpaceViewEndogenous = 13;           // ENDOG
inline constexpr int stateSpaceViewSignalGraphs = 15;         // SIGNALGRAPH(S)
inline constexpr int stateSpaceViewFinalState = 16;           // STATEFINAL
inline constexpr int stateSpaceViewInitialState = 17;         // STATEINIT
inline constexpr int stateSpaceViewStateGraphs = 18;          // STATEGRAPH(S)
inline constexpr int stateSpaceViewGradientSummary = 16;      // Gradients/Summary (menu)
inline constexpr int stateSpaceViewMakeSignals = 30;          // Make Signal Series... (menu)
inline constexpr int stateSpaceViewMakeStates = 31;           // Make State Series... (menu)
inline constexpr int stateSpaceViewMakeEndogenous = 32;       // Make Endogenous Group (menu)
inline constexpr int stateSpaceViewUpdateCoefficients = 33;   // UPDATECOEF(S)
inline constexpr int stateSpaceViewMakeGradients = 37;        // Make Gradient Group (menu)
inline constexpr int stateSpaceViewStateGraphMenu = 24;       // Graph State Series... (menu)
inline constexpr int stateSpaceViewForecast = 35;             // Forecast... (menu)
inline constexpr int stateSpaceViewLabel = 80;                // the label view
// The structure, signal and state views of the View menu.
inline constexpr int stateSpaceViewCovarianceDescription = 3;   // Covariance Description
inline constexpr int stateSpaceViewCoefficientValues = 4;       // Coefficient Values
inline constexpr int stateSpaceViewCovarianceValues = 5;        // Covariance Values
inline constexpr int stateSpaceViewEndogenousGraph = 14;        // Actual Signal Graph
inline constexpr int stateSpaceViewInitialStateVector = 20;     // Initial State Vector
inline constexpr int stateSpaceViewInitialStateCovariance = 21; // Initial State Covariance
inline constexpr int stateSpaceViewFinalStateVector = 22;       // Final State Vector
inline constexpr int stateSpaceViewFinalStateCovariance = 23;   // Final State Covariance
inline constexpr int stateSpaceViewMakeModel = 38;              // Make Model (menu)
inline constexpr int stateSpaceViewAutoSpecify = 34;            // Define State Space... (menu)
inline constexpr int stateSpaceViewMakeFilter = 36;             // Make Kalman Filter (menu)

// Procedures (from 100).
inline constexpr int stateSpaceProcMaximumLikelihood = 101; // ML, MLE
inline constexpr int stateSpaceProcMakeSignals = 102;       // MAKESIGNAL(S)
inline constexpr int stateSpaceProcMakeStates = 103;        // MAKESTATE(S)
inline constexpr int stateSpaceProcMakeResiduals = 104;     // MAKERESID(S)
inline constexpr int stateSpaceProcMakeEndogenous = 105;    // MAKEENDOG
inline constexpr int stateSpaceProcMakeFilter = 106;        // MAKEFILTER
inline constexpr int stateSpaceProcAppend = 107;            // APPEND, ADD
inline constexpr int stateSpaceProcForecast = 108;          // FORECAST, FORC
inline constexpr int stateSpaceProcMakeGradients = 109;     // MAKEGRAD(S)
inline constexpr int stateSpaceProcMakeModel = 110;         // MAKEMODEL

} // namespace zolvin
