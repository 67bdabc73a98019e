// matrix_conversion.h: what conversions between matrices, series and groups ask of the series
// layer, and the history line of a converted series.
#pragma once

#include "core/text/vstring.h"

namespace zolvin {

class Matrix;
class Vector;
class nvMatrix;
class object;
class sample;

// The services of the series layer that the matrix conversions call. A series
// is a `Vector` whose rows are the workfile's observations (row origin 0); a
// group is an `nvMatrix` of type code 38 with one column per member, entry t
// of a member's column (origin 0) being the member's value at observation
// t + its lag. The series layer installs its implementation at start-up; the
// defaults answer as a program without series or groups: error 950 "is not
// available in this version" naming the feature ("Series", "Groups") where a
// series would have to be made or read or a group filled.
class MatrixConversionServices {
public:
    virtual ~MatrixConversionServices() = default;

    // A new unnamed series as long as the current workfile, every value NA.
    // Default: error 950 "Series", null.
    virtual Vector *makeSeries();
    // A new column vector of the series' values at the lag of lagText (none:
    // no lag) over the included observations of the sample; with keepMissing
    // 0 the NA values are skipped. Errors 29 (no observations) and 627 (too
    // many). Default: error 950 "Series", null.
    virtual Vector *extractSeriesVector(const Vector &series, const sample &smpl, bool keepMissing,
                                        const vstring *lagText);
    // The group's series receive the matrix's columns at the included
    // observations: error 131 when the column count is not the member count,
    // 129 when the rows are not the sample's included count (the matrix's
    // name as subject). Default: error 950 "Groups", false.
    [[nodiscard]] virtual bool loadGroupFromMatrix(nvMatrix &group, const Matrix &source,
                                                   const sample &smpl);
    // Gives the history line of a conversion to the converted object: a
    // series takes it (`nobject::addHistoryLine` with the sample); a group
    // gives it to each of its series. Default: the target takes it itself.
    virtual void addConversionHistory(nvMatrix &target, const vstring &text, const sample &smpl);
};

// The installed services (the defaults until the series layer installs its own).
MatrixConversionServices &matrixConversionServices();
// Installs services; the caller keeps them alive while installed. Null
// restores the defaults.
void installMatrixConversionServices(MatrixConversionServices *services);

// With the setting "Auto Label" on, a target and a sample: the converted
// series (or each series of a group) gets the history line "Converted from
// the matrix/vector NAME", or "Converted from a matrix or vector" for an
// unnamed source. Nothing while an error is pending.
void labelConversion(const object &source, nvMatrix *target, const sample *smpl);

} // namespace zolvin
