// system_records.cpp: the system record (type 37) written and read through the record buffer, the
// system's object family and its declaration.
#include "system/system_records.h"

#include "command/command_interpreter.h"
#include "command/object_declarations.h"
#include "command/object_families.h"
#include "core/objects/keyword.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "output/text_object.h"
#include "system/system_codes.h"
#include "system/system_object.h"
#include "workfile/store/disk_buffer.h"
#include "workfile/store/object_factory.h"
#include "workfile/store/wf_format.h"
#include "workfile/store/work_io_file.h"
#include "workfile/store/workfile.h"

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

namespace zolvin {

namespace {

// Bytes of the fields that the file versions add, in record order.
constexpr int gmmSettingsBytes = 30; // quadraticKernel .. whiteCovariance
// One double. The GMM settings above add up the same way: six words, two doubles and one more word
// give 12 + 16 + 2 = 30.
constexpr int logLikelihoodBytes = 8;
constexpr int estimatedTextBytes = 18; // the ObjEntry of the linked text
// Two 16-bit words.
constexpr int sampleCountBytes = 4;    // sampleObservations, balanced
// Main-part bytes before the message entries in files without the late fields.
constexpr int systemBaseBytes = systemRecordBytes - gmmSettingsBytes - logLikelihoodBytes -
                                estimatedTextBytes - sampleCountBytes;

// Reports a contradiction within a record as errReadingFile, with the detail as its text.
void setRecordError(const std::string &detail)
{
    setErrorWithText(errReadingFile, vstring(), vstring(std::string_view(detail)));
}

// One field that the record keeps in a 16-bit word.
struct WordField {
    const char *what; // what the value counts or sets, for the message
    int value;
};

// Whether every field fits its 16-bit word; else error 48 naming the first that does not.
bool fieldsFitWords(const System &system, std::span<const WordField> fields)
{
    for (const WordField &field : fields) {
        // Compared as int, before the cast that writes the word: 40000 cast to 16 bits would come
        // back as -25536.
        if (field.value >= std::numeric_limits<std::int16_t>::min() &&
            field.value <= std::numeric_limits<std::int16_t>::max())
            continue;
        const vstring name = system.nameText().isEmpty() ? vstring("Untitled") : system.nameText();
        setErrorWithText(errWritingFile, vstring(),
                         vstring("system ") + name +
                             vstring(" has " + std::string(field.what) + " " +
                                     std::to_string(field.value) +
                                     ", more than a system record holds (32767)"));
        return false;
    }
    return true;
}

// The main part's size for the file version and the message count.
std::int64_t recordBytesFor(int version, int messages)
{
    // The base is 574 - 30 - 8 - 18 - 4 = 514 bytes. With one message, a version 800001 record
    // takes 514 + 18 = 532 bytes and a current one 532 + 30 + 8 + 18 + 4 = 592, which is 574 + 18.
    std::int64_t bytes = systemBaseBytes + 18LL * messages;
    if (version >= versionSystemWithGmmSettings)
        bytes += gmmSettingsBytes;
    if (version >= versionSystemWithLogLikelihood)
        bytes += logLikelihoodBytes;
    // Strictly greater, unlike its neighbours, because this constant names the last version
    // without the text: 800015 lacks it and 800016 has it.
    if (version > versionSystemWithoutEstimatedText)
        bytes += estimatedTextBytes;
    if (version >= versionSystemWithSampleCount)
        bytes += sampleCountBytes;
    return bytes;
}

// Reads the next member object and hands it over as a Kind. Null means either an absent member or
// a failure, so the caller tells them apart with errorPending(). An object of another kind is
// deleted here and reported.
template <typename Kind> std::unique_ptr<Kind> getMember(diskBuffer &buffer, const char *what)
{
    std::unique_ptr<object> obj(buffer.getObject());
    if (!obj || errorPending())
        return nullptr;
    auto *member = dynamic_cast<Kind *>(obj.get());
    if (!member) {
        setRecordError(std::string("a system whose ") + what + " is of another kind");
        return nullptr;
    }
    (void)obj.release();
    // obj gave up the pointer just before, so it has one owner throughout.
    return std::unique_ptr<Kind>(member);
}

// Writes the main part field by field, then the specification text as the trailing part. The order
// of the put calls is the record's layout: readSystem and readLateFields get the fields in the
// same order, so a change here needs the same change there and in the byte counts.
bool writeSystem(object &obj, workIOFile &file, ObjEntry &entry)
{
    System *system = asSystem(&obj);
    if (!system) {
        setErrorCode(errNoRecordWriter);
        return false;
    }
    // A declined save-changes question writes the stored text.
    if (errorPending() || (!system->syncFromWindow() && errorPending()))
        return false;
    System &s = *system;
    // The count sizes the buffer and indexes the messages, so it is clamped to the slots that
    // exist; a negative count writes no messages.
    const int n = std::min(std::max(s.messageCount, 0), systemMessageSlots);
    // The int fields that go out as 16-bit words. The sample count is left out because it has a
    // fallback, and the total observations because they are written as 32 bits.
    const WordField fields[] = {
        {"method", s.method},
        {"iteration mode", s.iterationMode},
        {"estimates flag", s.hasEstimates},
        {"coefficients", s.coefficientCount},
        {"equations", s.equationCount},
        {"kernel setting", s.quadraticKernel},
        {"prewhitening setting", s.prewhitening},
        {"bandwidth method", s.bandwidthMethod},
        {"fixed bandwidth", s.fixedBandwidth},
        {"instruments", s.instrumentTotal},
        {"prewhitening lags", s.prewhiteningLags},
        {"weighting setting", s.whiteCovariance},
        {"balance flag", s.balanced},
    };
    // Checked before the buffer exists, so a refused save writes nothing.
    if (!fieldsFitWords(s, fields))
        return false;
    // 29 is written as it is, while 4000000 does not fit and goes out as -1.
    const bool countFits = s.sampleObservations >= std::numeric_limits<std::int16_t>::min() &&
                           s.sampleObservations <= std::numeric_limits<std::int16_t>::max();
    // Main part for the current layout: with 10 messages, 574 + 180 = 754 bytes.
    diskBuffer buffer(file, recordSystem, systemRecordBytes + 18 * n);
    (void)buffer.putString(s.coefficientNames);
    (void)buffer.putString(s.equationNames);
    (void)buffer.putString(s.sampleText);
    (void)buffer.putObject(s.coefficientValues.get(), false);
    (void)buffer.putObject(s.coefficientCovariance.get(), false);
    (void)buffer.putObject(s.residualCovariance.get(), false);
    (void)buffer.putObject(s.equationStatistics.get(), false);
    buffer.putInt16(s.viewFlagWord);
    // The text length without its closing zero; on reading it is checked against the trailing
    // part.
    buffer.putInt32(s.length());
    for (int value : {s.method, s.iterationMode, s.hasEstimates, s.coefficientCount})
        buffer.putInt16(static_cast<std::int16_t>(value));
    // The qualifier picks the data field of the base, since System also has a method of this name.
    buffer.putInt32(static_cast<std::int32_t>(fileTimeStamp(s.SystemEstimates::estimationTime)));
    buffer.putInt32(s.totalObservations);
    buffer.putInt16(static_cast<std::int16_t>(s.equationCount));
    buffer.putInt16(static_cast<std::int16_t>(n));
    // The full slot count is written whatever is in use, and the loop over the options writes the
    // empty ones too.
    buffer.putInt16(static_cast<std::int16_t>(systemOptionSlots));
    for (int i = 0; i < n; ++i)
        (void)buffer.putString(s.messages[static_cast<std::size_t>(i)]);
    for (const vstring &option : s.options)
        (void)buffer.putString(option);
    // The version-dependent fields start here, in the order readLateFields expects.
    for (int value : {s.quadraticKernel, s.prewhitening, s.bandwidthMethod, s.fixedBandwidth,
                      s.instrumentTotal, s.prewhiteningLags})
        buffer.putInt16(static_cast<std::int16_t>(value));
    buffer.putDouble(s.bandwidth);
    buffer.putDouble(s.jStatistic);
    buffer.putInt16(static_cast<std::int16_t>(s.whiteCovariance));
    buffer.putDouble(s.logLikelihood);
    (void)buffer.putObject(const_cast<TextObject *>(s.estimatedText()), false);
    buffer.putInt16(static_cast<std::int16_t>(countFits ? s.sampleObservations : -1));
    buffer.putInt16(static_cast<std::int16_t>(s.balanced));
    // The put results are ignored one by one; a failure among them is caught here, before the
    // record is written.
    if (errorPending())
        return false;
    std::string trailing(s.view());
    // A text of 12 bytes makes a trailing part of 13.
    trailing += '\0';
    return buffer.writeRecord(entry, trailing.data(), static_cast<std::int64_t>(trailing.size()));
}

// The fields from `quadraticKernel` on, by file version.
void readLateFields(System &s, diskBuffer &buffer, int version)
{
    // A field the version lacks is not read at all, so it keeps the value the constructor gave it.
    if (version >= versionSystemWithGmmSettings) {
        for (int *value : {&s.quadraticKernel, &s.prewhitening, &s.bandwidthMethod,
                           &s.fixedBandwidth, &s.instrumentTotal, &s.prewhiteningLags})
            *value = buffer.getInt16();
        s.bandwidth = buffer.getDouble();
        s.jStatistic = buffer.getDouble();
        s.whiteCovariance = buffer.getInt16();
    } else {
        // The J statistic is the one GMM field set by hand for old records; the others keep their
        // constructor values.
        s.jStatistic = 0.0;
    }
    if (version >= versionSystemWithLogLikelihood)
        s.logLikelihood = buffer.getDouble();
    if (version > versionSystemWithoutEstimatedText)
        s.storedEstimatedText = getMember<TextObject>(buffer, "estimated text");
    if (version >= versionSystemWithSampleCount) {
        s.sampleObservations = buffer.getInt16();
        s.balanced = buffer.getInt16();
    }
}

// The specification text from the trailing part: L bytes and a zero.
bool readText(System &s, diskBuffer &buffer, std::int32_t length)
{
    std::string bytes;
    if (!buffer.getTrailingText(length, bytes,
                                "a system record whose text length does not match its text"))
        return false;
    if (!s.assignBytes(bytes))
        return false;
    // Assigning the text while loading is no edit, so the system starts out unchanged.
    s.setUnsavedChanges(false);
    return true;
}

// Builds a new system from the buffer and returns it to the caller, or null with an error pending.
// The fixed fields come first, then the counts are checked, and only after that are the parts read
// whose number depends on them. The unique_ptr deletes the half-read system on every early return.
object *readSystem(diskBuffer &buffer)
{
    auto s = std::make_unique<System>(0, nullptr);
    if (errorPending())
        return nullptr;
    const int version = buffer.file()->version();
    s->coefficientNames = command(buffer.getString());
    s->equationNames = command(buffer.getString());
    s->sampleText = command(buffer.getString());
    s->coefficientValues = getMember<Vector>(buffer, "coefficient vector");
    s->coefficientCovariance = getMember<TriangularMatrix>(buffer, "coefficient covariance");
    s->residualCovariance = getMember<TriangularMatrix>(buffer, "residual covariance");
    s->equationStatistics = getMember<Matrix>(buffer, "equation statistics");
    s->viewFlagWord = buffer.getInt16();
    // Kept until the end, because the text is read after all the fields.
    const std::int32_t length = buffer.getInt32();
    for (int *value : {&s->method, &s->iterationMode, &s->hasEstimates, &s->coefficientCount})
        *value = buffer.getInt16();
    s->SystemEstimates::estimationTime = buffer.getTime();
    s->totalObservations = buffer.getInt32();
    s->equationCount = buffer.getInt16();
    const int messages = buffer.getInt16();
    const int optionCount = buffer.getInt16();
    // One check covers all the reads above, so the counts are not judged after a failed read.
    if (errorPending())
        return nullptr;
    // The message count indexes a fixed array below, so it must be in range before the loop runs.
    if (messages < 0 || messages > systemMessageSlots || optionCount < 0) {
        setRecordError("a system record with " + std::to_string(messages) + " message lines and " +
                       std::to_string(optionCount) + " options, expected 0 to 10 and 0 or more");
        return nullptr;
    }
    // The size follows from the version and the message count, so a wrong count shows up here: a
    // current record of 592 bytes that claims two messages would need 610.
    if (buffer.capacity() != recordBytesFor(version, messages)) {
        setRecordError("a system record of " + std::to_string(buffer.capacity()) +
                       " bytes, expected " + std::to_string(recordBytesFor(version, messages)));
        return nullptr;
    }
    s->messageCount = messages;
    for (int i = 0; i < messages; ++i)
        s->messages[static_cast<std::size_t>(i)] = buffer.getString();
    // The record has room for 20 option strings; those beyond the count stay empty.
    for (int i = 0; i < systemOptionSlots; ++i) {
        // Read even when its index is beyond the count, to keep the buffer at the right place for
        // the fields after the options.
        vstring option = buffer.getString();
        if (i < optionCount)
            s->options[static_cast<std::size_t>(i)] = option;
    }
    readLateFields(*s, buffer, version);
    if (errorPending() || !readText(*s, buffer, length))
        return nullptr;
    // Without estimates, a stored view that needs them could not be shown, so the system opens at
    // its specification.
    if (s->hasEstimates == 0)
        s->setCurrentView(systemViewSpecification);
    return s.release();
}

// False for an object of another kind as well as for a system without estimates.
bool systemHasEstimates(const nobject &object)
{
    const auto *system = dynamic_cast<const System *>(&object);
    return system && system->hasEstimates != 0;
}

// The View menus' items: the specification, the endogenous views, gradients,
// derivatives, Jacobian and label need no estimates.
constexpr FamilyMenuItem viewItems[] = {
    {systemViewSpecification, false},
    {systemViewOutput},
    {systemViewResidualCovariance},
    {systemViewResidualGraphs},
    {systemViewCoefficientCovariance},
    {systemViewEndogenous, false},
    {systemViewWald},
    {systemViewEndogenousGraph, false, true},
    {systemViewResidualCorrelation},
    {systemViewGradients, false},
    {systemViewDerivatives, false},
    {systemViewJacobian, false},
    {systemViewJacobianValues},
    {systemViewLabel, false},
};

// The Procs menus' procedures: residuals, model, endogenous group, update coefficients.
constexpr FamilyMenuItem procedureItems[] = {
    {systemViewMakeResiduals},
    {systemViewMakeModel},
    {systemViewMakeEndogenous, false},
    {systemViewUpdateCoefficients},
};

} // namespace

object *readSystemRecord(diskBuffer &buffer)
{
    return readSystem(buffer);
}

bool writeSystemRecord(object &obj, workIOFile &file, ObjEntry &entry)
{
    return writeSystem(obj, file, entry);
}

// Supplies the three things the shared family command needs for a system: a cast that recognises
// one, the keyword table and a maker for a new one. The lookup, the naming and the procedure call
// are left to declareFamilyObject.
void declareSystemCommand(CommandInterpreter &interpreter, const vstring &name, bool shown)
{
    // Built on the first call and reused; the lambdas capture nothing, so no call leaves state
    // behind in them.
    static const FamilyDeclaration declaration{
        [](object *found) -> nobject * { return asSystem(found); }, systemKeywordTable(),
        [](const vstring &) -> std::unique_ptr<nobject> {
            return std::make_unique<System>(1, nullptr);
        }};
    declareFamilyObject(interpreter, name, shown, declaration);
}

// Built once on first use; every later call returns a reference to the same object, which lives
// until the program ends.
const ObjectFamily &systemFamily()
{
    static const ObjectFamily family = [] {
        ObjectFamily made;
        made.typeCode = typeSystem;
        made.declaration = DeclarationKind::system;
        made.keywords = systemKeywordTable();
        // Both item arrays have static storage, so they remain valid for as long as the family
        // does.
        made.viewItems = viewItems;
        made.procedureItems = procedureItems;
        made.declare = declareSystemCommand;
        made.recordType = recordSystem;
        made.readRecord = readSystemRecord;
        made.writeRecord = writeSystemRecord;
        made.hasEstimates = systemHasEstimates;
        return made;
    }();
    return family;
}

// Makes record 37 known for reading and writing, so it has to run before a workfile with systems
// is loaded.
void installSystemRecords()
{
    registerObjectFamily(systemFamily());
}

} // namespace zolvin
