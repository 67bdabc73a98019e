// haver_standin.cpp: a stand-in for a Haver access library, built as a shared library for the
// tests only. It answers the five calls from a small table and records every call.
//
// The table is the text file named by the environment variable ZOLVIN_HAVER_STANDIN_TABLE,
// read again at each call; one series a line, fields separated by '|':
//
//   DATABASE|NAME|FREQUENCY|START|END|COUNT|UNITS|SOURCE|DESCRIPTION|VALUES[|FLAG]
//
// DATABASE matches the last part of the database path handed in, its extension and letter
// case ignored; NAME matches without regard to case. FREQUENCY, START and END are the vendor's
// codes and date numbers, COUNT the number of values. VALUES is "A:B" for the values
// A + B i (i = 0 .. COUNT - 1), optionally followed by "@I=V" overrides ("100:1@3=1e9").
// FLAG "nodata" makes DLXGetData fail (status 3). Lines starting with '#' are comments.
//
// DLXGetInfo and DLXGetData answer 1 for a database the table does not name and 2 for a
// series it does not hold; DLXGetData answers 4 unless asked for exactly the table's first
// and last date and frequency, and then writes COUNT values. DLXGetNextVar walks the table's
// series of a database in order. HaverStandinCalls gives the calls made since
// HaverStandinReset, one line each: the function and its arguments separated by blanks.
// Built with HAVER_STANDIN_WITHOUT_NEXT_VAR it lacks DLXGetNextVar, as an incomplete library would.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Row {
    std::string database;
    std::string name;
    int frequency = 0;
    int start = 0;
    int end = 0;
    int count = 0;
    std::string units;
    std::string source;
    std::string description;
    std::string values;
    std::string flag;
};

std::string &callLog()
{
    static std::string log;
    return log;
}

void record(const std::string &line)
{
    callLog() += line;
    callLog() += '\n';
}

std::string upper(std::string text)
{
    for (char &c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The last part of a path without its extension, upper case.
std::string databaseKey(const char *path)
{
    std::string text = path ? path : "";
    const std::size_t slash = text.find_last_of("/\\");
    if (slash != std::string::npos)
        text = text.substr(slash + 1);
    const std::size_t dot = text.rfind('.');
    if (dot != std::string::npos && dot > 0)
        text = text.substr(0, dot);
    return upper(text);
}

std::vector<Row> table()
{
    std::vector<Row> rows;
    const char *file = std::getenv("ZOLVIN_HAVER_STANDIN_TABLE");
    if (!file)
        return rows;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, '|');)
            fields.push_back(field);
        if (fields.size() < 10)
            continue;
        Row row;
        row.database = upper(fields[0]);
        row.name = fields[1];
        row.frequency = std::atoi(fields[2].c_str());
        row.start = std::atoi(fields[3].c_str());
        row.end = std::atoi(fields[4].c_str());
        row.count = std::atoi(fields[5].c_str());
        row.units = fields[6];
        row.source = fields[7];
        row.description = fields[8];
        row.values = fields[9];
        if (fields.size() > 10)
            row.flag = fields[10];
        rows.push_back(row);
    }
    return rows;
}

// 0 with the row found, 1 for an unknown database, 2 for a series not there.
int find(const char *database, const char *series, Row &found)
{
    const std::string key = databaseKey(database);
    const std::string name = upper(series ? series : "");
    bool known = false;
    for (const Row &row : table()) {
        if (row.database != key)
            continue;
        known = true;
        if (upper(row.name) == name) {
            found = row;
            return 0;
        }
    }
    return known ? 2 : 1;
}

void putText(unsigned char *at, const std::string &text, std::size_t width)
{
    std::memset(at, ' ', width);
    std::memcpy(at, text.data(), text.size() < width ? text.size() : width);
}

void putInt(unsigned char *at, std::int32_t value)
{
    std::memcpy(at, &value, 4);
}

void fillValues(const Row &row, double *buffer)
{
    std::string spec = row.values;
    std::string overrides;
    const std::size_t at = spec.find('@');
    if (at != std::string::npos) {
        overrides = spec.substr(at);
        spec = spec.substr(0, at);
    }
    const std::size_t colon = spec.find(':');
    const double first = std::strtod(spec.c_str(), nullptr);
    const double step =
        colon == std::string::npos ? 0 : std::strtod(spec.c_str() + colon + 1, nullptr);
    for (int i = 0; i < row.count; ++i)
        buffer[i] = first + step * i;
    std::stringstream items(overrides);
    for (std::string item; std::getline(items, item, '@');) {
        const std::size_t equals = item.find('=');
        if (equals == std::string::npos)
            continue;
        const int index = std::atoi(item.c_str());
        if (index >= 0 && index < row.count)
            buffer[index] = std::strtod(item.c_str() + equals + 1, nullptr);
    }
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int DLXGetInfo(const char *database, const char *series,
                                                      unsigned char *info)
{
    record(std::string("DLXGetInfo ") + (database ? database : "") + " " + (series ? series : ""));
    Row row;
    const int status = find(database, series, row);
    if (status != 0)
        return status;
    std::memset(info, 0, 150);
    putInt(info + 12, row.start);
    putInt(info + 16, row.end);
    putInt(info + 20, row.count);
    putInt(info + 24, row.frequency);
    putText(info + 48, row.units, 8);
    putText(info + 60, row.source, 6);
    putText(info + 66, row.description, 84);
    return 0;
}

__attribute__((visibility("default"))) int DLXGetData(const char *database, const char *series,
                                                      int first, int last, int frequency,
                                                      double *buffer)
{
    record(std::string("DLXGetData ") + (database ? database : "") + " " + (series ? series : "") +
           " " + std::to_string(first) + " " + std::to_string(last) + " " +
           std::to_string(frequency));
    Row row;
    const int status = find(database, series, row);
    if (status != 0)
        return status;
    if (row.flag == "nodata")
        return 3;
    if (first != row.start || last != row.end || frequency != row.frequency)
        return 4;
    fillValues(row, buffer);
    return 0;
}

#ifndef HAVER_STANDIN_WITHOUT_NEXT_VAR
__attribute__((visibility("default"))) int DLXGetNextVar(const char *database, const char *previous,
                                                         char *name)
{
    record(std::string("DLXGetNextVar ") + (database ? database : "") + " " +
           (previous ? previous : "(null)"));
    const std::string key = databaseKey(database);
    bool take = previous == nullptr;
    for (const Row &row : table()) {
        if (row.database != key)
            continue;
        if (take) {
            std::memset(name, 0, 12);
            std::strncpy(name, row.name.c_str(), 11);
            return 0;
        }
        take = upper(row.name) == upper(previous);
    }
    return 1;
}
#endif

__attribute__((visibility("default"))) int DLXCloseDatabase()
{
    record("DLXCloseDatabase");
    return 0;
}

__attribute__((visibility("default"))) int ConvertModifiedDate()
{
    record("ConvertModifiedDate");
    return 0;
}

__attribute__((visibility("default"))) const char *HaverStandinCalls()
{
    return callLog().c_str();
}

__attribute__((visibility("default"))) void HaverStandinReset()
{
    callLog().clear();
}
}
