// unit_root_values.h: critical values and p-values of the unit-root tests: the response-surface
// tables of the Dickey-Fuller type statistics read from urctab.bin, their evaluation
// (`URCVAL3`), and the small built-in tables of the ERS, DF-GLS, Ng-Perron and KPSS tests.
#pragma once

#include "core/text/vstring.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace zolvin {

class UnitRootTest;

// The response-surface table file: 221 levels, 96 combinations of (I(1)
// series 1..12, t-type or normalized bias, deterministic case 1..4).
inline constexpr int unitRootLevelCount = 221;
inline constexpr int unitRootCombinationCount = 96;
inline constexpr const char *unitRootTableFileName = "urctab.bin";
// Bytes of one unit of a record's rows (221 doubles) and of the whole file.
inline constexpr std::int64_t unitRootTableUnitBytes = unitRootLevelCount * 8;
inline constexpr std::int64_t unitRootTableFileBytes = 795368;

// One combination's table as the file holds it, in memory.
struct UnitRootTableRecord {
    std::array<double, unitRootLevelCount> A{};     // levels, increasing in (0, 1)
    std::array<double, unitRootLevelCount> B{};     // normal quantiles of the levels
    std::array<double, 4 * unitRootLevelCount> C{}; // surface coefficients, 4 per level
    std::array<double, unitRootLevelCount> D{};     // standard error of each level's fit, > 0
    std::int32_t H1 = 0;                            // I(1) series
    std::int32_t H2 = 0;                            // 1 t-type, 2 normalized bias
    std::int32_t H3 = 0;                            // coefficients per level - 1: 2 or 3
    std::int32_t H4 = 0;                            // smallest sample size the surfaces support
};

// The level of index 0 .. 220: 0.0001, 0.0002, 0.0005, 0.001 .. 0.010 by 0.001,
// 0.015 .. 0.985 by 0.005, 0.990 .. 0.999 by 0.001, 0.9995, 0.9998, 0.9999.
double unitRootTableLevel(int index);
// The record index of a combination: (niv - 1) 8 + (itt - 1) 4 + (itv - 1).
int unitRootTableIndex(int niv, int itt, int itv);
// Coefficients per level of the record of that index: 3 or 4 (fixed layout).
int unitRootCoefficientCount(int idx);
// Units of 221 doubles in all records before idx (0 .. 96): 0, 4, 8, 13, ..., 447.
int unitRootCumulativeUnits(int idx);
// Byte offset of the record of idx in the file.
std::int64_t unitRootRecordOffset(int idx);

// Makes image (the bytes of urctab.bin linked into the program, which must
// outlive every load) the table the tests read, in place of the file in the
// program folder; sha256 is its expected digest in hex, checked once, at the
// first load. An empty image goes back to the file.
void installBuiltInUnitRootTable(std::span<const unsigned char> image, std::string_view sha256);
// Subject of the errors about the built-in table.
inline constexpr const char *builtInUnitRootTableName = "the program's built-in urctab.bin";

// Reads the record of (niv, itt, itv) from the built-in table when one is
// installed, else from urctab.bin in the settings' program folder (read whole
// on the first call and kept while its path stays the same). 0, or -1 with:
// error 500 "input error!" for a combination outside 1..12, 1..2, 1..4; error
// 46 with the path (or builtInUnitRootTableName) as subject when the file
// cannot be opened, the table is not 795,368 bytes long, cannot be read
// whole, has another SHA-256 than the one installed with it, or holds a
// record whose header does not fit its place (I(1) count, statistic type,
// coefficient count, smallest size) or whose weights are not positive numbers.
int loadUnitRootTables(int niv, int itt, int itv, UnitRootTableRecord &record);
// Drops the kept file image and the built-in table's check; the next load
// reads the file again, or checks the built-in table again.
void forgetUnitRootTables();

// The response-surface value of a record (MacKinnon 1996): mode 2 gives the
// p-value of the statistic `value`, mode 1 the critical value at the level
// `value` (in (0, 1)). The 221 quantiles are the surfaces at T (T <= 0: the
// limits; 0 < T < H4: evaluated at H4); the nearest nine quantiles give a
// cubic fit, by weighted least squares with the weights 1/D, of the normal
// quantile of the level on the quantile (mode 2) or the reverse (mode 1); the
// cubic term goes when its t-ratio is below 2 in magnitude. Beyond the
// outermost quantiles the fit goes on as a straight line from the end. NA
// for another mode, an NA value or T, a level outside (0, 1) or a singular
// fit; no error is set.
double URCVAL3(int mode, double T, double value, const UnitRootTableRecord &record);

// The p-value (probability true) of a statistic or the critical value at the
// level `value` (0.01, 0.05, 0.10) for sample size T, integratedCount I(1)
// series and the deterministic terms of `exogenous` (0 none, 1 constant, 2
// and trend, 3 and squared trend), t-type or normalized bias. When warning
// is given and 0 < T < H4 it receives H4. NA while an error is pending or
// when the tables cannot be read (the error is then set).
double unitRootValue(double value, double T, int integratedCount, int exogenous, bool tStatistic,
                     bool probability, int *warning);

// Critical values of the built-in tables, 1%, 5% and 10%. Rows by sample
// size 50, 100, 200 and beyond: `interpolateCriticalValues` weighs the rows
// by test.observations (at most 50: the first row, with tableSizeWarning 50;
// from 400 on: the last).
using CriticalValueRows = std::array<std::array<double, 3>, 4>;
void interpolateCriticalValues(UnitRootTest &test, const CriticalValueRows &table,
                               std::array<double, 3> &out);
// KPSS and Ng-Perron asymptotic values: NA triples for exogenous other than 1
// and 2.
void kpssCriticalValues(int exogenous, std::array<double, 3> &out);
void ngPerronCriticalValues(int exogenous, std::array<double, 3> &mpt, std::array<double, 3> &mza,
                            std::array<double, 3> &msb, std::array<double, 3> &mzt);

} // namespace zolvin
