// Tests of the unit-root critical values and p-values: the table file's layout and its checks,
// the response-surface evaluation on tables of known distributions, and the built-in tables.
#include "stats/unitroot/unit_root_values.h"

#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/sha256.h"
#include "numeric/dist/distributions.h"
#include "platform/testing/scratch_folder.h"
#include "series/series.h"
#include "stats/unitroot/unit_root_procedure.h"
#include "stats/unitroot/unit_root_test_fixture_internal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using unit_root_testing::normalRuleCoefficient;
using unit_root_testing::normalShift;
using unit_root_testing::writeTableFile;

// Points the program folder at a scratch folder for each test, so that the loader looks for its
// table file where the test has written one, or finds none. The settings object, the cached
// tables, the built-in table and the error state are shared by the whole process, so SetUp and
// TearDown must leave them as the next test expects.
class UnitRootValuesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved before the assertion below can end SetUp: TearDown still runs after a fatal
        // failure here and would otherwise put an empty folder into the shared settings.
        savedFolder = zolvinIni().programFolder;
        // A new empty folder per test, removed when the test ends.
        folder = scratch.path();
        ASSERT_FALSE(folder.empty());
        zolvinIni().programFolder = vstring(folder.c_str());
        path = folder + "/urctab.bin";
        // Tables cached by an earlier test would answer in place of this test's file.
        forgetUnitRootTables();
    }
    void TearDown() override
    {
        // Undoes what a test may have changed, including a built-in table, which would otherwise
        // take the place of the files that later tests write.
        zolvinIni().programFolder = savedFolder;
        installBuiltInUnitRootTable({}, {});
        forgetUnitRootTables();
        clearError();
    }
    // Writes a table whose distributions are shifted normals, so that the expected probabilities
    // and quantiles have closed forms.
    void writeNormalFile() { writeTableFile(path, normalRuleCoefficient); }

    vstring savedFolder;
    platform::ScratchFolder scratch;
    std::string folder;
    // The loader is given only the folder and adds this file name itself, so the name here must
    // match the one it opens.
    std::string path;
};

// Checks the offset arithmetic without a file. A record takes a 16-byte header and 1768 bytes per
// unit, which is 221 levels of one 8-byte number, and the records follow 3536 bytes of level
// pairs.
TEST(UnitRootTableLayout, RecordsAndOffsetsFollowTheCoefficientTable)
{
    // Units of the first records: n = 3, 3, 4, 4 give 4, 4, 5, 5.
    const int firstUnits[] = {0, 4, 8, 13, 18};
    for (int idx = 0; idx < 5; ++idx)
        EXPECT_EQ(unitRootCumulativeUnits(idx), firstUnits[idx]) << idx;
    // The last record, 95, takes five units, 442 to 447. The offset of record 96, one past the
    // end, must therefore equal the size of the whole file.
    EXPECT_EQ(unitRootCumulativeUnits(95), 442);
    EXPECT_EQ(unitRootCumulativeUnits(96), 447);
    EXPECT_EQ(unitRootRecordOffset(96), unitRootTableFileBytes);
    EXPECT_EQ(unitRootRecordOffset(1), 3536 + 16 + 4 * 1768);
    // Three I(1) series with constant and trend: t-type 18, normalized bias 22.
    EXPECT_EQ(unitRootTableIndex(3, 1, 3), 18);
    // The index runs fastest over the deterministic terms, then the statistic, then the number of
    // series: 8 * (3 - 1) + 4 * (2 - 1) + (3 - 1) = 22.
    EXPECT_EQ(unitRootTableIndex(3, 2, 3), 22);
    EXPECT_EQ(unitRootCoefficientCount(unitRootTableIndex(4, 1, 2)), 3);
    EXPECT_EQ(unitRootCoefficientCount(unitRootTableIndex(4, 1, 3)), 4);
}

TEST(UnitRootTableLayout, LevelGrid)
{
    const struct {
        int index;
        double level;
    } cases[] = {{0, 0.0001},  {2, 0.0005},  {3, 0.001},   {12, 0.010},   {13, 0.015},  {110, 0.5},
                 {207, 0.985}, {208, 0.990}, {217, 0.999}, {218, 0.9995}, {220, 0.9999}};
    for (const auto &c : cases)
        EXPECT_NEAR(unitRootTableLevel(c.index), c.level, 1e-15) << c.index;
    // Symmetric about one half.
    for (int index = 0; index < unitRootLevelCount; ++index)
        EXPECT_NEAR(unitRootTableLevel(index) + unitRootTableLevel(220 - index), 1.0, 1e-15);
}

// The test file puts the record's own index into its contents, so a read from a wrong offset shows
// up as a wrong number and not just as an odd one.
TEST_F(UnitRootValuesTest, ReadsEachRecordAtItsOffset)
{
    writeNormalFile();
    UnitRootTableRecord record;
    const struct {
        int niv, itt, itv;
    } cases[] = {{1, 1, 1}, {1, 2, 4}, {3, 1, 3}, {3, 2, 3}, {7, 2, 2}, {12, 2, 4}};
    for (const auto &c : cases) {
        const int idx = unitRootTableIndex(c.niv, c.itt, c.itv);
        ASSERT_EQ(loadUnitRootTables(c.niv, c.itt, c.itv, record), 0) << idx;
        EXPECT_EQ(record.H1, c.niv);
        EXPECT_EQ(record.H2, c.itt);
        // H3 is one less than the number of coefficients, because the constant term is not
        // counted.
        EXPECT_EQ(record.H3, unitRootCoefficientCount(idx) - 1);
        // The smallest sample size differs between neighbouring records, 20 to 24 in turn, so a
        // header taken from the record next door fails here.
        EXPECT_EQ(record.H4, 20 + idx % 5);
        EXPECT_DOUBLE_EQ(record.A[110], 0.5);
        // C holds four coefficients per level. At level index 110 the level is 0.5, whose normal
        // quantile is 0, which leaves just the record's shift: 0.18 for record 18.
        EXPECT_DOUBLE_EQ(record.C[4 * 110], idx / 100.0) << idx;
        EXPECT_DOUBLE_EQ(record.C[4 * 220 + 2], -8.0);
        EXPECT_DOUBLE_EQ(record.D[220], 0.001);
    }
}

TEST_F(UnitRootValuesTest, NormalSurfacesGiveNormalProbabilitiesAndQuantiles)
{
    writeNormalFile();
    // Record idx at T is N(shift, 1): p(x) = Phi(x - shift), cv(a) =
    // Phi^-1(a) + shift. T = 0 reads the limits; T below H4 reads H4.
    const struct {
        int niv, itt, exogenous;
        double T, surfaceT;
    } cases[] = {{1, 1, 1, 100, 100}, {1, 2, 0, 0, 0},    {3, 1, 2, 200, 200},
                 {3, 2, 3, 50, 50},   {12, 2, 3, 10, 20}, {5, 1, 1, 25, 25}};
    // The exogenous argument counts from 0 and the table's third key from 1, hence the + 1. The
    // case with T = 10 reads record 95, whose smallest size is 20 + 95 % 5 = 20, so it must give
    // the values of T = 20.
    for (const auto &c : cases) {
        const int idx = unitRootTableIndex(c.niv, c.itt, c.exogenous + 1);
        const double shift = normalShift(idx, c.surfaceT);
        int warning = 0;
        for (double x : {-3.5, -2.0, -0.3, 0.0, 1.7, 3.1}) {
            const double p =
                unitRootValue(x + shift, c.T, c.niv, c.exogenous, c.itt == 1, true, &warning);
            // The tolerance is 1e-7 for probabilities up to 0.01 and grows in proportion above
            // that, to about 1e-5 near 1.
            EXPECT_NEAR(p, normalCdf(x), 1e-7 * std::max(1.0, normalCdf(x) * 100)) << idx << x;
        }
        for (double level : {0.01, 0.05, 0.10, 0.9}) {
            const double cv =
                unitRootValue(level, c.T, c.niv, c.exogenous, c.itt == 1, false, nullptr);
            EXPECT_NEAR(cv, normalQuantile(level) + shift, 1e-7) << idx << level;
        }
        // A raised size is reported through the pointer as the size used instead. T = 0 asks for
        // the limits and is no shortfall, so it leaves the warning at 0.
        EXPECT_EQ(warning, c.surfaceT == c.T ? 0 : 20) << idx;
    }
    EXPECT_FALSE(errorPending());
}

TEST_F(UnitRootValuesTest, LocalFitFollowsACurvedDistributionAndItsTails)
{
    // Logistic quantiles log(a / (1 - a)) at every size: the probit of the
    // level is a curved function of the quantile, which the nine-point fit
    // must follow. Beyond the 0.0001 and 0.9999 quantiles (-9.21, 9.21) the
    // p-value keeps falling or rising towards 0 or 1.
    writeTableFile(path,
                   [](int, double a, int term) { return term == 0 ? std::log(a / (1 - a)) : 0.0; });
    auto logistic = [](double x) { return 1.0 / (1.0 + std::exp(-x)); };
    for (double x : {-8.0, -5.0, -4.6, -2.9, -1.0, 0.2, 2.5, 6.0}) {
        const double p = unitRootValue(x, 100, 1, 1, true, true, nullptr);
        // The error is measured against the smaller tail, so a p-value near 1 must be as exact in
        // its distance from 1 as a small one is from 0.
        EXPECT_NEAR(p, logistic(x), 2e-3 * std::min(logistic(x), 1 - logistic(x))) << x;
    }
    for (double level : {0.01, 0.05, 0.10}) {
        const double cv = unitRootValue(level, 100, 1, 1, true, false, nullptr);
        EXPECT_NEAR(cv, std::log(level / (1 - level)), 2e-3) << level;
    }
    // The true value at -10 is about 4.5e-5, below the lowest tabulated level of 0.0001. Beyond
    // the table the test asks for order and bounds, not for the logistic value.
    const double farLow = unitRootValue(-10.0, 100, 1, 1, true, true, nullptr);
    const double fartherLow = unitRootValue(-20.0, 100, 1, 1, true, true, nullptr);
    EXPECT_LT(farLow, 1e-4);
    EXPECT_LT(fartherLow, farLow);
    EXPECT_GE(fartherLow, 0.0);
    EXPECT_GT(unitRootValue(10.0, 100, 1, 1, true, true, nullptr), 0.9999);
    EXPECT_NEAR(unitRootValue(40.0, 100, 1, 1, true, true, nullptr), 1.0, 1e-12);
}

TEST_F(UnitRootValuesTest, BadFilesAndCombinationsGiveErrorsAndNA)
{
    // No file: error 46 naming the path.
    EXPECT_TRUE(std::isnan(unitRootValue(-3.0, 100, 1, 1, true, true, nullptr)));
    EXPECT_EQ(errorCode(), errUnableToOpenFile);
    EXPECT_EQ(errorSubject(), vstring(path.c_str()));
    clearError();

    // A short file: one byte missing.
    writeNormalFile();
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(unitRootTableFileBytes));
    // The cache has to be dropped after each rewrite, or the next call would answer from the
    // tables read before. The temporary stream is closed at the end of its statement, so the bytes
    // are on file by then.
    auto rewrite = [this](const std::string &image) {
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(image.data(), image.size());
        forgetUnitRootTables();
    };
    rewrite(bytes.substr(0, bytes.size() - 1));
    EXPECT_TRUE(std::isnan(unitRootValue(0.05, 100, 1, 1, true, false, nullptr)));
    EXPECT_EQ(errorCode(), errUnableToOpenFile);
    clearError();

    // Damaged records: the header of record 18, a weight of record 22, a
    // level of the header pairs.
    const struct {
        // The second offset skips the 16-byte header, four levels of five numbers (four
        // coefficients and a weight), and then the four coefficients of the fifth level. The third
        // is level pair 100, at 16 bytes a pair.
        std::int64_t offset;
        int niv, itt, itv;
    } damages[] = {{unitRootRecordOffset(18), 3, 1, 3},
                   {unitRootRecordOffset(22) + 16 + 4 * 8 * 5 + 4 * 8, 3, 2, 3},
                   {16 * 100, 1, 1, 1}};
    for (const auto &damage : damages) {
        std::string image = bytes;
        // On a little-endian machine these bytes turn an 8-byte number into a NaN: the exponent
        // bits are all ones and the lowest byte keeps the fraction from being zero. In a record
        // header they change the integers H1 and H2 instead.
        image[static_cast<std::size_t>(damage.offset) + 7] = '\x7f';
        image[static_cast<std::size_t>(damage.offset) + 6] = '\xf0';
        image[static_cast<std::size_t>(damage.offset)] = '\x09';
        rewrite(image);
        UnitRootTableRecord record;
        EXPECT_EQ(loadUnitRootTables(damage.niv, damage.itt, damage.itv, record), -1);
        EXPECT_EQ(errorCode(), errUnableToOpenFile) << damage.offset;
        clearError();
    }

    // A sound file again; a bad combination is error 500 "input error!".
    rewrite(bytes);
    UnitRootTableRecord record;
    const struct {
        int niv, itt, itv;
    } bad[] = {{0, 1, 1}, {13, 1, 1}, {1, 3, 1}, {1, 1, 5}, {1, 1, 0}};
    // The cases step just outside the ranges: 1 to 12 series, statistic 1 or 2, deterministic
    // terms 1 to 4. The error is cleared each time so that the next case has to raise its own.
    for (const auto &c : bad) {
        EXPECT_EQ(loadUnitRootTables(c.niv, c.itt, c.itv, record), -1);
        EXPECT_EQ(errorCode(), errInternal);
        EXPECT_EQ(errorSubject(), vstring("input error!"));
        clearError();
    }
    EXPECT_EQ(loadUnitRootTables(1, 1, 1, record), 0);
    // A pending error is kept and the value is NA.
    setErrorCode(errZeroVariance);
    EXPECT_TRUE(std::isnan(unitRootValue(-3.0, 100, 1, 1, true, true, nullptr)));
    EXPECT_EQ(errorCode(), errZeroVariance);
}

TEST_F(UnitRootValuesTest, BuiltInTableStandsForTheFileAndIsCheckedByItsDigest)
{
    writeNormalFile();
    std::vector<unsigned char> image;
    {
        std::ifstream in(path, std::ios::binary);
        image.assign(std::istreambuf_iterator<char>(in), {});
    }
    const double fromFile = unitRootValue(-1.5, 100, 2, 1, true, true, nullptr);
    ASSERT_FALSE(errorPending());
    // With the file gone, a value that still comes back cannot have been read from the folder.
    std::remove(path.c_str());

    // The built-in table in place of the file: the same value, and no file needed.
    const std::string digest = sha256Hex(image);
    installBuiltInUnitRootTable(image, digest);
    EXPECT_EQ(unitRootValue(-1.5, 100, 2, 1, true, true, nullptr), fromFile);
    EXPECT_FALSE(errorPending());

    // A table that is not the one its digest names, or is cut short: error 46 naming the
    // built-in table, checked again after forgetUnitRootTables.
    std::vector<unsigned char> damaged = image;
    // One flipped bit leaves the length as it was, so the digest alone can tell this table from
    // the right one.
    damaged[12345] ^= 1;
    const struct {
        // The spans refer to damaged and image without owning them, so both vectors must outlive
        // the loop.
        std::span<const unsigned char> table;
        const char *detail;
    } bad[] = {{damaged, "SHA-256"}, {std::span(image).first(image.size() - 8), "bytes"}};
    for (const auto &c : bad) {
        installBuiltInUnitRootTable(c.table, digest);
        EXPECT_TRUE(std::isnan(unitRootValue(-1.5, 100, 2, 1, true, true, nullptr)));
        EXPECT_EQ(errorCode(), errUnableToOpenFile) << c.detail;
        EXPECT_EQ(errorSubject(), vstring(builtInUnitRootTableName));
        // The shortened table would fail its digest too; finding "bytes" in the detail shows that
        // the length is what gets reported.
        EXPECT_NE(errorDetail().view().find(c.detail), std::string_view::npos)
            << errorDetail().view();
        clearError();
    }

    // No built-in table: the program folder's file again, read afresh, which is gone.
    installBuiltInUnitRootTable({}, {});
    forgetUnitRootTables();
    EXPECT_TRUE(std::isnan(unitRootValue(-1.5, 100, 2, 1, true, true, nullptr)));
    EXPECT_EQ(errorSubject(), vstring(path.c_str()));
}

// Refusals at this level are a plain NaN with no error pending, unlike those of
// loadUnitRootTables. First argument 1 takes a level, which must lie strictly between 0 and 1, and
// 2 takes a statistic.
TEST_F(UnitRootValuesTest, URCVAL3RefusesWhatItCannotCompute)
{
    writeNormalFile();
    UnitRootTableRecord record;
    ASSERT_EQ(loadUnitRootTables(1, 1, 2, record), 0);
    EXPECT_TRUE(std::isnan(URCVAL3(3, 100, -2.0, record)));
    EXPECT_TRUE(std::isnan(URCVAL3(2, 100, naValue, record)));
    EXPECT_TRUE(std::isnan(URCVAL3(2, naValue, -2.0, record)));
    EXPECT_TRUE(std::isnan(URCVAL3(1, 100, 0.0, record)));
    EXPECT_TRUE(std::isnan(URCVAL3(1, 100, 1.0, record)));
    EXPECT_FALSE(errorPending());
}

TEST_F(UnitRootValuesTest, BuiltInTablesInterpolateBySampleSize)
{
    series tested(true);
    sample smpl(100, nullptr);
    UnitRootTest test(tested, smpl);
    const struct {
        int observations;
        int exogenous;
        std::array<double, 3> ers;
        // Size 50 itself still gives the warning, with the smallest tabulated size as its value;
        // from 75 on the cases expect none.
        int warning;
    } cases[] = {
        {40, 1, {1.87, 2.97, 3.91}, 50},   {50, 2, {4.22, 5.72, 6.77}, 50},
        {75, 1, {1.91, 3.04, 4.04}, 0},    {150, 2, {4.155, 5.65, 6.825}, 0},
        {300, 1, {1.95, 3.215, 4.405}, 0}, {400, 2, {3.96, 5.62, 6.89}, 0},
        {1000, 1, {1.99, 3.26, 4.48}, 0},
    };
    for (const auto &c : cases) {
        test.observations = c.observations;
        // Reset by hand because one test object serves all the cases, and a warning left from size
        // 50 would show at 75.
        test.tableSizeWarning = 0;
        std::array<double, 3> out{};
        test.ersCriticalValues(c.exogenous, out);
        for (std::size_t level = 0; level < 3; ++level)
            EXPECT_NEAR(out[level], c.ers[level], 1e-12) << c.observations << " " << level;
        EXPECT_EQ(test.tableSizeWarning, c.warning) << c.observations;
    }
    // DF-GLS with a trend at T = 75: halfway between the 50 and 100 rows.
    test.observations = 75;
    std::array<double, 3> out{};
    test.dfglsCriticalValues(2, out);
    EXPECT_NEAR(out[0], -3.675, 1e-12);
    EXPECT_NEAR(out[1], -3.11, 1e-12);
    EXPECT_NEAR(out[2], -2.815, 1e-12);
    // There is no table without deterministic terms, so the output is overwritten with NA and the
    // DF-GLS values from the call before do not survive.
    test.ersCriticalValues(0, out);
    EXPECT_TRUE(std::isnan(out[0]) && std::isnan(out[2]));

    kpssCriticalValues(1, out);
    // Exact comparison holds because these values do not depend on the sample size and so are not
    // interpolated. The order is 1, 5 and 10 per cent.
    EXPECT_EQ(out, (std::array<double, 3>{0.739, 0.463, 0.347}));
    kpssCriticalValues(2, out);
    EXPECT_EQ(out, (std::array<double, 3>{0.216, 0.146, 0.119}));
    kpssCriticalValues(0, out);
    EXPECT_TRUE(std::isnan(out[1]));
    std::array<double, 3> mpt{}, mza{}, msb{}, mzt{};
    // The four outputs are passed as MPT, MZa, MSB, MZt and have the same type, so a swapped pair
    // would compile; checking each against its own row catches that.
    ngPerronCriticalValues(2, mpt, mza, msb, mzt);
    EXPECT_EQ(mza, (std::array<double, 3>{-23.8, -17.3, -14.2}));
    EXPECT_EQ(mzt, (std::array<double, 3>{-3.42, -2.91, -2.62}));
    EXPECT_EQ(msb, (std::array<double, 3>{0.143, 0.168, 0.185}));
    EXPECT_EQ(mpt, (std::array<double, 3>{4.03, 5.48, 6.67}));
    ngPerronCriticalValues(1, mpt, mza, msb, mzt);
    EXPECT_EQ(mza[0], -13.8);
    EXPECT_EQ(mpt[2], 4.45);
    ngPerronCriticalValues(3, mpt, mza, msb, mzt);
    EXPECT_TRUE(std::isnan(mza[0]) && std::isnan(msb[1]));
}

TEST_F(UnitRootValuesTest, DfglsWithAConstantReadsTheSurfacesWithoutTerms)
{
    // The t-type record without deterministic terms (idx 0, H4 20): at T = 12
    // the values of T = 20 and the warning 20.
    writeNormalFile();
    series tested(true);
    sample smpl(100, nullptr);
    UnitRootTest test(tested, smpl);
    test.observations = 12;
    std::array<double, 3> out{};
    test.dfglsCriticalValues(1, out);
    EXPECT_NEAR(out[0], normalQuantile(0.01) + normalShift(0, 20), 1e-7);
    EXPECT_NEAR(out[2], normalQuantile(0.10) + normalShift(0, 20), 1e-7);
    EXPECT_EQ(test.tableSizeWarning, 20);
}

} // namespace
} // namespace zolvin
