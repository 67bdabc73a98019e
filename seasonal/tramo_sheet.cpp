// tramo_sheet.cpp: the "TRAMO/SEATS Options" sheet: the settings moved to and from its record,
// the main, regressors and outliers pages with their enabling rules, the two entry dialogs and
// the entry texts.
#include "seasonal/tramo_sheet.h"

#include "command/command_interpreter.h"
#include "core/app/shell_services.h"
#include "core/dates/basedate.h"
#include "core/dates/sample.h"
#include "core/objects/type_codes.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "platform/ui/busy.h"
#include "platform/ui/controls.h"
#include "platform/ui/property_sheet.h"
#include "platform/ui/resources.h"
#include "seasonal/tramo_run.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zolvin {

using platform::ControlKind;
using platform::DropDownList;
using platform::ShowCommand;
using platform::Transfer;
using platform::Window;

namespace {

// Parallel to effectCodes: position i here is what the user sees, position i there is what the
// entry text holds, and entry.effect stores that i. "Seasonal component" is 3 in both, so it is
// written as "sf". A change to the order or length of one table must be made in the other, and in
// the bounds of 6 used by the functions that index them.
const char *const effectTexts[] = {
    "Separate additional component", "Trend", "Cycle", "Seasonal component", "Irregular component",
    "Seasonally adjusted series"};
const char *const effectCodes[] = {"add", "trd", "cyc", "sf", "irr", "sa"};

// Used on text being parsed, so that "Holiday", "AO=" or "SF" in an entry are recognised whatever
// their case.
std::string tramoSheetLower(std::string text)
{
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which a plain char above 127 can be.
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Names are brought to upper case before they go into an entry text, so "gdp" and "GDP" give the
// same text and the duplicate test in TramoListPage::store sees them as one.
std::string tramoSheetUpper(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string tramoSheetTrim(const std::string &text)
{
    // A text of nothing but blanks must return here: from would be npos, and substr throws when
    // its start lies past the end. Spaces and tabs are stripped at both ends; blanks inside the
    // text stay.
    const std::size_t from = text.find_first_not_of(" \t");
    if (from == std::string::npos)
        return {};
    return text.substr(from, text.find_last_not_of(" \t") - from + 1);
}

// Turns a code into its position in effectCodes, ignoring case and outer blanks: " TRD" gives 1.
// An unknown or empty code gives -1, which both parsers treat as an error.
int effectOfCode(const std::string &code)
{
    for (int i = 0; i < 6; ++i)
        if (tramoSheetLower(tramoSheetTrim(code)) == effectCodes[i])
            return i;
    return -1;
}

// Replaces the list's items and then sets the selection, in that order because the position refers
// to the new items. A null list, which is what the callers' dynamic_cast gives for a control of
// another type, is left alone. TramoListPage passes -1 as the position when it has no entries.
void tramoFill(DropDownList *list, const std::vector<std::string> &items, int selected)
{
    if (!list)
        return;
    list->clear();
    for (const std::string &item : items)
        list->addItem(item);
    (void)list->select(selected);
}

// The items come straight from effectTexts in table order, so the position picked in a drop-down
// can be stored as entry.effect without any conversion.
std::vector<std::string> effects()
{
    return std::vector<std::string>(std::begin(effectTexts), std::end(effectTexts));
}

void tramoEnable(const platform::Dialog &dialog, std::initializer_list<int> ids, bool on)
{
    platform::enableControls(dialog, ids, on);
}

// Copies a list's selected position into a record or entry field. With no selection, or a control
// that is not a DropDownList, the field keeps its former value, so a valid position is not
// overwritten by a negative one.
void tramoKeep(const platform::Dialog &dialog, int id, int &field)
{
    if (const auto *list = dynamic_cast<DropDownList *>(dialog.control(id));
        list && list->selected() >= 0)
        field = list->selected();
}

// Splits an observation of the sample into year and period. With fewer than two periods a year the
// period is set to 1 instead of being read from the date, so annual dates compare correctly in
// dateKey.
void tramoSheetYearAndPeriod(const sample &smpl, int obs, int &year, int &period)
{
    basedate dates = smpl;
    const std::int32_t *date = dates.obsToDate(obs);
    year = date[0];
    period = dates.periods < 2 ? 1 : date[1];
}

// Two runs of ids here must stay unbroken, because TramoSeatsPage::exchange counts through them:
// 3107 to 3112 are AR, MA, D, SAR, SMA and SD, matching record_.orders, and 3115 to 3122 are the
// eight saved series, matching record_.save. A control moved within a run would silently be tied
// to another setting.
platform::DialogTemplate mainTemplate()
{
    platform::DialogTemplate form{"TramoTabMain", "Tramo/Seats", {300, 200}, {}};
    form.controls = {{ControlKind::staticText, -1, "&Base name:", {6, 4, 60, 14}},
                     {ControlKind::edit, 3099, "", {64, 2, 160, 14}},
                     {ControlKind::staticText, -1, "&Transformation", {6, 20, 100, 30}},
                     {ControlKind::dropDownList, 3101, "", {104, 18, 290, 80}},
                     {ControlKind::staticText, -1, "&ARIMA order search", {6, 36, 100, 46}},
                     {ControlKind::dropDownList, 3102, "", {104, 34, 290, 90}},
                     {ControlKind::staticText, -1, "AR", {6, 52, 30, 62}},
                     {ControlKind::edit, 3107, "", {32, 50, 52, 62}},
                     {ControlKind::staticText, -1, "MA", {56, 52, 76, 62}},
                     {ControlKind::edit, 3108, "", {78, 50, 98, 62}},
                     {ControlKind::staticText, -1, "D", {102, 52, 112, 62}},
                     {ControlKind::edit, 3109, "", {114, 50, 134, 62}},
                     {ControlKind::staticText, -1, "SAR", {138, 52, 158, 62}},
                     {ControlKind::edit, 3110, "", {160, 50, 180, 62}},
                     {ControlKind::staticText, -1, "SMA", {184, 52, 204, 62}},
                     {ControlKind::edit, 3111, "", {206, 50, 226, 62}},
                     {ControlKind::staticText, -1, "SD", {230, 52, 246, 62}},
                     {ControlKind::edit, 3112, "", {248, 50, 268, 62}},
                     {ControlKind::staticText, -1, "&Forecast horizon", {6, 68, 100, 78}},
                     {ControlKind::edit, 3113, "", {104, 66, 134, 78}},
                     {ControlKind::check, 3114, "Run &Seats after Tramo", {6, 84, 200, 94}},
                     {ControlKind::staticText, -1, "Series to save", {6, 100, 290, 110}},
                     {ControlKind::check, 3115, "Forecast ( _HAT)", {10, 112, 140, 122}},
                     {ControlKind::check, 3116, "Linearized ( _LIN)", {10, 124, 140, 134}},
                     {ControlKind::check, 3117, "Interpolated ( _POL)", {10, 136, 140, 146}},
                     {ControlKind::check, 3118, "Seasonally adjusted ( _SA)", {150, 112, 290, 122}},
                     {ControlKind::check, 3119, "Trend ( _TRD)", {150, 124, 290, 134}},
                     {ControlKind::check, 3120, "Irregular ( _IR)", {150, 136, 290, 146}},
                     {ControlKind::check, 3121, "Seasonal factor ( _SF)", {150, 148, 290, 158}},
                     {ControlKind::check, 3122, "Cycle ( _CYC)", {150, 160, 290, 170}}};
    return form;
}

platform::DialogTemplate exogTemplate()
{
    return {"TramoTabExog",
            "Regressors",
            {300, 200},
            {{ControlKind::staticText, -1, "&Easter adjustment", {6, 4, 110, 14}},
             {ControlKind::dropDownList, 3105, "", {114, 2, 290, 60}},
             {ControlKind::staticText, -1, "Trading &day adjustment", {6, 20, 110, 30}},
             {ControlKind::dropDownList, 3106, "", {114, 18, 290, 80}},
             {ControlKind::check, 3127, "Only if &significant", {10, 36, 140, 46}},
             {ControlKind::check, 3150, "&User Holiday Series: ", {10, 50, 110, 60}},
             {ControlKind::edit, 3151, "", {114, 48, 200, 60}},
             {ControlKind::staticText, -1, "User exogenous series/groups", {6, 66, 290, 76}},
             {ControlKind::listBox, 3131, "", {10, 78, 290, 160}},
             {ControlKind::pushButton, 3128, "&Add", {10, 170, 60, 184}},
             {ControlKind::pushButton, 3129, "&Edit", {64, 170, 114, 184}},
             {ControlKind::pushButton, 3130, "&Remove", {118, 170, 168, 184}}}};
}

// The label 3149 has an id of its own, unlike the other static text on this page, because
// enableUserOutliers switches it together with the list and the buttons.
platform::DialogTemplate outlierTabTemplate()
{
    return {"TramoTabOutlier",
            "Outliers",
            {300, 200},
            {{ControlKind::staticText, -1, "Automatic &detection", {6, 4, 110, 14}},
             {ControlKind::dropDownList, 3104, "", {114, 2, 290, 80}},
             {ControlKind::staticText, 3149, "User specified outliers", {6, 20, 290, 30}},
             {ControlKind::listBox, 3139, "", {10, 32, 290, 160}},
             {ControlKind::pushButton, 3136, "&Add", {10, 170, 60, 184}},
             {ControlKind::pushButton, 3137, "&Edit", {64, 170, 114, 184}},
             {ControlKind::pushButton, 3138, "&Remove", {118, 170, 168, 184}}}};
}

// The OK button has id 1, the answer that storeRegressor tests for before it takes the entry. The
// label 3135 has an id so that it can be disabled along with its drop-down 3134.
platform::DialogTemplate exogChildTemplate()
{
    return {
        "TramoExogChild",
        "User Exogenous Series/Group",
        {270, 90},
        {{ControlKind::staticText, -1, "Series or group name", {6, 4, 264, 14}},
         {ControlKind::edit, 3132, "", {6, 16, 264, 28}},
         {ControlKind::check, 3133, "&Use as holiday in trading day adjustment", {6, 32, 264, 42}},
         {ControlKind::staticText, 3135, "Regression effect", {6, 46, 100, 56}},
         {ControlKind::dropDownList, 3134, "", {104, 44, 264, 110}},
         {ControlKind::defaultButton, 1, "OK", {75, 70, 125, 84}},
         {ControlKind::pushButton, 2, "Cancel", {145, 70, 195, 84}}}};
}

// The radio ids do not follow the order on screen: 3142 is AO, 3145 LS, 3144 TC and 3143 IO.
// TramoOutlierDialog::exchange names them one by one for that reason. The labels 3148 and 3141
// have ids because the first is hidden for annual data and the second is disabled when Seats is
// off.
platform::DialogTemplate outlierChildTemplate()
{
    return {"TramoOutlierChild",
            "Outlier Dates",
            {270, 100},
            {{ControlKind::radio, 3142, "Additive (AO)", {6, 4, 116, 14}},
             {ControlKind::radio, 3145, "Level shift (LS)", {6, 16, 116, 26}},
             {ControlKind::radio, 3144, "Temporary change (TC)", {6, 28, 116, 38}},
             {ControlKind::radio, 3143, "Innovational (IO)", {6, 40, 116, 50}},
             {ControlKind::staticText, -1, "Year", {120, 4, 170, 14}},
             {ControlKind::dropDownList, 3146, "", {120, 16, 170, 90}},
             {ControlKind::staticText, 3148, "Period", {176, 4, 234, 14}},
             {ControlKind::dropDownList, 3147, "", {176, 16, 234, 90}},
             {ControlKind::staticText, 3141, "Regression effect", {6, 56, 100, 66}},
             {ControlKind::dropDownList, 3140, "", {104, 54, 264, 120}},
             {ControlKind::defaultButton, 1, "OK", {75, 80, 125, 94}},
             {ControlKind::pushButton, 2, "Cancel", {145, 80, 195, 94}}}};
}

// The date's order key: year * 100 + period.
int dateKey(int year, int period)
{
    // The keys sort like the dates as long as the period stays below 100: 1999 period 12 gives
    // 199912, which is less than 200001 for 2000 period 1.
    return year * 100 + period;
}

// ---- Pages -------------------------------------------------------------------------------

class TramoSeatsPage final : public platform::PropertyPage {
public:
    explicit TramoSeatsPage(TramoDialogTransfer &record)
        : PropertyPage("TramoTabMain", "Tramo/Seats"), record_(record)
    {
        // The choice is written to the record at once because the other pages read
        // record_.runSeats when they open an entry dialog, to decide whether a regression effect
        // can be chosen there.
        addCommand(3114, [this] {
            record_.runSeats = platform::isControlChecked(*this, 3114);
            enableSeatsSeries();
        });
        addCommand(3101, [this] { tramoKeep(*this, 3101, record_.transformation); });
        // The record must be updated first, since enableArimaOrders reads record_.arimaSearch and
        // not the control.
        addCommand(3102, [this] {
            tramoKeep(*this, 3102, record_.arimaSearch);
            enableArimaOrders();
        });
    }
    bool followsControls() const override { return true; }

protected:
    void exchange(Transfer &t) override
    {
        t.editWhole(3099, record_.baseName, 19);
        // Check box 3115 + i belongs to save[i], so 3118 (seasonally adjusted) is save[3]. The
        // same positions are used for saveFlags in the options.
        for (int i = 0; i < 8; ++i)
            t.check(3115 + i, record_.save[i]);
        t.check(3114, record_.runSeats);
        t.editWhole(3113, record_.horizon, 7);
        // Field 3107 + i belongs to orders[i], in the order AR, MA, D, SAR, SMA, SD that
        // tramoToDialogRecord and tramoFromDialogRecord also use: 3109 is orders[2], the D order.
        for (int i = 0; i < 6; ++i)
            t.editWhole(3107 + i, record_.orders[i], 7);
    }
    bool SetupWindow() override
    {
        if (!PropertyPage::SetupWindow())
            return false;
        // The order of the items is the meaning of the stored number: the position is kept as
        // record_.transformation and copied unchanged into the options. Adding an item anywhere
        // but at the end would change what saved settings mean.
        tramoFill(dynamic_cast<DropDownList *>(control(3101)),
                  {"None (level)", "Log", "Auto select level or log"}, record_.transformation);
        tramoFill(dynamic_cast<DropDownList *>(control(3102)),
                  {"Fix order", "Fix only difference orders", "Search all",
                   "Search all and unit complex roots"},
                  record_.arimaSearch);
        // This reads the check box itself and not the record, so it has to come after the base
        // class has set up the page's controls.
        enableSeatsSeries();
        enableArimaOrders();
        return true;
    }

private:
    // The five series from 3118 on can be chosen while Seats is to run; the forecast, linearized
    // and interpolated series (3115 to 3117) do not depend on it. Disabling leaves the flags in
    // record_.save as they are.
    void enableSeatsSeries()
    {
        tramoEnable(*this, {3118, 3119, 3120, 3121, 3122}, platform::isControlChecked(*this, 3114));
    }
    // An order can be typed where the search does not choose it. Search 0 opens the six fields,
    // search 1 leaves just the difference orders D and SD (3109 and 3112) open, and 2 or 3 close
    // them all.
    void enableArimaOrders()
    {
        const int search = record_.arimaSearch;
        tramoEnable(*this, {3107, 3108, 3110, 3111}, search == 0);
        tramoEnable(*this, {3109, 3112}, search == 0 || search == 1);
    }
    TramoDialogTransfer &record_;
};

// What the list pages share: a list of entries with Add, Edit and Remove.
class TramoListPage : public platform::PropertyPage {
public:
    TramoListPage(const char *templateName, const char *title, TramoDialogTransfer &record,
                  std::vector<std::string> &entries, int listId)
        : PropertyPage(templateName, title), record_(record), entries_(entries), listId_(listId)
    {
        addCommand(listId, [this] { tramoKeep(*this, listId_, index_); });
    }
    bool followsControls() const override { return true; }

protected:
    // Shows the entries again after a change and brings index_ back into range. If the third of
    // three entries is removed, index_ is 2 with two entries left, so it returns to 0. With no
    // entries index_ is also 0, although entries_[0] does not exist; hence the empty test in front
    // of each use of entries_[index_].
    void refill()
    {
        if (index_ < 0 || index_ >= static_cast<int>(entries_.size()))
            index_ = 0;
        tramoFill(dynamic_cast<DropDownList *>(control(listId_)), entries_,
                  entries_.empty() ? -1 : index_);
    }
    void remove()
    {
        if (entries_.empty())
            return;
        const std::string question = "Remove " + entries_[index_] + " from list?";
        // Any answer but 6 leaves the list as it is.
        if (showQuestionDialogOver(this, "YNQuestion", vstring(question.c_str()), 0) != 6)
            return;
        entries_.erase(entries_.begin() + index_);
        refill();
    }
    // The entry text appended (Add) or put at the selected position (Edit); an empty text or
    // one already listed changes nothing.
    void store(const std::string &text, bool replace)
    {
        // The whole text is compared, so one name with two different effects makes two entries. An
        // Edit confirmed without changes finds its own text in the list and therefore ends here
        // too.
        if (text.empty() || std::find(entries_.begin(), entries_.end(), text) != entries_.end())
            return;
        if (replace)
            entries_[index_] = text;
        else
            entries_.push_back(text);
        // After an Add, index_ still points at the entry selected before, not at the new one,
        // because push_back does not move it.
        refill();
    }

    TramoDialogTransfer &record_;
    std::vector<std::string> &entries_;
    int listId_;
    // Position of the selected entry, updated by the list's command and corrected by refill. Edit
    // and Remove act on this position and do not ask the list again.
    int index_ = 0;
};

// The regressors page: calendar adjustments and the user's series. The trading day choice governs
// the controls below it and also whether the entry dialog offers the holiday check box.
class TramoUsrExogPage final : public TramoListPage {
public:
    explicit TramoUsrExogPage(TramoDialogTransfer &record)
        : TramoListPage("TramoTabExog", "Regressors", record, record.regressors, 3131)
    {
        addCommand(3105, [this] { tramoKeep(*this, 3105, record_.easter); });
        addCommand(3106, [this] {
            tramoKeep(*this, 3106, record_.tradingDay);
            enableTradingDayOptions();
        });
        // The flag is flipped on each command and not read from the check box, so it must start
        // equal to the box; SetupWindow takes it from record_.useHoliday for that purpose.
        addCommand(3150, [this] {
            holiday_ = !holiday_;
            tramoEnable(*this, {3151}, holiday_);
        });
        addCommand(3128, [this] { storeRegressor(TramoRegressorEntry{}, false); });
        // Edit works on an entry parsed back from the listed text. A text that cannot be parsed
        // shows the error set by the parser and leaves the entry in place.
        addCommand(3129, [this] {
            if (entries_.empty())
                return;
            TramoRegressorEntry entry;
            if (!parseRegressorEntry(entries_[index_], entry)) {
                showPendingError();
                return;
            }
            storeRegressor(entry, true);
        });
        addCommand(3130, [this] { remove(); });
    }

protected:
    void exchange(Transfer &t) override
    {
        t.check(3127, record_.onlyIfSignificant);
        t.check(3150, record_.useHoliday);
        t.editWhole(3151, record_.holidaySeries, 23);
    }
    bool SetupWindow() override
    {
        if (!PropertyPage::SetupWindow())
            return false;
        // Set before enableTradingDayOptions runs below, which needs it to decide on the holiday
        // series field.
        holiday_ = record_.useHoliday != 0;
        tramoFill(dynamic_cast<DropDownList *>(control(3105)),
                  {"None", "Always", "Only if significant"}, record_.easter);
        tramoFill(dynamic_cast<DropDownList *>(control(3106)),
                  {"None", "Weekday/weekend", "Weekday/weekend and length-of-month", "5 day effect",
                   "5 day effect and length-of-month"},
                  record_.tradingDay);
        refill();
        enableTradingDayOptions();
        return true;
    }

private:
    // Without a trading day adjustment the significance and holiday boxes are disabled. The name
    // field 3151 needs both the adjustment and the holiday box, so turning the adjustment off and
    // on again restores it according to holiday_.
    void enableTradingDayOptions()
    {
        const bool on = record_.tradingDay != 0;
        tramoEnable(*this, {3127, 3150}, on);
        tramoEnable(*this, {3151}, on && holiday_);
    }
    // The entry is passed by value: the dialog changes this copy, and the list is touched only by
    // store at the end, so Cancel leaves it unchanged. When the name is refused the dialog opens
    // again on the same copy, with what the user entered still there.
    void storeRegressor(TramoRegressorEntry entry, bool replace)
    {
        // Asked again until the name is a series or group of the current workfile.
        for (;;) {
            const int answer = executeDialog([&] {
                TramoUserExogDialog dialog(this, entry, record_.runSeats != 0,
                                           record_.tradingDay != 0);
                return dialog.Execute();
            });
            if (answer != 1)
                return;
            const std::string name = tramoSheetUpper(tramoSheetTrim(entry.name));
            // Looked up on each round. With no workfile or an empty name nothing is searched for
            // and found stays null, which leads to the error below like an unknown name or an
            // object of another type.
            workfile *wf = currentWorkfile();
            const object *found =
                wf && !name.empty() ? wf->findObject(vstring(name.c_str()), 0, false) : nullptr;
            if (found && (found->typeCode() == typeSeries || found->typeCode() == typeGroup))
                break;
            setErrorWithText(errTramoRegressorName, vstring(name.c_str()), vstring());
            showPendingError();
        }
        store(tramoRegressorText(entry), replace);
    }

    bool holiday_ = false;
};

// The outliers page. User outliers are available while automatic detection is "None"; choosing a
// detection type disables their controls but keeps the entries in the record.
class TramoOutlierPage final : public TramoListPage {
public:
    explicit TramoOutlierPage(TramoDialogTransfer &record)
        : TramoListPage("TramoTabOutlier", "Outliers", record, record.outliers, 3139)
    {
        addCommand(3104, [this] {
            tramoKeep(*this, 3104, record_.outlierDetection);
            enableUserOutliers();
        });
        // A new outlier starts as additive, at the period of the sample's first observation.
        // Period indexes count from 0, so a sample that begins in period 3 gives periodIndex 2.
        addCommand(3136, [this] {
            TramoOutlierEntry entry;
            entry.ao = 1;
            entry.periodIndex = record_.firstPeriod - 1;
            storeOutlier(entry, false);
        });
        addCommand(3137, [this] {
            if (entries_.empty())
                return;
            TramoOutlierEntry entry;
            if (!parseOutlierEntry(entries_[index_], record_, entry)) {
                showPendingError();
                return;
            }
            storeOutlier(entry, true);
        });
        addCommand(3138, [this] { remove(); });
    }

protected:
    bool SetupWindow() override
    {
        if (!PropertyPage::SetupWindow())
            return false;
        tramoFill(dynamic_cast<DropDownList *>(control(3104)),
                  {"None", "Auto detect all types", "Additive (AO) and Temporary Change (TC)",
                   "AO, TC, and Level Shift (LS)", "Additive (AO) and Level Shift (LS)"},
                  record_.outlierDetection);
        refill();
        enableUserOutliers();
        return true;
    }

private:
    void enableUserOutliers()
    {
        tramoEnable(*this, {3149, 3136, 3137, 3138, 3139}, record_.outlierDetection == 0);
    }
    // Like storeRegressor, this edits a copy and asks again until the entry is accepted or the
    // dialog is cancelled. What is checked here is the date.
    void storeOutlier(TramoOutlierEntry entry, bool replace)
    {
        const bool annual = record_.periods < 2;
        for (;;) {
            const int answer = executeDialog([&] {
                TramoOutlierDialog dialog(this, entry, record_.runSeats != 0, record_);
                return dialog.Execute();
            });
            if (answer != 1)
                return;
            const int year = record_.firstYear + entry.yearIndex;
            const int period = annual ? 1 : entry.periodIndex + 1;
            const int key = dateKey(year, period);
            // The dialog offers whole years, so a date can be picked that lies outside a sample
            // starting or ending within a year. For 1990 period 3 to 2000 period 2, choosing 1990
            // period 1 gives key 199001, below 199003, and is refused; both end dates themselves
            // are accepted.
            if (key >= dateKey(record_.firstYear, record_.firstPeriod) &&
                key <= dateKey(record_.lastYear, record_.lastPeriod))
                break;
            setErrorCode(errX12OutlierOutsideSample);
            showPendingError();
        }
        store(tramoOutlierText(entry, record_), replace);
    }
};

} // namespace

// ---- Entry texts -------------------------------------------------------------------------

std::string tramoRegressorText(const TramoRegressorEntry &entry)
{
    const std::string name = tramoSheetUpper(tramoSheetTrim(entry.name));
    if (name.empty())
        return {};
    const int effect = entry.effect >= 0 && entry.effect < 6 ? entry.effect : 0;
    return name + "(" + (entry.holiday ? "holiday, " : "") + "regeff=" + effectCodes[effect] + ")";
}

// Reads back what tramoRegressorText writes. A bare name without parentheses is accepted with the
// default settings. On failure an error is set for the caller to show, and entry may already be
// partly filled.
bool parseRegressorEntry(const std::string &text, TramoRegressorEntry &entry)
{
    entry = TramoRegressorEntry{};
    const std::size_t open = text.find('(');
    entry.name = tramoSheetTrim(text.substr(0, open));
    if (open == std::string::npos)
        return true;
    const std::size_t close = text.rfind(')');
    // Without a closing parenthesis after the opening one, the rest of the text is taken as the
    // items.
    std::string items =
        text.substr(open + 1, close == std::string::npos || close < open ? std::string::npos
                                                                         : close - open - 1);
    std::size_t from = 0;
    // The comparison is <= so that an empty list or a trailing comma gives one last empty item,
    // which matches neither branch and is skipped. substr accepts a start equal to the size. A
    // word that is neither "holiday" nor contains "=" is skipped as well.
    while (from <= items.size()) {
        const std::size_t comma = items.find(',', from);
        const std::string item = tramoSheetTrim(
            items.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (tramoSheetLower(item) == "holiday")
            entry.holiday = 1;
        else if (const std::size_t eq = item.find('='); eq != std::string::npos) {
            // The word in front of "=" is not examined; what follows it must be one of the effect
            // codes.
            const int effect = effectOfCode(item.substr(eq + 1));
            if (effect < 0) {
                setErrorCode(errInternal);
                return false;
            }
            entry.effect = effect;
        }
        if (comma == std::string::npos)
            break;
        from = comma + 1;
    }
    return true;
}

// Writes the date as year.period with two decimals for the period: year 1990 with periodIndex 0
// becomes "ao=1990.01, regeff=add". %.10g drops trailing zeros, so period 10 appears as 1990.1,
// which parseOutlierEntry reads as period 10, not period 1. Annual data give the year alone.
std::string tramoOutlierText(const TramoOutlierEntry &entry, const TramoDialogTransfer &sample)
{
    // The flags are tested in this order and the first one set decides; with none of ao, ls and tc
    // set the entry is written as "io=".
    const char *type = entry.ao ? "ao=" : entry.ls ? "ls=" : entry.tc ? "tc=" : "io=";
    const int year = sample.firstYear + entry.yearIndex;
    const double date =
        sample.periods < 2 ? year : year + static_cast<double>(entry.periodIndex + 1) / 100.0;
    char number[64];
    std::snprintf(number, sizeof number, "%.10g", date);
    const int effect = entry.effect >= 0 && entry.effect < 6 ? entry.effect : 0;
    return std::string(type) + number + ", regeff=" + effectCodes[effect];
}

// The reverse of tramoOutlierText, needing the same sample, because the text holds a full date
// while the entry holds positions counted from firstYear. With firstYear 1985, "ls=1990.11,
// regeff=sf" gives ls, yearIndex 5, periodIndex 10 and effect 3.
bool parseOutlierEntry(const std::string &text, const TramoDialogTransfer &sample,
                       TramoOutlierEntry &entry)
{
    entry = TramoOutlierEntry{};
    const std::string trimmed = tramoSheetTrim(text);
    // Cut at the first blank and lowered just to recognise the type; the date is read from
    // trimmed, starting after the three characters of the type.
    const std::string word = tramoSheetLower(trimmed.substr(0, trimmed.find(' ')));
    const std::string type = word.substr(0, 3);
    if (type == "ao=")
        entry.ao = 1;
    else if (type == "ls=")
        entry.ls = 1;
    else if (type == "tc=")
        entry.tc = 1;
    else if (type == "io=")
        entry.io = 1;
    else {
        setErrorWithText(errInternal, vstring("unknown TRAMO outlier type"), vstring());
        return false;
    }
    const std::size_t comma = trimmed.find(',');
    const double date = std::atof(
        trimmed.substr(3, comma == std::string::npos ? std::string::npos : comma - 3).c_str());
    // The small addition keeps a value a hair below a whole year from falling into the year
    // before. The period is then rounded and not truncated, since 1990.11 minus 1990, times 100,
    // need not come out as exactly 11 in binary.
    const int year = static_cast<int>(std::floor(date + 1e-9));
    const int period = static_cast<int>(std::lround((date - year) * 100.0));
    // Not limited to the sample: a year before it gives a negative index. If the user confirms
    // such an entry, the date check in storeOutlier refuses it.
    entry.yearIndex = year - sample.firstYear;
    // A date without decimals has period 0; max turns that into the first period instead of -1.
    entry.periodIndex = sample.periods < 2 ? 0 : std::max(0, period - 1);
    // The effect may be left out together with its comma, and the default then stays. Once there
    // is a comma, a valid code after "=" is required.
    if (comma != std::string::npos) {
        const std::string item = trimmed.substr(comma + 1);
        const std::size_t eq = item.find('=');
        const int effect = eq == std::string::npos ? -1 : effectOfCode(item.substr(eq + 1));
        if (effect < 0) {
            setErrorCode(errInternal);
            return false;
        }
        entry.effect = effect;
    }
    return true;
}

// ---- Child dialogs -----------------------------------------------------------------------

TramoUserExogDialog::TramoUserExogDialog(Window *parent, TramoRegressorEntry &entry, bool seats,
                                         bool tradingDay)
    : Dialog(parent, "TramoExogChild"), entry_(entry), seats_(seats), tradingDay_(tradingDay)
{
    addCommand(3134, [this] { tramoKeep(*this, 3134, entry_.effect); });
}

void TramoUserExogDialog::exchange(Transfer &t)
{
    t.editWhole(3132, entry_.name, 23);
    t.check(3133, entry_.holiday);
}

bool TramoUserExogDialog::SetupWindow()
{
    if (!Dialog::SetupWindow())
        return false;
    tramoFill(dynamic_cast<DropDownList *>(control(3134)), effects(), entry_.effect);
    // Holiday use makes sense with a trading day adjustment, and the effect when Seats is run.
    // Disabling does not reset the fields: an edited entry keeps the values it was parsed with.
    tramoEnable(*this, {3133}, tradingDay_);
    tramoEnable(*this, {3134, 3135}, seats_);
    return true;
}

TramoOutlierDialog::TramoOutlierDialog(Window *parent, TramoOutlierEntry &entry, bool seats,
                                       const TramoDialogTransfer &sample)
    : Dialog(parent, "TramoOutlierChild"), entry_(entry), seats_(seats), sample_(sample)
{
    // These lists store positions, not dates: yearIndex counts from sample_.firstYear and
    // periodIndex from 0. Position 5 with firstYear 1985 means 1990.
    addCommand(3146, [this] { tramoKeep(*this, 3146, entry_.yearIndex); });
    addCommand(3147, [this] { tramoKeep(*this, 3147, entry_.periodIndex); });
    addCommand(3140, [this] { tramoKeep(*this, 3140, entry_.effect); });
}

void TramoOutlierDialog::exchange(Transfer &t)
{
    t.radio(3142, entry_.ao);
    t.radio(3145, entry_.ls);
    t.radio(3144, entry_.tc);
    t.radio(3143, entry_.io);
}

bool TramoOutlierDialog::SetupWindow()
{
    if (!Dialog::SetupWindow())
        return false;
    std::vector<std::string> years;
    for (int y = sample_.firstYear; y <= sample_.lastYear; ++y)
        years.push_back(std::to_string(y));
    std::vector<std::string> periods;
    // At least one period is listed even for annual data, so that periodIndex 0 has an item to
    // select although the list is hidden further down.
    for (int p = 1; p <= std::max(1, sample_.periods); ++p)
        periods.push_back(std::to_string(p));
    tramoFill(dynamic_cast<DropDownList *>(control(3146)), years, entry_.yearIndex);
    tramoFill(dynamic_cast<DropDownList *>(control(3147)), periods, entry_.periodIndex);
    tramoFill(dynamic_cast<DropDownList *>(control(3140)), effects(), entry_.effect);
    tramoEnable(*this, {3140, 3141}, seats_);
    // Annual data hide the period: every control is shown first, so that the screen shows all
    // but the ones hidden here.
    for (Window *child : children())
        child->Show(ShowCommand::show);
    if (sample_.periods < 2)
        for (int id : {3147, 3148})
            if (Window *item = control(id))
                item->Show(ShowCommand::hide);
    return true;
}

// ---- The settings and the record ---------------------------------------------------------

void tramoToDialogRecord(qzTramoSeatsOptions &o, const series &source, const sample &smpl,
                         TramoDialogTransfer &r)
{
    r = TramoDialogTransfer{};
    r.baseName = o.baseName.toStdString();
    for (int i = 0; i < 8; ++i)
        r.save[i] = o.saveFlags[i] ? 1 : 0;
    // Run types 1 and 2 both tick the Seats box. tramoFromDialogRecord writes back 2 or 0, so a
    // type of 1 returns as 2.
    r.runSeats = o.runType == 1 || o.runType == 2;
    r.transformation = o.transformation;
    r.arimaSearch = o.arimaSearch;
    r.outlierDetection = o.outlierSearch;
    r.easter = o.easter;
    r.tradingDay = o.tradingDays;
    r.onlyIfSignificant = o.tradingDaysIfSignificant;
    r.useHoliday = o.useHolidaySeries;
    r.holidaySeries = o.holidaySeries;
    const int orders[6] = {o.ar, o.ma, o.d, o.sar, o.sma, o.sd};
    for (int i = 0; i < 6; ++i)
        r.orders[i] = std::to_string(orders[i]);
    r.horizon = std::to_string(o.forecastHorizon);
    // The outliers' dates belong to the series and workfile they were chosen for.
    if (&source != o.lastSeries || currentWorkfile() != o.lastWorkfile)
        o.outlierEntries.clear();
    r.regressors = o.regressorEntries;
    r.outliers = o.outlierEntries;
    basedate dates = smpl;
    // The period count and the two end dates serve the outlier dialog, its date check and the
    // entry texts; tramoFromDialogRecord does not write them back.
    r.periods = dates.periods;
    tramoSheetYearAndPeriod(smpl, smpl.first(), r.firstYear, r.firstPeriod);
    tramoSheetYearAndPeriod(smpl, smpl.last(), r.lastYear, r.lastPeriod);
}

// Copies the user's choices back into the options. The base name and holiday series are put in
// upper case, and the outlier dates and last series are not checked here.
void tramoFromDialogRecord(qzTramoSeatsOptions &o, const TramoDialogTransfer &r)
{
    o.baseName = vstring(tramoSheetUpper(r.baseName).c_str());
    o.holidaySeries = tramoSheetUpper(r.holidaySeries);
    for (int i = 0; i < 8; ++i)
        o.saveFlags[i] = r.save[i] != 0;
    o.tradingDaysIfSignificant = r.onlyIfSignificant != 0;
    o.useHolidaySeries = r.useHoliday != 0;
    o.runType = r.runSeats ? 2 : 0;
    o.transformation = r.transformation;
    o.arimaSearch = r.arimaSearch;
    o.outlierSearch = r.outlierDetection;
    o.easter = r.easter;
    o.tradingDays = r.tradingDay;
    int *orders[6] = {&o.ar, &o.ma, &o.d, &o.sar, &o.sma, &o.sd};
    // atoi reads leading digits and gives 0 for an empty or non-numeric field, so clearing an
    // order sets it to 0. No range is checked at this point.
    for (int i = 0; i < 6; ++i)
        *orders[i] = std::atoi(r.orders[i].c_str());
    o.forecastHorizon = std::atoi(r.horizon.c_str());
    o.regressorEntries = r.regressors;
    o.outlierEntries = r.outliers;
}

// Runs the sheet on a record that tramoToDialogRecord must have filled, since the outliers page
// needs its dates. The pages share that one record and change it while the sheet is open; the
// options change when tramoFromDialogRecord is called, so the caller has to look at the returned
// answer first.
int runTramoSeatsDialog(Window *parent, TramoDialogTransfer &record, qzTramoSeatsOptions &options)
{
    (void)options;
    // Comes before the sheet is built because the pages and entry dialogs refer to their templates
    // by name.
    registerTramoSheetTemplates();
    Window *owner = parent ? parent : platform::shellWindows().frame;
    return executeDialog([owner, &record] {
        platform::PropertySheet sheet(owner, "TRAMO/SEATS Options", false, "TramoSeatsOptions");
        sheet.addPage(new TramoSeatsPage(record));
        sheet.addPage(new TramoUsrExogPage(record));
        sheet.addPage(new TramoOutlierPage(record));
        return sheet.Execute();
    });
}

void registerTramoSheetTemplates()
{
    // The five templates are registered together, so finding the first means the others are there
    // too, and a second call does nothing. A new template belongs in this same group, below the
    // test.
    if (platform::findDialogTemplate("TramoTabMain"))
        return;
    platform::registerDialogTemplate(mainTemplate());
    platform::registerDialogTemplate(exogTemplate());
    platform::registerDialogTemplate(outlierTabTemplate());
    platform::registerDialogTemplate(exogChildTemplate());
    platform::registerDialogTemplate(outlierChildTemplate());
}

} // namespace zolvin
