// statespace_record.cpp: writing and reading the state-space record, the current layout (type 49,
// and 42 from files of version 800022 on) and the older one (type 42 before it).
#include "statespace/statespace_record.h"

#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "statespace/state_space.h"
#include "statespace/translate_v3.h"
#include "workfile/store/disk_buffer.h"
#include "workfile/store/object_factory.h"
#include "workfile/store/wf_format.h"
#include "workfile/store/work_io_file.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

namespace zolvin {

namespace {

// Offsets of the two counts in the current layout's main part.
constexpr int messageCountOffset = 86;
// The option count follows the message count. The fields before them take 2 + 4 + 3*18 + 4 + 9*2 +
// 4 = 86 bytes, so the counts stand at 86 and 88 and the message entries begin at 90.
constexpr int optionCountOffset = 88;
// Bytes of the current layout after its option entries.
constexpr int bytesAfterOptions = stateSpaceRecordBytes - 90 - 18 * stateSpaceOptionCount;
// Offsets of the two counts in the older layout, and its bytes after the options.
constexpr int oldMessageCountOffset = 146;
// Seven 18-byte entries (126 bytes) and 20 bytes of numbers and time stamp come before the two
// older counts, which puts them at 146 and 148. Moving a read in readOldLayout means working these
// offsets out again.
constexpr int oldOptionCountOffset = 148;
constexpr int oldBytesAfterOptions = oldStateSpaceRecordBytes - 150;

// Reports a damaged record as errRecordUnderflow, with an empty first text and the detail as the
// second. The readers below show failure through this pending error, often without a return value
// of their own.
void setRecordError(const std::string &detail)
{
    setErrorWithText(errRecordUnderflow, vstring(), vstring(std::string_view(detail)));
}

// The 16-bit word at offset from the start of the main part, in the file's
// byte order, without moving the cursor.
bool peekInt16(diskBuffer &buffer, int offset, int &value)
{
    std::uint8_t bytes[2] = {};
    // peekBytes counts from the cursor, so the offset from the start of the main part is turned
    // into a distance from it. Bytes 0C 00 give 12 in a little-endian file, and 00 0C give 12 in a
    // big-endian one.
    if (!buffer.peekBytes(bytes, 2, offset - buffer.cursor()))
        return false;
    const std::uint16_t word = buffer.isBigEndian()
                                   ? static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1])
                                   : static_cast<std::uint16_t>(bytes[1] << 8 | bytes[0]);
    // The cast through a signed 16-bit type keeps the sign: the word FFFF becomes -1, which
    // countsFitRecord then refuses, and not 65535.
    value = static_cast<std::int16_t>(word);
    return true;
}

// Whether the entry at the cursor refers to a record that lies inside the
// file and ends before this record begins (members are written first); an
// empty entry passes. Else error 502 naming the field.
bool memberEntryFits(diskBuffer &buffer, const char *field)
{
    std::uint8_t bytes[objEntryBytes] = {};
    // A peek leaves the cursor on the entry, so that the getString, getObject or getObjEntry call
    // after this check consumes the same bytes.
    if (!buffer.peekBytes(bytes, objEntryBytes, 0))
        return false;
    ObjEntry member = decodeObjEntry(bytes);
    swapObjEntry(member, buffer.isBigEndian());
    if (member.recordType == recordNone && member.totalLength == 0)
        return true;
    // The sums are made in 64 bits, so a large position plus a large length cannot wrap round and
    // seem to lie inside the file.
    const std::int64_t start = member.filePosition;
    const std::int64_t end = start + member.totalLength;
    const std::int64_t size = buffer.file()->streamSize();
    // A negative stream size switches off the comparison with the file's end. The last condition
    // demands that a member ends at or before this record's own position, which also keeps a
    // record from naming itself or a later one as its member. A member of length zero is excused
    // from that order but not from the file's end.
    const bool fits = member.totalLength >= 0 && member.trailingLength >= 0 &&
                      member.trailingLength <= member.totalLength && (size < 0 || end <= size) &&
                      (member.totalLength == 0 || end <= buffer.entry().filePosition);
    if (!fits)
        setRecordError(std::string("a state-space record whose ") + field +
                       " entry lies outside the file");
    return fits;
}

// An empty result may be a stored empty string or a refused entry; errorPending() tells them
// apart. After a refusal the cursor has not passed the entry, so what is read next has no meaning
// and the layout reader has to end in failure.
vstring getMemberString(diskBuffer &buffer, const char *field)
{
    if (!memberEntryFits(buffer, field))
        return vstring();
    return buffer.getString();
}

// Skips an entry whose record is not used (checked as any other).
void skipMember(diskBuffer &buffer, const char *field)
{
    if (memberEntryFits(buffer, field))
        (void)buffer.getObjEntry();
}

// Reads an object and hands it over as Kind. Null stands both for an empty entry, which is a
// missing result and no error, and for a failure, which leaves an error pending. Callers store the
// null either way and test for the error at the end.
template <typename Kind> std::unique_ptr<Kind> getMember(diskBuffer &buffer, const char *field)
{
    if (!memberEntryFits(buffer, field))
        return nullptr;
    // The base pointer owns the object until its kind is known, so an object of another kind is
    // deleted on the early returns.
    std::unique_ptr<object> obj(buffer.getObject());
    if (!obj || errorPending())
        return nullptr;
    // Ownership moves to the typed pointer after the cast has succeeded: obj lets go first, and
    // the same object is then wrapped as Kind, so there is one owner at a time.
    auto *member = dynamic_cast<Kind *>(obj.get());
    if (!member) {
        setRecordError(std::string("a state-space record whose ") + field +
                       " is an object of another kind");
        return nullptr;
    }
    (void)obj.release();
    return std::unique_ptr<Kind>(member);
}

// A result that must be a plain matrix of its kind, not a kind derived from it.
std::unique_ptr<Matrix> getMatrixMember(diskBuffer &buffer, const char *field)
{
    std::unique_ptr<Matrix> made = getMember<Matrix>(buffer, field);
    // A Vector passes the cast to Matrix in getMember, so it has to be turned away here by a
    // second cast. Null passes through untouched.
    if (made && dynamic_cast<Vector *>(made.get())) {
        setRecordError(std::string("a state-space record whose ") + field +
                       " is an object of another kind");
        return nullptr;
    }
    return made;
}

// Whether the main part holds exactly the fixed bytes (which include
// optionsInFixed option entries) and the entries of the message and option
// counts; else error 502.
bool countsFitRecord(diskBuffer &buffer, int messages, int options, int fixedBytes,
                     int optionsInFixed)
{
    // Negative counts are refused before the sum, where a negative message count could otherwise
    // be balanced by extra options and give the right length.
    if (messages < 0 || options < 0) {
        setRecordError("a state-space record with " + std::to_string(messages) + " messages and " +
                       std::to_string(options) + " options");
        return false;
    }
    // For the current layout, 12 messages and 20 options need 622 + 216 + 0 = 838 bytes, while 1
    // message and 50 options need 622 + 18 + 540 = 1180. The older layout passes 0 for
    // optionsInFixed, since its 344 bytes include no option entries.
    const std::int64_t expected = fixedBytes + 18LL * messages + 18LL * (options - optionsInFixed);
    // The length must match exactly, not merely suffice: the fields after the options are found by
    // reading on from them, so a wrong count would shift each later field. It also bounds the
    // loops over messages and options by the record's real size.
    if (buffer.capacity() != expected) {
        setRecordError("a state-space record of " + std::to_string(buffer.capacity()) +
                       " bytes holding " + std::to_string(messages) + " messages and " +
                       std::to_string(options) + " options, which need " +
                       std::to_string(expected));
        return false;
    }
    return true;
}

// A count read into an int: negative values are refused with error 502.
int countOf(std::int32_t value, const char *field)
{
    // An error already pending is kept, as it names the first fault. The negative value is still
    // returned; the caller reads on and fails at its closing errorPending() test.
    if (value < 0 && !errorPending())
        setRecordError(std::string("a state-space record with a negative ") + field);
    return value;
}

// The options: count entries, the first 20 kept.
void readOptions(diskBuffer &buffer, StateSpace &space, int count)
{
    // Entries past the twentieth are read and dropped, since the cursor must pass them to reach
    // the fields behind the options. With fewer than 20 stored, the remaining options keep the
    // values they had.
    for (int i = 0; i < count && !errorPending(); ++i) {
        vstring option = getMemberString(buffer, "option");
        if (i < stateSpaceOptionCount)
            space.options[static_cast<std::size_t>(i)] = option;
    }
}

// A damaged record may hold results whose size disagrees with the counts read
// beside them; views and members index them by those counts, so such a result
// is passed over, as if it had not been stored.
template <typename Member>
void dropIfNotSized(std::unique_ptr<Member> &member, int rows, int columns)
{
    // A missing result stays missing. With a coefficient count of 2, a stored 1 by 1 covariance is
    // dropped while a 2 by 2 one stays.
    if (member && (member->rowCount() != rows || member->columnCount() != columns))
        member.reset();
}

// Compares the results with the counts, so it has to run after both have been read. The
// coefficient count comes late in the record, which is why this is not done result by result.
void dropMismatchedResults(StateSpace &space)
{
    const int m = space.stateCount;
    dropIfNotSized(space.initStateMean, m, 1);
    dropIfNotSized(space.initStateVar, m, m);
    dropIfNotSized(space.finalStateMean, m, 1);
    dropIfNotSized(space.finalStateVar, m, m);
    dropIfNotSized(space.coefs, space.coefCount, 1);
    dropIfNotSized(space.coefCov, space.coefCount, space.coefCount);
    dropIfNotSized(space.signalCov, space.signalCount, space.signalCount);
    // The statistics need the exact number of rows but may have more columns than there are
    // signals; too few columns would leave a signal without its figures.
    if (space.signalStats && (space.signalStats->rowCount() != signalStatisticRows ||
                              space.signalStats->columnCount() < space.signalCount))
        space.signalStats.reset();
}

// Reads the fields in the order in which writeStateSpaceRecord puts them; the two must change
// together. The counts are peeked first, so the record's length is proved before anything is
// consumed. The text length goes back to the caller, which needs it for the trailing block.
bool readCurrentLayout(diskBuffer &buffer, StateSpace &space, std::int32_t &length)
{
    int messages = 0;
    int options = 0;
    if (!peekInt16(buffer, messageCountOffset, messages) ||
        !peekInt16(buffer, optionCountOffset, options) ||
        !countsFitRecord(buffer, messages, options, stateSpaceRecordBytes, stateSpaceOptionCount))
        return false;
    space.viewFlagWord = buffer.getInt16();
    length = buffer.getInt32();
    space.signalNames = command(getMemberString(buffer, "signal names"));
    space.stateNames = command(getMemberString(buffer, "state names"));
    space.sampleText = command(getMemberString(buffer, "sample"));
    space.sampleObs = countOf(buffer.getInt32(), "observation count");
    // Never negative in the writer, so read without the sign up to 65535.
    space.informativeObs = static_cast<std::uint16_t>(buffer.getInt16());
    // Stored like the count above: 65535 is written as the word FFFF and comes back as 65535
    // through the unsigned cast, where a plain signed read would give -1.
    space.partialObs = static_cast<std::uint16_t>(buffer.getInt16());
    space.signalCount = countOf(buffer.getInt16(), "signal count");
    space.stateCount = countOf(buffer.getInt16(), "state count");
    space.evarCount = countOf(buffer.getInt16(), "variance line count");
    space.diffuseCount = countOf(buffer.getInt16(), "diffuse state count");
    space.duplicateSignals = buffer.getInt16();
    space.expressionSignals = buffer.getInt16();
    // Any nonzero word counts as estimated, so the member holds just 0 or 1 whatever the file
    // contains.
    space.estimated = buffer.getInt16() != 0 ? 1 : 0;
    space.estimatedAt = buffer.getTime();
    (void)buffer.getInt16(); // the counts, peeked above
    (void)buffer.getInt16();
    space.messages.clear();
    for (int i = 0; i < messages && !errorPending(); ++i)
        space.messages.push_back(getMemberString(buffer, "message"));
    readOptions(buffer, space, options);
    space.logLikelihood = buffer.getDouble();
    space.signalStats = getMatrixMember(buffer, "signal statistics");
    space.signalCov = getMember<TriangularMatrix>(buffer, "signal covariance");
    space.initStateMean = getMember<Vector>(buffer, "initial state mean");
    space.initStateVar = getMember<TriangularMatrix>(buffer, "initial state variance");
    space.finalStateMean = getMember<Vector>(buffer, "final state mean");
    space.finalStateVar = getMember<TriangularMatrix>(buffer, "final state variance");
    space.coefNames = command(getMemberString(buffer, "coefficient names"));
    space.coefCount = countOf(buffer.getInt16(), "coefficient count");
    space.coefs = getMember<Vector>(buffer, "coefficients");
    space.coefCov = getMember<TriangularMatrix>(buffer, "coefficient covariance");
    // Has to stay behind the read of coefCount, against which the coefficients and their
    // covariance are measured.
    dropMismatchedResults(space);
    return !errorPending();
}

// The older layout: what the object keeps is the text, the names, the sample
// text, the time stamp and the options; the results it held are passed over.
bool readOldLayout(diskBuffer &buffer, StateSpace &space, std::int32_t &length)
{
    int messages = 0;
    int options = 0;
    // Same check as in the current layout, with 0 options inside the fixed part: 1 message and 2
    // options need 344 + 54 = 398 bytes.
    if (!peekInt16(buffer, oldMessageCountOffset, messages) ||
        !peekInt16(buffer, oldOptionCountOffset, options) ||
        !countsFitRecord(buffer, messages, options, oldStateSpaceRecordBytes, 0))
        return false;
    // This first list is a stand-by value; the later list of coefficient names replaces it at the
    // end of a successful read.
    space.coefNames = command(getMemberString(buffer, "coefficient names"));
    space.allNames = command(getMemberString(buffer, "names"));
    space.sampleText = command(getMemberString(buffer, "sample"));
    // The skipped entries are still checked and consumed. Leaving one out would put the fields
    // after it 18 bytes out of step.
    skipMember(buffer, "coefficients");
    skipMember(buffer, "coefficient covariance");
    skipMember(buffer, "signal covariance");
    skipMember(buffer, "signal statistics");
    space.viewFlagWord = buffer.getInt16();
    length = buffer.getInt32();
    (void)buffer.getInt16(); // estimated
    (void)buffer.getInt16(); // coefficient count
    space.estimatedAt = buffer.getTime();
    (void)buffer.getInt32(); // observations
    (void)buffer.getInt16();
    (void)buffer.getInt16(); // the counts, peeked above
    (void)buffer.getInt16();
    for (int i = 0; i < messages && !errorPending(); ++i)
        skipMember(buffer, "message");
    readOptions(buffer, space, options);
    (void)buffer.getInt16();
    for (int i = 0; i < 2 && !errorPending(); ++i)
        skipMember(buffer, "result");
    (void)buffer.getInt16();
    (void)buffer.getInt16();
    for (int i = 0; i < 4 && !errorPending(); ++i)
        skipMember(buffer, "result");
    (void)buffer.getInt16(); // diffuse states
    for (int i = 0; i < 3 && !errorPending(); ++i)
        skipMember(buffer, "name list");
    (void)buffer.getInt16();
    // Held in a local until the closing error test, so the names change only when the whole layout
    // has been read.
    const vstring names = getMemberString(buffer, "coefficient names");
    (void)buffer.getInt16();
    (void)buffer.getInt16();
    if (errorPending())
        return false;
    space.coefNames = command(names);
    return true;
}

// The trailing block: exactly the text's length and its NUL, inside the file.
bool readSpecificationText(diskBuffer &buffer, std::int32_t length, std::string &text)
{
    if (errorPending())
        return false;
    const ObjEntry &entry = buffer.entry();
    // The text block follows the main part directly, so it starts at the record's position plus
    // its main length.
    const std::int64_t start = static_cast<std::int64_t>(entry.filePosition) + entry.mainLength();
    const std::int64_t size = buffer.file()->streamSize();
    // The stored length leaves out the NUL: a text of 39 bytes has a trailing block of 40. The sum
    // is made in 64 bits, since the largest 32-bit length plus one would overflow.
    if (length < 0 || static_cast<std::int64_t>(length) + 1 != entry.trailingLength ||
        (size >= 0 && start + entry.trailingLength > size)) {
        setRecordError("a state-space record whose text length " + std::to_string(length) +
                       " does not match its text block");
        return false;
    }
    // The buffer is sized after the length has been matched with the block, and takes the NUL as
    // well so that it can be tested and then removed.
    text.assign(static_cast<std::size_t>(length) + 1, '\0');
    if (!buffer.file()->readAt(start, static_cast<std::int64_t>(text.size()), text.data()))
        return false;
    if (text.back() != '\0') {
        setRecordError("a state-space record whose text block does not end in its NUL");
        return false;
    }
    text.pop_back();
    return true;
}

// Error 48 naming the object when a count does not fit its field: the
// reader refuses negative counts, the unsigned 16-bit fields hold up to 65535,
// the signed ones up to 32767.
bool countsFitFields(const StateSpace &space)
{
    constexpr std::int64_t unsignedMost = std::numeric_limits<std::uint16_t>::max();
    constexpr std::int64_t signedMost = std::numeric_limits<std::int16_t>::max();
    struct Field {
        const char *what;
        std::int64_t value;
        std::int64_t most;
    };
    // The values are widened to 64 bits so that one loop can compare them all with their limits.
    // The first field that fails is the one reported.
    const Field fields[] = {
        {"observations", space.sampleObs, std::numeric_limits<std::int32_t>::max()},
        {"informative observations", space.informativeObs, unsignedMost},
        {"partial observations", space.partialObs, unsignedMost},
        {"signals", space.signalCount, signedMost},
        {"states", space.stateCount, signedMost},
        {"variance lines", space.evarCount, signedMost},
        {"diffuse states", space.diffuseCount, signedMost},
        {"messages", space.messageCount(), signedMost},
        {"coefficients", space.coefCount, signedMost},
    };
    for (const Field &field : fields) {
        if (field.value >= 0 && field.value <= field.most)
            continue;
        // An object without a name, null or empty, is reported as SSPACE.
        const char *name = space.name();
        setErrorWithText(errWritingFile, vstring(name && *name ? name : "SSPACE"),
                         vstring(std::to_string(field.value) + " " + field.what +
                                 " do not fit the state-space record"));
        return false;
    }
    return true;
}

} // namespace

// Writes the members and then the record that refers to them. The checks come before the first
// put, so a count that does not fit stops the save before a member has been written.
bool writeStateSpaceRecord(object &obj, workIOFile &file, ObjEntry &entry)
{
    StateSpace *space = asStateSpace(&obj);
    if (!space) {
        setErrorCode(errNoRecordWriter);
        return false;
    }
    if (errorPending())
        return false;
    // The text of an open window is taken over before its length and bytes are used. A failure
    // without an error of its own gets errSilent, so the caller finds an error pending whenever
    // false is returned.
    if (!space->syncFromWindow()) {
        if (!errorPending())
            setErrorCode(errSilent);
        return false;
    }
    StateSpace &s = *space;
    if (!countsFitFields(s))
        return false;
    const int messages = s.messageCount();
    // The capacity is fixed here and must equal what the puts below fill: 12 messages give 622 +
    // 216 = 838 bytes. The 20 option entries are already in the 622.
    diskBuffer buffer(file, recordStateSpaceOther, stateSpaceRecordBytes + 18LL * messages);
    buffer.putInt16(s.viewFlagWord);
    buffer.putInt32(s.length());
    (void)buffer.putString(s.signalNames);
    (void)buffer.putString(s.stateNames);
    (void)buffer.putString(s.sampleText);
    buffer.putInt32(s.sampleObs);
    // The double cast keeps the low 16 bits: 40000 is stored as the signed word -25536, and the
    // reader's unsigned cast gives 40000 again.
    buffer.putInt16(static_cast<std::int16_t>(static_cast<std::uint16_t>(s.informativeObs)));
    buffer.putInt16(static_cast<std::int16_t>(static_cast<std::uint16_t>(s.partialObs)));
    buffer.putInt16(static_cast<std::int16_t>(s.signalCount));
    buffer.putInt16(static_cast<std::int16_t>(s.stateCount));
    buffer.putInt16(static_cast<std::int16_t>(s.evarCount));
    buffer.putInt16(static_cast<std::int16_t>(s.diffuseCount));
    buffer.putInt16(static_cast<std::int16_t>(s.duplicateSignals));
    buffer.putInt16(static_cast<std::int16_t>(s.expressionSignals));
    buffer.putInt16(static_cast<std::int16_t>(s.estimated != 0 ? 1 : 0));
    // The stamp goes out as a 32-bit word, so a time past 2147483647 is stored with its top bit
    // set.
    buffer.putInt32(static_cast<std::int32_t>(fileTimeStamp(s.estimatedAt)));
    buffer.putInt16(static_cast<std::int16_t>(messages));
    buffer.putInt16(static_cast<std::int16_t>(stateSpaceOptionCount));
    for (int i = 0; i < messages && !errorPending(); ++i)
        (void)buffer.putString(s.messages[static_cast<std::size_t>(i)]);
    for (int i = 0; i < stateSpaceOptionCount && !errorPending(); ++i)
        (void)buffer.putString(s.options[static_cast<std::size_t>(i)]);
    buffer.putDouble(s.logLikelihood);
    (void)buffer.putObject(s.signalStats.get(), false);
    (void)buffer.putObject(s.signalCov.get(), false);
    (void)buffer.putObject(s.initStateMean.get(), false);
    (void)buffer.putObject(s.initStateVar.get(), false);
    (void)buffer.putObject(s.finalStateMean.get(), false);
    (void)buffer.putObject(s.finalStateVar.get(), false);
    (void)buffer.putString(s.coefNames);
    buffer.putInt16(static_cast<std::int16_t>(s.coefCount));
    (void)buffer.putObject(s.coefs.get(), false);
    (void)buffer.putObject(s.coefCov.get(), false);
    if (errorPending())
        return false;
    // The NUL makes the block one byte longer than the length stored in the main part, the
    // relation readSpecificationText insists on.
    std::string trailing(s.view());
    trailing += '\0';
    // The record itself goes last, after its members, which gives the order that memberEntryFits
    // requires when the record is read.
    return buffer.writeRecord(entry, trailing.data(), static_cast<std::int64_t>(trailing.size()));
}

// The caller owns the result. The layout reader runs first and supplies the text length, then the
// text is read, and old texts are translated last.
object *readStateSpaceRecord(diskBuffer &buffer)
{
    // The helpers judge success by errorPending(), so an error left over from before would make a
    // good record look damaged.
    if (errorPending())
        return nullptr;
    auto space = std::make_unique<StateSpace>(0);
    if (errorPending())
        return nullptr;
    const int version = buffer.file()->version();
    // Both type and version decide the layout. Type 49 has the current layout at any version, so a
    // type 49 record of version 800021 is read by readCurrentLayout and still has its text
    // translated below.
    const bool oldLayout =
        buffer.entry().recordType == recordStateSpace && version < stateSpaceCurrentLayoutVersion;
    std::int32_t length = 0;
    if (!(oldLayout ? readOldLayout(buffer, *space, length)
                    : readCurrentLayout(buffer, *space, length)))
        return nullptr;
    std::string text;
    if (!readSpecificationText(buffer, length, text) || !space->assignBytes(text))
        return nullptr;
    space->setUnsavedChanges(false);
    if (version < stateSpaceCurrentLayoutVersion) {
        translateVersion3Specification(*space);
        // Results belong to the text before translation, so they go once it has been rewritten.
        // The names, sample text, options and time stamp are left in place.
        space->clearResults();
        if (errorPending())
            return nullptr;
        // Reset a second time, since translating and clearing change the object after the first
        // reset.
        space->setUnsavedChanges(false);
    }
    return space.release();
}

void installStateSpaceRecords()
{
    // One reader serves both record types and picks the layout itself. Writing is registered by
    // object type, so an object read from type 42 is saved as type 49.
    registerRecordReader(recordStateSpace, readStateSpaceRecord);
    registerRecordReader(recordStateSpaceOther, readStateSpaceRecord);
    registerRecordWriter(typeSspace, writeStateSpaceRecord);
}

} // namespace zolvin
