// db_query.h: the pieces of a database list's query: the select list a user's column text
// gives, the column codes of the detail columns, the type codes of row type words and the
// detail text of a result row.
#pragma once

#include "core/text/vstring.h"

#include <string>
#include <vector>

namespace zolvin {

// The select list of an advanced query from the user's column text: "name,
// type", then every item of the text (lower-cased, split at commas, blanks
// around items dropped) but "name", "type" and items beginning with "*",
// then "description" and "label" when given. detailColumns is set when any
// item beyond the skipped ones was given. Unknown columns are not checked
// here (the query reader refuses them).
std::string advancedSelectList(const std::string &text, bool &detailColumns);

// The column codes of the select list's columns after "name" and "type", in
// order, at most 11, stopping at the first column without a code: "start"
// and "end" 10, "last_write" and "last_update" 16, "freq" and
// "is_generated" 4, "obs" 9.
std::vector<int> selectColumnCodes(const std::string &selectList);

// The object type code of a row's type word (exact lower-case match; 45
// for any other word). A group is 34 when the row's frequency text begins
// with "." (its definition alone) and 30 otherwise.
int typeCodeOfTypeWord(const std::string &word, const std::string &freq);

// One result row split: "freq,name,type,further columns...".
struct QueryRow {
    std::string freq;
    std::string name;     // its first 64 characters
    std::string typeWord; // empty: the row ends the reading
    std::string rest;     // the text after the type word's comma
};
QueryRow splitQueryRow(const std::string &row);

// The detail text of the rest of a row: trimmed; each tab shown as " -- ",
// or as two blanks before "["; the first comma between columns becomes the
// control byte 1 and the first column's code, further ones ", "; a comma at
// the very end ends the text.
std::string queryDetailText(const std::string &rest, const std::vector<int> &codes);

// The detail text as the terminal shows it: each control byte and its code
// as two blanks.
std::string shownDetailText(const std::string &detail);

// One selected record's frequency name and first and last date texts.
struct SelectionRange {
    std::string freq;
    std::string start;
    std::string end;
};

// The command that makes a workfile for the selected records: "CREATE(?) "
// followed, when a row was dated, the lowest start year is above 1000 and
// the highest end year below 2500, by the letter of the lowest frequency
// present (annual A, semi-annual S, quarterly Q, monthly M, weekly W, five-day
// D, seven-day 7), the lowest start year, a blank and the highest end year.
// Years are the first four characters of annual, semi-annual, quarterly and
// monthly dates and the last four of weekly and daily ones.
std::string workfileCommandForSelection(const std::vector<SelectionRange> &rows);

} // namespace zolvin
