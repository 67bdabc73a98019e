// wf_window.cpp: the workfile window: header and list layout, hit test, clicks, menus and view
// commands, and its opening and closing with its workfile.
#include "shell/wf_window.h"

#include "command/command_interpreter.h"
#include "command/workfile_window.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/dates/basedate.h"
#include "core/dates/sample.h"
#include "core/objects/class_attributes.h"
#include "core/objects/type_codes.h"
#include "core/objects/window_hook.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/text_case.h"
#include "output/dense_table.h"
#include "output/label_table.h"
#include "platform/draw/device_context.h"
#include "platform/ui/busy.h"
#include "platform/ui/menu.h"
#include "platform/ui/message.h"
#include "platform/ui/message_queue.h"
#include "series/series_list.h"
#include "shell/db_window.h"
#include "shell/frame_window.h"
#include "shell/global_resources.h"
#include "shell/nob_window.h"
#include "shell/object_dialogs.h"
#include "shell/shell_state.h"
#include "shell/view_window.h"
#include "shell/workfile_close_check.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_list.h"
#include "workfile/ui/ob_filter.h"

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

namespace zolvin {

namespace {

// Builds the window that lists a workfile's objects and turns clicks and menu commands on it into
// actions. One ordered list from listedObjects, laid out in columns by WorkfileListLayout,
// underlies the painted texts, the text form and the hit test, so an item's number means the same
// object in each. While a list pane exists, it takes the mouse input and asks its window for the
// objects and the selection; without one, the window answers clicks itself. Menu commands go
// through menuCommand, which passes 1000 to 1080 on to runViewCommand as codes 0 to 80. Closing
// settles the save question first, then closes the object windows, this window and last the
// workfile.
constexpr int paneColumns = 3;          // name columns a new window shows
constexpr int paneCharRows = 22;        // character rows of a new window's pane
constexpr int iconWidth = 19;           // the type icon and its gap before the name
constexpr int copyCommand = 24323;      // the pane's Copy
constexpr int pasteCommand = 24324;     // the pane's Paste
constexpr int labelToggleCommand = 231; // Label +/-: names in columns or one a row with labels

int textWidth(const std::string &text)
{
    return platform::measureTextWidth(text);
}

// Read from the settings at each call, so a change by view commands 12 and 13 shows in the next
// texts built.
bool lowerCaseNames()
{
    return zolvinIni().workfileLowerCase;
}

// A name fitted into the width: when it does not fit, the text from the last
// character of the longest fitting prefix on becomes " ..", moved left until
// the whole fits.
std::string fittedName(const std::string &name, int limit)
{
    // A name of at most three fifths of nameCharacters is returned without being measured, so the
    // limit is not applied to it.
    if (static_cast<int>(name.size()) <= WorkfileListLayout::nameCharacters * 3 / 5 ||
        textWidth(name) <= limit)
        return name;
    std::size_t prefix = 0;
    while (prefix < name.size() && textWidth(name.substr(0, prefix + 1)) <= limit)
        ++prefix;
    // One fitting character is given up at once for the dots. If 10 characters fit, the first try
    // is 9 characters and " ..", then 8 and so on. At a cut of 0 the result is " .." alone, even
    // where that is wider than the limit.
    std::size_t cut = prefix > 0 ? prefix - 1 : 0;
    std::string fitted = name.substr(0, cut) + " ..";
    while (cut > 0 && textWidth(fitted) > limit)
        fitted = name.substr(0, --cut) + " ..";
    return fitted;
}

// The default equation's part of the header: its name (or "Untitled", or
// "None" without one) padded to 8 characters.
std::string equationText(const workfile &wf)
{
    std::string name = "None";
    if (nobject *equation = wf.defaultEquation())
        name = equation->nameText().isEmpty() ? "Untitled" : equation->nameText().toStdString();
    // "EQ1" gets five blanks, while a longer name stays whole. The blanks count in the measured
    // width that paintedTexts uses to spread the first header line.
    if (name.size() < 8)
        name.resize(8, ' ');
    return "Default Eq: " + name;
}

// Whether every selected object has one of the type codes.
bool allOfTypes(const objectList &selection, std::initializer_list<int> types)
{
    // An empty selection passes the loop and gives true, so callers must deal with a count of zero
    // first.
    for (int i = 0; i < selection.count(); ++i)
        if (std::find(types.begin(), types.end(), selection.at(i)->typeCode()) == types.end())
            return false;
    return true;
}

// The popup of "ViewEq" at the index; null when the resources lack it.
platform::Menu *viewEqPopup(int index)
{
    std::optional<platform::Menu> &menu = shellState().viewEqMenu;
    return menu ? menu->popupAt(index) : nullptr;
}

// The list pane of a workfile window: the window's listed objects under the
// two header lines, the selection the window's.
class TWFListSub final : public TListSub {
public:
    // The inherited layout fields take the values of WorkfileListLayout, so that the pane and the
    // window's own layout agree on row height, header rows and name length. nameCharacters must be
    // set before getListColumnWidth, which takes it as an argument.
    TWFListSub(TWFWindow &window, viewObject &view)
        : TListSub(&window, nullptr, &view), window_(window)
    {
        labelMode = false;
        nameColumnPercent = 85;
        rowHeight = WorkfileListLayout::rowHeight;
        headerRows = WorkfileListLayout::headerRows;
        nameCharacters = WorkfileListLayout::nameCharacters;
        lowerCaseNames = zolvinIni().workfileLowerCase;
        columnWidth = getListColumnWidth(characterWidth, nameCharacters);
    }
    std::string GetClassName() const override { return "TWFListSub"; }
    // The list, the header's sample and default equation follow the workfile.
    bool showsWorkfileData() const override { return true; }

    // Takes a new snapshot of the listed objects for nextObject to walk. The snapshot holds plain
    // pointers, so a walk must seek again after objects are deleted or the list changes.
    void seek(int index) override
    {
        listed_ = window_.listedObjects();
        cursor_ = index;
    }
    // Before the first seek the snapshot is empty and the answer is null; a negative index or the
    // end of the list also gives null and leaves the cursor where it is.
    nobject *nextObject() override
    {
        if (cursor_ < 0 || cursor_ >= static_cast<int>(listed_.size()))
            return nullptr;
        return listed_[static_cast<std::size_t>(cursor_++)];
    }
    // Counts the window's list as it is now, not the snapshot of the last seek.
    int itemCount() const override { return static_cast<int>(window_.listedObjects().size()); }

    // The right button: the header as the window answers it; on the list the
    // item's selection, then the menu for the selection.
    void rightClick(int, platform::Point point) override
    {
        const int hit = hitTest(point.x, point.y);
        // hitBelow is tested apart because it counts as part of the list: a click under the last
        // row goes on to the selection and its menu, not to the header.
        if (hit < 0 && hit != hitBelow) {
            (void)window_.rightClick(point.x, point.y);
            return;
        }
        selectItemAt(point);
        (void)window_.showSelectionMenu(point);
    }
    // A double click on an item opens it; on the header the window's answer.
    long WindowProc(const platform::Message &message) override
    {
        // Messages other than a double click go to the base class, as does a double click that
        // filterBusyInput holds back.
        if (message.kind != platform::MessageKind::leftDoubleClick ||
            platform::filterBusyInput(message))
            return TListSub::WindowProc(message);
        const int hit = hitTest(message.point.x, message.point.y);
        if (hit < 0 && hit != hitBelow) {
            window_.doubleClick(message.point.x, message.point.y);
        } else if (nobject *obj = objectAt(hit)) {
            // The selection is cut down to this one object first, because view command 0 works on
            // the whole selection and opens an object directly when exactly one is selected.
            window_.clearSelection();
            window_.select(*obj, true);
            window_.runViewCommand(0);
        }
        return 0;
    }

    objectList &selectionList() override { return *window_.selectedObjects(false); }
    void selectObject(nobject &obj, bool selected) override { window_.select(obj, selected); }
    bool isObjectSelected(const nobject &obj) override { return window_.isSelected(obj); }
    void clearSelectionList() override { window_.clearSelection(); }

protected:
    // The header lines and their rules above the list.
    void Paint(platform::DeviceContext &device, bool erase, const platform::Rect &area) override
    {
        // Read again at each paint, since view commands 12 and 13 can change the setting after the
        // pane was made.
        lowerCaseNames = zolvinIni().workfileLowerCase;
        eraseArea(device, erase, area);
        const int rulesTop = firstRowTop - 4;
        // Relies on the order in paintedTexts: header texts, the two rules, then the names. The
        // first text below rulesTop ends the loop, so the names are left to paintList, and a row
        // of dashes at the rule's height is drawn as a line across the pane.
        for (const PaintedText &text : window_.paintedTexts()) {
            if (text.y > rulesTop)
                break;
            if (text.y >= rulesTop - 1 && !text.text.empty() && text.text[0] == '-') {
                device.moveTo({0, text.y});
                device.lineTo({clientRect().right, text.y});
                continue;
            }
            device.textOut({text.x, text.y}, text.text);
        }
        paintList(device, area);
    }

private:
    TWFWindow &window_;
    std::vector<nobject *> listed_; // the sequence as of the last seek
    int cursor_ = 0;
};

} // namespace

// Makes the list pane when the view is the window's own database or workfile. Null means that this
// view gets no list pane in this window, as when a workfile window is to show a label table.
TSubWindow *makeListPaneFor(viewObject &view, TBaseWindow &window)
{
    if (auto *databaseWindow = dynamic_cast<TDBWindow *>(&window)) {
        qzDatabase *database = databaseWindow->database();
        if (database != &view)
            return nullptr;
        // The unique_ptr owns the made pane until the cast shows that it is a TSubWindow. Only
        // then is it released to the caller; a pane of another kind is destroyed here and null
        // returned.
        std::unique_ptr<ObjectPane> made(database->makePane(&view, &window));
        auto *pane = dynamic_cast<TSubWindow *>(made.get());
        if (pane)
            (void)made.release();
        return pane;
    }
    auto *wfWindow = dynamic_cast<TWFWindow *>(&window);
    if (!wfWindow || wfWindow->holder() != &view)
        return nullptr;
    return new TWFListSub(*wfWindow, view);
}

// Null before a pane exists and while the window shows something other than a list, such as the
// label view. Callers test it to tell these states apart.
TListSub *TWFWindow::listPane() const
{
    return dynamic_cast<TListSub *>(pane());
}

// ---- Layout ---------------------------------------------------------------------------------

int WorkfileListLayout::listCharWidth()
{
    // Measured once and kept for the whole run. The lower bound of 1 matters because paintedTexts
    // and textForm divide by this width.
    static const int width = std::max(platform::measureAverageCharacterWidth(), 1);
    return width;
}

WorkfileListLayout WorkfileListLayout::make(int width, int height, int charHeight)
{
    WorkfileListLayout layout;
    layout.paneWidth = width;
    layout.paneHeight = height;
    layout.charHeight = charHeight;
    layout.columnWidth = nameCharacters * listCharWidth() + 23;
    // A quarter of a character's height lies above the header and 3 pixels below it. With
    // charHeight 16 the first row starts at 4 + headerRows * rowHeight + 3; hitTest takes off the
    // same amounts, so a change here must be made there too.
    layout.firstRowTop = charHeight / 4 + headerRows * rowHeight + 3;
    // At least one row even in a very low pane, since paintedTexts divides by this number to find
    // a name's column and row.
    layout.rowsPerColumn = std::max((height - charHeight / 4 - 3) / rowHeight - headerRows, 1);
    return layout;
}

WorkfileListLayout TWFWindow::layout() const
{
    // 16 stands in while the shell has no character height yet.
    const int charHeight = shellState().guiCharHeight > 0 ? shellState().guiCharHeight : 16;
    // The pane as it is on the screen, once it exists; else as a new window's.
    if (TListSub *list = listPane(); list && list->hasHandle()) {
        const platform::Rect client = list->clientRect();
        return WorkfileListLayout::make(client.width(), client.height(), charHeight);
    }
    const int columnWidth =
        WorkfileListLayout::nameCharacters * WorkfileListLayout::listCharWidth() + 23;
    return WorkfileListLayout::make(paneColumns * columnWidth, paneCharRows * charHeight,
                                    charHeight);
}

// ---- The window -----------------------------------------------------------------------------

TWFWindow::TWFWindow(platform::MdiClient &client, workfile &wf)
    : TOHWindow(
          client, wf,
          paneColumns *
                  (WorkfileListLayout::nameCharacters * WorkfileListLayout::listCharWidth() + 23) +
              3)
{
    // The window's own answers come before the object windows' table.
    for (const int id : {copyCommand, pasteCommand, 1227, 238, 227})
        addCommand(id, [this, id] { (void)menuCommand(id); });
    // The ids are the view codes plus 1000: 1011, for example, reaches runViewCommand as 11. The
    // id is captured by value, so each entry keeps its own number.
    for (int id = 1000; id <= 1080; ++id)
        addCommand(id, [this, id] { (void)menuCommand(id); });
    // The workfile is the current one now: the status line names it at once,
    // not after the next change of the line.
    refreshStatusLine(false);
    updateFrameWindow();
}

void TWFWindow::freeze()
{
    freezePaneOf(*this);
}

bool TWFWindow::isModified() const
{
    return holder() && holder()->isModified();
}

// Errors of the save are shown here, so the caller needs only the result. Without a workfile
// nothing is written and the answer is false.
bool TWFWindow::writeFile()
{
    if (!holder())
        return false;
    const bool saved = saveWorkfileUnderWindowFile(*holder());
    showPendingError();
    return saved;
}

int TWFWindow::paneKind() const
{
    return 4;
}

ObjectWindow *&TWFWindow::untitledSlot() const
{
    return untitledWindowCell(UntitledWindowKind::workfile);
}

// The item and flag are not used: any call puts the workfile itself back in the window, which is
// how command 1000 leaves the label view.
TSubWindow *TWFWindow::runViewItem(int item, int flag)
{
    return holder() ? showView(holder()) : nullptr;
}

// Pasting needs another object window as the source, with something in its copy list; a window
// cannot paste from itself.
bool TWFWindow::canPaste() const
{
    auto *source = dynamic_cast<TOHWindow *>(objectCopySource());
    return source && source != this && !source->copyList().empty();
}

void TWFWindow::CleanupWindow()
{
    // The workfile is fetched before detachHolder, after which holder() can no longer be relied
    // on. Its window pointer is cleared only if it still names this window, so the entry of
    // another window is left alone.
    workfile *wf = holder();
    detachHolder();
    if (wf && wf->window() == this)
        wf->setWindow(nullptr);
    TOHWindow::CleanupWindow();
}

// True means that closing may go on, either because the user agreed or because no question is due:
// it was answered already, questions are off, or there is no workfile. An error pending on entry
// counts as a refusal.
bool TWFWindow::askToSaveChanges()
{
    if (errorPending())
        return false;
    workfile *wf = holder();
    if (answered_ || WorkfileQuestionsAnswered::active() || noQuestionsNow() || !wf)
        return true;
    if (confirmCloseWorkfile(*wf))
        return true;
    // A refusal without an error of its own sets errSilent, so the caller's error state also tells
    // that the close was stopped.
    if (!errorPending())
        setErrorCode(errSilent);
    return false;
}

// The pane may refuse first, before the user is asked anything.
bool TWFWindow::CanClose()
{
    if (pane() && !pane()->canCloseView())
        return false;
    if (!askToSaveChanges())
        return false;
    // While answered_ is set, askToSaveChanges agrees at once, so the base class's check cannot
    // bring the question up again. The earlier value is put back, which keeps the flag right when
    // CanClose runs inside CloseWindow and lets a later attempt ask anew.
    const bool outer = std::exchange(answered_, true);
    const bool agrees = TOHWindow::CanClose();
    answered_ = outer;
    return agrees;
}

void TWFWindow::CloseWindow(int returnValue)
{
    // Kept in a local because closing the window runs CleanupWindow, which detaches the holder,
    // while the workfile is still needed at the end.
    workfile *wf = holder();
    // The question comes first: Cancel keeps the workfile with every window.
    if (!askToSaveChanges()) {
        showPendingError();
        return;
    }
    const bool outer = std::exchange(answered_, true);
    // The workfile's object windows close first (asking about untitled
    // objects); one left open keeps the workfile and this window.
    if (wf && !windowHook().closeWorkfileObjectWindows(*wf)) {
        answered_ = outer;
        return;
    }
    TOHWindow::CloseWindow(returnValue);
    answered_ = outer;
    // The workfile leaves the open list only if the window really closed. A handle that still
    // exists means that the close was refused, and an index below 0 means that the workfile is no
    // longer in the list.
    if (wf == nullptr || hasHandle() || openWorkfiles().indexOf(wf) < 0)
        return;
    (void)openWorkfiles().removeWorkfile(wf);
}

// The order of this list fixes the item numbers: the pane's walk, paintedTexts and the clicks all
// index it. Entries that are not named objects are left out, and without a workfile the list is
// empty.
std::vector<nobject *> TWFWindow::listedObjects() const
{
    std::vector<nobject *> listed;
    workfile *wf = holder();
    if (!wf)
        return listed;
    for (object *obj : wf->listedObjects())
        if (auto *named = dynamic_cast<nobject *>(obj))
            listed.push_back(named);
    return listed;
}

// ---- Painting -------------------------------------------------------------------------------

std::vector<PaintedText> TWFWindow::paintedTexts() const
{
    std::vector<PaintedText> texts;
    workfile *wf = holder();
    // Without dates or a current sample nothing is laid out, not even the names, and hitTest then
    // finds no filter or equation.
    if (!wf || !wf->dates() || !wf->currentSample())
        return texts;
    WorkfileListLayout place = layout();
    const bool lower = lowerCaseNames();
    const int dayFirst = dateDisplayOptions().dayFirst ? 1 : 0;
    basedate dates = *wf->dates();
    const std::string range = dates.obsToText(0, 0, 0, dayFirst).toStdString() + " " +
                              dates.obsToText(wf->obsCount() - 1, 0, 0, dayFirst).toStdString();
    std::string filter =
        "Filter: " + (wf->filter() ? wf->filter()->displayText().toStdString() : std::string("*"));
    std::string equation = equationText(*wf);
    if (lower) {
        filter = asciiLowerCopy(filter);
        equation = asciiLowerCopy(equation);
    }
    const int lineOne = place.charHeight / 4;
    const int lineTwo = lineOne + WorkfileListLayout::rowHeight;
    // " Sample: " sets the left edge of the values on both lines, so the range and the sample
    // start at the same x.
    const int left = textWidth(" Sample: ");
    const int rangeEnd = left + textWidth(range);
    // The space left on the first line is shared by two gaps. With a pane of 600 and widths of 60,
    // 100, 50 and 130 for label, range, filter and equation, spread is (600 - 340 - 4) / 2 = 128:
    // the filter starts at 288 and the equation at 466, ending 4 before the edge. In a narrow pane
    // the gap stays at 20 and the line may run past the edge.
    const int spread = std::max(
        (place.paneWidth - left - textWidth(range) - textWidth(filter) - textWidth(equation) - 4) /
            2,
        20);
    const int filterEnd = rangeEnd + textWidth(filter) + spread;
    // The order of these entries is a contract: hitTest reads the filter at index 2 and the
    // equation at index 3, and the pane's Paint expects the header and rules before the names.
    texts.push_back({1, lineOne, " Range:"});
    texts.push_back({left, lineOne, range});
    texts.push_back({spread + rangeEnd, lineOne, filter});
    texts.push_back({spread + filterEnd, lineOne, equation});
    texts.push_back({1, lineTwo, " Sample:"});
    texts.push_back(
        {left, lineTwo,
         sample::formatText(*wf->currentSample(), lower ? 1 : 0, nullptr).toStdString()});
    const std::string rule(place.paneWidth / WorkfileListLayout::listCharWidth(), '-');
    texts.push_back({0, place.firstRowTop - 4, rule});
    texts.push_back({0, place.firstRowTop - 2, rule});
    const std::vector<nobject *> listed = listedObjects();
    // A name starts 3 + iconWidth = 22 into its column, so this width ends it at the column's
    // right edge.
    const int limit = place.columnWidth - 22;
    for (std::size_t k = 0; k < listed.size(); ++k) {
        // Names run down a column before the next one starts. With 20 rows, item 45 is in column 2
        // at row 5, both counted from 0.
        const int column = static_cast<int>(k) / place.rowsPerColumn;
        const int row = static_cast<int>(k) % place.rowsPerColumn;
        const int x = column * place.columnWidth + 3;
        // Later items lie in this column or further right, so the first column outside the pane
        // ends the list.
        if (x >= place.paneWidth)
            break;
        std::string name = listed[k]->nameText().toStdString();
        if (lower)
            name = asciiLowerCopy(name);
        texts.push_back({x + iconWidth, place.firstRowTop + row * WorkfileListLayout::rowHeight,
                         fittedName(name, limit)});
    }
    return texts;
}

std::string TWFWindow::textForm() const
{
    // Keyed by height, the map collects texts of the same line and later yields the lines from top
    // to bottom.
    std::map<int, std::string> lines; // by y
    for (const PaintedText &text : paintedTexts()) {
        std::string &line = lines[text.y];
        std::size_t column = static_cast<std::size_t>(text.x / WorkfileListLayout::listCharWidth());
        // Proportional text may end past where the next text's column
        // begins: that text then follows one blank after it.
        const std::size_t used = line.find_last_not_of(' ');
        // If the line's last character is at 11 and the next text belongs at column 10, it goes to
        // 13, leaving 12 blank.
        if (used != std::string::npos && used >= column)
            column = used + 2;
        if (line.size() < column)
            line.resize(column, ' ');
        line.replace(column, std::min(text.text.size(), line.size() - column), text.text);
    }
    std::string form = captionText().toStdString() + "\n";
    for (auto &[y, line] : lines) {
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        form += line + "\n";
    }
    return form;
}

// ---- Hit test and clicks --------------------------------------------------------------------

int TWFWindow::hitTest(int x, int y) const
{
    // Gives the item number for a point in the rows, hitBelow under them, or a negative header
    // code. An item number may lie past the end of the list, since empty places are not checked
    // here, so callers compare it with the count.
    const WorkfileListLayout place = layout();
    const int row = (y - place.charHeight / 4 - 3) / WorkfileListLayout::rowHeight -
                    WorkfileListLayout::headerRows;
    if (row >= place.rowsPerColumn)
        return hitBelow;
    // The inverse of the placing in paintedTexts: with 20 rows, row 5 of column 2 gives 5 + 2 * 20
    // = 45.
    if (row >= 0)
        return row + (x / place.columnWidth) * place.rowsPerColumn;
    // Header lines count downwards from -1: a y within the first rowHeight gives -1, within the
    // second -2.
    const int header = -(y / WorkfileListLayout::rowHeight) - 1;
    if (header != hitRange)
        return header;
    // The first line's texts: where the filter and the equation begin.
    const std::vector<PaintedText> texts = paintedTexts();
    // The equation is tested first because it stands to the right of the filter; a point beyond
    // its start is beyond the filter's start as well. The size checks cover the empty list that
    // paintedTexts gives without dates or a sample.
    if (texts.size() >= 4 && x > texts[3].x)
        return hitDefaultEquation;
    if (texts.size() >= 3 && x > texts[2].x)
        return hitFilter;
    return hitRange;
}

void TWFWindow::leftClick(int x, int y, bool shift, bool ctrl)
{
    // With its pane the press and release go to the list pane.
    if (TListSub *list = listPane(); list && list->hasHandle()) {
        // The pane's own handling makes the selection, so both halves of the click are sent, with
        // shift and ctrl carried by the press. The code below serves a window without a list pane.
        platform::Message press(platform::MessageKind::leftDown, list->windowId());
        press.point = {x, y};
        press.modifiers =
            (shift ? platform::modifierShift : 0) | (ctrl ? platform::modifierControl : 0);
        (void)list->sendMessage(press);
        platform::Message release(platform::MessageKind::leftUp, list->windowId());
        release.point = press.point;
        (void)list->sendMessage(release);
        return;
    }
    const std::vector<nobject *> listed = listedObjects();
    const int count = static_cast<int>(listed.size());
    const int hit = hitTest(x, y);
    const bool onItem = hit >= 0 && hit < count;
    // Ctrl switches one item and leaves the others as they are; beside the items it changes
    // nothing, where a plain click would clear the selection.
    if (ctrl) {
        if (!onItem)
            return;
        anchor_ = hit;
        nobject &obj = *listed[static_cast<std::size_t>(hit)];
        select(obj, !isSelected(obj));
        return;
    }
    if (!onItem) {
        clearSelection();
        return;
    }
    if (selectedObjects(false)->count() == 0 && !shift)
        anchor_ = hit;
    if (shift) {
        // The anchor may be unset or past the end of a list that has become shorter; the clicked
        // item then takes its place.
        if (anchor_ < 0 || anchor_ >= count)
            anchor_ = hit;
        clearSelection();
        // The anchor is not moved, so a further shift click spans from the same item: anchor 4
        // with a click on 7 selects 4 to 7, and a next one on 2 selects 2 to 4.
        for (int k = std::min(hit, anchor_); k <= std::max(hit, anchor_); ++k)
            select(*listed[static_cast<std::size_t>(k)], true);
        return;
    }
    anchor_ = hit;
    nobject &obj = *listed[static_cast<std::size_t>(hit)];
    // A plain click on a selected item keeps a selection of several objects.
    if (isSelected(obj))
        return;
    clearSelection();
    select(obj, true);
}

// Header parts run their command or dialog, and an item is opened. A point below the rows or past
// the last item does nothing.
void TWFWindow::doubleClick(int x, int y)
{
    workfile *wf = holder();
    if (!wf)
        return;
    const int hit = hitTest(x, y);
    switch (hit) {
    case hitDefaultEquation:
        if (nobject *equation = wf->defaultEquation())
            (void)equation->show(nullptr, 0);
        else
            setErrorWithText(errNotDefined, vstring("DefaultEq"), vstring());
        showPendingError();
        return;
    case hitFilter:
        runViewCommand(11);
        return;
    case hitRange:
        (void)executeCommandText(vstring("RANGE"));
        return;
    case hitSample:
        (void)executeCommandText(vstring("SMPL"));
        return;
    default:
        break;
    }
    const std::vector<nobject *> listed = listedObjects();
    if (hit < 0 || hit >= static_cast<int>(listed.size()))
        return;
    clearSelection();
    select(*listed[static_cast<std::size_t>(hit)], true);
    runViewCommand(0);
}

// Picks the popup of "ViewEq" by what is selected. Two equations give 89, a series with a group
// 66, and a mixture such as a series with an equation falls back to 65, the popup of a single
// object. The empty case must come first, as allOfTypes is true for it.
int TWFWindow::selectionMenuIndex()
{
    const objectList &selection = *selectedObjects(true);
    if (selection.count() == 0)
        return 75;
    if (selection.count() == 1)
        return 65;
    if (allOfTypes(selection, {typeEquation, typeModel, typeSystem, typeVar}))
        return 89;
    if (allOfTypes(selection, {typeSeries, typeGroup}))
        return 66;
    return 65;
}

int TWFWindow::rightClick(int x, int y)
{
    const int hit = hitTest(x, y);
    // A right click on these three header parts does the same as a double click and opens no menu,
    // hence the 0.
    if (hit == hitFilter || hit == hitRange || hit == hitSample) {
        doubleClick(x, y);
        return 0;
    }
    const std::vector<nobject *> listed = listedObjects();
    // An unselected item becomes the whole selection before its menu opens; a selected one keeps
    // the rest, so the menu serves all selected objects.
    if (hit >= 0 && hit < static_cast<int>(listed.size()) &&
        !isSelected(*listed[static_cast<std::size_t>(hit)])) {
        clearSelection();
        select(*listed[static_cast<std::size_t>(hit)], true);
    }
    return showSelectionMenu(platform::Point{x, y});
}

int TWFWindow::showSelectionMenu(platform::Point point)
{
    // The index is returned even if the resources have no such popup and nothing was shown.
    const int index = selectionMenuIndex();
    if (platform::Menu *popup = viewEqPopup(index))
        (void)platform::trackPopupMenu(*popup, point, *this);
    return index;
}

// ---- Commands -------------------------------------------------------------------------------

bool TWFWindow::menuCommand(int id)
{
    // Label (1080) shows the workfile's label view in the window; while it is shown,
    // Workfile Directory (1000) brings the list back.
    if (id == 1080 && holder()) {
        if (DenseTable *label = makeLabelTable(*holder()))
            (void)showView(label);
        showPendingError();
        return true;
    }
    // While another view replaces the list, the commands 1000 to 1080 count as handled but do
    // nothing, except that 1000 brings the list back. The label command has to be tested before
    // this, or it could not be run again from the label view.
    if (!listPane() && id >= 1000 && id <= 1080) {
        if (id == 1000)
            (void)runViewItem(0, 0);
        return true;
    }
    switch (id) {
    case copyCommand:
        copySelection();
        return true;
    case pasteCommand:
        paste();
        return true;
    case 1227:
        runOnSelection("DELETE", false);
        return true;
    case 238:
        runOnSelection("UPDATE", false);
        return true;
    case labelToggleCommand:
        if (TListSub *list = listPane())
            list->toggleLabel();
        return true;
    case 227: {
        objectList &selection = *selectedObjects(true);
        // Exactly one selected object is stored directly by its name; none or several go through
        // the STORE command instead.
        auto *only = selection.count() == 1 ? dynamic_cast<nobject *>(selection.at(0)) : nullptr;
        if (only == nullptr) {
            runOnSelection("STORE", true);
            return true;
        }
        if (!storeObjectByName(*only, this))
            showPendingError();
        return true;
    }
    default:
        break;
    }
    if (id < 1000 || id > 1080)
        return false;
    runViewCommand(id - 1000);
    return true;
}

// Runs one view command on the window's selection; an unknown code does nothing. Errors raised by
// the cases are shown at the common end, so a case should leave with break, not return.
void TWFWindow::runViewCommand(int code)
{
    workfile *wf = holder();
    if (!wf)
        return;
    objectList &selection = *selectedObjects(true);
    const bool needsSelection = code == 0 || code == 3 || (code >= 15 && code <= 19);
    if (needsSelection && selection.count() == 0) {
        setErrorCode(errNoObjectSelected);
        showPendingError();
        return;
    }
    // Taken before the switch, because some cases clear or replace the selection.
    const vstring names = selection.namesText(false, true);
    switch (code) {
    case 0:
        if (selection.count() == 1) {
            (void)dynamic_cast<nobject *>(selection.at(0))->show(nullptr, 0);
        } else if (platform::Menu *popup = viewEqPopup(40)) {
            (void)platform::trackPopupMenu(*popup, platform::Point{0, 0}, *this);
        }
        break;
    case 1: {
        clearSelection();
        objectList *objects = wf->objects();
        for (int i = 0; objects && i < objects->count(); ++i) {
            auto *obj = dynamic_cast<nobject *>(objects->at(i));
            // Select all takes only what the list is meant to offer: objects that are persistent,
            // not built in and accepted by the filter, when there is one.
            if (!obj || !obj->isPersistent() || wf->isBuiltInObject(*obj) ||
                (wf->filter() && !wf->filter()->accepts(*obj)))
                continue;
            select(*obj, true);
        }
        break;
    }
    case 2: {
        objectList chosen(20, false);
        // The old selection is cleared only after the dialog was accepted, so a cancelled dialog
        // leaves it as it was.
        if (wf->selectByFilterDialog(chosen)) {
            clearSelection();
            for (int i = 0; i < chosen.count(); ++i)
                if (auto *obj = dynamic_cast<nobject *>(chosen.at(i)))
                    select(*obj, true);
        }
        break;
    }
    case 10:
        clearSelection();
        break;
    case 11:
        // The filter is edited in place, and an accepted change marks the workfile as modified, so
        // closing will ask about saving.
        if (wf->filter() && runObjectFilterDialog(*wf->filter(), nullptr) == 1)
            wf->setModified(true);
        break;
    case 12:
    case 13:
        zolvinIni().workfileLowerCase = code == 13;
        zolvinIni().saveWindowOptions();
        break;
    case 14:
        (void)executeCommandText(vstring("SORT"));
        break;
    case 15:
        for (int i = 0; i < selection.count(); ++i)
            (void)dynamic_cast<nobject *>(selection.at(i))->show(nullptr, 0);
        break;
    case 16: {
        auto *group = new series_list(30);
        group->addNameList(names, false, true, 1, false, false);
        // The new group has no name and no other holder yet, so if the names fail or no window
        // opens it is released here.
        if (errorPending() || group->show(nullptr, 0) == nullptr)
            (void)releaseIfUnnamed(group);
        break;
    }
    case 17:
        (void)executeCommandText(vstring("LS(?) ") + names + "C");
        break;
    case 18:
        (void)executeCommandText(vstring("VAREST(?) 1 2 ") + names);
        break;
    case 19:
        setErrorWithText(errNotAvailable, vstring("Models from the workfile window"), vstring());
        break;
    default:
        break;
    }
    showPendingError();
}

// ---- Opening and the terminal -----------------------------------------------------------------

TWFWindow *openWorkfileWindowOf(workfile &wf)
{
    TZolvinFrame *frame = shellState().frame;
    if (errorPending() || !frame || !frame->mdiClient() || !frame->hasHandle())
        return nullptr;
    // A workfile has one window: a second call returns the one already open.
    if (TWFWindow *open = workfileWindowOf(wf))
        return open;
    // Room is made before the window is created: with 40 or more windows open, the oldest view or
    // object window is closed.
    makeRoomForShownWindow();
    auto *window = new TWFWindow(*frame->mdiClient(), wf);
    if (!TBaseWindow::openForObject(window, nullptr))
        return nullptr;
    // The workfile learns of its window only after the opening succeeded, so a failed one leaves
    // no pointer behind. From here on workfileWindowOf finds it.
    wf.setWindow(window);
    window->updateCaption();
    return window;
}

TWFWindow *workfileWindowOf(const workfile &wf)
{
    return dynamic_cast<TWFWindow *>(wf.window());
}

// Empty when there is no current workfile or it has no window. The caption is brought up to date
// first because it is the first line of the text form.
std::string activeWorkfileWindowText()
{
    workfile *wf = currentWorkfile();
    TWFWindow *window = wf ? workfileWindowOf(*wf) : nullptr;
    if (!window)
        return std::string();
    window->updateCaption();
    return window->textForm();
}

// True when the window knows the command, even if carrying it out raised an error; false for an
// unknown id or without a window.
bool sendMenuCommandToActiveWorkfileWindow(int id)
{
    workfile *wf = currentWorkfile();
    TWFWindow *window = wf ? workfileWindowOf(*wf) : nullptr;
    return window && window->menuCommand(id);
}

} // namespace zolvin
