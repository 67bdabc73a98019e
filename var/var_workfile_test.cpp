// var_workfile_test.cpp: a workfile holding VARs saved, loaded and copied, by this process and by
// the program itself, and a workfile whose VAR cannot be read that replaces nothing.
#include "command/command_interpreter.h"
#include "command/command_table.h"
#include "command/workfile_commands.h"
#include "core/app/program_state.h"
#include "core/objects/current_workfile_hook.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "numeric/matrix/scalar.h"
#include "output/output_services.h"
#include "output/text_object.h"
#include "platform/testing/program_run.h"
#include "platform/testing/test_files.h"
#include "series/series_services.h"
#include "var/var_object.h"
#include "var/var_records.h"
#include "var/var_test_support_internal.h"
#include "workfile/store/store_hooks.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_io.h"
#include "workfile/store/workfile_list.h"
#include "workfile/store/workfile_services.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace zolvin {
namespace {

// Checks that a VAR survives the trip to a workfile on disk and back, and that a failed load
// leaves the current workfile alone. The fixture installs services and command handlers that are
// shared by the whole process, gives the test a folder of its own, and undoes this afterwards. One
// test lets the program load, copy, edit and save a prepared file, then loads the result here and
// compares it with a VAR built in memory. The other saves a VAR here, alters a few bytes of the
// file and expects the load to fail.
class VarWorkfile : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearError();
        installScalarServices();
        installWorkfileServices();
        installSeriesServices();
        installWorkfileCommands();
        installOutputServices();
        installVarRecords();
        // The test name and the process id keep the folder apart from those of tests running at
        // the same time; leftovers under the same name are removed before it is created.
        folder = std::filesystem::temp_directory_path() /
                 ("zolvin-var-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                  "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "config");
        // The settings outlive the test, so the old folder must be kept before it is overwritten;
        // TearDown puts it back.
        savedFolder = zolvinIni().currentFolder;
        zolvinIni().currentFolder = vstring(std::string_view(folder.string()));
        // The folder is read when the hook is called, not now, so the hook follows a later change
        // of the setting.
        storeHooks().defaultDirectory = [] { return zolvinIni().currentFolder; };
    }
    void TearDown() override
    {
        // The workfiles go first, while the services and hooks that SetUp installed are still in
        // place for their destructors.
        loaded.reset();
        openWorkfiles().removeAll();
        setCurrentWorkfile(nullptr);
        // Clears every handler id, whichever ones installWorkfileCommands filled, so that no
        // handler carries over to the next test.
        for (int id = 0; id < commandHandlerCount; ++id)
            installCommandHandler(static_cast<CommandHandlerId>(id), nullptr);
        storeHooks().defaultDirectory = nullptr;
        zolvinIni().currentFolder = savedFolder;
        installCurrentWorkfileHook(nullptr);
        setSeriesServices(nullptr);
        clearError();
        programState() = ProgramState{};
        std::filesystem::remove_all(folder);
    }

    vstring pathOf(const char *name) const
    {
        return vstring(std::string_view((folder / name).string()));
    }
    // A workfile of 200 undated observations holding the estimated V1, saved as vars.zf1.
    void saveWorkfileWithV1()
    {
        ASSERT_TRUE(executeCommandText(vstring("CREATE U 200"))) << errorMessageText().text();
        auto *v1 = new VAR();
        var_testing::fillEstimatedVar(*v1);
        v1->impulseSettings = std::make_unique<ImpRsp>(*v1, 0);
        // UnreadableVarReplacesNothing finds its place in the saved file by the entry of these
        // settings, so the saved VAR must have them.
        v1->johansenSpec = std::make_unique<JohansenSpec>(v1);
        ASSERT_TRUE(v1->rename("V1", true, true)); // the workfile owns it now
        ASSERT_TRUE(saveWorkfileToFile(*currentWorkfile(), pathOf("vars.zf1"), false))
            << errorMessageText().text();
    }
    // Runs the program on the commands in the test's folder.
    platform::ProcessOutcome runProgram(const std::string &commands)
    {
        return platform::runCommandsInFolder(ZOLVIN_BINARY, folder, commands);
    }
    VAR *loadedVar(const char *name)
    {
        // Without a loaded workfile this passes null on, and the tests assert on the result before
        // using it.
        return asVAR(loaded ? loaded->findObject(vstring(name), 0, false) : nullptr);
    }

    std::filesystem::path folder;
    vstring savedFolder;
    std::unique_ptr<workfile> loaded;
};

// The persisted results of two VARs agree bit for bit.
void expectSameResults(const VAR &a, const VAR &b)
{
    EXPECT_EQ(a.endogenousText, b.endogenousText);
    EXPECT_EQ(a.regressorNames, b.regressorNames);
    EXPECT_EQ(a.estimated, b.estimated);
    EXPECT_EQ(a.observationCount, b.observationCount);
    EXPECT_EQ(a.coefficientCount, b.coefficientCount);
    const std::pair<const Matrix *, const Matrix *> matrices[] = {
        {a.coefficients.get(), b.coefficients.get()},
        {a.coefficientSE.get(), b.coefficientSE.get()},
        {a.equationSums.get(), b.equationSums.get()}};
    for (const auto &[x, y] : matrices) {
        // A failed ASSERT returns from this function, so the element loops below run only on two
        // present matrices of equal shape.
        ASSERT_TRUE(x && y);
        ASSERT_EQ(x->rowCount(), y->rowCount());
        ASSERT_EQ(x->columnCount(), y->columnCount());
        // The 8 bytes of each double are compared as memory: equal NaN patterns agree, and 0.0
        // differs from -0.0, which == would not tell apart.
        for (int col = 0; col < x->columnCount(); ++col)
            for (int row = 0; row < x->rowCount(); ++row)
                EXPECT_EQ(std::memcmp(x->elementAddress(col, row), y->elementAddress(col, row), 8),
                          0);
    }
    EXPECT_EQ(a.headerLines[0], b.headerLines[0]);
    EXPECT_EQ(a.estimationTime(), b.estimationTime());
    ASSERT_TRUE(a.residualCovariance && b.residualCovariance);
    // One triangle with the diagonal is compared, 3 + 2 + 1 = 6 entries of the 3 by 3 covariance.
    for (int col = 0; col < 3; ++col)
        for (int row = col; row < 3; ++row)
            EXPECT_EQ(*a.residualCovariance->elementAddress(col, row),
                      *b.residualCovariance->elementAddress(col, row));
    ASSERT_TRUE(a.inverseMoments && b.inverseMoments);
    // The side is the 7 coefficients of the test VAR, which gives 28 entries in the triangle.
    for (int col = 0; col < 7; ++col)
        for (int row = col; row < 7; ++row)
            EXPECT_EQ(*a.inverseMoments->elementAddress(col, row),
                      *b.inverseMoments->elementAddress(col, row));
}

TEST_F(VarWorkfile, ProgramCopiesAndEditsAVarOfALoadedWorkfile)
{
    // The fixture is written field by field from the layouts by
    // var/testdata/var_workfile_fixture.py, holding the VAR of fillEstimatedVar as V1.
    std::filesystem::copy_file(std::filesystem::path(ZOLVIN_SOURCE_DIR) / "tests" / "var" /
                                   "estimated_var.zf1",
                               folder / "vars.zf1");
    VAR expected;
    var_testing::fillEstimatedVar(expected);
    const platform::ProcessOutcome outcome = runProgram("load vars\n"
                                                        "copy v1 v2\n"
                                                        "v2.append(svar) @e1 = c(1)*@u1\n"
                                                        "save vars2\n"
                                                        "v2.cleartext(x)\n");
    EXPECT_EQ(outcome.end, platform::ProcessEndKind::exited);
    // The last command fails on purpose. It stands after the save, so vars2.zf1 is complete
    // although the program ends with an error status.
    EXPECT_NE(outcome.exitStatus, 0);
    // LOAD shows the range and sample; the failing line shows the message of
    // error 998, which is its subject alone, after the line number.
    EXPECT_EQ(file_testing::fileText(folder / "out.txt"), " Range:  1 200\n Sample: 1 200\n");
    EXPECT_EQ(outcome.errorTail,
              "line 5: Text type to clear (SVAR or COINT) not specified correctly in required "
              "option argument.\n");

    // The file the program wrote is now read by this process, so both sides must agree on the
    // format.
    loaded.reset(loadWorkfileFromFile(pathOf("vars2.zf1")));
    ASSERT_TRUE(loaded) << errorMessageText().text();
    VAR *v1 = loadedVar("V1");
    VAR *v2 = loadedVar("V2");
    ASSERT_TRUE(v1 && v2);
    expectSameResults(expected, *v1);
    expectSameResults(expected, *v2);
    // The append went to the copy alone: V1 without the text shows that the two VARs do not share
    // it.
    EXPECT_FALSE(v1->svarRestrictionText);
    ASSERT_TRUE(v2->svarRestrictionText);
    EXPECT_EQ(std::string(v2->svarRestrictionText->view()), "@e1 = c(1)*@u1\r\n");
    EXPECT_EQ(v2->currentViewCode(), 1);
    ASSERT_TRUE(v2->impulseSettings && v2->johansenSpec);
    EXPECT_EQ(v2->impulseSettings->variableNames.size(), 3u);
}

TEST_F(VarWorkfile, UnreadableVarReplacesNothing)
{
    saveWorkfileWithV1();
    std::string bytes = file_testing::fileText(folder / "vars.zf1");
    // The VAR's sub-object part begins with an empty entry for structural
    // results (18 zero bytes) followed by the entry of the cointegration
    // settings (type 50): make the first one name a record 52 of 4 bytes,
    // too short for structural results.
    const std::string johansenType("\x32\x00", 2);
    std::size_t at = std::string::npos;
    // Starting at 18 keeps i - 18 inside the file, and i + 2 leaves room for the type's two bytes.
    for (std::size_t i = 18; i + 2 <= bytes.size(); ++i)
        if (bytes.compare(i, 2, johansenType) == 0 &&
            bytes.compare(i - 18, 18, std::string(18, '\0')) == 0) {
            at = i - 18;
            break;
        }
    // Without this stop, a search that found nothing would write at position npos.
    ASSERT_NE(at, std::string::npos);
    // Just the low byte of each field is set. The bytes around it were found to be zero, so the
    // fields read 52, 4 and 16.
    bytes[at] = 52;
    bytes[at + 2] = 4;   // a length
    bytes[at + 10] = 16; // at a position inside the file
    file_testing::writeFileText(folder / "bad.zf1", bytes);

    workfile *before = currentWorkfile();
    ASSERT_TRUE(before->findObject(vstring("V1"), 0, false));
    loaded.reset(loadWorkfileFromFile(pathOf("bad.zf1")));
    EXPECT_FALSE(loaded);
    EXPECT_EQ(errorCode(), errRecordUnderflow);
    // The load must leave the current workfile as it was, and V1 must still be found in it with
    // its 7 coefficients.
    EXPECT_EQ(currentWorkfile(), before);
    clearError();
    VAR *kept = asVAR(before->findObject(vstring("V1"), 0, false));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->coefficientCount, 7);
}

} // namespace
} // namespace zolvin
