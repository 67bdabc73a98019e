// record_query.h: the query texts a user writes for a database list (columns, a condition, an
// order) read into the library's structured query, so that no text of the user reaches SQL.
#pragma once

#include "platform/dbase/database_library.h"

#include <string>
#include <vector>

namespace zolvin::platform {

// Why a query text was refused: what was wrong and where (1-based
// character position in the text).
struct RecordQueryError {
    std::string detail;       // e.g. "unknown column \"colour\""
    std::size_t position = 0; // 1-based; one past the end for a text cut short
};

// The deepest nesting of parentheses and "not" a condition may have.
inline constexpr int maxRecordConditionDepth = 64;

// Reads a condition: column names (recordFieldOfName), the comparisons
// "matches", "=", "<>", "<", "<=", ">", ">=", the words "and", "or" and
// "not" (any letter case; "and" binds closer than "or"), parentheses, quoted
// texts ("..." or '...', a doubled quote standing for one), numbers and bare
// words as values. An empty text selects every record. False with the
// error filled for an unknown column or a syntax error.
bool parseRecordCondition(const std::string &text, RecordCondition &condition,
                          RecordQueryError &error);

// Reads a comma-separated column list (blanks around names ignored); an
// empty text is an empty list. False for an unknown or empty column.
bool parseRecordColumns(const std::string &text, std::vector<RecordField> &fields,
                        RecordQueryError &error);

// Reads an order: one column, optionally followed by "desc" or "asc". An
// empty text orders by name.
bool parseRecordOrder(const std::string &text, RecordField &field, bool &descending,
                      RecordQueryError &error);

// The error as one text: the detail and " at position " + position.
std::string describeRecordQueryError(const RecordQueryError &error);

} // namespace zolvin::platform
