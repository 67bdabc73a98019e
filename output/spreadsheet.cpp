// spreadsheet.cpp: the live matrix and series sheets: cells built from the object on demand, edits
// written back (through the display units for series), and the layouts of the series sheet.
#include "output/spreadsheet.h"

#include "core/dates/basedate.h"
#include "core/dates/sample.h"
#include "core/objects/nobject.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "numeric/matrix/base_matrix.h"
#include "output/display_units.h"
#include "output/sheet_dialogs.h"
#include "series/series.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <array>

namespace zolvin {

namespace {

// Number format of a new column: best fit in 9 characters.
constexpr double defaultColumnFormat = -9.0;
// Spare entries of the column formats beyond the columns.
constexpr int spareFormats = 7;
// Width of the matrix sheet's row-label column and of the series sheet's columns.
constexpr int matrixLabelColumnWidth = 80;
constexpr int seriesColumnWidth = 120;
constexpr int sheetColumnWidth = 120;
// Text cells of sheets are centred; read-only ones add the read-only bit.
constexpr std::uint8_t sheetTextFlags = cellCentred;
constexpr std::uint8_t readOnlyTextFlags = cellCentred | cellReadOnly;
// Date text style of row labels: two-digit years for daily and weekly data.
constexpr int rowDateStyle = 20;

// Indexed by the display transform code in SpreadSheet::title, so the order must follow the codes.
// A code without an initialiser here would leave a null pointer in the array.
constexpr std::array<const char *, displayUnitCount> transformPrefixes = {"",
                                                                          "Difference ",
                                                                          "Year Difference ",
                                                                          "% Change ",
                                                                          "% Change (Annual Rate) ",
                                                                          "Year % Change "};

// The rows and the first-header number of the wrapped layout by frequency.
struct WrappedShape {
    // perRow is the number of observations in one table row, offset the number of blank cells
    // before observation 0 in the first data row, and firstHeader the number shown above the first
    // data column.
    int perRow;
    int offset;
    int firstHeader;
};

// Year and period of observation 0 of the sample's dates.
WrappedShape wrappedShape(sample &dates)
{
    const std::int32_t *first = dates.obsToDate(0);
    const int year = first[0];
    const int period = first[1];
    // The % operator keeps the sign of its left operand, so a plain remainder could give a
    // negative offset; -3 by 5 gives 2 here.
    const auto mod = [](int value, int by) { return ((value % by) + by) % by; };
    switch (dates.frequency) {
    case freqAnnual:
        // A sample starting in 1963 gets offset 3, which puts observation 0 under header 3, the
        // headers running from 0 to 4.
        return {5, mod(year, 5), 0};
    case freqQuarterly:
        // A start in the third quarter gives offset 2: two blank cells, then observation 0 in the
        // column headed 3.
        return {4, mod(period - 1, 4), 1};
    case freqMonthly:
        // Half a year per row: a start in period 8 gives offset 1, so observation 0 falls in the
        // second data column.
        return {6, mod(period - 1, 6), 1};
    case freqSemiannual:
        return {2, mod(period - 1, 2), 1};
    case freqSevenDay:
        return {7, 0, 1};
    default:
        return {5, 0, 1};
    }
}

// The columns and rows of an object's matrix interface; 0 without one.
int matrixColumns(nobject *object)
{
    // A null object also ends up as 0, since the cast of a null pointer is null; the MatrixTable
    // constructor relies on this while computing its size.
    const auto *matrix = dynamic_cast<const BaseMatrix *>(object);
    return matrix ? matrix->columnCount() : 0;
}

int matrixRows(nobject *object)
{
    const auto *matrix = dynamic_cast<const BaseMatrix *>(object);
    return matrix ? matrix->rowCount() : 0;
}

} // namespace

// ---- SpreadSheet --------------------------------------------------------------------

SpreadSheet::SpreadSheet(nobject *object, int columns, int rows, workfile *wf, bool ownsObject,
                         int columnWidth)
    : Table(columns, rows, columnWidth), workfile_(wf ? wf : currentWorkfile()), object_(object),
      matrix_(dynamic_cast<BaseMatrix *>(object)),
      columnFormats_(static_cast<std::size_t>(std::max(columns, 0)) + spareFormats,
                     defaultColumnFormat),
      ownsObject_(ownsObject)
{
    matrixCell_.setFlags(cellCentred);
    matrixCell_.setFormatBytes(-10, 0);
    if (errorPending())
        return;
    textPrototype().setFlags(sheetTextFlags);
    setFixedTopRow(true);
    setFixedLeftColumn(true);
    setShowGrid(true);
    setCellBoxes(true);
    setRuleAfterRow(0);
    if (!object_)
        return;
    // Option byte 0 is what saveDisplaySettings writes. The label bit is stored inverted, so an
    // object whose byte is zero shows its label rows.
    const int flags = object_->optionByte(0);
    setSampleRowsOnly((flags & sheetSampleRowsOnly) != 0);
    setEditable((flags & sheetEditable) != 0);
    setShowLabelRows((flags & sheetLabelsHidden) == 0);
    transposed_ = (flags & sheetTransposed) != 0;
}

SpreadSheet::~SpreadSheet()
{
    // After forgetObject both pointers are null, and the destructor leaves the object alone.
    if (!object_)
        return;
    // The dependency view is dropped first, while the object is certain to exist; the release
    // below may end its life.
    if (dropsDependencyView_)
        object_->dropDependencyView();
    if (ownsObject_)
        (void)releaseObject(object_);
}

void SpreadSheet::forgetObject()
{
    // matrix_ is another view of the same object, so the two pointers must be cleared together.
    object_ = nullptr;
    matrix_ = nullptr;
}

const vstring &SpreadSheet::title() const
{
    // The method returns a reference, so a prefixed title has to live in shownTitle_; the next
    // call with a transform in force overwrites it. Code 0 has no prefix and uses the stored title
    // directly.
    if (displayTransform_ == 0)
        return Table::title();
    shownTitle_ =
        vstring(transformPrefixes[static_cast<std::size_t>(displayTransform_)]) + Table::title();
    return shownTitle_;
}

void SpreadSheet::transpose()
{
    transposed_ = !transposed_;
    (void)saveDisplaySettings();
}

int SpreadSheet::saveDisplaySettings()
{
    if (!object_)
        return 0;
    // The value is built from zero, so any other bit held in option byte 0 is cleared by the save.
    int flags = 0;
    flags |= sampleRowsOnly() ? sheetSampleRowsOnly : 0;
    flags |= editable() ? sheetEditable : 0;
    flags |= showLabelRows() ? 0 : sheetLabelsHidden;
    flags |= transposed_ ? sheetTransposed : 0;
    object_->setOptionByte(0, flags);
    return flags;
}

void SpreadSheet::resize(int columns, int rows, int columnWidth)
{
    setSize(columns, rows, columnWidth);
    // After a failed size change, or for an empty table, the old column formats stay as they are.
    if (errorPending() || (columns == 0 && rows == 0))
        return;
    std::vector<double> formats(static_cast<std::size_t>(std::max(columns, 0)) + spareFormats,
                                defaultColumnFormat);
    // Existing formats keep their place and added entries repeat the last old one. Going from 3 to
    // 6 columns, with 7 spare entries, grows the list from 10 to 13; entries 10 to 12 copy entry
    // 9.
    for (std::size_t i = 0; i < formats.size() && !columnFormats_.empty(); ++i)
        formats[i] = i < columnFormats_.size() ? columnFormats_[i] : columnFormats_.back();
    columnFormats_ = std::move(formats);
}

double SpreadSheet::columnFormat(int col) const
{
    if (columnFormats_.empty())
        return defaultColumnFormat;
    // A negative column reads the first entry and one past the end reads the last, so the lookup
    // stays in bounds; setColumnFormat ignores such columns instead.
    const auto at = static_cast<std::size_t>(std::max(col, 0));
    return at < columnFormats_.size() ? columnFormats_[at] : columnFormats_.back();
}

void SpreadSheet::setColumnFormat(int col, double format)
{
    if (col >= 0 && static_cast<std::size_t>(col) < columnFormats_.size())
        columnFormats_[static_cast<std::size_t>(col)] = format;
}

void SpreadSheet::setDisplayTransform(int code)
{
    // Codes outside the range are ignored, which keeps displayTransform_ valid as an index into
    // transformPrefixes.
    if (code >= 0 && code < displayUnitCount)
        displayTransform_ = code;
}

bool SpreadSheet::runInsertDeleteDialog(int observation)
{
    sample *dates = workfile_ ? workfile_->currentSample() : nullptr;
    if (errorPending() || !object_ || !dates)
        return false;
    // Every observation, the first one included, is offered by its date text.
    InsDelDialogData data;
    const int dayFirst = dateDisplayOptions().dayFirst ? 1 : 0;
    // Blank leading cells and rows above the data give a negative observation; these are offered
    // as observation 0.
    data.text = dates->obsToText(std::max(observation, 0), rowDateStyle, 0, dayFirst).toStdString();
    if (runInsDelDialog(data) != 1)
        return false;
    // The text is read back because the user may have typed another date. The observation moved is
    // the one the text names, not necessarily the one the dialog was opened on.
    const int obs = dates->textToObs(vstring(data.text));
    if (errorPending()) {
        showPendingError();
        return false;
    }
    // This tests against the sample's range; insertOrDeleteObservation then tests obs against the
    // length of each series.
    if (obs < 0 || obs >= dates->nobs())
        return false;
    // The insert field alone decides the direction: 0 means delete, and the remove field is not
    // consulted.
    if (!insertOrDeleteObservation(*object_, obs, data.insert != 0))
        return false;
    object_->redrawWindow();
    setModifiedFlag(3);
    return true;
}

cell *SpreadSheet::matrixElementCell(int row, int column, int tableColumn)
{
    return matrixElementCell(matrix_, row, column, tableColumn);
}

cell *SpreadSheet::matrixElementCell(BaseMatrix *matrix, int row, int column, int tableColumn)
{
    if (!matrix)
        return nullptr;
    // One matrixCell_ serves all elements, so the returned pointer describes this element just
    // until the next call re-aims it. The format comes from the table column, which counts the
    // label column, and not from the matrix column.
    matrixCell_.setElement(matrix, row, column);
    matrixCell_.setWidthAndDecimals(columnFormat(tableColumn));
    return &matrixCell_;
}

// ---- MatrixTable --------------------------------------------------------------------

MatrixTable::MatrixTable(nobject *object, workfile *wf, int columnWidth)
    : SpreadSheet(object, matrixColumns(object) + 1, matrixRows(object) + sheetFirstDataRow, wf,
                  false, columnWidth)
{
    if (errorPending())
        return;
    setKindCode(4);
    setRuleAfterRow(-1);
    // The base constructor gives one width to the whole table, so the label column is narrowed
    // afterwards; refresh repeats this after a resize.
    setColumnWidth(0, matrixLabelColumnWidth);
    if (object)
        setTitle(object->displayName());
    if (showLabelRows())
        openLabelRows();
    else
        hideLabelRows();
}

// The label rows stay on screen: out of the text form and the frozen copy
// while the guard lives, their flags kept for the pane.
class LabelRowsOnScreenOnly {
public:
    explicit LabelRowsOnScreenOnly(Table &table) : table_(table)
    {
        // The count is limited to the rows the table really has, so a table too short for all
        // label rows is not indexed beyond its end.
        count_ = std::clamp(table.rowCount() - sheetFirstLabelRow, 0, sheetLabelRowCount);
        for (int i = 0; i < count_; ++i) {
            // The flags must be saved before the row is hidden, as the destructor puts back
            // exactly these values.
            kept_[static_cast<std::size_t>(i)] = table.rowFlags(sheetFirstLabelRow + i);
            table.setRowFlags(sheetFirstLabelRow + i, rowHidden);
        }
    }
    ~LabelRowsOnScreenOnly()
    {
        for (int i = 0; i < count_; ++i)
            table_.setRowFlags(sheetFirstLabelRow + i, kept_[static_cast<std::size_t>(i)]);
    }
    // A copy would restore the flags a second time, possibly over later changes, so copying is
    // disabled.
    LabelRowsOnScreenOnly(const LabelRowsOnScreenOnly &) = delete;
    LabelRowsOnScreenOnly &operator=(const LabelRowsOnScreenOnly &) = delete;

private:
    Table &table_;
    // Just the first count_ entries hold saved flags.
    std::array<int, sheetLabelRowCount> kept_{};
    int count_ = 0;
};

vstring MatrixTable::textForm(bool forDisplay)
{
    // The guard lives until the base call has produced its result, so that call sees the label
    // rows as hidden; the destructor then restores them, also when the call throws.
    LabelRowsOnScreenOnly onScreen(*this);
    return Table::textForm(forDisplay);
}

nobject *MatrixTable::freezeCopy()
{
    LabelRowsOnScreenOnly onScreen(*this);
    return Table::freezeCopy();
}

void MatrixTable::print(const vstring &title, bool ask, platform::Window *parent)
{
    LabelRowsOnScreenOnly onScreen(*this);
    Table::print(title, ask, parent);
}

bool MatrixTable::refresh(ObjectPane *)
{
    // The expected size is computed as in the constructor; without a bound object it shrinks to
    // the label column and the rows above the data.
    const int columns = matrixColumns(boundObject()) + 1;
    const int rows = matrixRows(boundObject()) + sheetFirstDataRow;
    const bool reshaped = columns != columnCount() || rows != rowCount();
    if (reshaped) {
        resize(columns, rows, sheetColumnWidth);
        setColumnWidth(0, matrixLabelColumnWidth);
    }
    // Done even when the shape is unchanged, because label lines of the object may have been
    // filled or emptied since the last refresh.
    if (showLabelRows())
        openLabelRows();
    else
        hideLabelRows();
    setModifiedFlag(0);
    return reshaped;
}

void MatrixTable::openLabelRows()
{
    // The scan runs backwards, so empty lines between filled ones still count. If the second line
    // is the last filled one, used is 2: rows 1 and 2 open, and row 3, where it exists, opens as a
    // blank row for the next entry. Rows after that are hidden.
    int used = 0; // label lines up to the last non-empty one
    for (int line = sheetLabelRowCount - 1; line >= 0 && boundObject(); --line)
        if (!boundObject()->labelLine(line).isEmpty()) {
            used = line + 1;
            break;
        }
    for (int row = sheetFirstLabelRow; row <= sheetLabelRowCount; ++row) {
        const bool open = row <= used || (row == used + 1 && used < sheetLabelRowCount);
        setRowFlags(row, open ? rowSpanning : rowHidden);
    }
    // While label rows are open at least 5 columns are counted, even for a matrix with fewer;
    // hideLabelRows returns to the real number.
    setCountedColumns(std::max(columnCount(), 5));
}

void MatrixTable::hideLabelRows()
{
    for (int row = sheetFirstLabelRow; row <= sheetLabelRowCount; ++row)
        setRowFlags(row, rowHidden);
    setCountedColumns(columnCount());
}

cell *MatrixTable::labelCell(int col, int row)
{
    // Text and flags of the shared prototype survive from the cell built before, so each path
    // through here sets both.
    strRefCell &text = textPrototype();
    if (col == 0 || !boundObject()) {
        text.setText(vstring());
        text.setFlags(readOnlyTextFlags);
        return &text;
    }
    text.setText(boundObject()->labelLine(row - 1));
    // The first label line is shown but cannot be edited; the other lines can.
    text.setFlags(row == sheetFirstLabelRow ? readOnlyTextFlags : sheetTextFlags);
    return &text;
}

cell *MatrixTable::getCell(int col, int row)
{
    if (!checkIndex(col, row, false) || (col == 0 && row == 0))
        return nullptr;
    strRefCell &text = textPrototype();
    // The prototype may still carry the read-only bit from an earlier header or label cell, so the
    // flags are reset before a branch is chosen.
    text.setFlags(sheetTextFlags);
    if (row >= sheetFirstLabelRow && row <= sheetLabelRowCount)
        return labelCell(col, row);
    if (row == 0) {
        text.setText("C" + formatInt(col));
        text.setFlags(readOnlyTextFlags);
        return &text;
    }
    if (col == 0) {
        // The first row below the label rows is R1: its number is the table row less
        // sheetLabelRowCount. The element lookup further down counts from zero instead.
        text.setText("R" + formatInt(row - sheetLabelRowCount));
        text.setFlags(readOnlyTextFlags);
        return &text;
    }
    return matrixElementCell(row - sheetFirstDataRow, col - 1, col);
}

void MatrixTable::setLabelText(int row, const vstring &text)
{
    boundObject()->setLabelLine(row - 1, text);
    // An edit can change which line is the last filled one, so the set of open rows is worked out
    // again.
    if (showLabelRows())
        openLabelRows();
    else
        hideLabelRows();
    setModifiedFlag(3);
}

bool MatrixTable::setText(int col, int row, const vstring &text)
{
    if (col <= 0 || row <= 0 || !boundObject() || !checkIndex(col, row, false))
        return false;
    // Marked before the row is examined, so label edits and element edits both count as changes to
    // the object.
    boundObject()->markModified();
    if (row <= sheetLabelRowCount) {
        setLabelText(row, text);
        return true;
    }
    return Table::setText(col, row, text);
}

bool MatrixTable::setCString(int col, int row, const char *text)
{
    return setText(col, row, vstring(text));
}

// ---- SeriesSpreadSheet --------------------------------------------------------------

SeriesSpreadSheet::SeriesSpreadSheet(series &values, workfile *wf)
    : MatrixTable(&values, wf, seriesColumnWidth), values_(values)
{
    if (errorPending())
        return;
    setKindCode(3);
    setDateColumnWidth(0);
    setRuleAfterRow(-1);
    setFirstShownRow(1);
    // The base constructor has already read this flag from the object. Hiding by sample needs one
    // observation per row, so it takes precedence over a stored transposed flag.
    if (sampleRowsOnly()) {
        setTransposed(false);
        hideRowsOutsideSample();
        return;
    }
    showAllRows();
    if (isTransposed())
        useWrapped();
    else
        useSingleColumn();
}

int SeriesSpreadSheet::viewMenuIndex() const
{
    return 17;
}

int SeriesSpreadSheet::observationCount() const
{
    const workfile *wf = boundWorkfile();
    const sample *range = wf ? wf->currentSample() : nullptr;
    // The shorter of the sample range and the series' storage sets the limit, so cells built from
    // it stay inside both. Without a workfile or sample the count is 0.
    return std::min(range ? range->nobs() : 0, values_.length());
}

void SeriesSpreadSheet::useSingleColumn()
{
    resize(2, observationCount() + sheetFirstDataRow, seriesColumnWidth);
    setCountedColumns(showLabelRows() ? 5 : 2);
    // With two columns and offset 0 the general formula in cellObservation reduces to row -
    // sheetFirstDataRow.
    offset_ = 0;
    setTransposed(false);
    (void)saveDisplaySettings();
}

void SeriesSpreadSheet::useWrapped()
{
    // Rows hidden for single observations make no sense once a row holds several, so the sample
    // filter is switched off first.
    if (sampleRowsOnly())
        showAllRows();
    workfile *wf = boundWorkfile();
    sample *dates = wf ? wf->currentSample() : nullptr;
    if (!dates)
        return;
    const WrappedShape shape = wrappedShape(*dates);
    offset_ = shape.offset;
    firstHeaderNumber_ = shape.firstHeader;
    const int n = observationCount();
    // Leading blanks count as cells and the division rounds up. Ten quarterly observations
    // starting in the third quarter give (10 + 2 + 4 - 1) / 4 = 3 data rows.
    const int rows = (n + offset_ + shape.perRow - 1) / shape.perRow + sheetFirstDataRow;
    resize(shape.perRow + 1, rows, seriesColumnWidth);
    // Flags left from the single-column layout would otherwise apply to rows that now hold
    // different observations.
    for (int row = sheetFirstDataRow; row < rowCount(); ++row)
        setRowFlags(row, 0);
    setCountedColumns(shape.perRow + 1);
    setTransposed(true);
    (void)saveDisplaySettings();
}

int SeriesSpreadSheet::cellObservation(int col, int row) const
{
    if (row < sheetFirstDataRow || col < 1 || col >= columnCount() || row >= rowCount())
        return -1;
    // Inverse of the layout. With four observations per row and offset 2, column 3 of the first
    // data row gives 0 - 2 + 3 - 1 = 0, while columns 1 and 2 give -2 and -1 and are reported as
    // -1.
    const int observation = (row - sheetFirstDataRow) * (columnCount() - 1) - offset_ + col - 1;
    return observation >= 0 && observation < observationCount() ? observation : -1;
}

cell *SeriesSpreadSheet::getCell(int col, int row)
{
    if (!checkIndex(col, row, false))
        return nullptr;
    strRefCell &text = textPrototype();
    text.setFlags(sheetTextFlags);
    if (row >= sheetFirstLabelRow && row <= sheetLabelRowCount)
        return labelCell(col, row);
    if (row == 0) {
        // Numbers appear in the wrapped layout, recognised by more than two columns; the
        // single-column sheet has a blank header. An annual sheet starts at 0, the others at 1.
        text.setText(columnCount() > 2 && col >= 1 ? formatInt(col + firstHeaderNumber_ - 1)
                                                   : vstring());
        text.setFlags(readOnlyTextFlags);
        return &text;
    }
    // The observation that belongs in column 1 of this row. It is negative in the first data row
    // when the layout starts with blank cells.
    const int rowStart = (row - sheetFirstDataRow) * (columnCount() - 1) - offset_;
    const workfile *wf = boundWorkfile();
    const sample *dates = wf ? wf->currentSample() : nullptr;
    if (col == 0) {
        const int dayFirst = dateDisplayOptions().dayFirst ? 1 : 0;
        text.setText(dates ? dates->obsToText(rowStart, rowDateStyle, 0, dayFirst) : vstring());
        text.setFlags(readOnlyTextFlags);
        return &text;
    }
    const int observation = rowStart + col - 1;
    // Recorded before the range test because setText calls getCell and then reads the observation
    // from here.
    currentObservation_ = observation;
    // Cells before the first or after the last observation are blank and read-only, and they use
    // the text prototype; setText recognises them by that.
    if (observation < 0 || observation >= observationCount() || !wf) {
        text.setText(vstring());
        text.setFlags(readOnlyTextFlags);
        return &text;
    }
    valCell &number = numberPrototype();
    // The flags follow the same isUserObject test that setText uses to refuse an edit.
    number.setFlags(values_.isUserObject() ? sheetTextFlags : readOnlyTextFlags);
    number.setWidthAndDecimals(columnFormat(col));
    // The cell holds the value in the chosen display units, not the stored number.
    number.setNumber(displayValue(values_, observation, displayTransform(), *wf), 0);
    return &number;
}

bool SeriesSpreadSheet::setText(int col, int row, const vstring &text)
{
    if (col <= 0 || row <= 0 || !checkIndex(col, row, false) || !values_.isUserObject())
        return false;
    if (row <= sheetLabelRowCount)
        return MatrixTable::setText(col, row, text);
    // Building the cell sets up numberPrototype with the column's format and records the
    // observation; the edit depends on both.
    cell *target = getCell(col, row);
    // Copied at once, since a later getCell, for instance during a redraw, overwrites
    // currentObservation_.
    const int observation = currentObservation_;
    workfile *wf = boundWorkfile();
    // A blank cell comes back as the text prototype, so comparing addresses rejects edits that
    // fall outside the observations.
    if (!target || target != &numberPrototype() || !wf)
        return false;
    values_.markModified();
    // The number cell parses the text. The result is in display units, and storeDisplayValue takes
    // it back to the series under the current transform.
    numberPrototype().setText(text);
    storeDisplayValue(values_, numberPrototype().value(), observation, displayTransform(), *wf);
    values_.redrawWindow();
    return true;
}

bool SeriesSpreadSheet::setCString(int col, int row, const char *text)
{
    return setText(col, row, vstring(text));
}

bool SeriesSpreadSheet::refresh(ObjectPane *)
{
    // Taken before anything changes, so the result tells whether the number of rows on screen
    // differs after the refresh.
    const int shownBefore = countVisibleRows(purposeScreen);
    if (showLabelRows())
        openLabelRows();
    if (sampleRowsOnly())
        hideRowsOutsideSample();
    // Must follow hideRowsOutsideSample, which sets the flag to 1.
    setModifiedFlag(0);
    return countVisibleRows(purposeScreen) != shownBefore;
}

void SeriesSpreadSheet::hideRowsOutsideSample()
{
    // The loop below pairs observation obs with row sheetFirstDataRow + obs, which holds just for
    // the two-column layout.
    if (isTransposed() || columnCount() != 2)
        useSingleColumn();
    const workfile *wf = boundWorkfile();
    const sample *current = wf ? wf->currentSample() : nullptr;
    const int n = observationCount();
    for (int obs = 0; obs < n; ++obs) {
        const int row = sheetFirstDataRow + obs;
        const bool included = current && current->isIncluded(obs);
        // Only the hidden bit changes and other row flags are kept. Without a sample no
        // observation counts as included.
        setRowFlags(row, included ? rowFlags(row) & ~rowHidden : rowFlags(row) | rowHidden);
    }
    // Set before the save, so that the stored option byte carries the filter and the next sheet on
    // this series opens with it.
    setSampleRowsOnly(true);
    (void)saveDisplaySettings();
    setModifiedFlag(1);
}

void SeriesSpreadSheet::showAllRows()
{
    const int n = observationCount();
    // The second bound matters when the table has fewer rows than observations, as in the wrapped
    // layout. The settings are not saved here; the constructor and useWrapped go on to a layout
    // switch that saves them.
    for (int row = sheetFirstDataRow; row < sheetFirstDataRow + n && row < rowCount(); ++row)
        setRowFlags(row, rowFlags(row) & ~rowHidden);
    setSampleRowsOnly(false);
    setModifiedFlag(1);
}

void SeriesSpreadSheet::transpose()
{
    // Unlike the base version, which just flips the flag, this rebuilds the table; both layout
    // methods set the flag and save the settings themselves.
    if (isTransposed())
        useSingleColumn();
    else
        useWrapped();
}

bool SeriesSpreadSheet::isLive() const
{
    return sampleRowsOnly();
}

void SeriesSpreadSheet::adjustCurrentCell(int &col, int &row)
{
    // The row passed in counts visible rows, so it is translated first; with rows hidden by the
    // sample the two numberings differ. The observation then follows the formula of
    // cellObservation without its range check: for four per row and offset 2, column 1 of the
    // second data row gives 4 + 1 - 2 - 1 = 2. Neither reference argument is changed.
    const int tableRow = visibleRowToRow(row, purposeScreen);
    if (tableRow < 0)
        return;
    (void)runInsertDeleteDialog((tableRow - sheetFirstDataRow) * (columnCount() - 1) + col -
                                offset_ - 1);
}

} // namespace zolvin
