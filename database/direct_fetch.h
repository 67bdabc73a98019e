// direct_fetch.h: FETCH's short road for a series record of the current workfile's frequency:
// the record's image read in one step on a database opened once for the command, its values
// placed in the workfile's series with no holding workfile.
#pragma once

#include "core/text/vstring.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zolvin {

class DBIOSpecification;
class HelperWF;
class series;

// While one lives (a FETCH or UPDATE command; the scopes nest, the innermost
// serves), the series records of the current workfile's frequency are placed
// straight into the current workfile: read in one step on the database kept
// open for the scope, their values read into one series kept for the scope
// and placed by `series::fetchFromRange`, under the rules of
// `series::fetchFromDatabase` (the overwrite question, UPDATE keeping types,
// 998 outside the range, NA, label, conversion word and time stamp). Every
// other record goes the general road, from the image already read.
class DirectSeriesFetch {
public:
    enum class Outcome {
        notTried, // nothing read: the caller takes the general road
        placed,   // the series went the short road (placed, declined, or its error pending)
        failed,   // the record could not be read: the error is pending
        held,     // the record is no series of the frequency: holding has it (null on error)
    };

    DirectSeriesFetch();
    ~DirectSeriesFetch();
    DirectSeriesFetch(const DirectSeriesFetch &) = delete;
    DirectSeriesFetch &operator=(const DirectSeriesFetch &) = delete;

    // The innermost living scope; null when none.
    static DirectSeriesFetch *active();

    // Fetches the record name of the database into the current workfile.
    // The name must be upper-case; the database is known to the registry.
    Outcome fetch(const vstring &name, const vstring &database, std::unique_ptr<HelperWF> &holding);

    // Closes the databases held open, before anything else opens them (a
    // database held exclusively has one connection only).
    void closeDatabases();

    // Records placed by the short road so far (for tests).
    int placedCount() const { return placed_; }

private:
    DBIOSpecification *openedDatabase(const vstring &database);

    std::map<std::string, std::unique_ptr<DBIOSpecification>> databases_;
    std::unique_ptr<series> values_; // the values of the last record, unnamed
    DirectSeriesFetch *outer_ = nullptr;
    int placed_ = 0;
};

} // namespace zolvin
