// system_records.h: the system's workfile record (type 37), the system family's registration and
// the SYSTEM declaration.
#pragma once

#include "core/text/vstring.h"

namespace zolvin {

class diskBuffer;
class object;
class workIOFile;
struct CommandInterpreter;
struct KeywordEntry;
struct ObjEntry;
struct ObjectFamily;

// Main-part bytes of record type 37 before the message entries (18 each).
inline constexpr int systemRecordBytes = 574;
// File versions that change the record: below the first the GMM settings
// are absent, below the second the log likelihood, up to the third the
// estimated text, below the fourth the sample count and balance.
inline constexpr int versionSystemWithGmmSettings = 800002;
inline constexpr int versionSystemWithLogLikelihood = 800006;
inline constexpr int versionSystemWithoutEstimatedText = 800015;
inline constexpr int versionSystemWithSampleCount = 800020;

// A system read from a record of type 37, new, owned by the caller; null with
// error 47 for a record that contradicts itself (more than 10 message lines,
// a negative option count, a text length that is not the trailing part's)
// and the record layer's errors.
object *readSystemRecord(diskBuffer &buffer);
// Writes a system as record 37 with its member records. Counts and settings
// are 16-bit words in the record: a sample count out of range is written as
// -1 (unknown); any other value out of range fails with error 48 naming it
// before anything is written.
bool writeSystemRecord(object &obj, workIOFile &file, ObjEntry &entry);

// SYSTEM NAME[.PROC args]: a new named system (an existing one is kept; an
// object of another kind is error 83), then the procedure when one is
// given. Needs a workfile (error 20). Without a name an untitled system.
void declareSystemCommand(CommandInterpreter &interpreter, const vstring &name, bool shown);

// The system's family record (type code 9, record 37, its keyword table and
// menu items, the SYSTEM declarer).
const ObjectFamily &systemFamily();
// The keyword table of the system's views and procedures.
const KeywordEntry *systemKeywordTable();

// Registers the system's family with the workfile and the command layer.
void installSystemRecords();

} // namespace zolvin
