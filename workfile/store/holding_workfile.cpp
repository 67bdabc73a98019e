// holding_workfile.cpp: the holding workfile and its loaders, and the FetchName dialog.
#include "workfile/store/holding_workfile.h"

#include "core/app/program_state.h"
#include "core/dates/basedate.h"
#include "core/objects/nobject.h"
#include "core/objects/object_list.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/text_case.h"
#include "database/databank/databank_header.h"
#include "numeric/matrix/vector.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "workfile/store/file_names.h"
#include "workfile/store/file_specification.h"
#include "workfile/store/series_hooks.h"
#include "workfile/store/store_hooks.h"
#include "workfile/store/wf_format.h"
#include "workfile/store/work_io_file.h"
#include "workfile/store/workfile_io.h"
#include "workfile/store/workfile_limits.h"
#include "workfile/store/workfile_list.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace zolvin {

namespace {

// These ids tie the template's controls to the code that fills and reads them, so both sides must
// use the same ones.
enum FetchNameControl : int {
    fetchNameEdit = 1810,
    fetchNameMessage = 1811,
    fetchNameAliasCheck = 1812,
};

// Raises the workfile hold flag for its life and puts the old value back.
class HoldFlagRaised {
public:
    // The old value is saved rather than assumed to be zero, so nested raises unwind correctly and
    // the flag drops only when the outermost one ends.
    HoldFlagRaised() : previous_(workfileHoldFlag()) { workfileHoldFlag() = 1; }
    ~HoldFlagRaised() { workfileHoldFlag() = previous_; }
    // A copy would put the old value back a second time, perhaps over a newer one.
    HoldFlagRaised(const HoldFlagRaised &) = delete;
    HoldFlagRaised &operator=(const HoldFlagRaised &) = delete;

private:
    int previous_; // the flag before
};

// The lines of an open .DB file for the header reader.
class FileLineSource final : public DatabankLineSource {
public:
    // Holds a reference only: the file must outlive this source. The header reader moves the
    // file's own position, so reading the values later goes on where the header stopped.
    explicit FileLineSource(FileSpecification &file) : file_(file) {}
    bool readLine(vstring &line) override { return file_.readLine(line, false); }
    void close() override { file_.close(); }

private:
    FileSpecification &file_;
};

// Shows why a name was refused and edits the caller's record in place, so the answer is read from
// the record once the dialog has closed.
class FetchNameDialog final : public platform::Dialog {
public:
    FetchNameDialog(FetchNameRecord &record, std::string message)
        : Dialog(nullptr, "FetchName"), record_(record), message_(std::move(message))
    {
    }

protected:
    bool SetupWindow() override
    {
        if (!Dialog::SetupWindow())
            return false;
        // The template leaves this text empty because the message names the refused object and
        // differs from one dialog to the next.
        if (auto *text = dynamic_cast<platform::Control *>(control(fetchNameMessage)))
            text->setText(message_);
        return true;
    }
    void exchange(platform::Transfer &transfer) override
    {
        transfer.check(fetchNameAliasCheck, record_.addToAliases);
        transfer.edit(fetchNameEdit, record_.name, fetchNameField);
    }

private:
    // A reference, not a copy: the caller's record must live as long as the dialog.
    FetchNameRecord &record_;
    std::string message_; // static 1811
};

platform::DialogTemplate fetchNameTemplate()
{
    using platform::ControlKind;
    // The OK button carries id 1, the one result askUsableFetchName accepts as an answer; changing
    // it would turn OK into a cancel.
    platform::DialogTemplate form{"FetchName", "Zolvin Name", {260, 110}, {}};
    form.controls = {{ControlKind::icon, -1, "Exclamation", {8, 8, 28, 28}},
                     {ControlKind::staticText, fetchNameMessage, "", {36, 8, 252, 40}},
                     {ControlKind::staticText, -1, " Zolvin name:", {8, 48, 80, 58}},
                     {ControlKind::edit, fetchNameEdit, "", {84, 46, 200, 58}},
                     {ControlKind::check,
                      fetchNameAliasCheck,
                      "Add this name to the database alias list",
                      {8, 64, 252, 74}},
                     {ControlKind::defaultButton, 1, "OK", {60, 86, 120, 102}},
                     {ControlKind::pushButton, 2, "Cancel", {140, 86, 200, 102}}};
    return form;
}

// The date record and the first and last observation of a .DB header;
// false with the error set (43, and the range's 39, 7, 34).
bool databankRange(const DatabankHeader &header, basedate &dates, int &first, int &last)
{
    // The sign of the number picks the kind of file: negative is a dated frequency, positive is
    // undated data whose first observation it gives, and zero is refused.
    if (header.frequencyNumber == 0) {
        setErrorWithText(errWrongFrequencyInFile, vstring(), vstring());
        return false;
    }
    // Undated data counts from 1 whatever its first observation is; the start goes into first
    // instead.
    vstring base = header.frequencyNumber < 0 ? header.firstText : vstring("1");
    const int frequency =
        header.frequencyNumber < 0 ? databankFrequencyCode(header.frequencyNumber) : freqUndated;
    // A negative code means the header's frequency has no counterpart here.
    if (frequency < 0) {
        setErrorWithText(errWrongFrequencyInFile, vstring(), vstring());
        return false;
    }
    if (!dates.setFrequency(frequency, base, 0))
        return false;
    // Observations are indexed from 0: dated data starts at its base date, index 0, while an
    // undated file starting at 3 gets first = 2 and leaves indexes 0 and 1 unread.
    first = header.frequencyNumber < 0 ? 0 : header.frequencyNumber - 1;
    last = dates.textToObs(header.lastText);
    if (errorPending())
        return false;
    // Widened before the 1 is added, so a last index at the top of the int range cannot overflow
    // on its way to the range check.
    if (const int fault = rangeFault(dates, static_cast<long long>(last) + 1)) {
        setErrorCode(fault);
        return false;
    }
    return true;
}

// The series of a .DB file, named into the current (holding) workfile: the
// base name, or the stored name when the base name is no legal name.
series *makeDatabankSeries(const DatabankHeader &header, const vstring &path)
{
    vstring name = getFileBaseName(path).upperCased();
    // checkObjectName returns 0 for a legal name. With no stored name to fall back on, the base
    // name is kept even when it is not legal.
    if (checkObjectName(name, false) != 0 && !header.storedName.isEmpty())
        name = header.storedName;
    series *made = seriesServices().makeNamedSeries(name, true, true);
    nobject *named = made ? seriesServices().asVector(made) : nullptr;
    if (!named)
        return nullptr;
    if (!header.description.isEmpty())
        named->setLabelFromText(header.description);
    // Written after the label, so the file's own update date is the last one set.
    named->setModifiedTime(header.lastUpdate);
    return made;
}

// Reads the value lines of observations first to last into the series.
bool readDatabankValues(FileSpecification &file, series &target, int first, int last,
                        const vstring &path)
{
    Vector *values = seriesServices().asVector(&target);
    if (!values)
        return false;
    double *data = values->storage();
    const int length = values->length();
    vstring line;
    // One line is read for each observation. When last lies before first no line is read here, and
    // the check below then refuses a file that holds values.
    for (int obs = first; obs <= last; ++obs) {
        if (!file.readLine(line, true))
            return false;
        double value = 0;
        if (!readDatabankValue(line.view(), value)) {
            setErrorWithText(errReadingFile, path,
                             vstring("- a value line that is neither a number nor NA"));
            return false;
        }
        // A value outside the storage is still read from the file and then dropped, which keeps
        // lines and observations in step.
        if (obs >= 0 && obs < length)
            data[obs] = value;
    }
    // A value beyond the last date is a file whose dates and values disagree:
    // refused rather than read in part. Blank lines at the end are allowed.
    while (file.readLine(line, false)) {
        if (line.trimmed().isEmpty())
            continue;
        // The count of values for the message: first 2 and last 5 give 4. It is computed wide and
        // cut off at zero for a last date before the first.
        const long long named = static_cast<long long>(last) - first + 1;
        setErrorWithText(errReadingFile, path,
                         vstring(("- the dates name " + std::to_string(std::max(named, 0LL)) +
                                  " values, the file holds more")
                                     .c_str()));
        return false;
    }
    // The loop above also ends when a read fails, so the error state tells that from the plain end
    // of the file.
    return !errorPending();
}

} // namespace

// Hands over a kept holding workfile of the same dates and count if there is one, else builds a
// new one. The caller owns the result; null means an error is pending. The capacity counts only
// for a new one.
std::unique_ptr<HelperWF> HelperWF::make(const basedate &dates, int count, int capacity)
{
    if (errorPending())
        return nullptr;
    if (count < 1 || count > maxWorkfileObservations) {
        setErrorCode(errTooManyObservations);
        return nullptr;
    }
    if (std::unique_ptr<HelperWF> kept = HoldingWorkfileReuse::take(dates, count))
        return kept;
    std::unique_ptr<HelperWF> holding(new HelperWF());
    // The new workfile is current only while it is loaded. Declared after the owner, the switch is
    // undone first, so on failure the old workfile is current again before the new one is
    // destroyed.
    CurrentWorkfileSwitch makeCurrent(holding.get());
    if (!holding->beginLoad(dates, count, capacity))
        return nullptr;
    // Recorded only after a successful load. These two are the key that take searches by and the
    // state idleAsMade compares with; a count of 0 marks a workfile not made here.
    holding->madeDates_ = dates;
    holding->madeCount_ = count;
    return holding;
}

namespace {

// Every field must agree: two ranges of equal frequency and count that start a year apart differ
// only in the base date, and sharing a workfile between them would put values on the wrong dates.
bool sameDates(const basedate &a, const basedate &b)
{
    return a.frequency == b.frequency && a.periods == b.periods && a.dateFields == b.dateFields &&
           std::equal(a.baseDate, a.baseDate + 3, b.baseDate) && a.fiveDayShift == b.fiveDayShift;
}

// The number of reuse scopes alive. Nested scopes share one set of kept workfiles.
int reuseDepth = 0;
// The kept holding workfiles, the newest last.
std::vector<std::unique_ptr<HelperWF>> &keptHoldings()
{
    static std::vector<std::unique_ptr<HelperWF>> kept;
    return kept;
}
// A fifth holding workfile pushes out the oldest.
constexpr std::size_t maxKeptHoldings = 4;

} // namespace

// True when the workfile is as good as newly made: unconverted, with its first dates and count, no
// auto series or placeholders, and nothing in its list but internal series. A doubtful state
// answers false, which costs only the building of a new one.
bool HelperWF::idleAsMade() const
{
    if (errorPending() || range_.frequency != freqNone ||
        dates() == nullptr || madeCount_ == 0 || obsCount() != madeCount_ ||
        !sameDates(*dates(), madeDates_) || objects() == nullptr ||
        (autoSeries() && autoSeries()->count() != 0))
        return false;
    if (const objectList *waiting = const_cast<HelperWF *>(this)->placeholders(false);
        waiting && waiting->count() != 0)
        return false;
    const objectList *list = objects();
    for (int i = 0; i < list->count(); ++i) {
        // A null entry also fails this cast, so the list must be compacted before the question is
        // asked.
        const auto *held = dynamic_cast<const nobject *>(list->at(i));
        if (held == nullptr || !isInternalSeries(*held))
            return false;
    }
    return true;
}

// Clears what one copy left behind, so the next user does not inherit its range, database or
// method. The dates and count it was made with stay, because take finds it by them.
void HelperWF::resetHeldState()
{
    range_ = basedate();
    targetRange_ = basedate();
    sourceCount_ = 0;
    targetCount_ = 0;
    heldCount_ = 0;
    databaseName_ = vstring();
    methodWord_ = 0;
}

HoldingWorkfileReuse::HoldingWorkfileReuse()
{
    ++reuseDepth;
}

// Only the outermost scope destroys the kept workfiles; an inner one ending leaves them for the
// rest of the outer scope.
HoldingWorkfileReuse::~HoldingWorkfileReuse()
{
    if (--reuseDepth == 0)
        keptHoldings().clear();
}

// Owns the holding workfile from here on: every early return destroys it, and only one emptied
// back to its first state is kept. Outside a scope, or with an error pending, it is simply
// destroyed.
void HoldingWorkfileReuse::release(std::unique_ptr<HelperWF> holding)
{
    if (!holding || reuseDepth == 0 || errorPending())
        return;
    // The series left behind (their values went into the current
    // workfile's) go now, as the destruction would take them; anything else
    // left destroys the holding workfile with it.
    objectList *list = holding->objects();
    if (list == nullptr)
        return;
    // Series are collected first and deleted in a second pass: the list does not change while it
    // is walked, and another kind of object is found before anything has been deleted.
    std::vector<nobject *> leftSeries;
    for (int i = 0; i < list->count(); ++i) {
        auto *held = dynamic_cast<nobject *>(list->at(i));
        if (held == nullptr || holding->isInternalSeries(*held))
            continue;
        if (held->typeCode() != typeSeries)
            return;
        leftSeries.push_back(held);
    }
    {
        // The deletions run with the holding workfile current. The block ends the switch before
        // that workfile can be kept or destroyed.
        const CurrentWorkfileSwitch inside(holding.get());
        for (nobject *held : leftSeries) {
            held->deleteDependencySpec();
            delete held;
        }
    }
    // Drops the empty entries, which idleAsMade would otherwise take for something left behind.
    list->compact();
    if (!holding->idleAsMade())
        return;
    std::vector<std::unique_ptr<HelperWF>> &kept = keptHoldings();
    // Room is made before the new one is added, so the limit is not passed even for a moment.
    if (kept.size() >= maxKeptHoldings)
        kept.erase(kept.begin());
    // Must follow idleAsMade, which recognizes a converted workfile by the range cleared here.
    holding->resetHeldState();
    kept.push_back(std::move(holding));
}

// Searches from the newest back and gives the match away, removing it from the kept ones. Null
// means no match, which is also the result outside a scope, where nothing is kept.
std::unique_ptr<HelperWF> HoldingWorkfileReuse::take(const basedate &dates, int count)
{
    std::vector<std::unique_ptr<HelperWF>> &kept = keptHoldings();
    for (auto at = kept.rbegin(); at != kept.rend(); ++at)
        if ((*at)->madeCount_ == count && sameDates((*at)->madeDates_, dates)) {
            std::unique_ptr<HelperWF> found = std::move(*at);
            // erase needs a forward iterator, and the base of a reverse iterator points one
            // element further on; stepping once first makes it name the element found. The
            // iterators are invalid afterwards, so the function returns at once.
            kept.erase(std::next(at).base());
            return found;
        }
    return nullptr;
}

int HoldingWorkfileReuse::keptCount()
{
    return static_cast<int>(keptHoldings().size());
}

// A range set by a conversion takes precedence over the workfile's own dates; with neither, the
// blank range is returned.
const basedate &HelperWF::range() const
{
    if (range_.frequency != freqNone || dates() == nullptr)
        return range_;
    return *dates();
}

// Uses the same test as range, so that count and range describe the same state.
int HelperWF::heldCount() const
{
    return range_.frequency != freqNone ? heldCount_ : obsCount();
}

// Moves the objects of the list into the current workfile, those with
// matrixFamily first (type code 41 and up) or the others; a taken object
// leaves the list. False at the first error.
static bool moveHeldObjects(HelperWF &holding, bool matrixFamily)
{
    objectList *list = holding.objects();
    // Entries are set to null rather than removed, so the index and count stay valid during the
    // walk.
    for (int i = 0; i < list->count(); ++i) {
        auto *held = dynamic_cast<nobject *>(list->at(i));
        if (held == nullptr || holding.isInternalSeries(*held) ||
            (held->typeCode() >= typeMatrix) != matrixFamily)
            continue;
        // Saved before the fetch, because the lookup afterwards needs the name under which the
        // object went over.
        const vstring name = held->nameText();
        // An object that took its place in the current workfile is no longer the holding one's.
        if (held->fetchFromDatabase(holding) &&
            currentWorkfile()->findObject(name, 0, false) == held)
            list->at(i) = nullptr;
        // Objects moved before the error stay in the current workfile, and their entries here are
        // already null.
        if (errorPending())
            return false;
    }
    return true;
}

// Converts everything first and then moves it, so a refused conversion changes nothing in the
// current workfile. Ownership passes in: each early return destroys the holding workfile, and
// callers learn of a failure from the error state alone.
void HelperWF::copyIntoCurrentWorkfile(std::unique_ptr<HelperWF> holding, int methodWord,
                                       const vstring &databaseName)
{
    if (!holding)
        return;
    holding->methodWord_ = methodWord;
    holding->databaseName_ = databaseName;
    workfile *current = currentWorkfile();
    if (errorPending())
        return;
    // The target must exist, have dates to convert to, and not be the holding workfile itself,
    // whose objects would otherwise be moved onto themselves.
    if (current == nullptr || current == holding.get() || current->dates() == nullptr) {
        setErrorCode(errNoWorkfile);
        return;
    }
    (void)holding->convertToRange(*current->dates(), methodWord);
    if (errorPending() || holding->objects() == nullptr)
        return;
    // The second pass runs only if the first met no error, but the compaction below is needed
    // either way: objects moved before an error already belong to the current workfile.
    if (moveHeldObjects(*holding, true))
        (void)moveHeldObjects(*holding, false);
    // A taken object is now the current workfile's: the null entries go
    // before the holding workfile destroys what it still holds.
    holding->objects()->compact();
    HoldingWorkfileReuse::release(std::move(holding));
}

// The template is registered before the dialog that names it is built. The dialog lives only
// inside the callback, while the record belongs to the caller and holds the answer afterwards.
int runFetchNameDialog(FetchNameRecord &record, const vstring &message)
{
    platform::registerDialogTemplate(fetchNameTemplate());
    return runWorkfileDialog([&record, &message] {
        FetchNameDialog dialog(record, message.toStdString());
        return dialog.Execute();
    });
}

// Turns the name into a usable one in three steps: a database alias replaces it, then upper case
// without arguments is tried, and only if that fails is the user asked. The name is changed in
// place, and a cancelled dialog leaves an error pending.
void askUsableFetchName(vstring &name, const vstring &databaseName)
{
    if (errorPending())
        return;
    // Kept because a new alias must lead from the name first asked for, not from one typed later.
    const vstring entered = name;
    const StoreHooks &hooks = storeHooks();
    if (!databaseName.isEmpty() && hooks.aliasOfDatabaseName) {
        const vstring alias = hooks.aliasOfDatabaseName(databaseName, name);
        if (errorPending())
            return;
        if (!alias.isEmpty())
            name = alias;
    }
    // Tried on a copy, so that a failure leaves the name whole for the message and the edit field.
    vstring stripped = name.upperCased();
    stripped.stripArguments();
    if (!isUnusableObjectName(stripped)) {
        name = stripped;
        return;
    }
    bool addToAliases = false;
    // Each answer is tested like the first name, so the dialog comes back until a usable one is
    // given or the user cancels.
    while (isUnusableObjectName(name)) {
        vstring shown = name;
        // A single & in dialog text marks a shortcut key; doubled, it shows as itself, so A&B is
        // passed as A&&B.
        shown.replace("&", "&&");
        const vstring message =
            shown + " is an illegal or reserved object name.  Enter a name to be used in Zolvin.";
        FetchNameRecord record;
        record.name = name.toStdString().substr(0, fetchNameField - 1);
        const int button = runFetchNameDialog(record, message);
        if (button < 0)
            return;
        // Any button but OK counts as cancel. The error makes the callers' errorPending checks
        // stop the load.
        if (button != 1) {
            setErrorCode(errSilent);
            return;
        }
        name = vstring(record.name).upperCased();
        addToAliases = record.addToAliases != 0;
    }
    // Done after the loop, so only a name that proved usable is recorded, under the name first
    // entered.
    if (addToAliases && !databaseName.isEmpty() && hooks.addDatabaseAlias)
        (void)hooks.addDatabaseAlias(databaseName, name, entered);
}

// Without a database name, the object name is taken as the path of a .DB text file.
std::unique_ptr<HelperWF> openHelperWorkfile(const vstring &objectName, const vstring &databaseName)
{
    if (errorPending())
        return nullptr;
    if (!databaseName.isEmpty())
        return loadHelperWorkfileFromFile(objectName, databaseName, vstring());
    return loadHelperFromDBTextFile(objectName);
}

// Settles the object's name first, asking if need be, so that a cancelled question ends the load
// before a database or file is opened.
std::unique_ptr<HelperWF> loadHelperWorkfileFromFile(const vstring &objectName,
                                                     const vstring &databaseName,
                                                     const vstring &newName)
{
    if (errorPending())
        return nullptr;
    vstring target = newName.isEmpty() ? objectName : newName;
    // With no database the name may be a path, and only its base name can serve as an object name.
    if (databaseName.isEmpty())
        target = getFileBaseName(target);
    target = target.upperCased();
    // A program fetches C and RESID under their own names, replacing the
    // workfile's as a fetch replaces any object: nobody is there to ask.
    const bool reservedInProgram =
        programState().programRunning && checkObjectName(target, false) == 0;
    if (isUnusableObjectName(target) && !reservedInProgram)
        askUsableFetchName(target, databaseName);
    if (errorPending())
        return nullptr;
    std::unique_ptr<workIOFile> file;
    if (!databaseName.isEmpty()) {
        const auto openRecord = storeHooks().openDatabaseRecord;
        if (!openRecord) {
            setErrorWithText(errNotAvailable, vstring("Databases"), vstring());
            return nullptr;
        }
        std::unique_ptr<IOSpecification> stream = openRecord(databaseName);
        if (!stream)
            return nullptr;
        // The record is looked up under the name it is stored by; the target name is applied only
        // after loading.
        stream->setFileName(objectName);
        file = workIOFile::openOnStream(std::move(stream));
    } else {
        file = workIOFile::openFile(objectName);
    }
    return loadHelperFromOpenedImage(std::move(file), objectName, target);
}

// Checks the image before and after loading and owns the file throughout. It accepts a null file,
// in which case the error from the opening stands.
std::unique_ptr<HelperWF> loadHelperFromOpenedImage(std::unique_ptr<workIOFile> file,
                                                    const vstring &objectName,
                                                    const vstring &target)
{
    if (file && !errorPending() && file->header().isImage == 0)
        setErrorCode(errNotWorkfileFormat);
    // Whether the opening or the check above found the wrong format, the caller gets one error
    // that names the object.
    if (errorCode() == errNotWorkfileFormat)
        forceError(errNotDatabankFile, objectName, vstring());
    if (!file || errorPending())
        return nullptr;
    // A database record's image must hold the object its columns name: an
    // image of another object (a group where the list says graph) is the
    // file's fault, not a group to fetch.
    const std::string &typeWord = file->stream().recordTypeWord();
    if (!imageTypeMatchesWord(file->header().objectType, typeWord)) {
        setErrorWithText(errNotDatabankFile, objectName,
                         "- the record of a " + vstring(std::string_view(typeWord)) +
                             " holds an image of another object");
        return nullptr;
    }
    // Raised only after the header checks have passed, and put back on every way out of the load.
    const HoldFlagRaised hold;
    std::unique_ptr<HelperWF> holding = loadHelperFromImageFile(*file, target);
    // The record readers call a structure that does not add up (a record read
    // past its end, an index outside the directory) an internal error; in an
    // image from a database or a file it is the file's fault.
    if (errorCode() == errRecordUnderflow || errorCode() == errDirectoryIndexRange) {
        // Copied first, because forcing the new error replaces the detail it is built from.
        const vstring detail = errorDetail();
        forceError(errNotDatabankFile, objectName, "- " + detail);
    }
    // The image ends where its last record ends: bytes after it are no part
    // of the object (a file or record with something appended).
    if (!errorPending() && file->streamSize() > file->furthestReached()) {
        const std::string detail = "- " +
                                   std::to_string(file->streamSize() - file->furthestReached()) +
                                   " bytes follow the end of the image";
        setErrorWithText(errNotDatabankFile, objectName, vstring(std::string_view(detail)));
    }
    return errorPending() ? nullptr : std::move(holding);
}

// Builds a holding workfile on the image's own dates, loads the root object into it and gives that
// object the wanted name.
std::unique_ptr<HelperWF> loadHelperFromImageFile(workIOFile &file, const vstring &name)
{
    if (errorPending())
        return nullptr;
    basedate dates;
    if (!basedateFromRecord(file.header().rangeStart, dates)) {
        setErrorWithText(errNotWorkfileFormat, file.stream().displayName(), vstring());
        return nullptr;
    }
    // An image may record no observations, but make refuses a count below 1, so 0 becomes 1.
    std::unique_ptr<HelperWF> holding =
        HelperWF::make(dates, std::max(file.header().obsCount, 1), 1);
    if (!holding)
        return nullptr;
    // Current during the load and the rename, so that the object lands in the holding workfile and
    // not in the user's.
    const CurrentWorkfileSwitch makeCurrent(holding.get());
    object *loaded = file.loadObject(file.header().rootIndex);
    if (!loaded) {
        // The general message is set only if the loader gave no reason of its own, which would say
        // more.
        if (!errorPending())
            setErrorWithText(errReadingFile, file.stream().displayName(),
                             vstring("the image holds no object"));
        return nullptr;
    }
    auto *named = dynamic_cast<nobject *>(loaded);
    // A name that is not legal is not applied, and the object keeps the one stored in the image. A
    // failed rename drops the whole holding workfile.
    if (named && checkObjectName(name, false) == 0 && name != vstring(named->name()) &&
        !named->rename(name, true, true))
        return nullptr;
    return holding;
}

// Takes the object from the named workfile if that is open, else from its file on disk. Either way
// the caller gets a holding workfile with the object under its new name, or null.
std::unique_ptr<HelperWF> makeHelperWorkfile(const vstring &objectName, const vstring &workfileName,
                                             const vstring &newName)
{
    if (errorPending())
        return nullptr;
    const WorkfileFocusPreserver focus;
    const vstring lookupName = getFileBaseName(objectName).upperCased();
    const vstring targetName = (newName.isEmpty() ? objectName : newName).upperCased();
    workfile *source = openWorkfiles().findByName(workfileName);
    if (!source) {
        // The dates are not known before the file is read, so the holding workfile starts with a
        // blank record and one observation.
        std::unique_ptr<HelperWF> holding = HelperWF::make(basedate(), 1, 1);
        if (!holding)
            return nullptr;
        const CurrentWorkfileSwitch makeCurrent(holding.get());
        object *loaded = loadObjectFromWorkfileFile(*holding, workfileName, lookupName);
        auto *named = dynamic_cast<nobject *>(loaded);
        if (named && targetName != lookupName && !named->rename(targetName, true, true))
            return nullptr;
        return loaded ? std::move(holding) : nullptr;
    }
    auto *found = dynamic_cast<nobject *>(source->findObject(lookupName, 0, false));
    if (!found || !source->dates()) {
        setErrorWithText(errObjectNotFound, lookupName, vstring());
        return nullptr;
    }
    // Made with the source's dates and count, so the copy into it needs no conversion; that is
    // left to the later copy into the current workfile.
    std::unique_ptr<HelperWF> holding = HelperWF::make(*source->dates(), source->obsCount(), 1);
    if (!holding)
        return nullptr;
    const CurrentWorkfileSwitch makeCurrent(holding.get());
    WorkfileCopy how;
    how.name = targetName;
    how.leaveOutExpressions = true;
    if (!found->copyToWorkfile(holding.get(), how)) {
        // A copy can fail without setting an error; this makes sure that null comes with one.
        if (!errorPending())
            setErrorWithText(errObjectNotFound, lookupName, vstring());
        return nullptr;
    }
    return holding;
}

// Reads the file in one pass: header, then range, then one value for each observation. The
// workfile is built between header and values because its size comes from the header's dates.
std::unique_ptr<HelperWF> loadHelperFromDBTextFile(const vstring &fileName)
{
    if (errorPending())
        return nullptr;
    // The name keeps the letter case typed: the file layer finds the file
    // under it, or under another case in the same folder.
    vstring path = fileName;
    completeFileName(path, vstring(".DB"));
    FileSpecification file;
    if (errorPending() || !file.openNamedForReading(path, false))
        return nullptr;
    const WorkfileFocusPreserver focus;
    FileLineSource lines(file);
    DatabankHeader header;
    if (!readDatabankHeader(header, lines, 0))
        return nullptr;
    basedate dates;
    int first = 0;
    int last = 0;
    // Both checks come before anything is built, so a faulty range or a failed workfile check
    // costs only the reading of the header.
    if (!databankRange(header, dates, first, last) || requireWorkfile() != 0)
        return nullptr;
    // Sized from index 0 and not from first: undated data from 3 to 5 gets five observations, and
    // its three values fill indexes 2 to 4.
    std::unique_ptr<HelperWF> holding = HelperWF::make(dates, last + 1, 1);
    if (!holding)
        return nullptr;
    const CurrentWorkfileSwitch makeCurrent(holding.get());
    series *made = makeDatabankSeries(header, path);
    if (!made || !readDatabankValues(file, *made, first, last, path))
        return nullptr;
    // Closed before the last test, so an error raised by closing would also drop the result.
    file.close();
    return errorPending() ? nullptr : std::move(holding);
}

} // namespace zolvin
