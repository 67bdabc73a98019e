// resid_table.cpp: the residual table: its rows of the estimation sample, the plot scale and the
// cells built from the residual and dependent series.
#include "output/resid_table.h"

#include "core/dates/basedate.h"
#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "series/series.h"
#include "workfile/store/workfile.h"

#include <array>
#include <cmath>

namespace zolvin {

namespace {

// Builds a read-only sheet that plots each residual of an equation beside its actual and fitted
// values. The constructor takes over the sample and both series, shows only the included rows and
// derives one linear scale from the largest residual and the standard error. It then stores the
// marks that are the same for each row in the bar prototype. getCell reads the series on demand
// and adds the marks of the requested row to that prototype, so the constructor's marks must stay
// in place for the sheet's whole life.
constexpr int residColumns = 5;
constexpr int residColumnWidth = 120;
constexpr int valueColumnWidth = 90;
// Column 4 fills what column 0 leaves of 34 characters.
constexpr int plotAndDateWidth = 340;
// Values in the best fit of 8 characters.
constexpr double residFormat = -8.0;
// The plot positions of bar cells: 0 to 253, the largest residual at 12 and 245.
constexpr double plotSpan = 233.0;
// The largest absolute value lands at 12 on the negative side and at 12 + 233 = 245 on the
// positive side.
constexpr double plotMargin = 12.0;
// The middle of the scaled range, 12 + 233 / 2, so a flat plot has the same centre as a scaled
// one.
constexpr double centreWhenFlat = 128.5;
constexpr std::uint8_t leftEdge = 0;
constexpr std::uint8_t rightEdge = 253;
// Marks of the bar cell: the point, the reference, the edges, the bands, the neighbours.
enum PlotMark : int {
    markPoint = 0,
    markCentre = 3,
    markLeftEdge = 4,
    markRightEdge = 5,
    markMinusBand = 6,
    markPlusBand = 7,
    markPrevious = 8,
    markNext = 9,
};
constexpr std::array<const char *, residColumns> headings = {"obs", "Actual", "Fitted", "Residual",
                                                             "Residual Plot"};

// Clamps before narrowing, as 256 would otherwise wrap to 0. Values outside the sample do not
// enter the scale, so a neighbour's position can fall beyond the edges.
std::uint8_t markOf(int position)
{
    return static_cast<std::uint8_t>(std::clamp(position, 0, 254));
}

} // namespace

ResidTable::ResidTable(std::unique_ptr<sample> used, std::unique_ptr<series> residuals,
                       std::unique_ptr<series> actual, double standardError, workfile *wf)
    : SpreadSheet(residuals.get(), residColumns, (used ? used->nobs() : 0) + 1, wf, false,
                  residColumnWidth),
      sample_(std::move(used)), residuals_(std::move(residuals)), actual_(std::move(actual))
{
    // Leaves observations_ at 0, so getCell returns null for the data rows before it touches the
    // sample.
    if (errorPending() || !sample_ || !residuals_ || !actual_)
        return;
    // The shortest of the three bounds each later read of the series' storage.
    observations_ = std::min({sample_->nobs(), residuals_->length(), actual_->length()});
    barPrototype().resetMarks();
    setEditable(false);
    setDateColumnWidth(0);
    setShowGrid(false);
    setKindCode(6);
    for (int col = 0; col < residColumns; ++col)
        setColumnFormat(col, residFormat);
    for (int col = 1; col <= 3; ++col)
        setColumnWidth(col, valueColumnWidth);
    // Reads column 0's width as it stands here, so this must follow the settings that decide it; a
    // width of 120 would leave 220.
    setColumnWidth(4, plotAndDateWidth - columnWidth(0));
    hideRowsFrom(0);
    setRowFlags(0, 0);
    const double s = isNA(standardError) ? 0.0 : standardError;
    // Starting from the standard error keeps both bands inside the plot even when the residuals
    // are smaller.
    double largest = s;
    int lastIncluded = -1;
    const double *values = residuals_->storage();
    for (int obs = 0; obs < observations_; ++obs) {
        if (!sample_->isIncluded(obs))
            continue;
        if (!isNA(values[obs]))
            largest = std::max(largest, std::fabs(values[obs]));
        setRowFlags(obs + 1, 0);
        lastIncluded = obs;
    }
    setRowFlags(0, rowSingleRule);
    // Set after the loop, because the loop resets the flags of each included row to 0.
    if (lastIncluded >= 0)
        setRowFlags(lastIncluded + 1, rowSingleRule);
    // Every residual 0 and no standard error: a flat scale puts every point on the centre.
    plotScale_ = largest > 0.0 ? plotSpan / (2.0 * largest) : 0.0;
    // With a largest value of 4 the scale is 233 / 8 = 29.125 and the offset 116.5 + 12 = 128.5; a
    // standard error of 2 then puts the bands at 70 and 186 after truncation.
    plotOffset_ = largest > 0.0 ? plotScale_ * largest + plotMargin : centreWhenFlat;
    graphCell &bar = barPrototype();
    bar.setMark(markCentre, markOf(static_cast<int>(plotOffset_)));
    bar.setMark(markLeftEdge, leftEdge);
    bar.setMark(markRightEdge, rightEdge);
    bar.setMark(markMinusBand, markOf(static_cast<int>(plotOffset_ - plotScale_ * s)));
    bar.setMark(markPlusBand, markOf(static_cast<int>(plotOffset_ + plotScale_ * s)));
}

ResidTable::~ResidTable()
{
    // The residual series goes with the table: the sheet must not reach it after.
    forgetObject();
}

int ResidTable::plotPosition(double value) const
{
    return static_cast<int>(value * plotScale_ + plotOffset_);
}

cell *ResidTable::getCell(int col, int row)
{
    if (!checkIndex(col, row, false) || !residuals_ || !actual_)
        return nullptr;
    strRefCell &text = textPrototype();
    text.setFlags(cellCentred);
    if (row == 0) {
        text.setText(headings[static_cast<std::size_t>(col)]);
        return &text;
    }
    const int obs = row - 1;
    if (obs >= observations_)
        return nullptr;
    const double *residual = residuals_->storage();
    switch (col) {
    case 0: {
        const int dayFirst = dateDisplayOptions().dayFirst ? 1 : 0;
        text.setText(sample_->obsToText(obs, 20, 0, dayFirst));
        return &text;
    }
    case 1:
        return matrixElementCell(actual_.get(), obs, 0, 1);
    case 2: {
        const double actual = actual_->storage()[obs];
        valCell &number = numberPrototype();
        number.setFlags(cellCentred);
        number.setWidthAndDecimals(columnFormat(2));
        number.setNumber(isNA(actual) || isNA(residual[obs]) ? naValue : actual - residual[obs], 0);
        return &number;
    }
    case 3:
        return matrixElementCell(residuals_.get(), obs, 0, 3);
    default:
        break;
    }
    if (isNA(residual[obs]))
        return nullptr;
    // The prototype keeps the marks of the row drawn before, so both neighbours are unset before
    // they are filled in.
    graphCell &bar = barPrototype();
    bar.setMark(markPoint, markOf(plotPosition(residual[obs])));
    bar.setMark(markPrevious, barMarkUnset);
    bar.setMark(markNext, barMarkUnset);
    if (obs > 0 && !isNA(residual[obs - 1]))
        bar.setMark(markPrevious, markOf(plotPosition(residual[obs - 1])));
    if (obs + 1 < observations_ && !isNA(residual[obs + 1]))
        bar.setMark(markNext, markOf(plotPosition(residual[obs + 1])));
    return &bar;
}

} // namespace zolvin
