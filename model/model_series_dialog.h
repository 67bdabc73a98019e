// model_series_dialog.h: the dialog over a selection record of model result series (templates
// MAKEGROUP, MAKEGRAPH, MAKEOPEN and MODSERSELECT), the model's own four records, and the model
// views that run it: the series table, Make Group/Table, Make Graph, and Store, Fetch and Delete.
#pragma once

#include "core/text/vstring.h"
#include "model/model_series_select.h"

#include <vector>

namespace zolvin {

namespace platform {
class Window;
}
class Model;
class ModSeries;
class viewObject;

// The four records a model keeps while the program runs: Make Group/Table
// and Open Series (variant 0), Make Graph (variant 1) and the series lists of
// Store, Fetch and Delete (variant 2). After an accepted dialog the user's
// choices are copied back, so the dialog reopens with them.
struct ModelResultRecords {
    explicit ModelResultRecords(Model &m);
    ModSerSelectSpec group;
    ModSerSelectSpec open;
    ModSerSelectSpec graph;
    ModSerSelectSpec list;
};

// Texts of the two exclamation boxes of the dialog.
extern const char *const modOutUnitsFirstText;
extern const char *const modOutSeriesFirstText;

// Runs the dialog with the resource (MAKEGROUP, MAKEGRAPH, MAKEOPEN or
// MODSERSELECT) over the record; 1 for OK, 2 for Cancel.
int runModSerDialog(ModSerSelectSpec &spec, platform::Window *parent, const char *resource);

// The model views. Each runs its dialog over the model's record (null while
// dialogs cannot be answered: error 80 "batch mode").
// View 10: a spreadsheet of the chosen series (the group made for it goes with the call).
viewObject *modelSeriesTableView(Model &m, const std::vector<ModSeries *> *variables);
// Views 11 and 34: the graph view of the chosen series.
viewObject *modelSeriesGraphView(Model &m, const std::vector<ModSeries *> *variables);
// Views 27, 28 and 29: the chosen series stored, fetched or deleted.
void modelStoreSeries(Model &m, const std::vector<ModSeries *> *variables);
void modelFetchSeries(Model &m, const std::vector<ModSeries *> *variables);
void modelDeleteSeries(Model &m, const std::vector<ModSeries *> *variables);
// Open Series of the variables window: the MAKEOPEN dialog over the model's
// open record; one series found opens its own window, several open a new
// group's window. Nothing for an empty list.
void modelOpenSeries(Model &m, const std::vector<ModSeries *> *variables);
// The names of the chosen series that exist in the current workfile (the
// MODSERSELECT dialog over the series-list record); false on Cancel or error.
bool modelExistingSeriesNames(Model &m, const std::vector<ModSeries *> *variables,
                              std::vector<vstring> &names);
// View 33: the group of the chosen series as a spreadsheet view.
viewObject *modelMakeGroupView(Model &m, const std::vector<ModSeries *> *variables);

// Registers the four templates.
void installModelResultDialogs();

} // namespace zolvin
