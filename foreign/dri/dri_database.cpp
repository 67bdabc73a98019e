// dri_database.cpp: the DRI Basic Economics directory, records and values.
#include "foreign/dri/dri_database.h"

#include "core/dates/basedate.h"
#include "core/objects/nobject.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "platform/settings/user_folders.h"
#include "series/series.h"
#include "workfile/store/file_names.h"
#include "workfile/store/file_specification.h"
#include "workfile/store/holding_workfile.h"
#include "workfile/store/io_specification.h"
#include "workfile/store/mbf_number.h"
#include "workfile/store/workfile_list.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace zolvin {

namespace {

vstring driText(const std::string &text)
{
    return vstring(std::string_view(text));
}

// Error 47 naming the stream, the record and what is wrong with it.
void driRecordFault(IOSpecification &stream, int record, const std::string &what)
{
    setErrorWithText(errReadingFile, vstring(),
                     driText(stream.fileName().toStdString() + ": record " +
                             std::to_string(record) + ": " + what));
}

// Joins two bytes, low byte first, and reads the result as signed, so FF FF gives -1 and not
// 65535. Working byte by byte makes the result independent of the machine's byte order.
std::int16_t driInt16(const unsigned char *bytes)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[0]) |
                                     static_cast<std::uint16_t>(bytes[1] << 8));
}

// Each byte is widened to 32 unsigned bits before its shift, because a top byte of 0x80 or more
// would run into the sign bit of an int. The word is only a bit pattern; its callers pass it to
// mbfToDouble.
std::uint32_t driWord(const unsigned char *bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Reads exactly count bytes; error 49 naming the stream when it ends first.
bool driReadExactly(IOSpecification &stream, void *bytes, std::int64_t count)
{
    const std::int64_t got = stream.read(bytes, count);
    if (errorPending())
        return false;
    if (got != count) {
        setErrorWithText(errUnexpectedEndOfFile, vstring(), stream.fileName());
        return false;
    }
    return true;
}

// The DRI frequency byte as the date record's code; -1 for another byte.
int driFrequencyCode(int byte)
{
    // The codes returned also index the names table in readIndexRecord, so a new frequency needs
    // an entry there and a periods-per-year value in driPeriods.
    switch (byte) {
    case 3:
        return freqMonthly;
    case 4:
        return freqQuarterly;
    case 5:
        return freqAnnual;
    default:
        return -1;
    }
}

// Periods from start to end of a DRI date pair in the frequency, or -1 when end is before start.
long long driPeriods(int start, int end, int frequency)
{
    const long long perYear = frequency == freqMonthly ? 12 : frequency == freqQuarterly ? 4 : 1;
    // Turns a date into a running period number, so that a subtraction counts across years.
    // Monthly 8511 becomes 85 * 12 + 10 = 1030 and 8602 becomes 86 * 12 + 1 = 1033, a range of
    // 1033 - 1030 + 1 = 4 months.
    const auto index = [&](int date) {
        const long long year = date / 100;
        const long long period = date % 100;
        return perYear == 1 ? year : year * perYear + period - 1;
    };
    return index(end) - index(start) + 1;
}

} // namespace

// A date is the years since 1900 times 100 plus the period: 8503 gives 1985:3, or 1985 for an
// annual series, and 10001 gives 2000:1.
vstring driDateText(int date, int frequency)
{
    const int year = date / 100 + 1900;
    if (frequency == freqAnnual)
        return driText(std::to_string(year));
    return driText(std::to_string(year) + ":" + std::to_string(date % 100));
}

bool Citibase::readDirectory(std::string_view text, const vstring &directoryFolder)
{
    entryCount = 0;
    folder = directoryFolder;
    std::size_t at = 0;
    while (entryCount < driMostEntries && at < text.size()) {
        std::size_t stop = text.find('\n', at);
        if (stop == std::string_view::npos)
            stop = text.size();
        const vstring line = vstring(text.substr(at, stop - at)).trimmed();
        at = stop + 1;
        if (line.isEmpty())
            break;
        entries[entryCount++] = line;
    }
    // Two lines are the least that can work: the prefix in entries[0] and one file's bound in
    // entries[1]. What was read stays in the object on failure, so go by the result.
    if (entryCount < 2) {
        setErrorWithText(errObjectNotFound, vstring("DRI Database"), vstring());
        return false;
    }
    return true;
}

bool Citibase::loadDirectory()
{
    std::vector<vstring> folders;
    if (!zolvinIni().iniPath.isEmpty())
        folders.push_back(zolvinIni().iniPath);
    const std::string program = platform::programFolder();
    if (!program.empty())
        folders.push_back(driText(program));
    // The first folder that has the file decides; if that file cannot be opened or read, the next
    // folder is not tried. The folder is passed on because a relative prefix is resolved against
    // it.
    for (const vstring &candidate : folders) {
        const vstring path = candidate + "/" + driDirectoryName;
        if (!fileExists(path))
            continue;
        FileSpecification file;
        if (!file.openNamedForReading(path, false))
            return false;
        std::string text;
        vstring line;
        for (int n = 0; n < driMostEntries && file.readLine(line, false); ++n)
            text += line.toStdString() + "\n";
        (void)file.close();
        if (errorPending())
            return false;
        return readDirectory(text, candidate);
    }
    setErrorWithText(errObjectNotFound, vstring("DRI Database"), vstring());
    return false;
}

int Citibase::chooseFile(const vstring &name) const
{
    const std::string_view key = name.view();
    int k = 1;
    // Entries from 1 up are taken as upper bounds in ascending order. With the bounds GZ and PZ,
    // GNP stops at 1, HSF goes on to 2, and RM passes both and is not found. Index 0 is the
    // prefix, which leaves 0 free to mean failure.
    while (k < entryCount && key > entries[k].view())
        ++k;
    if (k >= entryCount) {
        setErrorWithText(errObjectNotFound, name, vstring());
        return 0;
    }
    return k;
}

vstring Citibase::filePath(int k, const char *extension) const
{
    std::string prefix = entries[0].toStdString();
    // Backslashes are turned before the test for a leading slash, so a prefix that starts with one
    // counts as absolute. The file number follows the prefix directly: /dri/BAS with k = 2 and KEY
    // gives /dri/BAS2.KEY.
    for (char &c : prefix)
        if (c == '\\')
            c = '/';
    if (prefix.empty() || prefix.front() != '/')
        prefix = folder.toStdString() + "/" + prefix;
    return driText(prefix + std::to_string(k) + "." + extension);
}

bool Citibase::findSeries(IOSpecification &key, IOSpecification &ind, const vstring &name)
{
    // A longer name must be refused here, since the resize below would cut it to 8 characters and
    // it could then match another series.
    if (name.length() > 8) {
        setErrorWithText(errObjectNotFound, name, vstring());
        return false;
    }
    std::string padded = name.toStdString();
    padded.resize(8, ' ');
    // The division leaves out a partial record at the end of the file.
    const std::int64_t records = key.size() / driKeyRecordSize;
    if (errorPending())
        return false;
    key.seekForReading(0, 0);
    unsigned char record[driKeyRecordSize];
    for (std::int64_t r = 1; r <= records; ++r) {
        if (!driReadExactly(key, record, driKeyRecordSize))
            return false;
        if (std::string_view(reinterpret_cast<const char *>(record), 8) == padded) {
            // The position is the only link between the two files: KEY record 5 is described by
            // IND record 5. The search succeeds only if that IND record passes its checks too.
            recordNumber = static_cast<int>(r);
            return readIndexRecord(ind, recordNumber);
        }
    }
    setErrorWithText(errObjectNotFound, name, vstring());
    return false;
}

bool Citibase::readIndexRecord(IOSpecification &ind, int record)
{
    unsigned char bytes[driIndexRecordSize];
    ind.seekForReading(static_cast<std::int64_t>(record - 1) * driIndexRecordSize, 0);
    if (errorPending() || !driReadExactly(ind, bytes, driIndexRecordSize))
        return false;
    frequency = driFrequencyCode(bytes[0]);
    if (frequency < 0) {
        driRecordFault(ind, record, "frequency byte " + std::to_string(bytes[0]));
        return false;
    }
    const int first = driInt16(bytes + 2);
    const int last = driInt16(bytes + 4);
    const int perYear = frequency == freqMonthly ? 12 : frequency == freqQuarterly ? 4 : 0;
    // This has to come before driPeriods, which counts with any period it is given: 8513 would
    // pass for January 1986. Annual dates skip the test, as their last two digits are not used.
    for (const int date : {first, last})
        if (perYear > 0 && (date % 100 < 1 || date % 100 > perYear)) {
            driRecordFault(ind, record, "date " + std::to_string(date) + " has no such period");
            return false;
        }
    const long long periods = driPeriods(first, last, frequency);
    if (periods < 1) {
        driRecordFault(ind, record, "the end date is before the start date");
        return false;
    }
    if (periods > driMostPeriods) {
        driRecordFault(ind, record, "more than 4000000 periods");
        return false;
    }
    const double position = mbfToDouble(driWord(bytes + 8));
    // The position is stored as a floating-point number, so it must be known to be finite, whole
    // and in range before the cast to an integer below.
    if (!std::isfinite(position) || position < 1 || position != std::floor(position) ||
        position > 4.0e9) {
        driRecordFault(ind, record, "the value position is not a whole number of at least 1");
        return false;
    }
    // Positions count 4-byte values from 1: position 1 is byte 0 and position 11 is byte 40. From
    // here on the record has passed its checks; of the fields set in this method, only frequency
    // was changed earlier.
    valuePosition = (static_cast<std::int64_t>(position) - 1) * 4;
    count = static_cast<int>(periods);
    start = driDateText(first, frequency);
    end = driDateText(last, frequency);
    const char *names[] = {"Annual", "Quarterly", "Monthly"};
    frequencyText = vstring(names[frequency]) + " " + start + " to " + end;
    description =
        vstring(std::string_view(reinterpret_cast<const char *>(bytes + 12), 72)).trimmedRight();
    return true;
}

vstring Citibase::statusText() const
{
    return frequencyText + "  " + description;
}

bool Citibase::checkValuesWithin(IOSpecification &dt, std::int64_t dtSize) const
{
    if (valuePosition + static_cast<std::int64_t>(count) * 4 > dtSize) {
        driRecordFault(dt, recordNumber, "the values lie past the end of the file");
        return false;
    }
    return true;
}

bool Citibase::readValues(IOSpecification &dt, series &target) const
{
    dt.seekForReading(valuePosition, 0);
    constexpr int chunk = 4096;
    unsigned char bytes[chunk * 4];
    // Blocks of up to 4096 values keep the buffer at 16 KB whatever the count; 10000 values come
    // as 4096, 4096 and 1808. A failure leaves the earlier blocks in the series.
    for (int done = 0; done < count && !errorPending();) {
        const int n = std::min(chunk, count - done);
        if (!driReadExactly(dt, bytes, static_cast<std::int64_t>(n) * 4))
            return false;
        for (int i = 0; i < n; ++i)
            *target.elementAddress(0, done + i) = mbfToDouble(driWord(bytes + 4 * i));
        done += n;
    }
    return !errorPending();
}

std::unique_ptr<HelperWF> readDRISeries(Citibase &base, IOSpecification &dt, vstring &name,
                                        bool &renamed)
{
    renamed = false;
    const std::int64_t dtSize = dt.size();
    if (errorPending() || !base.checkValuesWithin(dt, dtSize))
        return nullptr;
    basedate dates;
    vstring first = base.start;
    if (!dates.setFrequency(base.frequency, first, 0))
        return nullptr;
    std::unique_ptr<HelperWF> holding = HelperWF::make(dates, base.count, 4);
    if (!holding)
        return nullptr;
    if (checkObjectName(name, false) != 0) {
        name += "X";
        renamed = true;
    }
    // In place before the series is made, so that the series goes into the holding workfile. Being
    // declared after holding, it is destroyed first on the failure paths, which restores the
    // current workfile before the holding one goes.
    const CurrentWorkfileSwitch current(holding.get());
    auto owned = std::make_unique<series>(name, true, true);
    if (errorPending())
        return nullptr;
    // Named, the series belongs to the holding workfile from here on.
    series *made = owned.release();
    made->setLabelField(0, base.description);
    made->setLabelField(2, vstring("DRI Basics"));
    if (!base.readValues(dt, *made))
        return nullptr;
    return holding;
}

} // namespace zolvin
