// workfile_io.cpp: saving a workfile (with its backup copy), the whole-workfile writer and
// reader of ".ZF1" files, and the loading steps of the workfile itself.
#include "workfile/store/workfile_io.h"

#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/objects/nobject.h"
#include "core/objects/object_list.h"
#include "core/objects/type_codes.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/string_tools.h"
#include "numeric/matrix/vector.h"
#include "platform/fs/file.h"
#include "workfile/store/disk_buffer.h"
#include "workfile/store/file_names.h"
#include "workfile/store/file_specification.h"
#include "workfile/store/legacy_workfile.h"
#include "workfile/store/object_factory.h"
#include "workfile/store/series_hooks.h"
#include "workfile/store/work_io_file.h"
#include "workfile/store/workfile.h"
#include "workfile/ui/ob_filter.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zolvin {

namespace {

// Fixed bytes of a root record after its indices: the sample, name and label
// entries; files up to version 800008 have no label entry.
constexpr std::int64_t rootFixedBytes = 3 * objEntryBytes + 4;
constexpr std::int64_t oldRootFixedBytes = 2 * objEntryBytes + 4;

void reportBadWorkfile(const char *detail)
{
    setErrorWithText(errReadingFile, vstring(), vstring(detail));
}

// Sets the hold flag of the workfiles for its life and puts the old value back.
class HoldFlag {
public:
    HoldFlag() : saved_(workfileHoldFlag()) { workfileHoldFlag() = 1; }
    ~HoldFlag() { workfileHoldFlag() = saved_; }
    HoldFlag(const HoldFlag &) = delete;
    HoldFlag &operator=(const HoldFlag &) = delete;

private:
    int saved_; // the flag before
};

// Sets the record type of series for its life and puts the old one back.
class SeriesRecordType {
public:
    explicit SeriesRecordType(int recordType) : saved_(seriesRecordTypeSetting())
    {
        seriesRecordTypeSetting() = recordType;
    }
    ~SeriesRecordType() { seriesRecordTypeSetting() = saved_; }
    SeriesRecordType(const SeriesRecordType &) = delete;
    SeriesRecordType &operator=(const SeriesRecordType &) = delete;

private:
    int saved_; // the record type before
};

// The persistent objects of the list.
int countPersistent(const objectList &list)
{
    int n = 0;
    for (int i = 0; i < list.count(); ++i)
        if (list.at(i) && list.at(i)->isPersistent())
            ++n;
    return n;
}

// Whether an object goes in the first pass of the writer: scalars, vectors,
// coefficient vectors and series, which other objects refer to.
bool isDataObject(int type)
{
    return type == typeScalar || type > typeMatrix;
}

// Writes the persistent objects of one pass as directory objects and
// collects their indices. The second pass also stops at a user break.
void writePass(workIOFile &file, const objectList &list, bool dataPass, std::vector<int> &indices)
{
    for (int i = 0; i < list.count() && !errorPending(); ++i) {
        object *obj = list.at(i);
        if (!obj || !obj->isPersistent() || isDataObject(obj->typeCode()) != dataPass)
            continue;
        if (!dataPass && pumpAndCheckBreak() != 0)
            return;
        // An object whose record is empty gets no entry and no index.
        const int index = file.writeObject(*obj);
        if (index > 0)
            indices.push_back(index);
    }
}

// The n directory indices at the start of a root record, checked against the
// record's size first.
bool readRootIndices(diskBuffer &root, int version, std::vector<int> &indices)
{
    const std::int32_t n = root.getInt32();
    if (errorPending())
        return false;
    const std::int64_t fixed = version > versionWithRootLabel ? rootFixedBytes : oldRootFixedBytes;
    if (n < 0 || root.capacity() != 4 * static_cast<std::int64_t>(n) + fixed) {
        reportBadWorkfile("a root record whose object count does not match its size");
        return false;
    }
    indices.resize(static_cast<std::size_t>(n));
    for (std::int32_t k = 0; k < n; ++k)
        indices[static_cast<std::size_t>(k)] = root.getInt32();
    return !errorPending();
}

// Whether a loaded object is one of the workfile's objects; others (an
// object without a name) belong to nobody and are destroyed by the caller.
bool isListedIn(const workfile &wf, object *obj)
{
    const objectList *list = wf.objects();
    return list && list->indexOfPointer(obj, false) >= 0;
}

// Whether a sample read from the file lies on the workfile's range: the same
// date structure and observation count, and its first and last observation
// inside the range.
bool coversRange(const workfile &wf, const sample &smpl)
{
    const basedate *range = wf.dates();
    return range && smpl.nobs() == wf.obsCount() && dateRecordOf(smpl) == dateRecordOf(*range) &&
           smpl.first() >= 0 && smpl.first() <= smpl.last() && smpl.last() < smpl.nobs() &&
           smpl.included() <= smpl.last() - smpl.first() + 1;
}

// A loaded series or sample must cover the workfile's range exactly:
// everything that reads series by observation, over a sample, relies on that.
bool checkObjectLength(const workfile &wf, object &obj)
{
    int length = wf.obsCount();
    if (obj.typeCode() == typeSeries) {
        const auto *values = dynamic_cast<const BaseMatrix *>(&obj);
        length = values ? values->rowCount() : -1;
    } else if (obj.typeCode() == typeSample) {
        const auto *smpl = dynamic_cast<const sample *>(&obj);
        length = smpl ? smpl->nobs() : -1;
    }
    const auto *smpl = dynamic_cast<const sample *>(&obj);
    if (length == wf.obsCount() && smpl && !coversRange(wf, *smpl)) {
        const std::string detail =
            "SAMPLE " + obj.nameText().toStdString() + " lies outside the workfile's range";
        setErrorWithText(errReadingFile, vstring(), vstring(std::string_view(detail)));
        return false;
    }
    if (length == wf.obsCount())
        return true;
    const std::string detail = typeName(obj.typeCode()).toStdString() + " " +
                               obj.nameText().toStdString() + " has " + std::to_string(length) +
                               " observations, the workfile " + std::to_string(wf.obsCount());
    setErrorWithText(errReadingFile, vstring(), vstring(std::string_view(detail)));
    return false;
}

// The pending error's message without the command it arose in.
vstring messageWithoutContext()
{
    const vstring context = errorContext();
    setErrorContext(vstring());
    vstring message = errorMessageText();
    setErrorContext(context);
    return message;
}

// Whether a sample text is a sample's name, as SMPL takes its first word:
// one led by '@' or a letter, other than the words for the range's ends.
bool namesSample(const vstring &text)
{
    const std::vector<std::string_view> words = splitBlankWords(text.view());
    if (words.empty())
        return false;
    vstring upper;
    upper.assignUpperCase(std::string(words.front()).c_str());
    const std::string_view first = upper.view();
    const auto lead = static_cast<unsigned char>(first[0]);
    return lead >= '@' && lead < 0x80 && first != "IF" && !first.starts_with("@ALL") &&
           !first.starts_with("@FIRST") && !first.starts_with("@LAST");
}

// How a stored sample's text reads in one day/month order.
enum class TextReading {
    agrees,    // SMPL takes it and it gives the stored observations
    disagrees, // SMPL takes it but it names other observations
    refused,   // SMPL refuses it
    stopped,   // a user break or out of memory, pending
};

// Reads a stored sample's text as SMPL would, its condition aside (which
// needs data a load does not evaluate), with its dates in the day/month order
// given, and compares the observations it names with the stored ones. When it
// agrees and rewrite is set, the text's pairs are written again in the
// session's order. A converter: the parse's refusal, raised inside this call,
// is the answer refused, its message goes to reason and the error is cleared;
// a user break or out of memory stays as it is. Flags and counts stay as the
// file gives them.
TextReading readStoredText(sample &smpl, int dayFirst, bool rewrite, vstring &reason)
{
    sample probe(smpl);
    if (errorPending())
        return TextReading::stopped;
    if (probe.parseInOrder(smpl.text(), 1, dayFirst)) {
        if (!smpl.agreesWithReading(probe))
            return TextReading::disagrees;
        if (rewrite)
            smpl.takePairsOf(probe);
        return TextReading::agrees;
    }
    const int code = errorCode();
    if (code == errUserBreak || code == errOutOfMemory)
        return TextReading::stopped;
    reason = messageWithoutContext();
    (void)dropRecoverableError();
    return TextReading::refused;
}

// Whether SMPL takes a stored sample's text over the range and the text names
// the observations stored with it. Daily and weekly dates were written in the
// day/month order of the session that saved the file: a text that does not
// read right in this session's order is read in the other, and when that one
// agrees its dates are written again in this session's order, so that a later
// change of range reads them as they were meant. False otherwise with
// formatError, its detail what names the sample followed by the reason (SMPL's
// refusal in this session's order when there is one). A user break or out of
// memory stays pending.
bool checkSampleText(sample &smpl, int formatError, const std::string &what)
{
    if (errorPending())
        return false;
    if (namesSample(smpl.text())) {
        // SMPL keeps the dates a sample's name stands for, never the name:
        // a later change of range would need that sample to exist still.
        const std::string detail = what + " has a sample's name for its text";
        setErrorWithText(formatError, vstring(), vstring(std::string_view(detail)));
        return false;
    }
    // The whole range under its own text needs no second reading.
    if (smpl.isWholeRangeWithItsText())
        return true;
    const int sessionOrder = dateDisplayOptions().dayFirst ? 1 : 0;
    vstring reason;
    const TextReading reading = readStoredText(smpl, sessionOrder, false, reason);
    if (reading == TextReading::agrees || reading == TextReading::stopped)
        return reading == TextReading::agrees;
    if (smpl.dateFields == 2) {
        vstring otherReason;
        const TextReading other = readStoredText(smpl, 1 - sessionOrder, true, otherReason);
        if (other == TextReading::agrees || other == TextReading::stopped)
            return other == TextReading::agrees;
    }
    const std::string detail =
        reading == TextReading::refused
            ? what + " has a text SMPL refuses (" + reason.toStdString() + ")"
            : what + " has a text that names other observations than it holds";
    setErrorWithText(formatError, vstring(), vstring(std::string_view(detail)));
    return false;
}

// A loaded object must fit the workfile (checkObjectLength), and a named
// sample's text must be one SMPL takes, since a later change of the range
// sets the sample from its text again. False with error 47 otherwise.
bool checkStoredObject(const workfile &wf, object &obj)
{
    if (!checkObjectLength(wf, obj))
        return false;
    auto *smpl = dynamic_cast<sample *>(&obj);
    return !smpl ||
           checkSampleText(*smpl, errReadingFile, "SAMPLE " + obj.nameText().toStdString());
}

// Whether a stored name is one the loader takes: a legal object name, or a
// reserved word that takes an "X" (names reserved since the file was written).
bool isStorableName(const vstring &name)
{
    return passesNameCheck(name) || passesNameCheck(name + "X");
}

// The entry's name must be a legal name that no earlier entry bore; the
// names seen so far are in seen. False with error 51 otherwise.
bool checkStoredName(const NobEntry &entry, std::set<std::string> &seen)
{
    const std::string name(entry.name, entryNameLength(entry.name, entryNameBytes));
    if (entry.isFree() || name.empty())
        return true;
    const char *fault = nullptr;
    if (!isStorableName(vstring(std::string_view(name))))
        fault = "an object name that is not a legal name: ";
    else if (!seen.insert(name).second)
        fault = "two objects of one name: ";
    if (!fault)
        return true;
    setErrorWithText(errNotWorkfileFormat, vstring(), vstring(std::string_view(fault + name)));
    return false;
}

// A loaded object must be of the type its entry names, and persistent: a
// save writes persistent objects only.
bool checkObjectType(const NobEntry &entry, const object &obj)
{
    if (entry.objectType == obj.typeCode() && obj.isPersistent())
        return true;
    if (!obj.isPersistent()) {
        const std::string detail = obj.nameText().toStdString() + " is stored as not persistent";
        setErrorWithText(errReadingFile, vstring(), vstring(std::string_view(detail)));
        return false;
    }
    const std::string detail = obj.nameText().toStdString() + " is stored as type " +
                               std::to_string(entry.objectType) + " but its record makes type " +
                               std::to_string(obj.typeCode());
    setErrorWithText(errReadingFile, vstring(), vstring(std::string_view(detail)));
    return false;
}

// Loads the objects of the indices in stored order under the hold flag. An
// object of a record type this program has no reader for is skipped and
// remembered in partial; any error, a user break included, stops the loading.
void loadObjects(workfile &wf, workIOFile &file, const std::vector<int> &indices, bool &partial)
{
    HoldFlag hold;
    std::set<std::string> seen;
    for (const int index : indices) {
        if (pumpAndCheckBreak() != 0)
            return;
        const NobEntry entry = file.getEntry(index);
        if (errorPending() || !checkStoredName(entry, seen))
            return;
        if (!entry.isFree() && !recordReader(entry.entry.recordType)) {
            partial = true;
            continue;
        }
        object *obj = file.loadObject(index);
        if (!obj && errorPending())
            return;
        if (!obj)
            continue; // a free entry: nothing to load
        if (!isListedIn(wf, obj)) {
            delete obj;
            continue;
        }
        if (!checkObjectType(entry, *obj) || !checkStoredObject(wf, *obj))
            return;
    }
}

// Reads the stored sample from the root record; it must cover the workfile's
// range and its text must be one SMPL takes.
bool readStoredSample(workfile &wf, diskBuffer &root)
{
    std::unique_ptr<object> stored(root.getObject());
    if (errorPending())
        return false;
    auto *smpl = dynamic_cast<sample *>(stored.get());
    if (!smpl || smpl->typeCode() != typeSample || !coversRange(wf, *smpl)) {
        setErrorWithText(errNotWorkfileFormat, vstring(),
                         vstring("a workfile sample that does not cover the workfile's range"));
        return false;
    }
    if (!checkSampleText(*smpl, errNotWorkfileFormat, "the workfile sample"))
        return false;
    stored.release();
    wf.takeStoredSample(std::unique_ptr<sample>(smpl));
    return true;
}

// The stored range of a file: the header's first date and observation count.
// False with error 51 when they stand for no range.
bool storedRange(workIOFile &file, basedate &dates)
{
    const diskWFHeader &header = file.header();
    // The range must be one CREATE makes, so that every later command can
    // name its dates.
    if (header.obsCount >= 1 && basedateFromRecord(header.rangeStart, dates) &&
        rangeFault(dates, header.obsCount) == 0)
        return true;
    setErrorWithText(errNotWorkfileFormat, vstring(), file.stream().displayName());
    return false;
}

// The directory index among the root's indices whose entry bears the name
// (letter case counts); 0 when none does or on error.
int findStoredObject(workIOFile &file, const std::vector<int> &indices, std::string_view name)
{
    for (const int index : indices) {
        const NobEntry entry = file.getEntry(index);
        if (errorPending())
            return 0;
        if (!entry.isFree() &&
            std::string_view(entry.name, entryNameLength(entry.name, entryNameBytes)) == name)
            return index;
    }
    return 0;
}

// Loads the stored object of an index into the holding workfile; an object
// that joined no list is destroyed. Null when nothing joined or on error.
object *loadListedObject(workfile &holding, workIOFile &file, int index)
{
    object *obj = file.loadObject(index);
    if (!obj)
        return nullptr;
    if (!isListedIn(holding, obj)) {
        delete obj;
        return nullptr;
    }
    return checkStoredObject(holding, *obj) ? obj : nullptr;
}

// Loads the series a stored group names, before the group: its record's first
// field is the entry of its member names text.
void loadGroupMembers(workfile &holding, workIOFile &file, const ObjEntry &group,
                      const std::vector<int> &indices)
{
    diskBuffer record;
    if (!record.load(group, file))
        return;
    const vstring names = record.getString();
    const std::string_view text(names.text(), static_cast<std::size_t>(names.length()));
    std::size_t at = 0;
    while (!errorPending()) {
        while (at < text.size() && isBlankChar(text[at]))
            ++at;
        if (at == text.size())
            return;
        const std::size_t start = at;
        while (at < text.size() && !isBlankChar(text[at]))
            ++at;
        const std::string_view word = text.substr(start, at - start);
        if (holding.findObject(vstring(word), 0, false))
            continue;
        if (const int index = findStoredObject(file, indices, word))
            (void)loadListedObject(holding, file, index);
    }
}

// The steps of loadWorkfileFile after the header and directory are read;
// partial tells whether an object of an unknown record type was skipped.
bool loadFromFile(workfile &wf, workIOFile &file, bool &partial)
{
    NobEntry rootEntry;
    if (!file.rootEntry(rootEntry))
        return false;
    diskBuffer root;
    if (!root.load(rootEntry.entry, file))
        return false;
    std::vector<int> indices;
    if (!readRootIndices(root, file.version(), indices))
        return false;
    basedate dates;
    if (!storedRange(file, dates))
        return false;
    const int storedObjects = static_cast<int>(indices.size());
    if (!wf.beginLoad(dates, file.header().obsCount, loadedObjectRoom(storedObjects)))
        return false;
    partial = false;
    loadObjects(wf, file, indices, partial);
    if (errorPending() || !readStoredSample(wf, root))
        return false;
    const vstring name = root.getString();
    if (!name.isEmpty())
        (void)wf.rename(name, false, true);
    if (file.version() > versionWithRootLabel) {
        const vstring label = root.getString();
        if (!label.isEmpty() && !errorPending())
            wf.readLabelText(label);
    }
    return !errorPending() && wf.finishLoad();
}

// The steps of loadWorkfileFile, the partial load given as error 456.
bool loadReportingPartial(workfile &wf, workIOFile &file)
{
    bool partial = false;
    if (!loadFromFile(wf, file, partial))
        return false;
    if (partial)
        setErrorCode(errPartialLoad);
    return !partial;
}

// Opens the file and loads it into the workfile, current meanwhile; partial
// as loadFromFile.
bool loadPath(workfile &wf, const vstring &path, bool &partial)
{
    CurrentWorkfileSwitch makeCurrent(&wf);
    std::unique_ptr<workIOFile> file = workIOFile::openFile(path);
    return file && loadFromFile(wf, *file, partial);
}

} // namespace

// ---- Saving ---------------------------------------------------------------------------------

namespace {

// Puts a file just saved on the recent files. The save has replaced its file,
// so a break arriving now must not leave the settings without it.
void recordSavedFile(const vstring &path)
{
    const platform::ReplaceCheckPause saved;
    zolvinIni().addRecentFile(path, true);
}

} // namespace

bool workfile::save(const vstring &path)
{
    if (errorPending())
        return false;
    const int kind = fileKind(path);
    if (kind != fileKindWorkfile && kind != fileKindDosWorkfile && kind != fileKindMacWorkfile) {
        setErrorWithText(errCannotLoad, path, vstring());
        return false;
    }
    if (!objects_ || !sample_) {
        setErrorCode(errNoWorkfile);
        return false;
    }
    if (!checkPathForm(path))
        return false;
    if (kind != fileKindWorkfile) {
        if (!saveLegacyWorkfile(*this, path, kind))
            return false;
        commitRunningCommand();
        recordSavedFile(path);
        modified_ = false;
        return true;
    }
    std::unique_ptr<workIOFile> file = workIOFile::createFile(
        path, workIOFile::writeReplacing, directoryCapacityFor(countPersistent(*objects_)), this);
    if (!file)
        return false;
    // The file replaced keeps its backup name: given at the moment the new
    // file replaces it, so a save that fails leaves the older backup.
    if (zolvinIni().backupWorkfile) {
        if (auto *disk = dynamic_cast<FileSpecification *>(&file->stream()))
            disk->keepReplacedAs(backupFileName(canonicalFileName(path)));
    }
    // An unfinished file is abandoned when the file object goes: the target stays as it was.
    const bool written = writeWorkfileFile(*this, *file);
    file.reset();
    if (!written || errorPending())
        return false;
    // The file is replaced: a break from here on cannot undo that.
    commitRunningCommand();
    recordSavedFile(path);
    modified_ = false;
    return true;
}

bool saveWorkfileToFile(workfile &wf, const vstring &path, bool singlePrecision)
{
    SeriesRecordType recordType(singlePrecision ? recordSeriesSingle : recordSeries);
    return wf.save(path);
}

bool writeWorkfileFile(workfile &wf, workIOFile &file)
{
    if (errorPending())
        return false;
    const objectList *list = wf.objects();
    sample *smpl = wf.currentSample();
    if (!list || !smpl) {
        setErrorCode(errNoWorkfile);
        return false;
    }
    file.setRange(*smpl, wf.obsCount());
    std::vector<int> indices;
    writePass(file, *list, true, indices);
    writePass(file, *list, false, indices);
    if (errorPending())
        return false;
    const auto n = static_cast<std::int64_t>(indices.size());
    diskBuffer root(file, recordRoot, rootRecordBytes(n));
    root.putInt32(static_cast<std::int32_t>(n));
    for (const int index : indices)
        root.putInt32(index);
    root.putObject(smpl, false);
    root.putString(wf.nameText());
    const vstring label = wf.descriptionText();
    if (label.isEmpty()) {
        root.putObjEntry(ObjEntry());
        file.setLabelText(0, -1);
    } else {
        const ObjEntry text = root.putString(label);
        file.setLabelText(text.filePosition, text.totalLength - 1);
    }
    NobEntry rootEntry;
    if (!root.writeRecord(rootEntry.entry, nullptr, 0))
        return false;
    rootEntry.entryStamp = directoryEntryStamp;
    file.setRootIndex(file.addToDirectory(rootEntry));
    file.setObjectType(workfileObjectType);
    file.setTimeStamp(wf.modificationTime());
    return file.finish();
}

// ---- Loading --------------------------------------------------------------------------------

bool loadWorkfileFile(workfile &wf, const vstring &path)
{
    if (errorPending())
        return false;
    bool partial = false;
    if (!loadPath(wf, path, partial))
        return false;
    if (partial)
        setErrorCode(errPartialLoad);
    return !partial;
}

bool loadWorkfileStream(workfile &wf, std::unique_ptr<IOSpecification> stream)
{
    if (errorPending())
        return false;
    CurrentWorkfileSwitch makeCurrent(&wf);
    std::unique_ptr<workIOFile> file = workIOFile::openOnStream(std::move(stream));
    return file && loadReportingPartial(wf, *file);
}

workfile *loadWorkfileFromFile(const vstring &path)
{
    if (errorPending())
        return nullptr;
    workfile *const previous = currentWorkfile();
    auto *wf = new workfile();
    setCurrentWorkfile(wf);
    bool partial = false;
    if (!loadPath(*wf, path, partial)) {
        delete wf;
        setCurrentWorkfile(previous);
        return nullptr;
    }
    // The workfile is kept; the skipped objects are reported once it is open.
    if (partial)
        setErrorCode(errPartialLoad);
    return wf;
}

object *loadObjectFromWorkfileFile(workfile &holding, const vstring &path, const vstring &name)
{
    if (errorPending())
        return nullptr;
    vstring fullPath = path;
    completeFileName(fullPath, vstring(".ZF1"));
    std::unique_ptr<workIOFile> file = errorPending() ? nullptr : workIOFile::openFile(fullPath);
    NobEntry rootEntry;
    if (!file || !file->rootEntry(rootEntry))
        return nullptr;
    diskBuffer root;
    std::vector<int> indices;
    basedate dates;
    if (!root.load(rootEntry.entry, *file) || !readRootIndices(root, file->version(), indices) ||
        !storedRange(*file, dates) || !holding.takeRange(dates, file->header().obsCount))
        return nullptr;
    const int index =
        findStoredObject(*file, indices, std::string_view(name.text(), name.length()));
    if (index == 0) {
        setErrorWithText(errObjectNotFound, name, vstring());
        return nullptr;
    }
    const NobEntry entry = file->getEntry(index);
    if (entry.entry.recordType == recordSeriesList)
        loadGroupMembers(holding, *file, entry.entry, indices);
    object *obj = errorPending() ? nullptr : loadListedObject(holding, *file, index);
    if (!obj) {
        if (!errorPending())
            setErrorWithText(errObjectNotFound, name, vstring("as an object of the workfile"));
        return nullptr;
    }
    // The stored sample gives the holding workfile its date structure.
    std::unique_ptr<object> stored(root.getObject());
    const auto *smpl = dynamic_cast<const sample *>(stored.get());
    if (smpl && smpl->typeCode() == typeSample && !errorPending())
        (void)holding.takeRange(*smpl, file->header().obsCount);
    return errorPending() ? nullptr : obj;
}

// ---- The workfile's loading steps -----------------------------------------------------------

bool workfile::beginLoad(const basedate &dates, int count, int objectRoom)
{
    if (errorPending())
        return false;
    if (!makeLists(objectRoom))
        return false;
    auto provisional = std::make_unique<sample>(count, &dates);
    if (errorPending())
        return false;
    sample_ = std::move(provisional);
    obsCount_ = count;
    filter_ = std::make_unique<ObFilter>();
    constant_ = seriesServices().makeNamedSeries(vstring(constantSeriesName), false, false);
    return constant_ != nullptr && !errorPending();
}

bool workfile::takeRange(const basedate &dates, int count)
{
    if (errorPending())
        return false;
    auto range = std::make_unique<sample>(count, &dates);
    if (errorPending())
        return false;
    sample_ = std::move(range);
    obsCount_ = count;
    return true;
}

void workfile::takeStoredSample(std::unique_ptr<sample> stored)
{
    sample_ = std::move(stored);
}

bool workfile::finishLoad()
{
    if (errorPending())
        return false;
    auto *coefs = dynamic_cast<coefficient *>(findObject(vstring("C"), typeCoef, false));
    if (coefs && coefs->length() < loadedCoefficientCount)
        coefs->resize(1, loadedCoefficientCount, 0.0, true);
    if (!coefs && !errorPending()) {
        coefs = new coefficient(vstring("C"), newCoefficientCount, true, true);
        if (errorPending()) {
            delete coefs;
            return false;
        }
    }
    if (errorPending())
        return false;
    coefs_ = coefs;
    SeriesServices &services = seriesServices();
    resid_ = services.asSeries(findObject(vstring(residSeriesName), typeSeries, false));
    if (!resid_)
        resid_ = services.makeNamedSeries(vstring(residSeriesName), true, true);
    if (!resid_)
        return false;
    (void)setDefaultEquation(nullptr);
    modified_ = false;
    return !errorPending();
}

} // namespace zolvin
