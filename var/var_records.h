// var_records.h: the VAR's workfile records (36 with its owned records 50, 51 and 52) and their
// registration with the object factory.
#pragma once

namespace zolvin {

class diskBuffer;
class object;
class workIOFile;
struct ObjEntry;

// Main-part bytes of record type 36.
inline constexpr int varRecordBytes = 558;
// Files of this version or below carry nothing of the VAR beyond offset 408.
inline constexpr int versionVarWithSubObjects = 800429;
// Files of this version or below carry no inverse moment matrix.
inline constexpr int versionVarWithoutInverseMoments = 800430;

// A VAR read from a record of type 36 (with its owned records 50, 51 and 52),
// new, owned by the caller; null with error 47 for a record that contradicts
// itself.
object *readVarRecord(diskBuffer &buffer);
// Writes the VAR (type code 10) as a record of type 36 and its owned records.
bool writeVarRecord(object &obj, workIOFile &file, ObjEntry &entry);

// Registers the VAR's family (`varFamily`: its record reader and writer, its
// declarer, its window's items) and the constructors of the owned record
// types 50, 51 and 52.
void installVarRecords();

} // namespace zolvin
