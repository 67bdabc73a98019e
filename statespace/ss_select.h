// ss_select.h: the choice of one filter or smoother result of a state-space object's signals or
// states (the record of the result-selection dialog, its option words and result kinds) and the
// dialog that edits it.
#pragma once

#include "core/text/vstring.h"

#include <cstdint>
#include <span>

namespace zolvin {

// The engines of a state-space result.
inline constexpr int resultEngineFilter = 0;
inline constexpr int resultEngineSmoother = 1;

// The selection of MAKESIGNALS, MAKESTATES and the result graphs: twelve flags of which one is
// set, and the output names (a name list or a pattern, any length, in dialog case). Exchanged
// with the dialog's controls in the order of its fields.
struct SSelectTransfer {
    // Predicted set, every other flag 0, the names "*F" in dialog case.
    void reset();
    // Copies the flags and the names (dialog case).
    void assign(const SSelectTransfer &other);
    // Names (when not empty) into the names field in dialog case; option T= (when not empty)
    // selects by its word (PRED, PREDSE, FILT, FILTSE, SMOOTH, SMOOTHSE, RESID, RESIDSE,
    // STDRESID, DISTURB, DISTURBSE, STDDISTURB; case ignored), predicted cleared first. Error
    // 194 with the detail "for state space series type " and the word for another word.
    void parseOptions(std::span<const vstring> options, const vstring &givenNames);
    // The engine and kind of the selection for the signals or the states; false, with error
    // 194 "for state space series type", when the selection has none (FILT and FILTSE of
    // signals, STDRESID of states, no flag).
    [[nodiscard]] bool resultKind(bool states, std::uint32_t &kind, int &engine) const;
    // The flags in field order.
    int *flag(int i);
    bool operator==(const SSelectTransfer &other) const = default;

    int predicted = 1;
    int predictedSE = 0;
    int filtered = 0;
    int filteredSE = 0;
    int smoothed = 0;
    int smoothedSE = 0;
    int residual = 0;
    int residualSE = 0;
    int standardizedResidual = 0;
    int disturbance = 0;
    int disturbanceSE = 0;
    int standardizedDisturbance = 0;
    vstring names; // output names or a pattern with * or ?
};

// The number of flags of the selection.
inline constexpr int selectFlagCount = 12;

// Runs the selection dialog of the template ("SSignalSelect" or "SStateSelect") on the record:
// 1 after OK (the record holds the answers), 2 after Cancel (the record unchanged).
int runSelectDialog(const char *templateName, SSelectTransfer &selection);

// Registers the two templates of the selection dialog with the dialog service, the result
// graphs' two and the forecast dialog's.
void installStateSpaceDialogs();
// Registers the templates of the result graphs' selection ("SSignalSelectGraph",
// "SStateSelectGraph").
void installResultGraphDialogs();

} // namespace zolvin
