// var_dialogs.cpp: the templates of the VAR's sheets, pages and dialogs, controls in creation
// order, and the control helpers they share.
#include "var/var_dialogs_internal.h"

#include "core/objects/nobject.h"
#include "core/objects/object_window.h"
#include "core/text/vstring.h"
#include "platform/ui/busy.h"
#include "platform/ui/controls.h"
#include "platform/ui/resources.h"

#include <string_view>

namespace zolvin {

namespace {

using platform::ControlKind;
using platform::DialogTemplate;

// Short names for the control kinds keep each control on about one row of a template. A row gives
// kind, id, text and a rectangle as left, top, right, bottom edges, not width and height: {120, 4,
// 294, 12} ends at 294 on a page 300 wide. Ids need to be distinct just within one dialog, and
// several labels in a dialog may share -1, so code that must reach a label later needs to give it
// an id of its own.
constexpr ControlKind label = ControlKind::staticText;
constexpr ControlKind radio = ControlKind::radio;
constexpr ControlKind check = ControlKind::check;
constexpr ControlKind edit = ControlKind::edit;
constexpr ControlKind button = ControlKind::pushButton;
constexpr ControlKind okButton = ControlKind::defaultButton;

// Radios 703 and 704 stand next to each other, so they form one group and choosing one clears the
// other. Labels 709 and 710 have ids where the fixed captions have -1, which lets code address
// them; 709 starts without text and shows nothing until some is set.
DialogTemplate varVecSpecPage()
{
    return {"VARVECSpecPage",
            "Basics",
            {300, 200},
            {{label, -1, "VAR Type", {6, 4, 110, 12}},
             {radio, 703, "&Unrestricted VAR", {10, 14, 110, 24}},
             {radio, 704, "&Vector Error Correction", {10, 26, 110, 36}},
             {label, 709, "", {10, 40, 110, 56}},
             {label, -1, "&Endogenous Variables", {120, 4, 294, 12}},
             {edit, 700, "", {120, 14, 294, 60}},
             {label, 710, "&Lag Intervals for Endogenous:", {120, 66, 294, 74}},
             {edit, 705, "", {120, 76, 294, 88}},
             {label, -1, "E&xogenous Variables", {120, 94, 294, 102}},
             {edit, 701, "", {120, 104, 294, 140}},
             {label, -1, "Estimation &Sample", {6, 66, 110, 74}},
             {edit, 706, "", {10, 76, 110, 140}}}};
}

// Radios that follow one another form one group, so each group's radios are
// made in a row.

// The five trend radios of the VEC specification and of the Johansen test.
void addTrendRadios(DialogTemplate &form, bool test, int top)
{
    // Texts 1, 3 and 5 depend on `test`; texts 2 and 4 read the same in both dialogs. The order
    // matters, because the index decides both the radio's id and its row.
    const char *texts[5] = {test ? "&1)   No intercept or trend in CE or test VAR"
                                 : "&1)   No intercept or trend in CE or VAR",
                            "&2)   Intercept (no trend) in CE - no intercept in VAR",
                            test ? "&3)   Intercept (no trend) in CE and test VAR"
                                 : "&3)   Intercept (no trend) in CE and VAR",
                            "&4)   Intercept and trend in CE - no trend in VAR",
                            test ? "&5)   Intercept and trend in CE - linear tend in VAR"
                                 : "&5)   Intercept and trend in CE- linear trend in VAR"};
    // Ids run from 3159 to 3163, so choice n has id 3158 + n: choice 3 is 3161. Rows are 12 units
    // apart and 10 high; with top 48 the third radio spans 72 to 82 and the last ends at 106.
    for (int i = 0; i < 5; ++i)
        form.controls.push_back(
            {radio, 3159 + i, texts[i], {14, top + 12 * i, 250, top + 12 * i + 10}});
}

// Built in steps rather than as one braced list, because the trend radios come from the helper
// shared with the Johansen test page.
DialogTemplate cointSpecPage()
{
    DialogTemplate form{"CointSpecPage", "Cointegration", {300, 200}, {}};
    // Edit 3164 takes the id directly after the five trend radios, so a sixth radio numbered in
    // the same series would collide with it on this page.
    form.controls = {{label, 3183, "Rank", {6, 4, 290, 12}},
                     {label, 3165, "Number of cointegrating equations:", {10, 16, 160, 24}},
                     {edit, 3164, "", {164, 14, 200, 26}},
                     {label, 3168, "Deterministic Trend Specification:", {6, 36, 290, 44}}};
    addTrendRadios(form, false, 48);
    // The three captions at the right stand level with rows of the radio block that starts at 48:
    // 48 is choice 1, 72 is choice 3 and 96 is choice 5. They have to move along if the block's
    // top or row distance changes.
    form.controls.push_back({label, 3174, "No trend in data", {254, 48, 298, 58}});
    form.controls.push_back({label, 3175, "Linear trend in data", {254, 72, 298, 82}});
    form.controls.push_back({label, 3176, "Quadratic trend in data", {254, 96, 298, 106}});
    form.controls.push_back({label, 3190, "", {10, 120, 290, 130}});
    return form;
}

// No label here uses -1, so code can reach every control on the page, captions included, for
// instance to enable or disable them together. The ids do not overlap those of the cointegration
// page.
DialogTemplate varRestrictPage()
{
    return {
        "VARRestrictPage",
        "VEC Restrictions",
        {300, 200},
        {{label, 3169, "VEC Coefficient Restrictions", {6, 4, 290, 12}},
         {check, 3158, "&Impose Restrictions", {10, 14, 150, 24}},
         {label, 3170, "Enter restriction:  (Example:  B(1,1)=1, A(2,1)=0 )", {10, 28, 290, 36}},
         {edit, 3153, "", {10, 38, 150, 150}},
         {edit, 3156, "", {156, 38, 294, 150}},
         {label, 3173, "Optimization", {6, 156, 290, 164}},
         {label, 3171, "Max Iterations:", {10, 168, 70, 176}},
         {edit, 3154, "", {72, 166, 130, 178}},
         {label, 3172, "Convergence:", {140, 168, 200, 176}},
         {edit, 3155, "", {202, 166, 260, 178}}}};
}

// The seven radios are one group, and their ids do not follow their order on the page: the first
// is 2119, the second 2101. A choice therefore has to be matched by id and cannot be computed from
// its position.
DialogTemplate impRspImpulse()
{
    // Edit 2104 sits beside the User Specified radio, on the same row at 62 to 72, but is listed
    // after the last radio. Placed next to its radio in the list, it would split the group in two
    // and allow two choices at once.
    return {"ImpRspImpulse",
            "Impulse Definition",
            {280, 180},
            {{label, -1, "Decomposition Method:", {6, 4, 270, 12}},
             {radio, 2119, "&Structural Decomposition", {10, 14, 200, 24}},
             {radio, 2101, "Residual - one std.deviation", {10, 26, 200, 36}},
             {radio, 2118, "Residual - &one unit", {10, 38, 200, 48}},
             {radio, 2102, "&Generalized Impulses", {10, 50, 200, 60}},
             {radio, 2103, "&User Specified", {10, 62, 100, 72}},
             {radio, 2105, "&Cholesky - dof adjusted", {10, 74, 200, 84}},
             {radio, 2123, "Cholesky - &no dof adjustment", {10, 86, 200, 96}},
             {edit, 2104, "", {104, 62, 200, 72}},
             {label, -1, "Cholesky Ordering:", {6, 104, 270, 112}},
             {edit, 2106, "", {10, 114, 270, 170}}}};
}

// Holds two radio groups, 2111 to 2113 for the format and 2107 to 2109 for the standard errors.
// The labels, edits and check box listed between them keep them apart; without such a control in
// between, picking a standard error would clear the chosen format.
DialogTemplate impRspDisplay()
{
    return {"ImpRspDisplay",
            "Display",
            {280, 180},
            {{label, -1, "Display Format", {6, 4, 130, 12}},
             {radio, 2111, "&Table", {10, 14, 130, 24}},
             {radio, 2112, "&Multiple Graphs", {10, 26, 130, 36}},
             {radio, 2113, "&Combined Graphs", {10, 38, 130, 48}},
             {label, -1, "Display Information", {140, 4, 276, 12}},
             {label, -1, "&Impulses:", {144, 14, 200, 22}},
             {edit, 2114, "", {144, 24, 276, 46}},
             {label, -1, "&Responses:", {144, 50, 200, 58}},
             {edit, 2115, "", {144, 60, 276, 82}},
             {label, -1, "&Periods:", {144, 88, 200, 96}},
             {edit, 2100, "", {204, 86, 240, 98}},
             {check, 2117, "&Accumulated Responses", {144, 102, 276, 112}},
             {label, 2121, "Response Standard Errors", {6, 56, 130, 64}},
             {radio, 2107, "&None", {10, 66, 130, 76}},
             {radio, 2108, "&Analytic (asymptotic)", {10, 78, 130, 88}},
             {radio, 2109, "&Monte Carlo", {10, 90, 130, 100}},
             {label, 2122, "&Repetitions:", {14, 104, 70, 112}},
             {edit, 2110, "", {72, 102, 120, 114}},
             {label, 2124, "", {6, 120, 276, 140}}}};
}

// The one template here that brings its own OK and Cancel buttons, with the customary ids 1 and 2.
// Labels 2121 and 2122 have the same ids as on the impulse display page, while the edits and
// radios beside them have other ids, so code shared by the two can rely on the label ids alone.
DialogTemplate vDecomp()
{
    // Three radio groups, for format, factorization and standard errors, are separated by the
    // labels and the edit listed between them. Keep a control that is not a radio between the
    // groups when reordering.
    return {"VDecomp",
            "VAR Variance Decompositions",
            {300, 190},
            {{label, -1, "Display Informaton", {6, 4, 150, 12}},
             {label, -1, "Decompositions of:", {10, 14, 150, 22}},
             {edit, 3112, "", {10, 24, 150, 50}},
             {label, -1, "&Periods:", {10, 56, 60, 64}},
             {edit, 3101, "", {64, 54, 110, 66}},
             {label, -1, "Display Format", {160, 4, 296, 12}},
             {radio, 3108, "&Table", {164, 14, 296, 24}},
             {radio, 3109, "Multiple &Graphs", {164, 26, 296, 36}},
             {radio, 3110, "&Combined Graphs", {164, 38, 296, 48}},
             {label, -1, "Factorization", {6, 74, 150, 82}},
             {radio, 3113, "Cholesky &Decomposition", {10, 84, 150, 94}},
             {radio, 3114, "&Structural Decomposition", {10, 96, 150, 106}},
             {label, -1, "Ordering for Cholesky:", {10, 110, 150, 118}},
             {edit, 3102, "", {10, 120, 150, 146}},
             {label, 2121, "Standard Errors", {160, 74, 296, 82}},
             {radio, 3103, "&None", {164, 84, 296, 94}},
             {radio, 3104, "&Analytic ", {164, 96, 296, 106}},
             {radio, 3105, "&Monte Carlo", {164, 108, 296, 118}},
             {label, 2122, "&Repetitions for Monte Carlo:", {164, 122, 260, 130}},
             {edit, 3107, "", {164, 132, 210, 144}},
             {okButton, 1, "OK", {180, 170, 230, 184}},
             {button, 2, "Cancel", {240, 170, 290, 184}}}};
}

// Two sets of controls share the left half of the page. Edit 3301 covers 10, 40 to 160, 200, and
// the restriction type block from label 3310 down to edit 3309 lies inside that rectangle, so one
// set must be hidden while the other is in use. That is why the captions A:, B: and LR: have ids.
DialogTemplate svarRestrict()
{
    // Label 3310 also ends the Text and Matrix group. Without a control between 3304 and 3305 the
    // four radios would form one group, and choosing a pattern would clear the Matrix choice.
    return {"SVARrestrict",
            "Identifying Restrictions",
            {320, 210},
            {{label,
              -1,
              "Identifying Restrictions  (Ae = Bu where E[u'u] is identity matrix)",
              {6, 4, 314, 12}},
             {edit, 3301, "", {10, 40, 160, 200}},
             {edit, 3302, "", {166, 40, 314, 200}},
             {label, -1, "Specify by:", {10, 16, 60, 24}},
             {radio, 3303, "&Text", {64, 16, 110, 26}},
             {radio, 3304, "&Matrix", {114, 16, 160, 26}},
             {label, 3310, "Restriction Type", {10, 40, 160, 48}},
             {radio, 3305, "&Long-run pattern", {14, 50, 160, 60}},
             {radio, 3306, "&Short-run pattern", {14, 62, 160, 72}},
             {label, 3322, "A:", {14, 78, 30, 86}},
             {edit, 3307, "", {32, 76, 100, 88}},
             {label, 3323, "B:", {14, 92, 30, 100}},
             {edit, 3308, "", {32, 90, 100, 102}},
             {label, 3324, "LR:", {14, 106, 30, 114}},
             {edit, 3309, "", {32, 104, 100, 116}}}};
}

// The list order differs from the layout: the four starting value radios come in a row after the
// iteration controls, with ids 3316, 3314, 3317, 3318 from top to bottom. Edit 3321 shares the row
// of the first radio but follows the last one, so the group stays whole.
DialogTemplate svarOptim()
{
    return {"SVARoptim",
            "Optimization Control",
            {320, 210},
            {{label, -1, "Starting Values", {6, 4, 150, 12}},
             {check, 3311, "Normalize &Sign", {166, 4, 314, 14}},
             {label, -1, "Iteration Control", {166, 20, 314, 28}},
             {label, -1, "Max Iterations:", {170, 32, 230, 40}},
             {edit, 3313, "", {234, 30, 300, 42}},
             {label, -1, "Convergence:", {170, 46, 230, 54}},
             {edit, 3315, "", {234, 44, 300, 56}},
             {check, 3312, "&Trace Iterations", {170, 60, 300, 70}},
             {radio, 3316, "&Fixed", {10, 14, 100, 24}},
             {radio, 3314, "User S&pecified", {10, 26, 100, 36}},
             {radio, 3317, "Draw from &Uniform (0,1)", {10, 38, 150, 48}},
             {radio, 3318, "Draw from Standard &Normal", {10, 50, 150, 60}},
             {edit, 3321, "", {104, 14, 150, 26}},
             {label, -1, "Implicit Form Parameters:", {6, 80, 150, 88}},
             {label, -1, "&A Matrix Name:", {10, 92, 80, 100}},
             {edit, 3319, "", {84, 90, 150, 102}},
             {label, -1, "&B Matrix Name:", {10, 106, 80, 114}},
             {edit, 3320, "", {84, 104, 150, 116}}}};
}

// Reuses the trend radios and therefore their ids 3159 to 3163, as well as label id 3168, from the
// cointegration page. This does no harm as long as the two are separate dialogs, since controls
// are looked up through their dialog.
DialogTemplate cointExog()
{
    DialogTemplate form{"CointExog", "Cointegration Test Specification:", {300, 200}, {}};
    form.controls = {{label, 3168, "Deterministic trend assumption of test", {6, 4, 290, 12}},
                     {label, -1, "Assume no deterministic trend in data:", {10, 14, 250, 22}}};
    // With top 24 the five rows start at 24, 36, 48, 60 and 72, and the last ends at 82, which
    // leaves room for the sixth radio at 90.
    addTrendRadios(form, true, 24);
    // Has to be added directly after the five trend radios to join their group; a label in between
    // would let it be chosen together with one of them. Its id, 3150, lies outside their series,
    // so the rule 3158 + n does not hold for choice 6.
    form.controls.push_back(
        {radio, 3150, "&6)   Summarize all 5 sets of assumptions", {14, 90, 250, 100}});
    form.controls.push_back(
        {label, -1, "Allow for linear deterministic trend in data:", {254, 24, 298, 32}});
    form.controls.push_back(
        {label, -1, "Allow for quadratic deterministic trend in data:", {254, 72, 298, 80}});
    form.controls.push_back({label, -1, "Summary:", {254, 90, 298, 98}});
    form.controls.push_back({label, -1, "Exog variables", {6, 110, 140, 118}});
    form.controls.push_back({edit, 3151, "", {10, 120, 140, 132}});
    form.controls.push_back({label, -1, "Do not include C or Trend", {10, 134, 140, 142}});
    form.controls.push_back({label, -1, "Lag intervals", {150, 110, 290, 118}});
    form.controls.push_back({edit, 3152, "", {154, 120, 290, 132}});
    form.controls.push_back(
        {label, -1, "Lag spec for differenced endogenous", {154, 134, 290, 142}});
    form.controls.push_back({label,
                             -1,
                             "Critical values may not be valid with exogenous variables",
                             {6, 150, 290, 158}});
    return form;
}

} // namespace

// May be called repeatedly: the work hangs on a local static, so it is done on the first call and
// later calls pass straight through.
void registerVarDialogTemplates()
{
    // The language runs this initializer once, even with several threads calling. If it throws,
    // the static stays uninitialized and the next call registers from the start again.
    static const bool registered = [] {
        // The nine templates are temporaries in the braced list and live until the loop ends. A
        // new template function has to be added here to be registered.
        for (const DialogTemplate &form :
             {varVecSpecPage(), cointSpecPage(), varRestrictPage(), impRspImpulse(),
              impRspDisplay(), vDecomp(), svarRestrict(), svarOptim(), cointExog()})
            platform::registerDialogTemplate(form);
        return true;
    }();
    (void)registered;
}

// Tries three parents in order: the one passed in, the object's own window, then the application's
// frame.
platform::Window *dialogParent(platform::Window *parent, const nobject &owner)
{
    if (parent)
        return parent;
    // The cast gives null both for an object without a window and for a window that is not a
    // platform window, so both cases go on to the frame.
    if (auto *own = dynamic_cast<platform::Window *>(owner.window()))
        return own;
    return platform::shellWindows().frame;
}

// Returns the text in dialog case at its original length. The conversion writes to a plain
// character buffer, so the string is sized before the call and trimmed after it.
std::string dialogCaseText(const std::string &text)
{
    const vstring source{std::string_view(text)};
    // One character more than the text leaves room for a terminating zero: four characters get a
    // buffer of five. Empty text still gets a buffer of one.
    std::string buffer(text.size() + 1, '\0');
    source.copyInDialogCase(buffer.data());
    // Drops the extra character, which would otherwise count as part of the string and make
    // comparisons with the plain text fail.
    buffer.resize(text.size());
    return buffer;
}

// Does nothing when the dialog has no control of this id or the item is not a Control, so one
// routine can serve dialogs with different sets of controls. The caller gets no sign that nothing
// was set.
void setControlText(const platform::Dialog &dialog, int controlId, const std::string &text)
{
    if (auto *item = dynamic_cast<platform::Control *>(dialog.control(controlId)))
        item->setText(text);
}

// Needs just a window, so no cast is made as for setting text; an id the dialog lacks is ignored.
// Suited to controls that share one area, such as those of the identifying restrictions page.
void showControl(const platform::Dialog &dialog, int controlId, bool shown)
{
    if (platform::Window *item = dialog.control(controlId))
        item->Show(shown ? platform::ShowCommand::show : platform::ShowCommand::hide);
}

// Changes whether the control accepts input and leaves its visibility alone, so a control hidden
// earlier is not brought back by enabling it. An id the dialog lacks is ignored.
void enableControl(const platform::Dialog &dialog, int controlId, bool enabled)
{
    if (platform::Window *item = dialog.control(controlId))
        item->enableWindow(enabled);
}

} // namespace zolvin
