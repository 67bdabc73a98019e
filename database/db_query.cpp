// db_query.cpp: select lists, column codes, type words and detail texts of database lists.
#include "database/db_query.h"
#include "core/text/text_case.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <utility>

namespace zolvin {

namespace {

// The items of a comma-separated text, trimmed.
std::vector<std::string> commaItems(const std::string &text)
{
    // The result has one item more than the text has commas, so an empty text gives one empty item
    // and "a,,b" gives three. Positions are kept, which selectColumnCodes depends on.
    std::vector<std::string> items;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        // Without a further comma the length wraps to a huge number, which substr cuts at the end
        // of the text.
        items.push_back(std::string(trimmedBlanks(text.substr(start, comma - start))));
        if (comma == std::string::npos)
            return items;
        start = comma + 1;
    }
}

} // namespace

// Builds the list in a fixed order whatever the user typed: "Label, obs, name, Freq" gives "name,
// type, obs, freq, label". Description and label go last because they have no column code, and
// selectColumnCodes would otherwise stop before the columns that do.
std::string advancedSelectList(const std::string &text, bool &detailColumns)
{
    std::string lower = text;
    for (char &c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string list = "name, type";
    bool description = false;
    bool label = false;
    detailColumns = false;
    for (const std::string &item : commaItems(lower)) {
        // Empty items are dropped as well, so a doubled or trailing comma leaves no gap in the
        // list and does not set detailColumns.
        if (item.empty() || item == "name" || item == "type" || item[0] == '*')
            continue;
        detailColumns = true;
        if (item == "description")
            description = true;
        else if (item == "label")
            label = true;
        else
            list += ", " + item;
    }
    if (description)
        list += ", description";
    if (label)
        list += ", label";
    return list;
}

std::vector<int> selectColumnCodes(const std::string &selectList)
{
    static const std::pair<const char *, int> codeOfColumn[] = {
        {"start", 10}, {"end", 10},         {"last_write", 16}, {"last_update", 16},
        {"freq", 4},   {"is_generated", 4}, {"obs", 9}};
    std::vector<int> codes;
    const std::vector<std::string> items = commaItems(selectList);
    // Starts at 2 to pass over "name" and "type"; "name, type, obs, freq, label" yields 9 and 4.
    for (std::size_t i = 2; i < items.size() && codes.size() < 11; ++i) {
        int code = 0;
        for (const auto &[name, value] : codeOfColumn)
            if (items[i] == name)
                code = value;
        // The loop stops instead of skipping, because queryDetailText pairs codes with commas by
        // position and a gap would shift the later ones.
        if (code == 0)
            break;
        codes.push_back(code);
    }
    return codes;
}

int typeCodeOfTypeWord(const std::string &word, const std::string &freq)
{
    static const std::pair<const char *, int> codeOfWord[] = {
        {"coef", 43},     {"equation", 3},    {"graph", 4},   {"group", 38},  {"logl", 14},
        {"model", 8},     {"matrix", 41},     {"table", 5},   {"vector", 42}, {"pool", 12},
        {"series", 44},   {"system", 9},      {"sym", 40},    {"scalar", 35}, {"sample", 1},
        {"sspace", 13},   {"statespace", 13}, {"text", 6},    {"var", 10}};
    // The 38 in the table only marks a group and is not returned: with a frequency text such as
    // ".x" the answer is 34, with "Quarterly" or an empty text it is 30.
    for (const auto &[name, code] : codeOfWord)
        if (word == name)
            return code != 38 ? code : !freq.empty() && freq[0] == '.' ? 34 : 30;
    return 45;
}

// Cuts at the first three commas only, so "Quarterly,GDP,series,40,x" leaves "40,x" in rest. A row
// with fewer commas keeps the remaining fields empty. Only the type word is trimmed.
QueryRow splitQueryRow(const std::string &row)
{
    QueryRow split;
    const std::size_t first = row.find(',');
    split.freq = row.substr(0, first);
    if (first == std::string::npos)
        return split;
    const std::size_t second = row.find(',', first + 1);
    // When no second comma exists the difference wraps to a huge number; the minimum brings it
    // down to 64 and substr stops at the end of the row.
    split.name = row.substr(first + 1, std::min<std::size_t>(second - first - 1, 64));
    if (second == std::string::npos)
        return split;
    const std::size_t third = row.find(',', second + 1);
    split.typeWord = std::string(trimmedBlanks(row.substr(second + 1, third - second - 1)));
    if (third != std::string::npos)
        split.rest = row.substr(third + 1);
    return split;
}

std::string queryDetailText(const std::string &rest, const std::vector<int> &codes)
{
    const std::string text = std::string(trimmedBlanks(rest));
    std::string detail;
    // Counts the commas passed so far and so picks the code. With codes 9 and 4,
    // "40,Quarterly,real,x" has its first two commas replaced by byte 1 plus 9 and byte 1 plus 4,
    // while the third becomes ", ".
    std::size_t comma = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '\t') {
            detail += at + 1 < text.size() && text[at + 1] == '[' ? "  " : " -- ";
            continue;
        }
        if (c != ',') {
            detail += c;
            continue;
        }
        if (at + 1 == text.size())
            break;
        if (comma < codes.size()) {
            detail += '\x01';
            detail += static_cast<char>(codes[comma]);
        } else {
            detail += ", ";
        }
        ++comma;
    }
    return detail;
}

std::string shownDetailText(const std::string &detail)
{
    std::string shown;
    for (std::size_t at = 0; at < detail.size(); ++at) {
        if (detail[at] == '\x01') {
            shown += "  ";
            // Steps over the code byte, which would otherwise reach the terminal as a control
            // character; code 9, for one, is a tab.
            ++at;
            continue;
        }
        shown += detail[at];
    }
    return shown;
}

std::string workfileCommandForSelection(const std::vector<SelectionRange> &rows)
{
    // Frequency names with their letters, lowest first, and where the year stands.
    struct FrequencyYear {
        const char *name;
        char letter;
        bool yearFirst;
    };
    // The order matters: the search at the end takes the first entry that is present, so lower
    // frequencies must come first.
    static const FrequencyYear frequencies[] = {
        {"Annual", 'A', true},  {"Semiannual", 'S', true}, {"Quarterly", 'Q', true},
        {"Monthly", 'M', true}, {"Weekly", 'W', false},    {"Daily5", 'D', false},
        {"Daily7", '7', false}};
    int lowestStart = 9999999;
    int highestEnd = 0;
    bool dated = false;
    bool present[std::size(frequencies)] = {};
    // Answers -1 for a date shorter than four characters or with a non-digit in the year's place.
    // Four digits at most reach stoi, so it can neither throw nor overflow.
    const auto yearOf = [](const std::string &date, bool first) {
        if (date.size() < 4)
            return -1;
        const std::string digits = first ? date.substr(0, 4) : date.substr(date.size() - 4);
        for (const char c : digits)
            if (!std::isdigit(static_cast<unsigned char>(c)))
                return -1;
        return std::stoi(digits);
    };
    for (const SelectionRange &row : rows)
        for (std::size_t kind = 0; kind < std::size(frequencies); ++kind) {
            if (row.freq != frequencies[kind].name)
                continue;
            // Marked before the dates are looked at, so a row without usable years still counts
            // towards the frequency letter.
            present[kind] = true;
            const int start = yearOf(row.start, frequencies[kind].yearFirst);
            const int end = yearOf(row.end, frequencies[kind].yearFirst);
            // Both years must be readable, or the row leaves the range untouched.
            if (start < 0 || end < 0)
                continue;
            lowestStart = std::min(lowestStart, start);
            highestEnd = std::max(highestEnd, end);
            dated = true;
        }
    std::string command = "CREATE(?) ";
    // Both limits are exclusive. Without a dated row the start values 9999999 and 0 are still in
    // place and must not reach the command.
    if (!dated || lowestStart <= 1000 || highestEnd >= 2500)
        return command;
    // Quarterly rows for 1990 to 1999 with monthly ones for 1985 to 2001 give "CREATE(?) Q 1985
    // 2001": the lowest frequency, but the range over all dated rows.
    for (std::size_t kind = 0; kind < std::size(frequencies); ++kind)
        if (present[kind])
            return command + frequencies[kind].letter + " " + std::to_string(lowestStart) + " " +
                   std::to_string(highestEnd);
    return command;
}

} // namespace zolvin
