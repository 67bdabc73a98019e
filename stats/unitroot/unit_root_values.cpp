// unit_root_values.cpp: the response-surface table file and its evaluation, and the built-in
// critical-value tables of the unit-root tests.
#include "stats/unitroot/unit_root_values.h"

#include "core/settings/zolvin_ini.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/sha256.h"
#include "numeric/dist/distributions.h"
#include "platform/fs/file.h"
#include "stats/unitroot/unit_root_procedure.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace zolvin {

static_assert(std::endian::native == std::endian::little, "urctab.bin is read as little-endian");

namespace {

// Coefficients per level by I(1) count (rows) and (itt, itv) (columns: t-type
// cases 1-4, then normalized-bias cases 1-4).
constexpr int coefficientCounts[12][8] = {
    {3, 3, 4, 4, 3, 3, 4, 4}, {3, 3, 4, 4, 4, 4, 4, 4}, {3, 3, 3, 4, 4, 4, 4, 4},
    {4, 3, 4, 3, 4, 4, 4, 4}, {3, 4, 4, 4, 4, 4, 4, 4}, {3, 3, 3, 4, 4, 4, 4, 4},
    {4, 4, 4, 4, 4, 4, 4, 4}, {3, 3, 3, 3, 4, 4, 4, 4}, {3, 3, 3, 4, 4, 4, 4, 4},
    {3, 3, 3, 4, 4, 4, 4, 4}, {3, 3, 3, 3, 4, 4, 4, 4}, {3, 3, 3, 3, 4, 4, 4, 4},
};

// Bytes of the header pairs and of one record's four integers.
constexpr std::int64_t headerPairBytes = 16 * unitRootLevelCount;
constexpr std::int64_t recordHeaderBytes = 16;
// Quantiles in each local fit, and the t-ratio that keeps the cubic term.
constexpr int fitPoints = 9;
constexpr double cubicTermRatio = 2.0;

// The file image kept after the first successful read.
struct KeptTableFile {
    std::string path;
    std::vector<unsigned char> bytes;
};

KeptTableFile &keptTableFile()
{
    static KeptTableFile kept;
    return kept;
}

// The table linked into the program, when one is installed.
struct BuiltInTable {
    std::span<const unsigned char> image;
    std::string sha256;   // expected digest, lower-case hex
    bool checked = false; // its length and digest were found right
};

BuiltInTable &builtInTable()
{
    static BuiltInTable table;
    return table;
}

// Error 46 with the path and what was wrong.
int tableFileError(const std::string &path, const std::string &detail)
{
    setErrorWithText(errUnableToOpenFile, vstring(path.c_str()), vstring(detail.c_str()));
    return -1;
}

// The file at path read whole into kept (kept unchanged on failure).
bool readTableFile(const std::string &path, KeptTableFile &kept)
{
    platform::File file;
    if (!file.open(path, platform::FileMode::read)) {
        tableFileError(path, file.failureReason());
        return false;
    }
    const std::int64_t size = file.size();
    if (size != unitRootTableFileBytes) {
        tableFileError(path, "the table file has " + std::to_string(size) + " bytes, expected " +
                                 std::to_string(unitRootTableFileBytes));
        return false;
    }
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    if (file.readAt(0, bytes.data(), bytes.size()) != size) {
        tableFileError(path, "the table file could not be read whole");
        return false;
    }
    kept.path = path;
    kept.bytes = std::move(bytes);
    return true;
}

// The built-in table checked at its first use: its length and its digest.
bool checkBuiltInTable(BuiltInTable &table)
{
    if (table.checked)
        return true;
    const std::string name = builtInUnitRootTableName;
    if (static_cast<std::int64_t>(table.image.size()) != unitRootTableFileBytes) {
        tableFileError(name, "the table has " + std::to_string(table.image.size()) +
                                 " bytes, expected " + std::to_string(unitRootTableFileBytes));
        return false;
    }
    const std::string digest = sha256Hex(table.image);
    if (digest != table.sha256) {
        tableFileError(name, "the table's SHA-256 is " + digest + ", expected " + table.sha256);
        return false;
    }
    table.checked = true;
    return true;
}

// One little-endian value at offset of the image.
template <typename T> T valueAt(std::span<const unsigned char> bytes, std::int64_t offset)
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// A level grid that rises strictly inside (0, 1), with finite normal quantiles.
bool isLevelGrid(const UnitRootTableRecord &record)
{
    double previous = 0.0;
    for (int level = 0; level < unitRootLevelCount; ++level) {
        const double a = record.A[static_cast<std::size_t>(level)];
        if (!(a > previous && a < 1.0) || !std::isfinite(record.B[static_cast<std::size_t>(level)]))
            return false;
        previous = a;
    }
    return true;
}

// Coefficients and weights that can be used: finite coefficients, weights
// positive and finite.
bool hasUsableRows(const UnitRootTableRecord &record, int n)
{
    for (std::size_t level = 0; level < unitRootLevelCount; ++level) {
        if (!(record.D[level] > 0.0) || !std::isfinite(record.D[level]))
            return false;
        for (std::size_t term = 0; term < static_cast<std::size_t>(n); ++term)
            if (!std::isfinite(record.C[4 * level + term]))
                return false;
    }
    return true;
}

// The surface of one level at T (T <= 0: the limit).
double surfaceAt(const UnitRootTableRecord &record, int n, int level, double T)
{
    const double *beta = &record.C[4 * static_cast<std::size_t>(level)];
    if (T <= 0.0)
        return beta[0];
    const double x = 1.0 / T;
    double value = beta[n - 1];
    for (int term = n - 2; term >= 0; --term)
        value = value * x + beta[term];
    return value;
}

// Weighted least squares of y on 1, x, ..., x^(terms-1) over the fit points
// (rows divided by their weight w): the coefficients and the t-ratio of the
// last one. False when the cross-product matrix is not positive definite.
bool fitPolynomial(const double *x, const double *y, const double *w, int terms,
                   std::array<long double, 4> &gamma, long double &lastRatio)
{
    long double xtx[4][4] = {};
    long double xty[4] = {};
    for (int point = 0; point < fitPoints; ++point) {
        long double row[4];
        long double power = 1.0L / w[point];
        for (int term = 0; term < terms; ++term, power *= x[point])
            row[term] = power;
        for (int col = 0; col < terms; ++col) {
            xty[col] += row[col] * (y[point] / w[point]);
            for (int term = 0; term < terms; ++term)
                xtx[col][term] += row[col] * row[term];
        }
    }
    // Cholesky factor L L' of X'X, then the inverse's last diagonal element.
    long double l[4][4] = {};
    for (int col = 0; col < terms; ++col) {
        long double diagonal = xtx[col][col];
        for (int k = 0; k < col; ++k)
            diagonal -= l[col][k] * l[col][k];
        if (!(diagonal > 1e-13L * xtx[col][col]))
            return false;
        l[col][col] = std::sqrt(diagonal);
        for (int row = col + 1; row < terms; ++row) {
            long double sum = xtx[row][col];
            for (int k = 0; k < col; ++k)
                sum -= l[row][k] * l[col][k];
            l[row][col] = sum / l[col][col];
        }
    }
    long double z[4];
    for (int row = 0; row < terms; ++row) {
        long double sum = xty[row];
        for (int k = 0; k < row; ++k)
            sum -= l[row][k] * z[k];
        z[row] = sum / l[row][row];
    }
    for (int row = terms - 1; row >= 0; --row) {
        long double sum = z[row];
        for (int k = row + 1; k < terms; ++k)
            sum -= l[k][row] * gamma[static_cast<std::size_t>(k)];
        gamma[static_cast<std::size_t>(row)] = sum / l[row][row];
    }
    long double ssr = 0.0L;
    for (int point = 0; point < fitPoints; ++point) {
        long double fitted = 0.0L;
        for (int term = terms - 1; term >= 0; --term)
            fitted = fitted * x[point] + gamma[static_cast<std::size_t>(term)];
        const long double residual = (y[point] - fitted) / w[point];
        ssr += residual * residual;
    }
    // (X'X)^-1 at the last term: 1 / L(last, last)^2.
    const long double s2 = ssr / (fitPoints - terms);
    lastRatio = gamma[static_cast<std::size_t>(terms - 1)] /
                std::sqrt(s2 / (l[terms - 1][terms - 1] * l[terms - 1][terms - 1]));
    return true;
}

// The local fit of y on x around x0 (x rising with the index): the nine points
// nearest, x measured from x0 or, beyond the outermost point, from that point
// with the fit continued as a straight line. NA when the fit fails.
double localFit(const std::array<double, unitRootLevelCount> &x,
                const std::array<double, unitRootLevelCount> &y,
                const std::array<double, unitRootLevelCount> &w, double x0)
{
    int nearest = 0;
    for (int level = 1; level < unitRootLevelCount; ++level)
        if (std::fabs(x[static_cast<std::size_t>(level)] - x0) <
            std::fabs(x[static_cast<std::size_t>(nearest)] - x0))
            nearest = level;
    const int first = std::clamp(nearest - fitPoints / 2, 0, unitRootLevelCount - fitPoints);
    double centre = x0;
    if (x0 < x.front())
        centre = x.front();
    else if (x0 > x.back())
        centre = x.back();
    double xs[fitPoints], ys[fitPoints], ws[fitPoints];
    for (int point = 0; point < fitPoints; ++point) {
        const auto level = static_cast<std::size_t>(first + point);
        xs[point] = x[level] - centre;
        ys[point] = y[level];
        ws[point] = w[level];
    }
    std::array<long double, 4> gamma{};
    long double ratio = 0.0L;
    if (!fitPolynomial(xs, ys, ws, 4, gamma, ratio))
        return naValue;
    // The cubic term stays only when it is clearly there.
    if (!(std::fabs(ratio) >= cubicTermRatio) && !fitPolynomial(xs, ys, ws, 3, gamma, ratio))
        return naValue;
    // Beyond the end the line keeps the fit's slope there, never a falling one.
    const long double slope = gamma[1] > 0.0L ? gamma[1] : 0.0L;
    return static_cast<double>(gamma[0] + slope * (x0 - centre));
}

} // namespace

double unitRootTableLevel(int index)
{
    static constexpr double lowEnd[3] = {0.0001, 0.0002, 0.0005};
    if (index < 3)
        return lowEnd[index];
    if (index < 13)
        return (index - 2) / 1000.0;
    if (index < 208)
        return (15 + 5 * (index - 13)) / 1000.0;
    if (index < 218)
        return (990 + (index - 208)) / 1000.0;
    return 1.0 - lowEnd[220 - index];
}

int unitRootTableIndex(int niv, int itt, int itv)
{
    return (niv - 1) * 8 + (itt - 1) * 4 + (itv - 1);
}

int unitRootCoefficientCount(int idx)
{
    return coefficientCounts[idx / 8][idx % 8];
}

int unitRootCumulativeUnits(int idx)
{
    int units = 0;
    for (int before = 0; before < idx; ++before)
        units += unitRootCoefficientCount(before) + 1;
    return units;
}

std::int64_t unitRootRecordOffset(int idx)
{
    return headerPairBytes + recordHeaderBytes * idx +
           unitRootTableUnitBytes * unitRootCumulativeUnits(idx);
}

int loadUnitRootTables(int niv, int itt, int itv, UnitRootTableRecord &record)
{
    // 1. The combination.
    if (niv < 1 || niv > 12 || itt < 1 || itt > 2 || itv < 1 || itv > 4) {
        setErrorWithText(errInternal, vstring("input error!"), vstring());
        return -1;
    }
    // 2. The built-in table, checked once, else the file image, read once per path.
    std::string path;
    std::span<const unsigned char> bytes;
    BuiltInTable &builtIn = builtInTable();
    if (!builtIn.image.empty()) {
        if (!checkBuiltInTable(builtIn))
            return -1;
        path = builtInUnitRootTableName;
        bytes = builtIn.image;
    } else {
        path = zolvinIni().programFolder.toStdString();
        if (!path.empty() && path.back() != '/')
            path += '/';
        path += unitRootTableFileName;
        KeptTableFile &kept = keptTableFile();
        if ((kept.path != path || kept.bytes.empty()) && !readTableFile(path, kept))
            return -1;
        bytes = kept.bytes;
    }
    // 3. The header pairs, then the record of idx; the table's length was
    // checked, so every offset below lies inside it.
    for (std::size_t level = 0; level < unitRootLevelCount; ++level) {
        record.A[level] = valueAt<double>(bytes, static_cast<std::int64_t>(16 * level));
        record.B[level] = valueAt<double>(bytes, static_cast<std::int64_t>(16 * level + 8));
    }
    const int idx = unitRootTableIndex(niv, itt, itv);
    std::int64_t offset = unitRootRecordOffset(idx);
    record.H1 = valueAt<std::int32_t>(bytes, offset);
    record.H2 = valueAt<std::int32_t>(bytes, offset + 4);
    record.H3 = valueAt<std::int32_t>(bytes, offset + 8);
    record.H4 = valueAt<std::int32_t>(bytes, offset + 12);
    offset += recordHeaderBytes;
    const int n = unitRootCoefficientCount(idx);
    if (record.H1 != niv || record.H2 != itt || record.H3 != n - 1 || record.H4 < 1 ||
        record.H4 > 100000)
        return tableFileError(
            path, "record " + std::to_string(idx) + " has the header " + std::to_string(record.H1) +
                      " " + std::to_string(record.H2) + " " + std::to_string(record.H3) + " " +
                      std::to_string(record.H4) + ", which does not fit its place");
    for (std::size_t level = 0; level < unitRootLevelCount; ++level) {
        for (std::size_t term = 0; term < static_cast<std::size_t>(n); ++term, offset += 8)
            record.C[4 * level + term] = valueAt<double>(bytes, offset);
        record.D[level] = valueAt<double>(bytes, offset);
        offset += 8;
    }
    if (!isLevelGrid(record) || !hasUsableRows(record, n))
        return tableFileError(path, "record " + std::to_string(idx) +
                                        " holds levels, coefficients or weights out of range");
    return 0;
}

void installBuiltInUnitRootTable(std::span<const unsigned char> image, std::string_view sha256)
{
    builtInTable() = BuiltInTable{image, std::string(sha256), false};
}

void forgetUnitRootTables()
{
    keptTableFile() = KeptTableFile{};
    builtInTable().checked = false;
}

double URCVAL3(int mode, double T, double value, const UnitRootTableRecord &record)
{
    if ((mode != 1 && mode != 2) || !std::isfinite(value) || !std::isfinite(T))
        return naValue;
    if (mode == 1 && !(value > 0.0 && value < 1.0))
        return naValue;
    const int n = record.H3 == 2 ? 3 : 4;
    // Below the smallest supported size the surfaces are read at that size.
    const double size = T > 0.0 && T < record.H4 ? static_cast<double>(record.H4) : T;
    std::array<double, unitRootLevelCount> quantiles{};
    for (int level = 0; level < unitRootLevelCount; ++level)
        quantiles[static_cast<std::size_t>(level)] = surfaceAt(record, n, level, size);
    if (mode == 1)
        return localFit(record.B, quantiles, record.D, normalQuantile(value));
    const double probit = localFit(quantiles, record.B, record.D, value);
    return std::isfinite(probit) ? normalCdf(probit) : naValue;
}

double unitRootValue(double value, double T, int integratedCount, int exogenous, bool tStatistic,
                     bool probability, int *warning)
{
    if (errorPending())
        return naValue;
    UnitRootTableRecord record;
    if (loadUnitRootTables(integratedCount, tStatistic ? 1 : 2, exogenous + 1, record) != 0)
        return naValue;
    if (warning && T > 0.0 && T < record.H4)
        *warning = record.H4;
    return URCVAL3(probability ? 2 : 1, T, value, record);
}

void interpolateCriticalValues(UnitRootTest &test, const CriticalValueRows &table,
                               std::array<double, 3> &out)
{
    const double T = test.observations;
    std::size_t lower = 0;
    double w = 0.0;
    if (T <= 50.0) {
        test.tableSizeWarning = 50;
    } else if (T <= 100.0) {
        w = (T - 50.0) * 0.02;
    } else if (T <= 200.0) {
        lower = 1;
        w = (T - 100.0) * 0.01;
    } else {
        lower = 2;
        w = T >= 400.0 ? 1.0 : (T - 200.0) * 0.005;
    }
    const std::size_t upper = lower + 1;
    for (std::size_t level = 0; level < 3; ++level)
        out[level] = (1.0 - w) * table[lower][level] + w * table[upper][level];
}

void kpssCriticalValues(int exogenous, std::array<double, 3> &out)
{
    if (exogenous == 1)
        out = {0.739, 0.463, 0.347};
    else if (exogenous == 2)
        out = {0.216, 0.146, 0.119};
    else
        out.fill(naValue);
}

void ngPerronCriticalValues(int exogenous, std::array<double, 3> &mpt, std::array<double, 3> &mza,
                            std::array<double, 3> &msb, std::array<double, 3> &mzt)
{
    if (exogenous == 1) {
        mza = {-13.8, -8.1, -5.7};
        mzt = {-2.58, -1.98, -1.62};
        msb = {0.174, 0.233, 0.275};
        mpt = {1.78, 3.17, 4.45};
    } else if (exogenous == 2) {
        mza = {-23.8, -17.3, -14.2};
        mzt = {-3.42, -2.91, -2.62};
        msb = {0.143, 0.168, 0.185};
        mpt = {4.03, 5.48, 6.67};
    } else {
        mza.fill(naValue);
        mzt.fill(naValue);
        msb.fill(naValue);
        mpt.fill(naValue);
    }
}

void UnitRootTest::dfglsCriticalValues(int exogenousTerms, std::array<double, 3> &out)
{
    static constexpr CriticalValueRows trendRows = {{
        {-3.77, -3.19, -2.89},
        {-3.58, -3.03, -2.74},
        {-3.46, -2.93, -2.64},
        {-3.48, -2.89, -2.57},
    }};
    static constexpr double levels[3] = {0.01, 0.05, 0.10};
    if (exogenousTerms == 1) {
        for (std::size_t level = 0; level < 3; ++level)
            out[level] = unitRootValue(levels[level], observations, integratedCount, 0, true, false,
                                       &tableSizeWarning);
        return;
    }
    if (exogenousTerms == 2) {
        interpolateCriticalValues(*this, trendRows, out);
        return;
    }
    out.fill(naValue);
}

void UnitRootTest::ersCriticalValues(int exogenousTerms, std::array<double, 3> &out)
{
    static constexpr CriticalValueRows constantRows = {{
        {1.87, 2.97, 3.91},
        {1.95, 3.11, 4.17},
        {1.91, 3.17, 4.33},
        {1.99, 3.26, 4.48},
    }};
    static constexpr CriticalValueRows trendRows = {{
        {4.22, 5.72, 6.77},
        {4.26, 5.64, 6.79},
        {4.05, 5.66, 6.86},
        {3.96, 5.62, 6.89},
    }};
    if (exogenousTerms == 1)
        interpolateCriticalValues(*this, constantRows, out);
    else if (exogenousTerms == 2)
        interpolateCriticalValues(*this, trendRows, out);
    else
        out.fill(naValue);
}

} // namespace zolvin
