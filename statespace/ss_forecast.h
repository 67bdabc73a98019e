// ss_forecast.h: the forecast record of a state-space object (its defaults, option words, output
// names and checks), the forecast dialog that edits it, and the graph of a finished forecast.
#pragma once

#include "core/text/vstring.h"

#include <memory>
#include <span>
#include <vector>

namespace zolvin {

class DenseTable;
class sample;
class StateSpace;

// What FORECAST does: its sample, outputs with their names, initial state and method. Texts
// hold any length, in dialog case; the switches are 0 or 1, one of each group set. Exchanged
// with the forecast dialog's controls in the order of its fields.
struct SSForecastTransfer {
    // Signals on, dynamic, one-step initialisation; the sample the object's estimation sample;
    // names "*f" (signals, states) and "*se" (their SEs); horizon "1"; then the options and the
    // output names. Errors of the names (14) stay pending.
    void setDefaults(StateSpace &object, std::span<const vstring> options, const vstring &names);
    // Keys matched whole (case ignored), the first option of a key counting: M= (N n-step, S
    // smoothed, else dynamic), N= (horizon), I= (E computed, U user, S smoothed states, else
    // one-step states), MPRIOR= or @MPRIOR= (mean vector), VPRIOR= or @VPRIOR= (variance sym);
    // the word G sets the graph switch.
    void parseOptions(std::span<const vstring> options);
    // An empty list keeps the defaults. Otherwise the signals switch is cleared and the words
    // read as @SIGNAL, @SIGNALSE, @STATE, @STATESE each followed by its names; other words with
    // "@" are passed over with theirs. Error 14 "in output name list: " and the list (upper
    // case) when the first word has no "@".
    void parseOutputNames(const vstring &names);
    // Whether the forecast can run; the reason on the status line and, for 480, 715, 716 and
    // 719, in the error state. An empty sample takes the workfile's; a bad horizon becomes "1".
    bool validate(StateSpace &object);
    bool operator==(const SSForecastTransfer &other) const = default;

    vstring forecastSample;
    int insertActuals = 0; // kept, unused
    vstring signalNames;
    vstring signalSENames;
    vstring stateNames;
    vstring stateSENames;
    int graph = 0;
    int evaluation = 0; // kept, unused
    int signals = 0;
    int signalSEs = 0;
    int states = 0;
    int stateSEs = 0;
    int smoothedInitialisation = 0;
    int oneStepInitialisation = 0;
    int computedInitialisation = 0;
    int userInitialisation = 0;
    vstring meanName;     // workfile vector of the initial state mean
    vstring varianceName; // workfile sym of the initial state variance
    int dynamic = 0;
    int nStep = 0;
    vstring horizon; // n of the n-step method, as text
    int smoothed = 0;
};

// Runs the forecast dialog ("SSForecast") on the record: 1 after OK (the record holds the
// answers), 2 after Cancel (unchanged).
int runForecastDialog(SSForecastTransfer &record);
// Registers the forecast dialog's template ("SSForecast") with the dialog service.
void installForecastDialog();

// The graph of a finished forecast over its sample, through the graph builder: a multiple
// graph (type 99) of one forecast graph per signal forecast (each with the evaluation table of
// the forecast against its signal added to tables) and per state forecast. The builder's handle;
// -1 with the error pending.
int buildForecastGraph(StateSpace &object, const SSForecastTransfer &record, const sample &over,
                       std::vector<std::unique_ptr<DenseTable>> &tables);

} // namespace zolvin
