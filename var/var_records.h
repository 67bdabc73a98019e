// var_records.h: the VAR's workfile records (36 with its owned records 50 and 51) and their
// registration with the object factory.
#pragma once

namespace zolvin {

// Main-part bytes of record type 36.
inline constexpr int varRecordBytes = 558;
// Files of this version or below carry nothing of the VAR beyond offset 408.
inline constexpr int versionVarWithSubObjects = 800429;
// Files of this version or below carry no inverse moment matrix.
inline constexpr int versionVarWithoutInverseMoments = 800430;

// Registers the writer of type code 10 and the constructors of record types
// 36, 50 and 51. A VAR record holding structural VAR results (52) reads as
// error 950.
void installVarRecords();

} // namespace zolvin
