// equation_family.cpp: the equation's object family record.
#include "equation/equation_family.h"

#include "command/object_families.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "equation/equation_commands.h"
#include "equation/equation_object.h"
#include "equation/equation_records.h"
#include "workfile/store/wf_format.h"
#include "workfile/store/workfile.h"

namespace zolvin {

namespace {

// The View menu's items: the label and the gradient views (37 to 41) need no
// estimates.
constexpr FamilyMenuItem viewItems[] = {
    {0, false},  {1},         {2},  {3},  {29}, {30}, {41, false}, {37, false}, {38, false}, {42},
    {39, false}, {40, false}, {4},  {10}, {7},  {8},  {5},         {23},        {6},         {13},
    {14},        {15},        {16}, {11}, {12}, {9},  {17},        {80, false},
};

// The Procs menu's procedures: Make Residuals, Make Model, Make Regressor Group, Update Coefs.
constexpr FamilyMenuItem procedureItems[] = {{21, false}, {22, false}, {18, false}, {33, false}};

void declareEquationObject(CommandInterpreter &interpreter, const vstring &name, bool /*shown*/)
{
    declareEquation(interpreter, name);
}

bool equationHasEstimates(const nobject &object)
{
    const auto *equation = dynamic_cast<const Equation *>(&object);
    return equation && equation->hasEstimates();
}

// The estimation dialogs; the window then shows the output unless an error
// is pending (after a cancel too, the output or, without estimates, the
// representations).
bool estimateEquationInteractively(nobject &object)
{
    Equation *equation = asEquation(&object);
    if (!equation)
        return false;
    workfile *wf = currentWorkfile();
    (void)equation->estimateInteractively(wf ? wf->resid() : nullptr);
    return !errorPending();
}

// The equation of a window that opens or takes the focus becomes its
// workfile's untitled (default) equation.
bool makeDefaultEquation(nobject &object, workfile *wf)
{
    if (!wf || wf->defaultEquation() == &object)
        return false;
    (void)wf->setDefaultEquation(&object);
    return true;
}

// An untitled equation's window closing takes it out of that place.
void dropDefaultEquation(nobject &object, workfile *wf, bool untitled)
{
    if (wf && untitled && wf->defaultEquation() == &object)
        (void)wf->setDefaultEquation(nullptr);
}

} // namespace

const ObjectFamily &equationFamily()
{
    static const ObjectFamily family = [] {
        ObjectFamily made;
        made.typeCode = typeEquation;
        made.declaration = DeclarationKind::equation;
        made.keywords = equationKeywordTable();
        made.viewItems = viewItems;
        made.procedureItems = procedureItems;
        made.declare = declareEquationObject;
        made.recordType = recordEquation;
        made.readRecord = readEquationObject;
        made.writeRecord = writeEquationObject;
        made.hasEstimates = equationHasEstimates;
        made.estimateInteractively = estimateEquationInteractively;
        made.windowActivated = makeDefaultEquation;
        made.windowClosing = dropDefaultEquation;
        return made;
    }();
    return family;
}

} // namespace zolvin
