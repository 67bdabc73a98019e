// pool_codes.h: the view and procedure codes of the pool's keyword table.
#pragma once

namespace zolvin {

// Views (below 100).
inline constexpr int poolViewIdentifiers = 0;
// The view estimateFromDialog switches to once an estimation has succeeded. The four words beside
// it share this one code.
inline constexpr int poolViewOutput = 1; // RESULTS, OUTPUT, STATS, DEFAULT
inline constexpr int poolViewResidualTable = 2;
inline constexpr int poolViewResidualGraphs = 3;
inline constexpr int poolViewCoefficientCovariance = 4;
inline constexpr int poolViewDescriptiveStatistics = 5;
inline constexpr int poolViewResidualCovariance = 6;
inline constexpr int poolViewResidualCorrelation = 7;
inline constexpr int poolViewRepresentations = 9;
inline constexpr int poolViewWald = 10;
// The codes are not consecutive: 8 is skipped above and 10 is followed by 20, so a loop over the
// numbers would meet values without a view.
inline constexpr int poolViewSpreadsheet = 20;
inline constexpr int poolViewUpdateCoefficients = 33;
// The highest view code. A new view has to stay below 100 to keep clear of the procedures, which
// begin at 101.
inline constexpr int poolViewLabel = 80;

// Procedures (from 101).
inline constexpr int poolProcEstimate = 101; // LS, EST
inline constexpr int poolProcGenerate = 110;
inline constexpr int poolProcDefine = 111;
// The same operation is reached through the dialog in Panel::makeSystemFromDialog.
inline constexpr int poolProcMakeSystem = 112;
inline constexpr int poolProcMakeModel = 113;
inline constexpr int poolProcStore = 114;
inline constexpr int poolProcDelete = 115;
inline constexpr int poolProcMakeGroup = 116;
inline constexpr int poolProcFetch = 117;
inline constexpr int poolProcRead = 118;
inline constexpr int poolProcWrite = 119;
inline constexpr int poolProcAdd = 120;
inline constexpr int poolProcDrop = 121;
inline constexpr int poolProcMakeResiduals = 122;
inline constexpr int poolProcMakeStatistics = 123;

} // namespace zolvin
