// group_report_dialogs.cpp: the table and row option dialogs of the group report and the maps
// between their list positions and the display codes they store.
#include "output/group_report_dialogs.h"

#include "core/text/number_text.h"
#include "series/report_spec.h"
#include "series/series_list.h"

#include <algorithm>

namespace zolvin {

namespace {

// Ids from 1601 to 1615 belong to controls that can exist twice, and their second copies run from
// 1631 to 1645. The controls that exist once begin at 1660, so the two ranges do not meet. A new
// paired control needs an id whose value plus 30 is free as well.
enum ReportDialogControl : int {
    blockList = 1601, // second block: 1631
    transformList = 1602,
    conversionList = 1603,
    fixedDecimalRadio = 1609,
    fixedCharsRadio = 1610,
    autoFormatRadio = 1611,
    decimalsEdit = 1613,
    charactersEdit = 1614,
    tableDefaultRadio = 1615,
    yearsPerRowEdit = 1660,
    displayNamesCheck = 1661,
    naLabelEdit = 1662,
    memberList = 1665,
    allDataRadio = 1666,
    annualOnlyRadio = 1667,
    columnsEdit = 1668,
    headerCheck = 1669,
    firstLastList = 1670,
};
// Control ids of the second row are those of the first plus this.
constexpr int secondRowOffset = 30;
// Field sizes, a terminating zero counted.
constexpr int numberField = 4;
// Leaves room for nine characters of label text.
constexpr int naLabelField = 10;
// Format codes.
constexpr int dialogAutoFormat = -999;
// Both special codes lie outside what storeRow writes for fixed formats, 0 to 12 for decimals and
// -1 to -15 for widths, so one integer can carry the kind of format and its size.
constexpr int dialogTableDefaultFormat = -99;

// The order is a contract: transformIndexOf returns positions in this array and
// transformBitsOfItem takes them back to bits. The limits 6 and 7 in exchangeRows count on "No
// second row" being last, and the table dialog counts on "Table default" being first.
const char *const transformTexts[] = {
    "Table default",     "Level (no transformation)",   "1 Period Difference", "1 Year Difference",
    "1 Period % Change", "1 Period % Chng-Annual Rate", "1 Year % Change",     "No second row"};
// Positions match conversionIndexOf and conversionBitsOfItem, with "Table default" first so that
// the table dialog can leave it out.
const char *const conversionTexts[] = {"Table default",          "Average then Transform",
                                       "Transform then Average", "Sum then Transform",
                                       "First period",           "Last period"};
// Positions match blockCodes in GRtableDialog::storeSpec and the chain of tests in its loadSpec;
// "None" stands last so that the first block's list can stop before it.
const char *const blockTexts[] = {"Native frequency", "Annual", "Quarterly", "Monthly", "None"};

// Tests the bits one after another and takes the first that is set, ignoring the conversion bits.
// For example 0x1004 fails the tests for 0x02, 0x40 and 0x80, matches 0x04 and gives 4, "1 Period
// % Change".
int transformIndexOf(int code)
{
    if (code & 0x02)
        return 1;
    if (code & 0x40)
        return 2;
    if (code & 0x80)
        return 3;
    if (code & 0x04)
        return 4;
    if (code & 0x10)
        return 5;
    if (code & 0x08)
        return 6;
    // Tested after the explicit transformations, so a code that also carries one of those shows
    // that one and not the table default.
    if (code & 0x20)
        return 0;
    // No transformation bit is set, as in the 0x01 that transformBitsOfItem gives for this item.
    return 7;
}

// Works like transformIndexOf on the conversion bits. The table default bit 0x4000 has no test of
// its own: it reaches the final return, as does a code with no conversion bit.
int conversionIndexOf(int code)
{
    if (code & 0x1000)
        return 1;
    if (code & 0x100)
        return 2;
    if (code & 0x200)
        return 3;
    if (code & 0x400)
        return 4;
    if (code & 0x800)
        return 5;
    return 0;
}

int transformBitsOfItem(int index)
{
    // Indexed by list position, the inverse of transformIndexOf. Position 7 and anything out of
    // range give 0x01, no row.
    static constexpr int bits[] = {0x20, 0x02, 0x40, 0x80, 0x04, 0x10, 0x08};
    return index >= 0 && index < 7 ? bits[index] : 0x01;
}

int conversionBitsOfItem(int index)
{
    switch (index) {
    case 0:
        return 0x4000;
    case 2:
        return 0x100;
    case 3:
        return 0x200;
    case 4:
        return 0x400;
    case 5:
        return 0x800;
    // Item 1 and any position outside the list both become "Average then Transform".
    default:
        return 0x1000;
    }
}

// Splits one stored row into list positions, radio flags and edit texts. A format of 2 sets the
// fixed decimal radio with "2", and -8 sets the fixed characters radio with "8".
void loadRow(ReportRowFields &fields, int code, int format)
{
    // Clears the flags and texts of an earlier load, since the branches below only set fields and
    // never reset them.
    fields = ReportRowFields{};
    fields.transformIndex = transformIndexOf(code);
    fields.conversionIndex = conversionIndexOf(code);
    // The two special codes are negative too, so they must be tested before the general negative
    // case, which would otherwise show them as widths of 999 and 99 characters.
    if (format == dialogAutoFormat)
        fields.autoFormat = 1;
    else if (format == dialogTableDefaultFormat)
        fields.tableDefault = 1;
    else if (format < 0) {
        fields.fixedChars = 1;
        fields.characters = formatInt(-format).toStdString();
    } else {
        fields.fixedDecimal = 1;
        fields.decimals = formatInt(format).toStdString();
    }
}

// The inverse of loadRow. The code is rebuilt from the two list positions alone, so other bits in
// the old value do not survive.
void storeRow(const ReportRowFields &fields, std::int32_t &code, std::int32_t &format)
{
    // The bits of the two maps do not overlap, so adding them is the same as combining them:
    // positions 4 and 1 give 0x04 + 0x1000 = 0x1004.
    code =
        transformBitsOfItem(fields.transformIndex) + conversionBitsOfItem(fields.conversionIndex);
    // The order decides when more than one flag is set. The table default comes last because the
    // table dialog has no radio for it, so a flag left from loading must give way to the radio
    // chosen there.
    if (fields.autoFormat) {
        format = dialogAutoFormat;
    } else if (fields.fixedDecimal) {
        const int decimals = toInt(fields.decimals);
        // Zero decimals is a valid choice; a number outside 0 to 12, such as 13, falls back to the
        // automatic format.
        format = decimals < 0 || decimals > 12 ? dialogAutoFormat : decimals;
    } else if (fields.fixedChars) {
        const int width = toInt(fields.characters);
        // The width is stored negated to tell it from a count of decimals: 12 characters become
        // -12. Widths outside 1 to 15 fall back to the automatic format.
        format = width < 1 || width > 15 ? dialogAutoFormat : -width;
    } else {
        format = dialogTableDefaultFormat;
    }
}

// Null when the control is absent or is not a drop-down list, so callers test the result before
// use.
platform::DropDownList *dropDown(const platform::Dialog &dialog, int id)
{
    return dynamic_cast<platform::DropDownList *>(dialog.control(id));
}

// Fills a list with items first .. last of the texts.
void fillList(const platform::Dialog &dialog, int id, const char *const *texts, int first, int last)
{
    platform::DropDownList *list = dropDown(dialog, id);
    if (!list)
        return;
    // Emptied first, so filling the list again does not repeat its items.
    list->clear();
    for (int item = first; item <= last; ++item)
        list->addItem(texts[item]);
}

// A list whose shown items start at `first`: the record holds the item index.
void exchangeItem(platform::Transfer &transfer, int id, int &item, int first)
{
    // With first = 1, item 2 sits at position 1, and position 1 read back becomes item 2 again.
    // The same value of first must be used to fill the list.
    int position = item - first;
    transfer.listSelection(id, position);
    item = position + first;
}

void appendRadio(platform::DialogTemplate &form, int id, const char *text, int x, int y)
{
    form.controls.push_back({platform::ControlKind::radio, id, text, {x, y, x + 70, y + 10}});
}

// The controls of both data rows, from y on.
void appendRowControls(platform::DialogTemplate &form, bool tableDialog, int y)
{
    using platform::ControlKind;
    // The second row repeats the first 70 units lower, with ids 30 higher.
    for (int slot = 0; slot < 2; ++slot) {
        const int offset = slot * secondRowOffset;
        const int top = y + slot * 70;
        form.controls.push_back({ControlKind::staticText,
                                 -1,
                                 slot == 0 ? "First row" : "Second row",
                                 {8, top, 80, top + 10}});
        form.controls.push_back(
            {ControlKind::staticText, -1, "Transform:", {8, top + 14, 70, top + 24}});
        form.controls.push_back(
            {ControlKind::dropDownList, transformList + offset, "", {72, top + 12, 200, top + 24}});
        form.controls.push_back(
            {ControlKind::staticText, -1, "Frequency  Conversion:", {8, top + 30, 70, top + 40}});
        form.controls.push_back({ControlKind::dropDownList,
                                 conversionList + offset,
                                 "",
                                 {72, top + 28, 200, top + 40}});
        // The table specification is itself the default, so its dialog offers no such radio;
        // exchangeRows skips the same id.
        if (!tableDialog)
            appendRadio(form, tableDefaultRadio + offset, "Table default", 210, top + 4);
        appendRadio(form, fixedDecimalRadio + offset, "Fixed decimal", 210, top + 16);
        appendRadio(form, fixedCharsRadio + offset, "Fixed chars", 210, top + 28);
        appendRadio(form, autoFormatRadio + offset, "Auto format", 210, top + 40);
        form.controls.push_back(
            {ControlKind::edit, decimalsEdit + offset, "", {282, top + 16, 302, top + 26}});
        form.controls.push_back(
            {ControlKind::edit, charactersEdit + offset, "", {282, top + 28, 302, top + 38}});
    }
    // One check box serves both rows and sits below them, as the second row's controls end at y +
    // 110.
    form.controls.push_back({ControlKind::check,
                             headerCheck,
                             "Place row above data for blank line or heading",
                             {8, y + 142, 260, y + 152}});
}

// Button ids 1 and 2 are also the answers that the run functions compare with or return.
platform::DialogTemplate entryTemplate()
{
    using platform::ControlKind;
    platform::DialogTemplate form{"GRS_Entry", "Series Table Row Description", {320, 200}, {}};
    form.controls = {{ControlKind::staticText, -1, "Series Name:", {8, 8, 70, 18}},
                     {ControlKind::dropDownList, memberList, "", {72, 6, 200, 18}}};
    appendRowControls(form, false, 26);
    form.controls.push_back({ControlKind::defaultButton, 1, "OK", {200, 180, 250, 194}});
    form.controls.push_back({ControlKind::pushButton, 2, "Cancel", {260, 180, 310, 194}});
    return form;
}

platform::DialogTemplate tableTemplate()
{
    using platform::ControlKind;
    platform::DialogTemplate form{"GRS_Table", "Table Options", {320, 290}, {}};
    form.controls = {
        {ControlKind::staticText, -1, "First columns", {8, 8, 70, 18}},
        {ControlKind::dropDownList, blockList, "", {72, 6, 160, 18}},
        {ControlKind::staticText, -1, "Second columns", {170, 8, 230, 18}},
        {ControlKind::dropDownList, blockList + secondRowOffset, "", {232, 6, 310, 18}}};
    appendRowControls(form, true, 26);
    // Clears the row controls, whose header check box ends at 26 + 152 = 178.
    const int y = 190;
    form.controls.push_back(
        {ControlKind::radio, allDataRadio, "Current sample for all data", {8, y, 130, y + 10}});
    // The two layout radios stand together: one group.
    form.controls.push_back({ControlKind::radio,
                             annualOnlyRadio,
                             "Current sample for annual ",
                             {8, y + 14, 130, y + 24}});
    form.controls.push_back({ControlKind::edit, yearsPerRowEdit, "", {132, y, 152, y + 10}});
    form.controls.push_back({ControlKind::staticText, -1, "years per row.", {156, y, 220, y + 10}});
    form.controls.push_back(
        {ControlKind::dropDownList, firstLastList, "", {132, y + 12, 172, y + 24}});
    form.controls.push_back({ControlKind::edit, columnsEdit, "", {176, y + 14, 196, y + 24}});
    form.controls.push_back(
        {ControlKind::staticText, -1, "columns and the ", {200, y + 14, 270, y + 24}});
    form.controls.push_back(
        {ControlKind::staticText, -1, "obs for others, in one row.", {8, y + 28, 130, y + 38}});
    form.controls.push_back(
        {ControlKind::staticText, -1, "Label for NA:", {8, y + 44, 70, y + 54}});
    form.controls.push_back({ControlKind::edit, naLabelEdit, "", {72, y + 42, 120, y + 54}});
    form.controls.push_back({ControlKind::check,
                             displayNamesCheck,
                             "Use display names as default labels",
                             {130, y + 44, 300, y + 54}});
    form.controls.push_back({ControlKind::defaultButton, 1, "OK", {200, 270, 250, 284}});
    form.controls.push_back({ControlKind::pushButton, 2, "Cancel", {260, 270, 310, 284}});
    return form;
}

} // namespace

// For the table dialog, which has no member: group_ is not set here and no member list command is
// added.
GRentryDialog::GRentryDialog(const char *templateName) : Dialog(nullptr, templateName) {}

// Keeps the address of the caller's index, which must therefore outlive the dialog, and writes to
// it here and in memberChosen.
GRentryDialog::GRentryDialog(series_list &group, int &memberIndex, const char *templateName)
    : Dialog(nullptr, templateName), group_(&group), memberIndex_(&memberIndex)
{
    // Corrects the caller's variable at once: with three members an index of 5 becomes 2, and an
    // empty group gives 0. runReportEntryDialog relies on this when it looks up the specification
    // afterwards.
    memberIndex = std::clamp(memberIndex, 0, std::max(group.count() - 1, 0));
    addCommand(memberList, [this] { memberChosen(); });
}

void GRentryDialog::loadSpec(const ReportEntrySpec &spec)
{
    for (std::size_t slot = 0; slot < 2; ++slot)
        loadRow(record_.rows[slot], spec.rowCode[slot], spec.rowFormat[slot]);
    // Only the presence of a header matters here; an empty header text still counts as one and
    // gives a blank line.
    record_.header = spec.headerText ? 1 : 0;
}

void GRentryDialog::storeSpec(ReportEntrySpec &spec) const
{
    for (std::size_t slot = 0; slot < 2; ++slot)
        storeRow(record_.rows[slot], spec.rowCode[slot], spec.rowFormat[slot]);
    // Unticking drops the header and its text. Ticking keeps a text that is already there and
    // otherwise creates an empty one, so pressing OK does not wipe an existing heading.
    if (!record_.header)
        spec.headerText.reset();
    else if (!spec.headerText)
        spec.headerText = vstring();
}

// Serves both directions of transfer and both dialogs. tableLists must agree with the template in
// use, because it sets the first list item and whether the table default radio is exchanged.
void GRentryDialog::exchangeRows(platform::Transfer &transfer, bool tableLists)
{
    const bool in = transfer.direction() == platform::Transfer::Direction::toControls;
    const int first = tableLists ? 1 : 0;
    for (int slot = 0; slot < 2; ++slot) {
        ReportRowFields &fields = record_.rows[static_cast<std::size_t>(slot)];
        const int offset = slot * secondRowOffset;
        // The lists are filled before the selections below are transferred, since a position means
        // nothing in an empty list. On the way back they are left alone, which keeps the user's
        // choice.
        if (in) {
            // Only the second row may be absent, so only its list goes on to item 7, "No second
            // row".
            fillList(*this, transformList + offset, transformTexts, first, slot == 0 ? 6 : 7);
            fillList(*this, conversionList + offset, conversionTexts, first, 5);
        }
        exchangeItem(transfer, transformList + offset, fields.transformIndex, first);
        exchangeItem(transfer, conversionList + offset, fields.conversionIndex, first);
        if (!tableLists)
            transfer.radio(tableDefaultRadio + offset, fields.tableDefault);
        transfer.radio(fixedDecimalRadio + offset, fields.fixedDecimal);
        transfer.radio(fixedCharsRadio + offset, fields.fixedChars);
        transfer.radio(autoFormatRadio + offset, fields.autoFormat);
        transfer.edit(decimalsEdit + offset, fields.decimals, numberField);
        transfer.edit(charactersEdit + offset, fields.characters, numberField);
    }
    transfer.check(headerCheck, record_.header);
}

void GRentryDialog::exchange(platform::Transfer &transfer)
{
    // The member list is only written here; a new choice comes back through memberChosen and not
    // through the transfer.
    if (transfer.direction() == platform::Transfer::Direction::toControls && group_) {
        if (platform::DropDownList *list = dropDown(*this, memberList)) {
            list->clear();
            for (int i = 0; i < group_->count(); ++i)
                list->addItem(group_->getMemberText(i).toStdString());
            (void)list->select(*memberIndex_);
        }
    }
    exchangeRows(transfer, false);
}

// A different member closes the dialog with the list's own id as the answer, which tells
// runReportEntryDialog to open it again for the new index. Choosing the current member again, or
// nothing, leaves the dialog open.
void GRentryDialog::memberChosen()
{
    const platform::DropDownList *list = dropDown(*this, memberList);
    if (!list || list->selected() < 0 || list->selected() == *memberIndex_)
        return;
    *memberIndex_ = list->selected();
    EndDialog(memberList);
}

GRtableDialog::GRtableDialog(const char *templateName) : GRentryDialog(templateName) {}

void GRtableDialog::loadSpec(const GrpReportSpec &spec)
{
    GRentryDialog::loadSpec(spec);
    for (std::size_t block = 0; block < 2; ++block) {
        const int code = spec.blockFrequency[block];
        // Code 50 maps to "None" at position 4; 51 and any code not listed show as "Native
        // frequency".
        record_.blockIndex[block] = code == 0    ? 1
                                    : code == 1  ? 2
                                    : code == 2  ? 3
                                    : code == 50 ? 4
                                                 : 0;
    }
    record_.yearsPerRow = formatInt(spec.yearsPerRow).toStdString();
    record_.columns = formatInt(spec.periodColumns).toStdString();
    record_.naLabel = spec.naText.toStdString();
    record_.useDisplayNames = spec.useDisplayNames ? 1 : 0;
    record_.allData = spec.layoutMode == 0 ? 1 : 0;
    record_.annualOnly = spec.layoutMode == 0 ? 0 : 1;
    // Layout mode 2 means the first columns and gives 0; modes 0 and 1 give 1. Mode 0 thus
    // preselects "last" in case the user turns to the annual layout.
    record_.lastChoice = spec.layoutMode < 2 ? 1 : 0;
}

void GRtableDialog::storeSpec(GrpReportSpec &spec) const
{
    GRentryDialog::storeSpec(spec);
    // Indexed by position in blockTexts; position 4 and anything out of range give 50, no block.
    static constexpr int blockCodes[] = {51, 0, 1, 2};
    for (std::size_t block = 0; block < 2; ++block) {
        const int index = record_.blockIndex[block];
        spec.blockFrequency[block] = index >= 0 && index < 4 ? blockCodes[index] : 50;
    }
    spec.useDisplayNames = record_.useDisplayNames ? 1 : 0;
    // At least one year per row and one column, so an entry of 0 is stored as 1.
    spec.yearsPerRow = std::max(toInt(record_.yearsPerRow), 1);
    spec.periodColumns = std::max(toInt(record_.columns), 1);
    spec.naText = vstring(record_.naLabel);
    // The all-data radio decides first, and the first/last list counts only without it: "last"
    // gives 1 and "first" gives 2.
    spec.layoutMode = record_.allData ? 0 : record_.lastChoice ? 1 : 2;
}

// Replaces the base exchange instead of calling it, as this dialog has no member list, and shares
// only exchangeRows.
void GRtableDialog::exchange(platform::Transfer &transfer)
{
    const bool in = transfer.direction() == platform::Transfer::Direction::toControls;
    for (int block = 0; block < 2; ++block) {
        const int id = blockList + block * secondRowOffset;
        if (in)
            fillList(*this, id, blockTexts, 0, block == 0 ? 3 : 4);
        // These lists start at item 0, so position and record index are equal and need no shift.
        transfer.listSelection(id, record_.blockIndex[static_cast<std::size_t>(block)]);
    }
    exchangeRows(transfer, true);
    transfer.radio(allDataRadio, record_.allData);
    transfer.radio(annualOnlyRadio, record_.annualOnly);
    transfer.edit(yearsPerRowEdit, record_.yearsPerRow, numberField);
    if (in) {
        if (platform::DropDownList *list = dropDown(*this, firstLastList)) {
            // The order of the two items makes the list position equal to lastChoice: 0 for first,
            // 1 for last.
            list->clear();
            list->addItem(" first");
            list->addItem(" last");
        }
    }
    transfer.listSelection(firstLastList, record_.lastChoice);
    transfer.edit(columnsEdit, record_.columns, numberField);
    transfer.edit(naLabelEdit, record_.naLabel, naLabelField);
    transfer.check(displayNamesCheck, record_.useDisplayNames);
}

// Edits the group's own table specification in place, but only after OK; any other answer leaves
// it untouched. A missing specification answers 2, the same as the Cancel button.
int runReportTableDialog(series_list &group)
{
    GrpReportSpec *spec = group.ensureReportSpec();
    if (!spec)
        return 2;
    GRtableDialog dialog("GRS_Table");
    dialog.loadSpec(*spec);
    const int answer = dialog.Execute();
    if (answer != 1)
        return answer;
    dialog.storeSpec(*spec);
    group.markModified();
    return answer;
}

// Shows the dialog again for as long as the user picks other members. The index is a copy, so the
// caller does not see the switch.
int runReportEntryDialog(series_list &group, int member)
{
    int answer = 2;
    do {
        // Must come before the lookup below, because the constructor brings member into range. A
        // fresh dialog is built on each pass, with that member's rows loaded into it.
        GRentryDialog dialog(group, member, "GRS_Entry");
        ReportEntrySpec *spec = group.reportEntrySpec(member);
        if (!spec)
            return 2;
        dialog.loadSpec(*spec);
        answer = dialog.Execute();
        // Only OK stores; an answer that switches members goes round the loop without calling
        // storeSpec.
        if (answer == 1) {
            dialog.storeSpec(*spec);
            group.markModified();
        }
    } while (answer == memberList);
    return answer;
}

// The dialogs find their layouts by the names "GRS_Entry" and "GRS_Table", so this has to run
// before either is opened.
void installGroupReportDialogs()
{
    platform::registerDialogTemplate(entryTemplate());
    platform::registerDialogTemplate(tableTemplate());
}

} // namespace zolvin
