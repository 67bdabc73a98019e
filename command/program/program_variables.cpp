// program_variables.cpp: name kinds, variable lookup in scope and text substitution.
#include "command/program/program_variables.h"

#include "core/objects/nobject.h"
#include "core/objects/type_codes.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "core/text/string_tools.h"
#include "core/text/text_case.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace zolvin {

namespace {

// Works out what kind of thing a name in a program line stands for and replaces variable
// references in the line by their values. Lookup goes through the handler's symbol tables, those
// of the active call first, and the same scope decides where a new symbol is stored. Substitution
// sweeps the text once for each table in scope, in the braced form or the bare form, and only then
// deals with references no table knew. Classifying a name that contains references runs both forms
// on a copy, braces first, and looks up the result. Failures are left in the shared error state,
// so the entry points that substitute do nothing while an error is pending.
constexpr int maxVariableNameLength = 24;
// A substitution that keeps re-inserting references gives up after this many
// replacements in one table: the text then holds a reference cycle.
constexpr int maxSubstitutionPasses = 1000;

// The tables a name is looked up in, in search order.
std::vector<SymbolTable *> tablesInScope(ExecutionHandler &handler)
{
    std::vector<SymbolTable *> tables;
    if (handler.activeCall) {
        tables.push_back(&handler.activeCall->argumentVariables);
        // A call with its own locals sees its arguments and locals only; this early return is what
        // hides the globals. A call without locals falls through and searches its arguments, then
        // the globals.
        if (handler.activeCall->localVariables) {
            tables.push_back(handler.activeCall->localVariables.get());
            return tables;
        }
    }
    tables.push_back(&handler.globals);
    return tables;
}

// The table new symbols go to: the active call's locals, else the globals.
SymbolTable &tableForNewSymbols(ExecutionHandler &handler)
{
    // New symbols are not put among the call's arguments: without a locals table they go to the
    // globals, even during a call.
    if (handler.activeCall && handler.activeCall->localVariables)
        return *handler.activeCall->localVariables;
    return handler.globals;
}

// A program scalar as substitution writes it: NA, the digits of an integer
// in the 32-bit range, or the given format.
vstring scalarText(double value, const char *format)
{
    if (isNA(value))
        return vstring("NA");
    // The range test comes before the cast because converting a double outside int's range is
    // undefined. It also stops infinity, which equals its own floor. So 3.0 gives "3", while
    // 3000000000 goes to the format.
    if (value == std::floor(value) && value >= INT32_MIN && value <= INT32_MAX)
        return formatInt(static_cast<int>(value));
    return formatNumberWith(value, format);
}

void setUnmatchedBracesError(const vstring &text)
{
    setErrorWithText(errUnmatchedBraces, vstring(), text);
}

bool isBareReferenceEnd(char c)
{
    // The '\0' stops the scan at the end of the text. '!' and '%' are in the list so that "%a%b"
    // reads as two references; '}' is not, so a bare scan of "{%a}" would take "%a}" as the name.
    return c == '\0' || c == '\t' || c == '\n' || c == ' ' ||
           std::string_view("!%()*+,-/<=>^").find(c) != std::string_view::npos;
}

// Replaces every occurrence of the reference by the value, unless the text
// would grow beyond the longest line a handler runs: then error 231 naming
// the variable, and the text stays as it was.
bool replaceWithinLimit(vstring &text, const vstring &reference, const vstring &value,
                        const vstring &variable)
{
    const std::string_view in = text.view();
    const std::string_view pattern = reference.view();
    // Counted without overlaps, so the subtraction below cannot drop under zero. An empty pattern
    // counts as no occurrence; searching for it would never advance.
    std::size_t occurrences = 0;
    for (std::size_t pos = in.find(pattern); !pattern.empty() && pos != std::string_view::npos;
         pos = in.find(pattern, pos + pattern.size()))
        ++occurrences;
    // The length is worked out before anything is changed. For "{%a}+{%a}" and the value "xy" it
    // is 9 - 2 * 4 + 2 * 2 = 5.
    const std::size_t grown = in.size() - occurrences * pattern.size() +
                              occurrences * static_cast<std::size_t>(value.length());
    if (grown > static_cast<std::size_t>(maxLineLength)) {
        setErrorWithText(errSubstitutionTooLong, variable, formatInt(maxLineLength));
        return false;
    }
    text.replace(reference, value);
    return true;
}

// One table's brace form: each {%name} or {!name} this table knows is
// replaced everywhere by its value.
bool replaceBracesFromTable(const SymbolTable &table, vstring &text)
{
    // Number of the brace pair being examined: the k-th '{' is matched with the k-th '}'. It moves
    // on only past references left in place, so an inserted value is examined again and may itself
    // hold references.
    int k = 1;
    int passes = 0;
    for (;;) {
        const int open = text.findNthChar('{', k);
        if (open == 0)
            return true;
        const int close = text.findNthChar('}', k);
        if (close == 0 || close < open) {
            setUnmatchedBracesError(text);
            return false;
        }
        // Positions from the find calls count from 1. In "x{%a}y" open is 2 and close is 5, so the
        // name is the 2 characters from position 3, "%a".
        const vstring inner = symbolKey(text.mid(open + 1, close - open - 1).view());
        const Symbol *symbol = table.find(inner.view());
        vstring value;
        bool found = false;
        if (inner[0] == '%') {
            found = symbol && symbol->stringValue();
            if (found)
                value = *symbol->stringValue();
        } else if (inner[0] == '!') {
            found = symbol && symbol->hasScalar();
            if (found)
                value = scalarText(symbol->scalarValue(), "%.10g");
        } else {
            setErrorWithText(errNotAVariableName, inner, vstring());
            return false;
        }
        // Not an error yet: a later table may know the name, and what is still there after the
        // last one is handled by replaceLeftoverBraces.
        if (!found) {
            ++k;
            continue;
        }
        const vstring reference = text.mid(open, close - open + 1);
        if (value == reference) {
            ++k; // the value is its own reference: leave it and go on after it
            continue;
        }
        // Catches cycles longer than a self-reference, such as {%a} giving {%b} and {%b} giving
        // {%a}. The 1001st replacement fails, with the same error as unmatched braces.
        if (++passes > maxSubstitutionPasses) {
            setUnmatchedBracesError(text);
            return false;
        }
        if (!replaceWithinLimit(text, reference, value, inner))
            return false;
    }
}

// Braces that no table resolved: {%name} disappears, the rest are errors.
bool replaceLeftoverBraces(vstring &text)
{
    // Each round either removes a {%name} or returns, so looking at the first pair is enough.
    for (;;) {
        const int open = text.findChar('{');
        if (open == 0)
            return true;
        const int close = text.findChar('}');
        if (close == 0 || close < open) {
            setUnmatchedBracesError(text);
            return false;
        }
        // Indexing counts from 0 while open counts from 1, so this is the character just after the
        // brace.
        const char sigil = text[open];
        if (sigil == '%') {
            text.replace(text.mid(open, close - open + 1), vstring());
            continue;
        }
        const vstring inner = symbolKey(text.mid(open + 1, close - open - 1).view());
        setErrorWithText(sigil == '!' ? errNotDefined : errNotAVariableName, inner, vstring());
        return false;
    }
}

// One table's bare form: each %name or !name reference this table knows is
// replaced everywhere by its value.
bool replaceBareFromTable(const SymbolTable &table, vstring &text)
{
    // The two sigils are counted separately because a skipped '!' must not move the search for
    // '%'. As in the brace form, a replacement leaves the counts alone and the new text is scanned
    // again.
    int scalarCount = 1; // which '!' is examined next
    int stringCount = 1; // which '%' is examined next
    int passes = 0;
    for (;;) {
        const int bang = text.findNthChar('!', scalarCount);
        const int percent = text.findNthChar('%', stringCount);
        if (bang == 0 && percent == 0)
            return true;
        const int start = bang == 0 ? percent : percent == 0 ? bang : std::min(bang, percent);
        const char sigil = text[start - 1];
        // As an index from 0, end points at the character after the sigil, so the sigil does not
        // end its own reference. In "x+%ab" start is 3, end stops at 5, and the reference is
        // "%ab".
        int end = start; // 1-based position of the reference's last character
        while (!isBareReferenceEnd(text[end]))
            ++end;
        vstring reference = text.mid(start, end - start + 1);
        const Symbol *symbol = table.find(reference.upperCased().view());
        if (!symbol) {
            // When the whole run is unknown, the sigil and one character are tried: with only %1
            // in the table, "%1abc" becomes the value of %1 followed by "abc".
            reference = reference.left(2);
            symbol = table.find(reference.upperCased().view());
        }
        vstring value;
        bool found = false;
        if (sigil == '!' && symbol && symbol->hasScalar()) {
            // Bare references carry up to 12 significant digits, braced ones 10, so one third is
            // written differently by the two forms.
            value = scalarText(symbol->scalarValue(), "%.12G");
            found = true;
        } else if (sigil == '%' && symbol && symbol->stringValue()) {
            value = *symbol->stringValue();
            found = true;
        }
        if (!found || value == reference) {
            (sigil == '!' ? scalarCount : stringCount) += 1;
            continue;
        }
        if (++passes > maxSubstitutionPasses) {
            setUnmatchedBracesError(text);
            return false;
        }
        if (!replaceWithinLimit(text, reference, value, reference.upperCased()))
            return false;
    }
}

// Removes every '%' that is followed by a run of A-Z and 0-9, with the run.
void dropUnresolvedStringRefs(vstring &text)
{
    // Only capitals and digits count as a name here: "%AB+1" becomes "+1", while "%ab" and the '%'
    // in "5%" stay.
    const std::string_view in = text.view();
    if (in.find('%') == std::string_view::npos)
        return; // nothing to drop: the text stays as it is
    std::string out;
    out.reserve(in.size());
    for (std::size_t pos = 0; pos < in.size();) {
        std::size_t run = pos + 1;
        if (in[pos] == '%')
            while (run < in.size() && ((in[run] >= 'A' && in[run] <= 'Z') || isAsciiDigit(in[run])))
                ++run;
        if (in[pos] == '%' && run > pos + 1) {
            pos = run;
            continue;
        }
        out.push_back(in[pos++]);
    }
    // Assigned only after the loop, because in is a view of the text being replaced.
    text = vstring(std::string_view(out));
}

} // namespace

bool isValidVariableName(std::string_view name, int sigil, bool quiet)
{
    // The limit of 24 includes the sigil. With sigilAny this length test is the only one made.
    bool valid = !name.empty() && name.size() <= static_cast<std::size_t>(maxVariableNameLength);
    if (valid && sigil != sigilAny) {
        const char expected = sigil == sigilScalar ? '!' : '%';
        // Variable names are upper-cased before use, so case does not count.
        const vstring probe = vstring(asciiUpperCopy("X" + std::string(name.substr(1))));
        // The sigil is swapped for an X so the rest can be checked by the object name rules, which
        // lets a name such as "%0" start with a digit: it is tested as "X0".
        valid = name[0] == expected && checkObjectName(probe, false) == 0;
    }
    if (!valid && !quiet)
        setErrorWithText(errIllegalName, name.empty() ? vstring("An empty string") : vstring(name),
                         vstring());
    return valid;
}

// The first table that has the name wins, so an argument hides a local or global of the same name.
Symbol *findSymbol(ExecutionHandler &handler, std::string_view name)
{
    for (SymbolTable *table : tablesInScope(handler))
        if (Symbol *symbol = table->find(name))
            return symbol;
    return nullptr;
}

// Finds the symbol or adds one with the kind nameKind gives. A symbol already there keeps its kind
// unless that was kindNewName, since the object may have been created since. A new symbol is added
// even when the kind came back unknown with an error pending.
Symbol *symbolFor(ExecutionHandler &handler, std::string_view name, int kind)
{
    Symbol *symbol = findSymbol(handler, name);
    int resolved = kindUnknown;
    const int found = nameKind(handler, name, kind, symbol, resolved);
    if (!symbol)
        symbol = tableForNewSymbols(handler).add(name, found);
    else if (symbol->kind == kindNewName)
        symbol->kind = found;
    // Remembered so that nameKind can skip the substitution the next time this name is met.
    if (found == kindSubstitutedName)
        symbol->resolvedKind = resolved;
    return symbol;
}

// A kind given by the caller is returned unchecked, even with an error pending. Otherwise a plain
// name goes to nameType, a lone leading sigil makes a program variable, and a '!' or '%' further
// in makes a substituted name, whose present meaning is put in resolved. In the other cases
// resolved is not touched.
int nameKind(ExecutionHandler &handler, std::string_view name, int kind, const Symbol *symbol,
             int &resolved)
{
    if (kind != kindUnknown)
        return kind;
    if (errorPending())
        return kindUnknown;
    const bool sigilFirst = !name.empty() && (name[0] == '!' || name[0] == '%');
    const bool marksAfter =
        name.size() > 1 && name.find_first_of("!%", 1) != std::string_view::npos;
    if (!marksAfter && !sigilFirst)
        return nameType(handler, name);
    if (!marksAfter) {
        const bool scalar = name[0] == '!';
        if (!isValidVariableName(vstring(name).upperCased().view(), scalar ? sigilScalar : sigilString,
                                 false))
            return kindUnknown;
        return scalar ? kindProgramScalar : kindString;
    }
    // A remembered new name is not relied on: the object may exist by now, so it is worked out
    // again.
    if (symbol && symbol->resolvedKind != kindUnknown && symbol->resolvedKind != kindNewName) {
        resolved = symbol->resolvedKind;
        return kindSubstitutedName;
    }
    vstring built(name);
    // Braces must go first, since the bare scan does not stop at '}'. With %i holding "1", "x%i"
    // becomes "x1" and is looked up as "X1".
    if (substituteBraces(handler, built) && substituteBare(handler, built)) {
        resolved = nameType(handler, built.upperCased().view());
        return kindSubstitutedName;
    }
    // A name that cannot be built yet counts as new rather than as a failure. No error was pending
    // on entry, so this drops only the one the substitution raised.
    clearError();
    resolved = kindNewName;
    return kindSubstitutedName;
}

// The order decides: an existing workfile object wins over a number, and a number over a new name.
// Only text that is none of these raises an error.
int nameType(ExecutionHandler &handler, std::string_view name)
{
    const vstring key = symbolKey(name);
    NamedObjectInfo info;
    if (findWorkfileObject(key, info))
        return objectKind(info);
    if (isNumberText(name))
        return kindNumber;
    if (checkObjectName(key, false) == 0)
        return kindNewName;
    setErrorWithText(handler.scannerNameFlag ? errIllegalName : errUnrecognizedName,
                     key.isEmpty() ? vstring("An empty string") : key, vstring());
    return kindUnknown;
}

// A vector object splits into two kinds by its orientation. A string object shares kindString with
// % variables, but a scalar object is kindScalar while a ! variable is kindProgramScalar.
int objectKind(const NamedObjectInfo &info)
{
    switch (info.typeCode) {
    case typeCoef:
        return kindCoefficientVector;
    case typeVector:
        return info.isRowVector ? kindRowVector : kindColumnVector;
    case typeEquation:
        return kindEquation;
    case typeGraph:
        return kindGraph;
    case typeGroup:
        return kindGroup;
    case typeMatrix:
        return kindMatrix;
    case typeModel:
        return kindModel;
    case typePool:
        return kindPool;
    case typeProgram:
        return kindProgram;
    case typeScalar:
        return kindScalar;
    case typeSeries:
        return kindSeries;
    case typeSample:
        return kindSample;
    case typeString:
        return kindString;
    case typeSym:
        return kindSymmetricMatrix;
    case typeSystem:
        return kindSystem;
    case typeTable:
        return kindTable;
    case typeText:
        return kindText;
    case typeVar:
        return kindVar;
    default:
        return kindOtherObject;
    }
}

// Each table gets one sweep, so a value inserted from a later table is not looked up in an earlier
// one. On failure the text may already hold some replacements.
bool substituteBraces(ExecutionHandler &handler, vstring &text)
{
    if (errorPending())
        return false;
    for (SymbolTable *table : tablesInScope(handler))
        if (!replaceBracesFromTable(*table, text))
            return false;
    return replaceLeftoverBraces(text);
}

// Unknown references differ by sigil: a !name stays in the text, while a %NAME in capitals is
// dropped. Trimming comes last, as dropping one may leave blanks at the ends.
bool substituteBare(ExecutionHandler &handler, vstring &text)
{
    if (errorPending())
        return false;
    for (SymbolTable *table : tablesInScope(handler))
        if (!replaceBareFromTable(*table, text))
            return false;
    dropUnresolvedStringRefs(text);
    text.trim();
    return true;
}

// Overwrites the variable wherever the scope finds it, an argument included; only an unknown name
// creates a new symbol.
void assignStringVariable(ExecutionHandler &handler, std::string_view name, const vstring &value)
{
    Symbol *symbol = findSymbol(handler, name);
    if (!symbol)
        symbol = tableForNewSymbols(handler).add(name, kindString);
    symbol->setString(value);
}

// Numbering starts at 0: "a b" sets %0 to "a" and %1 to "b". Higher-numbered variables already set
// are not cleared.
void setProgramArguments(ExecutionHandler &handler, const vstring &argumentText)
{
    command words(argumentText);
    for (int index = 0; !errorPending(); ++index) {
        const vstring word = words.nextToken(' ');
        if (word.isEmpty())
            return;
        std::string name = "%" + std::to_string(index);
        assignStringVariable(handler, name, word);
    }
}

} // namespace zolvin
