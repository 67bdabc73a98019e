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
// justified and read only. The view is editable: a text typed into column 1 (`setCString`)
// renames the object (row 1, upper-cased; a refused name is shown and the old one kept), sets
// a label field (rows 2, 4-6; the last-update row 3 is read only) or a note line (rows 7 on,
// `nobject::setNoteLine`); row 0 retitles the view; column 0 below row 0 takes nothing. After
// an edit the rows are laid out again from the object and the table's modified flag is 3, so
// the pane showing it repaints. The view never owns the object; null with the error pending.
DenseTable *makeLabelTable(nobject &obj);

// Installs the table hook that makes label views (`nobject::attachView` with code 80).
void installLabelViews();

} // namespace zolvin
