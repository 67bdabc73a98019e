// command_table.cpp: the command keywords, their handlers, and the command-word table made
// from them.
#include "command/command_table.h"

#include "command/general_commands.h"
#include "command/language_words.h"
#include "core/objects/keyword.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace zolvin {

// The rows are not strictly alphabetical (SYSTEM stands before SYS), so findCommandEntry sorts an
// index of its own. When adding a row, raise commandKeywordCount as well: a row too many does not
// compile, and a row too few leaves an entry with a null keyword, which the lookup cannot read.
// Keywords that share both handler and flag, such as CD and CHDIR, look the same to the handler as
// far as the flag goes.
const CommandTableEntry commandTable[commandKeywordCount] = {
    {"ADD", CommandHandlerId::equationView, 0, false},
    {"ADF", CommandHandlerId::seriesView, 0, false},
    {"ARCH", CommandHandlerId::estimation, 0, false},
    {"ARCHTEST", CommandHandlerId::equationView, 0, false},
    {"AUTO", CommandHandlerId::equationView, 0, false},
    {"BAR", CommandHandlerId::graph, 0, false},
    {"BINARY", CommandHandlerId::estimation, 0, false},
    {"BREAK", CommandHandlerId::equationView, 0, false},
    {"CAUSE", CommandHandlerId::groupView, 0, false},
    {"CBOC", CommandHandlerId::cboc, 0, false},
    {"CCOPY", CommandHandlerId::cfetch, 0, false},
    {"CD", CommandHandlerId::changeDirectory, 0, false},
    {"CENSORED", CommandHandlerId::estimation, 0, false},
    {"CFETCH", CommandHandlerId::cfetch, 0, false},
    {"CHDIR", CommandHandlerId::changeDirectory, 0, false},
    {"CHOW", CommandHandlerId::equationView, 0, false},
    {"CLABEL", CommandHandlerId::cfetch, 0, false},
    {"CLOSE", CommandHandlerId::close, 0, false},
    {"CLOSEALL", CommandHandlerId::closeAll, 0, false},
    {"COEFCOV", CommandHandlerId::equationView, 0, false},
    {"COINT", CommandHandlerId::groupView, 0, false},
    {"COPY", CommandHandlerId::copyObjects, 0, false},
    {"COR", CommandHandlerId::groupView, 0, false},
    {"COUNT", CommandHandlerId::estimation, 0, false},
    {"COV", CommandHandlerId::groupView, 0, false},
    {"CREATE", CommandHandlerId::createWorkfile, 0, false},
    {"CROSS", CommandHandlerId::groupView, 0, false},
    {"CROSSTAB", CommandHandlerId::groupView, 0, false},
    {"D", CommandHandlerId::deleteObjects, 0, false},
    {"DATA", CommandHandlerId::data, 0, false},
    {"DB", CommandHandlerId::databaseOpen, 0, false},
    {"DBCOPY", CommandHandlerId::databaseMaintain, 0, false},
    {"DBCREATE", CommandHandlerId::databaseOpen, 0, false},
    {"DBDELETE", CommandHandlerId::databaseMaintain, 0, false},
    {"DBOPEN", CommandHandlerId::databaseOpen, 0, false},
    {"DBPACK", CommandHandlerId::databaseMaintain, 0, false},
    {"DBPASSWORD", CommandHandlerId::databasePassword, 0, true},
    {"DBREBUILD", CommandHandlerId::databaseRebuild, 0, false},
    {"DBRENAME", CommandHandlerId::databaseMaintain, 0, false},
    {"DBSELECT", CommandHandlerId::databaseSelect, 0, false},
    {"DELETE", CommandHandlerId::deleteObjects, 0, false},
    {"DO", CommandHandlerId::doProcedure, 0, false},
    {"DO_", CommandHandlerId::doProcedure, 1, false},
    {"DRICONVERT", CommandHandlerId::driConvert, 0, false},
    {"DROP", CommandHandlerId::equationView, 0, false},
    {"EDIT", CommandHandlerId::edit, 0, false},
    {"EQUATION", CommandHandlerId::declaration, 0, false},
    {"ERRBAR", CommandHandlerId::graph, 0, false},
    {"EST", CommandHandlerId::estimation, 0, false},
    {"ESTIMATE", CommandHandlerId::estimation, 0, false},
    {"EXIT", CommandHandlerId::exitProgram, 0, false},
    {"EXPAND", CommandHandlerId::expandRange, 0, false},
    {"EXTREME", CommandHandlerId::estimation, 0, false},
    {"FETCH", CommandHandlerId::fetch, 0, false},
    {"FIT", CommandHandlerId::forecast, 0, false},
    {"FIX", CommandHandlerId::freeze, 0, false},
    {"FORCST", CommandHandlerId::forecast, 0, false},
    {"FORECAST", CommandHandlerId::forecast, 0, false},
    {"FREEZE", CommandHandlerId::freeze, 0, false},
    {"FREMEM", CommandHandlerId::memoryReport, 0, false},
    {"GENR", CommandHandlerId::genr, 0, false},
    {"GMM", CommandHandlerId::estimation, 0, false},
    {"GRAPH", CommandHandlerId::declaration, 0, false},
    {"GROUP", CommandHandlerId::declaration, 0, false},
    {"HCONVERT", CommandHandlerId::hConvert, 0, false},
    {"HFETCH", CommandHandlerId::hFetch, 1, false},
    {"HILO", CommandHandlerId::graph, 0, false},
    {"HIST", CommandHandlerId::seriesView, 0, false},
    {"HLABEL", CommandHandlerId::hLabel, 0, false},
    {"HPF", CommandHandlerId::seriesView, 0, false},
    {"IDENT", CommandHandlerId::seriesView, 0, false},
    {"LINE", CommandHandlerId::graph, 0, false},
    {"LOAD", CommandHandlerId::load, 0, false},
    {"LOGIT", CommandHandlerId::estimation, 0, false},
    {"LOGL", CommandHandlerId::declaration, 0, false},
    {"LS", CommandHandlerId::estimation, 0, false},
    {"MERGE", CommandHandlerId::graph, 0, false},
    {"MODEL", CommandHandlerId::declaration, 0, false},
    {"MTOS", CommandHandlerId::matrixToSeries, 0, false},
    {"NEW", CommandHandlerId::declaration, 0, false},
    {"NLS", CommandHandlerId::estimation, 0, false},
    {"ONEWAY", CommandHandlerId::seriesView, 0, false},
    {"OPEN", CommandHandlerId::open, 0, false},
    {"ORDERED", CommandHandlerId::estimation, 0, false},
    {"OUTPUT", CommandHandlerId::output, 0, false},
    {"PARAM", CommandHandlerId::param, 0, false},
    {"PIE", CommandHandlerId::graph, 0, false},
    {"PLOT", CommandHandlerId::graph, 0, false},
    {"POFF", CommandHandlerId::printOff, 0, false},
    {"POOL", CommandHandlerId::declaration, 0, false},
    {"PON", CommandHandlerId::printOn, 0, false},
    {"PRINT", CommandHandlerId::print, 0, false},
    {"PROBIT", CommandHandlerId::estimation, 0, false},
    {"PROGRAM", CommandHandlerId::declaration, 0, false},
    {"R", CommandHandlerId::renameObjects, 0, false},
    {"RANGE", CommandHandlerId::expandRange, 0, false},
    {"READ", CommandHandlerId::readWrite, 0, false},
    {"RENAME", CommandHandlerId::renameObjects, 0, false},
    {"RESET", CommandHandlerId::equationView, 0, false},
    {"RESIDS", CommandHandlerId::equationView, 0, false},
    {"RLS", CommandHandlerId::equationView, 0, false},
    {"RNDSEED", CommandHandlerId::randomSeed, 0, false},
    {"RUN", CommandHandlerId::run, 0, false},
    {"SAMPLE", CommandHandlerId::declaration, 0, false},
    {"SAVE", CommandHandlerId::save, 0, false},
    {"SCAT", CommandHandlerId::graph, 0, false},
    {"SEAS", CommandHandlerId::seriesView, 0, false},
    {"SERIES", CommandHandlerId::declaration, 0, false},
    {"SHOW", CommandHandlerId::show, 0, false},
    {"SMOOTH", CommandHandlerId::seriesView, 0, false},
    {"SMPL", CommandHandlerId::sample, 0, false},
    {"SOLVE", CommandHandlerId::solve, 0, false},
    {"SORT", CommandHandlerId::sort, 0, false},
    {"SPEC", CommandHandlerId::equationView, 0, false},
    {"SSPACE", CommandHandlerId::declaration, 0, false},
    {"STATESPACE", CommandHandlerId::declaration, 0, false},
    {"STATS", CommandHandlerId::groupView, 0, false},
    {"STOM", CommandHandlerId::seriesToMatrix, 1, false},
    {"STOMNA", CommandHandlerId::seriesToMatrix, 0, false},
    {"STATUSLINE", CommandHandlerId::statusLine, 0, false},
    {"STORE", CommandHandlerId::store, 0, false},
    {"SYSTEM", CommandHandlerId::declaration, 0, false},
    {"SYS", CommandHandlerId::systemEstimate, 0, false},
    {"TABULATE", CommandHandlerId::seriesView, 0, false},
    {"TEST", CommandHandlerId::equationView, 0, false},
    {"TEXT", CommandHandlerId::declaration, 0, false},
    {"TIC", CommandHandlerId::tic, 0, false},
    {"TOBIT", CommandHandlerId::estimation, 0, false},
    {"TOC", CommandHandlerId::toc, 0, false},
    {"TSDFETCH", CommandHandlerId::tsdFetch, 0, false},
    {"TSDLOAD", CommandHandlerId::tsdLoad, 0, false},
    {"TSDSAVE", CommandHandlerId::tsdSave, 0, false},
    {"TSDSTORE", CommandHandlerId::tsdStore, 0, false},
    {"TSLS", CommandHandlerId::estimation, 0, false},
    {"UPDATE", CommandHandlerId::update, 0, false},
    {"UROOT", CommandHandlerId::seriesView, 0, false},
    {"VAR", CommandHandlerId::declaration, 0, false},
    {"VAREST", CommandHandlerId::varEstimate, 0, false},
    {"WALD", CommandHandlerId::equationView, 0, false},
    {"WF", CommandHandlerId::workfile, 0, false},
    {"WHITE", CommandHandlerId::equationView, 0, false},
    {"WORKFILE", CommandHandlerId::workfile, 0, false},
    {"WRITE", CommandHandlerId::readWrite, 1, false},
    {"X11", CommandHandlerId::seriesView, 0, false},
    {"XTAB", CommandHandlerId::groupView, 0, false},
    {"XY", CommandHandlerId::graph, 0, false},
};

namespace {

// The commands the command layer runs itself; every other id defaults to
// the not-available stand-in until its subsystem installs a handler.
struct BuiltInCommand {
    // Matched against the requested id in defaultHandler. An id that is listed twice would reach
    // only its first row.
    CommandHandlerId id;
    // A plain function pointer, so that the list can be built at compile time; it is wrapped in a
    // CommandHandler only when defaultHandler returns it.
    void (*handler)(CommandInterpreter &, int);
};
// Adding a row here changes the default of its id both at first use and whenever a null handler is
// installed later, because both ways go through defaultHandler.
constexpr BuiltInCommand builtInCommands[] = {
    {CommandHandlerId::exitProgram, exitCommand},
    {CommandHandlerId::memoryReport, memoryReportCommand},
    {CommandHandlerId::printOn, printOnCommand},
    {CommandHandlerId::printOff, printOffCommand},
    {CommandHandlerId::statusLine, statusLineCommand},
    {CommandHandlerId::tic, ticCommand},
    {CommandHandlerId::toc, tocCommand},
};

CommandHandler defaultHandler(CommandHandlerId id)
{
    for (const BuiltInCommand &builtIn : builtInCommands)
        if (builtIn.id == id)
            return builtIn.handler;
    return notAvailableCommand;
}

// The one table of current handlers, indexed by the number of the id. It is made on the first
// call, so a subsystem may install its handler during static initialisation without depending on
// the order in which source files are initialised.
std::array<CommandHandler, commandHandlerCount> &handlers()
{
    static std::array<CommandHandler, commandHandlerCount> table = [] {
        std::array<CommandHandler, commandHandlerCount> made;
        // Fills every slot, which works because the ids count up from 0 without gaps. The size is
        // taken from memoryReport, so that id has to stay the last one in the enumeration; an id
        // added after it would index past the end.
        for (int id = 0; id < commandHandlerCount; ++id)
            made[static_cast<std::size_t>(id)] = defaultHandler(static_cast<CommandHandlerId>(id));
        return made;
    }();
    return table;
}

} // namespace

// The comparison is by exact bytes, so the caller must pass the word in upper case: "SHOW" is
// found, "show" is not. An empty word gives null too. The returned pointer leads into commandTable
// and stays valid for the whole run.
const CommandTableEntry *findCommandEntry(std::string_view keyword)
{
    // The entries in the keywords' order, for a binary search: an array made once, so that
    // the first command of a run allocates nothing for the lookup.
    using Index = std::array<const CommandTableEntry *, commandKeywordCount>;
    // Holds pointers to the rows rather than copies, so sorting it leaves commandTable in its own
    // order, which commandWords passes on. With 146 keywords a search needs about eight
    // comparisons.
    static const Index index = [] {
        Index made;
        for (int i = 0; i < commandKeywordCount; ++i)
            made[static_cast<std::size_t>(i)] = &commandTable[i];
        std::sort(made.begin(), made.end(), [](const auto *left, const auto *right) {
            // The keywords are wrapped in string views because comparing the char pointers
            // themselves would order them by address, not by text.
            return std::string_view(left->keyword) < std::string_view(right->keyword);
        });
        return made;
    }();
    // The comparison has to order words exactly as the sort above does; with a different order,
    // such as one ignoring case, the binary search would miss keywords that are present.
    const auto found = std::lower_bound(
        index.begin(), index.end(), keyword,
        [](const CommandTableEntry *entry, std::string_view word) { return entry->keyword < word; });
    // lower_bound gives only the first keyword that is not less than the word, so equality is
    // checked as well. "SHOWS" lands on SMOOTH and yields null. A word after the last keyword,
    // such as "ZZZ", lands on the end, which must be tested before it is read.
    return found != index.end() && (*found)->keyword == keyword ? *found : nullptr;
}

// Gives the keywords in the form of a keyword list that ends with a null entry. Every word carries
// the same code, so a match tells only that the word is a command; which command it is has to be
// found with findCommandEntry.
const KeywordEntry *commandWords()
{
    // One element longer than the keyword count, to make room for the end entry. The array is
    // built on the first call and shared by all later ones.
    static const std::array<KeywordEntry, commandKeywordCount + 1> words = [] {
        std::array<KeywordEntry, commandKeywordCount + 1> made{};
        for (int i = 0; i < commandKeywordCount; ++i)
            made[static_cast<std::size_t>(i)] = {commandTable[i].keyword, commandWordCode,
                                                 commandWordCode};
        // A reader that walks the list by pointer has no length to go by and relies on this null
        // keyword to stop.
        made[commandKeywordCount] = {nullptr, 0, 0};
        return made;
    }();
    // The pointer leads into the static array, so it stays valid for the whole run and the caller
    // must not free it.
    return words.data();
}

// Replaces whatever the id reached before; earlier handlers are not kept, so a null handler leads
// back to the default and not to the one installed previously. All keywords that share the id are
// switched together, for example both READ and WRITE.
void installCommandHandler(CommandHandlerId id, CommandHandler handler)
{
    // The index is not range-checked, so the id must be one of the named values. The assignment
    // destroys the old function object, so a handler must not replace its own id while it is still
    // running.
    handlers()[static_cast<std::size_t>(id)] = handler ? std::move(handler) : defaultHandler(id);
}

// Returns a reference to the slot, not a copy: after a later installCommandHandler for the same id
// it refers to the new handler. It can be called without a null check, since the table starts with
// defaults and a null handler is never stored.
const CommandHandler &commandHandler(CommandHandlerId id)
{
    return handlers()[static_cast<std::size_t>(id)];
}

} // namespace zolvin
