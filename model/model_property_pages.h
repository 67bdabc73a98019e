// model_property_pages.h: the property sheet of a model's exogenous variable (the Exogenous
// Series page) and the sheet class the model's pages run in.
#pragma once

#include "core/text/vstring.h"
#include "platform/ui/property_sheet.h"

#include <string>

namespace zolvin {

class EqNode;
class Model;
class ModNode;
class ModSeries;

// Control ids of the Exogenous Series page.
namespace exogpage {
inline constexpr int scenarioName = 2344, actualName = 2350, overrideName = 2351,
                     useOverride = 2352, initializeOverride = 2353, controlSearch = 2360,
                     uncertainty = 2361;
} // namespace exogpage

// Control ids of the equation pages.
namespace eqpage {
inline constexpr int endogenousList = 2330, equationGroup = 2331, equationText = 2332,
                     linkName = 2333, stochastic = 2339, identity = 2340, innovationSD = 2361,
                     editSpecification = 2357;
inline constexpr int scenarioName = 2344, actualName = 2355, solvedName = 2345, exclude = 2341,
                     excludeSample = 2342, track = 2349, trace = 2348;
inline constexpr int interceptShift = 2337, variableShift = 2338, noFactor = 2354,
                     factorName = 2346, factorOverrideName = 2347, useFactorOverride = 2356,
                     initializeFactor = 2359;
} // namespace eqpage

// What the equation pages share while the sheet is open.
struct EqSheetState {
    Model *model = nullptr;
    ModNode *member = nullptr; // null when opened for one equation
    EqNode *current = nullptr; // the equation the pages show
    int selected = 0;          // in the endogenous list
    bool textChanged = false;
    bool addFactorChanged = false;
    bool anythingChanged = false;
};

// The model's property sheet: "Properties", OK and Cancel, starting at the
// page given.
class TBreakFocusSheet final : public platform::PropertySheet {
public:
    TBreakFocusSheet(platform::Window *parent, int startPage);
    // The program's dialog owner, which pages set to the sheet while they
    // raise messages, is cleared.
    ~TBreakFocusSheet() override;

protected:
    bool SetupWindow() override;

private:
    int startPage_;
};

// The page of an exogenous variable: its override in the active scenario,
// the override series initialised from the actual one, the control search,
// and its uncertainty in a stochastic solve. Changes apply at once.
class ExogSpecPage final : public platform::PropertyPage {
public:
    ExogSpecPage(Model &model, ModSeries &variable);

    // The check box clicked: refused for a write-protected active scenario;
    // otherwise the variable's override in the active scenario follows it,
    // and a missing override series is offered to be made from the actual.
    void setOverride();
    // The override series found or made and set to the actual values over
    // the current sample; the variable overridden in the active scenario.
    void initializeOverride();

protected:
    bool SetupWindow() override;
    void exchange(platform::Transfer &transfer) override;

private:
    // The texts and the check box from the model.
    void fill();
    bool checked(int id) const;

    Model &model_;
    ModSeries &variable_;
    std::string uncertainty_; // the edit's text; 127 characters
};

// The sheet of an exogenous variable; Cancel puts back its override flags,
// its uncertainty text and the active scenario's override list. The
// uncertainty text is then kept without blanks, upper-cased, and empty for
// "NA". Answers the sheet's result (1 OK).
int openExogenousProperties(Model &model, ModSeries &variable);
// The sheet of an equation: pages Equation (0), Endogenous (1) and Add
// Factors (2), starting at the page given; member null shows the equation
// alone. Changes apply at once; Cancel puts back the active scenario's
// exclude and override lists and the model's tracked and traced lists, and,
// when the member's line, an add factor or an innovation setting changed,
// the member as its written lines had it (text, "@ADD" and "@INNOV" lines).
// Answers the sheet's result.
int openEquationProperties(Model &model, EqNode &equation, int startPage, ModNode *member);
// "listHasName": whether a blank-separated list holds the name (case
// ignored), each word's trailing "(...)" taken off into argument.
bool listHasName(const vstring &list, const vstring &name, vstring &argument);

// The sheet of a variable: an endogenous variable's equation at the
// Endogenous page, an add factor's at the Add Factors page (both without a
// member), an exogenous variable's Exogenous Series page. Answers the
// sheet's result (2 when none ran).
int openVariableProperties(Model &model, ModSeries &variable);
// Registers the page templates once.
void registerPropertyPageTemplates();

} // namespace zolvin
