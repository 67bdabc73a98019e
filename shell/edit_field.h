// edit_field.h: the in-cell editor of an editable table: the current cell's text in the title
// band, typed over, committed to the table or thrown away, and the keys that move the cell.
#pragma once

#include "platform/ui/rich_edit.h"

#include <string>

namespace zolvin {

class TBaseWindow;
class TTableWindow;

// The editor of a grid pane (control 997, a child of the object window). It
// holds the text of the pane's current cell; typing marks it dirty, and
// `commit` writes it into the table through the table's own setter. It
// never owns the pane or the table; it finds its pane by window id, so that
// it outlives a pane safely.
class TEditField : public platform::RichEdit {
public:
    static constexpr int controlId = 997;

    TEditField(TBaseWindow *parent, TTableWindow &pane);
    std::string GetClassName() const override { return "TEditField"; }

    TTableWindow *pane() const;
    // The object window of the pane; null without one.
    TBaseWindow *ownerWindow() const;
    bool editDirty() const { return editDirty_; }
    int editedRow() const { return editedRow_; }
    int editedColumn() const { return editedColumn_; }
    bool caretMode() const { return caretMode_; }

    // Empties the text and selects nothing, in the table font's face (8 to 14 points).
    void reset();
    // The cell's full-precision text, selected whole so that typing replaces
    // it; empty for an empty cell or outside the table; "cell can not be
    // edited" for a read-only cell. Leaves caret mode.
    void loadCell(int col, int displayRow);
    // Writes a dirty edit, its whole text, into the edited cell
    // (`Table::setCString` at its table row); the current workfile is marked modified and its
    // windows refreshed when the table's shape changed. Clean afterwards in every case.
    void commit();
    // The keys of the editor: F2 toggles caret mode; Enter, Esc, Up, Down,
    // and Left or Right outside caret mode move the current cell (committing
    // first, but for Esc, which throws the edit away); any other key edits.
    void keyDown(int key, int repeat = 1);

protected:
    void EvKeyDown(int key, int modifiers) override;
    void EvChar(int character, int modifiers) override;
    void EvSetFocus(int lostFocusId) override;
    void EvLButtonDown(int keyFlags, platform::Point point) override;

private:
    void moveCurrentCell(int key);
    void markDirty();

    int paneId_;             // window id of the grid pane
    bool editDirty_ = false; // an edit not yet written to the table
    int editedRow_ = -1;     // display row of the cell being edited; -1 none
    int editedColumn_ = -1;  // its column; -1 none
    bool caretMode_ = false; // F2: Left and Right move the caret, not the cell
};

} // namespace zolvin
