// command_table.h: the dispatcher's command keywords, the handler each one reaches, and the
// installation of handlers by the subsystems that own them.
#pragma once

#include "core/text/vstring.h"

#include <functional>
#include <string_view>

namespace zolvin {

struct CommandInterpreter;

// The handlers the command keywords reach. Keywords sharing a handler share
// an id; a flag in the table tells the handler which keyword it was given.
enum class CommandHandlerId : int {
    estimation,       // ARCH ... TSLS: estimation on an untitled equation
    equationView,     // ADD ... WHITE: a view of the default equation
    seriesView,       // ADF ... X11
    groupView,        // CAUSE ... XTAB
    graph,            // BAR ... XY
    declaration,      // EQUATION ... VAR: object declarations
    copyObjects,      // COPY
    deleteObjects,    // D, DELETE
    renameObjects,    // R, RENAME
    close,            // CLOSE
    exitProgram,      // EXIT
    closeAll,         // CLOSEALL
    createWorkfile,   // CREATE
    expandRange,      // EXPAND, RANGE
    workfile,         // WORKFILE, WF
    load,             // LOAD
    save,             // SAVE
    sort,             // SORT
    open,             // OPEN
    changeDirectory,  // CD, CHDIR
    readWrite,        // READ (flag 0), WRITE (flag 1)
    data,             // DATA
    genr,             // GENR
    param,            // PARAM
    sample,           // SMPL
    forecast,         // FORECAST, FORCST, FIT
    run,              // RUN
    matrixToSeries,   // MTOS
    seriesToMatrix,   // STOM (flag 1), STOMNA (flag 0)
    solve,            // SOLVE
    systemEstimate,   // SYS
    varEstimate,      // VAREST
    databaseOpen,     // DB, DBOPEN, DBCREATE
    databaseSelect,   // DBSELECT
    databasePassword, // DBPASSWORD
    databaseRebuild,  // DBREBUILD
    databaseMaintain, // DBDELETE, DBCOPY, DBRENAME, DBPACK
    fetch,            // FETCH
    store,            // STORE
    update,           // UPDATE
    cboc,             // CBOC
    cfetch,           // CFETCH, CLABEL, CCOPY
    driConvert,       // DRICONVERT
    hConvert,         // HCONVERT
    hFetch,           // HFETCH (flag 1)
    hLabel,           // HLABEL
    tsdLoad,          // TSDLOAD
    tsdSave,          // TSDSAVE
    tsdFetch,         // TSDFETCH
    tsdStore,         // TSDSTORE
    randomSeed,       // RNDSEED
    doProcedure,      // DO (flag 0), DO_ (flag 1; its keyword reaches the handler as DO)
    show,             // SHOW
    freeze,           // FREEZE, FIX
    print,            // PRINT
    output,           // OUTPUT
    edit,             // EDIT
    printOn,          // PON
    printOff,         // POFF
    statusLine,       // STATUSLINE
    tic,              // TIC
    toc,              // TOC
    memoryReport,     // FREMEM
};

// The number of handler ids.
inline constexpr int commandHandlerCount = static_cast<int>(CommandHandlerId::memoryReport) + 1;

// One command keyword.
struct CommandTableEntry {
    const char *keyword;      // upper case
    CommandHandlerId handler; // what it reaches
    int flag;                 // what the handler is given beside the record
    bool carriesSecret;       // its arguments are never shown or kept (DBPASSWORD)
};

// The number of command keywords.
inline constexpr int commandKeywordCount = 146;

// The command keywords in the order of the command-word table.
extern const CommandTableEntry commandTable[commandKeywordCount];

// The entry of an upper-case keyword, matched whole and exactly; null for a
// word that is no command.
const CommandTableEntry *findCommandEntry(std::string_view keyword);

// A command handler: reads the record, leaves failures in the error state.
using CommandHandler = std::function<void(CommandInterpreter &interpreter, int flag)>;

// Installs the handler of an id (the owning subsystem does so at start-up).
// A null handler restores the default: the commands built into the command
// layer, or for the others error 950 "is not available in this version" with
// the keyword as subject.
void installCommandHandler(CommandHandlerId id, CommandHandler handler);
// The handler an id currently reaches.
const CommandHandler &commandHandler(CommandHandlerId id);

} // namespace zolvin
