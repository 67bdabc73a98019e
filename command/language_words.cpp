// language_words.cpp: the statement language's keyword tables.
#include "command/language_words.h"

#include "core/text/function_codes.h"

#include <array>
#include <iterator>

namespace zolvin {

namespace {

// The words of a statement that are no function: CALL, the type words, the
// flow of control.
constexpr KeywordEntry statementWords[] = {
    {"CALL", tokenCall, tokenCall},
    {"COEF", tokenTypeWord, 1401},
    {"COEFFICIENT", tokenTypeWord, 1401},
    {"ELSE", tokenBlockEnd, 1201},
    {"ENDIF", tokenBlockEnd, 1202},
    {"FOR", tokenFor, tokenFor},
    {"IF", tokenIf, tokenIf},
    {"MATRIX", tokenTypeWord, 1406},
    {"NEXT", tokenBlockEnd, 1206},
    {"ROWVECTOR", tokenTypeWord, 1413},
    {"SCALAR", tokenTypeWord, 1414},
    {"SYM", tokenTypeWord, 1418},
    {"SYMMETRICMATRIX", tokenTypeWord, 1418},
    {"TABLE", tokenTypeWord, 1420},
    {"VECTOR", tokenTypeWord, 1402},
    {"WHILE", tokenWhile, tokenWhile},
};

// The operator words recognised inside a statement.
constexpr KeywordEntry operatorWords[] = {
    {"AND", tokenAnd, tokenAnd},    {"NOT", tokenNot, tokenNot},    {"OR", tokenOr, tokenOr},
    {"STEP", tokenStep, tokenStep}, {"THEN", tokenThen, tokenThen}, {"TO", tokenTo, tokenTo},
};

// Whether a function written so belongs to the words that open a statement
// (true) or to the words inside one (false); a node has no word.
constexpr bool opensStatement(FunctionSyntax syntax)
{
    return syntax == FunctionSyntax::statement;
}

// The token a function word carries.
constexpr int tokenOf(FunctionSyntax syntax)
{
    switch (syntax) {
    case FunctionSyntax::statement:
        return tokenGenerator;
    case FunctionSyntax::call:
        return tokenFunction;
    case FunctionSyntax::bare:
        return tokenFunction0;
    case FunctionSyntax::node:
        return 0;
    }
    return 0;
}

// The number of function words that open a statement (or stand inside one).
constexpr std::size_t countFunctionWords(bool statement)
{
    std::size_t count = 0;
    for (const FunctionCodeEntry &entry : functionCodeTable) {
        if (entry.syntax == FunctionSyntax::node || opensStatement(entry.syntax) != statement)
            continue;
        for (const char *word : entry.keywords)
            count += word ? 1 : 0;
    }
    return count;
}

// A keyword table: the fixed words, then every function word of the kind,
// then the terminator.
template <std::size_t fixedCount, bool statement>
constexpr auto makeWordTable(const KeywordEntry (&fixed)[fixedCount])
{
    std::array<KeywordEntry, fixedCount + countFunctionWords(statement) + 1> table{};
    std::size_t next = 0;
    for (const KeywordEntry &word : fixed)
        table[next++] = word;
    for (const FunctionCodeEntry &entry : functionCodeTable) {
        if (entry.syntax == FunctionSyntax::node || opensStatement(entry.syntax) != statement)
            continue;
        for (const char *word : entry.keywords)
            if (word)
                table[next++] = KeywordEntry{word, tokenOf(entry.syntax), entry.code};
    }
    table[next] = KeywordEntry{nullptr, 0, 0};
    return table;
}

constexpr auto languageWordTable = makeWordTable<std::size(statementWords), true>(statementWords);
constexpr auto functionWordTable = makeWordTable<std::size(operatorWords), false>(operatorWords);

} // namespace

const KeywordEntry *const languageWords = languageWordTable.data();
const KeywordEntry *const functionWords = functionWordTable.data();

const KeywordEntry equationMemberWords[] = {
    {"@AIC", tokenScalarMember, tokenScalarMember},
    {"@DW", tokenScalarMember, tokenScalarMember},
    {"@F", tokenScalarMember, tokenScalarMember},
    {"@JSTAT", tokenScalarMember, tokenScalarMember},
    {"@LOGL", tokenScalarMember, tokenScalarMember},
    {"@MEANDEP", tokenScalarMember, tokenScalarMember},
    {"@NCOEF", tokenScalarMember, tokenScalarMember},
    {"@R2", tokenScalarMember, tokenScalarMember},
    {"@RBAR2", tokenScalarMember, tokenScalarMember},
    {"@REGOBS", tokenScalarMember, tokenScalarMember},
    {"@SC", tokenScalarMember, tokenScalarMember},
    {"@SCHWARZ", tokenScalarMember, tokenScalarMember},
    {"@SDDEP", tokenScalarMember, tokenScalarMember},
    {"@SE", tokenScalarMember, tokenScalarMember},
    {"@SSR", tokenScalarMember, tokenScalarMember},
    {"@COEFCOVA", tokenMatrixMember, tokenMatrixMember},
    {"@COEFS", tokenMatrixMember, tokenMatrixMember},
    {"@COV", tokenMatrixMember, tokenMatrixMember},
    {"@COVARIANCE", tokenMatrixMember, tokenMatrixMember},
    {"@STDERRS", tokenMatrixMember, memberCodeStandardErrors},
    {"@TSTAT", tokenMatrixMember, memberCodeTStatistics},
    {"@TSTATS", tokenMatrixMember, memberCodeTStatistics},
    {nullptr, 0, 0},
};

int keywordTableSize(const KeywordEntry *table)
{
    int count = 0;
    while (table && table[count].name)
        ++count;
    return count;
}

} // namespace zolvin
