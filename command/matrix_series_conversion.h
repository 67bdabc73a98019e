// matrix_series_conversion.h: NEW MATRIX, SYM, VECTOR, ROWVECTOR and COEF, and MTOS, STOM and
// STOMNA, which move values between series and matrices.
#pragma once

#include "core/text/vstring.h"

namespace zolvin {

struct CommandInterpreter;

// Creates a matrix-family object of the kind the type word says: VECTOR and
// ROWVECTOR a vector, a word beginning with SYM a symmetric matrix, one
// beginning with COEF a coefficient vector, any other a matrix. Rows and
// columns come from options 1 and 2, or, when both are 0, from the "(rows,
// columns)" group of the first argument word (NEW MATRIX M(3,4)). Sizes
// missing (rows 0, or columns 0 for a matrix) are asked for in the matrix
// form where someone can answer (each at least 1), else error 80. A
// ROWVECTOR of n is 1 x n; a vector is a row vector when it has more
// columns than rows; a sym and a coefficient vector take the larger size.
// With a name (only ever from the New Object form) the object is named
// (error 8 or 17; it is then destroyed); it is shown either way. Error 20
// without a workfile.
void declareMatrix(CommandInterpreter &interpreter, const vstring &typeWord, const vstring &name);

// MTOS(matrix, target[, sample]): the matrix's columns go to the series of
// the target group, or a vector to the target series, over the sample (the
// current workfile sample, or the sample object named by option 3). A
// missing target is made: a new group of new series SER01, SER02, ... (the
// first free names) for a matrix, a new series for a vector.
void matrixToSeriesCommand(CommandInterpreter &interpreter, int flag);

// STOM(source, target[, sample]) (flag 1) and STOMNA (flag 0): the values
// of a series, or of a group's series as columns, over the sample go to the
// target vector or matrix (made when missing). STOM leaves out the
// observations where any of them is NA; STOMNA keeps them as NA. The source
// may carry a lag: STOM(X(-1), V) reads X one observation back.
void seriesToMatrixCommand(CommandInterpreter &interpreter, int flag);

// Which way a conversion goes.
enum class ConversionDirection { matrixToSeries, seriesToMatrix };

// The conversion both commands run. Errors: 20 without a workfile; 6 a
// missing source (or sample); 240 a series or group given to MTOS (as
// source, or a matrix as its target), 241 a matrix given to STOM (as
// source, or a series as its target); 151 "converted to" for other types;
// 135 a lag on a series target; 129, 131 and 429 sizes that do not fit. A
// target made here is destroyed again, with the series made for it, when
// the conversion fails. Answers whether it succeeded.
[[nodiscard]] bool convertMatrixSeries(const vstring &sourceName, const vstring &targetName,
                                       const vstring &sampleName, int sourceLag, int targetLag,
                                       ConversionDirection direction, bool dropMissing);

} // namespace zolvin
