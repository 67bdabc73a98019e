// scripted_library.cpp: the test version of the database library.
#include "platform/dbase/scripted_library.h"

namespace zolvin::platform {

// Stands between a caller and a real database library and makes chosen calls fail. Most operations
// go through run, which asks scripted about the call: it either reaches under_ or returns the
// scripted number, with or without the real call made first. failCall and failNext fill the two
// script maps beforehand, and an entry is used up by its failure. errno_ and message_ hold a
// scripted error until the next operation through run or clear_error. This constructor binds
// under_ to own_, so own_ must be declared first.
ScriptedDatabaseLibrary::ScriptedDatabaseLibrary()
    : own_(makeSqliteDatabaseLibrary()), under_(*own_)
{
}

// Borrows the library: own_ stays empty, and the one passed in must outlive this object.
ScriptedDatabaseLibrary::ScriptedDatabaseLibrary(DatabaseLibrary &underneath) : under_(underneath)
{
}

ScriptedDatabaseLibrary::~ScriptedDatabaseLibrary() = default;

void ScriptedDatabaseLibrary::failCall(int n, Failure failure)
{
    // Counts from now, not from the start: with four calls made, n = 2 fails the sixth. The count
    // goes up before the lookup, so n = 1 is the next counted call and 0 never matches.
    byNumber_[calls_ + n] = std::move(failure);
}

void ScriptedDatabaseLibrary::failNext(const std::string &operation, Failure failure, int passed)
{
    // The operation must be spelled as the text its method hands to run. With passed = 2 the third
    // call fails. A second script for the same operation replaces the first.
    byName_[operation] = {std::move(failure), passed};
}

bool ScriptedDatabaseLibrary::scripted(const char *operation, Failure &failure)
{
    // Counted before the lookup, and whether or not the call fails, so that the numbers given to
    // failCall stay in step with the calls made.
    ++calls_;
    // A number goes before a name. A call failed by its number does not use up one of the passes
    // of a script by name.
    if (const auto found = byNumber_.find(calls_); found != byNumber_.end()) {
        // Copied out first, as erasing the entry destroys it.
        failure = found->second;
        byNumber_.erase(found);
        return true;
    }
    if (const auto found = byName_.find(operation); found != byName_.end()) {
        if (found->second.second > 0) {
            // This call is let through and one pass is used up; the failure comes once none are
            // left.
            --found->second.second;
            return false;
        }
        failure = found->second.first;
        // The script works once; the next call of this operation goes through again.
        byName_.erase(found);
        return true;
    }
    return false;
}

// The common path of the scripted operations. The call is a lambda holding references to the
// method's arguments, which is sound because it runs before the method returns or not at all.
template <class Call> int ScriptedDatabaseLibrary::run(const char *operation, Call call)
{
    Failure failure;
    if (!scripted(operation, failure)) {
        // Drops an earlier scripted error, so that get_errno and get_errmsg report what the
        // library underneath says about this call.
        errno_ = 0;
        message_.clear();
        return call();
    }
    // Plays an operation that took effect but is reported as failed: the work is done and the
    // outputs are filled, and the real result is discarded. Without perform, nothing underneath
    // happens and the outputs keep the caller's values.
    if (failure.perform)
        (void)call();
    // The real call may have left an error of its own; it is cleared so that the scripted one
    // alone stands.
    under_.clear_error();
    errno_ = failure.number;
    message_ = failure.message;
    return failure.number;
}

int ScriptedDatabaseLibrary::qz_dbase_initialise()
{
    return run("qz_dbase_initialise", [&] { return under_.qz_dbase_initialise(); });
}

void ScriptedDatabaseLibrary::qz_dbase_cleanup()
{
    // Returns nothing that could be made to fail, so it is neither counted nor scripted.
    under_.qz_dbase_cleanup();
}

int ScriptedDatabaseLibrary::open_database_ex(DatabaseHandle &handle, int format,
                                              const std::string &path, int create, int write,
                                              int timeout, const std::string &server,
                                              const std::string &user, const std::string &password)
{
    // Noted before the script is asked, so a test can see what was offered even when the open is
    // made to fail.
    lastUser = user;
    lastPassword = password;
    return run("open_database_ex", [&] {
        return under_.open_database_ex(handle, format, path, create, write, timeout, server, user,
                                       acceptPasswords ? std::string() : password);
    });
}

int ScriptedDatabaseLibrary::close_database(DatabaseHandle handle)
{
    // A scripted failure without perform leaves the database open underneath, and the handle still
    // has to be closed by a later call.
    return run("close_database", [&] { return under_.close_database(handle); });
}

int ScriptedDatabaseLibrary::get_format_type(DatabaseHandle handle, int &format)
{
    return run("get_format_type", [&] { return under_.get_format_type(handle, format); });
}

int ScriptedDatabaseLibrary::get_link_type(DatabaseHandle handle, int &linkType)
{
    return run("get_link_type", [&] { return under_.get_link_type(handle, linkType); });
}

int ScriptedDatabaseLibrary::get_record_file_stats(DatabaseHandle handle, int &records, int &pages,
                                                   int &freePages)
{
    return run("get_record_file_stats",
               [&] { return under_.get_record_file_stats(handle, records, pages, freePages); });
}

int ScriptedDatabaseLibrary::remove_database_ex(int format, const std::string &path,
                                                const std::string &server, const std::string &user,
                                                const std::string &password)
{
    // Unlike open_database_ex, this hands the password down as given and does not record it.
    return run("remove_database_ex",
               [&] { return under_.remove_database_ex(format, path, server, user, password); });
}

int ScriptedDatabaseLibrary::filename_to_format(const std::string &path)
{
    // Counted, so it takes up a number in the sequence failCall uses, but it cannot be made to
    // fail: its result is a format and not an error number.
    ++calls_;
    return under_.filename_to_format(path);
}

int ScriptedDatabaseLibrary::get_format_attributes(int format, std::string &shortName,
                                                   std::string &extension, int &kind)
{
    // Takes part in the count but not in the scripts, so a failure set for its number does not
    // strike here.
    ++calls_;
    return under_.get_format_attributes(format, shortName, extension, kind);
}

int ScriptedDatabaseLibrary::check_format(int format)
{
    return run("check_format", [&] { return under_.check_format(format); });
}

int ScriptedDatabaseLibrary::open_blob_by_name(DatabaseHandle handle, const std::string &name,
                                               int mode, int write, int &size)
{
    return run("open_blob_by_name",
               [&] { return under_.open_blob_by_name(handle, name, mode, write, size); });
}

int ScriptedDatabaseLibrary::read_blob(DatabaseHandle handle, void *bytes, std::int64_t count,
                                       std::int64_t &read)
{
    // After a scripted failure without perform, bytes and read are as the caller left them, so a
    // caller must not use read before looking at the result.
    return run("read_blob", [&] { return under_.read_blob(handle, bytes, count, read); });
}

int ScriptedDatabaseLibrary::read_record_image(DatabaseHandle handle, const std::string &name,
                                               std::vector<unsigned char> &bytes, bool &whole)
{
    return run("read_record_image",
               [&] { return under_.read_record_image(handle, name, bytes, whole); });
}

int ScriptedDatabaseLibrary::get_read_record_type(DatabaseHandle handle, std::string &type)
{
    // Passes straight through: it moves no call number and leaves a scripted error in place.
    return under_.get_read_record_type(handle, type);
}

int ScriptedDatabaseLibrary::write_blob(DatabaseHandle handle, const void *bytes,
                                        std::int64_t count)
{
    // With perform, the bytes are written although the caller is told they were not, which tests
    // how a writer copes with a record it believes incomplete.
    return run("write_blob", [&] { return under_.write_blob(handle, bytes, count); });
}

int ScriptedDatabaseLibrary::seek_blob(DatabaseHandle handle, std::int64_t offset, int whence)
{
    return run("seek_blob", [&] { return under_.seek_blob(handle, offset, whence); });
}

int ScriptedDatabaseLibrary::tell_blob(DatabaseHandle handle, std::int64_t &offset)
{
    return run("tell_blob", [&] { return under_.tell_blob(handle, offset); });
}

int ScriptedDatabaseLibrary::set_blob_columns(DatabaseHandle handle, const RecordColumns &columns)
{
    return run("set_blob_columns", [&] { return under_.set_blob_columns(handle, columns); });
}

int ScriptedDatabaseLibrary::close_blob(DatabaseHandle handle)
{
    // Without perform, the library underneath is not told to close, so the blob stays open there.
    return run("close_blob", [&] { return under_.close_blob(handle); });
}

int ScriptedDatabaseLibrary::get_last_record_written(DatabaseHandle handle, std::string &name)
{
    return run("get_last_record_written",
               [&] { return under_.get_last_record_written(handle, name); });
}

int ScriptedDatabaseLibrary::delete_record_by_name(DatabaseHandle handle, const std::string &name)
{
    return run("delete_record_by_name", [&] { return under_.delete_record_by_name(handle, name); });
}

int ScriptedDatabaseLibrary::delete_record_by_search(DatabaseHandle handle,
                                                     const RecordCondition &condition, int &deleted)
{
    // With perform, the records are gone and deleted holds their number even though the result is
    // a failure.
    return run("delete_record_by_search",
               [&] { return under_.delete_record_by_search(handle, condition, deleted); });
}

int ScriptedDatabaseLibrary::rename_record_by_name(DatabaseHandle handle, const std::string &from,
                                                   const std::string &to)
{
    return run("rename_record_by_name",
               [&] { return under_.rename_record_by_name(handle, from, to); });
}

int ScriptedDatabaseLibrary::copy_record_by_name(DatabaseHandle handle, const std::string &from,
                                                 const std::string &to, int overwrite)
{
    return run("copy_record_by_name",
               [&] { return under_.copy_record_by_name(handle, from, to, overwrite); });
}

int ScriptedDatabaseLibrary::get_record_info_by_name(DatabaseHandle handle, const std::string &name,
                                                     std::string &info)
{
    return run("get_record_info_by_name",
               [&] { return under_.get_record_info_by_name(handle, name, info); });
}

int ScriptedDatabaseLibrary::select_record_by_search(DatabaseHandle handle,
                                                     const std::vector<RecordField> &fields,
                                                     const RecordCondition &condition,
                                                     RecordField order, bool descending)
{
    return run("select_record_by_search", [&] {
        return under_.select_record_by_search(handle, fields, condition, order, descending);
    });
}

int ScriptedDatabaseLibrary::read_record(DatabaseHandle handle, int &count, std::string &row,
                                         char separator)
{
    // Each row is a call of its own, so failNext("read_record", failure, 2) lets two rows through
    // and breaks the selection at the third.
    return run("read_record", [&] { return under_.read_record(handle, count, row, separator); });
}

int ScriptedDatabaseLibrary::abort_selection(DatabaseHandle handle)
{
    // Goes through run as well, so tidying up after a failed read clears that read's scripted
    // error; a caller who wants its number and text must fetch them first.
    return run("abort_selection", [&] { return under_.abort_selection(handle); });
}

int ScriptedDatabaseLibrary::alias_map_create(AliasMapHandle &map)
{
    // On a failure without perform no map is made and the caller's handle is unchanged.
    return run("alias_map_create", [&] { return under_.alias_map_create(map); });
}

int ScriptedDatabaseLibrary::alias_map_load(AliasMapHandle map, const std::string &path,
                                            const std::string &key)
{
    return run("alias_map_load", [&] { return under_.alias_map_load(map, path, key); });
}

int ScriptedDatabaseLibrary::alias_map_save(AliasMapHandle map, const std::string &path,
                                            const std::string &oldKey, const std::string &newKey)
{
    // With perform the save takes place underneath, so the file may already depend on newKey when
    // the caller sees the failure.
    return run("alias_map_save", [&] { return under_.alias_map_save(map, path, oldKey, newKey); });
}

int ScriptedDatabaseLibrary::alias_map_destroy(AliasMapHandle map)
{
    // Without perform the map lives on underneath and its handle is still to be destroyed.
    return run("alias_map_destroy", [&] { return under_.alias_map_destroy(map); });
}

int ScriptedDatabaseLibrary::alias_map_insert_entry(AliasMapHandle map, const std::string &lhs,
                                                    const std::string &rhs)
{
    return run("alias_map_insert_entry",
               [&] { return under_.alias_map_insert_entry(map, lhs, rhs); });
}

int ScriptedDatabaseLibrary::alias_map_lookup_entry_by_lhs(AliasMapHandle map,
                                                           const std::string &lhs, std::string &rhs)
{
    return run("alias_map_lookup_entry_by_lhs",
               [&] { return under_.alias_map_lookup_entry_by_lhs(map, lhs, rhs); });
}

int ScriptedDatabaseLibrary::alias_map_lookup_entry_by_rhs(AliasMapHandle map,
                                                           const std::string &rhs, std::string &lhs)
{
    return run("alias_map_lookup_entry_by_rhs",
               [&] { return under_.alias_map_lookup_entry_by_rhs(map, rhs, lhs); });
}

int ScriptedDatabaseLibrary::alias_map_write_to_buffer(AliasMapHandle map, std::string &text)
{
    return run("alias_map_write_to_buffer",
               [&] { return under_.alias_map_write_to_buffer(map, text); });
}

int ScriptedDatabaseLibrary::alias_map_read_from_buffer(AliasMapHandle map, const std::string &text)
{
    return run("alias_map_read_from_buffer",
               [&] { return under_.alias_map_read_from_buffer(map, text); });
}

int ScriptedDatabaseLibrary::check_all(DatabaseHandle handle, int &found)
{
    // The result tells whether the check ran, and found is a separate output; a scripted failure
    // changes the first and, without perform, leaves the second alone.
    return run("check_all", [&] { return under_.check_all(handle, found); });
}

int ScriptedDatabaseLibrary::check_record_key(DatabaseHandle handle, int &found)
{
    return run("check_record_key", [&] { return under_.check_record_key(handle, found); });
}

int ScriptedDatabaseLibrary::prune_database(DatabaseHandle handle, int percentKept)
{
    // Recorded ahead of the script, so the percentage asked for is known even when pruning is made
    // to fail.
    lastPrunePercent = percentKept;
    return run("prune_database", [&] { return under_.prune_database(handle, percentKept); });
}

int ScriptedDatabaseLibrary::get_errno()
{
    // A scripted error hides the one underneath. Asking is not counted, so a test's call numbers
    // do not shift when the caller looks up an error.
    return errno_ ? errno_ : under_.get_errno();
}

std::string ScriptedDatabaseLibrary::get_errmsg()
{
    // Decided by errno_ and not by the text, so a scripted failure with an empty message is
    // reported as empty.
    return errno_ ? message_ : under_.get_errmsg();
}

void ScriptedDatabaseLibrary::clear_error()
{
    // Clears both layers; otherwise an older error underneath would show once the scripted one is
    // gone. Scripts still waiting are kept.
    errno_ = 0;
    message_.clear();
    under_.clear_error();
}

} // namespace zolvin::platform
