// table_window_hook.h: what tables ask of the window layer: a window of a table object and the
// grid pane that shows a table view and its selection, installed by the shell at start-up.
#pragma once

namespace zolvin {

class ObjectPane;
class ObjectWindow;
class Table;
class viewObject;

// A block of a grid pane's cells, inclusive: table columns and shown rows (purpose 0). The first
// column is negative when nothing is selected.
struct TableBlock {
    int firstColumn = -1;
    int firstRow = -1;
    int lastColumn = -1;
    int lastRow = -1;
    bool isEmpty() const { return firstColumn < 0; }
};

// The table windows as the output layer sees them. The defaults answer as a
// program without table windows: error 950 and null.
class TableWindowHook {
public:
    virtual ~TableWindowHook() = default;

    // Makes and opens the window of a table object showing the table; the
    // table's header points to it. Default: error 950 "Table windows", null.
    virtual ObjectWindow *openTableWindow(Table &table);
    // Makes the grid pane that shows the table in the window (not yet
    // created); the window takes it. Default: error 950 "Table panes", null.
    virtual ObjectPane *makeTablePane(Table &table, viewObject *hostView, ObjectWindow *window);
    // The block selected in the grid pane of the table's window, the editing dialogs' starting
    // point. Default: nothing selected.
    virtual TableBlock selectedBlock(Table &table);
};

// The installed hook (the defaults until the shell installs its own).
TableWindowHook &tableWindowHook();
// Installs the hook; the caller keeps it alive while installed. Null restores the defaults.
void installTableWindowHook(TableWindowHook *hook);

} // namespace zolvin
