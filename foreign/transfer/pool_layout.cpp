// pool_layout.cpp: the cells of a pool in a foreign file.
#include "foreign/transfer/pool_layout.h"

#include <algorithm>

namespace zolvin {

namespace {

// The columns a file row has: the series and, with identifier columns, two more.
std::int64_t cellsPerRow(const PoolLayout &layout)
{
    return layout.seriesCount + (layout.identifierColumns ? 2 : 0);
}

// The position and cross section of the data row r (0-based) by the grouping.
void splitDataRow(const PoolLayout &layout, std::int64_t r, PoolCell &cell)
{
    if (layout.groupByCrossSection) {
        cell.crossSection = r / layout.observations;
        cell.position = r % layout.observations;
        return;
    }
    cell.crossSection = r % layout.crossSections;
    cell.position = r / layout.crossSections;
}

} // namespace

// Negative counts become 0, so the code that divides by them has only zero left to guard against.
// The names line and identifier columns are set for a write alone, so in a read layout the data
// rows and the series both start at 0.
PoolLayout poolLayoutOf(const FileInfo &info, std::int64_t seriesCount, std::int64_t crossSections,
                        std::int64_t observations)
{
    PoolLayout layout;
    layout.seriesCount = std::max<std::int64_t>(seriesCount, 0);
    layout.crossSections = std::max<std::int64_t>(crossSections, 0);
    layout.observations = std::max<std::int64_t>(observations, 0);
    layout.byObservation = info.byObservation;
    layout.namesLine = info.isWrite && info.namesOffset != 0;
    layout.identifierColumns = info.isWrite && info.writeIdentifiers;
    layout.groupByCrossSection = info.groupByCrossSection;
    return layout;
}

std::int64_t poolWriteCellCount(const PoolLayout &layout)
{
    // The names line adds one cell per column. With 2 series, identifier columns, 3 observations,
    // 2 cross sections and a names line this gives 4 * (6 + 1) = 28, so k from 0 to 27 covers the
    // file.
    return cellsPerRow(layout) *
           (layout.observations * layout.crossSections + (layout.namesLine ? 1 : 0));
}

PoolCell poolCellForIndex(const PoolLayout &layout, std::int64_t k)
{
    PoolCell cell;
    // Identifier columns take the series numbers -2 and -1, so that 0 stays the first real series.
    const std::int64_t lowered = layout.identifierColumns ? 2 : 0;
    // Both counts are divisors further down, so an empty pool has to leave before any division.
    if (layout.observations <= 0 || layout.crossSections <= 0) {
        cell.position = -1;
        return cell;
    }
    if (layout.byObservation) {
        const std::int64_t perRow = std::max<std::int64_t>(cellsPerRow(layout), 1);
        if (layout.namesLine) {
            // Taking off the names row leaves k negative for exactly its own cells. With 2 series
            // and identifier columns perRow is 4, so k = 1 becomes -3 and the series -1, the
            // second identifier column.
            k -= perRow;
            if (k < 0) {
                cell.position = -1;
                cell.series = k + layout.seriesCount;
                return cell;
            }
        }
        cell.series = k % perRow - lowered;
        splitDataRow(layout, k / perRow, cell);
        return cell;
    }
    // By series, one file row holds a whole series, so the names line adds a cell to each row
    // instead of a row of its own.
    const std::int64_t perSeries =
        layout.crossSections * layout.observations + (layout.namesLine ? 1 : 0);
    cell.series = k / perSeries - lowered;
    std::int64_t r = k % perSeries;
    if (layout.namesLine) {
        if (r == 0) {
            cell.position = -1;
            return cell;
        }
        --r; // the names cell of each series row comes first
    }
    if (layout.groupByCrossSection) {
        cell.crossSection = (r / layout.observations) % layout.crossSections;
        cell.position = r % layout.observations;
    } else {
        cell.position = (r / layout.crossSections) % layout.observations;
        cell.crossSection = r % layout.crossSections;
    }
    return cell;
}

PoolCellKind poolCellKind(const PoolLayout &layout, const PoolCell &cell)
{
    const std::int64_t firstSeries = layout.identifierColumns ? -2 : 0;
    if (cell.series < firstSeries || cell.series >= layout.seriesCount)
        return PoolCellKind::none;
    // Tested before the cross section, because poolCellForIndex returns name cells without setting
    // one.
    if (cell.position < 0)
        return layout.namesLine ? PoolCellKind::name : PoolCellKind::none;
    if (cell.position >= layout.observations || cell.crossSection < 0 ||
        cell.crossSection >= layout.crossSections)
        return PoolCellKind::none;
    if (cell.series >= 0)
        return PoolCellKind::value;
    const bool identifierFirst = layout.groupByCrossSection;
    // Grouped by cross section, -2 is the identifier and -1 the date; otherwise the two swap, so
    // the column that changes more slowly down the rows comes first.
    return (cell.series == -2) == identifierFirst ? PoolCellKind::identifier : PoolCellKind::date;
}

std::int64_t poolFileRow(const PoolLayout &layout, const PoolCell &cell)
{
    if (cell.position < 0)
        return -1;
    // Reverses splitDataRow: with 3 observations, grouped by cross section, data row 4 is cross
    // section 1, position 1, and 3 * 1 + 1 gives 4 again.
    return layout.groupByCrossSection ? layout.observations * cell.crossSection + cell.position
                                      : cell.position * layout.crossSections + cell.crossSection;
}

PoolCell poolReadCell(const PoolLayout &layout, std::int64_t row, std::int64_t column)
{
    PoolCell cell;
    if (row < 0 || column < 0 || layout.observations <= 0 || layout.crossSections <= 0) {
        cell.position = -1;
        return cell;
    }
    const std::int64_t dataRow = layout.byObservation ? row : column;
    cell.series = layout.byObservation ? column : row;
    splitDataRow(layout, dataRow, cell);
    // A row past the data overflows the cross section when grouped by it, otherwise the position;
    // both end as position -1. A series that is too high passes through here and is caught by
    // poolIsDataCell.
    if (cell.position >= layout.observations || cell.crossSection >= layout.crossSections)
        cell.position = -1;
    return cell;
}

bool poolIsDataCell(const PoolLayout &layout, const PoolCell &cell)
{
    return cell.crossSection >= 0 && cell.crossSection < layout.crossSections && cell.series >= 0 &&
           cell.series < layout.seriesCount && cell.position >= 0 &&
           cell.position < layout.observations;
}

void writePoolCell(const PoolTransferTarget &pool, const PoolLayout &layout, std::int64_t k,
                   TransferFile &file)
{
    const PoolCell cell = poolCellForIndex(layout, k);
    const TransferCell at{poolFileRow(layout, cell), cell.series, cell.crossSection};
    switch (poolCellKind(layout, cell)) {
    case PoolCellKind::none:
        return;
    case PoolCellKind::name:
        // Negative series are the identifier columns, which have no series word. Their heading
        // uses the same order test as poolCellKind, so it matches the cells below it.
        if (cell.series >= 0)
            file.writeLabel(pool.seriesWord(cell.series), at);
        else
            file.writeLabel(
                vstring((cell.series == -2) == layout.groupByCrossSection ? "ID" : "OBS"), at);
        return;
    case PoolCellKind::identifier:
        file.writeLabel(pool.identifier(cell.crossSection), at);
        return;
    case PoolCellKind::date:
        file.writeDate(pool.observationAt(cell.position), at);
        return;
    case PoolCellKind::value:
        file.writeNumber(pool.value(cell.crossSection, cell.series, cell.position), at);
        return;
    }
}

} // namespace zolvin
