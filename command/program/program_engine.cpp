// program_engine.cpp: preparation and validation of a program's line records, and the execution
// loop with its blocks and loops.
#include "command/program/program_engine.h"

#include "command/command_interpreter.h"
#include "command/command_line.h"
#include "command/general_commands.h"
#include "command/language_words.h"
#include "command/name_lookup.h"
#include "command/program/program_variables.h"
#include "command/program/run_command.h"
#include "command/program/statement_reader.h"
#include "command/program/subroutines.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/objects/keyword.h"
#include "core/objects/type_codes.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/scan_cursor.h"
#include "core/text/string_tools.h"
#include "core/text/text_case.h"
#include "numeric/matrix/scalar.h"
#include "series/series_services.h"

#include <limits>
#include <string>
#include <utility>

namespace zolvin {

namespace {

// Turns a program's text into line records, links their jumps and runs them. runProgram sets up
// one handler, calls prepareProgram, validateFlow and ExecuteLines in that order, and restores the
// shared program state once the handler is gone. Preparation mostly makes one record per
// statement, two for CALL and SUBROUTINE, and ties closers back to their openers by 1-based line
// numbers. At run time currentLine is the program counter: plain lines move it on by one, flow
// lines set it from their record, and running loops keep their data on the flow stack. A pending
// error makes most steps return early.
bool isCommandWord(std::string_view name)
{
    return lookupKeyword(commandWords(), name) == commandWordCode;
}

// The opener types a closer pairs with; an ELSE also pairs with an earlier
// ELSE of the same IF, which stays open for it.
bool pairsWith(int closer, int opener)
{
    switch (closer) {
    case flowReturnFromCall:
        return opener == flowCall;
    case flowElse:
        return opener == flowIf || opener == flowElse;
    case flowEndif:
        return opener == flowIf || opener == flowElse;
    case flowEndsub:
        return opener == flowSubroutine;
    case flowNext:
        return opener == flowFor || opener == flowForString;
    case flowWend:
        return opener == flowWhile;
    default:
        return false;
    }
}

// The state of one preparation pass.
struct Preparation {
    ExecutionHandler &handler;
    const ProgramText &program;
    bool inRoutine = false; // between a SUBROUTINE and its ENDSUB
};

// Pushes a record with a new opener.
void openFlow(ExecutionHandler &handler, LineRecord record, int type, bool nothingToEvaluate)
{
    if (nothingToEvaluate)
        record.kind = lineNothing;
    const int own = handler.lineCount() + 1;
    record.flow = FlowRecord{0, own + 1, own, type, false};
    record.classified = true;
    handler.lines.push_back(std::move(record));
}

// Pushes a record with a new closer and links it to the nearest open opener
// before it. A subroutine is a scope of its own: blocks never pair across an
// earlier ENDSUB, and a closer inside a definition never pairs with an opener
// before its SUBROUTINE line (a NEXT there closes no loop of the caller's).
bool closeFlow(ExecutionHandler &handler, LineRecord record, int type)
{
    const int own = handler.lineCount() + 1;
    record.kind = lineNothing;
    record.classified = true;
    record.flow = FlowRecord{own + 1, 0, 0, type, false};
    handler.lines.push_back(std::move(record));
    // Nothing is pushed to the lines during the search below, so this reference into the vector
    // stays valid.
    FlowRecord &closer = *handler.lines.back().flow;
    for (int n = own - 1; n >= 1; --n) {
        LineRecord &candidate = handler.lines[static_cast<std::size_t>(n - 1)];
        if (!candidate.flow)
            continue;
        FlowRecord &opener = *candidate.flow;
        if (opener.type == flowEndsub || (opener.type == flowSubroutine && type != flowEndsub))
            break;
        if (opener.closed || !pairsWith(type, opener.type))
            continue;
        opener.target = own + 1;
        closer.next = opener.next;
        opener.closed = true;
        // An ELSE is a closer and an opener at once: it stays open until its ENDIF links it, and
        // validateFlow reports one that is still open at the end.
        closer.closed = type != flowElse;
        closer.headerLine = opener.headerLine;
        if (type == flowEndsub) {
            if (Routine *routine = handler.routineAt(handler.currentRoutine))
                routine->lastLine = own;
            // Cleared only after lastLine is stored, because currentRoutine is what finds the
            // routine to complete.
            handler.currentRoutine = 0;
        }
        return true;
    }
    vstring detail;
    if (handler.currentRoutine != 0)
        detail = vstring("inside ") + handler.routineName();
    setErrorWithText(errOutsideLoopOrIf, vstring(flowTypeName(type)), detail);
    return false;
}

// Adds the routine of a SUBROUTINE line and makes it the one being defined.
void defineRoutine(ExecutionHandler &handler, const ProgramText &program, const vstring &text)
{
    Routine routine;
    routine.name = routineNameOfHeader(text, routine.isLocal);
    routine.program = &program;
    routine.firstLine = handler.lineCount() + 1;
    handler.routines.push_back(std::move(routine));
    handler.currentRoutine = static_cast<int>(handler.routines.size());
}

// Makes the records of one statement.
void prepareStatement(Preparation &prep, const ReadStatement &statement)
{
    ExecutionHandler &handler = prep.handler;
    LineRecord record;
    record.program = &prep.program;
    record.textStart = statement.start;
    record.textEnd = statement.end;
    record.reclassify = statement.reclassify;
    record.kind = lineStatement;
    const vstring word = statement.firstWord.upperCased();
    // A view into word, which therefore has to live as long as w is compared.
    const std::string_view w = word.view();
    // Tested before the keywords, so a first word ended by a '.' or '=' makes a statement line
    // even when it spells a command or a flow word.
    if (statement.terminator == '.' || statement.terminator == '=') {
        handler.lines.push_back(std::move(record));
    } else if (isCommandWord(w)) {
        record.kind = lineCommand;
        handler.lines.push_back(std::move(record));
    } else if (w == "CALL") {
        LineRecord second;
        second.program = record.program;
        second.textStart = record.textStart;
        second.textEnd = record.textEnd;
        openFlow(handler, std::move(record), flowCall, false);
        (void)closeFlow(handler, std::move(second), flowReturnFromCall);
    } else if (w == "ELSE" || w == "ENDIF" || w == "NEXT" || w == "WEND") {
        const int type = w == "ELSE"    ? flowElse
                         : w == "ENDIF" ? flowEndif
                         : w == "NEXT"  ? flowNext
                                        : flowWend;
        (void)closeFlow(handler, std::move(record), type);
    } else if (w == "ENDSUB") {
        if (!prep.inRoutine) {
            setErrorCode(errEndsubOutsideSubroutine);
            return;
        }
        // A failed link leaves the definition open. The error is then pending and ends the
        // preparation loop.
        if (closeFlow(handler, std::move(record), flowEndsub))
            prep.inRoutine = false;
    } else if (w == "EXITLOOP" || w == "RETURN") {
        // These records are pushed as openers but no closer pairs with them, so their target stays
        // 0; running them takes the destination from the flow stack or the call instead.
        openFlow(handler, std::move(record), w == "EXITLOOP" ? flowExitloop : flowReturn, true);
    } else if (w == "FOR" || w == "GOTO" || w == "IF" || w == "WHILE" || w == "STOP") {
        const int type = w == "FOR"    ? flowFor
                         : w == "GOTO" ? flowGoto
                         : w == "IF"   ? flowIf
                         : w == "STOP" ? flowStop
                                       : flowWhile;
        openFlow(handler, std::move(record), type, false);
    } else if (w == "INCLUDE" || w == "SUBROUTINE") {
        // Definitions do not nest, and an INCLUDE is refused inside one as well, since an included
        // program may hold subroutines of its own.
        if (prep.inRoutine) {
            setErrorCode(errNestedSubroutine);
            return;
        }
        // An INCLUDE line leaves no record of its own; it is dealt with here, during preparation,
        // and not when the program runs.
        if (w == "INCLUDE") {
            (void)includeProgram(handler, lineText(handler, record));
            return;
        }
        // The text is read while the record is still whole; the record is moved away below.
        const vstring text = lineText(handler, record);
        LineRecord header;
        header.program = record.program;
        header.textStart = record.textStart;
        header.textEnd = record.textEnd;
        header.kind = lineSubroutineHeader;
        openFlow(handler, std::move(record), flowGotoSub, true);
        openFlow(handler, std::move(header), flowSubroutine, false);
        handler.lines.back().kind = lineSubroutineHeader;
        defineRoutine(handler, prep.program, text);
        prep.inRoutine = true;
    } else {
        handler.lines.push_back(std::move(record));
    }
}

// The text of a line, for messages: its display text when it has one.
vstring statementText(ExecutionHandler &handler, const ProgramText &program,
                      const ReadStatement &statement)
{
    // A temporary record is enough to read the text, and needed: a statement that failed in
    // preparation may have no record in the handler.
    LineRecord record;
    record.program = &program;
    record.textStart = statement.start;
    record.textEnd = statement.end;
    return lineText(handler, record).upperCased();
}

// ---- Flow of control --------------------------------------------------------------

// The position of a keyword standing as a word of its own in the text,
// outside quotes and parentheses, at or after from; npos when absent.
std::size_t findKeyword(std::string_view text, std::string_view keyword, std::size_t from)
{
    const auto isNameChar = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '!' || c == '%' || c == '{' || c == '}' || c == '@' || c == '.';
    };
    for (ScanCursor scan(text, from); !scan.atEnd(); scan.advance()) {
        const std::size_t pos = scan.position();
        if (!scan.atTopLevel() || pos + keyword.size() > text.size())
            continue;
        // The neighbours on both sides must not be name characters, which here include '!', '%'
        // and braces. So the TO in "!TO" or "TOTAL" does not count as the keyword.
        if (pos > 0 && isNameChar(text[pos - 1]))
            continue;
        if (pos + keyword.size() < text.size() && isNameChar(text[pos + keyword.size()]))
            continue;
        bool same = true;
        // Only the text is folded to upper case, so callers must pass the keyword in upper case.
        for (std::size_t i = 0; i < keyword.size() && same; ++i)
            same = asciiUpper(text[pos + i]) == keyword[i];
        if (same)
            return pos;
    }
    return std::string_view::npos;
}

// The text after the statement's first word.
std::string_view afterFirstWord(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size() && isBlankChar(text[pos]))
        ++pos;
    // The word also ends at a parenthesis, so "IF(!a > 1)" written without a blank still yields
    // "(!a > 1)".
    while (pos < text.size() && !isBlankChar(text[pos]) && text[pos] != '(')
        ++pos;
    return text.substr(pos);
}

// The program scalar or scalar object a numeric FOR counts with.
struct Counter {
    Symbol *variable = nullptr; // "!name"
    Scalar *scalar = nullptr;   // a scalar object
};

// Resolves the counter of a FOR; error 210 for anything but a program
// scalar or a scalar object.
bool findCounter(ExecutionHandler &handler, const vstring &name, Counter &counter)
{
    counter = Counter{};
    if (name[0] == '!') {
        if (!isValidVariableName(name.view(), sigilScalar, false))
            return false;
        counter.variable = symbolFor(handler, name.view(), kindProgramScalar);
        return counter.variable != nullptr;
    }
    NamedObjectInfo info;
    // Both the type code and the cast must agree; otherwise the scalar stays null and the name is
    // refused below.
    if (findWorkfileObject(name, info) && info.typeCode == typeScalar)
        counter.scalar = dynamic_cast<Scalar *>(info.found);
    if (!counter.scalar)
        setErrorWithText(errIllegalLoopCounter, name, vstring());
    return counter.scalar != nullptr;
}

// The counter of a running numeric FOR: a program scalar straight from its
// slot, a scalar object looked up again (the loop may have deleted it).
bool loopCounter(ExecutionHandler &handler, const FlowEntry &loop, Counter &counter)
{
    if (loop.counterVariable) {
        counter = Counter{loop.counterVariable, nullptr};
        return true;
    }
    return findCounter(handler, loop.counterName, counter);
}

double counterValue(const Counter &counter)
{
    if (counter.variable)
        return counter.variable->scalarValue();
    // A counter with neither part set reads as NA, which the loop test takes as the end of the
    // loop.
    return counter.scalar ? counter.scalar->value() : naValue;
}

void setCounter(const Counter &counter, double value)
{
    if (counter.variable)
        counter.variable->setScalar(value);
    else if (counter.scalar)
        counter.scalar->setValue(value);
}

void nextIteration(ExecutionHandler &handler);

// A FOR over text items: FOR %a %b ... items.
void startItemLoop(ExecutionHandler &handler, FlowEntry entry, std::string_view rest)
{
    command scan(rest);
    for (;;) {
        // Remembered so that the first word that is not a variable can be given back. In "%a %b x
        // y" the loop takes %A and %B, reads x, steps back, and leaves "x y" as the items.
        const int before = scan.position();
        const vstring word = scan.nextToken(' ');
        if (word.isEmpty() || word[0] != '%') {
            scan.setPosition(before);
            break;
        }
        if (!isValidVariableName(word.view(), sigilString, false))
            return;
        entry.loopVariables.push_back(word.upperCased());
    }
    vstring items = scan.remainder();
    // The item list is substituted once, when the loop starts. Changing a program variable inside
    // the body does not change the items still to come.
    if (!(substituteBraces(handler, items) && substituteBare(handler, items)))
        return;
    entry.loopItems = items;
    entry.flow.type = flowForString;
    // The line's own record changes type too, not just the copy on the stack. This must come
    // before the entry is moved away, as headerLine is read from it.
    handler.lines[static_cast<std::size_t>(entry.flow.headerLine - 1)].flow->type = flowForString;
    handler.flowStack.push_back(std::move(entry));
    // The first items are handed out by the same code a NEXT uses. It works here because
    // currentLine is the FOR line, whose headerLine is its own number. With no items the loop is
    // marked as used up, and the test that follows skips the body.
    nextIteration(handler);
}

// A numeric FOR: counter = start TO end [STEP step].
void startNumericLoop(ExecutionHandler &handler, FlowEntry entry, std::string_view rest)
{
    const std::size_t equals = rest.find('=');
    // In " !i = 1 to 10 step 2" the '=' is at 4, "to" at 8 and "step" at 14. The start text is
    // then the 3 characters from 5, the end text the 4 characters from 10, and the step text
    // everything from 18. The search for TO begins at the '=' so that the counter's name is not
    // searched.
    const std::size_t to = findKeyword(rest, "TO", equals == std::string_view::npos ? 0 : equals);
    if (equals == std::string_view::npos || to == std::string_view::npos) {
        setErrorWithText(errSyntax, vstring(), vstring());
        return;
    }
    const std::size_t step = findKeyword(rest, "STEP", to + 2);
    const vstring counterName = vstring(trimmedBlanks(rest.substr(0, equals))).upperCased();
    const vstring startText = vstring(trimmedBlanks(rest.substr(equals + 1, to - equals - 1)));
    const vstring endText = vstring(trimmedBlanks(rest.substr(
        to + 2, step == std::string_view::npos ? std::string_view::npos : step - to - 2)));
    Counter counter;
    if (!findCounter(handler, counterName, counter))
        return;
    entry.counterName = counterName;
    entry.counterVariable = counter.variable;
    // The end, the step and the start are all evaluated before the counter is set. Expressions
    // that use the counter therefore see its old value: with !i at 5, FOR !i = 1 TO !i + 2 runs up
    // to 7.
    entry.endValue = evaluateFlowExpression(handler, endText);
    entry.step = step == std::string_view::npos
                     ? 1.0
                     : evaluateFlowExpression(handler, vstring(trimmedBlanks(rest.substr(step + 4))));
    const double start = evaluateFlowExpression(handler, startText);
    if (errorPending())
        return;
    // The entry is pushed only when all three values evaluated without error, so a failed FOR
    // leaves no loop behind on the stack.
    handler.flowStack.push_back(std::move(entry));
    setCounter(counter, start);
}

void startBlock(ExecutionHandler &handler)
{
    if (errorPending())
        return;
    LineRecord *record = handler.lineAt(handler.currentLine);
    if (!record)
        return;
    // An IF, FOR or WHILE without its closer is reported here, when the line is reached, and not
    // by validateFlow. Without a closer its target would still be 0.
    if (!record->flow->closed) {
        setErrorWithText(errUnterminatedStatement, vstring(flowTypeName(record->flow->type)),
                         vstring());
        return;
    }
    FlowEntry entry;
    // A copy, so the entry can carry the loop's data and its changed type separately from the
    // line's record.
    entry.flow = *record->flow;
    if (entry.flow.type != flowFor && entry.flow.type != flowForString) {
        handler.flowStack.push_back(std::move(entry));
        return;
    }
    const vstring text = lineText(handler, *record);
    const std::string_view rest = afterFirstWord(text.view());
    const vstring first = vstring(trimmedBlanks(rest));
    // The first character after FOR chooses the form: a '%' starts a loop over text items, and
    // other text must be a numeric FOR with '=' and TO.
    if (first[0] == '%')
        startItemLoop(handler, std::move(entry), rest);
    else
        startNumericLoop(handler, std::move(entry), rest);
}

// The condition of an IF or WHILE line: its text after the first word,
// without a final THEN.
vstring conditionText(ExecutionHandler &handler, const LineRecord &record)
{
    const vstring text = lineText(handler, record);
    std::string_view rest = afterFirstWord(text.view());
    // THEN is optional, and only one outside quotes and parentheses ends the condition.
    const std::size_t then = findKeyword(rest, "THEN", 0);
    if (then != std::string_view::npos)
        rest = rest.substr(0, then);
    return vstring(trimmedBlanks(rest));
}

void testBlock(ExecutionHandler &handler)
{
    if (errorPending())
        return;
    if (handler.flowStack.empty()) {
        setErrorWithText(errInternal, vstring(), vstring("no block to test"));
        return;
    }
    FlowEntry &top = handler.flowStack.back();
    bool done = false;
    switch (top.flow.type) {
    case flowForString:
        // An emptied variable list is the end mark that nextIteration leaves when no items remain.
        done = top.loopVariables.empty();
        break;
    case flowFor: {
        Counter counter;
        if (!loopCounter(handler, top, counter))
            return;
        const double value = counterValue(counter);
        // A step of 0 never moves the counter: such a loop runs until EXITLOOP
        // or a user break ends it. An NA counter or bound ends the loop.
        done = isNA(value) || isNA(top.endValue) ||
               (top.step >= 0 ? top.endValue < value : top.endValue > value);
        break;
    }
    case flowIf:
    case flowWhile: {
        const LineRecord *header = handler.lineAt(top.flow.headerLine);
        if (!header)
            return;
        // The condition is read from the header line and substituted again on each test, so a
        // WHILE follows the current values of its variables.
        const double value = evaluateFlowExpression(handler, conditionText(handler, *header));
        if (errorPending())
            return;
        done = isNA(value) || value == 0;
        break;
    }
    default:
        setErrorWithText(errInternal, vstring(), vstring("block of an unknown type"));
        return;
    }
    // Read before the pop below, which destroys the entry that top refers to; the new currentLine
    // is taken from it before the pop for the same reason.
    const bool isIf = top.flow.type == flowIf;
    handler.currentLine = done ? top.flow.target : top.flow.next;
    // An IF leaves the stack as soon as it is decided, whichever branch it takes. A WHILE or FOR
    // stays until its test ends it or EXITLOOP removes it.
    if (done || isIf)
        handler.flowStack.pop_back();
}

void nextIteration(ExecutionHandler &handler)
{
    if (errorPending())
        return;
    // A NEXT continues the loop it was linked to, which must be the innermost
    // open block: a WHILE opened inside the loop and still running, or a call
    // in between, leaves the NEXT without its loop.
    const LineRecord *record = handler.lineAt(handler.currentLine);
    // Line numbers start at 1, so a header of 0 matches no opener and leads to the error below.
    const int header = record && record->flow ? record->flow->headerLine : 0;
    if (handler.flowStack.empty() || handler.flowStack.back().flow.headerLine != header) {
        setErrorWithText(errOutsideLoopOrIf, vstring(flowTypeName(flowNext)), vstring());
        return;
    }
    FlowEntry &top = handler.flowStack.back();
    if (top.flow.type == flowFor) {
        Counter counter;
        // Only the step is added here; whether the loop goes on is left to the testBlock call that
        // follows.
        if (loopCounter(handler, top, counter))
            setCounter(counter, counterValue(counter) + top.step);
        return;
    }
    if (top.flow.type != flowForString) {
        setErrorWithText(errInternal, vstring(), vstring("NEXT without its loop"));
        return;
    }
    // The end is looked at between rounds, not between variables. Three items over two variables
    // therefore still start a second round for the third item.
    command items(top.loopItems);
    if (items.trimmed().isEmpty()) {
        top.loopVariables.clear();
        return;
    }
    // The names are copied and the stack's top is fetched again afterwards, so this code does not
    // rely on top staying valid across the assignments.
    const std::vector<vstring> variables = top.loopVariables;
    for (const vstring &variable : variables) {
        const vstring item = items.nextListItem();
        if (errorPending())
            return;
        assignStringVariable(handler, variable.view(), item);
    }
    handler.flowStack.back().loopItems = items.remainder();
}

void exitLoop(ExecutionHandler &handler)
{
    // testBlock pops an IF once it is decided, so an IF still on top is one whose condition could
    // not be evaluated. It is dropped to reach the loop around it.
    while (!handler.flowStack.empty() && handler.flowStack.back().flow.type == flowIf)
        handler.flowStack.pop_back();
    if (handler.flowStack.empty()) {
        setErrorCode(errBreakOutsideLoop);
        return;
    }
    const FlowEntry &top = handler.flowStack.back();
    // A CALL's entry on top ends the search, so a routine cannot leave a loop of its caller.
    if (top.flow.type != flowFor && top.flow.type != flowForString && top.flow.type != flowWhile) {
        setErrorCode(errBreakOutsideLoop);
        return;
    }
    // The loop's target is the line after its NEXT or WEND, and it must be read before the entry
    // is popped.
    handler.currentLine = top.flow.target;
    handler.flowStack.pop_back();
}

// The NEXT of a numeric FOR over a program scalar, the innermost open block:
// the counter moves by the step and the loop repeats or ends, as
// nextIteration and testBlock do it, without looking the loop up again.
// False, with nothing done, for any other NEXT.
bool stepProgramScalarLoop(ExecutionHandler &handler, const FlowRecord &flow)
{
    if (handler.flowStack.empty())
        return false;
    FlowEntry &top = handler.flowStack.back();
    // The header lines must match as well: a NEXT that belongs to another loop falls through to
    // nextIteration, which reports it.
    if (top.flow.type != flowFor || !top.counterVariable || top.flow.headerLine != flow.headerLine)
        return false;
    Symbol &counter = *top.counterVariable;
    // In FOR !i = 1 TO 3 the third NEXT makes the value 4. The end value 3 is below it, so the
    // loop is left, and !i keeps the value 4 afterwards.
    const double value = counter.scalarValue() + top.step;
    counter.setScalar(value);
    const bool done = isNA(value) || isNA(top.endValue) ||
                      (top.step >= 0 ? top.endValue < value : top.endValue > value);
    handler.currentLine = done ? top.flow.target : top.flow.next;
    if (done)
        handler.flowStack.pop_back();
    return true;
}

// Performs the current line's flow record.
void runFlow(ExecutionHandler &handler)
{
    // Loops return through a flow line in every round, so a user break is noticed even in a loop
    // with an empty body.
    if (pumpAndCheckBreak() != 0)
        return;
    const LineRecord *record = handler.lineAt(handler.currentLine);
    if (!record)
        return;
    // A copy, since what runs below may change the line's record; the start of an item loop, for
    // example, changes its type.
    const FlowRecord flow = *record->flow;
    switch (flow.type) {
    case flowExitloop:
        exitLoop(handler);
        return;
    case flowCall:
        callSubroutine(handler);
        return;
    case flowReturnFromCall:
        setErrorWithText(errInternal, vstring(), vstring("return record reached"));
        return;
    case flowElse:
    case flowEndif:
    case flowGoto:
    case flowGotoSub:
    case flowStop:
        // Running into an ELSE means the branch before it was taken, so its target lies past that
        // branch's alternative. A STOP goes to the line after the last, which ends the execution
        // loop.
        handler.currentLine = flow.target;
        return;
    case flowEndsub:
    case flowReturn:
        returnFromSubroutine(handler);
        return;
    case flowFor:
    case flowIf:
    case flowForString:
    case flowWhile:
        // An error in startBlock needs no check here, because testBlock returns at once while one
        // is pending.
        startBlock(handler);
        testBlock(handler);
        return;
    case flowNext:
        // The short way does the step and the test together. It returns false before it changes
        // anything, so the general path never adds the step twice.
        if (stepProgramScalarLoop(handler, flow))
            return;
        nextIteration(handler);
        testBlock(handler);
        return;
    case flowWend:
        testBlock(handler);
        return;
    default:
        handler.currentLine += 1;
        return;
    }
}

// What the status line and messages show of a line of an encrypted program.
constexpr const char *encryptedLineText = "Encrypted program line";

// Runs line n: a flow-of-control line, a command or a statement.
void runLine(ExecutionHandler &handler, int n)
{
    LineRecord *record = handler.lineAt(n);
    if (!record)
        return;
    if (record->flow) {
        runFlow(handler);
        // A failed flow line must not run again and again.
        if (handler.currentLine == n && errorPending())
            handler.currentLine = n + 1;
        return;
    }
    // Moved on before the line runs, so a line that fails is not repeated, and a command that sets
    // currentLine itself is not overruled afterwards.
    handler.currentLine = n + 1;
    const vstring &lineTextKept = lineText(handler, *record);
    // Classification normally happens on the first run only. A line marked reclassify goes through
    // it each time, because its substituted text can make it a different kind of line.
    if (!record->classified || record->reclassify) {
        classifyAndRewrite(handler, *record, lineTextKept);
        if (errorPending())
            return;
    }
    if (record->kind == lineCommand) {
        // Substitution works on a copy. The kept text must still hold the variable references for
        // the next time the line runs, when their values may differ.
        vstring text = lineTextKept;
        if (!(substituteBraces(handler, text) && substituteBare(handler, text)))
            return;
        // An encrypted program's text shows nowhere, not even in messages.
        const bool hidden = record->program && record->program->isEncrypted();
        if (isDisplayUpdateAllowed())
            showStatusMessage(hidden ? vstring(encryptedLineText) : text.trimmed(), true);
        if (hidden)
            setErrorContext(vstring(encryptedLineText));
        // A RUN here may replace the handler's lines: the record is not used after it.
        executeCommandText(vstring(linePrefixText(record->prefix)) + text.trimmed());
        if (hidden)
            setErrorContext(vstring());
        return;
    }
    if (record->kind == lineStatement)
        runStatement(handler, *record, lineTextKept);
}

} // namespace

bool prepareProgram(ExecutionHandler &handler, const ProgramText &program)
{
    if (errorPending())
        return false;
    for (const ProgramText *prepared : handler.includedPrograms)
        if (prepared == &program) {
            setErrorWithText(errIncludedTwice, program.programName(), vstring());
            return false;
        }
    // Entered before the text is read, so a program that includes itself, directly or through
    // another, is refused as included twice.
    handler.includedPrograms.push_back(&program);
    Preparation prep{handler, program};
    StatementReader reader(program.text());
    ReadStatement statement;
    while (!errorPending() && reader.nextStatement(statement)) {
        prepareStatement(prep, statement);
        // The statement's text becomes the error's context here, because only this loop still
        // knows which statement failed.
        if (errorPending())
            setErrorContext(statementText(handler, program, statement));
    }
    if (!errorPending() && prep.inRoutine)
        setErrorWithText(errUnendedBlock, handler.routineName(), vstring());
    // On failure currentRoutine is left as it is, so it can still name the routine the error came
    // from.
    if (!errorPending())
        handler.currentRoutine = 0;
    return !errorPending();
}

bool validateFlow(ExecutionHandler &handler)
{
    const int count = handler.lineCount();
    for (int n = 1; n <= count && !errorPending(); ++n) {
        LineRecord &record = handler.lines[static_cast<std::size_t>(n - 1)];
        if (!record.flow)
            continue;
        FlowRecord &flow = *record.flow;
        // One past the last line: in a program of 10 records the target is 11, which fails the
        // loop condition of ExecuteLines. It can be set only now, when the final count is known.
        if (flow.type == flowStop || flow.type == flowGoto)
            flow.target = count + 1;
        // Indexing with the 1-based n gives the record after this one, the SUBROUTINE header. Its
        // target is the line after the ENDSUB, which lets normal execution jump over the whole
        // body.
        if (flow.type == flowGotoSub && n < count &&
            handler.lines[static_cast<std::size_t>(n)].flow)
            flow.target = handler.lines[static_cast<std::size_t>(n)].flow->target;
        // An ELSE was linked to its IF but never to an ENDIF. The message quotes the IF line,
        // found through headerLine.
        if ((flow.type == flowElse || flow.type == flowEndif) && !flow.closed) {
            vstring detail("at \"");
            if (const LineRecord *header = handler.lineAt(flow.headerLine))
                detail.append(lineText(handler, *header).upperCased());
            detail.appendChar('"');
            setErrorWithText(errUnterminatedStatement, vstring(flowTypeName(flow.type)), detail);
        }
    }
    return !errorPending();
}

void ExecuteLines(ExecutionHandler &handler)
{
    if (errorPending())
        return;
    handler.currentLine = 1;
    handler.currentRoutine = 0;
    const bool running = programState().programRunning;
    bool pending = errorPending(); // asked again only after a line that failed
    while (!pending && ErrorLog::stopCode() == 0 && !isProgramExitRequested() &&
           handler.currentLine <= handler.lineCount()) {
        const int n = handler.currentLine;
        runLine(handler, n);
        if (errorPending()) {
            if (running)
                setErrorContext(lineDisplayText(handler, n - 1));
            showCommandError();
            // Asked again because showing an error may clear it. If it did, the run goes on with
            // the next line until the stop code is set.
            pending = errorPending();
        }
        // Passing the last line ends the loop through its ordinary condition as well.
        if (ErrorLog::stopCode() != 0)
            handler.currentLine = handler.lineCount() + 1;
    }
    ErrorLog::reset();
    // Marks the run as over; no line has this number, so lineAt would refuse it.
    handler.currentLine = std::numeric_limits<int>::max();
}

bool runProgram(const ProgramText &program, const vstring &arguments, int maximumErrors)
{
    if (errorPending()) {
        showCommandError();
        return false;
    }
    ProgramState &state = programState();
    // A full copy, because a program can be started while another is running, and the outer one
    // must find its state unchanged.
    const ProgramState outer = state;
    const int outerMaximum = ErrorLog::maximum();
    const unsigned shownBefore = shownCommandErrorCount();
    // At least one error is allowed for, so a maximum of 0 or less counts as 1.
    ErrorLog::setMaximum(maximumErrors < 1 ? 1 : maximumErrors);
    ErrorLog::reset();
    {
        // The handler lives in a block of its own, so its calls, local objects and variables are
        // gone before the outer error limit and program state come back.
        ExecutionHandler handler(ExecutionHandler::Form::program);
        handler.program = &program;
        state.programRunning = true;
        setErrorContext(vstring());
        // The arguments are set before preparation, so they are in place when the first line is
        // read.
        setProgramArguments(handler, arguments);
        if (prepareProgram(handler, program) && validateFlow(handler))
            ExecuteLines(handler);
        state.programRunning = outer.programRunning;
        showCommandError();
        // Done while the handler still exists, since its list names the programs to release.
        releaseIncludedPrograms(handler);
    }
    ErrorLog::reset();
    ErrorLog::setMaximum(outerMaximum);
    setErrorContext(vstring());
    state = outer;
    // Success means that no error was shown since the start. An error that was shown and then
    // passed over still makes the result false.
    return shownCommandErrorCount() == shownBefore;
}

// Substitutes the program variables and evaluates the text as one number, afresh on each call. It
// returns NA on failure as well as for an NA result, so callers that must tell them apart check
// errorPending afterwards.
double evaluateFlowExpression(ExecutionHandler &handler, const vstring &text)
{
    if (errorPending())
        return naValue;
    vstring substituted = text;
    if (!(substituteBraces(handler, substituted) && substituteBare(handler, substituted)))
        return naValue;
    substituted.trim();
    // Catches a condition or bound with no text, such as "IF THEN", where conditionText leaves
    // nothing once THEN is cut off.
    if (substituted.isEmpty()) {
        setErrorWithText(errSyntax, vstring(), vstring());
        return naValue;
    }
    return seriesExpressionHook().evaluateScalarExpression(substituted);
}

} // namespace zolvin
