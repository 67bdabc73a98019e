// object_factory.h: the object factory (record type code to record constructor) and the table of
// record writers, both filled by registration at start-up.
#pragma once

#include <memory>

namespace zolvin {

class GraphAttributeRecord;
class diskBuffer;
class object;
class workIOFile;
struct ObjEntry;

// A record constructor: builds a new object from the record whose main part
// the buffer holds (`diskBuffer::entry` is the record's entry,
// `diskBuffer::file` the file, for the trailing part). Answers the object,
// owned by the caller, or null with the error set. It reads exactly the fields
// its writer put, checking every count against the buffer and the file.
using RecordReader = object *(*)(diskBuffer &buffer);

// A record writer: writes the object's record into the file, members first,
// and fills the entry (record type, lengths, position). A record of total
// length 0 is not written. False with the error set.
using RecordWriter = bool (*)(object &obj, workIOFile &file, ObjEntry &entry);

// The graph layer's attribute records (record type 47), kept apart because a
// GraphAttributeRecord is no object: write fills the entry of the record it
// writes; read builds the record from a loaded buffer: null without an error
// for a record it does not use (the loader passes it over), null with the
// error set when reading failed (the object then fails to load).
struct GraphAttributeCodec {
    bool (*write)(GraphAttributeRecord &record, workIOFile &file, ObjEntry &entry) = nullptr;
    std::unique_ptr<GraphAttributeRecord> (*read)(diskBuffer &buffer) = nullptr;
};

// Registers the constructor of a record type; null removes it. The storage
// layer's own records (strings 3, samples 5, command texts 8, the matrix
// family 12 to 15) are there from the start; every other subsystem registers
// its classes at start-up, so this layer never links against them.
void registerRecordReader(int recordType, RecordReader reader);
// The constructor of a record type; null when none is registered.
RecordReader recordReader(int recordType);

// Registers the writer of the objects of a type code (`object::typeCode`);
// null removes it. The string object (11), the sample (1) and the matrix
// family (40 to 43) are there from the start.
void registerRecordWriter(int typeCode, RecordWriter writer);
// The writer of a type code; null when none is registered.
RecordWriter recordWriter(int typeCode);

// Installs the graph layer's codec; an empty codec removes it.
void registerGraphAttributeCodec(const GraphAttributeCodec &codec);
const GraphAttributeCodec &graphAttributeCodec();

// Writes the object's record through the writer of its type code; a type
// without a writer sets error 9090 (a class without a record).
[[nodiscard]] bool writeObjectRecord(object &obj, workIOFile &file, ObjEntry &entry);

// Builds the object of a record. Record type 0 answers null without an error;
// a type without a constructor sets error 456 and answers null. The record's
// entry is checked against the file (lengths, position) before anything is
// read. Afterwards (except for types 42 and 49), when the entry has an
// attached position, the file's version is above 800040 and no error is
// pending, the chain of attached blocks is read onto attachTo (the new object
// when null): a graph-attribute record becomes its graph attributes, any
// other block is skipped, as is an attribute record the codec answers null
// for without an error; an error of the codec fails the object. A chain
// longer than 64 blocks or one that returns to a block gives error 47. On
// any error the new object is destroyed and the answer is null.
object *createObjectFromRecord(workIOFile &file, const ObjEntry &entry, object *attachTo);

// The record type series are written with: 11 (doubles), or 10 (single
// precision) while a save or a database store in single precision runs. The
// storage layer sets it around such a write; the series layer's writer reads
// it (`seriesStorageCode` is this setting).
int &seriesRecordTypeSetting();

// Most attached blocks followed from one entry.
inline constexpr int maxAttachedBlocks = 64;

} // namespace zolvin
