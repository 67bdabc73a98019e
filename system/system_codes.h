// system_codes.h: the view and procedure codes of the system's keyword table and its methods.
#pragma once

namespace zolvin {

// Views (below 100).
inline constexpr int systemViewSpecification = 0; // SPEC, TEXT
inline constexpr int systemViewOutput = 1;        // STATS, RESULTS, OUTPUT, DEFAULT
inline constexpr int systemViewResidualCovariance = 2;
inline constexpr int systemViewResidualGraphs = 3;
inline constexpr int systemViewCoefficientCovariance = 4;
inline constexpr int systemViewEndogenous = 5;
inline constexpr int systemViewWald = 6;
inline constexpr int systemViewEndogenousGraph = 7; // ENDOG with option G
inline constexpr int systemViewResidualCorrelation = 9;
inline constexpr int systemViewMakeResiduals = 10;  // the menu's Make Residuals
inline constexpr int systemViewMakeModel = 11;      // the menu's Make Model
inline constexpr int systemViewMakeEndogenous = 12; // the menu's Make Endogenous Group
inline constexpr int systemViewGradients = 13;
inline constexpr int systemViewDerivatives = 14;
inline constexpr int systemViewJacobian = 15;
inline constexpr int systemViewJacobianValues = 16; // JACOBIAN with option V
inline constexpr int systemViewUpdateCoefficients = 33;
inline constexpr int systemViewLabel = 80;

// Procedures (from 100): the estimators are 100 + method.
inline constexpr int systemProcEstimate = 100;
inline constexpr int systemProcLeastSquares = 100;         // LS
inline constexpr int systemProcWeightedLeastSquares = 101; // WLS
inline constexpr int systemProcSur = 102;                  // SUR
inline constexpr int systemProcTwoStage = 103;             // TSLS
inline constexpr int systemProcWeightedTwoStage = 104;     // WTSLS
inline constexpr int systemProcThreeStage = 105;           // 3SLS
inline constexpr int systemProcGmm = 106;                  // GMM
inline constexpr int systemProcFiml = 107;                 // FIML
inline constexpr int systemProcMakeResiduals = 110;
inline constexpr int systemProcMakeModel = 111;
inline constexpr int systemProcAppend = 112;
inline constexpr int systemProcMakeEndogenous = 113;

// Estimation methods (`SystemSettings::method`).
inline constexpr int systemMethodLeastSquares = 0;
inline constexpr int systemMethodWeightedLeastSquares = 1;
inline constexpr int systemMethodSur = 2;
inline constexpr int systemMethodTsls = 3;
inline constexpr int systemMethodWeightedTsls = 4;
inline constexpr int systemMethodThreeStage = 5;
inline constexpr int systemMethodGmmEstimation = 6;
inline constexpr int systemMethodFiml = 7;
inline constexpr int systemMethodCount = 8;

} // namespace zolvin
