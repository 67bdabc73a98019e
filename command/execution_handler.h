// execution_handler.h: the execution handler of one command-window line or one program: its
// line records, symbol tables and scopes, as far as the command road uses them today.
#pragma once

#include "command/statement/node.h"
#include "command/symbol_table.h"
#include "core/text/vstring.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace zolvin {

class MyScan;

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
    const ProgramText *program = nullptr; // the program holding the line; null for a typed line
    int textStart = 0;                    // offset of the line's first character in the program
    int textEnd = 0;                      // offset where the line's statement ends
    int kind = lineNothing;               // LineKind
    bool classified = false;              // the classification has run
    bool reclassify = false;              // substituted and classified again on every run
    std::uint16_t prefix = prefixNone;    // LinePrefix
};

// The variables of one active subroutine call.
struct CallScope {
    SymbolTable argumentVariables{1};            // string and scalar parameters
    std::unique_ptr<SymbolTable> localVariables; // a LOCAL routine's own; null otherwise
};

// Runs one command-window line or one program. Handlers nest: the newest
// one alive is the current one.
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

    vstring currentLineText;         // the text of a command-window line
    std::vector<LineRecord> lines;   // the executable lines, in order
    SymbolTable globals;             // 1 bucket for a command line, 257 for a program
    CallScope *activeCall = nullptr; // the innermost subroutine call, or null
    bool scannerNameFlag = false;    // a bad name is reported as error 17 rather than 201
    std::unique_ptr<MyScan> scanner; // the statement scanner; made at the first compile

private:
    Form form_;
    ExecutionHandler *outer_; // the handler that was current before this one
};

} // namespace zolvin
