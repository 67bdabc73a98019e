// workfile_name_lookup_test.cpp: the command language asks the current workfile what a name is.
#include "shell/workfile_name_lookup.h"

#include "command/command_interpreter.h"
#include "command/command_line.h"
#include "command/command_table.h"
#include "core/app/program_state.h"
#include "core/dates/basedate.h"
#include "core/dates/sample_services.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/scalar_hook.h"
#include "core/objects/series_data_hook.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/string_tools.h"
#include "numeric/matrix/scalar.h"
#include "numeric/matrix/vector.h"
#include "series/series.h"
#include "series/series_services.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_services.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolvin {
namespace {

// A current annual workfile with the series X, the matrix M and the row
// vector R, and the workfile's answers installed for the command language.
class CommandNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Errors and program state are shared by the whole process, so each test starts by
        // resetting what an earlier one may have left.
        clearError();
        programState() = ProgramState{};
        installScalarServices();
        installWorkfileServices();
        installSeriesServices();
        installWorkfileNameLookupOfWorkfile();
        wf = new workfile;
        // Made current before the objects below are built, since they are given no workfile and
        // the tests look them up in the current one.
        setCurrentWorkfile(wf);
        ASSERT_TRUE(wf->create(freqAnnual, vstring("1990"), vstring("1999")));
        (void)new series(vstring("X"), true, true);
        auto *m = new Matrix(2, 2);
        // The lookups of "M" and "R" rest on these renames, as neither constructor is given a
        // name.
        ASSERT_TRUE(m->rename(vstring("M"), true, true));
        // The last argument, false, makes this a row vector, which the `isRowVector` check relies
        // on.
        auto *r = new Vector(3, 0, false);
        ASSERT_TRUE(r->rename(vstring("R"), true, true));
    }
    void TearDown() override
    {
        // The workfile goes first, while the hooks and services it was built with are still
        // installed; the lines below then remove them so that nothing carries over into another
        // test.
        delete wf;
        setCurrentWorkfile(nullptr);
        installWorkfileNameLookup(nullptr);
        installCurrentWorkfileHook(nullptr);
        installSeriesDataHook(nullptr);
        installScalarHook(nullptr);
        installSampleContext(nullptr);
        setUniqueNameMaker(nullptr);
        setSeriesServices(nullptr);
        installMatrixConversionServices(nullptr);
        clearError();
    }

    workfile *wf = nullptr;
};

TEST_F(CommandNames, NamesAreTheWorkfileObjects)
{
    NamedObjectInfo info;
    ASSERT_TRUE(findWorkfileObject(vstring("X"), info));
    EXPECT_EQ(info.typeCode, typeSeries);
    EXPECT_EQ(info.found, wf->findObject(vstring("X"), 0, false));
    ASSERT_TRUE(findWorkfileObject(vstring("R"), info));
    EXPECT_EQ(info.typeCode, typeVector);
    EXPECT_TRUE(info.isRowVector);
    // M is asked after R with the same `info`, so this also shows that the row flag is overwritten
    // and not left from the vector.
    ASSERT_TRUE(findWorkfileObject(vstring("M"), info));
    EXPECT_FALSE(info.isRowVector);
    EXPECT_FALSE(findWorkfileObject(vstring("NOPE"), info));
    // A miss is an ordinary answer, so the failed lookup of NOPE must leave no error behind.
    EXPECT_FALSE(errorPending());
    // X still exists in `wf`, but names are answered from the current workfile alone. The pointer
    // is put back afterwards to restore the fixture's state.
    setCurrentWorkfile(nullptr);
    EXPECT_FALSE(findWorkfileObject(vstring("X"), info));
    setCurrentWorkfile(wf);
}

TEST_F(CommandNames, AssignmentToASeriesIsSeriesGeneration)
{
    std::vector<std::string> commands;
    std::vector<std::string> statements;
    // Every handler is replaced by one that records the interpreter's line, so no command really
    // runs. That is why `y` need not exist in the workfile.
    for (int id = 0; id < commandHandlerCount; ++id)
        installCommandHandler(static_cast<CommandHandlerId>(id),
                              [&commands](CommandInterpreter &interpreter, int) {
                                  commands.push_back(interpreter.line.toStdString());
                              });
    installStatementRunner([&statements](ExecutionHandler &, LineRecord &, const vstring &text) {
        statements.push_back(text.toStdString());
    });
    // Only X is a series, so only this line turns into a command, with GENR put before it. M is a
    // matrix and NEWNAME is unknown, so both lines reach the statement runner unchanged.
    RunCommandLine(vstring("x = y*2"));
    RunCommandLine(vstring("m = 5"));
    RunCommandLine(vstring("newname = 1"));
    // The recorders hold references to the local vectors and must be removed before this test
    // returns, or a later command would write to vectors that are gone.
    for (int id = 0; id < commandHandlerCount; ++id)
        installCommandHandler(static_cast<CommandHandlerId>(id), nullptr);
    installStatementRunner(nullptr);
    EXPECT_EQ(commands, std::vector<std::string>{"GENR x = y*2"});
    EXPECT_EQ(statements, (std::vector<std::string>{"m = 5", "newname = 1"}));
}

} // namespace
} // namespace zolvin
