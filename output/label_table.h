// label_table.h: the label view of a named object: its name, label fields, remarks and history
// as a two-column table, and the table hook that makes it for view code 80.
#pragma once

namespace zolvin {

class DenseTable;
class nobject;

// The label view of the object: 2 columns (130 and 2560 tenths), at least 23 rows. Row 0 is
// the title, the object's type name with its first letter upper-cased and " Description"
// (centred, read only); rows 1-7 are "Name: " (the name, "Untitled" without one), "Display
// Name: ", "Last Update: " (read only), "Description: ", "Source: ", "Units: " and "Remarks: "
// beside the label's fields; from row 7 on column 1 lists the remarks, an empty line, then
// the history lines, "History: " beside the first of them. The labels of column 0 are right
// justified and read only. The table is what the label holds when it is made; null with the
// error pending.
DenseTable *makeLabelTable(nobject &obj);

// Installs the table hook that makes label views (`nobject::attachView` with code 80).
void installLabelViews();

} // namespace zolvin
