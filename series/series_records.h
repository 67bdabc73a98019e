// series_records.h: the records of series in workfile files and their registration with the
// object factory.
#pragma once

namespace zolvin {

// Registers the series' record writer (type code 44: a matrix record of type
// 11, or 10 while single precision is written, `seriesStorageCode`) and the
// constructors of record types 10 and 11: a column of the stored length, its
// values widened from singles for type 10, 1e-37 read as NA. A record that is
// not one column is refused with error 47. Called by `installSeriesServices`.
void installSeriesRecords();

} // namespace zolvin
