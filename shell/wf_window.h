// wf_window.h: `TWFWindow`, the window of an open workfile: its object list under a two-line
// header (range, sample, filter, default equation), the hit test and clicks of that list, its
// menus and view commands, and the text form the terminal and the tests read.
#pragma once

#include "shell/list_sub.h"
#include "shell/oh_window.h"

#include <string>
#include <vector>

namespace zolvin {

// Where the workfile window's list puts things, in pixels of the pane. Text
// is measured in the font the list is drawn in; the text form puts each text
// at column x / listCharWidth().
struct WorkfileListLayout {
    // The average character width of the list font, as the screen draws it.
    static int listCharWidth();
    static constexpr int rowHeight = 15;      // one row of the list
    static constexpr int headerRows = 2;      // rows kept for the header lines
    static constexpr int nameCharacters = 18; // characters a name column is measured for
    int paneWidth = 0;                        // pixels
    int paneHeight = 0;                       // pixels
    int charHeight = 16;                      // guiCharHeight
    int columnWidth = 0;                      // nameCharacters wide + 23
    int rowsPerColumn = 1;                    // at least 1
    int firstRowTop = 0;                      // top of the first item row
    int filterStart = 0;                      // x where "Filter: " begins (set by the header)
    int equationStart = 0;                    // x where "Default Eq: " begins

    // The layout of a pane of that size.
    static WorkfileListLayout make(int width, int height, int charHeight);
};

// One text the window paints: position in pixels and the text.
struct PaintedText {
    int x = 0;
    int y = 0;
    std::string text;
};

// The window of an open workfile (type name "Workfile"). Opening records it
// as the workfile's window; closing it closes its workfile (another open
// workfile becomes current); a workfile that closes closes its window.
class TWFWindow final : public TOHWindow {
public:
    // Header hit-test answers.
    static constexpr int hitRange = -1;
    static constexpr int hitSample = -2;
    static constexpr int hitFilter = -8;
    static constexpr int hitDefaultEquation = -9;
    static constexpr int hitBelow = -99;

    TWFWindow(platform::MdiClient &client, workfile &wf);
    std::string GetClassName() const override { return "TWFWindow"; }

    vstring getTypeName() const override { return vstring("Workfile"); }
    bool nameIsFileName() const override { return true; }
    bool isModified() const override;
    // Saves the workfile under the window's file; a pending error is shown.
    bool writeFile() override;
    // The workfile's question where a user can answer, titled or untitled:
    // "Save changes to NAME?" (Yes saves first, No closes unsaved, Cancel
    // keeps it: the silent error 999 and false). Asked once per close: not
    // again while EXIT's questions stand answered or this close asked it.
    bool askToSaveChanges() override;
    // The pane's agreement, then the workfile's question.
    bool CanClose() override;
    // Untitled workfile windows never close one another; their cell is the workfiles'.
    bool oneUntitledOnly() const override { return false; }
    bool warnOnCloseUntitled() const override { return false; }
    ObjectWindow *&untitledSlot() const override;
    // The directory's View popup (13), or 47 while the window shows the workfile's label view.
    int viewMenuIndex() const override { return listPane() ? 13 : 47; }
    int procsMenuIndex() const override { return 14; }
    int objectsMenuIndex() const override { return 59; }
    int paneKind() const override;
    bool canPaste() const override;
    // The pane of the window: the list pane over the workfile, whatever the item.
    TSubWindow *runViewItem(int item, int flag) override;

    // The view commands of the window's menus (command id - 1000): 0 Open
    // Selected, 1 Select All (not C or RESID), 2 Select By Filter, 3 Print
    // Selected, 10 Deselect All, 11 Display Filter, 12/13 names in upper or
    // lower case (every workfile window follows; the setting is written), 14
    // Sort Series, 15-19 open the selection as windows, a group, an
    // equation, a VAR or a model. Error 70 for those needing a selection.
    void runViewCommand(int code);
    // Freeze: the sheet of the workfile's objects in a new window.
    void freeze() override;
    // A menu command sent to the window: 1000-1080 view commands, 24323 Copy,
    // 24324 Paste, 1227 delete, 227 store, 238 update, 231 Label +/- of the
    // list pane. False for others.
    bool menuCommand(int id);

    // The header lines and the items as painted, the two rules included as
    // texts of '-' at the rules' rows.
    std::vector<PaintedText> paintedTexts() const;
    // The painted texts as lines: each text at column x / listCharWidth().
    std::string textForm() const;
    // The item index at the point, or the header answers -1 range, -2
    // sample, -8 filter, -9 default equation; -99 below the last row.
    int hitTest(int x, int y) const;
    // Left button press and release at the point, through the list pane once
    // the window has it: an item alone becomes the selection (one already
    // selected keeps the selection, as a drag may follow); with Shift the
    // items from the anchor (the last plain or Ctrl click; this one when
    // none) to this one; with Ctrl the item's selection is toggled. A press
    // outside the items clears the selection.
    void leftClick(int x, int y, bool shift, bool ctrl);
    // Double click: -9 the default equation's window (error 6 "DefaultEq"
    // without one), -8 the filter dialog, -1 RANGE, -2 SMPL, an item Open.
    void doubleClick(int x, int y);
    // Right click: -8, -1 and -2 as a double click; elsewhere the item there
    // is selected (unless it is already) and the menu for the selection is
    // tracked: 75 nothing selected, 65 one object or a mix, 66 series and
    // groups, 89 equations, models, systems or VARs. Answers that menu index
    // (0 for the header).
    int rightClick(int x, int y);
    // Tracks the menu for the selection at the point (the indexes as for a
    // right click); answers the menu index.
    int showSelectionMenu(platform::Point point);
    // The pane's layout at the window's size.
    WorkfileListLayout layout() const;

    // Closes the window when it may close, and with it its workfile: the
    // workfile leaves the open workfiles and another becomes current.
    void CloseWindow(int returnValue = 0) override;

    // The objects listed (persistent, passing the filter) in list order.
    std::vector<nobject *> listedObjects() const;
    // The list pane showing the workfile; null before the window has its pane.
    TListSub *listPane() const;

protected:
    // The window forgets its workfile (which stays open when the window goes
    // with the frame).
    void CleanupWindow() override;

private:
    // The menu index for a right click on the selection.
    int selectionMenuIndex();

    int anchor_ = -1;      // the item a Shift click extends from; -1 before any click
    bool answered_ = false; // this close asked the save question already
};

// Opens the window of an open workfile (nothing without the frame): the
// workfile records it as its window. Null when none was opened.
TWFWindow *openWorkfileWindowOf(workfile &wf);
// The window of the workfile; null when it has none.
TWFWindow *workfileWindowOf(const workfile &wf);
// The text form of the active window when it is a workfile window; empty otherwise.
std::string activeWorkfileWindowText();
// Sends the menu command to the active workfile window; false without one.
bool sendMenuCommandToActiveWorkfileWindow(int id);

} // namespace zolvin
