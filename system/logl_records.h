// logl_records.h: the likelihood object's workfile record (type 44), its family's registration
// and the LOGL declaration.
#pragma once

#include "core/text/vstring.h"

namespace zolvin {

class diskBuffer;
class object;
class workIOFile;
struct CommandInterpreter;
struct ObjEntry;
struct ObjectFamily;

// Main-part bytes of record 44 besides the note entries (18 each).
inline constexpr int loglRecordBytes = 478;

// A likelihood object read from a record of type 44, new, owned by the
// caller; null with error 47 for a note count outside 0 .. 10, a size that
// does not match it or a text length that is not the trailing part's.
object *readLoglRecord(diskBuffer &buffer);
// Writes the object as record 44 with its member records. The included
// observations and the coefficient count are 16-bit words: a value out of
// range is written as -1 (unknown), and read back the members that need it
// are NA.
bool writeLoglRecord(object &obj, workIOFile &file, ObjEntry &entry);

// LOGL NAME[.PROC args]: a new named likelihood object (an existing one is
// kept; another kind of object is error 83), then the procedure.
void declareLoglCommand(CommandInterpreter &interpreter, const vstring &name, bool shown);

const ObjectFamily &loglFamily();
// Registers the family with the workfile and the command layer.
void installLoglRecords();

} // namespace zolvin
