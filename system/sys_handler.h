// sys_handler.h: `SysHandler`, the work object of one system estimation or view: the equations
// compiled from the text, their samples, the system sample, coefficients and instrument lists.
#pragma once

#include "core/text/vstring.h"
#include "system/system_estimates.h"

#include <array>
#include <memory>
#include <vector>

namespace zolvin {

class coef_list;
class RPNequation;
class sample;
class series_list;
class System;

// Flag word with which a system compiles its equations.
inline constexpr int systemCompileFlags = 0x9002;

// The set-up of a system for one estimation or one view: built over the
// system, it compiles the text into the system's equation set, names the
// equations, reads the instrument statements (INST, @INST, @STACKINST),
// gives each equation its sample (less the observations where its series
// or instruments are NA, widened by its AR lags) and the system its sample,
// and collects the coefficients. What set-up learns for the system (names
// and counts) goes into `results`, the record an estimation fills and the
// system takes. Owns its samples, lists and results; the equations belong
// to the system's equation set, which the handler clears when released.
// Any number of equations and instruments.
class SysHandler {
public:
    // Builds the handler and sets it up; the error of a failed set-up stays
    // pending and the handler holds what it had built by then.
    explicit SysHandler(System &system);
    ~SysHandler();
    SysHandler(const SysHandler &) = delete;
    SysHandler &operator=(const SysHandler &) = delete;

    // Compile, names, instruments, samples, coefficients. Errors: 84 for a
    // text without equations, 14 for a ":" line; 176 "is not a valid
    // equation for this system/model" (subject the quoted equation, detail
    // ", identities not allowed" for one without coefficients and AR terms);
    // 464 (detail "in equation " and the quoted text) for an equation left
    // without observations; 85 for MA, SMA and SAR terms, 30 for too many
    // AR terms; 86 for an equation without instruments; 874, 875, 876 and
    // 216 for @STACKINST entries; the name lookups' errors.
    bool setUp();
    // Drops every sample, list and coefficient list and clears the system's
    // equation set.
    void releaseWorkData();
    // A note line: to the owner equation's results when the system has one
    // and forEquation is set, else the next of the results' 10 lines (later
    // lines are dropped).
    void addMessage(const vstring &text, bool forEquation);
    // The coefficients' names (each followed by a blank) and their current
    // values into the results.
    void storeCoefficientResults();
    // Whether a coefficient is shared by equations.
    bool hasCrossEquationCoefficients() const;

    // --- What set-up built ---
    System &system() const { return system_; }
    int equationCount() const;
    RPNequation &equation(int i) const;
    const sample &equationSample(int i) const { return *equationSamples_[i]; }
    // The equation's sample widened by its AR lags (the sample itself without AR terms).
    const sample &laggedEquationSample(int i) const;
    const sample &estimationSample() const { return *estimationSample_; }
    // The instruments of equation i (instrument methods only).
    const series_list &instrumentList(int i) const { return *instrumentLists_[i]; }
    int instrumentCount(int i) const { return instrumentCounts_[i]; }
    // The instrument text of equation i as set-up left it (" C" appended
    // when C was added); empty without instruments.
    const vstring &instrumentText(int i) const { return instrumentTexts_[i]; }
    const series_list *commonInstruments() const { return commonInstruments_.get(); }
    // One member per @STACKINST entry for equation i; null without entries.
    const series_list *stackedInstruments(int i) const;
    int stackedInstrumentCount() const { return stackedInstrumentCount_; }
    // A collinear instrument leaves equation i's list (member m, from 0).
    void removeInstrument(int i, int m);
    // Stacked entry e (from 0) leaves every equation's list; the count falls by one.
    void removeStackedEntry(int e);
    const coef_list *coefficients() const { return coefficients_.get(); }
    const coef_list *structuralCoefficients() const { return structuralCoefficients_.get(); }
    int structuralCoefficientCount() const { return structuralCoefficientCount_; }
    bool isLinear() const { return isLinear_; }
    bool hasAR() const { return hasAR_; }
    bool usesInstruments() const { return usesInstruments_; }
    bool isBalanced() const { return isBalanced_; }
    bool isFIML() const { return isFIML_; }
    // The normalised text of the system sample and its header lines.
    const vstring &sampleDescription(int line) const { return sampleLines_[line]; }

    // The record the estimation fills (names, counts and messages written by set-up).
    SystemEstimates results;

private:
    void nameEquations();
    bool buildInstrumentLists();
    bool readInstrumentLines();
    bool addStackedInstruments(const vstring &rest);
    bool addStackedToken(const vstring &token);
    bool makeInstrumentList(int i);
    bool buildSamples();
    bool setUpEquationSample(int i);
    bool widenForAr(int i);
    bool collectCoefficients();

    System &system_;                                       // the system worked on
    std::vector<std::unique_ptr<sample>> equationSamples_; // per equation
    std::vector<std::unique_ptr<sample>> laggedSamples_;   // per equation; null without AR terms
    std::unique_ptr<sample> estimationSample_;             // the system sample
    std::vector<std::unique_ptr<series_list>> instrumentLists_;        // per equation
    std::vector<std::unique_ptr<series_list>> stackedInstrumentLists_; // per equation, or empty
    std::vector<int> instrumentCounts_;                 // members of each instrument list
    std::vector<vstring> instrumentTexts_;              // per equation
    std::unique_ptr<series_list> commonInstruments_;    // INST and @INST; null without
    std::unique_ptr<coef_list> structuralCoefficients_; // without AR coefficients
    std::unique_ptr<coef_list> coefficients_;           // AR coefficients after the others
    std::array<vstring, 3> sampleLines_;                // `sample::describe` lines
    int stackedInstrumentCount_ = 0;                    // @STACKINST entries
    int structuralCoefficientCount_ = 0;
    bool isLinear_ = true;
    bool hasAR_ = false;
    bool usesInstruments_ = false; // TSLS, WTSLS, 3SLS, GMM
    bool isBalanced_ = true;
    bool isFIML_ = false;
};

} // namespace zolvin
