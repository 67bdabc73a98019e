// scripted_library.h: the test version of the database library: a real library underneath, with
// scripted errors on chosen calls and a count of the calls made.
#pragma once

#include "platform/dbase/database_library.h"

#include <map>
#include <string>
#include <utility>

namespace zolvin::platform {

// Forwards every call to the library underneath (the SQLite one unless
// given another) and fails chosen calls instead: the Nth call of all, or
// the next call of an operation by name. A scripted failure sets the error
// number and message as the library would; with `perform` set the call is
// made first and its own result replaced (error 1400 reports a full cache
// after a call that worked). Server logins (202, 304) exist here alone:
// `acceptPasswords` lets an open with a password through to a library that
// has none.
class ScriptedDatabaseLibrary final : public DatabaseLibrary {
public:
    struct Failure {
        int number = 0;
        std::string message;
        bool perform = false;
    };

    ScriptedDatabaseLibrary();
    explicit ScriptedDatabaseLibrary(DatabaseLibrary &underneath);
    ~ScriptedDatabaseLibrary() override;

    // The Nth call from now (1 the next) fails.
    void failCall(int n, Failure failure);
    // The next call of the operation (its name, "open_database_ex") fails; with passed, that
    // many calls of it go through first.
    void failNext(const std::string &operation, Failure failure, int passed = 0);
    // Calls made since the library was made.
    int callCount() const { return calls_; }
    bool acceptPasswords = false;
    // The last password an open was given (kept for tests of the login).
    std::string lastPassword;
    std::string lastUser;
    // The percentage the last prune_database call kept; -1 before one.
    int lastPrunePercent = -1;

    int qz_dbase_initialise() override;
    void qz_dbase_cleanup() override;
    int open_database_ex(DatabaseHandle &handle, int format, const std::string &path, int create,
                         int write, int timeout, const std::string &server, const std::string &user,
                         const std::string &password) override;
    int close_database(DatabaseHandle handle) override;
    int get_format_type(DatabaseHandle handle, int &format) override;
    int get_link_type(DatabaseHandle handle, int &linkType) override;
    int get_record_file_stats(DatabaseHandle handle, int &records, int &pages,
                              int &freePages) override;
    int remove_database_ex(int format, const std::string &path, const std::string &server,
                           const std::string &user, const std::string &password) override;
    int filename_to_format(const std::string &path) override;
    int get_format_attributes(int format, std::string &shortName, std::string &extension,
                              int &kind) override;
    int check_format(int format) override;
    int open_blob_by_name(DatabaseHandle handle, const std::string &name, int mode, int write,
                          int &size) override;
    int read_blob(DatabaseHandle handle, void *bytes, std::int64_t count,
                  std::int64_t &read) override;
    int write_blob(DatabaseHandle handle, const void *bytes, std::int64_t count) override;
    int read_record_image(DatabaseHandle handle, const std::string &name,
                          std::vector<unsigned char> &bytes, bool &whole) override;
    // Handed through uncounted: it reports on the read before it and cannot fail alone.
    int get_read_record_type(DatabaseHandle handle, std::string &type) override;
    int seek_blob(DatabaseHandle handle, std::int64_t offset, int whence) override;
    int tell_blob(DatabaseHandle handle, std::int64_t &offset) override;
    int set_blob_columns(DatabaseHandle handle, const RecordColumns &columns) override;
    int close_blob(DatabaseHandle handle) override;
    int get_last_record_written(DatabaseHandle handle, std::string &name) override;
    int delete_record_by_name(DatabaseHandle handle, const std::string &name) override;
    int delete_record_by_search(DatabaseHandle handle, const RecordCondition &condition,
                                int &deleted) override;
    int rename_record_by_name(DatabaseHandle handle, const std::string &from,
                              const std::string &to) override;
    int copy_record_by_name(DatabaseHandle handle, const std::string &from, const std::string &to,
                            int overwrite) override;
    int get_record_info_by_name(DatabaseHandle handle, const std::string &name,
                                std::string &info) override;
    int select_record_by_search(DatabaseHandle handle, const std::vector<RecordField> &fields,
                                const RecordCondition &condition, RecordField order,
                                bool descending) override;
    int read_record(DatabaseHandle handle, int &count, std::string &row, char separator) override;
    int abort_selection(DatabaseHandle handle) override;
    int alias_map_create(AliasMapHandle &map) override;
    int alias_map_load(AliasMapHandle map, const std::string &path,
                       const std::string &key) override;
    int alias_map_save(AliasMapHandle map, const std::string &path, const std::string &oldKey,
                       const std::string &newKey) override;
    int alias_map_destroy(AliasMapHandle map) override;
    int alias_map_insert_entry(AliasMapHandle map, const std::string &lhs,
                               const std::string &rhs) override;
    int alias_map_lookup_entry_by_lhs(AliasMapHandle map, const std::string &lhs,
                                      std::string &rhs) override;
    int alias_map_lookup_entry_by_rhs(AliasMapHandle map, const std::string &rhs,
                                      std::string &lhs) override;
    int alias_map_write_to_buffer(AliasMapHandle map, std::string &text) override;
    int alias_map_read_from_buffer(AliasMapHandle map, const std::string &text) override;
    int check_all(DatabaseHandle handle, int &found) override;
    int check_record_key(DatabaseHandle handle, int &found) override;
    int prune_database(DatabaseHandle handle, int percentKept) override;
    int get_errno() override;
    std::string get_errmsg() override;
    void clear_error() override;

private:
    // Counts the call; true (the scripted failure in `failure`) when it fails.
    bool scripted(const char *operation, Failure &failure);
    // Runs the call unless scripted; the call's or the script's result.
    template <class Call> int run(const char *operation, Call call);

    std::unique_ptr<DatabaseLibrary> own_; // the library made when none was given
    DatabaseLibrary &under_;
    int calls_ = 0;
    std::map<int, Failure> byNumber_;
    std::map<std::string, std::pair<Failure, int>> byName_; // with the calls still let through
    int errno_ = 0; // a scripted error, in place of the library's
    std::string message_;
};

} // namespace zolvin::platform
