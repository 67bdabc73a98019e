// pool_layout.h: where the cells of a pool lie in a foreign file: the write order, the read
// mapping and the header cells, over a small interface a pool's panel list implements.
#pragma once

#include "foreign/transfer/transfer_info.h"

#include <cstdint>

namespace zolvin {

// The shape of a pool's transfer. Rows of the file are (cross section,
// observation) pairs: grouped by cross section, all observations of one
// cross section together; by period, all cross sections of one observation
// together. Series are the columns (rows when not by observation); with
// identifier columns two more come first: by period the date then the
// identifier, by cross section the identifier then the date.
struct PoolLayout {
    std::int64_t seriesCount = 0;    // pool series words, >= 0
    std::int64_t crossSections = 0;  // identifiers of the pool, >= 0
    std::int64_t observations = 0;   // included observations of the transfer sample, >= 0
    bool byObservation = true;       // file rows are (cross section, observation) pairs
    bool namesLine = false;          // a write's names line
    bool identifierColumns = false;  // a write's identifier and date columns
    bool groupByCrossSection = true; // each cross section's observations together
};

// The layout of a transfer of that many series, cross sections and included observations.
PoolLayout poolLayoutOf(const FileInfo &info, std::int64_t seriesCount, std::int64_t crossSections,
                        std::int64_t observations);

// One cell of a pool: the observation's position among the included ones
// (-1 the names line, or no observation), the series (-2 and -1 the
// identifier columns) and the cross section.
struct PoolCell {
    std::int64_t position = 0;
    std::int64_t series = 0;
    std::int64_t crossSection = 0;
};

// What a cell of a write holds.
enum class PoolCellKind {
    none,       // nothing is written there
    name,       // the names line: a series word, "ID" or "OBS"
    identifier, // the cross section's identifier
    date,       // the observation's date
    value,      // a value of a series
};

// The cells a write visits: (series + 2 with identifier columns) x
// (observations x cross sections + 1 with a names line).
std::int64_t poolWriteCellCount(const PoolLayout &layout);
// The k-th cell of a write, row by row of the file.
PoolCell poolCellForIndex(const PoolLayout &layout, std::int64_t k);
// What the write puts at the cell.
PoolCellKind poolCellKind(const PoolLayout &layout, const PoolCell &cell);
// The file row of an observation's cell (the names line: -1).
std::int64_t poolFileRow(const PoolLayout &layout, const PoolCell &cell);
// The cell a read finds at the data row and column (relative to the first
// data cell): a negative row or column gives position -1; a position past
// the included observations gives -1 too, which is no data cell.
PoolCell poolReadCell(const PoolLayout &layout, std::int64_t row, std::int64_t column);
// Whether a read cell holds a value: the cross section, series and position in range.
bool poolIsDataCell(const PoolLayout &layout, const PoolCell &cell);

// What a pool's panel list offers the writer.
class PoolTransferTarget {
public:
    virtual ~PoolTransferTarget() = default;
    // The series word as typed (with '?').
    virtual vstring seriesWord(std::int64_t series) const = 0;
    // The cross section's identifier.
    virtual vstring identifier(std::int64_t crossSection) const = 0;
    // The value of the series for the cross section at the included position.
    virtual double value(std::int64_t crossSection, std::int64_t series,
                         std::int64_t position) const = 0;
    // The sample observation at the included position (for its date).
    virtual std::int64_t observationAt(std::int64_t position) const = 0;
};

// Writes the k-th cell of the layout through the file: names ("ID" and
// "OBS" by the grouping), identifiers, dates and values; nothing where the
// cell holds nothing. The cell handed to the file has the file row as its
// observation (-1 the names line) and the column as its member.
void writePoolCell(const PoolTransferTarget &pool, const PoolLayout &layout, std::int64_t k,
                   TransferFile &file);

} // namespace zolvin
