// core_records.h: the records of the core classes that the storage layer writes and reads itself:
// the string object, command texts and the sample.
#pragma once

#include "workfile/store/object_factory.h"

#include <map>

namespace zolvin {

class sample;

// Fills the factory's tables with the storage layer's own records: the
// constructors of record types 3 (a string object), 5 (a sample) and 8 (a
// command text, which loads as a string object), and the writers of type
// codes 11 (a string object, record type 3) and 1 (a sample).
void installCoreRecords(std::map<int, RecordReader> &readers, std::map<int, RecordWriter> &writers);

// Writes a sample's record (type 5): the entry of its text (a command text),
// n, first, last, gaps, included, excluded, its date record, and the low byte
// of each of its n include flags; main part 60 + n bytes.
[[nodiscard]] bool writeSampleRecord(const sample &smpl, workIOFile &file, ObjEntry &entry);
// The sample of a record. Error 47 when the record's size is not 60 + n, n
// lies outside 0 .. 4,000,000, a count lies outside 0 .. n, first or last
// outside -4,000,000 .. 4,000,000, or the date record stands for no date
// structure. Null with the error set.
sample *readSampleRecord(diskBuffer &buffer);

} // namespace zolvin
