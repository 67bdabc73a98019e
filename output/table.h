// table.h: the table view behind every tabular output: title, column widths, row flags, the cell
// interface that views fill, the standard header and wrapped text, and the text form.
#pragma once

#include "core/objects/view_object.h"
#include "core/settings/fonts.h"
#include "output/cell.h"

#include <array>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace zolvin {

namespace platform {
class Window;
}

class ObjectPane;
class TextObject;
class sample;

// Bits of a row's flag word; they combine.
enum RowFlag : int {
    rowSingleRule = 0x01,     // a single rule under every cell (rich text)
    rowDoubleRule = 0x04,     // the whole row is a double line
    rowHidden = 0x10,         // hidden everywhere
    rowSpanning = 0x20,       // the first text after column 0 is centred over the line
    rowSpanningKeeps = 0x200, // spanning, keeping the cell's justification on screen
    rowNotOnScreen = 0x40,
    rowNotPrinted = 0x80, // not printed and not in the text form
};

// What a row is shown for: the screen, print and text, or anything else
// (where only the hidden bit counts).
enum RowPurpose : int { purposeScreen = 0, purposePrint = 1, purposeAny = 2 };

// The style codes of tables (`kindCode`).
inline constexpr int tableKindPlain = 11;
inline constexpr int tableKindDenseOutput = 1;

// Widest text form, in characters.
inline constexpr int maxTextFormWidth = 1024;

// The table view. It holds no cells itself: each subclass answers `getCell`,
// computing a cell or loading a stored one into one of its prototype cells;
// a cell answered stays valid until the next `getCell` on the same table.
// The pane that shows a table owns it; a table never owns its sample.
class Table : public viewObject {
public:
    // A plain table (kind 11) of the given size, every column defaultWidth
    // tenths of a character wide, no title, no font of its own; it records
    // the current workfile's sample. Nothing is sized while an error is pending.
    Table(int columns, int rows, int defaultWidth);
    ~Table() override;

    // --- Object protocol ---
    int typeCode() const override;         // 5, TABLE
    int viewMenuIndex() const override;    // 22
    int procMenuIndex() const override;    // 25
    int contextMenuIndex() const override; // 15
    NobAttr &getAttributes() override;
    // True for 0 <= first (column) < columnCount and 0 <= second (row) <
    // rowCount; otherwise false and, with report, error 132 with subject
    // "(row+1,col+1)" and detail "table " + the name.
    bool checkIndex(int first, int second, bool report) const override;
    // 0 the table itself; 9 toggles the grid and shows the table; 14 the
    // text form; 6, 7, 8, 10 and 11 run the editing dialogs below and show the
    // table after OK, nothing after Cancel or refused input; any other code no
    // view. Finished by `attachView`; negative: the current view.
    viewObject *makeView(int viewCode, int flag) override;
    // Code 0 or less: a frozen copy (`freezeCopy`); else `makeView`(code, 1).
    viewObject *makeDetachedView(int viewCode) override;
    // The window of a table object and the grid pane of a table view,
    // through the window layer's hook (error 950 and null without it).
    ObjectWindow *openWindow() override;
    ObjectPane *makePane(viewObject *hostView, ObjectWindow *window) override;
    // Prints the table on the printer object, the title naming the document; no options
    // asked.
    void print(const vstring &title) override;
    // The same from a window: with ask, unless a program runs, the print options
    // ("TXTPRINTOPT", over the parent) come first and any answer but 1 prints nothing;
    // output routed to frozen objects or a text file takes the table instead of the printer.
    // On the standard output printer the text form goes to standard output as a view. Else
    // the table prints in bands of the columns that fit the page width (column 0 repeated in
    // each when the table has a fixed left column or a row-label column; a column wider than
    // the page alone, cut at the page edge) and pages of lines: the title centred 2.5 lines
    // above each new page's first line, the heading row (`ruleAfterRow`) repeated on a page
    // that starts inside the body, rules, bar cells, and with the box option a double frame
    // per band. A band follows the last 3 lines down only while every row fits in the rest of
    // the page. The printer object reports failures (error 423 or 433).
    virtual void print(const vstring &title, bool ask, platform::Window *parent);
    // The frozen copy: a new `DenseSheet` of the printed rows; null with the error set.
    nobject *freezeCopy() override;
    // For display `toDisplayText`; otherwise the bytes of `toText`.
    vstring textForm(bool forDisplay) override;

    // --- Editing dialogs ---
    // Each starts from the block selected in the table's grid pane (`TableWindowHook::
    // selectedBlock`; rows count the rows shown on screen), runs its dialog and changes the
    // table on OK; it answers the table then, and null after Cancel or when the input is
    // refused (no message). Column widths: x characters (1 to 200) for the columns named, all
    // columns or a range inside the table.
    Table *editColumnWidths();
    // Number cells of the block (or of all cells) get fixed characters (width code -c) or
    // fixed decimals (width code 12) with d decimals, c from 1 to 127 and d from 0 to 127; a
    // justification chosen replaces bits 0x02 and 0x04 of their flag byte, the others kept.
    // Hidden rows are left alone.
    Table *editNumberFormat();
    // Every cell of the block gets the justification chosen (bits 0x02 and 0x04 of its flag
    // byte), unless "No change" is.
    Table *editJustification();
    // Dense tables only: inserts a count of empty columns or rows at the first address, or
    // deletes the columns or rows between the two addresses (whichever comes first).
    Table *insertOrDelete();
    // Adds or removes flag 0x08 on the cells of a shown row from the first to the last column;
    // a dense table grows first to reach the row and the last column (a failed growth changes
    // no cell and leaves its error pending).
    Table *editLines();

    // --- Table operations ---
    virtual void setTitle(const vstring &title);
    virtual const vstring &title() const;
    // The cell at (col, row); here error 200 and null. Every concrete table overrides it.
    virtual cell *getCell(int col, int row);
    // Sets the cell's flag byte; the cell, or null when there is none.
    virtual cell *setCellFlags(int col, int row, int flags);
    // `cell::setFormat` on the cell.
    virtual void setCellFormat(int col, int row, int code);
    // `cell::setText` on the cell and marks the table modified; false without a cell.
    virtual bool setText(int col, int row, const vstring &text);
    virtual bool setCString(int col, int row, const char *text);
    // `cell::setNumber` (spec w.d) on the cell.
    virtual void setNumber(int col, int row, double value, double spec);
    virtual bool setTextWithFlags(int col, int row, const vstring &text, int flags);
    virtual bool setCStringWithFlags(int col, int row, const char *text, int flags);
    virtual void setNumberWithFlags(int col, int row, double value, double spec, int flags);
    // The row becomes a double-rule row (flag word 0x04, replacing it).
    virtual void addDoubleRule(int row);
    // Spreadsheet operations: nothing for a plain table.
    virtual void hideRowsOutsideSample();
    virtual void showAllRows();
    virtual void transpose();
    virtual void reapplyRowFilter();
    // Answers `showLabelRows`.
    virtual int saveDisplaySettings();
    // Whether the view follows the current sample; false here.
    virtual bool isLive() const;
    // Keeps a copy of the font; null changes nothing.
    virtual void setFont(const FontDescription *font);
    // Whether a pane must redraw; false here.
    virtual bool refresh(ObjectPane *pane);
    // Closes the printed page: the band's frame over it; with newPage the printer's next page
    // and the body from its top. Only while the table prints.
    void printPage(bool newPage);
    // Prints the cells of the row for the band's slots first..last at the current line:
    // text cut to its space, justified by its flags, bar cells, rules. linesLeft 0 on a page's
    // last line. offsets: the band-relative left edge of each column. Only while printing.
    void printRow(int row, int flags, int linesLeft, const std::vector<int> &offsets, int first,
                  int last);
    // Whether the pane may paste the text cell by cell; true here.
    virtual bool allowsPaste(int col, int row, std::string_view text);
    // An action at the pane's current cell; nothing here.
    virtual void adjustCurrentCell(int &col, int &row);

    // --- Shape ---
    // (Re)sizes the widths and row flags (0 and 0 release both): widths
    // kept, new columns taking the old trailing default; leading row flags kept.
    void setSize(int columns, int rows, int defaultWidth);
    int columnCount() const { return columnCount_; }
    int rowCount() const { return rowCount_; }
    int kindCode() const { return kindCode_; }
    // The table's font, else the program's default table font.
    const FontDescription &font() const;
    // Tenths of a character; ignored / 0 outside the columns.
    void setColumnWidth(int col, int width);
    // Column 0 as wide as the date labels of the table's sample (the current
    // workfile's when the table has none): annual or undated 70, quarterly or
    // semiannual 90, any other frequency 100, each plus extra (tenths).
    void setDateColumnWidth(int extra);
    int columnWidth(int col) const;
    // The widths of the first n columns (all counted ones for n < 0 or n >=
    // countedColumns), tenths of a character.
    int totalWidth(int n) const;
    // The row's flag word, 0 outside the rows.
    int rowFlags(int row) const;
    // Stores the flag word; a row outside the table changes nothing.
    void setRowFlags(int row, int flags);
    // Every row from row on is hidden (flag word 0x10).
    void hideRowsFrom(int row);
    // Whether a row of these flags is shown for the purpose.
    static bool isRowShown(int flags, int purpose);

    // --- Cells through getCell ---
    int cellFlags(int col, int row);
    void addFlagsToCell(int col, int row, int flags);
    // ORs the flags into cells max(first, 0) .. min(last, columnCount) of a
    // row 0 .. rowCount; nothing for other rows.
    void addCellFlags(int row, int first, int last, int flags);
    // The same cells get the empty text with flag byte 0x08.
    void drawRule(int row, int first, int last);
    void addRowCellFlags(int row, int flags);
    void setRowCellFlags(int row, int flags);
    void setColumnCellFlags(int col, int flags);
    // True without a cell; else, strict or blank-when-empty, `cell::isEmpty`.
    bool isCellEmpty(int col, int row, bool strict);
    // None for an empty cell (strictly); else `cell::text`.
    std::optional<vstring> cellText(int col, int row, bool fullPrecision);
    bool setTextCopy(int col, int row, const vstring &text) { return setText(col, row, text); }
    bool setTextAndFlags(int col, int row, const vstring &text, int flags)
    {
        return setTextWithFlags(col, row, text, flags);
    }
    // The row is a double-rule row, or every cell first .. last has flag 0x08.
    bool isRuleRow(int row, int first, int last);

    // --- Visible rows ---
    int countVisibleRows(int purpose) const;
    // The row of the n-th shown row counting from 0 (n itself when every row
    // is visible); -1 when there is no such row.
    int visibleRowToRow(int n, int purpose) const;
    // visibleRowToRow, and the row cursor goes there.
    int seekVisibleRow(int n, int purpose);
    // Moves the row cursor to the next shown row, not past rowCount, and
    // answers it (unchanged when already at the end).
    int nextVisibleRow(int purpose);

    // --- Text form, header and wrapped text ---
    // The table as a text object of CR LF lines (title, rule, shown rows,
    // closing rule), W = min(totalWidth / 10, 1024) characters wide; widths
    // count characters (UTF-8 code points). Cells never run into each other:
    // a column whose text would touch or overrun the text before it in a row
    // moves right (with the columns after it, W growing alike), so that one
    // blank at least parts them; a number that shows as a negative zero
    // ("-0.000000") shows without its sign. Two equal rule lines never follow
    // each other. Null with the error set.
    std::unique_ptr<TextObject> toText();
    // The lines of the text form as the terminal shows them: LF line ends,
    // trailing blanks dropped. Empty with the error set.
    vstring toDisplayText();
    // Writes "Date: mm/dd/yy   Time: hh:mm", the wrapped "Sample: " line and
    // "Included observations: n" into column 0 from row on, left-justified;
    // row ends past them (and past a double-rule row when withRule). A null
    // sample is the table's recorded sample.
    void writeStandardHeader(const sample *smpl, int &row, bool withRule);
    // Writes the text into column 0 from row on, one row per line wrapped to
    // the table's width; row ends on the last line written. An empty text
    // writes nothing.
    void writeWrappedText(int &row, const vstring &text);

    // --- Display settings ---
    bool showGrid() const { return showGrid_; }
    void setShowGrid(bool on) { showGrid_ = on; }
    bool allRowsVisible() const { return allRowsVisible_; }
    void setAllRowsVisible(bool on) { allRowsVisible_ = on; }
    int firstShownRow() const { return firstShownRow_; }
    void setFirstShownRow(int row) { firstShownRow_ = row < 0 ? 0 : row; }
    int ruleAfterRow() const { return ruleAfterRow_; }
    void setRuleAfterRow(int row) { ruleAfterRow_ = row; }
    int modifiedFlag() const { return modifiedFlag_; }
    void setModifiedFlag(int flag) { modifiedFlag_ = flag; }
    const sample *recordedSample() const { return sample_; }
    int countedColumns() const { return countedColumns_; }
    void setCountedColumns(int count) { countedColumns_ = count; }
    bool fixedLeftColumn() const { return fixedLeftColumn_; }
    void setFixedLeftColumn(bool on) { fixedLeftColumn_ = on; }
    bool fixedTopRow() const { return fixedTopRow_; }
    void setFixedTopRow(bool on) { fixedTopRow_ = on; }
    bool cellBoxes() const { return cellBoxes_; }
    void setCellBoxes(bool on) { cellBoxes_ = on; }
    bool sampleRowsOnly() const { return sampleRowsOnly_; }
    void setSampleRowsOnly(bool on) { sampleRowsOnly_ = on; }
    bool showLabelRows() const { return showLabelRows_; }
    void setShowLabelRows(bool on) { showLabelRows_ = on; }
    bool editable() const { return editable_; }
    void setEditable(bool on) { editable_ = on; }
    int rowLabelColumn() const { return rowLabelColumn_; }
    void setRowLabelColumn(int column) { rowLabelColumn_ = column; }
    // The table's own font; null when it uses the program's default table font.
    const FontDescription *ownFont() const { return font_.get(); }
    // Drops the table's own font (the default table font applies again).
    void clearFont() { font_.reset(); }

protected:
    void setKindCode(int code) { kindCode_ = code; }
    // Takes new counts with their widths (columns entries at least) and row
    // flags (rows entries); the widths array keeps its six spare entries.
    void replaceShape(int columns, int rows, std::vector<int> widths, std::vector<int> rowFlags);
    // The prototypes that computed tables hand out.
    strRefCell &textPrototype() { return textPrototype_; }
    valCell &numberPrototype() { return numberPrototype_; }
    graphCell &barPrototype() { return barPrototype_; }

private:
    // The editing dialog of a view code (6, 7, 8, 10 or 11): the table after OK, else null.
    Table *runEditingDialog(int viewCode);
    // Forgets the lists of shown rows (a row's flags or the row count changed).
    void dropShownRows();
    // Where the columns of the text form start and how wide its rules are.
    struct TextFormLayout {
        std::vector<int> positions; // columnCount + 1 entries: each column's start, then
                                    // where the last one ends; characters, non-decreasing
        int width = 0;              // W: characters of a rule line, 0 .. maxTextFormWidth
    };
    // The text form's columns: each as wide as the table says, except that a
    // column moves right, with every column after it, as far as a text of a
    // shown row needs so that one blank at least parts it from the texts
    // before it in the row (a long label, a number wider than its column).
    // W grows by the same amount, up to maxTextFormWidth.
    TextFormLayout textFormLayout();
    // The text of one row of the text form, W + 10 characters (W for a rule row).
    std::u32string textFormRow(int row, const TextFormLayout &layout);
    // Hands each line of the text form, UTF-8 without its line end, to the
    // writer in order. A rule line right after an equal one is left out.
    // Stops when an error is pending.
    void writeTextLines(const TextFormLayout &layout,
                        const std::function<void(std::string_view)> &writer);

    int kindCode_ = tableKindPlain; // style of table; panes and filters switch on it
    vstring title_;                 // title line of the text form; empty by default
    int columnCount_ = 0;
    int rowCount_ = 0;
    int countedColumns_ = 0;        // leading columns making up the total width
    bool fixedLeftColumn_ = false;  // the grid keeps column 0 in place
    bool fixedTopRow_ = false;      // the grid keeps row 0 in place
    std::vector<int> columnWidths_; // columnCount + 6 entries, tenths of a character
    std::vector<int> rowFlags_;     // rowCount entries, RowFlag bits
    bool cellBoxes_ = false;        // the grid works cell by cell
    bool showGrid_ = false;         // grid lines between cells; view 9 toggles it
    bool sampleRowsOnly_ = false;
    bool showLabelRows_ = false;
    bool editable_ = false;
    bool allRowsVisible_ = false;           // visible-row numbers are row numbers
    int firstShownRow_ = 0;                 // rows above it stay out of the text form
    int ruleAfterRow_ = -1;                 // row under which a double rule is written; -1 none
    int rowLabelColumn_ = 0;                // nonzero: column 0 holds row labels
    int rowCursor_ = 0;                     // current row of the visible-row iteration
    const sample *sample_ = nullptr;        // the current sample when made; not owned
    std::unique_ptr<FontDescription> font_; // null: the program's default table font
    strRefCell textPrototype_;              // flag 4, kind 6
    valCell numberPrototype_;               // flag 4, kind 3, width -10, decimals 0
    graphCell barPrototype_;                // every mark unset
    int modifiedFlag_ = 0;                  // 1 when the shape or a cell changed
    // The rows shown for each purpose, in order, while valid.
    static constexpr int rowPurposeCount = 3;
    mutable std::array<std::vector<int>, rowPurposeCount> shownRows_;
    mutable std::array<bool, rowPurposeCount> shownRowsValid_{};
};

// The lines that head the tables of statistical views (the view object's
// date-and-sample lines): "Date: mm/dd/yy   Time: hh:mm" of the program clock
// in column 0 of row, then the lines `sample::describe` gives for a copy of the
// sample ("Sample: " or, with endpoints adjusted, "Sample(adjusted): " with the
// included pairs; "Included observations: n"; "Excluded observations: n" when
// any are excluded; the last line ending " after adjusting endpoints" when
// endpoints were adjusted), each wrapped to the table's width, and with rule a
// double-rule row. row ends past what was written. Nothing while an error is
// pending; the sample itself is not changed.
void addDateAndSampleLines(Table &table, const sample &smpl, int &row, bool rule);

} // namespace zolvin
