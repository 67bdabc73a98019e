// program_variables_test.cpp: tests of program variables, name kinds and substitution.
#include "command/program/program_variables.h"

#include "command/testing/fake_workfile.h"
#include "core/testing/text_testing.h"
#include "core/text/error_state.h"
#include "core/text/na.h"

#include <gtest/gtest.h>

#include <string>

namespace zolvin {

namespace {

class ProgramVariables : public ::testing::Test {
protected:
    void TearDown() override { clearError(); }

    void setString(const char *name, const char *value)
    {
        assignStringVariable(handler, name, vstring(value));
    }
    void setScalar(const char *name, double value)
    {
        symbolFor(handler, name, 0)->setScalar(value);
    }
    // Both substitution forms, as a program's command line gets them.
    std::string substituted(const char *text)
    {
        vstring line(text);
        EXPECT_TRUE(substituteBraces(handler, line) && substituteBare(handler, line)) << text;
        return line.toStdString();
    }

    ExecutionHandler handler{ExecutionHandler::Form::program};
};

TEST_F(ProgramVariables, SymbolTableHashesNamesLikeElf)
{
    // Values of the ELF (PJW) hash worked out with an independent script.
    EXPECT_EQ(SymbolTable::hashName("A"), 65u);
    EXPECT_EQ(SymbolTable::hashName("AB"), 1106u);                      // 65 * 16 + 66
    EXPECT_EQ(SymbolTable::hashName("%ARGUMENT_NUMBER_1"), 184596657u); // top bits folded
    EXPECT_EQ(handler.globals.bucketCount(), 257);
    EXPECT_EQ(ExecutionHandler(ExecutionHandler::Form::commandLine).globals.bucketCount(), 1);
}

TEST_F(ProgramVariables, TableFindsTrimmedUpperCaseNamesAndStartsValues)
{
    SymbolTable table(257);
    Symbol *scalar = table.add("!count", kindProgramScalar);
    Symbol *text = table.add("%Name", kindString);
    EXPECT_EQ(table.find("  !COUNT "), scalar);
    EXPECT_EQ(table.find("%name"), text);
    EXPECT_EQ(table.find("!COUN"), nullptr);
    EXPECT_EQ(scalar->scalarValue(), 0.0);
    ASSERT_NE(text->stringValue(), nullptr);
    EXPECT_TRUE(text->stringValue()->isEmpty());
    table.clear();
    EXPECT_EQ(table.find("!COUNT"), nullptr);
}

TEST_F(ProgramVariables, BorrowedValuesAreSharedAndSurviveTheSymbol)
{
    double callerValue = 4.0;
    {
        SymbolTable arguments(1);
        Symbol *argument = arguments.add("!X", kindProgramScalar);
        argument->borrowScalar(&callerValue);
        argument->setScalar(7.0);
    }
    EXPECT_EQ(callerValue, 7.0);
}

TEST_F(ProgramVariables, ForgettingAnObjectDropsItsBindings)
{
    auto *fakeObject = reinterpret_cast<object *>(0x1000);
    Symbol *bound = handler.globals.add("X", kindSeries);
    bound->boundObject = fakeObject;
    handler.globals.add("Y", kindSeries)->boundObject = reinterpret_cast<object *>(0x2000);
    handler.globals.forgetObject(fakeObject);
    EXPECT_EQ(bound->boundObject, nullptr);
    EXPECT_NE(handler.globals.find("Y")->boundObject, nullptr);
}

TEST_F(ProgramVariables, ValidVariableNames)
{
    struct Case {
        const char *name;
        int sigil;
        bool valid;
    };
    const Case cases[] = {
        {"!1ABC", sigilScalar, true},
        {"%0", sigilString, true},
        {"!A$_1", sigilScalar, true},
        {"!lower", sigilScalar, true},
        {"%X", sigilScalar, false},
        {"!A-B", sigilScalar, false},
        {"!ABCDEFGHIJKLMNOPQRSTUVWX", sigilScalar, false}, // 25 characters
        {"!ABCDEFGHIJKLMNOPQRSTUVW", sigilScalar, true},   // 24 characters
        {"anything goes", sigilAny, true},
        {"", sigilAny, false},
    };
    for (const Case &c : cases) {
        clearError();
        EXPECT_EQ(isValidVariableName(c.name, c.sigil, true), c.valid) << c.name;
        EXPECT_FALSE(errorPending()) << c.name;
    }
    EXPECT_FALSE(isValidVariableName("", sigilString, false));
    EXPECT_EQ(errorCode(), 17);
    EXPECT_EQ(errorSubject(), "An empty string");
}

TEST_F(ProgramVariables, BraceAndBareFormsReplaceStringsAnyCase)
{
    setString("%x", "abc");
    EXPECT_EQ(substituted("genr y = {%x}"), "genr y = abc");
    EXPECT_EQ(substituted("genr y = %x"), "genr y = abc");
    EXPECT_EQ(substituted("genr y = %X+{%X}"), "genr y = abc+abc");
}

TEST_F(ProgramVariables, ScalarsInBothForms)
{
    // NA, integers in the 32-bit range as digits, other values "%.10g" in
    // braces and "%.12G" bare.
    struct Case {
        double value;
        const char *brace;
        const char *bare;
    };
    const Case cases[] = {
        {3.0, "3", "3"},
        {2.5, "2.5", "2.5"},
        {1e15, "1e+15", "1E+15"},
        {-2147483648.0, "-2147483648", "-2147483648"},
        {2147483648.0, "2147483648", "2147483648"},
        {1.0 / 3.0, "0.3333333333", "0.333333333333"},
        {naValue, "NA", "NA"},
    };
    for (const Case &c : cases) {
        setScalar("!n", c.value);
        EXPECT_EQ(substituted("{!n}"), c.brace) << c.value;
        EXPECT_EQ(substituted("!n"), c.bare) << c.value;
    }
}

TEST_F(ProgramVariables, BareReferencesEndAtDelimitersOrFallBackToTwoCharacters)
{
    setString("%1", "x");
    setScalar("!a", 2);
    EXPECT_EQ(substituted("%1abc"), "xabc");
    EXPECT_EQ(substituted("!a-b"), "2-b");
    EXPECT_EQ(substituted("y=!a*%1"), "y=2*x");
    EXPECT_EQ(substituted("50%.5"), "50%.5"); // '%' before a non-name character stays
}

TEST_F(ProgramVariables, UnresolvedReferences)
{
    EXPECT_EQ(substituted("show {%nothere} x"), "show  x");
    // An upper-case reference to no variable is removed with its run of A-Z
    // and 0-9; a lower-case one stays.
    EXPECT_EQ(substituted("A%Q B"), "A B");
    EXPECT_EQ(substituted("A%QB"), "A");
    EXPECT_EQ(substituted("a%q"), "a%q");

    struct Case {
        const char *text;
        int code;
        const char *subject;
    };
    const Case failures[] = {
        {"{!nothere}", 6, "!NOTHERE"},
        {"{abc}", 166, "ABC"},
        {"{%x", 103, ""},
        {"a} {%x}", 103, ""},
    };
    for (const Case &c : failures) {
        clearError();
        vstring text(c.text);
        EXPECT_FALSE(substituteBraces(handler, text)) << c.text;
        EXPECT_EQ(errorCode(), c.code) << c.text;
        EXPECT_EQ(errorSubject(), c.subject) << c.text;
    }
    clearError();
    vstring open("{%x");
    EXPECT_FALSE(substituteBraces(handler, open));
    EXPECT_EQ(errorDetail(), "{%x");
}

TEST_F(ProgramVariables, SelfReferencesDoNotLoop)
{
    setString("%a", "%a");
    EXPECT_EQ(substituted("x %a y"), "x %a y");
    // The brace form leaves {%b} in place, and then drops it as a string
    // reference that no table resolved.
    setString("%b", "{%b}");
    EXPECT_EQ(substituted("x {%b} y"), "x  y");

    // A value that brings its reference back with more text around it would
    // grow without end: it stops with error 103.
    setString("%c", "c{%c}");
    vstring growing("{%c}");
    EXPECT_FALSE(substituteBraces(handler, growing));
    EXPECT_EQ(errorCode(), 103);
    clearError();
    setString("%d", "%e");
    setString("%e", "%d");
    vstring cycle("%d");
    EXPECT_FALSE(substituteBare(handler, cycle));
    EXPECT_EQ(errorCode(), 103);
}

// A value holding its own reference twice doubles the text on every pass: the
// text stops at the longest line with error 231 naming the variable, long
// before memory runs out, and keeps what it held before the last pass.
TEST_F(ProgramVariables, DoublingValuesStopAtTheLongestLine)
{
    const struct {
        const char *value;
        const char *text;
        bool braces;
    } cases[] = {{"%A%A", "x %a", false}, {"{%a}{%a}", "x {%a}", true}};
    for (const auto &c : cases) {
        setString("%a", c.value);
        vstring line(c.text);
        EXPECT_FALSE(c.braces ? substituteBraces(handler, line) : substituteBare(handler, line));
        EXPECT_EQ(errorCode(), errSubstitutionTooLong) << c.text;
        EXPECT_EQ(errorSubject(), "%A") << c.text;
        EXPECT_LE(line.length(), maxLineLength) << c.text;
        EXPECT_GT(line.length(), maxLineLength / 2) << c.text;
        clearError();
    }
}

TEST_F(ProgramVariables, IndirectBraceValuesAreExpandedAgain)
{
    setString("%inner", "done");
    setString("%outer", "{%inner}");
    EXPECT_EQ(substituted("{%outer}"), "done");
}

TEST_F(ProgramVariables, ProgramArgumentsBecomePercentNumbers)
{
    setProgramArguments(handler, vstring("a b(1, 2) \"c d\""));
    ASSERT_NE(findSymbol(handler, "%0"), nullptr);
    EXPECT_EQ(*findSymbol(handler, "%0")->stringValue(), "a");
    EXPECT_EQ(*findSymbol(handler, "%1")->stringValue(), "b(1, 2)");
    EXPECT_EQ(*findSymbol(handler, "%2")->stringValue(), "\"c d\"");
    EXPECT_EQ(findSymbol(handler, "%3"), nullptr);
}

TEST_F(ProgramVariables, ScopeSearchesArgumentsThenLocalsOrGlobals)
{
    assignStringVariable(handler, "%g", vstring("global"));
    CallScope call;
    call.argumentVariables.add("%p", kindString)->setString(vstring("argument"));
    handler.activeCall = &call;
    // An ordinary routine sees its arguments and the globals; new ones go global.
    EXPECT_EQ(substituted("{%p} {%g}"), "argument global");
    assignStringVariable(handler, "%new", vstring("n"));
    EXPECT_NE(handler.globals.find("%NEW"), nullptr);

    // A LOCAL routine sees its arguments and its own variables only.
    call.localVariables = std::make_unique<SymbolTable>(1);
    EXPECT_EQ(findSymbol(handler, "%g"), nullptr);
    assignStringVariable(handler, "%mine", vstring("m"));
    EXPECT_NE(call.localVariables->find("%MINE"), nullptr);
    EXPECT_EQ(handler.globals.find("%MINE"), nullptr);
    handler.activeCall = nullptr;
}

TEST_F(ProgramVariables, NameKinds)
{
    FakeWorkfile workfile;
    workfile.add("GDP", typeSeries);
    workfile.add("RV", typeVector, true);
    workfile.add("CV", typeVector);
    workfile.add("P1", typeProgram);
    workfile.add("DB1", typeDatabase);
    struct Case {
        const char *name;
        int kind;
    };
    const Case cases[] = {
        {"GDP", kindSeries}, {"RV", kindRowVector},    {"CV", kindColumnVector},
        {"P1", kindProgram}, {"DB1", kindOtherObject}, {"1.5E3", kindNumber},
        {"NA", kindNumber},  {"NEWNAME", kindNewName}, {"!X", kindProgramScalar},
        {"%S", kindString},
    };
    for (const Case &c : cases) {
        int resolved = 0;
        EXPECT_EQ(nameKind(handler, c.name, 0, nullptr, resolved), c.kind) << c.name;
        EXPECT_FALSE(errorPending()) << c.name;
    }
    int resolved = 0;
    EXPECT_EQ(nameKind(handler, "X", kindMatrix, nullptr, resolved), kindMatrix);

    // A name that is not legal: error 201, or 17 under the scanner's name flag.
    EXPECT_EQ(nameType(handler, "1ABC"), 0);
    EXPECT_EQ(errorCode(), 201);
    clearError();
    handler.scannerNameFlag = true;
    EXPECT_EQ(nameType(handler, "LOG"), 0);
    EXPECT_EQ(errorCode(), 17);
}

TEST_F(ProgramVariables, SubstitutedNamesResolveThroughTheirValue)
{
    FakeWorkfile workfile;
    workfile.add("GDP", typeSeries);
    setString("%s", "gdp");
    int resolved = 0;
    EXPECT_EQ(nameKind(handler, "{%S}", 0, nullptr, resolved), kindSubstitutedName);
    EXPECT_EQ(resolved, kindSeries); // {%S} gives GDP
    EXPECT_EQ(nameKind(handler, "X%S", 0, nullptr, resolved), kindSubstitutedName);
    EXPECT_EQ(resolved, kindNewName); // XGDP is not an object
    Symbol *symbol = symbolFor(handler, "%S%S", 0);
    EXPECT_EQ(symbol->kind, kindSubstitutedName);
    EXPECT_EQ(symbol->resolvedKind, kindNewName);

    setString("%t", "g");
    EXPECT_EQ(nameKind(handler, "%TDP", 0, nullptr, resolved), kindString);
    EXPECT_EQ(nameKind(handler, "{%T}D%X", 0, nullptr, resolved), kindSubstitutedName);
    // {%T} gives G, then the unknown %X is dropped: GD, a new name.
    EXPECT_EQ(resolved, kindNewName);
    EXPECT_EQ(nameKind(handler, "{%T}DP%0", 0, nullptr, resolved), kindSubstitutedName);
    EXPECT_EQ(resolved, kindSeries); // GDP after the unknown %0 is dropped

    // A failing substitution resolves to 1408 and leaves no error.
    EXPECT_EQ(nameKind(handler, "A{!NOTHERE}%B", 0, nullptr, resolved), kindSubstitutedName);
    EXPECT_EQ(resolved, kindNewName);
    EXPECT_FALSE(errorPending());
}

TEST_F(ProgramVariables, SymbolsOfNewNamesTakeTheKindTheyGetLater)
{
    FakeWorkfile workfile;
    Symbol *symbol = symbolFor(handler, "later", 0);
    EXPECT_EQ(symbol->kind, kindNewName);
    workfile.add("LATER", typeMatrix);
    EXPECT_EQ(symbolFor(handler, "LATER", 0), symbol);
    EXPECT_EQ(symbol->kind, kindMatrix);
    // A known kind stays.
    workfile.add("LATER", typeTable);
    EXPECT_EQ(symbolFor(handler, "LATER", 0)->kind, kindMatrix);
}

} // namespace
} // namespace zolvin
