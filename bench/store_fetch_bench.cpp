// store_fetch_bench.cpp: STORE and FETCH into and out of a fresh database, beside plain SQLite
// on the same image bytes in the same run: one insert per transaction with the database's own
// journal settings (WAL, synchronous FULL), and one select per name. Two shapes: 1,000 series
// of 1,000 observations, and one series of 1,000,000. Goal: STORE within 1.5 times the plain
// inserts, FETCH within 3 times the plain selects.
//
// Figures: processor time per command, medians of six runs of 20 iterations each (STORE: three
// runs of three, wall time, the fsyncs being most of it), the build before and after
// alternating on one core (taskset -c 6) of the shared 8-core machine at a load of 18 to 23
// (other builds and a simulation); each ratio is taken from the runs of its own binary:
//   1,000 x 1,000   FETCH 9.8 ms beside 4.2 ms plain: 2.3 times (single runs 2.2 to 2.4);
//                   before 12.6 beside 4.3: 3.0 times (2.9 to 3.5). Met with room.
//                   STORE 3.1-4.2 s wall beside 3.3-4.1 s plain (0.9 to 1.1 times; the disk
//                   was slow under the load, 0.4-0.6 s earlier): met, as before.
//   1 x 1,000,000   FETCH 8.7 ms beside 3.4 ms: 2.5 times (1.7 to 3.0); before 9.0 beside 3.3:
//                   2.7 times; this road is unchanged, earlier at a lower load 6.6 beside 3.2.
//                   STORE 106-118 ms wall beside 68-75 ms (1.5 to 1.6 times); before 74-108
//                   beside 54-79 (1.3 to 1.6): unchanged code, the disk's variation.
// A STORE or FETCH command opens each database once (the library keeps the connection for the
// command, its fixed statements prepared), so the write-ahead log is folded in once at the
// end, not after every record. A series record of the workfile's frequency takes FETCH's short
// road: its image comes whole with the one select on the database held open for the command
// (no open of a record stream, no stat of the file per record), the image's header and entry
// are read from memory, and its values go through one series kept for the command straight
// into the workfile's series (before: a holding workfile, a holding series made, named and
// dropped per record, and a stream opened per record). Any other record goes the general road
// from the image already read. An image above 256 KiB is read in place, from the database's
// pages straight into the holding series; smaller ones come with the select. Tried and dropped
// earlier: reading small images in place too (opening each costs more than its copy). What
// remains beside the select (about a third of the time): the values copied into the
// workfile's series (memory not touched since they were made), the image copied out of the
// engine and read into the kept series, and the per-command opening of the database.
#include "app_session.h"

#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/text/error_state.h"
#include "platform/dbase/database_library.h"
#include "series/series.h"
#include "workfile/store/work_io_file.h"
#include "workfile/store/workfile.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace zolvin;

struct Shape {
    int seriesCount;
    int observations;
};
constexpr Shape shapes[] = {{1000, 1000}, {1, 1000000}};

// A program runs: nothing asks, FETCH replaces the series it finds.
bench::AppSession &session()
{
    static bench::AppSession app;
    programState().programRunning = true;
    return app;
}

bool run(const std::string &text)
{
    return executeCommandText(vstring(text));
}

std::string names(const Shape &shape)
{
    std::string text;
    for (int i = 1; i <= shape.seriesCount; ++i)
        text += " S" + std::to_string(i);
    return text;
}

// A workfile of the shape's series, each valued throughout.
void makeWorkfile(const Shape &shape)
{
    run("CREATE U " + std::to_string(shape.observations));
    for (int i = 1; i <= shape.seriesCount; ++i)
        run("GENR S" + std::to_string(i) + "=@TREND*" + std::to_string(i) + "+0.5");
}

std::string freshDatabase(const char *name)
{
    const std::string path = session().file(name);
    std::remove(path.c_str());
    std::remove((path + "-wal").c_str());
    std::remove((path + "-shm").c_str());
    platform::DatabaseLibrary &library = platform::databaseLibrary();
    int handle = -1;
    (void)library.open_database_ex(handle, 1, path, 1, 1, 3000, "", "", "");
    (void)library.close_database(handle);
    return path;
}

void storeDatabase(benchmark::State &state)
{
    const Shape shape = shapes[state.range(0)];
    if (!session().ready()) {
        state.SkipWithError("no session");
        return;
    }
    makeWorkfile(shape);
    const std::string command = "STORE(O, D=" + session().file("store.zdb") + ")" + names(shape);
    for (auto _ : state) {
        state.PauseTiming();
        freshDatabase("store.zdb");
        state.ResumeTiming();
        if (!run(command)) {
            state.SkipWithError(
                ("STORE failed: " + std::to_string(lastShownCommandErrorCode())).c_str());
            break;
        }
    }
}
BENCHMARK(storeDatabase)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

void fetchDatabase(benchmark::State &state)
{
    const Shape shape = shapes[state.range(0)];
    if (!session().ready()) {
        state.SkipWithError("no session");
        return;
    }
    makeWorkfile(shape);
    const std::string path = freshDatabase("fetch.zdb");
    run("STORE(O, D=" + path + ")" + names(shape));
    const std::string command = "FETCH(D=" + path + ")" + names(shape);
    for (auto _ : state)
        if (!run(command)) {
            state.SkipWithError(
                ("FETCH failed: " + std::to_string(lastShownCommandErrorCode())).c_str());
            break;
        }
}
BENCHMARK(fetchDatabase)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

// The plain SQLite figures: the images STORE writes, inserted one per transaction, and read
// back by one select per name.
struct Plain {
    sqlite3 *db = nullptr;
    explicit Plain(const std::string &path)
    {
        std::remove(path.c_str());
        std::remove((path + "-wal").c_str());
        std::remove((path + "-shm").c_str());
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        sqlite3_exec(db,
                     "CREATE TABLE records(name TEXT PRIMARY KEY NOT NULL, image BLOB NOT NULL)",
                     nullptr, nullptr, nullptr);
    }
    ~Plain() { sqlite3_close(db); }
};

std::vector<std::vector<std::uint8_t>> imagesOf(const Shape &shape)
{
    makeWorkfile(shape);
    std::vector<std::vector<std::uint8_t>> images;
    for (int i = 1; i <= shape.seriesCount; ++i) {
        object *s =
            currentWorkfile()->findObject(vstring(("S" + std::to_string(i)).c_str()), 0, false);
        images.push_back(s ? objectImageBytes(*s) : std::vector<std::uint8_t>());
    }
    return images;
}

void insertPlain(Plain &plain, const std::vector<std::vector<std::uint8_t>> &images)
{
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(plain.db, "INSERT OR REPLACE INTO records VALUES(?, ?)", -1, &insert,
                       nullptr);
    for (std::size_t i = 0; i < images.size(); ++i) {
        sqlite3_exec(plain.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        const std::string name = "S" + std::to_string(i + 1);
        sqlite3_bind_text(insert, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_blob(insert, 2, images[i].data(), static_cast<int>(images[i].size()),
                          SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        sqlite3_exec(plain.db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(insert);
}

void storePlainSqlite(benchmark::State &state)
{
    const Shape shape = shapes[state.range(0)];
    if (!session().ready()) {
        state.SkipWithError("no session");
        return;
    }
    const std::vector<std::vector<std::uint8_t>> images = imagesOf(shape);
    for (auto _ : state) {
        state.PauseTiming();
        Plain plain(session().file("plain.db"));
        state.ResumeTiming();
        insertPlain(plain, images);
    }
}
BENCHMARK(storePlainSqlite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

void fetchPlainSqlite(benchmark::State &state)
{
    const Shape shape = shapes[state.range(0)];
    if (!session().ready()) {
        state.SkipWithError("no session");
        return;
    }
    const std::vector<std::vector<std::uint8_t>> images = imagesOf(shape);
    Plain plain(session().file("plain.db"));
    insertPlain(plain, images);
    for (auto _ : state) {
        std::size_t bytes = 0;
        sqlite3_stmt *select = nullptr;
        sqlite3_prepare_v2(plain.db, "SELECT image FROM records WHERE name = ?", -1, &select,
                           nullptr);
        for (int i = 1; i <= shape.seriesCount; ++i) {
            const std::string name = "S" + std::to_string(i);
            sqlite3_bind_text(select, 1, name.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(select) == SQLITE_ROW) {
                std::vector<std::uint8_t> copy(
                    static_cast<const std::uint8_t *>(sqlite3_column_blob(select, 0)),
                    static_cast<const std::uint8_t *>(sqlite3_column_blob(select, 0)) +
                        sqlite3_column_bytes(select, 0));
                bytes += copy.size();
            }
            sqlite3_reset(select);
        }
        sqlite3_finalize(select);
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(fetchPlainSqlite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
