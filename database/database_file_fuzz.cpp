// database_file_fuzz.cpp: untrusted bytes as the database layer meets them: as a database file
// (opened, listed, every record fetched as FETCH's general road reads it into a holding workfile,
// and every object that loads printed: its current view, view 0 and view 1 in their text form), as
// one record's image, and as the text of the registry and of an alias map. Every kind of object a
// record can hold is read: series, groups, matrices, scalars, tables, graphs, VARs and the
// equations of every estimator, with their records installed as at start-up. The first byte
// chooses the reading.
#include "core/dates/basedate.h"
#include "core/objects/object_list.h"
#include "core/objects/view_object.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "database/database_services.h"
#include "database/db_io_specification.h"
#include "database/db_registry.h"
#include "equation/equation_records.h"
#include "graph/graph_attributes.h"
#include "graph/graph_records.h"
#include "numeric/matrix/scalar.h"
#include "output/dense_records.h"
#include "platform/dbase/database_library.h"
#include "platform/testing/scratch_folder.h"
#include "platform/testing/test_files.h"
#include "series/series_services.h"
#include "statespace/statespace_record.h"
#include "system/pool_records.h"
#include "system/system_records.h"
#include "var/var_records.h"
#include "workfile/store/holding_workfile.h"
#include "workfile/store/work_io_file.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_services.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace zolvin;

namespace {

platform::ScratchFolder &scratch()
{
    static platform::ScratchFolder folder;
    return folder;
}

// A quarterly workfile current while records are read.
workfile &readingWorkfile()
{
    static workfile *wf = [] {
        auto *made = new workfile;
        (void)made->create(freqQuarterly, vstring("1990:1"), vstring("1999:4"));
        clearError();
        return made;
    }();
    return *wf;
}

// Every view of the object that printing may reach, made and turned into
// text; a view that fails leaves an error, which is dropped.
void printViews(nobject &obj)
{
    for (const int code : {-1, 0, 1}) {
        viewObject *view = obj.makeView(code, 1);
        if (view && !errorPending())
            (void)view->textForm(true);
        if (view && view != &obj)
            (void)releaseObject(view);
        clearError();
    }
}

// Prints every named object of the workfile but its internal series.
void printEveryObject(workfile &wf)
{
    const objectList &list = *wf.objects();
    for (int i = 0; i < list.count(); ++i)
        if (auto *obj = dynamic_cast<nobject *>(list.at(i)); obj && !wf.isInternalSeries(*obj))
            printViews(*obj);
}

void readImage(const std::vector<std::uint8_t> &bytes)
{
    const CurrentWorkfileSwitch current(&readingWorkfile());
    object *loaded = readObjectImageBytes(bytes.data(), bytes.size());
    if (auto *named = dynamic_cast<nobject *>(loaded); named && !errorPending())
        printViews(*named);
    delete loaded;
    clearError();
}

// A record read as FETCH's general road reads it: into a holding workfile of
// its range, checked against the record's type and length, its objects printed.
void fetchRecord(const std::string &file, const std::string &name)
{
    const CurrentWorkfileSwitch current(&readingWorkfile());
    std::unique_ptr<HelperWF> holding =
        loadHelperWorkfileFromFile(vstring(name), vstring(file), vstring());
    if (holding && !errorPending()) {
        const CurrentWorkfileSwitch inside(holding.get());
        printEveryObject(*holding);
    }
    holding.reset();
    clearError();
}

void readDatabaseFile(const std::uint8_t *data, std::size_t size)
{
    const std::string file = scratch().file("fuzz.zdb");
    for (const char *suffix : {"-wal", "-shm"})
        std::remove((file + suffix).c_str());
    file_testing::writeFileBytes(file, std::vector<std::uint8_t>(data, data + size));
    DBIOSpecification stream(vstring(file), -1);
    if (stream.openDatabase(false) < 0) {
        clearError();
        return;
    }
    platform::DatabaseLibrary &library = platform::databaseLibrary();
    using platform::RecordField;
    std::vector<std::string> names;
    if (library.select_record_by_search(stream.handle(),
                                        {RecordField::name, RecordField::type, RecordField::freq,
                                         RecordField::start, RecordField::end, RecordField::obs},
                                        {}, RecordField::name, false) == 0) {
        for (int row = 0; row < 1000; ++row) {
            int count = 0;
            std::string text;
            if (library.read_record(stream.handle(), count, text, ',') != 0 || count == 0)
                break;
            names.push_back(text.substr(0, text.find(',')));
        }
    }
    library.clear_error();
    stream.close();
    for (const std::string &name : names) {
        fetchRecord(file, name);
        DBIOSpecification record(vstring(file), -1);
        record.setFileName(vstring(name));
        if (!record.openForReading(true)) {
            clearError();
            continue;
        }
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(
            std::max<std::int64_t>(0, std::min<std::int64_t>(record.size(), 1 << 20))));
        bytes.resize(static_cast<std::size_t>(
            record.read(bytes.data(), static_cast<std::int64_t>(bytes.size()))));
        record.close();
        clearError();
        readImage(bytes);
    }
    qzDBRegistry::instance().purgeTemporaryDatabaseSpecs();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The workfile, the series and the records of every object kind as the
    // program installs them at start-up: scalars, frozen tables, equations
    // (19 with their results 17 and statistics 18), VARs (36 with their
    // settings 50 and 51), graphs (46 and 56 with their attribute, series and
    // object records) and the attribute blocks of named objects; and the
    // database streams FETCH reads records through.
    installScalarServices();
    installWorkfileServices();
    installSeriesServices();
    installTableRecords();
    installEquationRecords();
    installVarRecords();
    // The system (37).
    installSystemRecords();
    installPoolRecords();
    installStateSpaceRecords();
    buildDefaultRecord();
    installGraphRecords();
    installDatabaseServices();
    zolvinIni().dbIniPath = vstring(scratch().path());
    qzDBRegistry::instance().setFolder(vstring(scratch().path()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t mode = data[0] % 4;
    ++data;
    --size;
    switch (mode) {
    case 0:
        readDatabaseFile(data, size);
        break;
    case 1:
        readImage(std::vector<std::uint8_t>(data, data + size));
        break;
    case 2: {
        file_testing::writeFileBytes(scratch().file("qzDB.ini"),
                                     std::vector<std::uint8_t>(data, data + size));
        qzDBRegistry registry;
        registry.load(vstring(scratch().path()));
        for (const auto &entry : registry.entries())
            (void)registry.lookupDatabaseSpec(entry->alias);
        (void)registry.fileText();
        clearError();
        break;
    }
    case 3: {
        platform::DatabaseLibrary &library = platform::databaseLibrary();
        const std::string text(reinterpret_cast<const char *>(data), size);
        file_testing::writeFileText(scratch().file("obalias.ini"), text);
        platform::AliasMapHandle map = platform::noAliasMap;
        (void)library.alias_map_create(map);
        (void)library.alias_map_read_from_buffer(map, text);
        (void)library.alias_map_load(map, scratch().file("obalias.ini"), "/d/macro");
        std::string out;
        (void)library.alias_map_write_to_buffer(map, out);
        (void)library.alias_map_destroy(map);
        library.clear_error();
        break;
    }
    }
    return 0;
}
