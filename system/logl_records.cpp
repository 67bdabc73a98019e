// logl_records.cpp: the likelihood object's record (type 44), its family and its declaration.
#include "system/logl_records.h"

#include "command/command_interpreter.h"
#include "command/object_declarations.h"
#include "command/object_families.h"
#include "core/objects/keyword.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "system/logl_object.h"
#include "workfile/store/disk_buffer.h"
#include "workfile/store/object_factory.h"
#include "workfile/store/wf_format.h"
#include "workfile/store/work_io_file.h"
#include "workfile/store/workfile.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

namespace zolvin {

namespace {

// Stores a likelihood object as a workfile record, rebuilds it from one, and ties both directions,
// the menus and the LOGL declaration together in one family entry. The writer and the reader must
// walk the same field order: a main part whose size depends only on the note count, the
// coefficient vector and covariance as member objects, and the text as a trailing part. Failures
// travel as a pending error plus a false or null result, and this helper raises the format errors
// detected here.
void setLoglRecordError(const std::string &detail)
{
    setErrorWithText(errReadingFile, vstring(), vstring(std::string_view(detail)));
}

// A count as its 16-bit word: -1 when it does not fit.
std::int16_t countWord(int value)
{
    // 32767 is kept, while 40000 becomes -1 instead of wrapping to a plausible wrong count. A
    // negative input also gives -1, so an unknown count stays unknown when saved again.
    return value >= 0 && value <= std::numeric_limits<std::int16_t>::max()
               ? static_cast<std::int16_t>(value)
               : std::int16_t(-1);
}

// Null has two meanings here: the member is absent, or reading failed. Callers must check
// errorPending() to tell them apart.
template <typename Kind> std::unique_ptr<Kind> getLoglMember(diskBuffer &buffer, const char *what)
{
    std::unique_ptr<object> obj(buffer.getObject());
    if (!obj || errorPending())
        return nullptr;
    // obj still owns the object during the cast, so one of the wrong kind is deleted on the error
    // return; ownership moves to the typed pointer only after the cast succeeded.
    auto *member = dynamic_cast<Kind *>(obj.get());
    if (!member) {
        setLoglRecordError(std::string("a likelihood object whose ") + what +
                           " is of another kind");
        return nullptr;
    }
    (void)obj.release();
    return std::unique_ptr<Kind>(member);
}

bool loglHasEstimates(const nobject &object)
{
    // An object of another kind casts to null and answers false.
    const auto *logl = dynamic_cast<const LogL *>(&object);
    return logl && logl->hasEstimates();
}

// Entries marked false are views that can be shown without estimates; output, covariance and the
// Wald test keep the default because makeView needs estimates for them.
constexpr FamilyMenuItem loglViewItems[] = {
    {loglViewSpecification, false},
    {loglViewOutput},
    {loglViewCheckDerivatives, false},
    {loglViewGradientSummary, false},
    {loglViewGradients, false},
    {loglViewGradientGraph, false},
    {loglViewCovariance},
    {loglViewWald},
    {loglViewLabel, false},
};

// These are the makeView codes 8, 6 and 9, not the command codes 103 and 104 that runCommand takes
// for MAKEGRADS and MAKEMODEL.
constexpr FamilyMenuItem loglProcedureItems[] = {
    {loglViewMakeGradients},
    {loglViewMakeModel},
    {loglViewUpdateCoefficients},
};

} // namespace

// Any field added here must be added at the same place in readLoglRecord and counted in
// loglRecordBytes, since the reader compares the size exactly.
bool writeLoglRecord(object &obj, workIOFile &file, ObjEntry &entry)
{
    LogL *logl = asLogL(&obj);
    if (!logl) {
        setErrorCode(errNoRecordWriter);
        return false;
    }
    if (errorPending())
        return false;
    // Takes pending edits from the text pane first, so the text and the validity of the results
    // are settled before anything is written. A refusal may come without an error, in which case
    // errSilent is set so that the failed save still leaves an error pending.
    if (!logl->syncFromWindow()) {
        if (!errorPending())
            setErrorCode(errSilent);
        return false;
    }
    LogL &l = *logl;
    // The clamp keeps the buffer size, the stored count and the loop over notes in agreement. With
    // 3 notes the main part is 478 + 18 * 3 = 532 bytes.
    const int n = std::min(std::max(l.noteCount, 0), loglNoteSlots);
    diskBuffer buffer(file, recordMleObject, loglRecordBytes + 18 * n);
    buffer.putInt16(l.viewFlagWord);
    buffer.putInt32(l.length());
    (void)buffer.putString(l.sampleText);
    // All 20 option slots are written, empty ones included, which keeps the note count at a fixed
    // offset.
    buffer.putInt16(static_cast<std::int16_t>(loglOptionSlots));
    for (const vstring &option : l.options)
        (void)buffer.putString(option);
    buffer.putInt16(static_cast<std::int16_t>(n));
    for (int i = 0; i < n; ++i)
        (void)buffer.putString(l.notes[static_cast<std::size_t>(i)]);
    buffer.putInt16(static_cast<std::int16_t>(l.estimatesValid != 0 ? 1 : 0));
    buffer.putInt32(static_cast<std::int32_t>(fileTimeStamp(l.estimatedAt)));
    (void)buffer.putString(l.loglSeriesName);
    (void)buffer.putString(l.coefficientNames);
    buffer.putDouble(l.logLikelihood);
    buffer.putInt16(countWord(l.includedObservations));
    buffer.putInt16(countWord(l.coefficientCount));
    (void)buffer.putObject(l.coefficients.get(), false);
    (void)buffer.putObject(l.covariance.get(), false);
    // The results of the string and object calls above are dropped, so this check is what stops a
    // record with a failed entry from being written.
    if (errorPending())
        return false;
    std::string trailing(l.view());
    // The terminating zero belongs to the trailing part: the 10 bytes of "@LOGL LF" with its line
    // end are passed on as 11.
    trailing += '\0';
    return buffer.writeRecord(entry, trailing.data(), static_cast<std::int64_t>(trailing.size()));
}

object *readLoglRecord(diskBuffer &buffer)
{
    // The unique_ptr frees the half-filled object on every early return below; only the last line
    // hands it to the caller.
    auto l = std::make_unique<LogL>();
    if (errorPending())
        return nullptr;
    l->viewFlagWord = buffer.getInt16();
    const std::int32_t length = buffer.getInt32();
    l->sampleText = command(buffer.getString());
    const int optionCount = buffer.getInt16();
    // Every slot's entry is read even past optionCount, because each read moves the buffer on to
    // the next field. Entries beyond the count are discarded, and a count above 20 still fills
    // only the 20 slots.
    for (int i = 0; i < loglOptionSlots; ++i) {
        vstring option = buffer.getString();
        if (i < optionCount)
            l->options[static_cast<std::size_t>(i)] = option;
    }
    const int notes = buffer.getInt16();
    if (errorPending())
        return nullptr;
    // Must come before the notes loop, as the count indexes a ten-element array, and before the
    // size check, which is computed from it.
    if (notes < 0 || notes > loglNoteSlots || optionCount < 0) {
        setLoglRecordError("a likelihood record with " + std::to_string(notes) +
                           " note lines and " + std::to_string(optionCount) +
                           " options, expected 0 to 10 and 0 or more");
        return nullptr;
    }
    // The size has to match exactly: 478 bytes without notes, 658 with ten.
    if (buffer.capacity() != loglRecordBytes + 18LL * notes) {
        setLoglRecordError("a likelihood record of " + std::to_string(buffer.capacity()) +
                           " bytes, expected " + std::to_string(loglRecordBytes + 18LL * notes));
        return nullptr;
    }
    l->noteCount = notes;
    for (int i = 0; i < notes; ++i)
        l->notes[static_cast<std::size_t>(i)] = buffer.getString();
    l->estimatesValid = buffer.getInt16() != 0 ? 1 : 0;
    l->estimatedAt = buffer.getTime();
    l->loglSeriesName = buffer.getString();
    l->coefficientNames = command(buffer.getString());
    l->logLikelihood = buffer.getDouble();
    l->includedObservations = buffer.getInt16();
    l->coefficientCount = buffer.getInt16();
    // A null vector with no error pending is accepted: an object without results is stored that
    // way.
    l->coefficients = getLoglMember<Vector>(buffer, "coefficient vector");
    if (errorPending())
        return nullptr;
    l->covariance = getLoglMember<TriangularMatrix>(buffer, "coefficient covariance");
    if (errorPending())
        return nullptr;
    std::string bytes;
    if (!buffer.getTrailingText(length, bytes,
                                "a likelihood record whose text length does not match its text"))
        return nullptr;
    if (!l->assignBytes(bytes))
        return nullptr;
    // Comes after the text is assigned, so the loaded object starts without unsaved changes.
    l->setUnsavedChanges(false);
    // Keeps the rule that valid estimates imply both a vector and a covariance. The other stored
    // results, such as the log likelihood, are left as read.
    if (l->estimatesValid && (!l->coefficients || !l->covariance))
        l->estimatesValid = 0;
    // The output view needs estimates, so an object without them opens on its text.
    if (!l->hasEstimates())
        l->setCurrentView(loglViewSpecification);
    return l.release();
}

void declareLoglCommand(CommandInterpreter &interpreter, const vstring &name, bool shown)
{
    // Static, so the declaration is built once, on the first LOGL command. The first function
    // accepts an existing object only if it is a likelihood; the second makes a new one and
    // ignores its argument.
    static const FamilyDeclaration declaration{
        [](object *found) -> nobject * { return asLogL(found); }, loglKeywordTable(),
        [](const vstring &) -> std::unique_ptr<nobject> { return std::make_unique<LogL>(); }};
    declareFamilyObject(interpreter, name, shown, declaration);
}

const ObjectFamily &loglFamily()
{
    // Built on the first call, after which every caller gets a reference to the same entry. The
    // menu arrays it uses have static storage and last as long as it does.
    static const ObjectFamily family = [] {
        ObjectFamily made;
        made.typeCode = typeLogl;
        made.declaration = DeclarationKind::logl;
        made.keywords = loglKeywordTable();
        made.viewItems = loglViewItems;
        made.procedureItems = loglProcedureItems;
        made.declare = declareLoglCommand;
        made.recordType = recordMleObject;
        made.readRecord = readLoglRecord;
        made.writeRecord = writeLoglRecord;
        made.hasEstimates = loglHasEstimates;
        return made;
    }();
    return family;
}

void installLoglRecords()
{
    registerObjectFamily(loglFamily());
}

} // namespace zolvin
