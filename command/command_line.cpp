// command_line.cpp: line joining, classification, rewriting and line texts.
#include "command/command_line.h"

#include "command/command_interpreter.h"
#include "command/language_words.h"
#include "command/name_lookup.h"
#include "command/program/program_variables.h"
#include "command/statement/compile_line.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/objects/keyword.h"
#include "core/objects/nobject.h"
#include "core/objects/type_codes.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/string_tools.h"

#include <string>
#include <utility>

namespace zolvin {

namespace {

// The words that only make sense inside a program.
constexpr std::string_view flowWords[] = {
    "CALL",    "ELSE", "ENDIF", "ENDSUB",     "FOR",   "GOTO", "IF",
    "INCLUDE", "NEXT", "STOP",  "SUBROUTINE", "WHILE", "WEND",
};

// The command window's held text and whether it is continuing.
// The held text is a growing string, added to and cut at its end only, so that
// joining n lines takes time in proportion to their total length.
struct Continuation {
    std::string pending;
    bool continuing = false;
};

Continuation &continuation()
{
    static Continuation state;
    return state;
}

bool isFlowWord(std::string_view name)
{
    for (std::string_view word : flowWords)
        if (name == word)
            return true;
    return false;
}

bool isCommandWord(std::string_view name)
{
    return lookupKeyword(commandWords(), name) == commandWordCode;
}

bool endsWithContinuationMark(std::string_view text)
{
    return text.size() >= 2 && text.substr(text.size() - 2) == " _";
}

// Drops the blanks at the end of the text.
void trimRightInPlace(std::string &text)
{
    while (!text.empty() && isBlankChar(text.back()))
        text.pop_back();
}

// The leading name of a line, upper case, with its terminator.
vstring leadingName(const vstring &text, char &terminator, int &hasGroup, command &scan)
{
    scan = text.trimmed();
    return scan.takeLeadingName(terminator, hasGroup).upperCased();
}

StatementRunner &statementRunner()
{
    static StatementRunner runner = runStatementLine;
    return runner;
}

// No runner was installed in place of runStatementLine: a program's statement
// lines call it directly.
bool defaultStatementRunner = true;

// A type word alone, or followed only by a size group, declares nothing by
// name: it runs as the NEW command.
bool isBareTypeDeclaration(command &scan)
{
    const vstring first = scan.nextToken(' ');
    const vstring second = scan.nextToken(' ');
    if (errorPending()) {
        clearError(); // a malformed group is the statement parser's to report
        return false;
    }
    return first.isEmpty() || (first.isParenthesizedGroup() && second.isEmpty());
}

// Classifies a line whose leading name ends at '=': an assignment to a series
// or to a group element is series generation.
void classifyAssignment(ExecutionHandler &handler, LineRecord &record, vstring name, int hasGroup)
{
    if (hasSubstitutionMarks(name.view(), true)) {
        if (!substituteBare(handler, name))
            return;
        name = name.upperCased().trimmed();
    }
    NamedObjectInfo info;
    const bool found = !name.isEmpty() && findWorkfileObject(name, info);
    const bool generates = found && ((info.typeCode == typeSeries && hasGroup == 0) ||
                                     (info.typeCode == typeGroup && hasGroup != 0));
    record.prefix = generates ? prefixGenr : prefixNone;
    record.kind = generates ? lineCommand : lineStatement;
    // A line that now generates a series runs as a command: a tree compiled
    // for it as a statement no longer applies.
    if (generates && record.reclassify)
        releaseTree(record.tree);
}

// The next physical line of a program text after offset, without its line
// end; moves offset past it. Empty at the end of the text.
vstring nextProgramLine(std::string_view text, std::size_t &offset)
{
    const std::size_t lineFeed = text.find('\n', offset);
    if (lineFeed == std::string_view::npos) {
        offset = text.size();
        return {};
    }
    const std::size_t start = lineFeed + 1;
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos)
        end = text.size();
    offset = end;
    return vstring(text.substr(start, end - start));
}

} // namespace

void RunCommandLine(const vstring &text)
{
    if (errorPending()) {
        showCommandError();
        return;
    }
    ExecutionHandler handler(ExecutionHandler::Form::commandLine);
    vstring typed = text;
    stripComment(typed);
    Continuation &state = continuation();
    if (!state.continuing)
        state.pending.clear();
    else
        state.pending += ' ';
    const bool startsEmpty = state.pending.empty();
    state.pending += typed.view();
    trimRightInPlace(state.pending);
    // Only a text that started here can have blanks in front.
    if (startsEmpty || isBlankChar(state.pending.front())) {
        std::size_t first = 0;
        while (first < state.pending.size() && isBlankChar(state.pending[first]))
            ++first;
        state.pending.erase(0, first);
    }
    if (endsWithContinuationMark(state.pending)) {
        state.continuing = true;
        state.pending.resize(state.pending.size() - 2);
        return;
    }
    const vstring line{std::string_view(state.pending)};
    state.pending.clear();
    state.continuing = false;
    clearStatusLine();
    ClassifyLine(handler, line);
}

bool isCommandLineContinuing()
{
    return continuation().continuing;
}

void clearCommandLineContinuation()
{
    continuation().pending.clear();
    continuation().continuing = false;
}

bool typedLineCarriesSecret(const vstring &text)
{
    const Continuation &state = continuation();
    return carriesSecret(text.view()) || (state.continuing && carriesSecret(state.pending));
}

void ClassifyLine(ExecutionHandler &handler, const vstring &text)
{
    handler.currentLineText = text;
    command scan;
    char terminator = 0;
    int hasGroup = 0;
    const vstring name = leadingName(text, terminator, hasGroup, scan);
    LineRecord record;
    record.kind = lineStatement;
    if (terminator != '.' && terminator != '=' && isCommandWord(name.view()))
        record.kind = lineCommand;
    else if (terminator != '.' && terminator != '=' && isFlowWord(name.view()))
        setErrorCode(errFlowFromCommandLine);
    if (!errorPending()) {
        handler.lines.push_back(std::move(record));
        runHandlerLines(handler);
    }
    showCommandError();
    ErrorLog::reset();
    handler.currentLineText.clear();
}

void classifyAndRewrite(ExecutionHandler &handler, LineRecord &record, const vstring &text)
{
    command scan;
    char terminator = 0;
    int hasGroup = 0;
    vstring name = leadingName(text, terminator, hasGroup, scan);
    if (record.classified) {
        // Classified before with other values substituted: start afresh, so a
        // name that no longer makes the line a command stops doing so.
        record.kind = lineStatement;
        record.prefix = prefixNone;
    }
    if (!substituteBraces(handler, name))
        return;
    name = name.upperCased().trimmed();
    vstring checked = name;
    if (!substituteBare(handler, checked))
        return;
    if (terminator == '.') {
        if (checkObjectName(checked, false) == 0 || checked.view().starts_with("::")) {
            record.prefix = prefixDo;
            record.kind = lineCommand;
        }
    } else if (terminator == '=') {
        classifyAssignment(handler, record, name, hasGroup);
    } else if (isCommandWord(name.view())) {
        record.kind = lineCommand;
    } else if (lookupKeyword(languageWords, name.view()) == tokenTypeWord) {
        if (isBareTypeDeclaration(scan)) {
            record.prefix = prefixNew;
            record.kind = lineCommand;
        } else {
            record.kind = lineStatement;
        }
    }
    record.classified = true;
}

void runHandlerLines(ExecutionHandler &handler)
{
    for (LineRecord &record : handler.lines) {
        if (errorPending())
            return;
        vstring text = lineText(handler, record);
        if (!record.classified || record.reclassify)
            classifyAndRewrite(handler, record, text);
        if (errorPending())
            return;
        if (record.kind == lineStatement) {
            statementRunner()(handler, record, text);
            continue;
        }
        if (record.kind != lineCommand)
            continue;
        if (programState().programRunning &&
            !(substituteBraces(handler, text) && substituteBare(handler, text)))
            return;
        executeCommandText(vstring(linePrefixText(record.prefix)) + text.trimmed());
    }
}

bool hasSubstitutionMarks(std::string_view text, bool strict)
{
    command scan{text};
    for (vstring symbol = scan.nextSymbol(); !symbol.isEmpty(); symbol = scan.nextSymbol()) {
        if (symbol.findChar('{') > 0)
            return true;
        const std::string_view rest = symbol.view().substr(1);
        if (strict && rest.find_first_of("!%") != std::string_view::npos)
            return true;
    }
    return false;
}

const vstring &lineText(ExecutionHandler &handler, const LineRecord &record)
{
    if (!record.program)
        return handler.currentLineText;
    // A program's text stays as it is while it runs: a line is read from it
    // once, and every later run of the line takes the text kept.
    if (record.hasText)
        return record.text;
    const std::string_view program = record.program->text();
    const std::size_t start = std::min(static_cast<std::size_t>(record.textStart), program.size());
    const std::size_t end =
        std::clamp(static_cast<std::size_t>(record.textEnd), start, program.size());
    vstring first(program.substr(start, end - start));
    stripComment(first);
    std::string text(first.view());
    trimRightInPlace(text);
    std::size_t offset = end;
    while (endsWithContinuationMark(text) && offset < program.size()) {
        vstring next = nextProgramLine(program, offset);
        stripComment(next);
        text.resize(text.size() - 2);
        text += ' ';
        text += next.trimmed().view();
        trimRightInPlace(text);
    }
    record.text = vstring(std::string_view(text));
    record.hasText = true;
    return record.text;
}

vstring lineDisplayText(ExecutionHandler &handler, int lineIndex)
{
    const GlobalErrorHolder saved;
    if (lineIndex < 0 || lineIndex >= static_cast<int>(handler.lines.size()))
        return {};
    const LineRecord &record = handler.lines[static_cast<std::size_t>(lineIndex)];
    if (record.program && record.program->isEncrypted())
        return vstring("Encrypted program line");
    const vstring text = lineText(handler, record);
    const int equals = text.findChar('=');
    const int paren = text.findChar('(');
    const int cut = equals == 0 ? paren : paren == 0 ? equals : std::min(equals, paren);
    vstring tail = text.mid(cut + 1);
    if (!(substituteBraces(handler, tail) && substituteBare(handler, tail)))
        clearError(); // the line is shown as far as its substitution got
    vstring shown = text.left(cut);
    shown.append(tail);
    return redactSecrets(shown).upperCased();
}

void runStatement(ExecutionHandler &handler, LineRecord &record, const vstring &text)
{
    if (defaultStatementRunner)
        runStatementLine(handler, record, text);
    else
        statementRunner()(handler, record, text);
}

void installStatementRunner(StatementRunner runner)
{
    defaultStatementRunner = !runner;
    statementRunner() = runner ? std::move(runner) : StatementRunner(runStatementLine);
}

} // namespace zolvin
