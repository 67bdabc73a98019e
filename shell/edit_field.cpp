// edit_field.cpp: the in-cell editor: loading the current cell, typing, commit and discard, and
// the keys that move the current cell.
#include "shell/edit_field.h"

#include "core/app/shell_services.h"
#include "core/text/error_state.h"
#include "output/cell.h"
#include "output/table.h"
#include "shell/base_window.h"
#include "shell/table_window.h"
#include "workfile/store/workfile.h"

#include <algorithm>

namespace zolvin {

namespace {

constexpr int keyF2 = 0x71; // F2: caret mode
constexpr int editorCutCommand = 24322;
constexpr int editorCopyCommand = 24323;
constexpr int editorPasteCommand = 24324;
constexpr int editorSaveCommand = 24333;
constexpr int editorSaveAsCommand = 24334;
constexpr int caretEnd = 600; // F2 puts the caret past any cell text

// Enter, Esc, Up and Down leave the cell in both modes. Left and Right leave it outside caret
// mode; inside it they count as editing keys in keyDown, like the keys not listed here.
bool movesCell(int key, bool caretMode)
{
    switch (key) {
    case platform::keyReturn:
    case platform::keyEscape:
    case platform::keyUp:
    case platform::keyDown:
        return true;
    case platform::keyLeft:
    case platform::keyRight:
        return !caretMode;
    default:
        return false;
    }
}

} // namespace

// The pane is kept as a window id, not as a pointer: each command below calls pane() when it runs,
// so a copy or paste after the pane has gone does nothing.
TEditField::TEditField(TBaseWindow *parent, TTableWindow &pane)
    : RichEdit(parent, controlId), paneId_(pane.windowId())
{
    setTextLimit(32767);
    // The edit menu's commands while the editor has the focus: the grid's
    // copy and paste, and the window's save.
    for (int command : {editorCopyCommand, editorCutCommand})
        addCommand(command, [this] {
            if (TTableWindow *grid = this->pane())
                grid->copy();
        });
    addCommand(editorPasteCommand, [this] {
        if (TTableWindow *grid = this->pane())
            grid->paste();
    });
    addCommand(editorSaveCommand, [this] {
        if (TBaseWindow *owner = ownerWindow())
            (void)owner->save();
        showPendingError();
    });
    addCommand(editorSaveAsCommand, [this] {
        if (TBaseWindow *owner = ownerWindow())
            (void)owner->saveAs(vstring());
        showPendingError();
    });
}

TBaseWindow *TEditField::ownerWindow() const
{
    TTableWindow *grid = pane();
    return grid ? grid->ownerWindow() : nullptr;
}

// Null when the id finds no window, or finds one that is not a grid pane; callers test the result,
// or run after a test already made in keyDown.
TTableWindow *TEditField::pane() const
{
    return dynamic_cast<TTableWindow *>(platform::findWindow(paneId_));
}

void TEditField::reset()
{
    setText("");
    setSelection(0, -1);
    if (TTableWindow *grid = pane(); grid && grid->table()) {
        const FontDescription &font = grid->table()->font();
        platform::CharFormat format;
        format.faceName = font.faceName.isEmpty() ? format.faceName : font.faceName.toStdString();
        // The sign of the height is dropped, 0 counts as 10, and the result is held between 8 and
        // 14: -12 gives 12, 0 gives 10 and 20 gives 14.
        format.pointHeight = std::clamp(font.height == 0 ? 10 : std::abs(font.height), 8, 14);
        format.bold = false;
        // The low two bits of the field hold the pitch, and 1 is the fixed pitch of the Windows
        // font structures.
        format.fixedPitch = (font.pitchAndFamily & 3) == 1;
        setSelectionCharFormat(format);
    }
    setSelection(0, 0);
}

void TEditField::loadCell(int col, int displayRow)
{
    caretMode_ = false;
    // Emptying comes first, so that each early return below leaves an empty editor and not the
    // text of the previous cell.
    reset();
    TTableWindow *grid = pane();
    Table *table = grid ? grid->table() : nullptr;
    if (!table || col < 0 || col >= table->columnCount() || displayRow < 0)
        return;
    // Sheets can show rows in another order or number than the table holds them, so the display
    // row is translated before the table is asked for the cell.
    const int row = grid->tableRowOf(displayRow);
    if (row < 0 || row >= table->rowCount())
        return;
    cell *c = table->getCell(col, row);
    if (!c || c->isEmpty())
        return;
    if (c->flags() & cellReadOnly) {
        setText("cell can not be edited");
        setSelection(0, 0);
        return;
    }
    const std::optional<vstring> text = c->text(true);
    if (!text)
        return;
    setText(text->toStdString());
    // The whole text is selected, so the first character typed replaces it; F2 in keyDown drops
    // this selection to edit within the text.
    setSelection(0, -1);
}

// Writes to editedColumn_ and editedRow_, which the key, character and mouse handlers set from the
// grid's current cell, so it must run before that cell moves.
void TEditField::commit()
{
    TTableWindow *grid = pane();
    Table *table = grid ? grid->table() : nullptr;
    if (!editDirty_ || editedRow_ < 0 || !table) {
        editDirty_ = false;
        return;
    }
    // The flag goes down before the write: the SetFocus call at the end can lead to EvSetFocus,
    // which reloads the cell when no edit is pending.
    editDirty_ = false;
    const std::string typed = text();
    clearStatusLine();
    // The edited row is a display row. A negative answer means there is no table row to write to,
    // and the setter is not called.
    const int row = grid->writableRowOf(editedRow_);
    if (row >= 0)
        (void)table->setCString(editedColumn_, row, typed.c_str());
    if (workfile *current = currentWorkfile())
        current->setModified(true);
    if (table->modifiedFlag() != 0)
        if (TBaseWindow *owner = grid->ownerWindow())
            owner->refreshWorkfileWindows();
    grid->invalidateAll();
    // Focus comes back to the editor when its window is the active object window; another active
    // window keeps it.
    if (!hasFocus() && grid->ownerWindow() == getActiveObjectWindow())
        SetFocus();
}

void TEditField::markDirty()
{
    editDirty_ = true;
    if (TTableWindow *grid = pane())
        grid->invalidate();
}

void TEditField::keyDown(int key, int repeat)
{
    TTableWindow *grid = pane();
    if (!grid)
        return;
    editedColumn_ = grid->currentColumn();
    editedRow_ = grid->currentRow();
    if (key == keyF2) {
        if (repeat != 1)
            return;
        if (!caretMode_) {
            // An empty selection at the end replaces the full selection made by loadCell, so that
            // typing adds to the text instead of replacing it.
            setSelection(caretEnd, caretEnd);
            markDirty();
        }
        caretMode_ = !caretMode_;
        return;
    }
    if (movesCell(key, caretMode_)) {
        moveCurrentCell(key);
        return;
    }
    editDirty_ = true;
    if (key == platform::keyDelete) {
        const platform::Selection chosen = selection();
        // Without a selection, Delete takes the character after the caret: a caret at 3 selects 3
        // to 4, which is then replaced by nothing.
        if (chosen.start == chosen.end)
            setSelection(chosen.start, chosen.start + 1);
        (void)replaceSelection("");
    }
    if (key == platform::keyBack || key >= ' ')
        grid->invalidate();
}

// Runs in a fixed order: commit the old cell, repaint it without its selection, work out the new
// position, then scroll, make the cell current and load it. For Esc the position stays the same,
// so the load brings back the table's text.
void TEditField::moveCurrentCell(int key)
{
    TTableWindow *grid = pane();
    Table *table = grid->table();
    if (key != platform::keyEscape)
        commit();
    editDirty_ = false;
    grid->setSelectionShown(false);
    grid->UpdateWindow();
    grid->setSelectionShown(true);
    int col = grid->currentColumn();
    int row = grid->currentRow();
    switch (key) {
    case platform::keyLeft:
        --col;
        break;
    case platform::keyUp:
        --row;
        break;
    case platform::keyRight:
    case platform::keyReturn:
        ++col;
        break;
    case platform::keyDown:
        ++row;
        break;
    default:
        break;
    }
    if (col < 1)
        col = 0;
    // In a group sheet Enter wraps one column earlier than Right does. With 5 pane columns the
    // last is 4: Right wraps when it reaches 5, Enter already when it reaches 4.
    int lastColumn = grid->paneColumns() - 1;
    if (key == platform::keyReturn && table && table->kindCode() == groupSheetKind)
        --lastColumn;
    // Past the last column the move continues at the start of the next row, on column 1 when
    // column 0 is a header, and the pane scrolls back sideways while keeping its vertical
    // position.
    if (col > lastColumn) {
        ++row;
        if (table && table->kindCode() == labelViewKind)
            col = 1;
        else
            col = grid->leftHeader() ? 1 : 0;
        if (TTableScroller *scroller = grid->scroller())
            scroller->scrollTo(col, scroller->yPosition());
    }
    // On the bottom row Down stays there, and a wrap goes back to the start of that same row; a
    // pane without rows gives row 0.
    row = std::clamp(row, 0, std::max(grid->paneRows() - 1, 0));
    grid->scrollIntoView(col, row);
    grid->setCurrentCell(col, row);
    loadCell(col, row);
    grid->UpdateWindow();
}

void TEditField::EvKeyDown(int key, int)
{
    keyDown(key, 1);
}

void TEditField::EvChar(int character, int)
{
    // Enter and Esc never reach the text; Esc throws the edit away.
    if (character == platform::keyReturn)
        return;
    if (character == platform::keyEscape) {
        if (TTableWindow *grid = pane())
            loadCell(grid->currentColumn(), grid->currentRow());
        editDirty_ = false;
        return;
    }
    if (character == platform::keyBack) {
        // Backspace without a selection takes the character before the caret: a caret at 3 selects
        // 2 to 3. At position 0 nothing is selected and the text stays as it is.
        const platform::Selection chosen = selection();
        if (chosen.start == chosen.end && chosen.end > 0)
            setSelection(chosen.end - 1, chosen.end);
        (void)replaceSelection("");
    } else if (character >= ' ') {
        (void)replaceSelection(std::string(1, static_cast<char>(character)));
    } else {
        // Other control characters return here, before the edit is marked dirty.
        return;
    }
    if (TTableWindow *grid = pane()) {
        editedColumn_ = grid->currentColumn();
        editedRow_ = grid->currentRow();
    }
    markDirty();
}

void TEditField::EvSetFocus(int)
{
    TTableWindow *grid = pane();
    TBaseWindow *owner = grid ? grid->ownerWindow() : nullptr;
    if (!owner)
        return;
    setFocusedObjectWindow(owner);
    // Activation is left to the owner when another object window is active; the cell is not loaded
    // on that path.
    if (owner != getActiveObjectWindow()) {
        owner->activate();
        return;
    }
    // A pending edit keeps its text when the focus returns, since loading the cell would overwrite
    // it.
    if (!editDirty_)
        loadCell(grid->currentColumn(), grid->currentRow());
}

void TEditField::EvLButtonDown(int, platform::Point)
{
    TTableWindow *grid = pane();
    if (!grid)
        return;
    // A click starts an edit of the current cell in caret mode, so that Left and Right no longer
    // leave the cell.
    caretMode_ = true;
    editedColumn_ = grid->currentColumn();
    editedRow_ = grid->currentRow();
    markDirty();
}

} // namespace zolvin
