// state_space_family.cpp: the state-space object family: the SSPACE and STATESPACE declaration,
// the menu items of this version, the result-selection dialog and its records (types 49 and
// 42).
#include "statespace/state_space_family.h"

#include "command/command_interpreter.h"
#include "command/object_declarations.h"
#include "command/object_families.h"
#include "core/objects/keyword.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "statespace/ss_select.h"
#include "statespace/state_space.h"
#include "statespace/statespace_record.h"
#include "workfile/store/wf_format.h"
#include "workfile/store/workfile.h"

#include <memory>
#include <span>

namespace zolvin {

namespace {

// The View menus' items: the text and the views that also stand without estimates first, then
// those that need them.
constexpr FamilyMenuItem viewItems[] = {
    {stateSpaceViewSpecification, false},
    {stateSpaceViewStructure, false},
    {stateSpaceViewCovarianceDescription, false},
    {stateSpaceViewCoefficientValues, false},
    {stateSpaceViewCovarianceValues, false},
    {stateSpaceViewGradientSummary, false},
    {stateSpaceViewGradients, false},
    {stateSpaceViewGradientGraph, false},
    {stateSpaceViewEndogenous, false, true},
    {stateSpaceViewEndogenousGraph, false, true},
    {stateSpaceViewInitialStateVector, false},
    {stateSpaceViewInitialStateCovariance, false},
    {stateSpaceViewLabel, false},
    {stateSpaceViewOutput},
    {stateSpaceViewResiduals},
    {stateSpaceViewCoefficientCovariance},
    {stateSpaceViewWald},
    {stateSpaceViewSignalGraphs},
    {stateSpaceViewResidualCorrelation},
    {stateSpaceViewResidualCovariance},
    {stateSpaceViewStateGraphMenu},
    {stateSpaceViewFinalStateVector},
    {stateSpaceViewFinalStateCovariance},
    {stateSpaceViewAutoSpecify, false},
    {stateSpaceViewForecast},
};

// The Procs menus' items that make no view: result series, groups, the filter, the
// model and the coefficient update.
constexpr FamilyMenuItem procedureItems[] = {
    {stateSpaceViewMakeSignals},
    {stateSpaceViewMakeStates},
    {stateSpaceViewMakeEndogenous, false},
    {stateSpaceViewMakeGradients, false},
    {stateSpaceViewMakeFilter},
    {stateSpaceViewMakeModel},
    {stateSpaceViewUpdateCoefficients},
};

bool stateSpaceHasEstimates(const nobject &object)
{
    const auto *space = dynamic_cast<const StateSpace *>(&object);
    return space && space->estimated != 0;
}

bool stateSpaceEstimateInteractively(nobject &object)
{
    auto *space = dynamic_cast<StateSpace *>(&object);
    return space && space->estimateFromDialog();
}

// SSPACE NAME (or STATESPACE NAME), with a procedure NAME.PROC ARGS run on
// the object: an existing state space of the name is taken as it is.
// Untitled, the object is shown.
void declareStateSpace(CommandInterpreter &interpreter, const vstring &name, bool shown)
{
    static const FamilyDeclaration declaration{
        [](object *found) -> nobject * { return asStateSpace(found); }, stateSpaceKeywordTable(),
        [](const vstring &) -> std::unique_ptr<nobject> {
            return std::make_unique<StateSpace>(0);
        }};
    declareFamilyObject(interpreter, name, shown, declaration);
}

} // namespace

const ObjectFamily &stateSpaceFamily()
{
    static const ObjectFamily family = [] {
        ObjectFamily made;
        made.typeCode = typeSspace;
        made.declaration = DeclarationKind::sspace;
        made.keywords = stateSpaceKeywordTable();
        made.viewItems = viewItems;
        made.procedureItems = procedureItems;
        made.declare = declareStateSpace;
        made.recordType = recordStateSpaceOther;
        made.readRecord = readStateSpaceRecord;
        made.writeRecord = writeStateSpaceRecord;
        made.hasEstimates = stateSpaceHasEstimates;
        made.estimateInteractively = stateSpaceEstimateInteractively;
        return made;
    }();
    return family;
}

void installStateSpaceServices()
{
    registerObjectFamily(stateSpaceFamily());
    installStateSpaceDialogs();
    // The older record type 42 is read by the same constructor.
    installStateSpaceRecords();
}

} // namespace zolvin
