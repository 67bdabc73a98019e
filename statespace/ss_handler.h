// ss_handler.h: the working state of one computation on a state-space object: the analysis of
// its specification (dependents, error terms, symbol placement and linearity) and the system
// matrices written from the analysed equations.
#pragma once

#include "core/text/command.h"
#include "expr/arrays/expression_array.h"
#include "expr/symbolic/math_expr.h"

#include <memory>
#include <vector>

namespace zolvin {

class ss_spec;
class StateSpace;

// The handler of one computation on a `StateSpace`: classifies its text, builds the symbol
// table (states and named errors declared as series), analyses the equations into the symbol
// sets and the joint variance of the disturbances, and writes every element of the system
// matrices (`ss_spec`) that the text determines. Keeps a pointer to the object, never owns it.
// Every step returns at once while an error is pending; a failed construction leaves its
// partial results for the caller to discard.
class SSHandler {
public:
    explicit SSHandler(StateSpace *object);
    ~SSHandler();
    SSHandler(const SSHandler &) = delete;
    SSHandler &operator=(const SSHandler &) = delete;

    // Classification, symbol table, analysis, then the model's system matrices (with error 721
    // when no equation has an error variance). False with the error pending. The coefficient
    // list, the estimation sample, the signal data, the filter and the priors are the
    // estimation's steps, taken after this one.
    bool parseSpecification();

    // --- Analysis of the equations ---
    // The dependents and error terms, then (without an error) the symbol checks.
    void analyseSpecification();
    void analyseEquations();
    void checkStateDependents();
    void buildStateOrder();
    void buildDisturbanceVariance();
    void checkNamedErrors();
    // Load the error terms of the signal or state equations into the working matrices; the
    // next free inline index, -1 after an error.
    int loadSignalErrorTerms(int next, UpdateMatrix &loadings, UpdateTriangularMatrix &variance);
    int loadStateErrorTerms(int next, UpdateMatrix &loadings, UpdateTriangularMatrix &variance);
    void applyCovarianceAssignments(UpdateTriangularMatrix &variance);
    void checkSignalDependents();

    // --- Symbol placement and linearity ---
    void analyseSymbols();
    void collectEquationSymbols(MathExpr &signalList, MathExpr &stateList,
                                MathExpr &covarianceList);
    void checkEquationSymbols(MathExpr &signalList, MathExpr &stateList);
    void collectCovarianceSymbols(MathExpr &signalList, MathExpr &stateList,
                                  MathExpr &covarianceList);
    // 1 when the expression passes, 0 with the error set; q is the quoted line.
    int checkSignalEquation(const MathExpr &e, const vstring &q);
    int checkStateEquation(const MathExpr &e, const vstring &q);
    int checkVarianceExpression(const MathExpr &v, const vstring &q);
    void collectCoefficientNames(const MathExpr &allSymbols, MathExpr &coefficientSet);

    // --- System matrices ---
    // A new `ss_spec` of the object's counts, its elements written, the defaults filled.
    void buildModel();
    void buildSystemMatrices();
    void fillSignalMatrices();
    void fillStateMatrices();
    void fillVarianceMatrices();

    StateSpace *space = nullptr;         // the object (not owned)
    std::unique_ptr<ss_spec> systemSpec; // the system matrices
    int sampleStart = 0;                 // observation stored with the element equations
    MathSymTable symbols;                // states and named errors, declared as series
    command stateEquationSeries;         // series of the state equations, blank-separated
    command signalEquationSeries;        // series of the signal equations, blank-separated
    std::vector<vstring> signalSymbols;  // per signal: the symbols of its equation
    vstring stateSet;                    // states, sorted: "{SV1, SV2}"
    vstring laggedStateSet;              // the states with (-1), in the order of stateSet
    vstring namedErrorSet;               // the named errors as a brace list
    vstring signalDependentSymbols;      // symbols of the signals' dependent sides, sorted
    vstring signalDependentSeries;       // the workfile series among them; "{}" for none
    std::vector<int> stateOrder;         // member k of stateSet -> its state equation
    std::unique_ptr<UpdateTriangularMatrix> disturbanceVariance; // signals then states

private:
    MathExpr parse(const vstring &text) const;
    // The k-th line of the kind, upper-cased; empty when there is none.
    vstring signalLine(int k) const;
    vstring stateLine(int k) const;
    vstring varianceLine(int k) const;
    // The dependent side of each state / signal equation, blanks removed.
    std::vector<vstring> stateNamesInOrder;
    std::vector<vstring> signalNamesInOrder;
    int loadErrorTerms(bool signal, int next, UpdateMatrix &loadings,
                       UpdateTriangularMatrix &variance);
    // The loadings of the named errors in one equation's expression (row of the loadings).
    void loadNamedErrors(const MathExpr &e, int row, const vstring &line, UpdateMatrix &loadings);
    // One bracket term: loading 1 in its column, its variance; the next free inline index,
    // -1 after an error.
    int loadBracketTerm(const vstring &bracket, int row, int next, const vstring &context,
                        UpdateMatrix &loadings, UpdateTriangularMatrix &variance);
    void fillEquationMatrices(bool signal);
    // Which elements of the error-term variance a bracket term or @EVAR line has written
    // (a variance left empty counts: it is written as NA).
    std::vector<bool> varianceWritten_;
    int errorTermCount_ = 0;
};

} // namespace zolvin
