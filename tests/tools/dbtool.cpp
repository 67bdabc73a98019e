// dbtool.cpp: makes and inspects databases for the tests: create, put objects from a workfile
// file, list, dump a record's image, check. Not installed.
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "database/db_io_specification.h"
#include "platform/dbase/database_library.h"
#include "shell/start_up.h"
#include "workfile/store/work_io_file.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_io.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

using namespace zolvin;

namespace {

// Runs one database command per call and turns its outcome into the exit status: 0 for success, 1
// for a failure, 2 for words that fit no command. main chooses the command by its word and the
// number of words, once the settings and layer services are in place. The commands that read a
// database work through a DBIOSpecification stream, whose handle they also lend to the database
// library, while put goes from a loaded workfile to writeObjectImage. Failures there end in
// failed(), which prints the one pending error and clears it.
int usage()
{
    std::cerr << "usage: dbtool create DB | put DB WORKFILE NAME... [-n] | list DB |"
                 " dump DB NAME | check DB\n";
    return 2;
}

// Shows the pending error as the program shows it; the exit status 1.
int failed()
{
    std::cerr << "dbtool: " << errorMessageText().toStdString() << '\n';
    clearError();
    return 1;
}

int create(const std::string &path)
{
    platform::DatabaseLibrary &library = platform::databaseLibrary();
    int handle = -1;
    // No stream takes part here, so the message comes straight from the library and not from the
    // pending error that failed() prints.
    if (library.open_database_ex(handle, 1, path, 1, 1, 3000, "", "", "") != 0) {
        std::cerr << "dbtool: " << library.get_errmsg() << '\n';
        return 1;
    }
    (void)library.close_database(handle);
    return 0;
}

// Writes the named objects of a workfile file into the database, replacing
// records of the same name unless -n is given.
int put(const std::string &database, const std::string &file, std::vector<std::string> names)
{
    bool replace = true;
    // The flag may stand anywhere among the names. It is taken out here so that the loop below
    // doesn't look for an object called "-n".
    std::erase_if(names, [&replace](const std::string &name) {
        if (name != "-n")
            return false;
        replace = false;
        return true;
    });
    std::unique_ptr<workfile> wf(loadWorkfileFromFile(vstring(std::string_view(file))));
    if (!wf)
        return failed();
    // Declared after wf, so it is destroyed first, while the workfile it refers to still exists.
    const CurrentWorkfileSwitch current(wf.get());
    for (const std::string &name : names) {
        vstring upper;
        upper.assignUpperCase(name.c_str());
        // The lookup uses the upper-case name; the stream below gets the name as it was typed.
        object *found = wf->findObject(upper, 0, false);
        if (!found) {
            // The first missing name ends the command, but objects named before it have already
            // been written and stay in the database.
            std::cerr << "dbtool: " << name << " is not in " << file << '\n';
            return 1;
        }
        // Each object needs a stream of its own, because writeObjectImage takes the stream over.
        auto stream = std::make_unique<DBIOSpecification>(vstring(std::string_view(database)), -1);
        stream->setReplace(replace);
        stream->setFileName(vstring(std::string_view(name)));
        if (!writeObjectImage(*found, std::move(stream)))
            return failed();
    }
    return 0;
}

int list(const std::string &database)
{
    DBIOSpecification stream(vstring(std::string_view(database)), -1);
    if (stream.openDatabase(false) < 0)
        return failed();
    platform::DatabaseLibrary &library = platform::databaseLibrary();
    using platform::RecordField;
    const std::vector<RecordField> fields = {RecordField::name, RecordField::type,
                                             RecordField::freq, RecordField::start,
                                             RecordField::end,  RecordField::obs};
    if (library.select_record_by_search(stream.handle(), fields, {}, RecordField::name, false) !=
        0) {
        (void)stream.checkLibraryError();
        return failed();
    }
    for (;;) {
        int count = 0;
        std::string row;
        if (library.read_record(stream.handle(), count, row, ',') != 0) {
            (void)stream.checkLibraryError();
            return failed();
        }
        // A read that succeeds with a count of zero marks the end of the records, not an error.
        if (count == 0)
            break;
        std::cout << row << '\n';
    }
    stream.close();
    return 0;
}

int dump(const std::string &database, const std::string &name)
{
    DBIOSpecification stream(vstring(std::string_view(database)), -1);
    stream.setFileName(vstring(std::string_view(name)));
    if (!stream.openForReading(true))
        return failed();
    // A negative size is raised to 0, since the cast to size_t would turn it into a huge length.
    std::vector<char> bytes(static_cast<std::size_t>(std::max<std::int64_t>(stream.size(), 0)));
    const std::int64_t got = stream.read(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    stream.close();
    // Tested before anything is written, so a failed read puts no partial image on standard
    // output.
    if (errorPending())
        return failed();
    std::fwrite(bytes.data(), 1, static_cast<std::size_t>(got), stdout);
    return 0;
}

int check(const std::string &database)
{
    DBIOSpecification stream(vstring(std::string_view(database)), -1);
    if (stream.openDatabase(false) < 0)
        return failed();
    int found = 0;
    // Both the call's status and the count it fills in must be zero before "ok" is printed.
    if (platform::databaseLibrary().check_all(stream.handle(), found) != 0 || found) {
        (void)stream.checkLibraryError();
        return failed();
    }
    stream.close();
    std::cout << "ok\n";
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> words(argv + 1, argv + argc);
    if (words.size() < 2)
        return usage();
    // The error state is cleared after the settings are read, so that an error left by them isn't
    // taken for the command's own, as by dump(), which tests errorPending().
    ReadAllSettings();
    clearError();
    installLayerServices();
    const std::string &command = words[0];
    if (command == "create" && words.size() == 2)
        return create(words[1]);
    if (command == "put" && words.size() >= 4)
        return put(words[1], words[2], {words.begin() + 3, words.end()});
    if (command == "list" && words.size() == 2)
        return list(words[1]);
    if (command == "dump" && words.size() == 3)
        return dump(words[1], words[2]);
    if (command == "check" && words.size() == 2)
        return check(words[1]);
    return usage();
}
