// matrix_records.h: the records of the matrix family (matrix, vector, coefficient vector, sym and,
// through the series layer, series) in workfile files.
#pragma once

#include "workfile/store/object_factory.h"

#include <cstdint>
#include <map>

namespace zolvin {

class BaseMatrix;

// The shapes a matrix record may have, one per kind.
enum class MatrixShapeKind {
    full,      // a matrix: columns x rows elements
    vector,    // a vector, coefficient vector or series: one column or one row
    symmetric, // a sym: square, its packed lower triangle n(n+1)/2 elements
};

// Writes the matrix record of the object (types 10 to 15): the 22-byte main
// part (rows, columns, a zero word, row origin, element count, flags) and
// the element count values as the trailing part: singles for record type 10,
// doubles for every other; NA is written as 1e-37 in either width. The object
// is not changed. False with the error set (48 for a record beyond the
// file's limits).
[[nodiscard]] bool writeMatrixRecord(const BaseMatrix &matrix, int recordType, workIOFile &file,
                                     ObjEntry &entry);

// Reads a matrix record into the target: the main part must be exactly 22
// bytes, the header words must suit the kind (no negative word; the element
// count that of the shape; a vector one column or one row; a sym square) and
// the trailing part must hold exactly element count values of the record's
// width (4 bytes for type 10, else 8) - otherwise error 47, and nothing is
// allocated. The target takes the stored shape, row origin and flags; each
// value equal to 1e-37 (as a single for type 10, as a double otherwise)
// becomes NA, singles are widened. False with the error set.
[[nodiscard]] bool readMatrixRecord(diskBuffer &buffer, MatrixShapeKind kind, BaseMatrix &target);

// Fills the factory's tables with the matrix family's records: the writers of
// type codes 40 (sym), 41 (matrix), 42 (vector) and 43 (coefficient vector),
// each writing the record type of its kind, and the constructors of record
// types 12 (coefficient vector), 13 (matrix), 14 (vector) and 15 (sym); and the
// scalar's: writer of type code 35 and constructor of record type 32, whose
// main part is the value as one little-endian double, bit for bit, NA included
// (a main part of another size gives error 47).
void installMatrixRecords(std::map<int, RecordReader> &readers,
                          std::map<int, RecordWriter> &writers);

} // namespace zolvin
