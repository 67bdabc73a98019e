// equation_records.h: the equation's workfile records: the equation (type 19), its estimation
// results (type 17) and summary statistics (type 18).
#pragma once

#include <cstdint>

namespace zolvin {

class Equation;
class diskBuffer;
class object;
class workIOFile;
struct ObjEntry;

// File versions (major * 100000 + minor) at which the equation record grew.
inline constexpr int versionVarianceLabels = 800008;     // from here: variance labels
inline constexpr int versionBackcastInText = 800010;     // below: MA backcast added on reading
inline constexpr int versionPoolVarianceLabels = 800017; // pools above it: no variance labels
inline constexpr int versionVarianceRegressors = 800438; // from here: variance regressors

// Reads the fields of an equation record (type 19) from the loaded buffer
// into the equation; pool tells the pool object's variant of the tail. The
// stored method stays even when the record holds no valid estimates (then
// only the results are dropped). False with the error set (47 for a method
// code no equation holds, and for results records that contradict
// themselves, a covariance of higher order than the coefficient values among
// them).
// A pool's record may hold its estimator codes 7 to 10, which poolMethod
// receives (0 for any other code; the equation part's method is then least
// squares).
[[nodiscard]] bool readEquationRecord(diskBuffer &buffer, Equation &equation, bool pool,
                                      int *poolMethod = nullptr);
// The bytes of the equation part of a record (the pool's shares it): the
// fixed fields and the equation's leading options.
std::int64_t equationRecordPartBytes(const Equation &equation);
// Writes the equation part (texts, results, the method code given, the
// has-estimates flag and the leading options) into the buffer; the caller
// writes what follows and the record.
void putEquationRecordPart(diskBuffer &buffer, workIOFile &file, Equation &equation,
                           int methodCode);

// An equation read from a record of type 19, new, owned by the caller; null
// with the error set (`readEquationRecord`).
object *readEquationObject(diskBuffer &buffer);
// Writes the equation (type code 3) as a record of type 19 with its results.
bool writeEquationObject(object &obj, workIOFile &file, ObjEntry &entry);

// Registers the equation's family (`equationFamily`: its record reader and
// writer, its declarer, its window's items and hooks).
void installEquationRecords();

} // namespace zolvin
