// compile_line.cpp: compiling a statement line and running its tree.
#include "command/statement/compile_line.h"

#include "command/language_words.h"
#include "command/name_lookup.h"
#include "command/statement/evaluate_node.h"
#include "command/statement/my_scan.h"
#include "command/statement/node.h"
#include "command/statement/scalar_statement.h"
#include "command/statement/statement_parser.h"
#include "command/program/symbol_table.h"
#include "core/objects/keyword.h"
#include "core/text/command.h"
#include "core/text/error_state.h"

#include <memory>

namespace zolvin {

namespace {

// The first word of a line, upper case and trimmed.
vstring leadingName(const vstring &text)
{
    command scan(text.trimmed());
    char terminator = 0;
    int hasGroup = 0;
    return symbolKey(scan.takeLeadingName(terminator, hasGroup).view());
}

// A syntax error at a line's start that names nothing known: the line is taken
// for an unknown command or an assignment to an unknown name.
void renameSyntaxError(const vstring &text)
{
    const vstring subject = errorSubject();
    const vstring detail = errorDetail();
    clearError();
    const vstring name = leadingName(text);
    NamedObjectInfo info;
    if (name.isEmpty() || lookupKeyword(languageWords, name.view()) != 0 ||
        findWorkfileObject(name, info)) {
        forceError(errSyntax, subject, detail);
        return;
    }
    setErrorWithText(errNotDefinedOrIllegal, name, vstring());
}

// Whether a statement line keeps its compiled form between runs.
bool keepsCompiledLines = true;

} // namespace

bool CompileLine(ExecutionHandler &handler, LineRecord &record, const vstring &text)
{
    releaseTree(record.tree);
    record.plan.reset();
    if (errorPending() || record.kind == lineNothing)
        return false;
    if (record.kind == lineSubroutineHeader) {
        setErrorWithText(errNotAvailable, vstring("Subroutine parameter lists"), vstring());
        return false;
    }
    if (!handler.scanner)
        handler.scanner = std::make_unique<MyScan>(handler);
    MyScan &scanner = *handler.scanner;
    if (!scanner.setText(text))
        return false;
    scanner.reset();
    record.tree = parseStatement(scanner);
    record.members = scanner.classifiedMembers();
    record.compileEveryRun = scanner.memberOfSubstitutedName();
    if (errorCode() == errSyntax)
        renameSyntaxError(text);
    if (record.tree && keepsCompiledLines) {
        ScalarPlan plan = makeScalarPlan(*record.tree);
        if (!plan.steps.empty())
            record.plan = std::make_unique<ScalarPlan>(std::move(plan));
    }
    return record.tree != nullptr;
}

void runStatementLine(ExecutionHandler &handler, LineRecord &record, const vstring &text)
{
    // A kept tree is used again only while the member words it was scanned
    // with still get the same tokens from the objects they follow.
    const bool compile = !record.tree || !keepsCompiledLines || record.compileEveryRun ||
                         !memberClassificationsHold(record.members);
    if (compile && !CompileLine(handler, record, text))
        return;
    if (record.plan && runScalarPlan(*record.plan))
        return;
    if (record.tree->isPlainName()) {
        const Symbol *symbol = record.tree->symbol;
        setErrorWithText(errNotDefinedOrIllegal, symbol ? symbol->name : vstring(), vstring());
        return;
    }
    ObjectRef result = EvaluateNode(handler, *record.tree);
    if (result.owned)
        result.release();
}

void keepCompiledLines(bool keep)
{
    keepsCompiledLines = keep;
}

bool compiledLinesKept()
{
    return keepsCompiledLines;
}

} // namespace zolvin
