// statespace_record.h: the state-space object's workfile record: written as type 49, read as 49
// and as the older 42, in workfiles, databases and one-object images alike.
#pragma once

namespace zolvin {

class diskBuffer;
class object;
class workIOFile;
struct ObjEntry;

// Bytes of the record's main part before the 18-byte entries of its messages.
inline constexpr int stateSpaceRecordBytes = 622;
// Bytes of the older layout's main part before its message and option entries.
inline constexpr int oldStateSpaceRecordBytes = 344;
// Files from this version on hold the current specification language; a
// type 42 record from them has the current layout.
inline constexpr int stateSpaceCurrentLayoutVersion = 800022;

// Writes the object as a type 49 record: the view flag, the text length, the
// name lists, counts, flags and time stamp, every message, the 20 options,
// the log likelihood and the result objects (members first, an empty entry
// for each missing one), the text with its NUL as trailing block. A count
// that its field cannot hold (a negative one; informativeObs and partialObs
// above 65535, the other 16-bit counts above 32767) is error 48 naming the
// object, and nothing is written. The text of a shown pane is taken back first.
[[nodiscard]] bool writeStateSpaceRecord(object &obj, workIOFile &file, ObjEntry &entry);

// Builds a state space from a record of type 49 or 42. The current layout
// (49, and 42 from version 800022 on) gives every stored member back; the
// older layout (42 before 800022) gives the text, coefficient names, all
// names, sample text, time stamp and options, unestimated. A record from
// before version 800022 has its text translated from the version-3 language
// and its results cleared. The record is untrusted: every count is checked
// against the record's length, every member entry against the file (it must
// lie inside the file and before the record), the text length against the
// trailing block, which must end in its NUL; a record that fails is error
// 502 and no object. Null with the error set on failure.
object *readStateSpaceRecord(diskBuffer &buffer);

// Registers the reader for the record types 42 and 49 and the writer of type
// code 13 (also done by the object family at start-up).
void installStateSpaceRecords();

} // namespace zolvin
