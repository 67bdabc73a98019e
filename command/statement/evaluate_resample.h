// evaluate_resample.h: rows of a matrix drawn at random, with or without replacement.
#pragma once

#include "core/objects/object.h"

namespace zolvin {

class BaseMatrix;
class ExecutionHandler;
class Node;
class Vector;

// A bootstrap of the input's rows into output (resized to the input's
// columns and rows + extraRows rows when its shape differs): blocks of
// blockSize consecutive rows, each starting at a row drawn with equal
// probability among those that begin a full block, or by the weights of
// those rows (a vector of the input's rows; the last blockSize - 1 are not
// read). Error 998 for an NA or negative weight and for weights all zero.
void resampleRows(const BaseMatrix &input, BaseMatrix &output, int extraRows, int blockSize,
                  const Vector *weights);
// The input's rows in one random order (each row once) into output.
void permuteRows(const BaseMatrix &input, BaseMatrix &output);

// @RESAMPLE(input [, extra rows [, block size [, weights]]]) and
// @PERMUTE(input) (also @SHUFFLE): a new matrix for a matrix input, a new
// vector for a vector or coefficient vector, owned by the receiver; empty
// with the error set on failure.
ObjectRef evalResample(ExecutionHandler &handler, Node &node);
ObjectRef evalPermute(ExecutionHandler &handler, Node &node);

} // namespace zolvin
