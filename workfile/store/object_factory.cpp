// object_factory.cpp: the tables of record constructors and writers, and the building of objects
// from records with their attached blocks.
#include "workfile/store/object_factory.h"

#include "core/objects/graph_attributes.h"
#include "core/objects/nobject.h"
#include "core/text/error_state.h"
#include "workfile/store/core_records.h"
#include "workfile/store/disk_buffer.h"
#include "workfile/store/matrix_records.h"
#include "workfile/store/wf_format.h"
#include "workfile/store/work_io_file.h"

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace zolvin {

namespace {

// The two maps use different code spaces, the record type found in the file and the type code of
// the live object, so a class that is both read and written needs an entry in each.
struct Registry {
    std::map<int, RecordReader> readers; // by record type code
    std::map<int, RecordWriter> writers; // by object type code
    GraphAttributeCodec graphCodec;

    // The maps are handed over directly: going through registerRecordReader would call registry()
    // again while its static is still being built, which is undefined behaviour.
    Registry()
    {
        installCoreRecords(readers, writers);
        installMatrixRecords(readers, writers);
    }
};

Registry &registry()
{
    // Built on the first call, so code that registers during static initialization finds the
    // built-in entries in place, whatever the order of the source files.
    static Registry table;
    return table;
}

// The registration of a code: set, or removed for null.
template <typename Function> void setEntry(std::map<int, Function> &table, int code, Function f)
{
    // Null is never stored, so an entry that is found can be called. Registering a code a second
    // time replaces the first function.
    if (f)
        table[code] = f;
    else
        table.erase(code);
}

template <typename Function> Function findEntry(const std::map<int, Function> &table, int code)
{
    const auto found = table.find(code);
    return found == table.end() ? nullptr : found->second;
}

// Reads the chain of attached blocks that starts at position onto the target.
void readAttachedBlocks(workIOFile &file, std::uint32_t position, object &target)
{
    // Positions already followed. A chain A, B, A stops at the second A because the insert fails;
    // a chain without a loop stops at its 65th block, before that block is read.
    std::set<std::uint32_t> visited;
    while (position != 0 && !errorPending()) {
        if (static_cast<int>(visited.size()) >= maxAttachedBlocks ||
            !visited.insert(position).second) {
            setErrorWithText(errReadingFile, vstring(),
                             vstring("attached blocks that form a loop or a chain too long"));
            return;
        }
        std::uint8_t bytes[objEntryBytes];
        if (!file.readAt(position, objEntryBytes, bytes))
            return;
        ObjEntry block = decodeObjEntry(bytes);
        swapObjEntry(block, file.isBigEndian());
        const GraphAttributeCodec &codec = registry().graphCodec;
        // Null when the target is not a named object; the chain is still walked then, so a loop in
        // it is still reported.
        nobject *owner = asNamedObject(&target);
        // Blocks other than graph attributes are of no use to the object and
        // are passed over, as is every block without a graph layer and every
        // attribute record the graph layer does not read (null, no error).
        if (block.recordType == recordGrAttributes && codec.read && owner && file.enterRecord()) {
            diskBuffer buffer;
            std::unique_ptr<GraphAttributeRecord> attributes;
            if (buffer.load(block, file))
                attributes = codec.read(buffer);
            file.leaveRecord();
            // Attributes are handed over only if no error came up while reading them; a pending
            // error also ends the loop.
            if (attributes && !errorPending())
                owner->setGraphAttributes(std::move(attributes));
        }
        position = block.attachedPosition;
    }
}

} // namespace

void registerRecordReader(int recordType, RecordReader reader)
{
    setEntry(registry().readers, recordType, reader);
}

RecordReader recordReader(int recordType)
{
    return findEntry(registry().readers, recordType);
}

void registerRecordWriter(int typeCode, RecordWriter writer)
{
    setEntry(registry().writers, typeCode, writer);
}

RecordWriter recordWriter(int typeCode)
{
    return findEntry(registry().writers, typeCode);
}

void registerGraphAttributeCodec(const GraphAttributeCodec &codec)
{
    // The registry keeps a copy, so the caller's codec need not outlive the call.
    registry().graphCodec = codec;
}

const GraphAttributeCodec &graphAttributeCodec()
{
    return registry().graphCodec;
}

int &seriesRecordTypeSetting()
{
    // One value shared by all callers and changed through the returned reference, so code that
    // sets it for one save must put the old value back afterwards.
    static int code = recordSeries;
    return code;
}

bool writeObjectRecord(object &obj, workIOFile &file, ObjEntry &entry)
{
    if (errorPending())
        return false;
    const RecordWriter writer = recordWriter(obj.typeCode());
    if (!writer) {
        setErrorWithText(errNoRecordWriter, obj.nameText(),
                         vstring(std::string_view("no record for objects of type code " +
                                                  std::to_string(obj.typeCode()))));
        return false;
    }
    return writer(obj, file, entry);
}

object *createObjectFromRecord(workIOFile &file, const ObjEntry &entry, object *attachTo)
{
    // Null without a pending error stands for the empty record, so callers need the error state to
    // tell it from a failure.
    if (errorPending() || entry.recordType == recordNone)
        return nullptr;
    const RecordReader reader = recordReader(entry.recordType);
    if (!reader) {
        setErrorWithText(
            errPartialLoad, vstring(),
            vstring(std::string_view("record type " + std::to_string(entry.recordType))));
        return nullptr;
    }
    if (!file.enterRecord())
        return nullptr;
    object *built = nullptr;
    {
        // The inner scope destroys the buffer before leaveRecord is called.
        diskBuffer buffer;
        if (buffer.load(entry, file))
            built = reader(buffer);
    }
    // Reached whether or not the load succeeded, to pair with enterRecord. The attached blocks
    // enter records of their own, so they are read only after this one is left.
    file.leaveRecord();
    if (built && !errorPending() && entry.recordType != recordStateSpace &&
        entry.recordType != recordStateSpaceOther && entry.attachedPosition != 0 &&
        file.version() > versionWithAttachedBlocks)
        readAttachedBlocks(file, entry.attachedPosition, attachTo ? *attachTo : *built);
    // An error in the attached chain also discards an object that was itself read completely. Only
    // the new object is deleted; attachTo stays with the caller.
    if (built && errorPending()) {
        delete built;
        return nullptr;
    }
    // A load or reader that gave nothing and reported nothing gets an error here, so that the
    // caller does not take a lost object for an empty record.
    if (!built && !errorPending())
        setErrorWithText(
            errReadingFile, vstring(),
            vstring(std::string_view("record type " + std::to_string(entry.recordType) +
                                     " built no object")));
    return built;
}

} // namespace zolvin
