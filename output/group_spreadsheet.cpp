// group_spreadsheet.cpp: the live group sheet: its layouts, cells read from the member series, and
// the edits that write values, replace or rename members and make new series.
#include "output/group_spreadsheet.h"

#include "core/app/shell_services.h"
#include "core/dates/basedate.h"
#include "core/dates/sample.h"
#include "core/objects/dependency_spec.h"
#include "core/objects/nobject.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "output/clipboard_text.h"
#include "output/display_units.h"
#include "series/series.h"
#include "series/series_list.h"
#include "workfile/store/workfile.h"

#include <algorithm>

namespace zolvin {

namespace {

// Shows a group as a grid whose cells are worked out when asked for: getCell reads the member
// series and fills shared prototype cells. splitCell turns a column and row into a position, which
// observationMap_ links to an observation, and a slot for a member, so both orientations share the
// rest of the code. The map is rebuilt before applyLayout sizes the table. Typed text goes through
// editCell into a series value or, on the name line, to headerEdit. The modified flag carries news
// of these edits to the next refresh.
constexpr int groupSheetKindCode = 2;
constexpr int groupSheetMenu = 16;
// Column widths, tenths of a character: the plain and transposed layouts,
// and the name column of the transposed one.
constexpr int plainColumnWidth = 130;
constexpr int transposedColumnWidth = 110;
constexpr int nameColumnWidth = 130;
// Date texts of the header: two-digit years for daily and weekly data.
constexpr int headerDateStyle = 20;
// New series a paste makes without asking.
constexpr int pasteSeriesWithoutAsking = 50;
// Members looked at on each side of an edited one.
constexpr int nearbyMembers = 10;
constexpr const char *spareSeriesPrefix = "SER";

// Whether the object is the edited series or depends on it.
bool showsSeries(const nobject *member, const series &edited)
{
    if (!member)
        return false;
    if (member == &edited)
        return true;
    // A member computed from nothing (a plain series) depends on nothing: no walk.
    const dependencySpec *spec = member->dependency();
    return spec && !spec->sources().empty() && spec->dependsOn(edited);
}

// The series' window and the windows of its dependents redraw.
void redrawSeriesAndDependents(nobject &target)
{
    target.redrawWindow();
    if (const dependencySpec *spec = target.dependency())
        for (nobject *dependent : spec->dependents())
            if (dependent)
                dependent->redrawWindow();
}

} // namespace

// The base starts with an empty table, and applyLayout gives it its size once the row filter has
// chosen the positions. With an error already pending the sheet stays without a layout.
GroupSpreadSheet::GroupSpreadSheet(series_list &group, workfile *wf, bool ownsGroup)
    : SpreadSheet(&group, 0, 0, wf, ownsGroup, plainColumnWidth), group_(group)
{
    if (errorPending())
        return;
    setKindCode(groupSheetKindCode);
    setDropsDependencyView(false);
    if (dependencySpec *spec = attachViewToGroup(*this, group))
        (void)spec->rebuildSources();
    if (ownsGroup)
        setTransposed(false);
    if (const workfile *shown = boundWorkfile())
        madeForObservations_ = shown->obsCount();
    // Entry 0 stands for the name line and holds -1, so data positions count from 1.
    observationMap_.assign(1, -1);
    reapplyRowFilter();
    applyLayout(true);
    setRuleAfterRow(0);
    // Both row filters set the flag to 1, so it is cleared last; otherwise a new sheet would start
    // as modified.
    setModifiedFlag(0);
}

GroupSpreadSheet::~GroupSpreadSheet()
{
    // The group's specification keeps its sources: they are the members,
    // which the group follows with or without a view.
    dependencySpec *spec = group_.dependency();
    // Another view may have become the current one since, and its registration must stay.
    if (spec && spec->currentView() == this)
        spec->setCurrentView(nullptr);
}

int GroupSpreadSheet::viewMenuIndex() const
{
    return groupSheetMenu;
}

int GroupSpreadSheet::observationAt(int position) const
{
    // Callers take -1 as "no observation here", which covers the name line and positions past the
    // end.
    if (position < 1 || position >= static_cast<int>(observationMap_.size()))
        return -1;
    return observationMap_[static_cast<std::size_t>(position)];
}

// Cell (3, 5) is position 5 and slot 3 in the plain layout, position 3 and slot 5 when transposed.
// Slot 0 holds the dates, slots 1 to count() the members, and slot count() + 1 is the spare one
// for a new series.
void GroupSpreadSheet::splitCell(int col, int row, int &position, int &slot) const
{
    position = isTransposed() ? col : row;
    slot = isTransposed() ? row : col;
}

int GroupSpreadSheet::layoutColumns() const
{
    // The 2 stands for the date slot and the spare slot, the 1 for the name line. Three members
    // over 12 positions make 5 columns by 13 rows, or 13 by 5 when transposed.
    return isTransposed() ? positionsShown() + 1 : group_.count() + 2;
}

int GroupSpreadSheet::layoutRows() const
{
    return isTransposed() ? group_.count() + 2 : positionsShown() + 1;
}

void GroupSpreadSheet::applyLayout(bool fresh)
{
    if (errorPending())
        return;
    const bool transposed = isTransposed();
    // A change of orientation empties the table first, and column 0 gets its width anew below. In
    // other cases this method leaves that width alone.
    if (fresh || transposed != laidOutTransposed_)
        setSize(0, 0, 0);
    resize(layoutColumns(), layoutRows(), transposed ? transposedColumnWidth : plainColumnWidth);
    for (int row = 0; row < rowCount(); ++row)
        setRowFlags(row, 0);
    if (fresh || transposed != laidOutTransposed_) {
        if (transposed)
            setColumnWidth(0, nameColumnWidth);
        else
            setDateColumnWidth(0);
    }
    // Set last, because both tests above compare with the layout used before.
    laidOutTransposed_ = transposed;
}

// Lists the included observations in order: if 4, 5 and 8 are included the map becomes -1, 4, 5,
// 8, and position 3 is observation 8. A negative first() leaves just the name line.
void GroupSpreadSheet::mapIncluded(const sample &shown)
{
    observationMap_.assign(1, -1);
    if (shown.first() < 0)
        return;
    for (int obs = shown.first(); obs <= shown.last(); ++obs)
        if (shown.isIncluded(obs))
            observationMap_.push_back(obs);
}

void GroupSpreadSheet::hideRowsOutsideSample()
{
    const workfile *wf = boundWorkfile();
    const sample *current = wf ? wf->currentSample() : nullptr;
    // Without a current sample the map stays as it was, though the sheet is still switched to
    // sample rows.
    if (current)
        mapIncluded(*current);
    setSampleRowsOnly(true);
    setModifiedFlag(1);
}

void GroupSpreadSheet::showAllRows()
{
    const workfile *wf = boundWorkfile();
    const sample *current = wf ? wf->currentSample() : nullptr;
    // All observations are shown, so position p is observation p - 1. Without a sample the count
    // is 0 and just entry 0 remains.
    const int n = current ? current->nobs() : 0;
    observationMap_.resize(static_cast<std::size_t>(n) + 1);
    observationMap_[0] = -1;
    for (int p = 1; p <= n; ++p)
        observationMap_[static_cast<std::size_t>(p)] = p - 1;
    setSampleRowsOnly(false);
    setModifiedFlag(1);
}

void GroupSpreadSheet::reapplyRowFilter()
{
    if (sampleRowsOnly())
        hideRowsOutsideSample();
    else
        showAllRows();
}

void GroupSpreadSheet::selectObservations(const sample &shown)
{
    // This choice lasts until reapplyRowFilter runs, which maps the workfile's current sample
    // instead.
    mapIncluded(shown);
    setSampleRowsOnly(true);
    applyLayout(false);
    setModifiedFlag(1);
}

bool GroupSpreadSheet::isLive() const
{
    return sampleRowsOnly();
}

bool GroupSpreadSheet::refresh(ObjectPane *)
{
    // The old state is read first, since the filter overwrites the flag and applyLayout the
    // orientation. Flags 2 (series added) and 3 (name line edited) count as changed members, so
    // the answer is true for them even when the size is the same.
    const int columnsBefore = columnCount();
    const int rowsBefore = rowCount();
    const bool transposedBefore = laidOutTransposed_;
    const bool membersChanged = modifiedFlag() >= 2;
    reapplyRowFilter();
    applyLayout(false);
    setModifiedFlag(0);
    return membersChanged || columnsBefore != columnCount() || rowsBefore != rowCount() ||
           transposedBefore != laidOutTransposed_;
}

// The cell returned is a shared prototype that a later call fills again, so its contents must be
// used before another cell is asked for. Flags are set on each path because the previous call left
// its own.
cell *GroupSpreadSheet::getCell(int col, int row)
{
    if (!checkIndex(col, row, false))
        return nullptr;
    strRefCell &text = textPrototype();
    text.setFlags(cellCentred | cellReadOnly);
    if (col == 0 && row == 0) {
        text.setText("obs");
        return &text;
    }
    int position = 0;
    int slot = 0;
    splitCell(col, row, position, slot);
    const int members = group_.count();
    // The spare slot is empty but not read-only: typing there adds a series.
    if (slot > members) {
        text.setText(vstring());
        text.setFlags(cellCentred);
        return &text;
    }
    const workfile *wf = boundWorkfile();
    if (slot == 0) {
        const sample *dates = wf ? wf->currentSample() : nullptr;
        const int dayFirst = dateDisplayOptions().dayFirst ? 1 : 0;
        const int obs = observationAt(position);
        text.setText(dates && obs >= 0 ? dates->obsToText(obs, headerDateStyle, 0, dayFirst)
                                       : vstring());
        return &text;
    }
    const int member = slot - 1;
    if (position == 0) {
        text.setText(group_.getMemberText(member));
        text.setFlags(cellCentred);
        return &text;
    }
    const auto *values = dynamic_cast<const series *>(group_.getMember(member));
    const int obs = observationAt(position);
    valCell &number = numberPrototype();
    // Values of computed members are read-only; editCell refuses them by the same test.
    const bool user = values && values->isUserObject();
    number.setFlags(user ? cellCentred : cellCentred | cellReadOnly);
    number.setWidthAndDecimals(columnFormat(col));
    // The member's lag is added to the observation, so a lag of -1 at observation 5 reads
    // observation 4. A member that is not a series, or a position without an observation, shows
    // NA.
    const double value =
        values && wf && obs >= 0
            ? displayValue(*values, obs + group_.memberLag(member), displayTransform(), *wf)
            : naValue;
    number.setNumber(value, 0);
    return &number;
}

// The answer tells whether the cell exists, not whether anything was stored: a value typed over a
// computed member is refused in editCell and still answers true. The date slot is passed on as
// member -1, which is refused too.
bool GroupSpreadSheet::setCString(int col, int row, const char *text)
{
    if (!checkIndex(col, row, false))
        return false;
    int position = 0;
    int slot = 0;
    splitCell(col, row, position, slot);
    editCell(col, row, position, slot - 1, text ? text : "");
    return true;
}

// Appends a series with a free name and lays the table out again, which makes room for the next
// spare slot. Flag 2 tells headerEdit that the last member is new.
bool GroupSpreadSheet::addSpareSeries()
{
    workfile *wf = boundWorkfile();
    if (!wf)
        return false;
    const vstring name = wf->makeUniqueName(vstring(spareSeriesPrefix));
    (void)group_.addSeriesByName(name, true, true, listAppendPosition, false, 0, false, false,
                                 false, false);
    if (errorPending()) {
        showPendingError();
        return false;
    }
    group_.markModified();
    applyLayout(false);
    setModifiedFlag(2);
    return true;
}

void GroupSpreadSheet::editCell(int, int, int position, int member, const char *text)
{
    if (errorPending() || member < 0 || member > group_.count())
        return;
    // After addSpareSeries the index member, which was one past the end, names the new series, so
    // the rest of the method treats it like the others.
    const bool spare = member == group_.count();
    if (spare && !addSpareSeries())
        return;
    if (position < 1) {
        headerEdit(member, vstring(text));
        return;
    }
    auto *values = dynamic_cast<series *>(group_.getMember(member));
    workfile *wf = boundWorkfile();
    const int obs = observationAt(position);
    if (!values || !values->isUserObject() || !wf || obs < 0)
        return;
    // The cell is built from the series when asked for: the value goes straight there.
    group_.markModified();
    const double value = toNumberLenient(text);
    // The inverse of the read in getCell, with the same lag and transform, so the typed figure
    // lands where the cell takes its value from.
    storeDisplayValue(*values, value, obs + group_.memberLag(member), displayTransform(), *wf);
    refreshAfterEdit(member);
}

// The typed text is first tried as a series or expression to put in the member's place. If that
// fails with a recoverable error, a series of the user's own is renamed, and a computed member is
// saved as a series under the typed name and replaced by it.
void GroupSpreadSheet::headerEdit(int member, const vstring &typed)
{
    vstring inserted = typed.upperCased();
    inserted.trim();
    vstring newName = inserted;
    newName.stripArguments();
    nobject *old = group_.getMember(member);
    const vstring oldName = old ? old->nameText() : vstring();
    (void)group_.addSeriesByName(inserted, false, true, member, true, 1, false, false, false,
                                 false);
    if (!errorPending()) {
        // The new member went in at this index and pushed the old one up: replacing member 2
        // leaves the old one at 3.
        group_.removeMember(member + 1);
        group_.markModified();
    } else if (dropRecoverableError()) {
        if (old && old->isUserObject() && !newName.isEmpty()) {
            // A series just made from the spare slot has a generated name, so it is renamed
            // without asking.
            const bool spareRename = member == group_.count() - 1 && modifiedFlag() == 2;
            const vstring question = "Rename " + oldName + " as " + newName;
            if (spareRename || showQuestionDialog("YNQuestion", question) == answerYes) {
                if (old->rename(newName, true, old->isPersistent()))
                    redrawSeriesAndDependents(*old);
            }
        } else if (auto *expression = dynamic_cast<series *>(old);
                   expression && !expression->isUserObject() && !newName.isEmpty()) {
            series *named =
                expression->saveAsNamedSeries(newName, group_.getMemberText(member), nullptr);
            if (named && !errorPending()) {
                // The expression leaves the sources while it is still a member; after removeMember
                // its pointer is not used again.
                if (dependencySpec *spec = group_.dependency())
                    spec->removeSource(*expression);
                group_.removeMember(member);
                (void)group_.insertMember(named, 0, false, member, true);
                if (dependencySpec *spec = group_.dependency())
                    spec->addSource(*named);
                group_.markModified();
            }
        }
        if (errorPending())
            showPendingError();
    }
    // Flag 2 is kept because it also marks the last member as new; refresh treats 2 and 3 alike.
    if (modifiedFlag() != 2)
        setModifiedFlag(3);
}

void GroupSpreadSheet::refreshAfterEdit(int member)
{
    if (member < 0 || member >= group_.count())
        return;
    auto *edited = dynamic_cast<series *>(group_.getMember(member));
    if (!edited)
        return;
    const int first = std::max(0, member - nearbyMembers);
    const int last = std::min(group_.count(), member + nearbyMembers);
    bool shownElsewhere = false;
    for (int i = first; i < last && !shownElsewhere; ++i)
        shownElsewhere = i != member && showsSeries(group_.getMember(i), *edited);
    // When a nearby member also shows the series or depends on it, the series itself is marked
    // modified; otherwise redrawing this group's window is enough.
    if (shownElsewhere)
        edited->markModified();
    else
        group_.redrawWindow();
    redrawWorkfileWindow();
}

bool GroupSpreadSheet::allowsPaste(int col, int row, std::string_view text)
{
    const ClipboardTextSize size = measureClipboardText(text);
    // Counts the slots the paste needs from the spare one on. With 5 columns the spare is column
    // 4: one field there gives 4 + 1 - 5 + 1 = 1 new series, and one field in column 3 gives 0.
    const int created =
        isTransposed() ? row + size.lines - rowCount() + 1 : col + size.fields - columnCount() + 1;
    if (created <= pasteSeriesWithoutAsking)
        return true;
    const vstring question = "The Paste operation you have requested will create " +
                             formatInt(created) + " new series.\r\n\r\nContinue with Paste?";
    return showQuestionDialog("YNQuestion", question) == answerYes;
}

void GroupSpreadSheet::adjustCurrentCell(int &col, int &row)
{
    int position = 0;
    int slot = 0;
    splitCell(col, row, position, slot);
    // On the name line there is no observation, so the dialog starts from observation 0.
    if (!runInsertDeleteDialog(std::max(observationAt(position), 0)))
        return;
    group_.markMembersModified();
}

// The spare slot is out of the table while the guard lives: the last column
// (the last row when transposed) is cut off and given back afterwards.
class SpareSlotHidden {
public:
    // The flag is read before the size changes, so the destructor can put back the value from
    // before the guard.
    explicit SpareSlotHidden(GroupSpreadSheet &sheet) : sheet_(sheet), flag_(sheet.modifiedFlag())
    {
        if (sheet.isTransposed())
            sheet.setSize(sheet.columnCount(), sheet.rowCount() - 1, transposedColumnWidth);
        else
            sheet.setSize(sheet.columnCount() - 1, sheet.rowCount(), plainColumnWidth);
    }
    // Orientation is asked for again here, so it must not change while the guard lives, or the
    // wrong side would grow.
    ~SpareSlotHidden()
    {
        if (sheet_.isTransposed())
            sheet_.setSize(sheet_.columnCount(), sheet_.rowCount() + 1, transposedColumnWidth);
        else
            sheet_.setSize(sheet_.columnCount() + 1, sheet_.rowCount(), plainColumnWidth);
        sheet_.setModifiedFlag(flag_);
    }
    // A copy would give the slot back twice.
    SpareSlotHidden(const SpareSlotHidden &) = delete;
    SpareSlotHidden &operator=(const SpareSlotHidden &) = delete;

private:
    GroupSpreadSheet &sheet_;
    int flag_;
};

void GroupSpreadSheet::print(const vstring &title, bool ask, platform::Window *parent)
{
    // The guard needs a name: an unnamed temporary would end at once and restore the slot before
    // printing.
    SpareSlotHidden hidden(*this);
    Table::print(title, ask, parent);
}

vstring GroupSpreadSheet::textForm(bool forDisplay)
{
    // The guard ends after the returned text has been built, so the spare slot is not part of it.
    SpareSlotHidden hidden(*this);
    return Table::textForm(forDisplay);
}

nobject *GroupSpreadSheet::freezeCopy()
{
    SpareSlotHidden hidden(*this);
    return Table::freezeCopy();
}

GroupDisplaySheet::GroupDisplaySheet(series_list &group, workfile *wf, bool ownsGroup)
    : GroupSpreadSheet(group, wf, ownsGroup)
{
}

bool GroupDisplaySheet::isLive() const
{
    // Stays false even when sample rows alone are shown, unlike the base sheet.
    return false;
}

} // namespace zolvin
