// db_record_commands.h: DELETE, COPY and RENAME of records named "DB::NAME": records deleted
// and renamed in their database, copied within one, between two, into one from the workfile or
// fetched from one under another name.
#pragma once

#include "core/text/vstring.h"

#include <span>
#include <string>

namespace zolvin {

// Deletes the records the name or pattern names in the database (alias or
// path; empty: the default database). While a program runs, or after Yes to
// All (answer 160), every match goes in one call; otherwise each match is
// asked about ("Delete X1 from MACRO?": Yes, Yes to All, No, Cancel), the
// last answer left in answer. A pattern is a value of the condition, never
// query text. False with the error pending.
[[nodiscard]] bool deleteDatabaseRecords(const vstring &database, const vstring &name,
                                         std::span<const vstring> options, int &answer);

// Renames a record of the database (empty: the default one); the new name
// may carry "DB::". The open database's list follows. False with the error
// pending (480 for a wildcard).
[[nodiscard]] bool renameDatabaseRecord(const vstring &database, const vstring &oldName,
                                        const vstring &newName, std::span<const vstring> options);

// COPY with a database on either side: "DB::X Z" fetches X as Z, "X DB::"
// stores X as X, "X ::Y" stores X as Y in the default database, "DB::X*
// OTHER::Y*" copies records by pattern. An existing record is replaced while
// a program runs or with overwrite; at the terminal it is asked about ("...
// already contains an object named X. Overwrite?"), Yes to All for the rest.
[[nodiscard]] bool copyWithDatabaseNames(const vstring &source, const vstring &destination,
                                         bool overwrite, std::span<const vstring> options);

class DBIOSpecification;

// Copies one record, by its exact name, from one database into another under
// the target name (upper-cased). With answer 160 (Yes to All) an existing
// record is replaced; otherwise, while no program runs, "ALIAS already
// contains an object named NAME. Overwrite?" (YANCQuestion) is asked and the
// answer kept in answer: Yes or Yes to All replace it, No skips it, Cancel
// (2) tells the caller to stop. A name the target refuses (829) is asked for
// again in "BadDBObjName" while no program runs, Cancel there giving 999. The
// open target database's list takes the entry. False with the error pending.
[[nodiscard]] bool copyRecordAsking(DBIOSpecification &from, const vstring &name,
                                    DBIOSpecification &into, const vstring &target, int &answer);

// The name a wildcard copy gives: the texts the source pattern's "*" and "?"
// matched in the name, put in place of the target pattern's in order. Empty
// when the name does not match.
std::string mappedWildcardName(const std::string &name, const std::string &sourcePattern,
                               const std::string &targetPattern);

} // namespace zolvin
