// haver_data.h: one loaded Haver access library and the series it describes and fetches: the
// library's five calls, the information record, the vendor's date numbers and frequency codes.
#pragma once

#include "core/text/vstring.h"

#include <cstdint>
#include <memory>

namespace zolvin {

class HelperWF;
namespace platform {
class VendorLibrary;
}

// The user value naming the access library's absolute path (ZOLVIN_HAVERLIBRARY,
// else the key of registry.ini).
inline constexpr const char *haverLibrarySetting = "HaverLibrary";
// Most values of one series: the data buffer holds the values its dates span.
inline constexpr int haverMostValues = 4000000;
// The value the library gives for a missing one.
inline constexpr double haverMissingValue = 1.0e9;
// Bytes of the information record handed to DLXGetInfo (it fills 150).
inline constexpr int haverInfoRecordSize = 256;
// Bytes of the name buffer of DLXGetNextVar (11 characters and a zero).
inline constexpr int haverNameBufferSize = 12;

// The five calls, with the argument lists the program passes. Status 0 is
// success, 1 a database that cannot be accessed, anything else a series that
// is not there.
extern "C" {
using DLXGetInfoFunction = int (*)(const char *database, const char *series, unsigned char *info);
using DLXGetDataFunction = int (*)(const char *database, const char *series, int firstDate,
                                   int lastDate, int frequency, double *values);
using DLXGetNextVarFunction = int (*)(const char *database, const char *previous, char *name);
using DLXCloseDatabaseFunction = int (*)();
using ConvertModifiedDateFunction = int (*)();
}

// The program's date-record code of a Haver frequency code (10 annual, 30
// quarterly, 40 monthly, 51-57 weekly, 60 five-day); -1 for another code.
int haverFrequencyToProgram(int haverCode);

// The calendar date (year, period or month, day) of a Haver date number of
// the program frequency (0 annual, 1 quarterly, 2 monthly, 3 weekly, 4
// five-day): Y - 1900, (Y - 1900) x 10 + quarter, (Y - 1900) x 100 + month,
// (Y - 1900) x 10000 + month x 100 + day. False when the quarter, month or
// day is out of its range or the year is outside 1 .. 9999.
bool haverDateToCalendar(std::int32_t number, int frequency, int date[3]);
// The Haver date number of a calendar date of the frequency.
std::int32_t haverDateNumber(const int date[3], int frequency);
// The program's date text of a calendar date: "1985", "1985.1", "1985.01",
// and month first whatever the settings say, "01/05/1990", for weekly and daily dates.
vstring haverDateText(const int date[3], int frequency);

// One loaded library and the fields of the series described last (one per
// command). It owns the library, which is unloaded with it.
class HaverData {
public:
    // Loads the library the user value HaverLibrary names, only from that
    // absolute path and only when it names a regular file, and looks up the
    // five calls. Unset, relative, a folder, no file or a file that does not
    // load: error 249 with the path (or the setting's name when unset) as
    // subject and the reason as detail; a call the library lacks: error 500
    // naming it. Null with the error pending.
    static std::unique_ptr<HaverData> open(int conversionMethod);
    ~HaverData();
    HaverData(const HaverData &) = delete;
    HaverData &operator=(const HaverData &) = delete;

    // The database file the calls use: the path completed in the default
    // directory, its extension kept.
    void setDatabase(const vstring &path);

    // DLXGetInfo for the name, then DLXCloseDatabase: on success the fields
    // below are filled and the message is shown on the status line. Status 1
    // is error 251 (detail the database), another non-zero status error 248
    // (subject the name, detail the database), a frequency code outside the
    // table error 250 (detail the code), a date the frequency cannot hold
    // error 47 naming the series and the date. False with the error pending.
    [[nodiscard]] bool describeHaverSeries(const vstring &name);
    // Takes the fields of an information record filled by DLXGetInfo
    // (haverInfoRecordSize bytes) and makes the message; the errors 250 and
    // 47 of describeHaverSeries. False with the error pending.
    [[nodiscard]] bool readInfoRecord(const unsigned char *info);
    // The series described last in a new holding workfile of its range: its
    // values asked of DLXGetData from the first to the last observation of
    // the range (at most 4,000,000: error 34 beyond, and an end before the
    // start error 47, both before anything is made), 1.0E9 read as NA; named
    // as it was described, upper case, with "X" appended when the name rule
    // refuses it or it is C or RESID; the description, source and units in
    // label fields 0, 2 and 3. Null with the error pending (the statuses as
    // above); the current workfile is the same before and after.
    std::unique_ptr<HelperWF> fetchHaverSeries();
    // DLXGetNextVar after the previous name (the first series when empty),
    // then DLXCloseDatabase: false when the library has no further series.
    bool nextSeriesName(const vstring &previous, vstring &name);

    // The name the fetched series carries in the workfile (after the "X" rule).
    const vstring &workfileName() const { return workfileName_; }

    vstring database;         // the database file, completed
    vstring seriesName;       // as described
    int conversionMethod = 0; // the command's frequency-conversion method
    vstring description;      // at most 84 characters, trimmed
    vstring start;            // the program's date texts of the range
    vstring end;
    vstring source;               // at most 6 characters
    vstring units;                // at most 8 characters
    vstring message;              // the status text of the description
    int observationCount = 0;     // as the record says
    int haverFrequency = 0;       // the vendor's code
    int frequency = 0;            // the date record's code
    int startDate[3] = {0, 1, 1}; // year, period or month, day
    int endDate[3] = {0, 1, 1};

private:
    explicit HaverData(std::unique_ptr<platform::VendorLibrary> library, int method);
    // Status 0 passes; 1 is error 251, others 248 (see describeHaverSeries).
    bool checkStatus(int status) const;

    std::unique_ptr<platform::VendorLibrary> library_;
    DLXGetInfoFunction getInfo_ = nullptr;
    DLXGetDataFunction getData_ = nullptr;
    DLXGetNextVarFunction getNextVar_ = nullptr;
    DLXCloseDatabaseFunction closeDatabase_ = nullptr;
    ConvertModifiedDateFunction convertModifiedDate_ = nullptr; // looked up, not called
    vstring workfileName_;
};

} // namespace zolvin
