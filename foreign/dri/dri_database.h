// dri_database.h: the reader of the DRI Basic Economics database: the directory file, the
// choice of a series' file, its KEY and IND records and its values in the DT file.
#pragma once

#include "core/text/vstring.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace zolvin {

class HelperWF;
class IOSpecification;
class series;

// The name of the directory file.
inline constexpr const char *driDirectoryName = "VTRBSE.DIR";
// Bytes of a KEY record and of an IND record.
inline constexpr int driKeyRecordSize = 15;
inline constexpr int driIndexRecordSize = 84;
// Most lines of the directory file.
inline constexpr int driMostEntries = 23;
// Most periods of one series.
inline constexpr int driMostPeriods = 4000000;

// One read of the database, made per command: the directory, and the series
// last described.
class Citibase {
public:
    // Reads the directory file's lines (trimmed; stopping at the first empty
    // line, the end or after 23 lines). Fewer than 2: error 182 with the
    // subject "DRI Database". folder is the folder a relative prefix is taken from.
    bool readDirectory(std::string_view text, const vstring &folder);
    // Looks for VTRBSE.DIR in the settings folder, then beside the program,
    // and reads it; 182 "DRI Database" when neither holds one.
    bool loadDirectory();
    // The file (1 .. entries - 1) holding the name (upper case); 0 with error
    // 182 naming it when the name is above every file's bound.
    int chooseFile(const vstring &name) const;
    // The path of file k's KEY, IND or DT file ("KEY", "IND", "DT").
    vstring filePath(int k, const char *extension) const;
    // Finds the name (upper case) in the open KEY stream and reads the IND
    // record of the same number: false with 182 naming it when it is not there.
    bool findSeries(IOSpecification &key, IOSpecification &ind, const vstring &name);
    // Reads IND record r (counting from 1) and checks it: frequency byte 3, 4
    // or 5, end not before start, at most 4,000,000 periods, a whole value
    // position of at least 1; error 47 naming the file, the record and the fault.
    bool readIndexRecord(IOSpecification &ind, int record);
    // The status text: the frequency text, the range and the description.
    vstring statusText() const;
    // Whether the values lie within a DT file of that many bytes (error 47 otherwise).
    bool checkValuesWithin(IOSpecification &dt, std::int64_t dtSize) const;
    // Reads the values into the series' first `count` observations (error 49 when the file ends).
    bool readValues(IOSpecification &dt, series &target) const;

    int entryCount = 0;              // the directory lines read
    vstring entries[driMostEntries]; // the lines; the first is the prefix
    vstring folder;                  // where a relative prefix starts
    int recordNumber = 0;            // the KEY record found
    std::int64_t valuePosition = 0;  // byte offset of the first value in the DT file
    int frequency = 0;               // the date record's code: 2 monthly, 1 quarterly, 0 annual
    vstring start;                   // date texts
    vstring end;
    int count = 0;         // periods from start to end
    vstring frequencyText; // "Monthly 1985:1 to 1986:12"
    vstring description;
};

// The date text of a DRI date for the frequency code: the year, and for
// quarterly and monthly ":" and the period.
vstring driDateText(int date, int frequency);

// The series `base` described last, read from the DT stream into a new
// holding workfile of its range under the name: a name the name rule
// refuses (a reserved word) gets "X" appended and renamed is set. The
// description is label field 0, "DRI Basics" the source. The values are
// checked to lie within the stream before anything is made. Null with the
// error pending; the current workfile is the same before and after.
std::unique_ptr<HelperWF> readDRISeries(Citibase &base, IOSpecification &dt, vstring &name,
                                        bool &renamed);

} // namespace zolvin
