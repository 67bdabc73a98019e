// db_dialogs.h: the dialogs of a database window: the easy and advanced queries, the workfile an
// export goes to, an object's record description and the new name of a record.
#pragma once

#include "platform/ui/dialog.h"
#include "workfile/ui/ob_filter.h"

#include <string>
#include <vector>

namespace zolvin {

// Control ids of the database dialogs.
enum DatabaseDialogControl : int {
    advancedSelectEdit = 1150,      // "Select (name && type are automatically included)"
    advancedWhereEdit = 1151,       // "Where"
    advancedOrderEdit = 1152,       // "Order by"
    advancedAscendingRadio = 1153,  // "Ascending"
    advancedDescendingRadio = 1154, // "Descending"
    exportWorkfileCombo = 1163,     // "Workfile for selected"
    recordTextEdit = 1800,          // the record description
    recordPathStatic = 1801,        // "Database: " and the path
};

// "DBRename": the one-field dialog of a record's new name (25 characters).
inline constexpr int databaseRenameLimit = 26;

// The transfer record of the advanced query: the select text (at most 255
// characters), the condition (2999), the sort field (63) and the two order
// buttons.
struct AdvancedQueryRecord {
    std::string select;
    std::string condition;
    std::string sortField;
    int descending = 0;
    int ascending = 1;
};

// "AdvancedQuery": the columns, the condition and the order of a database list.
class AdvQuery final : public platform::Dialog {
public:
    AdvQuery(platform::Window *parent, AdvancedQueryRecord &record);

protected:
    void exchange(platform::Transfer &transfer) override;

private:
    AdvancedQueryRecord &record_; // the caller's; changed on OK only
};

// "EasyQuery": the object filter of a database (name and description
// patterns, types, the six column boxes) on the filter's transfer record.
class EasyQueryDialog final : public platform::Dialog {
public:
    EasyQueryDialog(platform::Window *parent, ObjectFilterTransfer &record);

protected:
    void exchange(platform::Transfer &transfer) override;

private:
    ObjectFilterTransfer &record_; // the caller's; changed on OK only
};

// "DBExport": the workfile the selection goes to: the open workfiles' names
// in upper case, then "New Workfile"; the chosen index is the caller's.
class QZDBexportDialog final : public platform::Dialog {
public:
    QZDBexportDialog(platform::Window *parent, std::vector<std::string> workfileNames, int &chosen);

protected:
    void exchange(platform::Transfer &transfer) override;

private:
    std::vector<std::string> names_; // upper case; "New Workfile" last
    int &chosen_;                    // index into names_
};

// "ObjTextDisplay": the description of one record. "&Export to WF" ends it
// with 1, "E&xit" with 2.
class QZDBobjDisplayDialog final : public platform::Dialog {
public:
    QZDBobjDisplayDialog(platform::Window *parent, const std::string &path, std::string text);
    // "Database: " + the path when it is not empty and shorter than 35
    // characters, else the path alone.
    static std::string pathCaption(const std::string &path);

protected:
    void exchange(platform::Transfer &transfer) override;

private:
    std::string caption_;
    std::string text_;
};

// Registers the templates of these dialogs and of "DBRename" (once).
void registerDatabaseDialogTemplates();

} // namespace zolvin
