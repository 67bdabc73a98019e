// global_resources.cpp: the resources shared by every window and the registration of the
// object classes' attribute records.
#include "shell/global_resources.h"

#include "core/app/shell_services.h"
#include "core/objects/button_bar.h"
#include "core/objects/class_attributes.h"
#include "core/objects/database_hook.h"
#include "core/settings/zolvin_ini.h"
#include "numeric/misc/random.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/resources.h"
#include "shell/command_window.h"
#include "shell/frame_window.h"
#include "shell/shell_state.h"
#include "shell/zolvin_app.h"

#include <memory>
#include <vector>

namespace zolvin {

namespace {

// Builds the process-wide interface state at start-up and takes it down at exit, with most of it
// held in the one ShellState that shellState() returns. InitGlobals fills that state, turns two
// static tables into attribute records and view bars, and hands the database library the two
// message handlers defined here. ShutdownGlobals undoes this and uses the application's
// initialised flag to tell whether there is anything to release. The frame window may be absent,
// so the code that reaches for it tests the pointer first.
constexpr int gap = ButtonBar::gapId;

// The first buttons of most bars: View, Procs, Objects, a gap, Print, Name.
#define OBJECT_BUTTONS 471, 1226, 274, gap, 229, 472

// One class's registration: its record's bar, filter, extension, untitled
// cell and close options, in registration order.
struct ClassRegistration {
    AttributeClassKind kind;
    // Passed to the ButtonBar constructor with the button ids, so it belongs to the bar and not to
    // the record itself.
    int labelStringId;
    std::vector<int> buttonIds;
    int fileFilterStringId;
    // Includes the leading dot; the workfile and the two database kinds carry an empty string.
    const char *extension;
    // Names a cell and need not match kind: likelihood uses the model cell, and both database
    // kinds use the workfile cell.
    UntitledWindowKind untitledCell;
    // A pointer to member, so the static table can name a setting without a settings object;
    // registerObjectClasses binds it to the real one. Several classes may name the same setting,
    // as graph, table and text do with warnGraph.
    bool TZolvinIni::*warn;
    bool TZolvinIni::*oneUntitled;
};

// The table is built on the first call and then returned by reference, so callers must treat it as
// shared. Its row order is the order in which registerObjectClasses registers the classes.
const std::vector<ClassRegistration> &classRegistrations()
{
    using K = AttributeClassKind;
    using U = UntitledWindowKind;
    using I = TZolvinIni;
    // OBJECT_BUTTONS expands to six list elements, so the graph bar begins 471, 1226, 274, gap,
    // 229, 472 and goes on with gap, 1255. Rows that need a different start, such as text and
    // workfile, spell out their ids.
    static const std::vector<ClassRegistration> table = {
        {K::series,
         851,
         {OBJECT_BUTTONS, 418, gap, 202, 218, 1000, 1003, 1004, 1001, 1002},
         802,
         ".db",
         U::series,
         &I::warnMatrix,
         &I::oneUntitledMatrix},
        {K::matrix,
         853,
         {OBJECT_BUTTONS, 418, gap, 481, 231, gap, 1000, 1004, 1030, 1040},
         803,
         ".dbm",
         U::matrix,
         &I::warnMatrix,
         &I::oneUntitledMatrix},
        {K::group,
         854,
         {OBJECT_BUTTONS, 418, gap, 202, 1000, 1009, 1002},
         812,
         ".dbr",
         U::group,
         &I::warnList,
         &I::oneUntitledList},
        {K::graph,
         855,
         {OBJECT_BUTTONS, gap, 1255, 1256, 475, gap, 1254, 1257, 474},
         804,
         ".dbg",
         U::graph,
         &I::warnGraph,
         &I::oneUntitledGraph},
        {K::table,
         856,
         {OBJECT_BUTTONS, gap, 481, 232, 1010, 1006, 1007, 1008, 1011, 1009, 482},
         811,
         ".dbt",
         U::table,
         &I::warnGraph,
         &I::oneUntitledGraph},
        {K::equation,
         858,
         {OBJECT_BUTTONS, 418, gap, 204, 212, 1001, 1003},
         805,
         ".dbe",
         U::equation,
         &I::warnEquation,
         &I::oneUntitledEquation},
        {K::var,
         859,
         {OBJECT_BUTTONS, 418, gap, 204, 1001, 1004, 1003},
         813,
         ".dbv",
         U::var,
         &I::warnEquation,
         &I::oneUntitledEquation},
        {K::model,
         860,
         {OBJECT_BUTTONS, 418, gap, 212, gap, 1000, 1001, 1002},
         807,
         ".dbl",
         U::model,
         &I::warnEquation,
         &I::oneUntitledEquation},
        {K::system,
         861,
         {OBJECT_BUTTONS, 418, gap, 225, 204, 1000, 1001, 1003},
         806,
         ".dbs",
         U::system,
         &I::warnEquation,
         &I::oneUntitledEquation},
        {K::text,
         865,
         {471, 274, gap, 229, 472, gap, 24322, 24323, 24324, 24351, 24352},
         809,
         ".txt",
         U::text,
         &I::warnGraph,
         &I::oneUntitledGraph},
        {K::pool,
         866,
         {OBJECT_BUTTONS, 418, gap, 204, 1000, 1018, 1020},
         805,
         ".dbe",
         U::pool,
         &I::warnEquation,
         &I::oneUntitledEquation},
        {K::stateSpace,
         872,
         {OBJECT_BUTTONS, 418, gap, 1000, 204, 1001, 1035},
         819,
         ".dbp",
         U::stateSpace,
         &I::warnEquation,
         &I::oneUntitledEquation},
        {K::likelihood,
         874,
         {OBJECT_BUTTONS, 418, gap, 225, 204, 1001, 1000},
         805,
         ".dbe",
         U::model,
         &I::warnEquation,
         &I::oneUntitledEquation},
        {K::workfile,
         850,
         {471, 1226, 274, gap, 24333, 231, gap, 272, 226, 227, 1227, 242, 202},
         811,
         "",
         U::workfile,
         &I::warnWorkfile,
         &I::oneUntitledWorkfile},
        {K::database,
         871,
         {471, 1226, 274, gap, 1010, 1011, 1012, gap, 472, 1227, 1020},
         811,
         "",
         U::workfile,
         &I::warnWorkfile,
         &I::oneUntitledWorkfile},
        {K::cachedDatabase,
         873,
         {471, 1226, 274, gap, 1010, 1011, 1012, gap, 1020},
         811,
         "",
         U::workfile,
         &I::warnWorkfile,
         &I::oneUntitledWorkfile},
    };
    return table;
}

// The bars that particular views swap in, in creation order.
const std::vector<std::pair<int, std::vector<int>>> &viewBarTable()
{
    // Each pair holds the label string id first and the button ids second, the reverse of the
    // ButtonBar constructor's argument order.
    static const std::vector<std::pair<int, std::vector<int>>> table = {
        {863, {229, 24333, 24334, 24322, 24323, 24324, 24351, 24352}},
        {862, {228, gap, 229, 24333, 24334, gap, 24322, 24323, 24324, 225, 24351, 24352, gap, 250}},
        {857, {OBJECT_BUTTONS, 418, gap, 292, 481, 230, 264, 284, 482, 202}},
        {870,
         {471, 1226, 274, gap, 284, gap, 229, 472, 418, gap, 24322, 24323, 24324, 24351, 24352}},
        {869, {OBJECT_BUTTONS, 418, gap, 481, 232, 2900, 2910, 482, 202}},
        {867, {OBJECT_BUTTONS, 418, gap, 481, 284, 230, 482, 204, 1000, 1018, 202}},
        {864, {471, 1226, 274, gap, 229, 418}},
        {852, {OBJECT_BUTTONS, 418, gap, 292, 481, 230, 231, 284, 264, 482, 202, 218}},
    };
    return table;
}

#undef OBJECT_BUTTONS

// The object bitmaps in load order.
constexpr const char *bitmapNames[] = {
    "SERIES_BM", "SAMPLE_BM",    "PARAM_BM", "EQ_BM",         "LIST_BM", "GRAPH_BM",   "TABLE_BM",
    "MATRIX_BM", "VECTOR_BM",    "MODEL_BM", "SYSTEM_BM",     "VAR_BM",  "SCALAR_BM",  "SYM_BM",
    "TEXT_BM",   "PANEL_BM",     "UNDEF_BM", "STATESPACE_BM", "MLE_BM",  "GRPPLUS_BM", "ENDOG_BM",
    "EXOG_BM",   "ADDFACTOR_BM", "BLANK_BM", "ERROR_BM",
};

// The brushes and pens every window shares (step 7).
void createDrawingResources(ShellState &state)
{
    using platform::SystemColour;
    using platform::systemColour;
    // The order is highlight, hollow, white, pale yellow, button face, at positions 0 to 4.
    // Nothing but position tells the entries apart, so inserting one in the middle renumbers those
    // after it.
    state.brushes = {platform::solidBrush(systemColour(SystemColour::highlight)),
                     platform::stockBrush(platform::StockBrush::hollow),
                     platform::stockBrush(platform::StockBrush::white),
                     platform::solidBrush(platform::rgb(255, 255, 192)),
                     platform::solidBrush(systemColour(SystemColour::buttonFace))};
    state.applicationIcon = "QZWIN";
    // Fixes the style and width for the three pens, a solid line of width 1, leaving only the
    // colour to vary.
    const auto pen = [](platform::Colour colour) {
        return platform::Pen{platform::PenStyle::solid, 1, colour};
    };
    state.pens = {pen(platform::rgb(128, 128, 128)), pen(systemColour(SystemColour::windowText)),
                  pen(systemColour(SystemColour::window))};
}

// The bitmaps the resources have, in load order (step 8); a missing one is left out.
void loadObjectBitmaps(ShellState &state)
{
    // Emptying the list first keeps a repeated call from adding the names twice.
    state.objectBitmaps.clear();
    // The list stores names, and its positions can differ from those in bitmapNames. If PARAM_BM
    // were absent, EQ_BM would move from position 3 to position 2.
    for (const char *name : bitmapNames)
        if (platform::bitmapSize(name))
            state.objectBitmaps.push_back(name);
}

// The sixteen attribute records (step 10) and the eight view bars (step 11).
void registerObjectClasses()
{
    TZolvinIni &settings = zolvinIni();
    for (const ClassRegistration &entry : classRegistrations()) {
        // A fresh record for each pass, because the previous one has been moved into the registry.
        NobAttr record;
        record.buttonBar = std::make_shared<ButtonBar>(entry.buttonIds, entry.labelStringId);
        record.fileFilterStringId = entry.fileFilterStringId;
        record.defaultExtension = entry.extension;
        // The record keeps the cell's address, so classes with the same untitledCell see the same
        // untitled window: model and likelihood share one.
        record.untitledWindow = &untitledWindowCell(entry.untitledCell);
        // Binds the member pointers to the live settings object and stores addresses, not values.
        // For series these are the addresses of warnMatrix and oneUntitledMatrix, so a later
        // change to either setting shows through the record. The settings object must therefore
        // outlive the records.
        record.closeOptions = {&(settings.*entry.warn), &(settings.*entry.oneUntitled)};
        registerClassAttributes(entry.kind, std::move(record));
    }
    std::vector<std::shared_ptr<ButtonBar>> bars;
    for (const auto &[labels, ids] : viewBarTable())
        bars.push_back(std::make_shared<ButtonBar>(ids, labels));
    // The bars are passed in table order and without their label ids beside them, so the vector's
    // order is part of what is registered.
    registerViewButtonBars(std::move(bars));
}

// Shows a database library's text on the status line and pumps; nonzero on a break.
int showDatabaseMessage(const vstring &text)
{
    // The text is set before pumping, so it is already in place when pending messages are handled.
    showStatusMessage(text);
    return pumpAndCheckBreak();
}

} // namespace

// The result is that of pumpAndCheckBreak, which lets the library learn from its own callback that
// the user has asked to stop.
int dbStatusMessageHandler(const vstring &text)
{
    return showDatabaseMessage(text);
}

int dbWarningMessageHandler(const vstring &text)
{
    // The warning goes into the command window as a line of its own before the status line is
    // updated, so it is written even if the pump then reports a break. With no frame or no command
    // window, only the status line gets it.
    if (TZolvinFrame *frame = shellState().frame; frame && frame->commandWindow())
        frame->commandWindow()->insertAtCaret("WARNING: " + text.toStdString() + "\r\n");
    return showDatabaseMessage(text);
}

// Returns 1 on its only path: an accelerator table or menu that fails to load does not stop
// start-up. The flag is set last, after the records are registered and the database library is
// initialised, and ShutdownGlobals relies on it.
int InitGlobals(ZolvinApp &application)
{
    ShellState &state = shellState();
    // The missing value is a fixed bit pattern and arithmetic is checked where
    // it can fail (no floating-point traps), so steps 1 and 2 have nothing to set.
    seedRandomGenerator(clockSeed);
    // The cursor and printer records belong to the pump and the output layer.
    if (state.frame)
        state.frame->setStatusText("Welcome to Zolvin", false);
    state.accelerators = platform::loadAccelerators("FileCommands");
    // The platform is given the address of the table held in state, so that table must stay in
    // place until ShutdownGlobals has withdrawn it.
    if (state.accelerators)
        platform::setApplicationAccelerators(&*state.accelerators, state.frame);
    createDrawingResources(state);
    loadObjectBitmaps(state);
    state.viewEqMenu = platform::loadMenu("ViewEq");
    registerObjectClasses();
    // The statement front end keeps its own scanner and parser, and scalars
    // need no ring of temporaries: steps 12 and 13 have no counterpart.
    state.frameMenuBar = state.frame ? &state.frame->menuBar() : nullptr;
    // Position decides the role: the status handler comes first and the warning handler second.
    databaseHook().initialiseLibrary({dbStatusMessageHandler, dbWarningMessageHandler});
    application.initialised = 1;
    return 1;
}

// The database cleanup and the font release come before the flag test, so they run on every call,
// including one made when InitGlobals never finished. The rest runs once for each completed
// InitGlobals.
void ShutdownGlobals(ZolvinApp &application)
{
    ShellState &state = shellState();
    databaseHook().cleanupLibrary();
    state.sharedGuiFont.reset();
    if (application.initialised == 0)
        return;
    // Cleared before the releases, so a further call stops at the test above.
    application.initialised = 0;
    state.brushes.clear();
    state.pens.clear();
    state.objectBitmaps.clear();
    releaseClassAttributes();
    state.viewEqMenu.reset();
    // Points into the frame window and is not owned here, so it is only forgotten, not destroyed.
    state.frameMenuBar = nullptr;
    state.applicationIcon.clear();
    // The platform holds a pointer to this table, so it is withdrawn before the reset below
    // destroys the table.
    if (state.accelerators)
        platform::setApplicationAccelerators(nullptr, nullptr);
    state.accelerators.reset();
    // The settings object and the printer settings live as long as the
    // program; the component-object library has no counterpart.
}

// Gives null both when there is no frame object and when the frame exists but has no native
// handle, so a non-null result had a handle at the time of the call.
platform::Window *getFrameHandle()
{
    TZolvinFrame *frame = shellState().frame;
    return frame && frame->hasHandle() ? frame : nullptr;
}

// Does nothing until the frame has a handle, so it can be called early in start-up or late in
// shutdown.
void updateFrameWindow()
{
    if (platform::Window *frame = getFrameHandle())
        frame->UpdateWindow();
}

// Tests only that the frame object exists, not its handle as getFrameHandle does. Callers must be
// ready for null, which is the result when there is no frame.
TBaseWindow *getFrameActiveWindow()
{
    TZolvinFrame *frame = shellState().frame;
    return frame ? frame->activeObjectWindow() : nullptr;
}

} // namespace zolvin
