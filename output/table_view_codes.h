// table_view_codes.h: the view codes of the table, named once.
//
// The table's makeView dispatches on them; the five editing dialogs show the table again.
// table_view_codes_test.cpp checks that no code stands twice.
#pragma once

namespace zolvin {

enum TableViewCode : int {
    tableSheet = 0,             // the table itself
    tableColumnWidthDialog = 6, // the editing dialogs
    tableNumberFormatDialog = 7,
    tableJustificationDialog = 8,
    tableGridToggle = 9, // shows or hides the grid and shows the table
    tableInsertDeleteDialog = 10,
    tableLinesDialog = 11,
    tableTextForm = 14, // the table as text
};

// Every code above, for the check that none stands twice.
inline constexpr int tableViewCodeList[] = {
    tableSheet,      tableColumnWidthDialog,  tableNumberFormatDialog, tableJustificationDialog,
    tableGridToggle, tableInsertDeleteDialog, tableLinesDialog,        tableTextForm,
};

} // namespace zolvin
