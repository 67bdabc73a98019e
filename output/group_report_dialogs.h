// group_report_dialogs.h: the dialogs that edit a group report's layout ("GRS_Table") and the
// rows of one member ("GRS_Entry"), with the records they move to and from the specifications.
#pragma once

#include "platform/ui/dialog.h"

#include <array>
#include <string>

namespace zolvin {

struct GrpReportSpec;
struct ReportEntrySpec;
class series_list;

// The dialog's fields of one data row. The list indexes are the item
// numbers of the full lists (0 "Table default" first), whatever list the
// dialog shows.
struct ReportRowFields {
    int fixedDecimal = 0;         // radio "Fixed decimal"
    int fixedChars = 0;           // radio "Fixed chars"
    int autoFormat = 0;           // radio "Auto format"
    int tableDefault = 0;         // radio "Table default" (row dialog only)
    std::string decimals = "2";   // decimals edit, 4-byte field
    std::string characters = "7"; // characters edit, 4-byte field
    int transformIndex = 0;       // 0 table default .. 6, 7 no second row
    int conversionIndex = 0;      // 0 table default .. 5 last period
};

// The record of the row dialog; the table dialog adds its layout fields.
struct ReportDialogRecord {
    std::array<ReportRowFields, 2> rows; // first and second data row
    int header = 0;                      // "Place row above data for blank line or heading"
    // Table dialog only.
    std::array<int, 2> blockIndex{0, 1}; // 0 native, 1 annual, 2 quarterly, 3 monthly, 4 none
    int useDisplayNames = 1;             // "Use display names as default labels"
    int allData = 1;                     // "Current sample for all data"
    int annualOnly = 0;                  // "Current sample for annual "
    int lastChoice = 1;                  // 1 " last", 0 " first"
    std::string yearsPerRow = "1";       // 4-byte field
    std::string columns = "4";           // 4-byte field
    std::string naLabel = "-- ";         // 10-byte field
};

// Row options of one member of a group (template "GRS_Entry", caption
// "Series Table Row Description"). Choosing another member in the series
// list ends the dialog with 1665 and leaves the chosen index in the caller's
// variable, so that the caller opens it again on that member.
class GRentryDialog : public platform::Dialog {
public:
    // memberIndex is clamped to the members first.
    GRentryDialog(series_list &group, int &memberIndex, const char *templateName);

    // Fill the record from a specification and back (see the class records).
    void loadSpec(const ReportEntrySpec &spec);
    void storeSpec(ReportEntrySpec &spec) const;

    ReportDialogRecord &record() { return record_; }

protected:
    explicit GRentryDialog(const char *templateName);
    void exchange(platform::Transfer &transfer) override;
    // The row fields and the header box; `tableLists` shows the lists without "Table default".
    void exchangeRows(platform::Transfer &transfer, bool tableLists);

    ReportDialogRecord record_;

private:
    void memberChosen();

    series_list *group_ = nullptr;
    int *memberIndex_ = nullptr;
};

// Table options of a group report (template "GRS_Table", caption "Table Options").
class GRtableDialog : public GRentryDialog {
public:
    explicit GRtableDialog(const char *templateName);

    void loadSpec(const GrpReportSpec &spec);
    void storeSpec(GrpReportSpec &spec) const;

protected:
    void exchange(platform::Transfer &transfer) override;
};

// Runs "GRS_Table" over the group's table specification (made when
// missing); OK stores the dialog into it and marks the group modified.
// Answers the button that ended it (1 OK).
int runReportTableDialog(series_list &group);
// Runs "GRS_Entry" on member i, again for each member chosen in its list;
// OK stores the rows into that member's specification and marks the group
// modified. Answers the button that ended the last run.
int runReportEntryDialog(series_list &group, int member);

// Registers both templates.
void installGroupReportDialogs();

} // namespace zolvin
