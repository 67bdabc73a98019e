// db_window.cpp: the window of an open database, its entry list, and drops of names between
// workfile and database windows.
#include "shell/db_window.h"

#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/objects/view_object.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "database/database_object.h"
#include "database/db_io_specification.h"
#include "database/store_fetch.h"
#include "output/view_display.h"
#include "platform/dbase/database_library.h"
#include "platform/draw/device_context.h"
#include "platform/ui/busy.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/name_drag.h"
#include "platform/ui/resources.h"
#include "shell/frame_window.h"
#include "shell/nob_window.h"
#include "shell/shell_state.h"
#include "shell/wf_window.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_list.h"

#include <algorithm>

namespace zolvin {

namespace {

// The `TDBWindow` constructor multiplies this by a character width of at least 6 pixels, so the
// width it asks for is never below 420 pixels.
constexpr int databaseWindowColumns = 70; // the window's width in characters
constexpr int entryIconGap = 20;          // pixels from a row's icon to its name
constexpr int entryNameWidth = 160;       // pixels of the name column

// The register of open database windows, which `databaseWindowOf` searches. The pointers are not
// owned: the `TDBWindow` constructor adds itself, and both `databaseClosed` and `CleanupWindow`
// take it out, so no lookup meets a window that is going.
std::vector<TDBWindow *> &databaseWindows()
{
    static std::vector<TDBWindow *> windows;
    return windows;
}

// The entry menu (a selection) and the list menu (none), items 1000 + view code.
platform::Menu contextMenu(bool withSelection)
{
    platform::Menu menu;
    if (withSelection) {
        menu.appendItem(1000 + databaseRecordInfo, "&Open");
        menu.appendItem(1000 + databaseExport, "&Export to workfile...");
        menu.appendSeparator();
        menu.appendItem(1000 + databaseSelectAll, "Select &All");
        menu.appendItem(1000 + databaseDeselectAll, "&Deselect All");
        return menu;
    }
    menu.appendItem(1000 + databaseAllObjects, "Show &All Objects");
    menu.appendItem(1000 + databaseEasyQuery, "&Easy Query");
    menu.appendItem(1000 + databaseAdvancedQuery, "&Advanced Query");
    return menu;
}

// Draws a detail text: a control byte 1 and a count n move the next column
// n digit widths on from where the previous one began.
void drawDetail(platform::DeviceContext &dc, int x, int y, std::string_view text, int digit)
{
    // With a digit width of 6, the bytes "ab", 1, 5, "cd" draw "ab" at x and "cd" at x + 30,
    // however wide "ab" came out.
    std::size_t at = 0;
    // The position may equal the size when a count is the last byte; `substr` allows that and
    // yields an empty piece, and the loop then returns.
    while (at <= text.size()) {
        const std::size_t next = text.find('\x01', at);
        const std::string_view piece =
            text.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at);
        if (!piece.empty())
            dc.textOut({x, y}, piece);
        // A control byte with no count after it ends the text.
        if (next == std::string_view::npos || next + 1 >= text.size())
            return;
        // The cast keeps counts above 127 positive where `char` is signed; without it the next
        // column would move left.
        x += static_cast<unsigned char>(text[next + 1]) * digit;
        // Skips the count as well as the control byte, so a count of 1 is not taken for another
        // control byte.
        at = next + 2;
    }
}

// The database layer's way to the windows. It holds no state: each call finds its window afresh
// through the register or the frame, and most do nothing when there is none.
class DatabaseWindows final : public DatabaseWindowHook {
public:
    bool openWindow(qzDatabase &database) override
    {
        // A database has one window: opening it again brings that window forward, refreshes it and
        // prints the list instead of making a second.
        if (TDBWindow *window = databaseWindowOf(database)) {
            window->client().activate(window);
            window->refresh();
            window->printList();
            return !errorPending();
        }
        TZolvinFrame *frame = shellState().frame;
        if (!frame || !frame->mdiClient() || !frame->hasHandle())
            return false;
        // The constructor has already put the window in the register when `openForObject` gets it;
        // success needs both a result and no pending error.
        auto *window = new TDBWindow(*frame->mdiClient(), database);
        return TBaseWindow::openForObject(window, &database) != nullptr && !errorPending();
    }
    ObjectPane *makePane(qzDatabase &database, ObjectWindow &window) override
    {
        auto *owner = dynamic_cast<TBaseWindow *>(&window);
        return owner ? new TDatabaseSub(owner, database) : nullptr;
    }
    void listChanged(qzDatabase &database) override
    {
        if (TDBWindow *window = databaseWindowOf(database)) {
            // The alias in the caption follows a renamed registry entry.
            window->updateCaption();
            if (TSubWindow *pane = window->pane())
                pane->invalidate();
        }
    }
    void databaseClosing(qzDatabase &database) override
    {
        // When the window itself started the close, `CleanupWindow` has already taken it out of
        // the register, so nothing is found here and the window is not shut down twice.
        if (TDBWindow *window = databaseWindowOf(database))
            window->databaseClosed();
    }
    void workfileMadeCurrent(workfile &wf) override
    {
        if (TWFWindow *window = workfileWindowOf(wf))
            window->client().activate(window);
    }
    std::vector<vstring> activeSelection() override
    {
        // The command window being typed in keeps the window active before it on top.
        TZolvinFrame *frame = shellState().frame;
        platform::MdiClient *client = frame ? frame->mdiClient() : nullptr;
        platform::MdiChild *active = client ? client->captionActiveChild() : nullptr;
        std::vector<vstring> names;
        if (auto *window = dynamic_cast<TDBWindow *>(active); window && window->database()) {
            for (const dbEntry &entry : window->database()->entries())
                if (entry.selected)
                    names.push_back(entry.name);
        } else if (auto *window = dynamic_cast<TOHWindow *>(active)) {
            // For a window of this kind the names come from its selected objects; a null selection
            // gives no names, and items that are not an `nobject` are passed over.
            objectList *selection = window->selectedObjects(true);
            for (int i = 0; selection && i < selection->count(); ++i)
                if (auto *obj = dynamic_cast<nobject *>(selection->at(i)))
                    names.push_back(obj->nameText());
        }
        return names;
    }
};

} // namespace

// ---- TDatabaseSub ----

TDatabaseSub::TDatabaseSub(TBaseWindow *parent, qzDatabase &database)
    : TSubWindow(parent, &database, &database, listPane), database_(database),
      scroller_(std::make_unique<TSubScroller>(this, 1, rowHeight, 0, 0))
{
    scroller_->hasHorizontalBar = false;
}

TDatabaseSub::~TDatabaseSub() = default;

bool TDatabaseSub::SetupWindow()
{
    // The base sets the pane up first, because the scroll range is computed from its client
    // height.
    if (!TSubWindow::SetupWindow())
        return false;
    updateScrollRange();
    return true;
}

void TDatabaseSub::EvSize(int sizeType, platform::Size clientSize)
{
    TSubWindow::EvSize(sizeType, clientSize);
    updateScrollRange();
}

int TDatabaseSub::rowsShown() const
{
    // A client height of 200 gives (200 - 36) / 15 = 10 whole rows. A pane shorter than its header
    // would give 0 or less, so 1 is the floor, which also keeps the page size above zero.
    return std::max((clientRect().height() - firstRowTop) / rowHeight, 1);
}

int TDatabaseSub::firstShown() const
{
    return static_cast<int>(scroller_->yPosition());
}

void TDatabaseSub::scrollToRow(int row)
{
    // The range is brought up to date first, so that the row is measured against the present
    // entries and not those of the last paint.
    updateScrollRange();
    scroller_->scrollTo(0, row);
}

void TDatabaseSub::updateScrollRange()
{
    // The range ends where the last row stands at the bottom: 50 entries with 10 rows shown scroll
    // from 0 to 40.
    const long count = static_cast<long>(database_.entries().size());
    scroller_->setPageSize();
    // Set after `setPageSize`, so that a page is the rows under the header.
    scroller_->yPage = rowsShown();
    // `Paint` comes through here too, so the range is set only when it differs from the one in
    // force.
    if (scroller_->yRange() != std::max(count - rowsShown(), 0L))
        scroller_->setRange(0, count - rowsShown());
}

void TDatabaseSub::EvMouseWheel(int, int delta, platform::Point)
{
    updateScrollRange();
    scroller_->wheel(delta);
}

void TDatabaseSub::readFigures() const
{
    // Zeroed first, so each early return below leaves zeros and not the figures of an earlier
    // read. The file is read anew on each call, which keeps the header in step with changes to it.
    records_ = 0;
    packable_ = 0;
    if (isLink() || errorPending())
        return;
    int pages = 0;
    int freePages = 0;
    platform::DatabaseLibrary &library = platform::databaseLibrary();
    // A stream of its own: a paint while the database's stream is open (a refresh pumping
    // messages) must not close that stream under it.
    DBIOSpecification figures;
    figures.assignSpec(database_.entry(), -1);
    const int handle = figures.openDatabase(false);
    if (handle < 0) {
        // The header shows what it can; the list says the rest.
        library.clear_error();
        // The program's error is cleared along with the library's: one left pending by a paint
        // would make unrelated callers that test `errorPending` report failure.
        clearError();
        return;
    }
    if (library.get_record_file_stats(handle, records_, pages, freePages) != 0)
        library.clear_error();
    figures.close();
    // The 64-bit 100 keeps the product from overflowing an `int`. The percentage is cut, not
    // rounded: 37 free pages of 250 give 14. No pages gives 0 instead of a division by zero.
    packable_ = pages > 0 ? static_cast<int>(100LL * freePages / pages) : 0;
}

bool TDatabaseSub::isLink() const
{
    const int kind = database_.specification().linkType();
    return kind == 1 || kind == 2;
}

std::string TDatabaseSub::countText() const
{
    // Must come before `records_` is used, which holds only what the last read left. A local file
    // with 12 entries listed and 40 records reads "Displayed: 12 of 40", a link just "Displayed:
    // 12".
    readFigures();
    std::string text = "Displayed: " + std::to_string(database_.entries().size());
    if (!isLink())
        text += " of " + std::to_string(records_);
    return text;
}

std::string TDatabaseSub::packableText() const
{
    // The empty text tells `Paint` to leave the right side of the header blank.
    if (isLink())
        return {};
    readFigures();
    return "Packable space: " + std::to_string(packable_) + "%";
}

int TDatabaseSub::hitTest(platform::Point point) const
{
    // Needed before the division, which cuts toward zero: y = 30 would give -6 / 15 = 0 and hit
    // the first row from within the header.
    if (point.y < firstRowTop)
        return -1;
    // With row 5 shown first, y = 70 gives 5 + (70 - 36) / 15 = 7.
    const int index = firstShown() + (point.y - firstRowTop) / rowHeight;
    return index < static_cast<int>(database_.entries().size()) ? index : -1;
}

void TDatabaseSub::Paint(platform::DeviceContext &device, bool erase, const platform::Rect &area)
{
    using platform::SystemColour;
    const platform::Rect client = clientRect();
    if (erase)
        device.fillRect(area.isEmpty() ? client : area,
                        platform::solidBrush(platform::systemColour(SystemColour::window)));
    (void)device.setBackgroundMode(platform::BackgroundMode::transparent);
    (void)device.setTextColour(platform::systemColour(SystemColour::windowText));
    device.textOut({3, 0}, database_.queryText().view());
    device.textOut({3, rowHeight}, countText());
    if (const std::string packable = packableText(); !packable.empty()) {
        const int width = device.textExtent(packable).width;
        device.textOut({client.right - 3 - width, rowHeight}, packable);
    }
    // The rules lie at y 31 and 33, between the two text lines and the first row at 36.
    const int rule = headerRows * rowHeight + 1;
    device.moveTo({0, rule});
    device.lineTo({client.right, rule});
    device.moveTo({0, rule + 2});
    device.lineTo({client.right, rule + 2});
    // Before `firstShown` is read below, since the entries may have changed since the last paint.
    updateScrollRange();
    int y = firstRowTop;
    // At least 6 pixels, so the detail columns stay apart when the character width is still zero
    // or very small.
    const int digit = std::max(shellState().guiCharWidth, 6);
    const std::vector<dbEntry> &entries = database_.entries();
    for (std::size_t row = static_cast<std::size_t>(firstShown()); row < entries.size(); ++row) {
        if (y > client.bottom)
            break;
        const dbEntry &entry = entries[row];
        // The entry's own colour holds only for an unselected row whose `colourKind` is not 0; the
        // branches below replace it with the system colours otherwise.
        platform::Colour colour = static_cast<platform::Colour>(entry.colour());
        if (entry.selected) {
            // The band is exactly one row high, from y - 1 to y + 14, so those of neighbouring
            // selected rows meet without a gap or overlap.
            device.fillRect({1, y - 1, client.right, y + rowHeight - 1},
                            platform::solidBrush(platform::systemColour(SystemColour::highlight)));
            colour = platform::systemColour(SystemColour::highlightText);
        } else if (entry.colourKind == 0) {
            colour = platform::systemColour(SystemColour::windowText);
        }
        // A type without a bitmap leaves the icon's place empty; the name starts at the same x
        // either way.
        if (const char *bitmap = objectTypeBitmap(entry.typeCode))
            (void)platform::drawBitmap(device, bitmap, {3, y});
        // Lower case is for display only: this is a copy, and selecting and dragging use the
        // entry's name as stored.
        std::string name = entry.name.toStdString();
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        (void)device.setTextColour(colour);
        device.textOut({3 + entryIconGap, y}, name);
        if (!entry.description.empty())
            drawDetail(device, 3 + entryIconGap + entryNameWidth, y, entry.description, digit);
        y += rowHeight;
    }
    (void)device.setTextColour(platform::systemColour(SystemColour::windowText));
}

std::vector<std::string> TDatabaseSub::selectedNames() const
{
    std::vector<std::string> names;
    for (const dbEntry &entry : database_.entries())
        if (entry.selected)
            names.push_back(entry.name.toStdString());
    return names;
}

void TDatabaseSub::EvLButtonDown(int keyFlags, platform::Point point)
{
    const int hit = hitTest(point);
    const bool toggle = (keyFlags & platform::modifierControl) != 0;
    // The test for a hit comes before the indexing, as a press off the rows gives -1.
    if (!toggle && hit >= 0 && database_.entries()[static_cast<std::size_t>(hit)].selected) {
        // The selection stays while the press may become a drag of it.
        pressedRow_ = hit;
        // With the capture the pane goes on getting moves and the release from outside itself,
        // which starting and ending a drag depend on.
        setCapture();
        return;
    }
    // The whole selection is built anew. With Ctrl each entry keeps its state except the one hit,
    // so with A selected, a Ctrl click on C gives A and C, and one on A gives none. Without Ctrl
    // only the row hit is chosen, and a click off the rows clears the selection.
    std::vector<vstring> chosen;
    for (std::size_t i = 0; i < database_.entries().size(); ++i) {
        const dbEntry &entry = database_.entries()[i];
        const bool here = static_cast<int>(i) == hit;
        if ((toggle && entry.selected != here) || (!toggle && here))
            chosen.push_back(entry.name);
    }
    database_.select(chosen);
    invalidate();
}

void TDatabaseSub::EvMouseMove(int, platform::Point point)
{
    // Only a press on a selected row arms a drag, and a drag already under way is not begun again
    // by each further move.
    if (pressedRow_ < 0 || platform::nameDragActive())
        return;
    // The drag starts when the pointer leaves the pane.
    const platform::Rect client = clientRect();
    if (point.x >= 0 && point.y >= 0 && point.x < client.right && point.y < client.bottom)
        return;
    platform::beginNameDrag(*this, selectedNames());
}

void TDatabaseSub::EvLButtonUp(int, platform::Point point)
{
    if (pressedRow_ < 0)
        return;
    // The press is forgotten before the capture is released or a drop runs, so anything that comes
    // back into the pane meanwhile finds none pending. The saved index is checked against the list
    // again below, which may have become shorter since the press.
    const int pressed = pressedRow_;
    pressedRow_ = -1;
    if (captureWindow() == this)
        releaseCapture();
    if (platform::nameDragActive()) {
        // The point is relative to the pane and may be negative outside it: an origin of (200,
        // 100) and a point of (-30, 40) drop at (170, 140).
        const platform::Point origin = clientOrigin();
        (void)platform::dropDraggedNames({origin.x + point.x, origin.y + point.y});
        return;
    }
    // A click on a selected row without a drag: that row alone.
    if (pressed < static_cast<int>(database_.entries().size()))
        database_.select({database_.entries()[static_cast<std::size_t>(pressed)].name});
    invalidate();
}

void TDatabaseSub::CleanupWindow()
{
    // A window that goes in the middle of a press gives up the capture and ends the drag, which
    // would otherwise outlive its source pane.
    if (pressedRow_ >= 0) {
        pressedRow_ = -1;
        if (captureWindow() == this)
            releaseCapture();
        platform::cancelNameDrag();
    }
    TSubWindow::CleanupWindow();
}

void TDatabaseSub::rightClick(int, platform::Point point)
{
    const int hit = hitTest(point);
    // A right click on an unselected row moves the selection there; on a selected row or empty
    // space the selection stays, so a menu can act on several entries.
    if (hit >= 0 && !database_.entries()[static_cast<std::size_t>(hit)].selected) {
        database_.select({database_.entries()[static_cast<std::size_t>(hit)].name});
        invalidate();
    }
    // The menu follows the selection and not the hit: a click on empty space still gets the entry
    // menu while something is selected.
    const bool selection = std::any_of(database_.entries().begin(), database_.entries().end(),
                                       [](const dbEntry &e) { return e.selected; });
    platform::Menu menu = contextMenu(selection);
    TBaseWindow *owner = ownerWindow();
    lastMenuChoice_ = owner ? platform::trackPopupMenu(menu, point, *owner) : 0;
}

long TDatabaseSub::WindowProc(const platform::Message &message)
{
    // Only a double click is handled here. The busy filter is asked for that message alone, and
    // one it filters goes to the base like the rest.
    if (message.kind != platform::MessageKind::leftDoubleClick ||
        platform::filterBusyInput(message))
        return TSubWindow::WindowProc(message);
    TBaseWindow *owner = ownerWindow();
    const int hit = hitTest(message.point);
    if (hit >= 0) {
        // The row is selected alone before the view runs, so that the two agree on the entry.
        database_.select({database_.entries()[static_cast<std::size_t>(hit)].name});
        invalidate();
        if (owner)
            (void)owner->runViewMenuItem(databaseRecordInfo);
    } else if (owner) {
        (void)owner->runViewMenuItem(database_.queryKind() == DatabaseQueryKind::advanced
                                         ? databaseAdvancedQuery
                                         : databaseEasyQuery);
    }
    return 0;
}

// ---- TDBWindow ----

TDBWindow::TDBWindow(platform::MdiClient &client, qzDatabase &database)
    : TBaseWindow(client, BaseWindowKind::workfile, typeNameOf(database), database.windowTitle(),
                  nullptr, databaseWindowColumns * std::max(shellState().guiCharWidth, 6)),
      database_(&database)
{
    // From here on `databaseWindowOf` finds the window, even before it has been opened.
    databaseWindows().push_back(this);
    addCommand(databaseDeleteCommand, [this] { deleteDatabase(); });
}

nobject *TDBWindow::getObject() const
{
    return database_;
}

int TDBWindow::viewMenuIndex() const
{
    // Once the database is gone the base's menus serve for the rest of the window's life.
    return database_ ? database_->viewMenuIndex() : TBaseWindow::viewMenuIndex();
}

int TDBWindow::procsMenuIndex() const
{
    return database_ ? database_->procMenuIndex() : TBaseWindow::procsMenuIndex();
}

void TDBWindow::updateCaption()
{
    if (database_)
        setCaptionText(database_->windowTitle());
}

TSubWindow *TDBWindow::runViewItem(int item, int flag)
{
    if (!database_)
        return nullptr;
    // Three outcomes: null keeps the present pane and shows any error, the database itself stands
    // for its entry list, and anything else is a separate view to show.
    viewObject *view = database_->makeView(item, flag);
    if (!view) {
        showPendingError();
        return pane();
    }
    if (view == database_) {
        // 0 marks the list; `canPaste` reads this code, so it has to follow each change of view.
        viewCode_ = 0;
        // When the list is already showing, a repaint is enough and the pane keeps its scroll
        // position.
        if (pane() && pane()->getView() == database_) {
            pane()->invalidate();
            return pane();
        }
        return showView(database_);
    }
    viewCode_ = item;
    return showView(view);
}

bool TDBWindow::canPaste() const
{
    return viewCode_ != databaseStatistics && TBaseWindow::canPaste();
}

void TDBWindow::renameSelected()
{
    // The result can be dropped because a failure is left as the pending error, which is shown
    // next.
    if (database_)
        (void)database_->renameSelected();
    showPendingError();
}

void TDBWindow::deleteSelected()
{
    if (database_)
        (void)database_->deleteSelected();
    showPendingError();
}

void TDBWindow::deleteDatabase()
{
    // On success the database closes, and with it this window.
    if (database_)
        (void)database_->deleteDatabase();
    showPendingError();
}

void TDBWindow::printList()
{
    if (database_)
        printView(*database_);
}

void TDBWindow::databaseClosed()
{
    // The database is already closing, so the pointer is cleared before `shutDown`;
    // `CleanupWindow` then finds null and does not close it a second time.
    database_ = nullptr;
    std::erase(databaseWindows(), this);
    shutDown();
}

void TDBWindow::EvSetFocus(int lostFocusId)
{
    // The user's focus, not a window a command opens (DB, SHOW), picks the default database.
    if (database_ && !programState().commandInProgress && !programState().programRunning)
        zolvinIni().setDefaultDatabase(database_->entry());
    TBaseWindow::EvSetFocus(lostFocusId);
}

void TDBWindow::CleanupWindow()
{
    // Does nothing when `databaseClosed` has already removed the window.
    std::erase(databaseWindows(), this);
    // The database lives as long as its window.
    if (qzDatabase *database = database_) {
        // Cleared before the close, so that a `databaseClosing` call arising from it finds no
        // window and cannot shut this one down again.
        database_ = nullptr;
        closeOpenDatabase(database);
    }
    TBaseWindow::CleanupWindow();
}

TDBWindow *databaseWindowOf(const qzDatabase &database)
{
    // Matched by address, not by name. A window that has lost its database holds null and matches
    // nothing.
    for (TDBWindow *window : databaseWindows())
        if (window->database() == &database)
            return window;
    return nullptr;
}

bool TDBWindow::dropRecords(TDBWindow &source, std::span<const vstring> names)
{
    if (!database_ || !source.database())
        return false;
    return database_->dropRecords(*source.database(), names);
}

bool dropObjectNames(TBaseWindow &source, TBaseWindow &target, const std::vector<vstring> &names)
{
    // An error already pending stops the drop before it starts, so the result below speaks of this
    // drop alone.
    if (errorPending() || names.empty() || &source == &target)
        return false;
    auto *fromDatabase = dynamic_cast<TDBWindow *>(&source);
    auto *intoDatabase = dynamic_cast<TDBWindow *>(&target);
    auto *fromWorkfile = dynamic_cast<TWFWindow *>(&source);
    auto *intoWorkfile = dynamic_cast<TWFWindow *>(&target);
    if (fromWorkfile && intoDatabase && fromWorkfile->holder() && intoDatabase->database()) {
        // Each name is one object of the source workfile, stored under its name.
        const vstring alias = intoDatabase->database()->alias();
        // Each store gets the answer the one before it returned, so a reply can carry over to the
        // names that follow.
        int answer = 102;
        for (const vstring &name : names) {
            object *obj = fromWorkfile->holder()->findObject(name, 0, false);
            // The first missing name ends the drop; names stored before it stay in the database.
            if (!obj) {
                setErrorWithText(errObjectNotFound, name, vstring());
                break;
            }
            // With the alias "sales", the object "gdp" is stored as "sales::gdp". Cancelling ends
            // the loop too, but without a pending error the drop still counts as done.
            answer = storeObjectInDatabase(*obj, alias + "::" + name, answer, false);
            if (errorPending() || answer == answerCancel)
                break;
        }
    } else if (fromDatabase && intoWorkfile && fromDatabase->database() && intoWorkfile->holder()) {
        // The fetch is given no workfile, so the target is made the current one first.
        const int index = openWorkfiles().indexOf(intoWorkfile->holder());
        if (index >= 0)
            openWorkfiles().selectByIndex(index);
        fetchObjectNames(names, 0, fromDatabase->database()->alias(), 102, false);
    } else if (fromDatabase && intoDatabase && fromDatabase->database() &&
               intoDatabase->database()) {
        (void)intoDatabase->dropRecords(*fromDatabase, names);
    } else {
        // Two workfile windows end here, as does a pair in which either side has lost its workfile
        // or database.
        return false;
    }
    // Taken before the error is shown, so the result tells how the drop went and not what showing
    // the error left behind.
    const bool done = !errorPending();
    showPendingError();
    // Repainted after a failure as well, since some of the names may have arrived before it.
    if (TSubWindow *pane = target.pane())
        pane->invalidate();
    return done;
}

void installDatabaseWindows()
{
    // Static because the hook is handed over by address and has to outlive this call; installing
    // again passes the same object.
    static DatabaseWindows windows;
    installDatabaseWindowHook(&windows);
}

} // namespace zolvin
