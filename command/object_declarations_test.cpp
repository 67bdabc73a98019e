// object_declarations_test.cpp: object declarations, DELETE, COPY and RENAME, matrix
// declarations and MTOS/STOM through the dispatcher, and a program run by the zolvin binary
// whose saved workfile is read back and checked.
#include "command/object_declarations.h"

#include "command/command_interpreter.h"
#include "command/command_table.h"
#include "command/group_commands.h"
#include "command/object_method.h"
#include "command/series_generation_commands.h"
#include "command/statement/table_statements.h"
#include "command/testing/installed_services.h"
#include "command/workfile_commands.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/objects/database_hook.h"
#include "core/objects/type_codes.h"
#include "core/objects/window_hook.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "expr/expression_services.h"
#include "numeric/matrix/base_matrix.h"
#include "numeric/matrix/scalar.h"
#include "numeric/matrix/vector.h"
#include "platform/testing/program_run.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "series/series_list.h"
#include "series/series_services.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_io.h"
#include "workfile/store/workfile_list.h"
#include "workfile/store/workfile_services.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

namespace fs = std::filesystem;

// Records the objects shown (type and shape) and the redraws; no window opens.
class RecordingWindows final : public WindowHook {
public:
    struct Shown {
        int type = 0;
        int rows = 0;
        int columns = 0;
        std::string name;
    };
    ObjectWindow *showObject(nobject &obj, viewObject *, int) override
    {
        const auto *values = dynamic_cast<const nvMatrix *>(&obj);
        shown.push_back({obj.typeCode(), values ? values->rowCount() : -1,
                         values ? values->columnCount() : -1, obj.nameText().toStdString()});
        return nullptr;
    }
    void refreshWorkfileWindows() override { ++refreshes; }
    std::vector<Shown> shown;
    int refreshes = 0;
};

// Tables as a series standing in for a sheet; the sizes asked for are kept.
class RecordingTables final : public TableStatementHook {
public:
    nobject *makeTable(int rows, int columns) override
    {
        sizes.emplace_back(rows, columns);
        return new series();
    }
    std::vector<std::pair<int, int>> sizes;
};

class ObjectCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        command_testing::installCommandSession();
        installObjectCommands();
        installWindowHook(&windows);
        installTableStatementHook(&tables);
        platform::scriptedQuestions().clearAsked();
        ASSERT_TRUE(run("CREATE A 1990 1999"));
    }
    void TearDown() override
    {
        installTableStatementHook(nullptr);
        installWindowHook(nullptr);
        command_testing::uninstallCommandSession();
        platform::scriptedQuestions().clearAsked();
        clearError();
    }

    static bool run(const char *text) { return executeCommandText(vstring(text)); }
    // Runs a command expected to fail; answers the message shown.
    static std::string failure(const char *text)
    {
        EXPECT_FALSE(run(text)) << text;
        return lastError();
    }
    // The last error message shown, without the carriage returns of wrapped words.
    static std::string lastError() { return command_testing::lastErrorBoxText(); }
    // The questions asked (error boxes left out), in order.
    static std::vector<std::string> questions()
    {
        std::vector<std::string> texts;
        for (const platform::Question &question : platform::scriptedQuestions().asked())
            if (question.templateName.find("ErrorBox") == std::string::npos)
                texts.push_back(question.templateName + ": " + question.text);
        return texts;
    }
    static object *find(const char *name)
    {
        return currentWorkfile()->findObject(vstring(name), 0, false);
    }
    static std::vector<double> valuesOf(const char *name)
    {
        const auto *values = dynamic_cast<const BaseMatrix *>(find(name));
        return values ? std::vector<double>(values->storage(),
                                            values->storage() + values->storedElementCount())
                      : std::vector<double>();
    }
    static void answer(std::initializer_list<int> buttons)
    {
        for (int button : buttons)
            platform::scriptedQuestions().queueAnswer(button);
    }

    RecordingWindows windows;
    RecordingTables tables;
};

TEST(DeclarationKinds, TypeWordsByPrefixInTableOrder)
{
    const struct {
        const char *word;
        DeclarationKind kind;
    } cases[] = {
        {"E", DeclarationKind::equation},
        {"G", DeclarationKind::graph},
        {"GR", DeclarationKind::graph},
        {"GRO", DeclarationKind::group},
        {"GROUP", DeclarationKind::group},
        {"L", DeclarationKind::logl},
        {"M", DeclarationKind::matrix},
        {"MO", DeclarationKind::model},
        {"P", DeclarationKind::pool},
        {"PR", DeclarationKind::program},
        {"S", DeclarationKind::sample},
        {"SE", DeclarationKind::series},
        {"SS", DeclarationKind::sspace},
        {"SY", DeclarationKind::system},
        {"T", DeclarationKind::table},
        {"TE", DeclarationKind::text},
        {"V", DeclarationKind::var},
        {"W", DeclarationKind::workfile},
        {"MATRIX", DeclarationKind::matrix},
        {"VECTOR", DeclarationKind::matrix},
        {"ROWVECTOR", DeclarationKind::matrix},
        {"SYM", DeclarationKind::matrix},
        {"COEF", DeclarationKind::matrix},
        {"STATESPACE", DeclarationKind::sspace},
        {"SERIESX", DeclarationKind::none},
        {"", DeclarationKind::none},
        {"SCALAR", DeclarationKind::none},
        {"series", DeclarationKind::none},
    };
    for (const auto &c : cases)
        EXPECT_EQ(lookupDeclarationKind(vstring(c.word)), c.kind) << c.word;
}

TEST(ObjectMethodSplit, NameProcedureAndOptions)
{
    const struct {
        const char *arguments;
        const char *object;
        const char *method;
        const char *firstOption;
        const char *rest;
    } cases[] = {
        {"E1.LS(H) Y C X", "E1", "LS", "H", "Y C X"},
        {"E1.LS Y C X", "E1", "LS", "", "Y C X"},
        {"G(2).HIST", "G(2)", "HIST", "", ""},
        {"1.5E+3", "1.5E+3", "", "", ""},
        {"X", "X", "", "", ""},
        {"A.B.C", "A.B", "C", "", ""},
        {"X.2", "X.2", "", "", ""},
    };
    for (const auto &c : cases) {
        clearError();
        CommandInterpreter interpreter;
        interpreter.arguments.assign(vstring(c.arguments));
        ASSERT_TRUE(splitObjectMethod(interpreter)) << c.arguments;
        EXPECT_EQ(interpreter.objectName.toStdString(), c.object) << c.arguments;
        EXPECT_EQ(interpreter.methodName.toStdString(), c.method) << c.arguments;
        if (!std::string(c.firstOption).empty()) {
            EXPECT_EQ(interpreter.options[0].toStdString(), c.firstOption) << c.arguments;
        }
        EXPECT_EQ(interpreter.arguments.remainder().toStdString(), c.rest) << c.arguments;
    }
    CommandInterpreter noObject;
    noObject.arguments.assign(vstring(".LS Y C X"));
    EXPECT_FALSE(splitObjectMethod(noObject));
    EXPECT_EQ(errorCode(), errNoObjectForMethod);
    clearError();
}

TEST_F(ObjectCommands, SeriesDeclarations)
{
    // NEW SE X and SERIES X2 both make a named series of NA values; SERIES X
    // again keeps the series it finds.
    ASSERT_TRUE(run("NEW SE X"));
    ASSERT_TRUE(run("SERIES X2"));
    for (const char *name : {"X", "X2"}) {
        ASSERT_NE(dynamic_cast<series *>(find(name)), nullptr) << name;
        const std::vector<double> values = valuesOf(name);
        ASSERT_EQ(values.size(), 10u);
        EXPECT_TRUE(std::all_of(values.begin(), values.end(), [](double v) { return isNA(v); }));
    }
    ASSERT_TRUE(run("GENR X = 1"));
    ASSERT_TRUE(run("SERIES X"));
    EXPECT_EQ(valuesOf("X"), std::vector<double>(10, 1.0));
    // SERIES Y = 5 runs GENR.
    ASSERT_TRUE(run("SERIES Y = 5"));
    EXPECT_EQ(valuesOf("Y"), std::vector<double>(10, 5.0));
    // SERIES alone: an untitled series, shown.
    windows.shown.clear();
    ASSERT_TRUE(run("SERIES"));
    ASSERT_EQ(windows.shown.size(), 1u);
    EXPECT_EQ(windows.shown[0].type, typeSeries);
    EXPECT_EQ(windows.shown[0].name, "");
    // A group of the name: error 83.
    ASSERT_TRUE(run("GROUP G X Y"));
    EXPECT_EQ(failure("SERIES G"), "G already exists and is of the wrong type");
}

TEST_F(ObjectCommands, SampleDeclarations)
{
    // SAMPLE S1 1990 1995 runs SMPL on S1.
    ASSERT_TRUE(run("SAMPLE S1 1990 1995"));
    const auto *s1 = dynamic_cast<const sample *>(find("S1"));
    ASSERT_NE(s1, nullptr);
    EXPECT_EQ(s1->included(), 6);
    // Unnamed in a program: SMPL1, then SMPL2, each a copy of the workfile sample.
    ASSERT_TRUE(run("SMPL 1992 1994"));
    programState().programRunning = true;
    ASSERT_TRUE(run("SAMPLE"));
    ASSERT_TRUE(run("SAMPLE"));
    for (const char *name : {"SMPL1", "SMPL2"}) {
        const auto *made = dynamic_cast<const sample *>(find(name));
        ASSERT_NE(made, nullptr) << name;
        EXPECT_EQ(made->included(), 3) << name;
    }
    // With SMPL1 to SMPL21 taken the naming error of the last attempt stays.
    for (int k = 3; k <= 21; ++k)
        ASSERT_TRUE(run("SAMPLE")) << k;
    EXPECT_FALSE(run("SAMPLE"));
    EXPECT_EQ(lastShownCommandErrorCode(), errAlreadyExists);
    EXPECT_EQ(find("SMPL22"), nullptr);
}

TEST_F(ObjectCommands, TablesKindsAndErrors)
{
    // NEW TABLE(10,4): 10 rows, 4 columns; untitled, so shown.
    windows.shown.clear();
    ASSERT_TRUE(run("NEW TABLE(10,4)"));
    ASSERT_EQ(tables.sizes.size(), 1u);
    EXPECT_EQ(tables.sizes[0], std::make_pair(10, 4));
    EXPECT_EQ(windows.shown.size(), 1u);
    // Kinds this version does not make name themselves; H belongs to EQUATION.
    EXPECT_EQ(failure("EQUATION(H) E1.LS Y C X"), "EQUATION is not available in this version");
    EXPECT_EQ(failure("NEW GR G1"), "GRAPH is not available in this version");
    EXPECT_EQ(failure("STATESPACE SS1"), "SSPACE is not available in this version");
    // A procedure with no object: 189, before the kind is looked at.
    EXPECT_EQ(failure("EQUATION .LS Y C X"), "No object specified for method or view");
    // No type word and no terminal: 80, with and without a workfile.
    EXPECT_EQ(lastShownCommandErrorCode(), 189);
    EXPECT_FALSE(run("NEW"));
    EXPECT_EQ(lastShownCommandErrorCode(), errBatchMode);
    openWorkfiles().removeAll();
    setCurrentWorkfile(nullptr);
    EXPECT_FALSE(run("NEW"));
    EXPECT_EQ(lastShownCommandErrorCode(), errBatchMode);
    EXPECT_FALSE(run("SERIES X"));
    EXPECT_EQ(lastShownCommandErrorCode(), errNoWorkfile);
}

TEST_F(ObjectCommands, NewObjectFormAsksForTypeAndName)
{
    dialogState().dialogsAvailable = true;
    std::string offered;
    installArgumentPrompt([&](const char *templateName, int, vstring &text) {
        offered = std::string(templateName) + ": " + text.toStdString();
        text = vstring("series z1");
        return 1;
    });
    ASSERT_TRUE(run("NEW"));
    EXPECT_EQ(offered, "NewOb: EQUATION UNTITLED");
    EXPECT_NE(dynamic_cast<series *>(find("Z1")), nullptr);
    EXPECT_EQ(lastNewObjectType(), DeclarationKind::series);
    lastNewObjectType() = DeclarationKind::equation;
}

// GROUP without a name asks for its members and shows the group untitled;
// where no window takes it, the group is released, not left behind (the
// checking build's leak check sees it).
TEST_F(ObjectCommands, UnnamedGroupFromThePromptIsShown)
{
    ASSERT_TRUE(run("SERIES X = 1"));
    ASSERT_TRUE(run("SERIES Y = 2"));
    dialogState().dialogsAvailable = true;
    installArgumentPrompt([](const char *, int, vstring &text) {
        text = vstring("x y");
        return 1;
    });
    windows.shown.clear();
    ASSERT_TRUE(run("GROUP"));
    ASSERT_EQ(windows.shown.size(), 1u);
    EXPECT_EQ(windows.shown[0].type, typeGroup);
    EXPECT_EQ(windows.shown[0].name, "");
    EXPECT_FALSE(errorPending());
}

TEST_F(ObjectCommands, MatrixDeclarations)
{
    windows.shown.clear();
    const struct {
        const char *text;
        int type;
        int rows;
        int columns;
    } cases[] = {
        {"NEW MATRIX(3,4)", typeMatrix, 3, 4},  {"NEW VECTOR(5)", typeVector, 5, 1},
        {"NEW ROWVECTOR(5)", typeVector, 1, 5}, {"NEW SYM(3)", typeSym, 3, 3},
        {"NEW COEF(4)", typeCoef, 4, 1},        {"NEW MATRIX M(3,4)", typeMatrix, 3, 4},
        {"NEW M(2,2)", typeMatrix, 2, 2},
    };
    for (const auto &c : cases) {
        windows.shown.clear();
        ASSERT_TRUE(run(c.text)) << c.text;
        ASSERT_EQ(windows.shown.size(), 1u) << c.text;
        EXPECT_EQ(windows.shown[0].type, c.type) << c.text;
        EXPECT_EQ(windows.shown[0].rows, c.rows) << c.text;
        EXPECT_EQ(windows.shown[0].columns, c.columns) << c.text;
        EXPECT_EQ(windows.shown[0].name, "") << c.text;
    }
    // These kinds take a name only from the form: no M was made.
    EXPECT_EQ(find("M"), nullptr);
    // Sizes missing without a terminal: 80.
    EXPECT_FALSE(run("NEW MATRIX"));
    EXPECT_EQ(lastShownCommandErrorCode(), errBatchMode);
    // With one, the form asks (in a program too); sizes below 2 become 1.
    dialogState().dialogsAvailable = true;
    programState().programRunning = true;
    std::string offered;
    installArgumentPrompt([&](const char *templateName, int, vstring &text) {
        offered = std::string(templateName) + ": " + text.toStdString();
        text = vstring("SYM 0 3");
        return 1;
    });
    windows.shown.clear();
    ASSERT_TRUE(run("NEW MATRIX"));
    EXPECT_EQ(offered, "NewMatrix: MATRIX 1 1");
    ASSERT_EQ(windows.shown.size(), 1u);
    EXPECT_EQ(windows.shown[0].type, typeSym);
    EXPECT_EQ(windows.shown[0].rows, 3);
}

TEST_F(ObjectCommands, ConversionsBetweenSeriesAndMatrices)
{
    // X = 0 .. 9 with NA at 1992; Y = 10 X.
    ASSERT_TRUE(run("GENR X = @TREND"));
    ASSERT_TRUE(run("SMPL 1992 1992"));
    ASSERT_TRUE(run("GENR X = NA"));
    ASSERT_TRUE(run("SMPL @ALL"));
    ASSERT_TRUE(run("GENR Y = 10 * X"));
    // STOM drops the NA; STOMNA keeps it in place.
    ASSERT_TRUE(run("STOM(X, V)"));
    EXPECT_EQ(valuesOf("V"), (std::vector<double>{0, 1, 3, 4, 5, 6, 7, 8, 9}));
    ASSERT_TRUE(run("STOMNA(X, W)"));
    const std::vector<double> w = valuesOf("W");
    ASSERT_EQ(w.size(), 10u);
    EXPECT_TRUE(isNA(w[2]));
    EXPECT_EQ(w[9], 9.0);
    // X(-1) over 1991-1999 reads 0, 1, NA, 3, ..., 8; STOM drops the NA.
    ASSERT_TRUE(run("SMPL 1991 1999"));
    ASSERT_TRUE(run("STOM(X(-1), V1)"));
    EXPECT_EQ(valuesOf("V1"), (std::vector<double>{0, 1, 3, 4, 5, 6, 7, 8}));
    ASSERT_TRUE(run("SMPL @ALL"));
    // A group into a matrix: 10 x 2, then back into a new group of new series
    // SER02, SER03 (SER01 is taken).
    ASSERT_TRUE(run("GROUP GG X Y"));
    ASSERT_TRUE(run("STOMNA(GG, M)"));
    const auto *m = dynamic_cast<const BaseMatrix *>(find("M"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->rowCount(), 10);
    EXPECT_EQ(m->columnCount(), 2);
    ASSERT_TRUE(run("SERIES SER01"));
    ASSERT_TRUE(run("MTOS(M, G)"));
    const auto *g = dynamic_cast<const series_list *>(find("G"));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->count(), 2);
    EXPECT_EQ(valuesOf("SER03")[4], 40.0);
    EXPECT_EQ(valuesOf("SER02")[9], 9.0);
    EXPECT_TRUE(isNA(valuesOf("SER02")[2]));
    // A vector into a new series over the sample (9 values into 10 observations).
    ASSERT_TRUE(run("MTOS(V, Z)"));
    EXPECT_EQ(valuesOf("Z")[2], 3.0);
    // Errors.
    EXPECT_EQ(failure("MTOS(V, Y(1))"), "Leads / lags not allowed during a conversion to a series");
    EXPECT_EQ(failure("MTOS(X, V)"), "MTOS cannot convert a series/group to a matrix/vector");
    EXPECT_EQ(failure("STOM(M, V)"), "STOM cannot convert a matrix/vector to a series/group");
    EXPECT_EQ(failure("STOM(X, Y)"), "STOM cannot convert a matrix/vector to a series/group");
    EXPECT_EQ(failure("STOM(NOPE, V)"), "NOPE is not defined");
    EXPECT_EQ(failure("STOM(X, V, NOSMPL)"), "NOSMPL is not defined");
    ASSERT_TRUE(run("GROUP G3 X Y X"));
    EXPECT_EQ(failure("MTOS(M, G3)"),
              "M does not have the same number of columns as the group has series");
    ASSERT_TRUE(run("SMPL 1990 1995"));
    EXPECT_EQ(failure("MTOS(M, GG)"), "M is not the same length as the sample");
    // A failed conversion into a missing target leaves nothing behind.
    EXPECT_FALSE(run("MTOS(M, NEWG)"));
    EXPECT_EQ(find("NEWG"), nullptr);
    EXPECT_EQ(find("SER04"), nullptr);
}

TEST_F(ObjectCommands, DeleteAsksOnceForEachObject)
{
    dialogState().dialogsAvailable = true;
    for (const char *name : {"A1", "A2", "A3", "B1", "X"})
        ASSERT_TRUE(run((std::string("SERIES ") + name).c_str()));
    // Yes, No, Yes: A2 stays.
    answer({answerYes, answerNo, answerYes});
    ASSERT_TRUE(run("DELETE A*"));
    EXPECT_EQ(questions(), (std::vector<std::string>{"YANCQuestion: Delete A1 from workfile?",
                                                     "YANCQuestion: Delete A2 from workfile?",
                                                     "YANCQuestion: Delete A3 from workfile?"}));
    EXPECT_EQ(find("A1"), nullptr);
    EXPECT_NE(find("A2"), nullptr);
    EXPECT_EQ(find("A3"), nullptr);
    // Cancel stops at once, later words included.
    platform::scriptedQuestions().clearAsked();
    answer({answerCancel});
    EXPECT_TRUE(run("DELETE A* B1"));
    EXPECT_EQ(questions().size(), 1u);
    EXPECT_NE(find("A2"), nullptr);
    EXPECT_NE(find("B1"), nullptr);
    // Yes to All deletes the rest without asking and redraws once.
    ASSERT_TRUE(run("SERIES A4"));
    platform::scriptedQuestions().clearAsked();
    windows.refreshes = 0;
    answer({answerAll});
    ASSERT_TRUE(run("DELETE A* B1"));
    EXPECT_EQ(questions().size(), 1u);
    EXPECT_EQ(windows.refreshes, 1);
    for (const char *name : {"A2", "A4", "B1"})
        EXPECT_EQ(find(name), nullptr) << name;
    // C and RESID are skipped: X goes, then error 11.
    answer({answerYes});
    EXPECT_EQ(failure("DELETE C RESID X"), "C and RESID cannot be renamed or deleted");
    EXPECT_EQ(find("X"), nullptr);
    EXPECT_NE(find("C"), nullptr);
    EXPECT_NE(find("RESID"), nullptr);
    // In a program nothing is asked and the built-ins are passed over silently.
    ASSERT_TRUE(run("SERIES X"));
    platform::scriptedQuestions().clearAsked();
    programState().programRunning = true;
    EXPECT_TRUE(run("DELETE C RESID X"));
    EXPECT_TRUE(questions().empty());
    EXPECT_EQ(find("X"), nullptr);
    programState().programRunning = false;
    // Nothing matching, and databases.
    EXPECT_EQ(failure("DELETE NOPE*"), "NOPE* is not defined");
    EXPECT_EQ(failure("DELETE DB1::X"), "Databases is not available in this version");
}

TEST_F(ObjectCommands, DeleteFromAnUntitledWindow)
{
    dialogState().dialogsAvailable = true;
    auto *untitled = new series();
    answer({answerYes});
    EXPECT_TRUE(executeCommandInContext(vstring("DELETE"), untitled));
    EXPECT_EQ(questions(),
              (std::vector<std::string>{"YANCQuestion: Delete untitled SERIES from workfile?"}));
}

TEST_F(ObjectCommands, CopyAndRename)
{
    dialogState().dialogsAvailable = true;
    ASSERT_TRUE(run("GENR X = @TREND"));
    ASSERT_TRUE(run("GENR A1 = 1"));
    ASSERT_TRUE(run("GENR A2 = 2"));
    // COPY X Y, then again: the Yes/No replace question; No keeps Y.
    ASSERT_TRUE(run("COPY X Y"));
    EXPECT_EQ(valuesOf("Y"), valuesOf("X"));
    ASSERT_TRUE(run("GENR Y = 0"));
    answer({answerNo});
    ASSERT_TRUE(run("COPY X Y"));
    EXPECT_EQ(questions(), (std::vector<std::string>{
                               "YNQuestion: Y already exists. Replace it with the copy?"}));
    EXPECT_EQ(valuesOf("Y"), std::vector<double>(10, 0.0));
    // COPY(O) replaces without asking.
    platform::scriptedQuestions().clearAsked();
    ASSERT_TRUE(run("COPY(O) X Y"));
    EXPECT_TRUE(questions().empty());
    EXPECT_EQ(valuesOf("Y"), valuesOf("X"));
    // By pattern.
    ASSERT_TRUE(run("COPY A* B*"));
    EXPECT_EQ(valuesOf("B1"), std::vector<double>(10, 1.0));
    EXPECT_EQ(valuesOf("B2"), std::vector<double>(10, 2.0));
    // Errors; COPY X X does nothing.
    EXPECT_EQ(failure("COPY X Y*"), "Wildcard characters not allowed in Copy destination.");
    EXPECT_EQ(failure("COPY X 1Y"), "1Y is an illegal or reserved name");
    EXPECT_EQ(failure("COPY X DB1::"), "Databases is not available in this version");
    platform::scriptedQuestions().clearAsked();
    EXPECT_TRUE(run("COPY X X"));
    // Without a destination and no one to ask, COPY does nothing.
    dialogState().dialogsAvailable = false;
    EXPECT_TRUE(run("COPY X"));
    EXPECT_TRUE(platform::scriptedQuestions().asked().empty());
    // RENAME pairs and patterns.
    ASSERT_TRUE(run("RENAME A1 E1 A2 E2"));
    EXPECT_EQ(valuesOf("E1"), std::vector<double>(10, 1.0));
    EXPECT_EQ(valuesOf("E2"), std::vector<double>(10, 2.0));
    EXPECT_EQ(find("A1"), nullptr);
    ASSERT_TRUE(run("RENAME B* F*"));
    EXPECT_EQ(valuesOf("F2"), std::vector<double>(10, 2.0));
    EXPECT_EQ(find("B2"), nullptr);
    EXPECT_EQ(failure("RENAME F* G"),
              "Invalid wildcard pattern or source and destination patterns are not consistent");
    EXPECT_EQ(failure("RENAME C CC"), "C cannot be renamed or deleted");
    EXPECT_EQ(failure("RENAME E1 E2"), "E2 already exists");
    EXPECT_EQ(failure("RENAME NOPE Q"), "NOPE is not defined");
}

// A database layer that records each route it is handed and refuses it with
// error 477 and the route as detail, so that a test sees whose answer is shown.
class RecordingDatabases final : public DatabaseHook {
public:
    bool deleteFromDatabase(const vstring &database, const vstring &name,
                            std::span<const vstring> options, int &answer) override
    {
        return refuse("delete " + database.toStdString() + " " + name.toStdString() + " " +
                      std::to_string(answer) + " [" + options[0].toStdString() + "]");
    }
    bool copyWithDatabase(const vstring &source, const vstring &destination, bool overwrite,
                          std::span<const vstring> options) override
    {
        return refuse("copy " + source.toStdString() + " " + destination.toStdString() + " " +
                      (overwrite ? "O" : "-") + " [" + options[0].toStdString() + "]");
    }
    bool renameInDatabase(const vstring &database, const vstring &oldName, const vstring &newName,
                          std::span<const vstring> options) override
    {
        return refuse("rename " + database.toStdString() + " " + oldName.toStdString() + " " +
                      newName.toStdString() + " [" + options[0].toStdString() + "]");
    }
    bool refuse(const std::string &route)
    {
        routes.push_back(route);
        setErrorWithText(errDatabase, vstring(), vstring(route.c_str()));
        return false;
    }
    std::vector<std::string> routes;
};

TEST_F(ObjectCommands, DatabaseNamesGoToTheDatabaseHook)
{
    ASSERT_TRUE(run("SERIES X"));
    // Without a database layer every route answers "not available", and the
    // workfile's objects stay as they were.
    for (const char *line :
         {"DELETE DB1::X", "DELETE ::X", "DELETE(D=MAIN) X", "COPY X DB1::", "COPY DB1::X Y",
          "COPY DB1::X DB2::X", "RENAME DB1::X Y", "RENAME(D=MAIN) X Y"})
        EXPECT_EQ(failure(line), "Databases is not available in this version") << line;
    EXPECT_NE(find("X"), nullptr);
    EXPECT_EQ(find("Y"), nullptr);
    // An installed layer is asked, with the database ("" for the default one)
    // as typed, the names upper case and the command's options.
    RecordingDatabases databases;
    installDatabaseHook(&databases);
    const std::vector<std::pair<const char *, const char *>> cases = {
        {"DELETE DB1::X*", "delete DB1 X* 6 []"},
        {"DELETE ::X", "delete  X 6 []"},
        {"DELETE(D=main) X", "delete main X 6 [D=main]"},
        {"COPY(O) X db1::y", "copy X db1::Y O [O]"},
        {"COPY DB1::X DB2::", "copy DB1::X DB2:: - []"},
        {"RENAME DB1::A B", "rename DB1 A B []"},
        {"RENAME(D=MAIN) A B", "rename MAIN A B [D=MAIN]"},
        {"RENAME(D=t/Main.zdb) A B", "rename t/Main.zdb A B [D=t/Main.zdb]"},
    };
    for (const auto &[line, route] : cases) {
        databases.routes.clear();
        EXPECT_EQ(failure(line), std::string("Database Error: ") + route) << line;
        EXPECT_EQ(databases.routes, std::vector<std::string>{route}) << line;
    }
    installDatabaseHook(nullptr);
    EXPECT_NE(find("X"), nullptr);
    // Every route but one between two databases needs a workfile.
    openWorkfiles().removeAll();
    setCurrentWorkfile(nullptr);
    EXPECT_EQ(failure("COPY X DB1::"),
              "No workfile exists - Use NEW or OPEN to create or load a workfile.");
    EXPECT_EQ(failure("COPY DB1::X DB2::"), "Databases is not available in this version");
}

// A program on standard input of the zolvin binary declares, converts,
// copies, renames, deletes and saves; the saved workfile is read back here.
TEST_F(ObjectCommands, ProgramEndToEnd)
{
    const fs::path folder = fs::temp_directory_path() / "zolvin-object-commands-end-to-end";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string program =
        std::string(ZOLVIN_SOURCE_DIR) + "/tests/command/object_commands.prg";
    const platform::ProcessOutcome outcome =
        platform::runProgramInFolder(ZOLVIN_BINARY, folder, program, {"--max-errors", "20"});
    ASSERT_TRUE(outcome.started()) << outcome.failure;
    workfile *saved =
        loadWorkfileFromFile(vstring(std::string_view((folder / "objects.zf1").string())));
    ASSERT_NE(saved, nullptr);
    const auto typeOf = [saved](const char *name) {
        const object *found = saved->findObject(vstring(name), 0, false);
        return found ? found->typeCode() : -1;
    };
    const auto valuesIn = [saved](const char *name) {
        const auto *values =
            dynamic_cast<const BaseMatrix *>(saved->findObject(vstring(name), 0, false));
        return values ? std::vector<double>(values->storage(),
                                            values->storage() + values->storedElementCount())
                      : std::vector<double>();
    };
    // What the program left, kind by kind.
    EXPECT_EQ(typeOf("X"), typeSeries);
    EXPECT_EQ(typeOf("YY"), typeSeries);
    EXPECT_EQ(typeOf("S1"), typeSample);
    EXPECT_EQ(typeOf("SMPL1"), typeSample);
    EXPECT_EQ(typeOf("GX"), typeGroup);
    EXPECT_EQ(typeOf("V"), typeVector);
    EXPECT_EQ(typeOf("MX"), typeMatrix);
    EXPECT_EQ(typeOf("GM"), typeGroup);
    EXPECT_EQ(typeOf("SER01"), typeSeries);
    EXPECT_EQ(typeOf("SER02"), typeSeries);
    EXPECT_EQ(typeOf("K1"), typeSeries);
    EXPECT_EQ(typeOf("K2"), typeSeries);
    // Deleted by pattern, and renamed away.
    EXPECT_EQ(typeOf("T1"), -1);
    EXPECT_EQ(typeOf("T2"), -1);
    EXPECT_EQ(typeOf("Y"), -1);
    EXPECT_EQ(typeOf("W1"), -1);
    EXPECT_EQ(typeOf("W2"), -1);
    // X = 1 .. 6 (@TREND + 1); YY = 2 X; V its values 1993-1995 without NA.
    EXPECT_EQ(valuesIn("X"), (std::vector<double>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(valuesIn("YY"), (std::vector<double>{2, 4, 6, 8, 10, 12}));
    EXPECT_EQ(valuesIn("V"), (std::vector<double>{4, 5, 6}));
    // MX: the group GX = X YY as a 6 x 2 matrix; GM its columns back.
    EXPECT_EQ(valuesIn("MX"), (std::vector<double>{1, 2, 3, 4, 5, 6, 2, 4, 6, 8, 10, 12}));
    EXPECT_EQ(valuesIn("SER01"), valuesIn("X"));
    EXPECT_EQ(valuesIn("SER02"), valuesIn("YY"));
    // K1, K2: copies of W1 = 7 and W2 = 8 renamed by pattern.
    EXPECT_EQ(valuesIn("K1"), std::vector<double>(6, 7.0));
    EXPECT_EQ(valuesIn("K2"), std::vector<double>(6, 8.0));
    // S1: 1991 1993 (3 observations).
    EXPECT_EQ(dynamic_cast<const sample *>(saved->findObject(vstring("S1"), 0, false))->included(),
              3);
    setCurrentWorkfile(nullptr);
    delete saved;
    fs::remove_all(folder);
}

} // namespace
} // namespace zolvin
