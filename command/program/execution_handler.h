// execution_handler.h: the execution handler of one command-window line or one program: its
// line records with their flow records, the flow and call stacks, the routine list and the
// symbol tables of its scopes.
#pragma once

#include "command/statement/my_scan.h"
#include "command/statement/node.h"
#include "command/statement/scalar_statement.h"
#include "command/program/symbol_table.h"
#include "core/text/vstring.h"
#include "expr/rpn_equation.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zolvin {

class MyScan;
class object;
class objectList;
class workfile;

// The longest line a handler runs, after joining continued lines and after
// substituting program variables; longer texts are refused, so that a
// variable whose value repeats its own reference cannot grow a line until
// memory runs out.
inline constexpr int maxLineLength = 65536;

// The deepest nesting of subroutine calls: a routine that calls itself
// without end stops here with a clear error rather than exhausting memory.
inline constexpr int maxCallDepth = 2000;

// The text of a program as the command road reads it: the program object
// implements it.
class ProgramText {
public:
    virtual ~ProgramText() = default;
    // The whole program text, lines separated by line feeds (a carriage
    // return before a line feed belongs to the line end).
    virtual std::string_view text() const = 0;
    // Whether the program is encrypted: its lines are never shown.
    virtual bool isEncrypted() const = 0;
    // The program's name, upper case; empty for a program without one.
    virtual vstring programName() const { return {}; }
};

// Flow-of-control types of line records and flow-stack entries. Each has a
// name, the subject of messages about the statement (flowTypeName).
enum FlowType : int {
    flowNone = 0,
    flowExitloop = 1,
    flowCall = 2,
    flowReturnFromCall = 3, // the second record of a CALL line
    flowElse = 4,
    flowEndif = 5,
    flowEndsub = 6,
    flowFor = 7,
    flowGoto = 8,
    flowGotoSub = 9, // the first record of a SUBROUTINE line: jumps over the body
    flowIf = 10,
    flowNext = 11,
    flowRepeat = 12, // never made
    flowReturn = 13,
    flowStop = 14,
    flowForString = 15, // a FOR over text items, set when the loop starts
    flowSubroutine = 16,
    flowUntil = 17, // never made
    flowWend = 18,
    flowWhile = 19,
};

// The name of a flow type ("For", "Else", ...); empty for an unknown type.
const char *flowTypeName(int type);

// The jumps of a flow-of-control line, fixed when the program is prepared.
// Line numbers are 1-based.
struct FlowRecord {
    int target = 0;      // line to go to when the block is left or skipped; 0 until linked
    int next = 0;        // line to go to when the block is entered or repeated
    int headerLine = 0;  // the opener's own line (for a closer: its opener's line)
    int type = flowNone; // FlowType
    bool closed = false; // linked to its partner
};

// What a line record holds to execute.
enum LineKind : int {
    lineNothing = 0,   // pure flow of control
    lineStatement = 1, // for the statement evaluator
    lineCommand = 2,   // for the command dispatcher
    lineSubroutineHeader = 3,
};

// The text put in front of a rewritten line.
enum LinePrefix : std::uint16_t {
    prefixNone = 0,
    prefixDo = 1,   // "DO_ "
    prefixGenr = 2, // "GENR "
    prefixNew = 3,  // "NEW "
};

// The text of a rewrite prefix, with its trailing blank ("" for none).
const char *linePrefixText(int prefix);

// One executable line. It owns the tree its statement was compiled into.
struct LineRecord {
    std::unique_ptr<Node> tree;           // compiled form of a statement line; null until compiled
    std::unique_ptr<ScalarPlan> plan;     // made with the tree from it when it computes numbers
                                          // only; used only while the tree it was made from is
    std::vector<MemberClassification> members; // member words the tree's tokens were classified
                                               // by; the tree is compiled again when one changes
    bool compileEveryRun = false;              // a member of a substituted name: never kept
    const ProgramText *program = nullptr; // the program holding the line; null for a typed line
    int textStart = 0;                    // offset of the line's first character in the program
    int textEnd = 0;                      // offset where the line's statement ends
    int kind = lineNothing;               // LineKind
    bool classified = false;              // the classification has run
    bool reclassify = false;              // substituted and classified again on every run
    std::uint16_t prefix = prefixNone;    // LinePrefix
    std::optional<FlowRecord> flow;       // for a flow-of-control line
    mutable vstring text;                 // the line's full text (lineText), once it was read
    mutable bool hasText = false;         // text holds the line's full text
};

// An active IF, FOR or WHILE block, or an active CALL: a copy of the opener's
// flow record with the loop's data.
struct FlowEntry {
    FlowRecord flow;                    // the opener's record; flow.type may become flowForString
    vstring counterName;                // numeric FOR: the counter ("!I" or a scalar object's name)
    Symbol *counterVariable = nullptr;  // numeric FOR over a program scalar: its symbol, which
                                        // lives as long as the scope the loop runs in
    double endValue = 0;                // numeric FOR: the end value
    double step = 0;                    // numeric FOR: the step (0 never ends by itself)
    std::vector<vstring> loopVariables; // FOR over items: the string variables, upper case;
                                        // empty once the items are used up
    vstring loopItems;                  // FOR over items: the items still to hand out
};

// A subroutine defined by the running program.
struct Routine {
    vstring name;                         // upper case
    const ProgramText *program = nullptr; // the program defining it
    int firstLine = 0;                    // the first body line (1-based)
    int lastLine = 0;                     // the ENDSUB line; 0 until it is met
    bool isLocal = false;                 // declared SUBROUTINE LOCAL
};

// One argument of a call: the object it evaluated to, and whether the call
// made it (a number given as argument) and destroys it at the return.
struct CallArgument {
    object *value = nullptr;           // null for a program string passed by reference
    bool owned = false;                // the call made the object and destroys it
    int kind = 0;                      // its NameKind code, matched against the parameter's
    vstring *borrowedString = nullptr; // a caller's program string passed by reference
    double scalarValue = 0;            // a scalar bound to a "!" parameter: its value while
                                       // the call runs, written back at the return
    bool scalarBound = false;          // scalarValue is lent to a "!" parameter
};

// The objects a LOCAL routine made in one workfile (with aliases of C and
// RESID); the workfile searches and fills this list instead of its own
// while the routine runs.
struct LocalObjectList {
    workfile *owner = nullptr;  // the workfile the list stands in for
    objectList *list = nullptr; // owned: destroyed with its objects at the return
};

// The variables and objects of one active subroutine call. Destroying it
// ends the call's scope: its aliases, local objects and owned arguments go.
struct CallScope {
    CallScope() = default;
    ~CallScope();
    CallScope(const CallScope &) = delete;
    CallScope &operator=(const CallScope &) = delete;

    SymbolTable argumentVariables{1};              // string and scalar parameters
    std::unique_ptr<SymbolTable> localVariables;   // a LOCAL routine's own; null otherwise
    std::vector<LocalObjectList> localObjectLists; // a LOCAL routine's objects, per workfile
    std::vector<CallArgument> arguments;           // the evaluated arguments, in order
    objectList *argumentAliases = nullptr;         // owned: the aliases of this call
    workfile *callWorkfile = nullptr; // the workfile current when the arguments were bound
    int routineIndex = 0;             // 1-based index in the routine list
    int callerRoutine = 0;            // the caller's current routine, restored on return
    int returnLine = 0;               // the line after the CALL
    bool isLocal = false;             // a LOCAL routine
};

// Runs one command-window line or one program. Handlers nest: the newest
// one alive is the current one.
// A series formula a program compiled once and generates again while its text
// comes back: the compiled code with the state it was compiled in, the
// workfile and its dates, and each series member's name with the object that
// name found (the equation's list holds a reference to it).
struct KeptFormula {
    std::unique_ptr<RPNequation> equation;
    const void *home = nullptr;     // the workfile compiled in; compared, never read
    std::int32_t dates[7] = {};     // its frequency, periods, date fields, base date, shift
    int obsCount = 0;               // its observations
    std::vector<std::pair<vstring, const void *>> members; // name, object found; compared only
};

class ExecutionHandler {
public:
    enum class Form { commandLine, program };

    explicit ExecutionHandler(Form form);
    ~ExecutionHandler();
    ExecutionHandler(const ExecutionHandler &) = delete;
    ExecutionHandler &operator=(const ExecutionHandler &) = delete;

    // The newest live handler; null when none.
    static ExecutionHandler *current();

    Form form() const { return form_; }

    // Line record n (1-based); null with error 500 when there is none.
    LineRecord *lineAt(int n)
    {
        if (n >= 1 && n <= lineCount())
            return &lines[static_cast<std::size_t>(n - 1)];
        return lineOutOfRange();
    }
    int lineCount() const { return static_cast<int>(lines.size()); }
    // Routine n (1-based); null with error 500 when there is none.
    Routine *routineAt(int n);
    // The 1-based index of the last routine of that name (upper case); 0 when
    // none, with raise then error 218 "is not a defined subroutine".
    int findRoutine(const vstring &name, bool raise) const;
    // The name of the routine being defined or run, or "Subroutine".
    vstring routineName() const;
    // Empties the flow stack, the call stack (ending every call's scope), the
    // routine list and the line records; with clearGlobals the variables too.
    void resetHandler(bool clearGlobals);
    // Points activeCall at the innermost call (null when none).
    void syncActiveCall();
    // Every live handler drops the kept formulas that name the object (null:
    // all of them): it is being destroyed or renamed, or a workfile is.
    static void forgetKeptFormulas(const void *obj);
    // A count that moves whenever an object is destroyed or renamed or a
    // workfile is destroyed: an object a name found stays what the name finds
    // while the count stands (in the same workfile list, with no subroutine's
    // aliases or local objects in between).
    // The count holds only while the program engine's object hook is the
    // installed one (objectNamesWatched); otherwise nothing may be kept by it.
    static std::uint64_t objectNamesChanged() { return namesChanged_; }
    static bool objectNamesWatched();

    vstring currentLineText;         // the text of a command-window line
    std::vector<LineRecord> lines;   // the executable lines, in order
    SymbolTable globals;             // 1 bucket for a command line, 257 for a program
    CallScope *activeCall = nullptr; // the innermost subroutine call, or null
    bool scannerNameFlag = false;    // a bad name is reported as error 17 rather than 201
    std::unique_ptr<MyScan> scanner; // the statement scanner; made at the first compile
    // A program's series formulas by their substituted text; at most
    // `keptFormulaLimit`, emptied when full.
    std::unordered_map<std::string, KeptFormula> keptFormulas;
    static constexpr std::size_t keptFormulaLimit = 64;

    const ProgramText *program = nullptr; // the program being run; null for a typed line
    std::vector<const ProgramText *> includedPrograms; // prepared in this run, each once
    std::vector<FlowEntry> flowStack;                  // active blocks and calls, innermost last
    std::vector<std::unique_ptr<CallScope>> callStack; // active calls, innermost last
    std::vector<Routine> routines;                     // the defined subroutines
    int currentLine = 0;    // 1-based line to run next; the largest int once the run is over
    int currentRoutine = 0; // 1-based routine being defined or run; 0 outside

private:
    // Error 500 for a line number out of range; null.
    static LineRecord *lineOutOfRange();

    static inline std::uint64_t namesChanged_ = 0; // moved by every forgetKeptFormulas

    Form form_;
    ExecutionHandler *outer_; // the handler that was current before this one
};

} // namespace zolvin
