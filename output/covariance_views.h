// covariance_views.h: the covariance and correlation views of a group: over the common sample
// (`CovaTable`) and over each pair's own observations (the pairwise matrix table).
#pragma once

#include "output/dense_table.h"

#include <memory>

namespace zolvin {

class TriangularMatrix;
class series_list;
class workfile;

// The covariances (divisor n) or correlations of a group's members over the
// observations of the workfile's current sample where no member is NA, as a
// sheet of member count + 1 columns and rows: row 0 and column 0 hold the
// member texts as written (Y(-1) stays Y(-1)), the corner is empty, the rest
// the matrix. Every entry is NA when no observation is complete. A live view
// that owns its matrix; the window makes it anew when the group's data
// change. With an error pending after construction the view is to be
// discarded by its maker.
class CovaTable : public DenseTable {
public:
    CovaTable(const series_list &group, bool correlation, const workfile &wf);
    ~CovaTable() override;

    bool isLive() const override; // true
    // The matrix shown; null when it could not be computed.
    const TriangularMatrix *matrix() const { return matrix_.get(); }

private:
    std::unique_ptr<TriangularMatrix> matrix_; // member count square
};

// The pairwise covariances or correlations of a group (each pair over its own
// complete observations of the current sample) as a labelled sheet titled
// "Pairwise Covariance Matrix" or "Pairwise Correlation Matrix", labelled as
// `CovaTable` is. Null with the error set.
DenseTable *makePairwiseMatrixTable(const series_list &group, bool correlation);

} // namespace zolvin
