// matrix_views.h: the hook through which the matrix kinds reach the views that a higher layer
// builds (spreadsheet, descriptive statistics, covariance and correlation tables); their graphs
// go through the graph layer's hook (graph/spec/graph_spec.h).
#pragma once

namespace zolvin {

class BaseMatrix;
class viewObject;

// The view codes of the matrix kinds (view codes below 100 of their keyword
// table) that the tables layer answers.
enum class MatrixViewKind {
    sheet,       // 0: the spreadsheet of the elements
    statistics,  // 4: descriptive statistics of each column
    correlation, // 5: the correlation table of the columns
    covariance,  // 6: the covariance table of the columns
};

// The matrix views as the numeric layer sees them. The tables layer installs
// its implementation at start-up; the defaults answer as a program without
// tables.
class MatrixViewHook {
public:
    virtual ~MatrixViewHook() = default;
    // A new view of the kind for the matrix (the caller attaches it), or null
    // with the error pending. Default: error 950 naming the view.
    virtual viewObject *makeMatrixView(BaseMatrix &matrix, MatrixViewKind kind);
};

// The installed hook (the defaults until the tables layer installs its own).
MatrixViewHook &matrixViewHook();
// Installs the hook; the caller keeps it alive while installed. Null restores
// the defaults.
void installMatrixViewHook(MatrixViewHook *hook);

// The matrix graphs are described to the graph layer by the graph description of
// graph/spec/graph_spec.h.

} // namespace zolvin
