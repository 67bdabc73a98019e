// graph_storage_test.cpp: graphs stored in a database and fetched back equal, graphs and saved
// graph settings carried into another workfile, and the graph views of matrices.
#include "graph/graph.h"

#include "command/command_interpreter.h"
#include "command/object_declarations.h"
#include "command/testing/session_test.h"
#include "core/app/program_state.h"
#include "core/dates/basedate.h"
#include "core/objects/database_hook.h"
#include "core/objects/dependency_spec.h"
#include "core/objects/type_codes.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "database/database_services.h"
#include "database/db_registry.h"
#include "graph/graph_records.h"
#include "graph/graph_services.h"
#include "graph/multiple_graph.h"
#include "numeric/matrix/base_matrix.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/matrix_view_codes.h"
#include "platform/clock/clock.h"
#include "platform/dbase/database_library.h"
#include "platform/testing/scratch_folder.h"
#include "platform/testing/test_files.h"
#include "series/series.h"
#include "series/series_list.h"
#include "workfile/store/store_hooks.h"
#include "workfile/store/work_io_file.h"
#include "workfile/store/workfile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using session_testing::SessionTest;

// Kept at namespace scope because the lambda SetUp puts into defaultDirectory captures nothing;
// SetUp assigns it anew for each test, since every fixture object has its own scratch folder.
std::string scratchPath;

// A session with the database MACRO registered and the graph layer's services installed.
class GraphStorageTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        installObjectCommands();
        // The hooks are copied before the services go in and defaultDirectory is replaced, so
        // TearDown can put back what stood before this fixture touched them.
        savedHooks = storeHooks();
        installDatabaseServices();
        installGraphServices();
        scratchPath = folder.path();
        storeHooks().defaultDirectory = [] { return vstring(std::string_view(scratchPath)); };
        platform::DatabaseLibrary &library = platform::databaseLibrary();
        int handle = -1;
        // The database file has to exist before the registry names it. The handle serves only this
        // step and is closed at once, as the tests reach the database by its registered name. A
        // failure here leaves SetUp early and the test body does not run, but TearDown still does.
        ASSERT_EQ(
            library.open_database_ex(handle, 1, folder.file("macro.zdb"), 1, 1, 3000, "", "", ""),
            0);
        (void)library.close_database(handle);
        // The entry ties the scratch file to the name MACRO, which the commands use as the prefix
        // in MACRO::G1. It must be on disk before the registry loads the folder below.
        file_testing::writeFileText(folder.file("qzDB.ini"), "Search=1\nDefDB=1\n" +
                                                                 folder.file("macro.zdb") +
                                                                 ",MACRO,T,1,,,\"\"\n");
        qzDBRegistry::instance().setFolder(vstring(folder.path()));
        qzDBRegistry::instance().load(vstring(folder.path()));
        programState().programRunning = true;
        platform::installClock(&clock);
    }
    void TearDown() override
    {
        // The installed clock is a member of this fixture, so it is taken out before the fixture
        // is destroyed; otherwise the platform layer would keep a dangling pointer.
        platform::installClock(nullptr);
        programState().programRunning = false;
        installDatabaseHook(nullptr);
        installDatabaseRegistry(nullptr);
        qzDBRegistry::instance().purgeTemporaryDatabaseSpecs();
        storeHooks() = savedHooks;
        SessionTest::TearDown();
    }
    // A refused command is recorded with its text and the error message, but the test goes on;
    // callers therefore assert on the objects a command should have made before using them.
    static void run(const std::string &text)
    {
        EXPECT_TRUE(executeCommandText(vstring(text)))
            << text << ": " << errorMessageText().toStdString();
    }
    static nobject *objectNamed(const char *name)
    {
        // Looks in whichever workfile is current. Null means either that nothing has the name or
        // that what has it is not an nobject; the check after DELETE relies on the first.
        return dynamic_cast<nobject *>(currentWorkfile()->findObject(vstring(name), 0, false));
    }

    platform::ScratchFolder folder;
    StoreHooks savedHooks;
    platform::TestClock clock{1797238800 + 5 * 60};
};

TEST_F(GraphStorageTest, StoredGraphsComeBackFromTheDatabaseEqual)
{
    openWorkfile("W", freqAnnual, "1991", "2000");
    countingSeries("X");
    run("SERIES Y = X * X");
    run("GRAPH G1.LINE X Y");
    run("GROUP GR X Y");
    run("FREEZE(G2) GR.BAR(M)");
    auto *g1 = dynamic_cast<Graph *>(objectNamed("G1"));
    ASSERT_NE(g1, nullptr);
    ASSERT_NE(objectNamed("G2"), nullptr);
    // Added before the image is taken, so the round trip also covers an object appended to the
    // graph and not just its series and settings.
    g1->addTextObject(vstring("Counts"), 14, true, 1);
    const std::vector<std::uint8_t> before1 = objectImageBytes(*g1);
    const std::vector<std::uint8_t> before2 = objectImageBytes(*objectNamed("G2"));
    // An error raised while writing the images would make the later byte comparison meaningless,
    // so it stops the test here.
    ASSERT_FALSE(errorPending());

    run("STORE MACRO::G1 MACRO::G2");
    run("DELETE G1 G2");
    // With the originals gone from the workfile, the lookups after FETCH can find only what came
    // out of the database. The pointer g1 must not be used from here on.
    ASSERT_EQ(objectNamed("G1"), nullptr);
    run("FETCH MACRO::G1 MACRO::G2");
    auto *back1 = dynamic_cast<Graph *>(objectNamed("G1"));
    auto *back2 = dynamic_cast<Graph *>(objectNamed("G2"));
    ASSERT_NE(back1, nullptr);
    ASSERT_NE(back2, nullptr);
    EXPECT_EQ(back1->typeCode(), typeGraph);
    EXPECT_EQ(back1->seriesCount, 2);
    // Series 1 is Y, the square of X; X reaches 10 in the tenth year, 2000, so the maximum is 10 x
    // 10 = 100.
    EXPECT_EQ(back1->series(1)->maximum, 100);
    EXPECT_TRUE(back2->isMultiple());
    EXPECT_EQ(back2->subgraphs().size(), 2u);
    // The fetched graphs write the images the stored ones wrote.
    EXPECT_EQ(objectImageBytes(*back1), before1);
    EXPECT_EQ(objectImageBytes(*back2), before2);
}

// A multiple graph made by a graph command over a temporary group stops
// following it before the group goes: kept under its name, it refers to no
// group; a named group's multiple view shown by a command leaves the group's
// specification refreshing nothing once it is gone (here after FREEZE).
TEST_F(GraphStorageTest, MultipleGraphsOfCommandsLeaveTheirGroups)
{
    openWorkfile("W", freqAnnual, "1991", "2000");
    countingSeries("X");
    run("SERIES Y = X * X");
    run("GRAPH GM.LINE(M) X Y");
    // Cast to the dynamic class, not just Graph, because only a graph of that class can be asked
    // which group it follows.
    auto *kept = dynamic_cast<DynamicMultipleGraph *>(objectNamed("GM"));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->followedGroup(), nullptr);
    EXPECT_EQ(kept->subgraphs().size(), 2u);
    run("GROUP GR X Y");
    run("FREEZE(G3) GR.LINE(M)");
    auto *frozen = dynamic_cast<Graph *>(objectNamed("G3"));
    ASSERT_NE(frozen, nullptr);
    EXPECT_EQ(frozen->subgraphs().size(), 2u);
    auto *group = dynamic_cast<series_list *>(objectNamed("GR"));
    ASSERT_NE(group, nullptr);
    // A group may have no dependency specification at all, which also means nothing is left to
    // refresh; the view is checked only when there is one.
    if (dependencySpec *spec = group->dependency())
        EXPECT_EQ(spec->currentView(), nullptr);
    run("DELETE GM");
}

TEST_F(GraphStorageTest, SavedGraphSettingsGoWithASeriesIntoAnotherWorkfile)
{
    workfile &source = openWorkfile("SOURCE", freqAnnual, "1991", "2000");
    series *x = countingSeries("X");
    auto *settings = dynamic_cast<GrAttributes *>(x->graphAttributes(1, true));
    ASSERT_NE(settings, nullptr);
    // One setting of the record itself and one of a series entry are changed, so a copy that
    // carried only the outer record would be noticed.
    settings->frameSize = 0;
    settings->seriesEntry(0, true)->legendText = vstring("Counts");
    workfile &target = openWorkfile("TARGET", freqAnnual, "1991", "2000");
    WorkfileCopy how;
    how.range = source.currentSample();
    nobject *copied = x->copyToWorkfile(&target, how);
    ASSERT_NE(copied, nullptr);
    // Read straight from the header: graphAttributes with true makes a record on demand, which
    // would hide that none had been carried over.
    auto *carried = dynamic_cast<GrAttributes *>(copied->header().graphAttributes.get());
    ASSERT_NE(carried, nullptr);
    // The copy must have a record of its own, so that later changes to one series' settings do not
    // reach the other's.
    EXPECT_NE(carried, settings);
    EXPECT_EQ(carried->frameSize, 0);
    EXPECT_EQ(carried->seriesEntry(0)->legendText.toStdString(), "Counts");
}

TEST_F(GraphStorageTest, MatrixViewsDrawItsColumns)
{
    openWorkfile("W", freqUndated, "1", "10");
    auto owned = std::make_unique<Matrix>(3, 10);
    Matrix *m = owned.get();
    // Ownership is given up only after the rename has succeeded; if it fails, the assertion
    // returns and the unique_ptr still deletes the matrix.
    ASSERT_TRUE(m->rename(vstring("M"), true, true));
    (void)owned.release(); // the workfile holds it
    // Column c holds 10c to 10c + 9, so the columns do not overlap and a maximum tells which one
    // was plotted: column 2 runs from 20 to 29, hence the 29 expected below.
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 10; ++row)
            *m->elementAddress(col, row) = 10.0 * col + row;
    std::unique_ptr<viewObject> line(m->makeView(matrixLineGraph, 1));
    ASSERT_FALSE(errorPending()) << errorMessageText().toStdString();
    auto *graph = dynamic_cast<Graph *>(line.get());
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->seriesCount, 3);
    EXPECT_EQ(graph->observationCount, 10);
    EXPECT_EQ(graph->series(2)->maximum, 29);
    // Indexes count from 0 and the default column labels from 1, so series 1 is labelled C2.
    EXPECT_EQ(graph->legendText(1).toStdString(), "C2");
    // The multiple form: codes 40-44, or the option M.
    int code = matrixLineGraph;
    const vstring options[] = {vstring("M")};
    std::unique_ptr<viewObject> multiple(m->runCommand(code, options, vstring()));
    auto *grid = dynamic_cast<Graph *>(multiple.get());
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(grid->isMultiple());
    EXPECT_EQ(grid->subgraphs().size(), 3u);
    std::unique_ptr<viewObject> xy(m->makeView(matrixXyLine + matrixMultipleGraphOffset, 1));
    auto *pairs = dynamic_cast<Graph *>(xy.get());
    ASSERT_NE(pairs, nullptr);
    ASSERT_EQ(pairs->subgraphs().size(), 2u); // column 1 against columns 2 and 3
    // Within a pair, series 0 is the shared column 1 and series 1 the column set against it; the
    // second pair therefore shows C3.
    EXPECT_EQ(pairs->subgraphs()[1]->legendText(1).toStdString(), "C3");
}

} // namespace
} // namespace zolvin
