// model_series_select.h: the choice of a model's result series (`ModSerSelectSpec`): which
// variables, which series types of which scenarios, which statistic of a stochastic solution,
// which transformation and which layout; its command form, its normalisation, the selection of
// variables and the lists of series names that Store, Fetch and Delete move.
#pragma once

#include "core/text/vstring.h"

#include <span>
#include <vector>

namespace zolvin {

class Model;
class ModSeries;
class object;

// Series types in the order every result operation walks them.
enum ModSeriesType : int {
    modTypeActuals = 0,
    modTypeActive = 1,
    modTypeCompare = 2,
    modTypeDeviation = 3,
    modTypePercentDeviation = 4,
};
inline constexpr int modSeriesTypeCount = 5;

// The "Select:" kinds of variables.
enum ModVariableSelectKind : int {
    modSelectAll = 0,
    modSelectEndogenous = 1,
    modSelectTracked = 2,
    modSelectExogenous = 3,
    modSelectAddFactors = 4,
    modSelectExogenousAndAddFactors = 5,
    modSelectOverridden = 6,
};

// Transformations of the result series.
enum ModTransformKind : int {
    modTransformLevel = 0,
    modTransformDifference = 1,
    modTransformYearDifference = 2,
    modTransformPercentChange = 3,
    modTransformAnnualRate = 4,
    modTransformYearPercentChange = 5,
};

// Variants of a record: what it is made for.
inline constexpr int modVariantGroup = 0;
inline constexpr int modVariantGraph = 1;
inline constexpr int modVariantSeriesList = 2;

// The selection record. A plain value: it points to its model, never owns it.
struct ModSerSelectSpec {
    int actuals = 0;
    int active = 1;
    int compare = 0;
    int deviations = 0;
    int percentDeviations = 0;
    int allVariables = 0;
    int listedVariables = 0; // always !allVariables
    int bySeriesType = 0;
    int byVariable = 1;
    int eachAlone = 0;
    Model *model = nullptr;
    int variableKind = modSelectAll;
    // 0 deterministic, 1 mean, 2 mean and S.D., 3 mean and bounds, 4 all
    // stochastic, 5 all deterministic and stochastic.
    int solutionSeries = 0;
    int activeIndex = 0;  // position of the active scenario in the model's list
    int compareIndex = 1; // of the compare scenario; at least 1
    // Computed by `normalize`: 0 one block, 1 blocks by variable, 2 blocks by
    // series type (graphs: plus the by-variable flag).
    int layout = 0;
    int typeCount = 0;
    int variableCount = 0;
    int irregularFrequency = 0; // the workfile is not annual, quarterly or monthly
    int variant = modVariantGroup;
    int transform = modTransformLevel;
    vstring listedNames;
    vstring graphSample;
    vstring outputName;

    // All fields 0, active and by-variable 1, the saved choices when given;
    // for a record other than the model's own, the variables (none: all),
    // the model's scenario positions and the graph sample (the model's solve
    // sample text, else the current workfile's sample text).
    void initFromModel(Model &m, const std::vector<ModSeries *> *variables,
                       const ModSerSelectSpec *saved, bool ownRecord = false);
    // The command form: the first word of the arguments is the output name,
    // the next "@ALL", "@ENDOG", "@EXOG", "@ADDFACTOR" or the start of a
    // variable list (the rest of the text); the options (upper case) A, C,
    // D, G=S|V|U, N, S=D|M|S|B, T=DIF|DIFY|PCH|PC|PCHA|PCA|PCHY|PCY|LEVEL.
    void initFromCommand(Model &m, const vstring &arguments, std::span<const vstring> options);
    // The choices made consistent (see the rules in the source); a record
    // whose scenarios differ from the model's makes them the model's.
    void normalize(bool graph);
    // The chosen variables, in the model's order (all) or the list's; a
    // listed name that is no model variable is error 182 and answers false.
    bool selectVariables(std::vector<ModSeries *> &out);
    // The user's choices of a dialog, copied into the model's record.
    static void copyChoices(ModSerSelectSpec &destination, const ModSerSelectSpec &source);

    // The names of the compare and active scenarios (empty when the index is
    // outside the model's list).
    vstring activeName() const;
    vstring compareName() const;
};

// The names of the series a normalised series-list record chooses for the
// variables (none: the record's own choice), in order, each once per slot;
// with existingOnly only those the current workfile holds. False with the
// error pending when a listed name is no model variable.
bool modelSeriesNameList(ModSerSelectSpec &record, const std::vector<ModSeries *> *variables,
                         bool existingOnly, std::vector<vstring> &names);

// The model's Store, Fetch and Delete of the record's series: each name
// checked as an object name and handed on as one item of a list, never as
// command text. Store takes the existing names into the default database,
// Fetch every name from it (a missing one FETCH's own error), Delete removes
// the existing series from the current workfile. False with the error pending.
bool storeModelSeries(ModSerSelectSpec &record, const std::vector<ModSeries *> *variables);
bool fetchModelSeries(ModSerSelectSpec &record, const std::vector<ModSeries *> *variables);
bool deleteModelSeries(ModSerSelectSpec &record, const std::vector<ModSeries *> *variables);

// Takes an object out of the current workfile and destroys it as DELETE
// does: its window closed first; while a program runs, destroyed once no
// call of the program refers to it.
void destroyWorkfileObject(object *obj);

} // namespace zolvin
