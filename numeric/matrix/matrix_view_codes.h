// matrix_view_codes.h: the view and procedure codes of the matrix kinds, named once.
//
// The matrix keyword table (matrix_views.cpp) gives each view word its code (below 100) and each
// procedure word its code (101 and up); the read and write views have no word. The graph codes
// 40-44 are the multiple forms of 30-34 (matrixMultipleGraphOffset above them).
// matrix_view_codes_test.cpp checks that no code stands twice.
#pragma once

namespace zolvin {

enum MatrixViewCode : int {
    matrixSheet = 0,       // TABLE, SHEET, MATRIX
    matrixStats = 4,       // STATS
    matrixCorrelation = 5, // COR, CORR
    matrixCovariance = 6,  // COV, COVARIANCE
    matrixReadView = 20,   // the read transfer as a view
    matrixWriteView = 21,  // the write transfer as a view
    matrixLineGraph = 30,  // LINE, PLOT
    matrixBarGraph = 31,   // BAR
    matrixScatter = 32,    // SCAT
    matrixXyLine = 33,     // XY, XYLINE
    matrixSpikeGraph = 34, // SPIKE
    matrixMultiple = 37,   // MULTIPLE, MULT
    matrixErrorBar = 38,   // ERRBAR
    matrixPie = 39,        // PIE
    matrixHighLow = 48,    // HILO
    matrixScatterPairs = 49,
    matrixXyPairs = 50,
    matrixRead = 101,  // READ
    matrixWrite = 102, // WRITE
    matrixFill = 103,  // FILL
};

// The multiple-graph forms 40-44 are the single forms 30-34 raised by this.
inline constexpr int matrixMultipleGraphOffset = 10;

// Every code above, for the check that none stands twice.
inline constexpr int matrixViewCodeList[] = {
    matrixSheet,        matrixStats,     matrixCorrelation, matrixCovariance, matrixReadView,
    matrixWriteView,    matrixLineGraph, matrixBarGraph,    matrixScatter,    matrixXyLine,
    matrixSpikeGraph,   matrixMultiple,  matrixErrorBar,    matrixPie,        matrixHighLow,
    matrixScatterPairs, matrixXyPairs,   matrixRead,        matrixWrite,      matrixFill,
};

} // namespace zolvin
