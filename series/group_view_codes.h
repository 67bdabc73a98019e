// group_view_codes.h: the view and procedure codes of the group, named once.
//
// The group keyword table (series_views.cpp) gives each view word its code (below 100) and each
// procedure word its code (101 and up); the codes without a word are the menu items of the
// group window. series_view_codes_test.cpp checks that no code stands twice.
#pragma once

namespace zolvin {

enum GroupViewCode : int {
    groupSheet = 0,                 // SPREADSHEET, SHEET, TABLE
    groupReport = 1,                // DTABLE
    groupDefinition = 2,            // the group definition screen
    groupCorrelation = 3,           // CORRELATIONS, COR
    groupCovariance = 4,            // COVARIANCE, COV
    groupCorrelogram = 5,           // CORRELOGRAM, CORREL, IDENT
    groupCrossCorrelogram = 6,      // CROSSCORRELATION, CROSS
    groupCointegration = 7,         // COINTEGRATION, COINT, UROOT
    groupStatsCommon = 8,           // STATS: over the common sample
    groupStatsIndividual = 9,       // statistics over individual samples
    groupCausality = 10,            // CAUSE
    groupTabulation = 13,           // XTAB, CROSSTAB, FREQ
    groupEqualityTests = 14,        // TESTBTW
    groupMakeEquation = 15,         // the make-equation menu item
    groupMakeVar = 16,              // the make-VAR menu item
    groupDistributionGraphs = 17,   // CDFPLOT
    groupQuantileGraphs = 18,       // QQPLOT
    groupScatterMatrix = 19,        // SCATMAT
    groupNearestNeighbourFit = 20,  // NNFIT
    groupLineFit = 21,              // LINEFIT
    groupKernelFit = 22,            // KERFIT
    groupResampleMenu = 23,         // the resample menu item
    groupPairwiseCovariance = 24,   // pairwise covariances
    groupPairwiseCorrelation = 25,  // pairwise correlations
    groupPrincipalComponents = 26,  // PCOMP
    groupLineGraph = 30,            // LINE, PLOT, GRAPH; 40-44 are 30-34 drawn one graph per member
    groupBarGraph = 31,             // BAR
    groupScatter = 32,              // SCAT
    groupXyLine = 33,               // XY, XYLINE
    groupSpikeGraph = 34,           // SPIKE
    groupMultiple = 37,             // MULTIPLE, MULT
    groupMultipleLineGraph = 40,    // one line graph per member (40-44: 30-34 + 10)
    groupMultipleSpikeGraph = 44,   // one spike graph per member
    groupErrorBar = 38,             // ERRBAR
    groupPie = 39,                  // PIE
    groupHighLow = 48,              // HILO
    groupScatterPairs = 49,         // SCATPAIRS, SCATPAIR
    groupXyPairs = 50,              // XYPAIRS, XYPAIR
    groupSingleGraphRebuild = 51,   // the current single graph rebuilt
    groupMultipleGraphRebuild = 52, // the current multiple graph rebuilt
    groupAppend = 101,              // APPEND, ADD
    groupDrop = 102,                // DROP
    groupResample = 123,            // RESAMPLE
};

// Every code above, for the check that none stands twice.
inline constexpr int groupViewCodeList[] = {
    groupSheet,
    groupReport,
    groupDefinition,
    groupCorrelation,
    groupCovariance,
    groupCorrelogram,
    groupCrossCorrelogram,
    groupCointegration,
    groupStatsCommon,
    groupStatsIndividual,
    groupCausality,
    groupTabulation,
    groupEqualityTests,
    groupMakeEquation,
    groupMakeVar,
    groupDistributionGraphs,
    groupQuantileGraphs,
    groupScatterMatrix,
    groupNearestNeighbourFit,
    groupLineFit,
    groupKernelFit,
    groupResampleMenu,
    groupPairwiseCovariance,
    groupPairwiseCorrelation,
    groupPrincipalComponents,
    groupLineGraph,
    groupBarGraph,
    groupScatter,
    groupXyLine,
    groupSpikeGraph,
    groupMultiple,
    groupMultipleLineGraph,
    groupMultipleSpikeGraph,
    groupErrorBar,
    groupPie,
    groupHighLow,
    groupScatterPairs,
    groupXyPairs,
    groupSingleGraphRebuild,
    groupMultipleGraphRebuild,
    groupAppend,
    groupDrop,
    groupResample,
};

} // namespace zolvin
