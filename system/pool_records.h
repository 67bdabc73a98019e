// pool_records.h: the pool's workfile record (type 38), the pool family's registration and the
// POOL declaration.
#pragma once

#include "core/text/vstring.h"

namespace zolvin {

class diskBuffer;
class object;
class workIOFile;
struct CommandInterpreter;
struct ObjEntry;
struct ObjectFamily;

// File versions that change the pool record: above the first the last
// series list follows the settings, from the second the regression
// observations and the balanced flag, from the third the estimated
// identifiers.
inline constexpr int versionPoolWithSeriesList = 800014;
inline constexpr int versionPoolWithObservations = 800020;
inline constexpr int versionPoolWithEstimatedIdentifiers = 800435;

// A pool read from a record of type 38, new, owned by the caller; null with
// the record layer's error. Older files get the defaults: regression
// observations -1, balanced 0, the estimated identifiers a copy of the
// identifiers.
object *readPoolRecord(diskBuffer &buffer);
// Writes a pool as record 38: the equation part, then identifiers, effects,
// weighting, last series list, regression observations (a count outside
// 16 bits written as -1, unknown), balanced flag and estimated identifiers.
bool writePoolRecord(object &obj, workIOFile &file, ObjEntry &entry);
// POOL NAME [identifiers] or POOL NAME.PROC args: a new pool of the
// identifiers (an existing one keeps its own unless identifiers are given;
// an object of another kind is error 83), then the procedure. Needs a
// workfile (error 20).
void declarePoolCommand(CommandInterpreter &interpreter, const vstring &name, bool shown);
// The pool's family record.
const ObjectFamily &poolFamily();
// Registers the pool family.
void installPoolRecords();

} // namespace zolvin
