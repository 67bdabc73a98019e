// model_dialog_templates.cpp: the templates of the model's solve and scenario pages, the scenario
// copy and rename dialogs and the merge dialog, controls in creation order.
#include "model/solve_sheet_internal.h"

#include "platform/ui/resources.h"

namespace zolvin {

namespace {

using platform::ControlKind;
using platform::DialogTemplate;

// These aliases shorten the control rows below. A row reads kind, id, caption, then left, top,
// right and bottom edge, so {10, 14, 110, 24} is a control 100 units wide and 10 high. The default
// button has no alias and is spelled out in the dialogs that use one.
constexpr ControlKind label = ControlKind::staticText;
constexpr ControlKind radio = ControlKind::radio;
constexpr ControlKind check = ControlKind::check;
constexpr ControlKind edit = ControlKind::edit;
constexpr ControlKind list = ControlKind::dropDownList;
constexpr ControlKind button = ControlKind::pushButton;

// Labels with id -1 are fixed text: the id repeats within a template, so it cannot single out one
// control. A label that has to be reached at run time needs its own id, as 829, 830 and 831 have
// here. The two warning lines carry the same words, so the id is the one thing that tells them
// apart.
DialogTemplate basicOptions()
{
    // The output check boxes form a grid: Std Dev starts at 270 and Bounds at 318 in the rows at
    // 101, 131 and 146. Captions repeat from row to row, so code must go by id, with 814 and 815
    // in the first row, 817 and 818 in the second, 820 and 821 in the third. The lists 2240 and
    // 2242 reach 61 units down across the rows beneath, far more than one line of text, so their
    // bottom edge does not count in the row spacing.
    return {"SolveSpec",
            "Basic Options",
            {366, 224},
            {{label, -1, "Simulation type", {6, 4, 120, 12}},
             {radio, 805, "Deterministic", {10, 14, 110, 24}},
             {radio, 806, "Stochastic", {10, 26, 110, 36}},
             {check, 796, "&Structural (ignore ARMA)", {130, 14, 300, 24}},
             {label, -1, "Dynamics", {6, 40, 120, 48}},
             {radio, 802, "&Dynamic solution", {10, 50, 200, 60}},
             {radio, 803, "S&tatic solution", {10, 62, 200, 72}},
             {radio, 804, "&Fit (static - no eq interactions)", {10, 74, 250, 84}},
             {label, -1, "Solution scenarios and output", {6, 88, 200, 96}},
             {check, 813, "Active", {228, 101, 268, 111}},
             {check, 814, "Std Dev", {270, 101, 316, 111}},
             {check, 815, "Bounds", {318, 101, 364, 111}},
             {check, 816, "Solve for Alternate along with Active", {10, 116, 230, 126}},
             {check, 817, "Std Dev", {270, 131, 316, 141}},
             {check, 818, "Bounds", {318, 131, 364, 141}},
             {check, 819, "Deviations", {212, 146, 268, 156}},
             {check, 820, "Std Dev", {270, 146, 316, 156}},
             {check, 821, "Bounds", {318, 146, 364, 156}},
             {label, -1, "Solution s&ample:", {10, 198, 88, 206}},
             {edit, 799, "", {92, 196, 360, 208}},
             {label, -1, "Workfile sample used if left blank.", {92, 211, 360, 219}},
             {label, -1, "Active:", {10, 101, 50, 109}},
             {list, 2240, "", {52, 99, 130, 160}},
             {label, -1, "Alternate:", {10, 131, 50, 139}},
             {list, 2242, "", {52, 129, 130, 190}},
             {button, 2250, "Edit Scenario Options", {134, 99, 224, 112}},
             {button, 2251, "Edit Scenario Options", {134, 129, 224, 142}},
             {button, 828, "Add/Delete Scenarios", {10, 178, 100, 191}},
             {label, 829, "", {22, 146, 206, 156}},
             {label,
              830,
              "WARNING: Solving to Actuals may overwrite historical data",
              {104, 160, 344, 168}},
             {label,
              831,
              "WARNING: Solving to Actuals may overwrite historical data",
              {104, 170, 344, 178}}}};
}

// Fields are keyed by id, and neither the id order nor the screen order follows the other: 838
// stands above 807, and 843 above 842. A new row can therefore take a free id without any
// renumbering.
DialogTemplate stochasticOptions()
{
    // A label is 8 units high and its edit field 12, with the field starting 2 units higher so
    // that both share a centre line. For Repetitions the label runs from 44 to 52 and the field
    // from 42 to 54, both centred on 48. Keep that offset when a row moves.
    return {"Stochastic",
            "Stochastic Options",
            {366, 224},
            {{label, -1, "Std. error bounds", {6, 4, 200, 12}},
             {radio, 808, "Calc from entire sample", {10, 14, 200, 24}},
             {radio, 809, "Reduced memory approx.", {10, 26, 200, 36}},
             {label, -1, "Repetitions:", {10, 44, 140, 52}},
             {edit, 822, "", {144, 42, 200, 54}},
             {label, -1, "% failed reps before halting:", {10, 58, 140, 66}},
             {edit, 838, "", {144, 56, 200, 68}},
             {label, -1, "Confidence interval:", {10, 72, 140, 80}},
             {edit, 807, "", {144, 70, 200, 82}},
             {label, -1, "Innovation generation", {6, 90, 200, 98}},
             {check,
              839,
              "Scale variances to match equation specified innovation std. deviations",
              {10, 100, 344, 110}},
             {check,
              840,
              "Diagonal covariance matrix - no cross equation correlation",
              {10, 112, 344, 122}},
             {check, 841, "Include coefficient uncertainty", {10, 124, 344, 134}},
             {label, -1, "Innovation covariance multiplier:", {10, 142, 140, 150}},
             {edit, 843, "", {144, 140, 200, 152}},
             {label, -1, "Estimation sample:", {10, 158, 80, 166}},
             {edit, 842, "", {84, 156, 340, 168}}}};
}

// The name list 826 has the same rectangle as the trace list 827 of the Diagnostics page, so the
// two large fields sit at the same place. It belongs to the second radio button, 825; with 824
// chosen the caption promises tracking without a list.
DialogTemplate trackedVariables()
{
    return {"SolveOutput",
            "Tracked Variables",
            {366, 224},
            {{radio, 824, "Track all endogenous variables", {10, 8, 300, 18}},
             {radio, 825, "Track only the endogenous variables listed below", {10, 20, 300, 30}},
             {edit, 826, "", {10, 34, 340, 216}}}};
}

DialogTemplate diagnostics()
{
    // The prompt is a fixed label, and the names to trace go into 827. The field starts at 34,
    // directly below the prompt that ends at 32, and stops at 216 to stay inside the page height
    // of 224.
    return {"SolveTrace",
            "Diagnostics",
            {366, 224},
            {{check,
              844,
              "Display detailed messages including iteration count by block",
              {10, 8, 344, 18}},
             {label, -1, "Trace endogenous variables listed below:", {10, 24, 300, 32}},
             {edit, 827, "", {10, 34, 340, 216}}}};
}

// The page holds two independent radio choices, starting values (845, 846) and terminal conditions
// (847 to 850). The template rows carry no group mark, so code that reads the page has to keep the
// two id sets apart.
DialogTemplate solver()
{
    // Two sentences are built from separate controls: 832, field 833 and "digits", then 834, field
    // 835 and "as zero". Their edges interlock, as check box 832 ends at 104 and field 833 begins
    // at 108, so a longer caption means moving the whole row. In the terminal conditions 850 is
    // placed before 849; a choice must be read by id, not by its place in the list.
    return {"SolveMethod",
            "Solver",
            {366, 224},
            {{label, -1, "Solution &algorithm", {6, 4, 120, 12}},
             {list, 795, "", {10, 14, 130, 60}},
             {check, 797, "&Extended search", {150, 14, 300, 24}},
             {check, 801, "Stop solving on &missing data", {150, 26, 330, 36}},
             {label, -1, "Starting values", {6, 42, 120, 50}},
             {radio, 845, "&Actuals", {10, 52, 120, 62}},
             {radio, 846, "&Previous period's solution", {10, 64, 200, 74}},
             {label, -1, "Max iterations:", {10, 84, 80, 92}},
             {edit, 798, "", {84, 82, 140, 94}},
             {label, -1, "Convergence:", {160, 84, 210, 92}},
             {edit, 800, "", {214, 82, 290, 94}},
             {check, 832, "&Round results to", {10, 100, 104, 110}},
             {check, 834, "&Treat values less than", {10, 114, 110, 124}},
             {edit, 833, "", {108, 98, 128, 110}},
             {label, -1, "digits", {132, 100, 170, 108}},
             {edit, 835, "", {114, 112, 170, 124}},
             {label, -1, "as zero", {174, 114, 210, 122}},
             {label, -1, "Forward solution - terminal conditions", {6, 132, 170, 140}},
             {radio, 847, "User supplied in Actuals", {10, 142, 170, 152}},
             {radio, 848, "Constant level", {10, 154, 170, 164}},
             {radio, 850, "Constant difference", {10, 166, 170, 176}},
             {radio, 849, "Constant growth rate", {10, 178, 170, 188}},
             {check, 851, "Solve model in both directions", {180, 142, 344, 152}},
             {label, -1, "Excluded variables", {180, 160, 344, 168}},
             {check, 852, "Initialize from Actuals", {180, 170, 344, 180}}}};
}

// Ids are unique within a template but not across the pages. List 2240 also stands on the Basic
// Options page, and 2241 is a push button here but a label on the override and alias pages, so a
// lookup has to be made on the right page.
DialogTemplate scenarioSelect()
{
    return {"ScenarioSelect",
            "Select Scenario",
            {366, 224},
            {{label, -1, "Select Active Scenario", {6, 4, 200, 12}},
             {list, 2240, "", {10, 14, 200, 160}},
             {button, 2243, "Create New Scenario ", {210, 14, 340, 28}},
             {button, 2300, "Copy Scenario", {210, 32, 340, 46}},
             {button, 2307, "Apply Selected to Baseline", {210, 50, 340, 64}},
             {button, 2244, "Delete Selected", {210, 68, 340, 82}},
             {button, 2241, "Rename  Selected", {210, 86, 340, 100}},
             {check, 2249, "Write protect active scenario", {10, 170, 200, 180}}}};
}

// The two lists repeat one block 86 units apart: prompts at 18 and 104, fields at 28 and 114, both
// fields 68 high. Label 2241 starts blank and has an id through which its text can be set.
DialogTemplate scenarioOverride()
{
    // In the sample hint the inner quotes are escaped because they belong to the syntax shown to
    // the user: a series name followed by a quoted sample in parentheses.
    return {"ScenarioOverride",
            "Scenario Overrides",
            {366, 224},
            {{label, 2241, "", {6, 4, 340, 12}},
             {label,
              -1,
              "Overridden series (exogenous and add factors overridden from default)",
              {6, 18, 344, 26}},
             {edit, 2245, "", {10, 28, 340, 96}},
             {label,
              -1,
              "Exclude series (endogenous variables treated as exogenous)",
              {6, 104, 344, 112}},
             {edit, 2246, "", {10, 114, 340, 182}},
             {label,
              -1,
              "An optional sample may be included. For example: GDP( \"1995  2002\")",
              {10, 186, 344, 194}}}};
}

// The labels 2255 to 2260 start blank and have ids of their own, as they are the cells of the
// example table, while the headings around them are fixed text with id -1.
DialogTemplate scenarioAlias()
{
    // The stochastic row lines its cells up with the headings at 114, 174 and 244. The last
    // heading is a single label from 244 to 344 whose inner spaces set High and Low apart, over
    // cells 2258 (244 to 290) and 2259 (300 to 344); changing its text shifts the words against
    // the cells. The long explanations are 16 units high, room for two lines of 8.
    return {"ScenarioAlias",
            "Aliasing",
            {366, 224},
            {{label, 2241, "", {6, 4, 340, 12}},
             {label, -1, "Alias specification", {6, 18, 200, 26}},
             {label, -1, "Alias Suffix:", {10, 30, 60, 38}},
             {edit, 2265, "", {64, 28, 110, 40}},
             {label,
              -1,
              "Series used in model simulation are formed by appending characters to the "
              "specified (actual) variable name.",
              {10, 46, 344, 62}},
             {label,
              -1,
              "Below are examples where  *  is the actual variable name.",
              {10, 64, 344, 72}},
             {label,
              -1,
              "Series holding deviations of active from alternate scenario are named using both "
              "suffixes.",
              {10, 74, 344, 90}},
             {label, -1, "Overridden Exogenous:", {10, 100, 110, 108}},
             {label, 2260, "", {114, 100, 170, 108}},
             {label, -1, "Deterministic Solved Endog:", {10, 112, 110, 120}},
             {label, 2255, "", {114, 112, 170, 120}},
             {label, -1, "Level  (Mean)", {114, 126, 170, 134}},
             {label, -1, "Standard Deviation", {174, 126, 240, 134}},
             {label, -1, "Confidence Interval High               Low", {244, 126, 344, 134}},
             {label, -1, "Stochastic Solved Endog:", {10, 138, 110, 146}},
             {label, 2256, "", {114, 138, 170, 146}},
             {label, 2257, "", {174, 138, 240, 146}},
             {label, 2258, "", {244, 138, 290, 146}},
             {label, 2259, "", {300, 138, 344, 146}}}};
}

// The doubled ampersand in the captions shows as one "&"; a single one would mark the next letter
// as the keyboard shortcut, as it does in "&Text file" of the merge dialog.
DialogTemplate scenarioCopy()
{
    // OK has id 1 and Cancel id 2, the same pair as in the rename and merge dialogs. Radio buttons
    // 2301 and 2302 are alternatives, while check box 2306 is a separate option that can go with
    // either.
    return {"ScenarioCopy",
            "Scenario Copy",
            {260, 130},
            {{label, -1, "Source:", {10, 10, 60, 18}},
             {list, 2305, "", {64, 8, 250, 70}},
             {label, -1, "Destination: Scenario xyz", {10, 28, 60, 44}},
             {list, 2304, "", {64, 28, 250, 90}},
             {radio, 2301, "Replace existing overrides && excludes", {10, 50, 250, 60}},
             {radio, 2302, "Merge overrides && excludes", {10, 62, 250, 72}},
             {check,
              2306,
              "Create destination override series && initialize with source overrides",
              {10, 78, 250, 96}},
             {ControlKind::defaultButton, 1, "OK", {130, 106, 186, 120}},
             {button, 2, "Cancel", {194, 106, 250, 120}}}};
}

DialogTemplate scenarioName()
{
    // Field 340 is the one input. Unlike the copy and merge dialogs, the buttons here have
    // shortcut letters.
    return {"ScenarioName",
            "Rename Scenario",
            {220, 70},
            {{label, -1, "Name for scenario", {6, 6, 200, 14}},
             {edit, 340, "", {10, 18, 210, 30}},
             {ControlKind::defaultButton, 1, "&OK", {90, 46, 146, 60}},
             {button, 2, "&Cancel", {154, 46, 210, 60}}}};
}

// One field, 737, serves the six sources: it holds an object name for 730 and a file path for the
// file choices. Its text has no meaning without the radio button that goes with it, so both must
// be read together.
DialogTemplate modelMerge()
{
    // The radio ids do not run in screen order: 735 stands above 734, and 733 does not occur. Map
    // them one by one instead of computing an offset from 730.
    return {"ModelMerge",
            "Merge",
            {220, 140},
            {{radio, 730, "&Object in current workfile", {10, 8, 200, 18}},
             {radio, 731, "&Equation in DBE file", {10, 20, 200, 30}},
             {radio, 732, "Model in DBL file", {10, 32, 200, 42}},
             {radio, 735, "&VAR in DBV file", {10, 44, 200, 54}},
             {radio, 734, "&System in DBS file", {10, 56, 200, 66}},
             {radio, 736, "&Text file", {10, 68, 200, 78}},
             {label, -1, "Object name or file path:", {10, 84, 200, 92}},
             {edit, 737, "", {10, 94, 210, 106}},
             {ControlKind::defaultButton, 1, "OK", {90, 118, 146, 132}},
             {button, 2, "Cancel", {154, 118, 210, 132}}}};
}

} // namespace

// A template has to be registered before a dialog can be opened under its name, the first string
// of the template. A new template function must also be added to the list here, or its name stays
// unknown.
void registerSolveDialogTemplates()
{
    // The static local runs the lambda on the first call and skips it on later ones, so callers
    // may call this as often as they like. C++ also makes this first run safe against two threads
    // entering at once.
    static const bool registered = [] {
        // The templates are temporaries that live until the loop ends, so registration has to
        // finish with them inside the loop body.
        for (const DialogTemplate &made :
             {basicOptions(), stochasticOptions(), trackedVariables(), diagnostics(), solver(),
              scenarioSelect(), scenarioOverride(), scenarioAlias(), scenarioCopy(), scenarioName(),
              modelMerge()})
            platform::registerDialogTemplate(made);
        return true;
    }();
    (void)registered;
}

} // namespace zolvin
