// model_record.h: the model's workfile record (type 35): its writer and its reader.
#pragma once

#include <cstdint>

namespace zolvin {

class diskBuffer;
class object;
class workIOFile;
struct ObjEntry;

// File versions that change the model record.
inline constexpr int versionModelWithoutOptions = 800433; // text only; default scenarios
inline constexpr int versionModelWithoutDetail = 800434;  // no detailedMessages
inline constexpr int versionModelIntervalLevel = 800435;  // tailProbability stored as the level
inline constexpr int versionModelWithoutInitExcluded = 800436; // no initExcludedFromActuals
// Bytes of the main part: 200 plus 76 per scenario.
inline constexpr int modelRecordFixedBytes = 200;
inline constexpr int modelRecordScenarioBytes = 76;
// Values of the tracking grid a record carries and the reader keeps.
inline constexpr int modelRecordGridCount = 9;

// Writes the model's record: the message log's record and the string records
// first, then the main part and the specification text with its zero as the
// trailing part. False with the error set (also for an object that is no model).
bool writeModelRecord(object &obj, workIOFile &file, ObjEntry &entry);
// Builds a model from its record by the file's version. Every count and
// length is checked against the record: a text length that is not the
// trailing part less its zero, a negative grid or scenario count, fields past
// the main part, an alias that is not valid (the empty alias of the first
// scenario apart) or that two scenarios share, a protection or role outside
// its values, or no active scenario give error 47. Grid values past the
// ninth are skipped. Null with the error set on failure.
object *readModelRecord(diskBuffer &buffer);

} // namespace zolvin
