// var_family.cpp: the VAR's object family record.
#include "var/var_family.h"

#include "command/object_families.h"
#include "core/objects/nobject.h"
#include "core/objects/type_codes.h"
#include "var/var_commands.h"
#include "var/var_estimate_loop.h"
#include "var/var_object.h"
#include "var/var_records.h"
#include "workfile/store/wf_format.h"

namespace zolvin {

namespace {

// The View menus' items (every variant's together): the specification, the
// endogenous sheet and graph and the label need no estimates; the
// endogenous graph follows the series, so a refresh makes it anew.
constexpr FamilyMenuItem viewItems[] = {
    {varViewRepresentations, false},
    {varViewOutput},
    {varViewResidualGraphs},
    {varViewResidualCorrelation},
    {varViewResidualCovariance},
    {varViewEndogenousSheet, false},
    {varViewEndogenousGraph, false, true},
    {17},
    {27},
    {29},
    {40},
    {15},
    {20},
    {18},
    {21},
    {19},
    {24},
    {26},
    {varViewCointegration},
    {varViewImpulse},
    {varViewDecomp},
    {80, false},
    {varViewStructuralOutput},
    {28},
};

// The Procs menus' procedures: residuals, model, endogenous group, system by
// variable and by lag, cointegration group, structural factorization.
constexpr FamilyMenuItem procedureItems[] = {
    {varViewMakeResiduals, false},
    {varViewMakeModel, false},
    {varViewMakeEndogenous, false},
    {13, false},
    {14, false},
    {16, false},
    {23, false},
};

bool varHasEstimates(const nobject &object)
{
    const auto *var = dynamic_cast<const VAR *>(&object);
    return var && var->estimated != 0;
}

bool estimateVarInteractively(nobject &object)
{
    VAR *var = asVAR(&object);
    return var && runVarEstimateLoop(*var, varSpecificationSheet());
}

} // namespace

const ObjectFamily &varFamily()
{
    static const ObjectFamily family = [] {
        ObjectFamily made;
        made.typeCode = typeVar;
        made.declaration = DeclarationKind::var;
        made.keywords = varKeywordTable();
        made.viewItems = viewItems;
        made.procedureItems = procedureItems;
        made.declare = estimateVarCommand;
        made.recordType = recordVar;
        made.readRecord = readVarRecord;
        made.writeRecord = writeVarRecord;
        made.hasEstimates = varHasEstimates;
        made.estimateInteractively = estimateVarInteractively;
        return made;
    }();
    return family;
}

} // namespace zolvin
