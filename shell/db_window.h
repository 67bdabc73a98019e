// db_window.h: `TDBWindow`, the window of an open database, and `TDatabaseSub`, its entry list
// under the query and count lines; drops of object names between holder windows.
#pragma once

#include "shell/base_window.h"
#include "shell/sub_window.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zolvin {

class qzDatabase;

// The entry list of a database: the query text, "Displayed: n of m" with
// "Packable space: p%" at the right, two rules, then one entry a row (icon,
// name, detail columns) in its colour; the rows scroll under the header, a
// row a line, three a notch of the wheel. A left click selects the row (Ctrl
// toggles it); a press on a selected row that leaves the pane drags the
// selected names, dropped where the button is released; a click on a selected
// row without leaving selects it alone. A double click shows the row's record
// description, or on empty space reopens the last kind of query; the right
// button opens the entry menu with a selection and the list menu without.
class TDatabaseSub final : public TSubWindow {
public:
    static constexpr int rowHeight = 15;                           // pixels of one row
    static constexpr int headerRows = 2;                           // rows of the two header lines
    static constexpr int firstRowTop = headerRows * rowHeight + 6; // y of the first row shown

    TDatabaseSub(TBaseWindow *parent, qzDatabase &database);
    ~TDatabaseSub() override;
    std::string GetClassName() const override { return "TDatabaseSub"; }
    long WindowProc(const platform::Message &message) override;

    // The entry index at the point; -1 on the header or below the rows.
    int hitTest(platform::Point point) const;
    // The index of the first row shown (the scroll position).
    int firstShown() const;
    // Rows that fit under the header; at least 1.
    int rowsShown() const;
    // Scrolls so that the row is the first shown, within the scroll range.
    void scrollToRow(int row);
    // The second header line: "Displayed: n", " of m" for a local file.
    std::string countText() const;
    // "Packable space: p%" for a local file, else empty.
    std::string packableText() const;
    // The menu command chosen from the context menu; 0 for none.
    int lastMenuChoice() const { return lastMenuChoice_; }

protected:
    bool SetupWindow() override;
    void Paint(platform::DeviceContext &device, bool erase, const platform::Rect &area) override;
    void EvSize(int sizeType, platform::Size clientSize) override;
    void EvLButtonDown(int keyFlags, platform::Point point) override;
    void EvMouseMove(int keyFlags, platform::Point point) override;
    void EvLButtonUp(int keyFlags, platform::Point point) override;
    void EvMouseWheel(int keyFlags, int delta, platform::Point point) override;
    void rightClick(int keyFlags, platform::Point point) override;
    void CleanupWindow() override;

private:
    // A link of either kind (the count only, no packable space).
    bool isLink() const;
    void readFigures() const;
    // The scroll range follows the entries and the pane's height.
    void updateScrollRange();
    // The names of the selected entries, in list order.
    std::vector<std::string> selectedNames() const;

    qzDatabase &database_;
    mutable int records_ = 0;  // of the file statistics
    mutable int packable_ = 0; // percent
    int lastMenuChoice_ = 0;
    std::unique_ptr<TSubScroller> scroller_; // rows as units
    int pressedRow_ = -1; // a selected row pressed: its names may be dragged; -1 for none
};

// The window of an open database ("Database"), made when a database is
// shown; the database lives as long as its window: closing the window closes
// the database, and a database that closes (DBDELETE, 1228) closes its
// window. Menu items and buttons 1000 + code run the database's view codes;
// focus makes the database the default database.
class TDBWindow final : public TBaseWindow {
public:
    TDBWindow(platform::MdiClient &client, qzDatabase &database);
    std::string GetClassName() const override { return "TDBWindow"; }

    qzDatabase *database() const { return database_; }
    nobject *getObject() const override;
    vstring getTypeName() const override { return vstring("Database"); }
    bool nameIsFileName() const override { return false; }
    bool isModified() const override { return false; }
    // The database's View and Procs popups of "ViewEq".
    int viewMenuIndex() const override;
    int procsMenuIndex() const override;
    // The database's window title, set when it changed.
    void updateCaption() override;
    // The view code's work; a list code shows the list again, the statistics
    // and the alias text show in the window's pane.
    TSubWindow *runViewItem(int item, int flag) override;
    // No paste while the statistics show.
    bool canPaste() const override;

    // Rename and delete of the selection, delete of the database (1228):
    // errors are shown.
    void renameSelected();
    void deleteSelected();
    void deleteDatabase();
    // Entries dragged from another database window: copied record by record
    // into this window's database (`qzDatabase::dropRecords`). False with the
    // error pending when something failed, or when either window has lost
    // its database.
    [[nodiscard]] bool dropRecords(TDBWindow &source, std::span<const vstring> names);
    // Prints the list on the terminal as a shown view is.
    void printList();
    // The database is going: the window forgets it and closes.
    void databaseClosed();

protected:
    void EvSetFocus(int lostFocusId) override;
    void CleanupWindow() override;

private:
    qzDatabase *database_; // null once the database closed
    int viewCode_ = 0;     // the view shown
};

// The window of the open database; null when it has none.
TDBWindow *databaseWindowOf(const qzDatabase &database);

// Drops names dragged from one holder window onto another: from a workfile
// window onto a database window they are stored into that database, from a
// database window onto a workfile window fetched into that workfile, between
// two database windows copied record by record (`qzDatabase::dropRecords`).
// Each name is passed on as one name, never as command text. Errors are
// shown; false when something failed or the windows take no drop.
bool dropObjectNames(TBaseWindow &source, TBaseWindow &target, const std::vector<vstring> &names);

// Installs the database windows as the database layer's window hook.
void installDatabaseWindows();

} // namespace zolvin
