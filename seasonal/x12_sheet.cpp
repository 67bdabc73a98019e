// x12_sheet.cpp: the "X12 Options" sheet: the options moved to and from its record, the five
// pages and their enabling rules, and the outlier lists with their dates dialog.
#include "seasonal/x12_sheet.h"

#include "command/command_interpreter.h"
#include "core/app/file_dialog.h"
#include "core/app/shell_services.h"
#include "core/dates/basedate.h"
#include "core/dates/sample.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "platform/ui/busy.h"
#include "platform/ui/controls.h"
#include "platform/ui/property_sheet.h"
#include "platform/ui/resources.h"
#include "seasonal/outside_programs.h"
#include "seasonal/x12_options.h"
#include "series/series_services.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace zolvin {

using platform::Button;
using platform::ControlKind;
using platform::DropDownList;
using platform::ShowCommand;
using platform::Transfer;
using platform::Window;

namespace {

// Moves the X12 options between their stored form and a flat record that the sheet's pages edit.
// X12Options::toTransfer fills the record, runX12OptionsSheet shows the pages over it, and
// fromTransfer turns it back into codes and regressor words. Radio buttons, check boxes and edit
// fields pass through each page's exchange; the drop-down lists and the outlier lists write to the
// record as soon as the user acts. Outliers travel as text such as ao1990.05, which
// x12OutlierEntry builds, parseX12Outlier takes apart and checkX12OutlierDates holds to the run
// sample.
std::string sheetDialogCase(const std::string &text)
{
    const vstring source{std::string_view(text)};
    std::string buffer(text.size() + 1, '\0');
    source.copyInDialogCase(buffer.data());
    buffer.resize(text.size());
    return buffer;
}

// The cast to unsigned char is needed because tolower is undefined for a negative char.
std::string sheetLower(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Pads 5 to 05. Outlier entries depend on the fixed width, since parseX12Outlier reads years and
// periods by their position in the text.
std::string sheetTwoDigits(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

// Callers pass the result of a dynamic_cast, so a control that is absent or of another kind
// arrives as null and is skipped. The list is emptied first, which makes refilling possible; -1 is
// passed as the selection for an empty list.
void fillSheetList(DropDownList *list, const std::vector<std::string> &items, int selected)
{
    if (!list)
        return;
    list->clear();
    for (const std::string &item : items)
        list->addItem(item);
    (void)list->select(selected);
}

// Both ends are included, and from above to gives an empty list. Item i stands for from + i; the
// record stores such positions, not the numbers shown, so a changed starting number must also be
// changed where positions are turned into words.
std::vector<std::string> numberItems(int from, int to)
{
    std::vector<std::string> items;
    for (int n = from; n <= to; ++n)
        items.push_back(std::to_string(n));
    return items;
}

void enableSheetControl(const platform::Dialog &dialog, int id, bool enabled)
{
    if (Window *item = dialog.control(id))
        item->enableWindow(enabled);
}

// Takes a group of controls that appear and disappear together; an id without a control is passed
// over.
void showSheetControls(const platform::Dialog &dialog, std::initializer_list<int> ids, bool shown)
{
    for (int id : ids)
        if (Window *item = dialog.control(id))
            item->Show(shown ? ShowCommand::show : ShowCommand::hide);
}

bool sheetChecked(const platform::Dialog &dialog, int id)
{
    return platform::isControlChecked(dialog, id);
}

// The list's selection stored in the field when the user changes it.
void keepSheetSelection(const platform::Dialog &dialog, int id, int &field)
{
    // A list with nothing selected reports a negative position. The field then keeps its old
    // value, so it can go on being used as an index.
    if (const auto *list = dynamic_cast<DropDownList *>(dialog.control(id));
        list && list->selected() >= 0)
        field = list->selected();
}

// The position in this table is the stored code: it goes to the record and to
// X12Options::seasonalFilter unchanged. Reordering the texts would change the meaning of saved
// choices.
const char *const seasonalFilters[] = {
    "Auto (X12 default)", "S3 X 1", "S3 X 3", "S3 X 5", "S3 X 9", "S3 X 15", "Stable",
    "X11 default"};

// ---- Templates ---------------------------------------------------------------------------

platform::DialogTemplate x11PageTemplate()
{
    // The name ties the template to its page: X12X11OptPage passes the same string to its base,
    // and registerX12SheetTemplates uses it to see whether the templates are already there.
    return {
        "X12OptX11",
        "Seasonal Adjustment",
        {300, 200},
        {{ControlKind::staticText, -1, "Adjustment method", {6, 4, 140, 14}},
         {ControlKind::radio, x12Multiplicative, "&Multiplicative", {10, 16, 140, 26}},
         {ControlKind::radio, x12Additive, "&Additive", {10, 28, 140, 38}},
         {ControlKind::radio, x12PseudoAdditive, "&Pseudo-additive", {10, 40, 140, 50}},
         {ControlKind::radio, x12LogAdditive, "&Log-additive", {10, 52, 140, 62}},
         {ControlKind::staticText, -1, "Seasonal filter", {150, 4, 290, 14}},
         {ControlKind::dropDownList, x12SeasonalFilter, "", {154, 16, 290, 90}},
         {ControlKind::staticText, -1, "Component series to save", {6, 68, 290, 78}},
         {ControlKind::staticText, -1, "&Base name:", {10, 80, 60, 90}},
         {ControlKind::edit, x12BaseName, "", {64, 78, 160, 90}},
         {ControlKind::check, x12SaveD10, "Final &seasonal factors ( _SF)", {10, 94, 290, 104}},
         {ControlKind::check,
          x12SaveD11,
          "Final seasonally &adjusted series ( _SA)",
          {10, 106, 290, 116}},
         {ControlKind::check, x12SaveD12, "Final &trend-cycle ( _TC)", {10, 118, 290, 128}},
         {ControlKind::check, x12SaveD13, "Final &irregular component ( _IR)", {10, 130, 290, 140}},
         {ControlKind::check,
          x12SaveD16,
          "&Combined seasonal/trading day factors ( _D16)",
          {10, 142, 290, 152}},
         {ControlKind::check,
          x12SaveD18,
          "Combined &holiday/trading day factors ( _D18)",
          {10, 154, 290, 164}},
         {ControlKind::staticText, -1, "Trend filter (Henderson)", {6, 168, 290, 178}},
         {ControlKind::radio, x12TrendAutomatic, "&Auto (X12 default)", {10, 180, 100, 190}},
         {ControlKind::radio, x12TrendFixed, "&Fixed", {104, 180, 150, 190}},
         {ControlKind::edit, x12TrendLength, "", {154, 178, 184, 190}},
         {ControlKind::staticText, -1, "term moving-average", {188, 180, 290, 190}}}};
}

// The in-line controls and the model file controls lie over each other from y = 70 down. This
// works only because the page's layout() shows at most one of the two groups.
platform::DialogTemplate arimaPageTemplate()
{
    return {"X12OptRegARIMA",
            "ARIMA Options",
            {300, 200},
            {{ControlKind::staticText, -1, "Data transformation", {6, 4, 140, 14}},
             {ControlKind::radio, x12TransformNone, "&None", {10, 16, 140, 26}},
             {ControlKind::radio, x12Logistic, "&Logistic", {10, 28, 140, 38}},
             {ControlKind::radio, x12AutoTransform, "A&uto (log or none)", {10, 40, 140, 50}},
             {ControlKind::radio, x12Power, "&Box-Cox power:", {10, 52, 90, 62}},
             {ControlKind::edit, x12PowerText, "", {94, 50, 124, 62}},
             {ControlKind::staticText, -1, "(0 for log)", {128, 52, 180, 62}},
             {ControlKind::staticText, -1, "ARIMA spec", {150, 4, 290, 14}},
             {ControlKind::radio, x12NoArima, "&No ARIMA", {154, 16, 290, 26}},
             {ControlKind::radio, x12InLine, "&Specify in-line", {154, 28, 290, 38}},
             {ControlKind::radio, x12FromFile, "Select from &file", {154, 40, 290, 50}},
             {ControlKind::staticText, x12InLineGroup, "&In-line Specification", {6, 70, 290, 80}},
             {ControlKind::edit, x12ArimaModel, "", {10, 82, 290, 94}},
             {ControlKind::staticText, x12FileGroup, "Model file", {6, 70, 290, 80}},
             {ControlKind::staticText, x12FileLabel, "File:", {10, 84, 30, 94}},
             {ControlKind::edit, x12ModelFile, "", {34, 82, 240, 94}},
             {ControlKind::pushButton, x12Browse, "Browse...", {244, 82, 290, 94}},
             {ControlKind::check,
              x12OutOfSample,
              "Select by &out-of-sample fit (default in-sample)",
              {10, 98, 290, 108}},
             {ControlKind::check,
              x12Best,
              "Select &best  (default is first acceptable)",
              {10, 110, 290, 120}},
             {ControlKind::staticText, -1, "Regressors", {6, 126, 290, 136}},
             {ControlKind::check, x12Constant, "&Constant", {10, 138, 140, 148}},
             {ControlKind::check, x12SeasonalDummies, "Seasonal &dummies", {150, 138, 290, 148}},
             {ControlKind::staticText, -1, "ARIMA estimation sample", {6, 154, 290, 164}},
             {ControlKind::edit, x12EstimationSample, "", {10, 166, 290, 178}},
             {ControlKind::staticText, -1, "(subsample of workfile sample)", {10, 180, 290, 190}}}};
}

platform::DialogTemplate tradePageTemplate()
{
    return {"X12OptTrade",
            "Trading Day/Holiday",
            {300, 200},
            {{ControlKind::staticText, -1, "Adjustment option", {6, 4, 140, 14}},
             {ControlKind::radio, x12PlacementNone, "&None", {10, 16, 140, 26}},
             {ControlKind::radio, x12PlacementX11, "Adjust in &X11 step", {10, 28, 140, 38}},
             {ControlKind::radio, x12PlacementArima, "Adjust in &ARIMA step", {10, 40, 140, 50}},
             {ControlKind::check,
              x12OnlyIfSignificant,
              "Apply only if significant (AIC)",
              {150, 16, 290, 26}},
             {ControlKind::staticText, -1, "Trading day effects", {6, 56, 290, 66}},
             {ControlKind::radio, x12NoTradingDay, "No trading day effects", {10, 68, 290, 78}},
             {ControlKind::radio,
              x12DayOfWeek,
              "Flow &day-of-week/leap year effects",
              {10, 80, 290, 90}},
             {ControlKind::radio,
              x12WeekdayWeekend,
              "Flow &weekday-weekend/leap year effects",
              {10, 92, 290, 102}},
             {ControlKind::radio, x12Stock, "&Stock day-of-week:", {10, 104, 120, 114}},
             {ControlKind::dropDownList, x12StockDay, "", {124, 102, 170, 180}},
             {ControlKind::staticText, -1, "Holiday effects (window)", {6, 120, 290, 130}},
             {ControlKind::check, x12Easter, "Easter", {10, 132, 140, 142}},
             {ControlKind::check, x12Labor, "Labor day", {10, 144, 140, 154}},
             {ControlKind::check, x12Thanksgiving, "Thanksgiving", {10, 156, 140, 166}},
             {ControlKind::check, x12ScEaster, "Statistics Canada Easter", {10, 168, 140, 178}},
             {ControlKind::dropDownList, x12EasterWindow, "", {150, 130, 190, 200}},
             {ControlKind::dropDownList, x12LaborWindow, "", {150, 142, 190, 200}},
             {ControlKind::dropDownList, x12ThanksgivingWindow, "", {150, 154, 190, 200}},
             {ControlKind::dropDownList, x12ScEasterWindow, "", {150, 166, 190, 200}}}};
}

// The two lists have the same three buttons each. The page serves both with one set of methods and
// a flag that tells the X11 list from the ARIMA list.
platform::DialogTemplate outlierPageTemplate()
{
    return {"X12OptOutlier",
            "Outliers",
            {300, 200},
            {{ControlKind::staticText, -1, "Additive Outliers in X11 step", {6, 4, 140, 14}},
             {ControlKind::listBox, x12X11Outliers, "", {10, 16, 140, 150}},
             {ControlKind::pushButton, x12X11Add, "&Add", {10, 160, 50, 174}},
             {ControlKind::pushButton, x12X11Edit, "&Edit", {54, 160, 94, 174}},
             {ControlKind::pushButton, x12X11Remove, "&Remove", {98, 160, 140, 174}},
             {ControlKind::staticText, -1, "Outliers in ARIMA step", {150, 4, 290, 14}},
             {ControlKind::listBox, x12ArimaOutliers, "", {154, 16, 290, 150}},
             {ControlKind::pushButton, x12ArimaAdd, "A&dd", {154, 160, 194, 174}},
             {ControlKind::pushButton, x12ArimaEdit, "Ed&it", {198, 160, 238, 174}},
             {ControlKind::pushButton, x12ArimaRemove, "Re&move", {242, 160, 290, 174}}}};
}

platform::DialogTemplate diagnosticsPageTemplate()
{
    return {
        "X12OptDiag",
        "Diagnostics",
        {300, 200},
        {{ControlKind::staticText, -1, "Stability analysis", {6, 4, 140, 14}},
         {ControlKind::radio, x12NoStability, "&None", {10, 16, 140, 26}},
         {ControlKind::radio, x12SlidingSpans, "&Sliding spans", {10, 28, 140, 38}},
         {ControlKind::radio, x12History, "&Historical revisions", {10, 40, 140, 50}},
         {ControlKind::staticText, -1, "Other diagnostics", {150, 4, 290, 14}},
         {ControlKind::check, x12ResidualDiagnostics, "&Residual diagnostics", {154, 16, 290, 26}},
         {ControlKind::check, x12OutlierDetection, "&Outlier detection", {154, 28, 290, 38}},
         {ControlKind::check, x12SpectralPlots, "S&pectral plots", {154, 40, 290, 50}}}};
}

// The second pair of lists and their labels are used for a ramp only. Button 1 is the answer
// X12OutlierOptPage::editOutlier accepts; any other answer drops the choice.
platform::DialogTemplate outlierDateTemplate()
{
    return {"X12OptOutlierDate",
            "Outlier Dates",
            {252, 120},
            {{ControlKind::radio, x12DateAdditive, "&Additive Outlier", {6, 4, 126, 14}},
             {ControlKind::radio, x12DateLevelShift, "&Level Shift", {6, 16, 126, 26}},
             {ControlKind::radio, x12DateTemporary, "&Temporary Level Change", {6, 28, 126, 38}},
             {ControlKind::radio, x12DateRamp, "&Ramp Effect", {6, 40, 126, 50}},
             {ControlKind::staticText, x12DateFirstYearLabel, "Year", {132, 4, 182, 14}},
             {ControlKind::dropDownList, x12DateFirstYear, "", {132, 16, 182, 100}},
             {ControlKind::staticText, x12DateFirstPeriodLabel, "Month", {188, 4, 246, 14}},
             {ControlKind::dropDownList, x12DateFirstPeriod, "", {188, 16, 246, 100}},
             {ControlKind::staticText, x12DateSecondYearLabel, "End Year", {132, 34, 182, 44}},
             {ControlKind::dropDownList, x12DateSecondYear, "", {132, 46, 182, 120}},
             {ControlKind::staticText, x12DateSecondPeriodLabel, "Month", {188, 34, 246, 44}},
             {ControlKind::dropDownList, x12DateSecondPeriod, "", {188, 46, 246, 120}},
             {ControlKind::defaultButton, 1, "OK", {66, 96, 116, 112}},
             {ControlKind::pushButton, 2, "Cancel", {136, 96, 186, 112}}}};
}

// ---- Pages -------------------------------------------------------------------------------

class X12X11OptPage final : public platform::PropertyPage {
public:
    explicit X12X11OptPage(X12SheetTransfer &record)
        : PropertyPage("X12OptX11", "Seasonal Adjustment"), record_(record)
    {
        // The length can be typed only while the fixed filter is chosen. SetupWindow sets the same
        // state for the opening, when no button has been pressed yet.
        addCommand(x12TrendAutomatic, [this] { enableSheetControl(*this, x12TrendLength, false); });
        addCommand(x12TrendFixed, [this] { enableSheetControl(*this, x12TrendLength, true); });
        // The filter list is absent from exchange, so this command is the only way its selection
        // reaches the record.
        addCommand(x12SeasonalFilter, [this] {
            keepSheetSelection(*this, x12SeasonalFilter, record_.seasonalFilterIndex);
        });
    }
    bool followsControls() const override { return true; }

protected:
    void exchange(Transfer &t) override
    {
        t.editWhole(x12BaseName, record_.baseName, 19);
        t.radio(x12Multiplicative, record_.multiplicative);
        t.radio(x12Additive, record_.additive);
        t.radio(x12PseudoAdditive, record_.pseudoAdditive);
        t.radio(x12LogAdditive, record_.logAdditive);
        t.check(x12SaveD10, record_.saveD10);
        t.check(x12SaveD11, record_.saveD11);
        t.check(x12SaveD12, record_.saveD12);
        t.check(x12SaveD13, record_.saveD13);
        t.check(x12SaveD16, record_.saveD16);
        t.check(x12SaveD18, record_.saveD18);
        t.radio(x12TrendAutomatic, record_.trendAutomatic);
        t.radio(x12TrendFixed, record_.trendFixed);
        t.editWhole(x12TrendLength, record_.trendLength, 15);
    }
    bool SetupWindow() override
    {
        if (!PropertyPage::SetupWindow())
            return false;
        // The state is read from the radio button itself, so the base set-up has to come before
        // it.
        enableSheetControl(*this, x12TrendLength, sheetChecked(*this, x12TrendFixed));
        fillSheetList(
            dynamic_cast<DropDownList *>(control(x12SeasonalFilter)),
            std::vector<std::string>(std::begin(seasonalFilters), std::end(seasonalFilters)),
            record_.seasonalFilterIndex);
        return true;
    }

private:
    X12SheetTransfer &record_;
};

class X12regARIMAOptPage final : public platform::PropertyPage {
public:
    explicit X12regARIMAOptPage(X12SheetTransfer &record)
        : PropertyPage("X12OptRegARIMA", "ARIMA Options"), record_(record)
    {
        // Each of the three ARIMA choices changes which group of controls is visible, while the
        // transformation buttons below only open or close the power field.
        for (int id : {x12NoArima, x12InLine, x12FromFile})
            addCommand(id, [this] { layout(); });
        for (int id : {x12TransformNone, x12Logistic, x12AutoTransform})
            addCommand(id, [this] { enableSheetControl(*this, x12PowerText, false); });
        addCommand(x12Power, [this] { enableSheetControl(*this, x12PowerText, true); });
        addCommand(x12Browse, [this] { browse(); });
    }
    bool followsControls() const override { return true; }

protected:
    void exchange(Transfer &t) override
    {
        t.editWhole(x12ArimaModel, record_.arimaModel, 255);
        t.editWhole(x12EstimationSample, record_.estimationSample, 127);
        t.check(x12Constant, record_.constant);
        t.check(x12SeasonalDummies, record_.seasonalDummies);
        t.editWhole(x12ModelFile, record_.modelFile, 255);
        t.radio(x12NoArima, record_.noArima);
        t.radio(x12InLine, record_.inLine);
        t.radio(x12FromFile, record_.fromFile);
        t.check(x12OutOfSample, record_.outOfSample);
        t.check(x12Best, record_.best);
        t.radio(x12TransformNone, record_.transformNone);
        t.radio(x12Logistic, record_.logistic);
        t.radio(x12AutoTransform, record_.autoTransform);
        t.radio(x12Power, record_.power);
        t.editWhole(x12PowerText, record_.powerText, 15);
    }
    bool SetupWindow() override
    {
        if (!PropertyPage::SetupWindow())
            return false;
        // The radio buttons must have their values from the base set-up by now, as layout() and
        // the power field's state are both taken from them.
        layout();
        enableSheetControl(*this, x12PowerText, sheetChecked(*this, x12Power));
        return true;
    }

private:
    // Shows the controls of the chosen ARIMA source. The groups share the same area, so the other
    // one has to be hidden; with no ARIMA model both are. The hidden fields keep their text, and
    // returning to a choice brings it back.
    void layout()
    {
        const bool inLine = sheetChecked(*this, x12InLine);
        const bool fromFile = sheetChecked(*this, x12FromFile);
        showSheetControls(*this, {x12InLineGroup, x12ArimaModel}, inLine);
        showSheetControls(
            *this, {x12FileGroup, x12FileLabel, x12ModelFile, x12Browse, x12OutOfSample, x12Best},
            fromFile);
    }
    void browse()
    {
        // The dialog starts from what is in the field now, which may be newer than the record; the
        // record is used only if the field cannot be reached.
        auto *field = dynamic_cast<platform::Edit *>(control(x12ModelFile));
        const vstring start(field ? field->text().c_str() : record_.modelFile.c_str());
        const vstring chosen = chooseFileName(809, true, &start, this, false);
        // An empty name means nothing was chosen, and both the field and the record stay as they
        // are.
        if (chosen.isEmpty())
            return;
        // Record and field are both set. If only the record were changed, the next exchange from
        // the controls would write the field's old text over it.
        record_.modelFile = sheetDialogCase(chosen.toStdString());
        if (field)
            field->setFieldText(record_.modelFile);
    }

    X12SheetTransfer &record_;
};

class X12TradeHolidayOptPage final : public platform::PropertyPage {
public:
    explicit X12TradeHolidayOptPage(X12SheetTransfer &record)
        : PropertyPage("X12OptTrade", "Trading Day/Holiday"), record_(record)
    {
        // These are the buttons whose state update() reads or that belong to its radio groups, so
        // the enabling is worked out again after every one of them.
        for (int id :
             {x12PlacementNone, x12PlacementX11, x12PlacementArima, x12NoTradingDay, x12DayOfWeek,
              x12WeekdayWeekend, x12Stock, x12Easter, x12Labor, x12Thanksgiving, x12ScEaster})
            addCommand(id, [this] { update(); });
        // The five lists store their positions directly in the record, since exchange carries only
        // the radio buttons and check boxes.
        addCommand(x12StockDay,
                   [this] { keepSheetSelection(*this, x12StockDay, record_.stockDayIndex); });
        addCommand(x12EasterWindow,
                   [this] { keepSheetSelection(*this, x12EasterWindow, record_.easterIndex); });
        addCommand(x12LaborWindow,
                   [this] { keepSheetSelection(*this, x12LaborWindow, record_.laborIndex); });
        addCommand(x12ThanksgivingWindow, [this] {
            keepSheetSelection(*this, x12ThanksgivingWindow, record_.thanksgivingIndex);
        });
        addCommand(x12ScEasterWindow,
                   [this] { keepSheetSelection(*this, x12ScEasterWindow, record_.scEasterIndex); });
    }
    bool followsControls() const override { return true; }

protected:
    void exchange(Transfer &t) override
    {
        t.radio(x12PlacementNone, record_.placementNone);
        t.radio(x12PlacementX11, record_.placementX11);
        t.radio(x12PlacementArima, record_.placementArima);
        t.check(x12OnlyIfSignificant, record_.onlyIfSignificant);
        t.radio(x12NoTradingDay, record_.noTradingDay);
        t.radio(x12DayOfWeek, record_.dayOfWeek);
        t.radio(x12WeekdayWeekend, record_.weekdayWeekend);
        t.radio(x12Stock, record_.stock);
        t.check(x12Easter, record_.easter);
        t.check(x12Labor, record_.labor);
        t.check(x12Thanksgiving, record_.thanksgiving);
        t.check(x12ScEaster, record_.scEaster);
    }
    bool SetupWindow() override
    {
        if (!PropertyPage::SetupWindow())
            return false;
        // The items start at 1, so position 0 is day 1 and position 30 is day 31. The Easter,
        // Labor day and Statistics Canada Easter windows follow the same rule, and fromTransfer
        // adds the 1 back.
        fillSheetList(dynamic_cast<DropDownList *>(control(x12StockDay)), numberItems(1, 31),
                      record_.stockDayIndex);
        fillSheetList(dynamic_cast<DropDownList *>(control(x12EasterWindow)), numberItems(1, 25),
                      record_.easterIndex);
        fillSheetList(dynamic_cast<DropDownList *>(control(x12LaborWindow)), numberItems(1, 25),
                      record_.laborIndex);
        // This window may be negative: the 26 items run from -8 to 17, so position 8 is 0 and
        // position 9 is 1. fromTransfer subtracts 8 to get the number again.
        fillSheetList(dynamic_cast<DropDownList *>(control(x12ThanksgivingWindow)),
                      numberItems(-8, 17), record_.thanksgivingIndex);
        fillSheetList(dynamic_cast<DropDownList *>(control(x12ScEasterWindow)), numberItems(1, 24),
                      record_.scEasterIndex);
        // Has to follow the base set-up, because it reads the placement and the ticked boxes from
        // the controls.
        update();
        return true;
    }

private:
    // Works out the enabling from the controls as they stand, not from the record. Everything
    // depends on a placement other than none; stock trading days, Labor day and Thanksgiving also
    // need monthly data; and a window list needs its own box ticked. Controls are disabled but not
    // unticked, so the choices return when a placement is chosen again.
    void update()
    {
        const bool on = !sheetChecked(*this, x12PlacementNone);
        // toTransfer reduces the frequency to 4 or 12, so this is false only for quarterly data.
        const bool monthly = record_.periods == 12;
        enableSheetControl(*this, x12OnlyIfSignificant, on);
        for (int id : {x12NoTradingDay, x12DayOfWeek, x12WeekdayWeekend, x12Easter, x12ScEaster})
            enableSheetControl(*this, id, on);
        enableSheetControl(*this, x12Stock, on && monthly);
        enableSheetControl(*this, x12StockDay, on && monthly && sheetChecked(*this, x12Stock));
        enableSheetControl(*this, x12Labor, on && monthly);
        enableSheetControl(*this, x12Thanksgiving, on && monthly);
        enableSheetControl(*this, x12EasterWindow, on && sheetChecked(*this, x12Easter));
        enableSheetControl(*this, x12ScEasterWindow, on && sheetChecked(*this, x12ScEaster));
        enableSheetControl(*this, x12LaborWindow, on && monthly && sheetChecked(*this, x12Labor));
        enableSheetControl(*this, x12ThanksgivingWindow,
                           on && monthly && sheetChecked(*this, x12Thanksgiving));
    }

    X12SheetTransfer &record_;
};

// Edits the two outlier lists of the record. There is no exchange here: adding, editing and
// removing change the record at once, and refill then brings the visible list into line with it.
// The stored selection has to stay a valid index while its list has entries, because edit and
// remove use it without a check.
class X12OutlierOptPage final : public platform::PropertyPage {
public:
    explicit X12OutlierOptPage(X12SheetTransfer &record)
        : PropertyPage("X12OptOutlier", "Outliers"), record_(record)
    {
        // Keeps the position the edit and remove buttons act on. A cleared selection is not
        // stored, so the last valid one goes on counting.
        addCommand(x12X11Outliers,
                   [this] { keepSheetSelection(*this, x12X11Outliers, record_.x11Selection); });
        addCommand(x12ArimaOutliers,
                   [this] { keepSheetSelection(*this, x12ArimaOutliers, record_.arimaSelection); });
        addCommand(x12X11Add, [this] { add(true); });
        addCommand(x12ArimaAdd, [this] { add(false); });
        addCommand(x12X11Edit, [this] { edit(true); });
        addCommand(x12ArimaEdit, [this] { edit(false); });
        addCommand(x12X11Remove, [this] { remove(true); });
        addCommand(x12ArimaRemove, [this] { remove(false); });
    }
    bool followsControls() const override { return true; }

protected:
    bool SetupWindow() override
    {
        if (!PropertyPage::SetupWindow())
            return false;
        // Besides filling the lists, this brings both stored selections into range before a button
        // can use them.
        refill(true);
        refill(false);
        return true;
    }

private:
    // Returns the record's own list, so changes made through it need no copying back.
    std::vector<std::string> &list(bool x11)
    {
        return x11 ? record_.x11Outliers : record_.arimaOutliers;
    }
    int &selection(bool x11) { return x11 ? record_.x11Selection : record_.arimaSelection; }
    // Puts a selection that is out of range back to the first entry, as happens after the last
    // entry is removed: with three entries and selection 2, two remain and the selection becomes
    // 0. For an empty list the control gets -1 while the stored selection is 0, ready for the
    // first entry added.
    void refill(bool x11)
    {
        int &index = selection(x11);
        if (index < 0 || index >= static_cast<int>(list(x11).size()))
            index = 0;
        fillSheetList(
            dynamic_cast<DropDownList *>(control(x11 ? x12X11Outliers : x12ArimaOutliers)),
            list(x11), list(x11).empty() ? -1 : index);
    }
    // Starts from an additive outlier, the type both lists allow, in the starting period of the
    // run sample: for a sample from 1990:03 the period position is 2.
    void add(bool x11)
    {
        OutlierDateChoice choice;
        choice.additive = 1;
        choice.firstPeriodIndex = choice.secondPeriodIndex = record_.firstPeriod - 1;
        editOutlier(x11, choice, false);
    }
    void edit(bool x11)
    {
        if (list(x11).empty())
            return;
        OutlierDateChoice choice;
        // The text is the only form in which an entry is stored, so the dialog's choice has to be
        // read back from it. An entry of unknown type shows the error and is left as it is.
        if (!parseX12Outlier(list(x11)[selection(x11)], record_, choice)) {
            showPendingError();
            return;
        }
        // Passing true makes the result take the place of the selected entry.
        editOutlier(x11, choice, true);
    }
    void remove(bool x11)
    {
        if (list(x11).empty())
            return;
        // A reference into the list, valid only until the erase below; the question takes its copy
        // of the text before that.
        const std::string &entry = list(x11)[selection(x11)];
        const std::string question = "Remove " + entry + " from outlier list?";
        // Only the answer 6 removes the entry.
        if (showQuestionDialogOver(this, "YNQuestion", vstring(question.c_str()), 0) != 6)
            return;
        list(x11).erase(list(x11).begin() + selection(x11));
        // Has to follow the erase: removing the last entry leaves the selection one past the end,
        // and refill corrects it.
        refill(x11);
    }
    // Shared by add and edit. The choice belongs to the caller and is passed to each new dialog,
    // so after an error the user finds the refused dates again and can correct them. The list is
    // changed only after the check has passed.
    void editOutlier(bool x11, OutlierDateChoice &choice, bool replace)
    {
        // Asked again until the dates lie in the run sample or the dialog is cancelled.
        for (;;) {
            // The dialog is a new object on each turn and is gone before the error is shown; only
            // the choice lives on.
            const int answer = executeDialog([&] {
                X12OutlierDateDialog dialog(this, choice, record_, x11);
                return dialog.Execute();
            });
            if (answer != 1)
                return;
            const int error = checkX12OutlierDates(choice, record_);
            if (error == 0)
                break;
            setErrorCode(error);
            showPendingError();
        }
        const std::string entry = x12OutlierEntry(choice, record_);
        std::vector<std::string> &entries = list(x11);
        // An entry is kept once. This also covers an edit that changed nothing, and an edit that
        // would equal another entry leaves the old text in place. Comparing text is enough because
        // x12OutlierEntry writes a given date in one way only.
        if (std::find(entries.begin(), entries.end(), entry) != entries.end())
            return;
        // An edited entry keeps its place in the list, and a new one goes to the end.
        if (replace)
            entries[selection(x11)] = entry;
        else
            entries.push_back(entry);
        refill(x11);
    }

    X12SheetTransfer &record_;
};

// Needs no set-up or commands of its own: no control here depends on another, so exchange does all
// the work.
class X12DiagnosticsOptPage final : public platform::PropertyPage {
public:
    explicit X12DiagnosticsOptPage(X12SheetTransfer &record)
        : PropertyPage("X12OptDiag", "Diagnostics"), record_(record)
    {
    }

protected:
    void exchange(Transfer &t) override
    {
        t.radio(x12NoStability, record_.noStability);
        t.radio(x12SlidingSpans, record_.slidingSpans);
        t.radio(x12History, record_.history);
        t.check(x12ResidualDiagnostics, record_.residualDiagnostics);
        t.check(x12OutlierDetection, record_.outlierDetection);
        t.check(x12SpectralPlots, record_.spectralPlots);
    }

private:
    X12SheetTransfer &record_;
};

// The year and period (from 1) of an observation of the sample.
void sheetYearAndPeriod(const sample &smpl, int obs, int &year, int &period)
{
    // A copy is made because the sample is const; only its dating is needed to turn an observation
    // into a date.
    basedate dates = smpl;
    const std::int32_t *date = dates.obsToDate(obs);
    year = date[0];
    // With fewer than two periods in a year there is no period part to read, and 1 stands in for
    // it.
    period = dates.periods < 2 ? 1 : date[1];
}

} // namespace

// ---- Outlier entries ---------------------------------------------------------------------

std::string x12OutlierEntry(const OutlierDateChoice &choice, const X12SheetTransfer &sample)
{
    // Turns positions into a date: with a first year of 1985, year position 5 and period position
    // 4 give 1990.05. Quarters are written the same way, the second being .02.
    const auto date = [&](int yearIndex, int periodIndex) {
        return std::to_string(sample.firstYear + yearIndex) + "." + sheetTwoDigits(periodIndex + 1);
    };
    // The flags are tried in order and a ramp is what is left, so a choice with no flag set is
    // written as rp.
    std::string text = choice.additive     ? "ao"
                       : choice.levelShift ? "ls"
                       : choice.temporary  ? "tc"
                                           : "rp";
    text += date(choice.firstYearIndex, choice.firstPeriodIndex);
    // Only a ramp has a second date, as in rp1990.05-1991.03. For the other types the second
    // positions are ignored, so whatever the hidden lists hold does no harm.
    if (!choice.additive && !choice.levelShift && !choice.temporary)
        text += "-" + date(choice.secondYearIndex, choice.secondPeriodIndex);
    return text;
}

// The reverse of x12OutlierEntry. It relies on the fixed layout: type in characters 0 and 1, year
// from 2, period from 7, and for a ramp the second year from 10. The type may be in capitals.
// Dates are not checked here: one before the sample gives a negative year position, which
// checkX12OutlierDates refuses.
bool parseX12Outlier(const std::string &entry, const X12SheetTransfer &sample,
                     OutlierDateChoice &choice)
{
    choice = OutlierDateChoice{};
    const std::string type = sheetLower(entry.substr(0, 2));
    if (type == "ao")
        choice.additive = 1;
    else if (type == "ls")
        choice.levelShift = 1;
    else if (type == "tc")
        choice.temporary = 1;
    else if (type == "rp")
        choice.ramp = 1;
    // The choice has already been cleared at this point, so after a false return the caller must
    // not use it; the error is left pending for the caller to show.
    if (type != "ao" && type != "ls" && type != "tc" && type != "rp") {
        setErrorWithText(errInternal, vstring("unknown X12 outlier type"), vstring());
        return false;
    }
    // Yields 0 for a position past the end and for text that is not a number, so a short entry
    // does not throw. For the entry ao alone the date comes to year 0, period 0, which lies before
    // any sample.
    const auto number = [&](std::size_t from, std::size_t count) {
        return from < entry.size() ? std::atoi(entry.substr(from, count).c_str()) : 0;
    };
    const std::size_t n = entry.size();
    choice.firstYearIndex = number(2, 4) - sample.firstYear;
    // For rp1990.05-1991.03 the first period is read at 7, the second year at 10 and the second
    // period from the last two characters, 15 and 16. Periods count from 1 in the text and from 0
    // in the choice, hence the - 1.
    if (choice.ramp) {
        choice.firstPeriodIndex = number(7, 2) - 1;
        choice.secondYearIndex = number(10, 4) - sample.firstYear;
        choice.secondPeriodIndex = (n >= 2 ? number(n - 2, 2) : 0) - 1;
    } else {
        // In a single date the period is the last two characters: ao1990.05 gives 5 and so
        // position 4.
        choice.firstPeriodIndex = (n >= 2 ? number(n - 2, 2) : 0) - 1;
        // The second date follows the first, so that a user who changes the type to a ramp starts
        // from an end equal to its beginning.
        choice.secondYearIndex = choice.firstYearIndex;
        choice.secondPeriodIndex = choice.firstPeriodIndex;
    }
    return true;
}

// Returns 0 or an error code and leaves setting the error to the caller. Dates are compared as
// year * 100 + period, so May 1990 is 199005; the period never exceeds 12, which keeps the order
// right across years.
int checkX12OutlierDates(const OutlierDateChoice &choice, const X12SheetTransfer &sample)
{
    const auto key = [&](int yearIndex, int periodIndex) {
        return (sample.firstYear + yearIndex) * 100 + periodIndex + 1;
    };
    const int first = sample.firstYear * 100 + sample.firstPeriod;
    const int last = sample.lastYear * 100 + sample.lastPeriod;
    const int date = key(choice.firstYearIndex, choice.firstPeriodIndex);
    // A level shift has to come after the first observation, while the other types may fall on it:
    // in a sample from 1990:01, ls1990.01 is refused and ao1990.01 passes.
    const bool afterStart = choice.levelShift ? date > first : date >= first;
    if (!afterStart || date > last)
        return errX12OutlierOutsideSample;
    if (choice.ramp) {
        const int second = key(choice.secondYearIndex, choice.secondPeriodIndex);
        // The order of the two dates is tested first, so a ramp that runs backwards gets its own
        // message. An end equal to the beginning passes.
        if (second < date)
            return errX12RampDates;
        if (second < first || second > last)
            return errX12OutlierOutsideSample;
    }
    return 0;
}

// ---- The outlier dates dialog ------------------------------------------------------------

X12OutlierDateDialog::X12OutlierDateDialog(Window *parent, OutlierDateChoice &choice,
                                           const X12SheetTransfer &sample, bool x11List)
    : Dialog(parent, "X12OptOutlierDate"), choice_(choice), sample_(sample), x11List_(x11List)
{
    // The type decides whether a second date is asked for, so each of the four buttons lays the
    // dialog out again.
    for (int id : {x12DateAdditive, x12DateLevelShift, x12DateTemporary, x12DateRamp})
        addCommand(id, [this] { layout(); });
    // The four lists write straight into the caller's choice, since exchange below moves only the
    // type. After a cancel the choice may therefore have changed, and the caller has to ignore it.
    addCommand(x12DateFirstYear,
               [this] { keepSheetSelection(*this, x12DateFirstYear, choice_.firstYearIndex); });
    addCommand(x12DateSecondYear,
               [this] { keepSheetSelection(*this, x12DateSecondYear, choice_.secondYearIndex); });
    addCommand(x12DateFirstPeriod,
               [this] { keepSheetSelection(*this, x12DateFirstPeriod, choice_.firstPeriodIndex); });
    addCommand(x12DateSecondPeriod, [this] {
        keepSheetSelection(*this, x12DateSecondPeriod, choice_.secondPeriodIndex);
    });
}

void X12OutlierDateDialog::exchange(Transfer &t)
{
    t.radio(x12DateAdditive, choice_.additive);
    t.radio(x12DateLevelShift, choice_.levelShift);
    t.radio(x12DateTemporary, choice_.temporary);
    t.radio(x12DateRamp, choice_.ramp);
}

bool X12OutlierDateDialog::SetupWindow()
{
    if (!Dialog::SetupWindow())
        return false;
    // The years are those of the run sample, so position 0 is its first year, as x12OutlierEntry
    // and checkX12OutlierDates assume.
    const std::vector<std::string> years = numberItems(sample_.firstYear, sample_.lastYear);
    // All periods are offered even in the first and last year; a date outside the sample is caught
    // after the dialog closes.
    const std::vector<std::string> periods = numberItems(1, sample_.periods == 4 ? 4 : 12);
    fillSheetList(dynamic_cast<DropDownList *>(control(x12DateFirstYear)), years,
                  choice_.firstYearIndex);
    fillSheetList(dynamic_cast<DropDownList *>(control(x12DateSecondYear)), years,
                  choice_.secondYearIndex);
    fillSheetList(dynamic_cast<DropDownList *>(control(x12DateFirstPeriod)), periods,
                  choice_.firstPeriodIndex);
    fillSheetList(dynamic_cast<DropDownList *>(control(x12DateSecondPeriod)), periods,
                  choice_.secondPeriodIndex);
    // The X11 step takes additive outliers only, so the other three types are closed for that
    // list.
    if (x11List_)
        enableSheetControl(*this, x12DateLevelShift, false),
            enableSheetControl(*this, x12DateTemporary, false),
            enableSheetControl(*this, x12DateRamp, false);
    // The dialog shows and hides its second date itself: every control is shown first, so
    // that the screen shows all but the ones the layout hides.
    for (Window *child : children())
        child->Show(ShowCommand::show);
    // Comes last, because showing every control above has also shown the second date, which only a
    // ramp uses.
    layout();
    return true;
}

void X12OutlierDateDialog::layout()
{
    // Taken from the button and not from the choice, so the layout follows a click before the type
    // has been moved to the choice.
    const bool ramp = sheetChecked(*this, x12DateRamp);
    const char *periodName = sample_.periods == 4 ? "Quarter" : "Month";
    const auto label = [this](int id, const char *text) {
        if (auto *item = dynamic_cast<platform::Control *>(control(id)))
            item->setText(text);
    };
    label(x12DateFirstYearLabel, ramp ? "Begin Year" : "Year");
    label(x12DateFirstPeriodLabel, periodName);
    label(x12DateSecondYearLabel, "End Year");
    label(x12DateSecondPeriodLabel, periodName);
    // Labels and lists go together. Hiding the second date does not clear it, and x12OutlierEntry
    // leaves it out for the other types.
    showSheetControls(
        *this,
        {x12DateSecondYearLabel, x12DateSecondYear, x12DateSecondPeriodLabel, x12DateSecondPeriod},
        ramp);
}

// ---- The options and the record ----------------------------------------------------------

void X12Options::toTransfer(X12SheetTransfer &r)
{
    // The record is cleared first, so whatever is not set below, such as the years when there is
    // no run sample, keeps the record's own defaults.
    r = X12SheetTransfer{};
    r.baseName = sheetDialogCase(baseName.toStdString());
    r.saveD10 = isTableSaved(vstring("D10"));
    r.saveD11 = isTableSaved(vstring("D11"));
    r.saveD12 = isTableSaved(vstring("D12"));
    r.saveD13 = isTableSaved(vstring("D13"));
    r.saveD16 = isTableSaved(vstring("D16"));
    r.saveD18 = isTableSaved(vstring("D18"));
    // The stored mode becomes four flags, one for each radio button. fromTransfer reads them back
    // with 0 as the fallback.
    r.multiplicative = mode == 0;
    r.additive = mode == 1;
    r.pseudoAdditive = mode == 2;
    r.logAdditive = mode == 3;
    r.seasonalFilterIndex = seasonalFilter;
    if (runSample) {
        basedate dates = *runSample;
        // Anything but quarterly data is treated as monthly here, so the pages have only two cases
        // to tell apart.
        r.periods = dates.periods == 4 ? 4 : 12;
        sheetYearAndPeriod(*runSample, runSample->first(), r.firstYear, r.firstPeriod);
        sheetYearAndPeriod(*runSample, runSample->last(), r.lastYear, r.lastPeriod);
    }
    const bool quarterly = r.periods == 4;
    r.trendAutomatic = trendFilter == 0;
    r.trendFixed = trendFilter != 0;
    // The length field gets a usable number even while the filter is automatic, 5 for quarterly
    // and 13 for monthly data, so switching to the fixed filter does not start from 0.
    r.trendLength = trendFilter == 0 ? (quarterly ? "5" : "13") : std::to_string(trendFilter);
    char text[64];
    // Ten significant digits without trailing zeros: a power of 0.5 is shown as 0.5 and not as
    // 0.500000.
    std::snprintf(text, sizeof text, "%.10g", power);
    r.powerText = text;
    r.logistic = transform == 0;
    r.autoTransform = transform == 1;
    r.power = transform == 3;
    // No transformation is what remains when the other three do not apply, so exactly one button
    // of the group is set whatever the stored code is.
    r.transformNone = !r.logistic && !r.autoTransform && !r.power;
    r.slidingSpans = slidingSpans;
    // Both options can be on at once, but the sheet has one group of buttons for them. Sliding
    // spans win, and the history is then not shown as chosen.
    r.history = !slidingSpans && history;
    r.noStability = !slidingSpans && !history;
    r.residualDiagnostics = check;
    r.outlierDetection = outlier;
    r.spectralPlots = plotSpectra;
    // A model is offered even when none is stored; it goes into the options only if the in-line
    // choice is made, as fromTransfer clears the model otherwise.
    r.arimaModel = arimaModel.isEmpty() ? "(0 1 1)(0 1 1)" : arimaModel.toStdString();
    // The estimation sample is text written for one workfile, so it is shown again only if the
    // sheet was last used with the current one.
    workfile *wf = currentWorkfile();
    if (wf && wf == dialogWorkfile)
        r.estimationSample = modelSampleText.toStdString();
    // With no file chosen so far, the default model file in the programs' folder is proposed.
    r.modelFile = modelFile.isEmpty() ? joinPath(seasonalProgramFolder(), "X12A.MDL")
                                      : modelFile.toStdString();
    r.modelFile = sheetDialogCase(r.modelFile);
    r.best = best;
    r.outOfSample = outOfSample;
    r.inLine = arimaKind == 1;
    r.fromFile = arimaKind == 2;
    r.noArima = !r.inLine && !r.fromFile;
    r.placementX11 = calendarPlacement == 1;
    r.placementArima = calendarPlacement == 2;
    r.placementNone = !r.placementX11 && !r.placementArima;
    r.onlyIfSignificant = calendarAic;
    r.dayOfWeek = tradingDay == 1;
    r.weekdayWeekend = tradingDay == 2;
    r.stock = tradingDay == 3;
    r.noTradingDay = !r.dayOfWeek && !r.weekdayWeekend && !r.stock;
    // A stored position outside the list is not taken over, so the list opens at the record's
    // default. The same is done for each window below with its own upper end.
    if (stockDay >= 1 && stockDay <= 30)
        r.stockDayIndex = stockDay;
    r.easter = easter;
    r.labor = labor;
    r.thanksgiving = thanksgiving;
    r.scEaster = scEaster;
    if (easterWindow >= 0 && easterWindow <= 24)
        r.easterIndex = easterWindow;
    if (laborWindow >= 0 && laborWindow <= 24)
        r.laborIndex = laborWindow;
    // This list has 26 items, from -8 to 17, so its last position is 25.
    if (thanksgivingWindow >= 0 && thanksgivingWindow <= 25)
        r.thanksgivingIndex = thanksgivingWindow;
    if (scEasterWindow >= 0 && scEasterWindow <= 23)
        r.scEasterIndex = scEasterWindow;
    // The outliers' dates belong to the series and workfile they were chosen for.
    if (source != dialogSeries || wf != dialogWorkfile) {
        // The options' own lists are emptied, not just the record's, so the old entries cannot
        // come back later.
        x11Outliers.clear();
        arimaOutliers.clear();
    }
    for (const vstring &entry : x11Outliers)
        r.x11Outliers.push_back(entry.toStdString());
    for (const vstring &entry : arimaOutliers)
        r.arimaOutliers.push_back(entry.toStdString());
    // The page closes these effects for quarterly data, so they must not arrive switched on: the
    // user could not switch them off again. A stock trading day becomes none, because a radio
    // group needs one button set.
    if (quarterly) {
        r.labor = r.thanksgiving = 0;
        if (r.stock) {
            r.stock = 0;
            r.noTradingDay = 1;
        }
    }
}

// Rebuilds the options from the record. The table list and both regressor lists are made anew, so
// words put there by other means are dropped. The regression text is built in a fixed order:
// constant and seasonal dummies, then the calendar words, then the outliers, for example const td
// easter[8] ao1990.05.
void X12Options::fromTransfer(const X12SheetTransfer &r)
{
    saveTables = vstring();
    x11Regressors = vstring();
    regressors = vstring();
    baseName = vstring(r.baseName.c_str()).upperCased();
    std::string save;
    const std::pair<int, const char *> boxes[] = {{r.saveD10, "D10"}, {r.saveD11, "D11"},
                                                  {r.saveD12, "D12"}, {r.saveD13, "D13"},
                                                  {r.saveD16, "D16"}, {r.saveD18, "D18"}};
    for (const auto &[on, table] : boxes) {
        // isTableSaved looks in saveTables, so the list so far is stored before each test to keep
        // a table from being added twice. With D10 and D12 ticked the text becomes " D10 D12".
        saveTables = vstring(save.c_str());
        if (on && !isTableSaved(vstring(table)))
            save += std::string(" ") + table;
    }
    saveTables = vstring(save.c_str());
    mode = r.additive ? 1 : r.pseudoAdditive ? 2 : r.logAdditive ? 3 : 0;
    seasonalFilter = r.seasonalFilterIndex;
    SeriesExpressionHook &expressions = seriesExpressionHook();
    if (r.trendFixed)
        trendFilter =
            static_cast<int>(expressions.evaluateIntegerExpression(vstring(r.trendLength.c_str())));
    else
        trendFilter = 0;
    slidingSpans = r.slidingSpans;
    history = r.history;
    check = r.residualDiagnostics;
    outlier = r.outlierDetection;
    plotSpectra = r.spectralPlots;
    std::string fixed;
    if (r.constant)
        fixed += "const ";
    if (r.seasonalDummies)
        fixed += "seasonal ";
    std::string regression = fixed;
    // The three choices set arimaModel, arimaKind and automaticModel together, so that no model
    // text remains beside a model file. The file name and its two options change only in the file
    // branch and otherwise keep their last values.
    if (r.inLine) {
        arimaModel = vstring(r.arimaModel.c_str());
        arimaKind = 1;
        automaticModel = 2;
    } else if (r.fromFile) {
        arimaModel = vstring();
        automaticModel = 1;
        arimaKind = 2;
        modelFile = vstring(r.modelFile.c_str());
        best = r.best;
        outOfSample = r.outOfSample;
    } else {
        arimaModel = vstring();
        automaticModel = 2;
        arimaKind = 0;
    }
    modelSampleText = vstring(r.estimationSample.c_str());
    if (r.logistic)
        transform = 0;
    else if (r.autoTransform)
        transform = 1;
    else if (r.power) {
        // The power is evaluated only when it is used, so text in the closed field cannot cause an
        // error and the last power is kept.
        transform = 3;
        power = expressions.evaluateScalarExpression(vstring(r.powerText.c_str()));
    } else
        transform = 2;
    easter = r.easter;
    labor = r.labor;
    thanksgiving = r.thanksgiving;
    scEaster = r.scEaster;
    easterWindow = r.easterIndex;
    laborWindow = r.laborIndex;
    thanksgivingWindow = r.thanksgivingIndex;
    scEasterWindow = r.scEasterIndex;
    tradingDay = r.dayOfWeek ? 1 : r.weekdayWeekend ? 2 : r.stock ? 3 : 0;
    stockDay = r.stockDayIndex;
    // The effects and windows above are stored even with no placement; the words made from them
    // below are then used nowhere, but the choices are there when the sheet opens again.
    calendarPlacement = r.placementX11 ? 1 : r.placementArima ? 2 : 0;
    calendarAic = r.onlyIfSignificant;
    if (calendarAic)
        aicX11 = aicRegression = true;
    // The calendar words go to the step the placement names.
    std::string calendar;
    // Every word ends in a blank, so the pieces can simply be joined. Positions become the numbers
    // the lists showed: stock day position 30 gives tdstock[31], and Easter position 7 gives
    // easter[8].
    if (tradingDay == 1)
        calendar += "td ";
    else if (tradingDay == 2)
        calendar += "td1coef ";
    else if (tradingDay == 3)
        calendar += "tdstock[" + std::to_string(stockDay + 1) + "] ";
    if (easter)
        calendar += "easter[" + std::to_string(easterWindow + 1) + "] ";
    if (labor)
        calendar += "labor[" + std::to_string(laborWindow + 1) + "] ";
    // The list starts at -8, so position 0 gives thank[-8] and position 9 gives thank[1].
    if (thanksgiving)
        calendar += "thank[" + std::to_string(thanksgivingWindow - 8) + "] ";
    if (scEaster)
        calendar += "sceaster[" + std::to_string(scEasterWindow + 1) + "] ";
    // The calendar words go to one step at most: to the X11 regressors for placement 1, to the
    // ARIMA regressors for placement 2, and to neither for 0.
    std::string x11 = calendarPlacement == 1 ? calendar : std::string();
    if (calendarPlacement == 2)
        regression += calendar;
    x11Outliers.clear();
    arimaOutliers.clear();
    // Each entry is kept twice: as it stands, for the sheet's next opening, and in lower case as a
    // word of the regressors. Outliers are added whatever the calendar placement is.
    for (const std::string &entry : r.x11Outliers) {
        x11Outliers.push_back(vstring(entry.c_str()));
        x11 += sheetLower(entry) + " ";
    }
    for (const std::string &entry : r.arimaOutliers) {
        arimaOutliers.push_back(vstring(entry.c_str()));
        regression += sheetLower(entry) + " ";
    }
    x11Regressors = vstring(x11.c_str());
    regressors = vstring(regression.c_str());
    // Records which series and workfile the outliers and the estimation sample belong to;
    // toTransfer compares them before showing either again.
    dialogSeries = source;
    dialogWorkfile = currentWorkfile();
}

// ---- The sheet ---------------------------------------------------------------------------

int runX12OptionsSheet(Window *parent, X12SheetTransfer &record, X12Options &options)
{
    (void)options;
    // The pages find their layouts by name, so the templates have to be registered before any page
    // is made.
    registerX12SheetTemplates();
    Window *owner = parent ? parent : platform::shellWindows().frame;
    // Returns the sheet's answer and leaves the options alone; turning the record back into
    // options is up to the caller. The record has to outlive the sheet, as all five pages hold a
    // reference to it. It may have changed even if the sheet was cancelled, since lists and
    // outliers are written at once.
    return executeDialog([owner, &record] {
        platform::PropertySheet sheet(owner, "X12 Options", false, "X12Options");
        sheet.addPage(new X12X11OptPage(record));
        sheet.addPage(new X12regARIMAOptPage(record));
        sheet.addPage(new X12TradeHolidayOptPage(record));
        sheet.addPage(new X12OutlierOptPage(record));
        sheet.addPage(new X12DiagnosticsOptPage(record));
        return sheet.Execute();
    });
}

void registerX12SheetTemplates()
{
    // One template stands for all six, as they are registered together, so repeated calls do
    // nothing. The outlier dialog's template is among them, although the dialog opens only from a
    // page.
    if (platform::findDialogTemplate("X12OptX11"))
        return;
    platform::registerDialogTemplate(x11PageTemplate());
    platform::registerDialogTemplate(arimaPageTemplate());
    platform::registerDialogTemplate(tradePageTemplate());
    platform::registerDialogTemplate(outlierPageTemplate());
    platform::registerDialogTemplate(diagnosticsPageTemplate());
    platform::registerDialogTemplate(outlierDateTemplate());
}

} // namespace zolvin
