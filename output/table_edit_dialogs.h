// table_edit_dialogs.h: the typed records and the runs of the table editing dialogs: column
// widths, number format and justification (one dialog on two templates), insertion and deletion
// of rows or columns, and horizontal lines.
#pragma once

#include <string>

namespace zolvin {

// Column widths (template "COLUMNWIDTH", "Column Width").
struct ColumnWidthDialogData {
    std::string firstColumn; // edit 880, 12 characters: column letters
    std::string lastColumn;  // edit 881, 12
    std::string width;       // edit 882, 12: numeric characters
    int allColumns = 0;      // radio 878 "&All columns"
    int selected = 0;        // radio 879 "&Selected:"
};

// Number format ("NUMERICFORMAT", "Number Format") and justification ("JUSTIFY",
// "Justification"): one record for both.
struct NumbFormatDialogData {
    int allCells = 0;        // radio 878 "&All cells"
    int selectedCells = 0;   // radio 879 "&Selected cells:"
    std::string upperLeft;   // edit 880, 12
    std::string lowerRight;  // edit 881, 12
    std::string characters;  // edit 883, 4
    std::string decimals;    // edit 886, 4
    int fixedCharacters = 0; // radio 884 "&Fixed characters" ("&Fixed digits:" in JUSTIFY)
    int fixedDecimal = 0;    // radio 885 "Fixed &decimal:"
    int noChange = 0;        // radio 887 "&No change"
    int right = 0;           // radio 889 "&Right"
    int left = 0;            // radio 888 "&Left"
    int centre = 0;          // radio 890 "&Center"
};

// Insertion and deletion ("DENSEINSDEL", "Insert-Delete").
struct DInsDelDialogData {
    int insert = 0;        // radio 900 "&Insert"
    int remove = 0;        // radio 901 "&Delete"
    int columns = 0;       // radio 902 "&Columns"
    int rows = 0;          // radio 903 "&Rows"
    std::string firstCell; // edit 905, 10: the first address
    std::string second;    // edit 907, 10: the count, or the second address
    std::string lastCell;  // the selection's last cell, offered when Delete is chosen
};

// Horizontal lines ("TABLELINE", "Horizontal Lines").
struct DLineDialogData {
    int add = 0;             // radio 910 "&Add line"
    int remove = 0;          // radio 911 "&Remove line"
    std::string row;         // edit 912, 10: the row number
    std::string firstColumn; // edit 905, 10
    std::string lastColumn;  // edit 907, 10
};

// Each runs its dialog modally on the record, owned by the main window: 1 for OK (the record
// holds the controls' values), 2 otherwise.
int runColumnWidthDialog(ColumnWidthDialogData &data);
// justification: the "JUSTIFY" template, else "NUMERICFORMAT".
int runNumbFormatDialog(NumbFormatDialogData &data, bool justification);
int runDInsDelDialog(DInsDelDialogData &data);
int runDLineDialog(DLineDialogData &data);

// Registers the five templates.
void installTableEditDialogs();

} // namespace zolvin
