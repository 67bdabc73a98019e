// series_view_codes.h: the view and procedure codes of the series, named once.
//
// The series keyword table (series_views.cpp) gives each view word its code (below 100) and each
// procedure word its code (101 and up); the codes without a word are the menu items of the
// series window. series_view_codes_test.cpp checks that no code stands twice.
#pragma once

namespace zolvin {

enum SeriesViewCode : int {
    seriesSheet = 0,                 // SPREADSHEET, SHEET, TABLE
    seriesLine = 1,                  // LINE
    seriesBar = 2,                   // BAR
    seriesHistogram = 3,             // HISTOGRAM, HIST
    seriesCorrelogram = 4,           // CORRELOGRAM, CORREL, IDENT
    seriesUnitRoot = 5,              // ADF, UROOT
    seriesHpMenu = 6,                // the Hodrick-Prescott filter menu item
    seriesCdfPlot = 7,               // CDFPLOT
    seriesQuantilePlot = 8,          // QQPLOT
    seriesKernelDensity = 9,         // KDENSITY
    seriesSmoothingMenu = 10,        // the exponential smoothing menu item
    seriesSeasonalMenu = 11,         // the moving-average seasonal adjustment menu item
    seriesTabulation = 13,           // ONEWAY, TABULATE, FREQ
    seriesHypothesisTests = 14,      // TESTSTAT
    seriesStatsByClass = 15,         // STATBY
    seriesEqualityTestsByClass = 16, // TESTBY
    seriesConversionMenu = 17,       // the frequency conversion menu item
    seriesX12Menu = 18,              // the X-12 menu item
    seriesX11Menu = 19,              // the X-11 menu item
    seriesSpike = 20,                // SPIKE
    seriesEdfTest = 22,              // EDFTEST
    seriesStats = 24,                // STATS
    seriesSeasonalStacked = 25,      // SEASPLOT: stacked lines
    seriesSeasonalSplit = 26,        // the seasonal graph in split lines
    seriesBdsTest = 27,              // BDSTEST
    seriesTramoMenu = 28,            // the TRAMO/SEATS menu item
    seriesResampleMenu = 29,         // the resample menu item
    seriesGraphRebuild = 51,         // the current graph rebuilt
    seriesSmooth = 101,              // SMOOTH
    seriesSeasonal = 102,            // SEAS
    seriesX11 = 103,                 // X11
    seriesHp = 104,                  // HPF
    seriesFill = 105,                // FILL
    seriesSetConvert = 106,          // SETCONVERT
    seriesX12 = 107,                 // X12
    seriesTramo = 108,               // TRAMOSEATS, TRAMO
    seriesResample = 109,            // RESAMPLE
};

// Every code above, for the check that none stands twice.
inline constexpr int seriesViewCodeList[] = {
    seriesSheet,
    seriesLine,
    seriesBar,
    seriesHistogram,
    seriesCorrelogram,
    seriesUnitRoot,
    seriesHpMenu,
    seriesCdfPlot,
    seriesQuantilePlot,
    seriesKernelDensity,
    seriesSmoothingMenu,
    seriesSeasonalMenu,
    seriesTabulation,
    seriesHypothesisTests,
    seriesStatsByClass,
    seriesEqualityTestsByClass,
    seriesConversionMenu,
    seriesX12Menu,
    seriesX11Menu,
    seriesSpike,
    seriesEdfTest,
    seriesStats,
    seriesSeasonalStacked,
    seriesSeasonalSplit,
    seriesBdsTest,
    seriesTramoMenu,
    seriesResampleMenu,
    seriesGraphRebuild,
    seriesSmooth,
    seriesSeasonal,
    seriesX11,
    seriesHp,
    seriesFill,
    seriesSetConvert,
    seriesX12,
    seriesTramo,
    seriesResample,
};

} // namespace zolvin
