// residual_tests.h: the residual test views of a VAR or VEC (CORREL, QSTATS, ARLM, JBERA,
// WHITE): their computing halves on an estimation worker, the residual group they share, and
// the correlogram and normality dialogs.
#pragma once

#include "core/text/vstring.h"

#include <memory>
#include <string>

namespace zolvin {

class DenseTable;
class VAR;
class VARhandler;
class series_list;
class viewObject;

// The layouts of the correlogram view (the VAR's `correlogramLayout`).
inline constexpr int correlogramByLag = 0;
inline constexpr int correlogramByVariable = 1;
inline constexpr int correlogramGraph = 2;

// Fills an empty group with one new unnamed series per equation, owned by
// the group, holding y - Xb from the VAR's coefficients and the worker's data
// over the worker's sample (NA elsewhere); the worker's data are prepared
// here. Nothing enters the workfile. False with the error pending.
bool makeResidualGroup(VARhandler &handler, series_list &group);

// The computing halves: each prepares the worker's data, builds the residual
// group and the engine, computes, saves the result matrix under the name when
// one is given (remark "Created by " + the VAR's name in lower case + the
// command text) and lays the table out. Null with the error pending.
//
// The cross-correlations of lags 0 .. H by lag (order 0) or by variable (1).
std::unique_ptr<DenseTable> residualCorrelationTable(VAR &var, VARhandler &handler, int lags,
                                                     int order, const vstring &saveName);
// The correlogram graph of lags 1 .. H through the graph builder; null also
// when the builder shows none (no error then). Nothing is saved.
std::unique_ptr<viewObject> residualCorrelationGraph(VAR &var, VARhandler &handler, int lags);
// The portmanteau Q and adjusted Q of lags 1 .. H.
std::unique_ptr<DenseTable> portmanteauTable(VAR &var, VARhandler &handler, int lags,
                                             const vstring &saveName);
// The LM statistic of each lag 1 .. H.
std::unique_ptr<DenseTable> serialCorrelationLMTable(VAR &var, VARhandler &handler, int lags,
                                                     const vstring &saveName);

// The normality test of the VAR's `normalityFactorization` (0 Cholesky, 1
// residual covariance, 2 residual correlation, 3 the structural factor A^-1 B
// of its structural results) with m, the regressors per equation, as the df
// correction; remark ".jbera(factor=...)".
std::unique_ptr<DenseTable> normalityTable(VAR &var, VARhandler &handler, const vstring &saveName);
// White's test on the worker's regressors, with or without cross terms;
// remark ".white".
std::unique_ptr<DenseTable> whiteTable(VAR &var, VARhandler &handler, const vstring &saveName,
                                       bool cross);

// The orthogonalizations of the normality view (the VAR's `normalityFactorization`).
inline constexpr int normalityCholeskyFactor = 0;
inline constexpr int normalityCovarianceRoot = 1;
inline constexpr int normalityCorrelationRoot = 2;
inline constexpr int normalityStructuralFactor = 3;

// The transfer record of the "MultJBera" dialog, in control order: the
// radios 3401 (Cholesky), 3402 (correlation), 3403 (covariance) and 3404
// (structural), 1 when on.
struct MultJBeraRecord {
    int cholesky = 0;
    int correlation = 0;
    int covariance = 0;
    int structural = 0;
};
// The record zeroed, then the radio of the VAR's setting on (3401 for any
// setting but 1, 2 and 3).
void normalityFactorToDialog(const VAR &var, MultJBeraRecord &record);
// The setting from the record: 2 when 3402 is on, else 1 for 3403, else 3 for 3404, else 0.
void normalityFactorFromDialog(VAR &var, const MultJBeraRecord &record);
// True when the VAR has structural results with both the estimated A and B.
bool hasStructuralFactor(const VAR &var);
// Runs the "Multivariate Normality Tests" dialog modally on the record (radio
// 3404 disabled without a structural factor); 1 after OK (the record then
// holds the entries), 2 after Cancel.
int runMultJBeraDialog(const VAR &var, MultJBeraRecord &record);

// The transfer record of the "MultCorrelogram" dialog, in control order: the
// graph, by-lag and by-variable radios (1 when on) and the lags text (at most
// 5 characters).
struct MultCorrelRecord {
    int graph = 0;
    int byLag = 0;
    int byVariable = 0;
    std::string lags;
};
// Presets the record: display 0 turns the by-lag radio on, 1 the by-variable
// radio, anything else the graph radio; the lags as a decimal text.
void correlogramOptionsToDialog(MultCorrelRecord &record, int display, int lags);
// Runs the "Correlogram Specification" dialog modally on the record; 1 after
// OK (the record then holds the entries), 2 after Cancel.
int runMultCorrelDialog(MultCorrelRecord &record);
// Registers the dialog's template (at start-up).
void registerResidualTestDialogs();

} // namespace zolvin
