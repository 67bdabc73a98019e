// haver_data.cpp: the Haver access library's calls, the information record and the series they
// give.
#include "foreign/haver/haver_data.h"

#include "core/app/shell_services.h"
#include "core/dates/basedate.h"
#include "core/objects/nobject.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "platform/settings/user_folders.h"
#include "platform/vendor/vendor_library.h"
#include "series/series.h"
#include "workfile/store/file_names.h"
#include "workfile/store/holding_workfile.h"
#include "workfile/store/workfile_list.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace zolvin {

namespace {

vstring haverText(const std::string &text)
{
    return vstring(std::string_view(text));
}

// A blank-padded text of the information record, cut to its width, ended and trimmed.
vstring haverRecordText(const unsigned char *info, int offset, int width)
{
    // The field is copied by its width, since text that fills all its bytes carries no ending
    // zero.
    std::string text(reinterpret_cast<const char *>(info + offset),
                     static_cast<std::size_t>(width));
    const std::size_t zero = text.find('\0');
    if (zero != std::string::npos)
        text.resize(zero);
    return haverText(text).trimmed();
}

// The four bytes are read in the machine's own byte order. They are copied rather than read
// through an int pointer because an offset into a byte record gives no promise of alignment.
std::int32_t haverRecordInt(const unsigned char *info, int offset)
{
    std::int32_t value = 0;
    std::memcpy(&value, info + offset, sizeof value);
    return value;
}

// Floor division, so that the dates before 1900 (negative numbers) decode alike.
std::int32_t haverFloorDivide(std::int32_t number, std::int32_t by)
{
    // Integer division cuts toward zero, so a negative number with a remainder needs one less.
    // December 1898 is -188: -188 / 100 gives -1, lowered to -2, which leaves month 12 of the year
    // 1900 - 2.
    std::int32_t quotient = number / by;
    if (number % by != 0 && number < 0)
        --quotient;
    return quotient;
}

bool haverLeapYear(int year)
{
    // By this rule 1900 has no 29 February and 2000 has one.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int haverDaysInMonth(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month indexes the table, so it must already be known to lie in 1 to 12.
    return month == 2 && haverLeapYear(year) ? 29 : days[month - 1];
}

const char *haverFrequencyName(int frequency)
{
    switch (frequency) {
    case freqAnnual:
        return "Annual";
    case freqQuarterly:
        return "Quarterly";
    case freqMonthly:
        return "Monthly";
    case freqWeekly:
        return "Weekly";
    // Five-day is the one code of haverFrequencyToProgram left for this branch.
    default:
        return "Daily5";
    }
}

// Error 249 for the library at the path (the setting's name when unset) and the reason.
void reportMissingLibrary(const std::string &path, platform::VendorLibrary::LoadFault fault,
                          const std::string &reason)
{
    using Fault = platform::VendorLibrary::LoadFault;
    std::string detail;
    switch (fault) {
    case Fault::unset:
        detail = "(the user value HaverLibrary is not set)";
        break;
    case Fault::notAbsolute:
        detail = "(HaverLibrary must name an absolute path)";
        break;
    case Fault::missing:
        detail = "(HaverLibrary names no file)";
        break;
    case Fault::folder:
        detail = "(HaverLibrary names a folder, not a file)";
        break;
    case Fault::notRegular:
        detail = "(HaverLibrary names no regular file)";
        break;
    case Fault::unloadable:
        detail = "(" + reason + ")";
        break;
    case Fault::none:
        break;
    }
    setErrorWithText(errHaverLibraryMissing, haverText(path.empty() ? haverLibrarySetting : path),
                     haverText(detail));
}

} // namespace

int haverFrequencyToProgram(int haverCode)
{
    if (haverCode == 10)
        return freqAnnual;
    if (haverCode == 30)
        return freqQuarterly;
    if (haverCode == 40)
        return freqMonthly;
    // Seven vendor codes fall together here, so the way back is lost. The record's own code is
    // therefore kept in haverFrequency for the data call.
    if (haverCode >= 51 && haverCode <= 57)
        return freqWeekly;
    if (haverCode == 60)
        return freqFiveDay;
    return -1;
}

// The date array is written to even when the result is false, so its contents count only after
// true.
bool haverDateToCalendar(std::int32_t number, int frequency, int date[3])
{
    std::int32_t rest = 0;
    // Parts the frequency does not have stay 1, which leaves a complete year, period, day triple
    // for the date record.
    date[1] = 1;
    date[2] = 1;
    switch (frequency) {
    case freqAnnual:
        // Checked before the sum, which a number near the int's end would overflow.
        if (number < 1 - 1900 || number > 9999 - 1900)
            return false;
        date[0] = number + 1900;
        break;
    case freqQuarterly:
        // The third quarter of 1985 is 853: 85 gives the year and 853 - 850 the quarter. The
        // fourth quarter of 1899 is -6: the floor is -1, and -6 + 10 gives 4.
        date[0] = haverFloorDivide(number, 10) + 1900;
        date[1] = number - haverFloorDivide(number, 10) * 10;
        if (date[1] < 1 || date[1] > 4)
            return false;
        break;
    case freqMonthly:
        date[0] = haverFloorDivide(number, 100) + 1900;
        date[1] = number - haverFloorDivide(number, 100) * 100;
        if (date[1] < 1 || date[1] > 12)
            return false;
        break;
    default:
        date[0] = haverFloorDivide(number, 10000) + 1900;
        // Floor division keeps the rest within 0 to 9999 for negative numbers too, so plain
        // division and remainder split it. 900105 leaves 105, month 1 and day 5 of 1990.
        rest = number - haverFloorDivide(number, 10000) * 10000;
        date[1] = rest / 100;
        date[2] = rest % 100;
        // The month has to pass before the next test, which looks up its length in a table.
        if (date[1] < 1 || date[1] > 12 || date[0] < 1 || date[0] > 9999)
            return false;
        if (date[2] < 1 || date[2] > haverDaysInMonth(date[0], date[1]))
            return false;
        break;
    }
    // For quarterly and monthly numbers this is the only test of the year.
    return date[0] >= 1 && date[0] <= 9999;
}

// The inverse of haverDateToCalendar, without its range checks: December 1899 gives -1 x 100 + 12
// = -88, which floor division takes back to year 1899 and month 12.
std::int32_t haverDateNumber(const int date[3], int frequency)
{
    const std::int32_t year = date[0] - 1900;
    switch (frequency) {
    case freqAnnual:
        return year;
    case freqQuarterly:
        return year * 10 + date[1];
    case freqMonthly:
        return year * 100 + date[1];
    default:
        return year * 10000 + date[1] * 100 + date[2];
    }
}

vstring haverDateText(const int date[3], int frequency)
{
    // The longest text, three ints of 11 characters with two slashes and the zero, takes 36 bytes.
    char text[48];
    switch (frequency) {
    case freqAnnual:
        std::snprintf(text, sizeof text, "%d", date[0]);
        break;
    case freqQuarterly:
        std::snprintf(text, sizeof text, "%d.%d", date[0], date[1]);
        break;
    case freqMonthly:
        std::snprintf(text, sizeof text, "%d.%02d", date[0], date[1]);
        break;
    default:
        std::snprintf(text, sizeof text, "%02d/%02d/%d", date[1], date[2], date[0]);
        break;
    }
    return vstring(text);
}

HaverData::HaverData(std::unique_ptr<platform::VendorLibrary> library, int method)
    : conversionMethod(method), library_(std::move(library))
{
}

// Defined here because the header only declares VendorLibrary, and the owning pointer needs the
// whole type to delete it.
HaverData::~HaverData() = default;

std::unique_ptr<HaverData> HaverData::open(int conversionMethod)
{
    // An earlier error must stop the call here, because the check after the look-ups takes any
    // pending error for a failed look-up.
    if (errorPending())
        return nullptr;
    std::string path;
    (void)platform::readUserRegistryValue(haverLibrarySetting, path);
    platform::VendorLibrary::LoadFault fault = platform::VendorLibrary::LoadFault::none;
    std::string reason;
    std::unique_ptr<platform::VendorLibrary> library =
        platform::VendorLibrary::load(path, fault, reason);
    if (!library) {
        reportMissingLibrary(path, fault, reason);
        return nullptr;
    }
    // The constructor is private, so make_unique cannot reach it. From here on the object owns the
    // library, and each early return unloads it.
    std::unique_ptr<HaverData> data(new HaverData(std::move(library), conversionMethod));
    // The cast takes its type from the member passed in, so each address gets its own signature.
    // Only the first missing call is reported; the later look-ups still run but leave the pending
    // error alone.
    const auto lookUp = [&](auto &entry, const char *name) {
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(
            data->library_->function(name));
        if (entry == nullptr && !errorPending())
            setErrorWithText(errInternal, vstring(),
                             haverText(std::string("- ") + name + " is missing from " + path));
    };
    lookUp(data->getInfo_, "DLXGetInfo");
    lookUp(data->getData_, "DLXGetData");
    lookUp(data->getNextVar_, "DLXGetNextVar");
    lookUp(data->closeDatabase_, "DLXCloseDatabase");
    lookUp(data->convertModifiedDate_, "ConvertModifiedDate");
    if (errorPending())
        return nullptr;
    return data;
}

void HaverData::setDatabase(const vstring &path)
{
    database = path;
    // The quotes go first, so that the completion works on the bare path.
    database.unquote();
    completeFileName(database, vstring());
}

// The error texts come from seriesName and database, so both must be set before the library call
// whose status is checked.
bool HaverData::checkStatus(int status) const
{
    if (status == 0)
        return true;
    if (status == 1)
        setErrorWithText(errDatabaseInaccessible, vstring(), database);
    else
        setErrorWithText(errNotInHaverDatabase, seriesName, database);
    return false;
}

bool HaverData::describeHaverSeries(const vstring &name)
{
    if (errorPending())
        return false;
    // Set before the call because checkStatus and readInfoRecord name the series in their errors.
    seriesName = name;
    message = vstring();
    // Zeroed, so bytes the library leaves alone read as ended text or as 0.
    unsigned char info[haverInfoRecordSize] = {};
    const std::string file = database.toStdString();
    const std::string series = seriesName.toStdString();
    const int status = getInfo_(file.c_str(), series.c_str(), info);
    // Closed before the status is looked at, so that a failed call closes the database as well.
    closeDatabase_();
    if (!checkStatus(status)) {
        clearStatusLine();
        return false;
    }
    if (!readInfoRecord(info))
        return false;
    showStatusMessage(message);
    return true;
}

bool HaverData::readInfoRecord(const unsigned char *info)
{
    description = haverRecordText(info, 66, 84);
    source = haverRecordText(info, 60, 6);
    units = haverRecordText(info, 48, 8);
    observationCount = haverRecordInt(info, 20);
    haverFrequency = haverRecordInt(info, 24);
    // The frequency comes before the dates, since it decides how their numbers are split.
    frequency = haverFrequencyToProgram(haverFrequency);
    if (frequency < 0) {
        setErrorWithText(errFrequencyMismatch, vstring(),
                         haverText(std::to_string(haverFrequency)));
        return false;
    }
    const std::int32_t first = haverRecordInt(info, 12);
    const std::int32_t last = haverRecordInt(info, 16);
    // The pairs hold pointers to startDate and endDate, not copies, so the decoding fills the
    // members themselves. On a failure the fields set so far keep their new values.
    for (const auto &[number, date] : {std::pair{first, startDate}, std::pair{last, endDate}})
        if (!haverDateToCalendar(number, frequency, date)) {
            setErrorWithText(errReadingFile, vstring(),
                             haverText(database.toStdString() + ": series " +
                                       seriesName.toStdString() + ": date " +
                                       std::to_string(number) + " is no " +
                                       haverFrequencyName(frequency) + " date"));
            return false;
        }
    start = haverDateText(startDate, frequency);
    end = haverDateText(endDate, frequency);
    // A quarterly series might read "Title Start: 1985.1 End:1990.4 Number: 24 Quarterly".
    message = description + " Start: " + start + " End:" + end +
              haverText(" Number: " + std::to_string(observationCount) + " ") +
              haverFrequencyName(frequency);
    return true;
}

// Works from the range, frequency and name left by a successful describeHaverSeries, which must
// come first.
std::unique_ptr<HelperWF> HaverData::fetchHaverSeries()
{
    if (errorPending())
        return nullptr;
    // The date record is based at the start, its text in the settings' order
    // of day and month; the dates handed to the library are month first.
    basedate dates;
    vstring base = haverDateText(startDate, frequency);
    // Only weekly and five-day texts hold a day. With the day first, 5 January 1990 is rebuilt as
    // 5/1/1990.
    if (frequency >= freqWeekly && dateDisplayOptions().dayFirst)
        base = haverText(std::to_string(startDate[2]) + "/" + std::to_string(startDate[1]) + "/" +
                         std::to_string(startDate[0]));
    if (!dates.setFrequency(frequency, base, 0))
        return nullptr;
    // Observations count from 0 at the start date, so this is the last index and the number of
    // values is one more.
    const long long lastObs = dates.dateToObs(endDate);
    if (errorPending())
        return nullptr;
    if (lastObs < 0) {
        setErrorWithText(errReadingFile, vstring(),
                         haverText(database.toStdString() + ": series " + seriesName.toStdString() +
                                   ": the end " + end.toStdString() + " is before the start " +
                                   start.toStdString()));
        return nullptr;
    }
    // An index of 3999999 means exactly 4000000 values and passes. The limit also keeps the cast
    // to int below in range.
    if (lastObs >= haverMostValues) {
        setErrorWithText(errTooManyObservations, seriesName,
                         haverText("- " + std::to_string(lastObs + 1) + " from " +
                                   start.toStdString() + " to " + end.toStdString()));
        return nullptr;
    }
    const int count = static_cast<int>(lastObs) + 1;
    // Both ends are taken from the observations the buffer is sized for, not from the record's own
    // dates.
    const std::int32_t firstNumber = haverDateNumber(dates.obsToDate(0), frequency);
    const std::int32_t lastNumber = haverDateNumber(dates.obsToDate(count - 1), frequency);

    // Filled with the missing mark, so a value the library does not write ends up as NA.
    std::vector<double> values(static_cast<std::size_t>(count), haverMissingValue);
    const std::string file = database.toStdString();
    const std::string name = seriesName.toStdString();
    const int status = getData_(file.c_str(), name.c_str(), firstNumber, lastNumber, haverFrequency,
                                values.data());
    closeDatabase_();
    if (!checkStatus(status))
        return nullptr;

    // Made only once the data has arrived, so a failed request leaves no workfile behind.
    std::unique_ptr<HelperWF> holding = HelperWF::make(dates, count, 4);
    if (!holding)
        return nullptr;
    // Upper case comes first, so that a series named c matches "C" and becomes CX.
    workfileName_ = seriesName.upperCased();
    if (checkObjectName(workfileName_, false) != 0 || workfileName_ == "C" ||
        workfileName_ == "RESID")
        workfileName_ += "X";
    // The holding workfile has to be current while the series is made, and the switch lasts until
    // the function returns.
    const CurrentWorkfileSwitch current(holding.get());
    // Held by the pointer until the error check, so that a series that failed is freed here.
    auto owned = std::make_unique<series>(workfileName_, true, true);
    if (errorPending())
        return nullptr;
    // Named, the series belongs to the holding workfile from here on.
    series *made = owned.release();
    made->setLabelField(0, description);
    made->setLabelField(2, source);
    made->setLabelField(3, units);
    made->markModified();
    for (int obs = 0; obs < count; ++obs) {
        const double value = values[static_cast<std::size_t>(obs)];
        *made->elementAddress(0, obs) = value == haverMissingValue ? naValue : value;
    }
    return holding;
}

// To walk a database, pass each name back as the previous one. The same variable may serve for
// both, since the library reads a copy and name is written last.
bool HaverData::nextSeriesName(const vstring &previous, vstring &name)
{
    char buffer[haverNameBufferSize] = {};
    const std::string file = database.toStdString();
    const std::string before = previous.toStdString();
    const int status =
        getNextVar_(file.c_str(), previous.isEmpty() ? nullptr : before.c_str(), buffer);
    closeDatabase_();
    // Any non-zero status ends the walk without setting an error, and name keeps its old value.
    if (status != 0)
        return false;
    // Ends the text even if the library filled the whole buffer.
    buffer[haverNameBufferSize - 1] = '\0';
    name = vstring(buffer).trimmed();
    return true;
}

} // namespace zolvin
