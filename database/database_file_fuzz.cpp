// database_file_fuzz.cpp: untrusted bytes as the database layer meets them: as a database file
// (opened, listed, every record read as an object image), as one record's image, and as the
// text of the registry and of an alias map. The first byte chooses the reading.
#include "core/dates/basedate.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "database/db_io_specification.h"
#include "database/db_registry.h"
#include "platform/dbase/database_library.h"
#include "platform/testing/scratch_folder.h"
#include "platform/testing/test_files.h"
#include "series/series_services.h"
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

void readImage(const std::vector<std::uint8_t> &bytes)
{
    const CurrentWorkfileSwitch current(&readingWorkfile());
    delete readObjectImageBytes(bytes.data(), bytes.size());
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
    // The workfile and the series as the program installs them at start-up.
    installWorkfileServices();
    installSeriesServices();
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
