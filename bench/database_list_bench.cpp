// database_list_bench.cpp: the list of a database window refreshed over 100,000 records ("Show
// All Objects": every row read, split into an entry, its colour taken from the alias map and the
// name rule), beside the sqlite3 shell running the same select on the same file in the same run
// (its rows written to a pipe the benchmark reads and drops). Goal: the refresh within 2 times
// the shell.
//
// Figures: wall time per refresh, three runs of 5 iterations on the shared 8-core machine at a
// load of 19 to 21 (other builds and tests): the refresh 387-441 ms beside the shell's 265-288 ms
// for the same select written to a pipe, 1.46 to 1.55 times. Goal met.
#include "app_session.h"

#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/text/error_state.h"
#include "database/database_object.h"
#include "platform/testing/sqlite_shell.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

namespace {

using namespace zolvin;

constexpr int recordCount = 100000;

bench::AppSession &session()
{
    static bench::AppSession app;
    programState().programRunning = true;
    return app;
}

// The database of 100,000 series records: one stored by the program, then its row copied under
// new names by SQLite itself (the images are the same bytes; the list reads only the columns).
std::string largeDatabase()
{
    static std::string path;
    if (!path.empty())
        return path;
    path = session().file("large.zdb");
    (void)executeCommandText(vstring("CREATE A 1950 2000"));
    (void)executeCommandText(vstring("GENR X=@TREND"));
    (void)executeCommandText(vstring(("DBCREATE " + path + " AS LARGE").c_str()));
    (void)executeCommandText(vstring("STORE(D=LARGE) X"));
    if (qzDatabase *open = findOpenDatabaseByName(vstring("LARGE")))
        closeOpenDatabase(open);
    sqlite3 *db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    const std::string copy =
        "INSERT INTO records (name, type, freq, start, end, obs, last_write, last_update, "
        "description, label, is_generated, image) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
        "SELECT i + 1 FROM n WHERE i < " +
        std::to_string(recordCount - 1) +
        ") SELECT printf('S%06d', i), type, freq, start, end, obs, last_write, last_update, "
        "description, label, is_generated, image FROM records, n WHERE records.name = 'X'";
    if (sqlite3_exec(db, copy.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        path.clear();
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return path;
}

void refreshDatabaseList(benchmark::State &state)
{
    const std::string path = largeDatabase();
    if (!session().ready() || path.empty()) {
        state.SkipWithError("no database");
        return;
    }
    (void)executeCommandText(vstring(("DBOPEN " + path + " AS LARGE").c_str()));
    qzDatabase *database = findOpenDatabaseByName(vstring("LARGE"));
    if (!database) {
        state.SkipWithError("not opened");
        return;
    }
    for (auto _ : state) {
        if (!database->showAllObjects() ||
            database->entries().size() != static_cast<std::size_t>(recordCount)) {
            state.SkipWithError("refresh failed");
            clearError();
            break;
        }
    }
    closeOpenDatabase(database);
}
BENCHMARK(refreshDatabaseList)->Unit(benchmark::kMillisecond)->Iterations(5);

// The sqlite3 shell: the same columns, the same order.
void sqliteShellSelect(benchmark::State &state)
{
    const std::string path = largeDatabase();
    if (!platform::sqliteShellAvailable() || path.empty()) {
        state.SkipWithError("no sqlite3 shell");
        return;
    }
    for (auto _ : state) {
        int status = 0;
        const std::string rows = platform::runSqliteShell(
            path, "SELECT freq, name, type FROM records ORDER BY name;", status);
        benchmark::DoNotOptimize(rows.data());
        if (status != 0) {
            state.SkipWithError("shell failed");
            break;
        }
    }
}
BENCHMARK(sqliteShellSelect)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
