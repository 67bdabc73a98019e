// legacy_workfile.cpp: what the Mac and DOS workfile forms share, and saving and loading them as
// files.
#include "workfile/store/legacy_workfile.h"

#include "core/app/shell_services.h"
#include "core/dates/basedate.h"
#include "core/dates/sample.h"
#include "core/objects/nobject.h"
#include "core/objects/object.h"
#include "core/objects/object_list.h"
#include "core/text/error_state.h"
#include "core/text/text_case.h"
#include "numeric/matrix/vector.h"
#include "workfile/store/file_names.h"
#include "workfile/store/file_specification.h"
#include "workfile/store/legacy_workfile_internal.h"
#include "workfile/store/series_hooks.h"
#include "workfile/store/workfile.h"

#include <string_view>

namespace zolvin {

namespace {

// The frequency of stored periods per year and start year; -1 for none.
int storedFrequency(const StoredRange &range)
{
    // With one period a year the start year alone tells the two forms apart: 1 is undated, 1950 is
    // annual.
    if (range.periods == 1)
        return range.startYear == 1 ? freqUndated : freqAnnual;
    if (range.periods == 4)
        return freqQuarterly;
    if (range.periods == 12)
        return freqMonthly;
    return -1;
}

// The start text of a stored range, or empty when its numbers name no first
// date: a dated year must have three to nine digits (a shorter one would
// read as 19xx or 20xx), a period must lie within the year.
vstring storedStartText(int frequency, const StoredRange &range)
{
    // The stored start period is not looked at for undated data; the range starts at 1 whatever
    // the file says.
    if (frequency == freqUndated)
        return vstring("1");
    if (range.startYear < 100 || range.startYear > maxBaseYear)
        return vstring();
    std::string text = std::to_string(range.startYear);
    if (frequency == freqAnnual)
        return vstring(std::string_view(text));
    if (range.startPeriod < 1 || range.startPeriod > range.periods)
        return vstring();
    // Year 1985 with period 3 becomes "1985:3", for quarters and months alike.
    text += ":" + std::to_string(range.startPeriod);
    return vstring(std::string_view(text));
}

// Whether the extension of the path was typed in lower case.
bool hasLowerCaseExtension(const vstring &path)
{
    const vstring extension = getFileExtension(path);
    // One lower-case letter is enough, so ".Wf" counts as lower case; an empty extension does not.
    for (const char c : extension.view())
        if (c >= 'a' && c <= 'z')
            return true;
    return false;
}

// Writes both files of a DOS workfile; the data file replaces its target
// first, the header last.
bool saveDosFiles(workfile &wf, const vstring &path)
{
    FileSpecification data;
    FileSpecification header;
    if (!data.openNamedForAtomicWriting(dosDataPath(path), true, true) ||
        !header.openNamedForAtomicWriting(dosHeaderPath(path), true, true))
        return false;
    // Nothing has replaced a target yet, so abandoning both files leaves an earlier pair on disk
    // untouched.
    if (!writeDosWorkfile(wf, header, data) || errorPending()) {
        header.abandon();
        data.abandon();
        return false;
    }
    // Closing puts the data file in place. If that fails the header is abandoned, so the old
    // header stays.
    if (data.close() != 0 || errorPending()) {
        header.abandon();
        return false;
    }
    // From here the new data file is already in place, so a failing header close can no longer
    // bring the old pair back.
    commitRunningCommand();
    return header.close() == 0 && !errorPending();
}

// Writes a Mac workfile file.
bool saveMacFile(workfile &wf, const vstring &path)
{
    FileSpecification file;
    if (!file.openNamedForAtomicWriting(path, true, true))
        return false;
    if (!writeMacWorkfile(wf, file) || errorPending()) {
        file.abandon();
        return false;
    }
    return file.close() == 0 && !errorPending();
}

// Reads the file or files of the kind into the workfile, which is current.
bool readLegacyFiles(workfile &wf, const vstring &path, int kind)
{
    if (kind == fileKindMacWorkfile) {
        FileSpecification file;
        return file.openNamedForReading(path, true) && readMacWorkfile(wf, file);
    }
    FileSpecification header;
    FileSpecification data;
    // The header is opened first, so when it cannot be opened the data file is never tried and the
    // error is the header's.
    return header.openNamedForReading(dosHeaderPath(path), true) &&
           data.openNamedForReading(dosDataPath(path), true) && readDosWorkfile(wf, header, data);
}

} // namespace

// ---- The stored range -------------------------------------------------------------------------

StoredForm storedFormOf(const workfile &wf)
{
    StoredForm form;
    form.range.obsCount = wf.obsCount();
    // These defaults are the undated form, and they stay for a frequency the forms do not know or
    // for a workfile without dates. A weekly range of 520 observations is thus written as 520
    // undated ones.
    form.range.periods = 1;
    form.range.startYear = 1;
    form.range.startPeriod = 0;
    form.step = 1.0F;
    form.stepText = "1.000000";
    form.format = "##### ";
    const basedate *dates = wf.dates();
    const int frequency = dates ? dates->frequency : freqNone;
    if (frequency == freqUndated) {
        form.range.startPeriod = dates->baseDate[1];
    } else if (frequency == freqAnnual) {
        form.range.startYear = dates->baseDate[0];
        form.range.startPeriod = dates->baseDate[1];
    } else if (frequency == freqQuarterly || frequency == freqMonthly) {
        const bool quarterly = frequency == freqQuarterly;
        form.range.periods = quarterly ? 4 : 12;
        form.range.startYear = dates->baseDate[0];
        form.range.startPeriod = dates->baseDate[1];
        // The step matches the decimals of the format: a quarter fits in one digit, a month needs
        // two. step and stepText give the same number twice and must be changed together.
        form.step = quarterly ? 0.1F : 0.01F;
        form.stepText = quarterly ? "0.100000" : "0.010000";
        form.format = quarterly ? "####.#" : "####.##";
        form.undatedOrAnnual = false;
    }
    return form;
}

void reportBadLegacyFile(const std::string &detail)
{
    setErrorWithText(errNotWorkfileFormat, vstring(), vstring(std::string_view(detail)));
}

bool makeStoredRange(workfile &wf, const StoredRange &range)
{
    if (errorPending())
        return false;
    const int frequency = storedFrequency(range);
    if (frequency < 0) {
        reportBadLegacyFile(std::to_string(range.periods) +
                            " periods per year, expected 1, 4 or 12");
        return false;
    }
    // This must come before the casts to int below: a count within the limit fits an int, and
    // obsCount - 1 cannot be negative.
    if (!checkStoredObsCount(range.obsCount))
        return false;
    vstring start = storedStartText(frequency, range);
    basedate dates;
    // The order matters: setFrequency needs a start text, and rangeFault needs the dates that
    // setFrequency has filled in.
    if (start.isEmpty() || !dates.setFrequency(frequency, start, 0) ||
        rangeFault(dates, range.obsCount) != 0) {
        // An error raised while the dates were being set is kept; the general report is only for a
        // refusal that left none.
        if (errorPending())
            return false;
        reportBadLegacyFile("a range that starts at year " + std::to_string(range.startYear) +
                            ", period " + std::to_string(range.startPeriod) + " and has " +
                            std::to_string(range.obsCount) + " observations");
        return false;
    }
    const int dayFirst = dateDisplayOptions().dayFirst ? 1 : 0;
    // obsToText counts from 0, so the last observation is obsCount - 1. Eight quarters from 1985:1
    // end at index 7, the fourth quarter of 1986; a single observation ends where it starts.
    const vstring end = dates.obsToText(static_cast<int>(range.obsCount - 1), 0, 0, dayFirst);
    return wf.create(frequency, start, end);
}

bool checkStoredObsCount(std::int64_t obsCount)
{
    if (obsCount >= 1 && obsCount <= maxWorkfileObservations)
        return true;
    // The limit is written out in the message, so it has to change along with
    // maxWorkfileObservations.
    reportBadLegacyFile(std::to_string(obsCount) + " observations, expected 1 to 4,000,000");
    return false;
}

vstring storedObsText(const workfile &wf, std::int64_t obs)
{
    const int dayFirst = dateDisplayOptions().dayFirst ? 1 : 0;
    // Turns the 1-based number into the 0-based one obsToText takes. The workfile must already
    // have its range, and obs must lie inside it, which checkStoredPair establishes.
    return wf.dates()->obsToText(static_cast<int>(obs - 1), 0, 0, dayFirst);
}

bool checkStoredPair(const workfile &wf, std::int64_t first, std::int64_t last)
{
    // The three comparisons together bound both ends: in a workfile of 10, the pairs 1 to 10 and 4
    // to 4 pass, while 0 to 5, 5 to 3 and 1 to 11 are refused.
    if (first >= 1 && first <= last && last <= wf.obsCount())
        return true;
    reportBadLegacyFile("a sample range from observation " + std::to_string(first) + " to " +
                        std::to_string(last) + " in a workfile of " +
                        std::to_string(wf.obsCount()) + " observations");
    return false;
}

bool setStoredSample(workfile &wf, const vstring &text)
{
    // forceError below would overwrite an earlier error, so one that is already pending has to
    // leave here.
    if (errorPending())
        return false;
    if (wf.currentSample()->parse(text, 0))
        return true;
    // A user break or lack of memory says nothing about the file, so these two are not turned into
    // a format error.
    const int code = errorCode();
    if (code == errUserBreak || code == errOutOfMemory)
        return false;
    // A converter: SMPL's refusal of the stored text, raised inside this call,
    // means the file is unsound.
    const std::string detail = "a sample SMPL refuses: " + text.toStdString() + " (" +
                               errorMessageText().toStdString() + ")";
    // The refusal by parse is still pending, hence forceError to replace it. The detail quotes
    // that refusal's message and so has to be built before this call.
    forceError(errNotWorkfileFormat, vstring(), vstring(std::string_view(detail)));
    return false;
}

series *seriesForStoredName(workfile &wf, const std::string &name)
{
    std::string upper = name;
    for (char &c : upper)
        c = asciiUpper(c);
    // A stored RESID fills the series the workfile already has, since making a second one would
    // meet a taken name.
    if (upper == residSeriesName && wf.resid())
        return wf.resid();
    // The name is checked first: a series given a name it cannot take (an
    // empty one above all) would stay unnamed, outside the workfile.
    const vstring checked{std::string_view(upper)};
    if (checkObjectName(checked, true) != 0)
        return nullptr;
    return seriesServices().makeNamedSeries(checked, true, true);
}

double *seriesValues(series &s)
{
    return seriesServices().asVector(&s)->storage();
}

std::vector<StoredSeries> storedSeries(workfile &wf)
{
    std::vector<StoredSeries> result;
    const objectList *list = wf.objects();
    // A workfile without an object list gives an empty result.
    for (int i = 0; list && i < list->count(); ++i) {
        object *obj = list->at(i);
        series *s = seriesServices().asSeries(obj);
        // asSeries gives null for other objects, so that test comes first. RESID and the constant
        // are left out because creating the range on reading makes them anew. The entries point at
        // the series' values, so the series must outlive the result.
        if (s && s != wf.resid() && s != wf.constant() && obj->isPersistent())
            result.push_back(StoredSeries{obj->nameText(), seriesValues(*s)});
    }
    return result;
}

void nameAfterStream(workfile &wf, const IOSpecification &stream)
{
    const vstring base = getFileBaseName(stream.fileName());
    // A stream without a name leaves the workfile's name as it is.
    if (base.isEmpty())
        return;
    vstring upper;
    upper.assignUpperCase(base.toStdString().c_str());
    (void)wf.rename(upper, false, true);
}

// ---- Checked input ----------------------------------------------------------------------------

bool CheckedInput::begin()
{
    if (errorPending())
        return false;
    // Only the count is reset to 0, the stream is not moved: it must stand at its first byte when
    // begin is called.
    size_ = stream_.size();
    position_ = 0;
    if (size_ >= 0 && !errorPending())
        return true;
    setErrorWithText(errReadingFile, vstring(), stream_.displayName());
    return false;
}

void CheckedInput::reportEnd()
{
    setErrorWithText(errUnexpectedEndOfFile, vstring(), stream_.displayName());
}

bool CheckedInput::read(void *bytes, std::int64_t count)
{
    // Comparing with remaining() avoids the sum position_ + count, which a huge count could
    // overflow. A count of 0 passes, even at the end.
    if (count < 0 || count > remaining()) {
        reportEnd();
        return false;
    }
    if (!stream_.readExact(bytes, count))
        return false;
    // Moves only after a complete read, so remaining() never counts bytes that were not delivered.
    position_ += count;
    return true;
}

bool CheckedInput::skip(std::int64_t count)
{
    if (count < 0 || count > remaining()) {
        reportEnd();
        return false;
    }
    // The sum cannot pass size_ after the test above. At position 90 of 100, skipping 10 lands on
    // the end and skipping 11 is refused.
    return seekTo(position_ + count);
}

bool CheckedInput::seekTo(std::int64_t position)
{
    if (errorPending())
        return false;
    // The position just past the last byte is allowed; remaining() is then 0.
    if (position < 0 || position > size_) {
        reportEnd();
        return false;
    }
    stream_.seekForReading(position, 0);
    position_ = position;
    // The seek's outcome is taken from the pending error, not from an answer.
    return !errorPending();
}

bool CheckedInput::readBigEndian16(std::uint16_t &value)
{
    unsigned char bytes[2];
    if (!read(bytes, 2))
        return false;
    // The high byte comes first: 12 34 in hex gives 0x1234.
    value = static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
    return true;
}

bool CheckedInput::readBigEndian32(std::int32_t &value)
{
    unsigned char bytes[4];
    if (!read(bytes, 4))
        return false;
    // Each byte is widened to unsigned before the shift, because a first byte of 0x80 or more
    // shifted by 24 as an int would reach the sign bit. FF FF FF FE becomes 0xFFFFFFFE and then
    // -2.
    const std::uint32_t word = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                               (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
    value = static_cast<std::int32_t>(word);
    return true;
}

bool CheckedInput::readCountedString(std::string &text)
{
    std::uint16_t length = 0;
    if (!readBigEndian16(length))
        return false;
    // Tested before the assignment, so a length the file cannot satisfy leaves text unchanged.
    if (length > remaining()) {
        reportEnd();
        return false;
    }
    text.assign(length, '\0');
    return read(text.data(), length);
}

bool CheckedInput::readRest(std::string &text)
{
    text.assign(static_cast<std::size_t>(remaining()), '\0');
    // remaining() still equals the length just assigned, because position_ moves only inside read.
    return read(text.data(), remaining());
}

// ---- Files ------------------------------------------------------------------------------------

vstring dosHeaderPath(const vstring &path)
{
    vstring header = removeFileExtension(path);
    // "SALES.WF" gives "SALES.H" and "sales.wf" gives "sales.h"; "sales.TXT" gives "sales.H",
    // beside the data file "sales.wf".
    header += hasLowerCaseExtension(path) ? ".h" : ".H";
    return header;
}

vstring dosDataPath(const vstring &path)
{
    // Returned with its case as typed, so "SALES.WF" is not turned into "SALES.wf".
    if (equalsIgnoringCase(getFileExtension(path).view(), ".wf"))
        return path;
    vstring data = removeFileExtension(path);
    data += ".wf";
    return data;
}

bool saveLegacyWorkfile(workfile &wf, const vstring &path, int kind)
{
    if (errorPending())
        return false;
    if (!wf.objects() || !wf.currentSample()) {
        setErrorCode(errNoWorkfile);
        return false;
    }
    // Every kind but DOS is written as Mac here, while readLegacyFiles takes every kind but Mac as
    // DOS; callers must pass one of the two.
    if (kind == fileKindDosWorkfile)
        return saveDosFiles(wf, path);
    return saveMacFile(wf, path);
}

workfile *loadLegacyWorkfileFromFile(const vstring &path, int kind)
{
    if (errorPending())
        return nullptr;
    workfile *const previous = currentWorkfile();
    auto *wf = new workfile();
    // Set before reading, because the readers fill the workfile that is current.
    setCurrentWorkfile(wf);
    if (!readLegacyFiles(*wf, path, kind)) {
        delete wf;
        // Restored after the delete, so the previous workfile ends up current whatever the
        // destruction does to that setting.
        setCurrentWorkfile(previous);
        return nullptr;
    }
    // The caller now owns the workfile, which stays current.
    return wf;
}

} // namespace zolvin
