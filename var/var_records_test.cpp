// var_records_test.cpp: the VAR record (36) with its owned records 50 and 51: round trips of
// every field bit for bit, hand-made records of the old file versions, stored view codes, and
// damaged records that fail with a clear error.
#include "var/var_records.h"

#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "output/text_object.h"
#include "output/text_records.h"
#include "platform/testing/test_files.h"
#include "var/var_object.h"
#include "var/var_test_support_internal.h"
#include "workfile/store/wf_format.h"
#include "workfile/store/work_io_file.h"
#include "workfile/testing/wf_test_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using Bytes = std::vector<std::uint8_t>;
using var_testing::fillEstimatedVar;
using var_testing::setElement;

// Reads and writes report failure through one shared error state, so every test starts with the
// record readers registered and ends with that state cleared. A test that ends on an expected
// error, such as the bad lag text, would otherwise make the next test's writeVar return false at
// its errorPending check.
class VarRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The text records are needed too, because fullVar attaches restriction texts that are
        // stored as text objects next to the VAR.
        installTextRecords();
        installVarRecords();
    }
    void TearDown() override { clearError(); }
};

// Returns null when the read fails or yields an object of another kind, and leaves any error
// pending for the caller to inspect. The image reader hands over ownership, so an object that is
// no VAR is deleted here; deleting null does nothing.
std::unique_ptr<VAR> readImage(const Bytes &image)
{
    object *obj = readObjectImageBytes(image.data(), image.size());
    VAR *var = asVAR(obj);
    if (!var)
        delete obj;
    return std::unique_ptr<VAR>(var);
}

std::uint32_t le32(const Bytes &b, std::size_t at)
{
    // Low byte first: 98 00 00 00 in hex gives 152. The top byte is made unsigned before the
    // shift, since a byte of 128 or more shifted by 24 would reach the sign bit of an int. The
    // caller must keep at + 3 inside the image.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// Where the VAR's main record starts (the header's object entry).
std::size_t varRecordAt(const Bytes &image)
{
    // The header's entry starts at 48 and holds its position field 10 bytes in. For the image
    // built by oldVarImage this gives 152.
    return le32(image, 48 + 10);
}

void setMinorVersion(Bytes &image, int minor)
{
    // Changes only the version and leaves the records as they were written, so the same bytes can
    // be read by another version's rules. 430 is stored as 174, 1 and, after the major number 8,
    // is read as version 800430.
    image[36] = static_cast<std::uint8_t>(minor & 0xFF);
    image[37] = static_cast<std::uint8_t>(minor >> 8);
}

// Two matrices of the same shape and the same bits, or both absent.
template <typename Kind> bool sameBits(const Kind *a, const Kind *b)
{
    if (!a || !b)
        return !a && !b;
    // The shapes must agree before the loop, which uses the bounds of a to address elements of b.
    if (a->rowCount() != b->rowCount() || a->columnCount() != b->columnCount())
        return false;
    // Compares the eight bytes of each element rather than its value: with == a 0.0 would match a
    // -0.0, and a NaN would not match itself.
    for (int col = 0; col < a->columnCount(); ++col)
        for (int row = 0; row < a->rowCount(); ++row)
            if (std::memcmp(a->elementAddress(col, row), b->elementAddress(col, row), 8) != 0)
                return false;
    return true;
}

// An estimated VAR with every field and sub-object away from its default.
std::unique_ptr<VAR> fullVar()
{
    auto var = std::make_unique<VAR>();
    // Supplies a consistent set of three equations and seven coefficients. The lines below must
    // not disturb those counts, or checkRecordEstimates refuses the record on the way back.
    fillEstimatedVar(*var);
    var->kind = 1;
    var->trendCase = 3;
    var->cointCount = 2;
    // Four names for the four elements of each cointegrating vector; the 2 in the matrices below
    // is cointCount, and the 3 of the adjustment matrices is the equation count.
    var->levelsNames = vstring("Y1 Y2 Y3 @TREND");
    var->cointVectors = std::make_unique<Matrix>(2, 4, 0, 0, 0.25);
    var->cointVectorSE = std::make_unique<Matrix>(2, 4, 0, 0, naValue);
    // One third has no exact binary form, so a detour through a shorter number or a decimal text
    // would change its bits.
    setElement(*var->cointVectorSE, 1, 1, -1.0 / 3.0);
    var->adjustmentCoefficients = std::make_unique<Matrix>(2, 3, 0, 0, -0.125);
    var->adjustmentStdErrors = std::make_unique<Matrix>(2, 3, 0, 0, 0.0625);
    // Differs from the 12 that setOldFileDefaults assigns. It is also the last word of the record,
    // so reading back 9 shows that the fields before it were consumed at the right width.
    var->correlogramLags = 9;
    var->normalityFactorization = 2; // not in the record
    var->headerLineCount = 2;
    // Built after fillEstimatedVar because checkCounts accepts the settings only with one variable
    // name per equation.
    var->impulseSettings = std::make_unique<ImpRsp>(*var, 1);
    ImpRsp &settings = *var->impulseSettings;
    // One word for three equations: the names are counted from the record's length.
    settings.orderingText = vstring("GRP");
    settings.responsesText = vstring("Y1");
    settings.shocksText = vstring("Y2 Y3");
    settings.periods = 24;
    // 250 repetitions and error kind 2 differ from the 100 and 1 that readVar gives the VAR's own
    // fields, so the round trip can tell the two sets apart.
    settings.repetitions = 250;
    settings.stdErrorKind = 2;
    settings.accumulate = 1;
    var->johansenSpec = std::make_unique<JohansenSpec>(var.get());
    JohansenSpec &spec = *var->johansenSpec;
    spec.lagText = vstring("1 3");
    // The same trend case and count as in the VAR itself, so the mirroring at the write leaves 3
    // and 2 in place.
    spec.trendCase = 3;
    spec.cointegratingCount = 2;
    spec.restrict = 1;
    spec.maxIterations = 40000; // beyond the 16-bit word: written as 32767
    spec.convergence = 1e-7;
    spec.estimationConverged = 1;
    spec.restrictionsIdentify = 1;
    spec.iterationCount = 17;
    spec.restrictionTestDF = 2;
    spec.restrictionTestLR = 3.14159;
    spec.restrictedLogLikelihood = -1234.5678;
    var->appendRestrictionText(vstring("@e1 = c(1)*@u1"), vstring("SVAR"));
    var->appendRestrictionText(vstring("B(1,1)=1"), vstring("COINT"));
    return var;
}

TEST_F(VarRecords, RoundTripKeepsEveryFieldBitForBit)
{
    std::unique_ptr<VAR> var = fullVar();
    // writeVar calls syncSettingsFromSubObjects on the source object, so the comparisons below see
    // var in its state after the write, not as fullVar left it.
    const Bytes image = objectImageBytes(*var);
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    const std::unique_ptr<VAR> back = readImage(image);
    ASSERT_TRUE(back) << errorMessageText().text();

    for (auto texts : {std::pair{&var->endogenousText, &back->endogenousText},
                       {&var->exogenousText, &back->exogenousText},
                       {&var->sampleText, &back->sampleText},
                       {&var->lagText, &back->lagText},
                       {&var->dependentNames, &back->dependentNames},
                       {&var->regressorNames, &back->regressorNames},
                       {&var->levelsNames, &back->levelsNames}})
        EXPECT_EQ(*texts.first, *texts.second);
    // The impulse mirrors come from the kept settings at the write.
    EXPECT_EQ(back->impulseTexts[0], "GRP");
    EXPECT_EQ(back->impulseTexts[1], "Y1");
    EXPECT_EQ(back->impulseTexts[2], "Y2 Y3");
    EXPECT_EQ(back->impulsePeriods, 24);
    // The single display choice of the settings is mirrored as two flags: displayTable gives 1 for
    // the table and 0 for multiple graphs.
    EXPECT_EQ(back->impulseAsTable, 1);
    EXPECT_EQ(back->impulseAsMultipleGraphs, 0);
    EXPECT_EQ(back->impulseIsResponse, 0);
    // Not in the record: the defaults of a new VAR.
    EXPECT_EQ(back->impulseStdErrorKind, 1);
    EXPECT_EQ(back->impulseRepetitions, 100);
    EXPECT_EQ(back->portmanteauLags, 12);
    EXPECT_EQ(back->correlogramLayout, 2);

    // Mirrored from the cointegration settings at the write.
    EXPECT_EQ(back->cointCount, 2);
    EXPECT_EQ(back->trendCase, 3);
    EXPECT_EQ(back->kind, 1);
    EXPECT_EQ(back->estimated, 1);
    // readVar has already matched these counts against seven regressor names, three dependent
    // names and the shapes of the estimates.
    EXPECT_EQ(back->coefficientCount, 7);
    EXPECT_EQ(back->equationCount, 3);
    EXPECT_EQ(back->observationCount, 200);
    EXPECT_EQ(back->estimationTime(), 1234567890);
    EXPECT_EQ(back->headerLineCount, 2);
    // The writer stores all five slots whatever headerLineCount says, so the lines after the
    // second must come back too.
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(back->headerLines[i], var->headerLines[i]);
    EXPECT_EQ(back->lagCount, 2);
    EXPECT_EQ(back->maxLag, 2);
    EXPECT_EQ(back->correlogramLags, 9);
    EXPECT_EQ(back->normalityFactorization, 0);

    // sameBits also passes when both sides are absent. That cannot happen for the three estimate
    // matrices, which checkRecordEstimates requires; for the inverse moments, the version test
    // checks presence.
    EXPECT_TRUE(sameBits(var->coefficients.get(), back->coefficients.get()));
    EXPECT_TRUE(sameBits(var->coefficientSE.get(), back->coefficientSE.get()));
    EXPECT_TRUE(sameBits(var->equationSums.get(), back->equationSums.get()));
    EXPECT_TRUE(sameBits(var->cointVectors.get(), back->cointVectors.get()));
    EXPECT_TRUE(sameBits(var->cointVectorSE.get(), back->cointVectorSE.get()));
    EXPECT_TRUE(sameBits(var->adjustmentCoefficients.get(), back->adjustmentCoefficients.get()));
    EXPECT_TRUE(sameBits(var->adjustmentStdErrors.get(), back->adjustmentStdErrors.get()));
    EXPECT_TRUE(sameBits(var->residualCovariance.get(), back->residualCovariance.get()));
    EXPECT_TRUE(sameBits(var->inverseMoments.get(), back->inverseMoments.get()));

    ASSERT_TRUE(back->impulseSettings);
    const ImpRsp &settings = *back->impulseSettings;
    // readImpRsp builds the settings without an owner, and readVar sets it once the VAR has passed
    // its checks.
    EXPECT_EQ(settings.owner, back.get());
    EXPECT_EQ(settings.variableNames, (std::vector<vstring>{"Y1", "Y2", "Y3"}));
    EXPECT_EQ(settings.periods, 24);
    EXPECT_EQ(settings.repetitions, 250);
    EXPECT_EQ(settings.stdErrorKind, 2);
    EXPECT_EQ(settings.accumulate, 1);
    EXPECT_EQ(settings.mode, 1);
    EXPECT_EQ(settings.display, ImpRsp::displayTable);

    ASSERT_TRUE(back->johansenSpec);
    const JohansenSpec &spec = *back->johansenSpec;
    EXPECT_EQ(spec.lagText, "1 3");
    // The settings' record limits the value to the largest signed 16-bit number. Keeping the low
    // half, as word16 does for the VAR's fields, would give 40000 - 65536 = -25536.
    EXPECT_EQ(spec.maxIterations, 32767);
    EXPECT_EQ(spec.convergence, 1e-7);
    EXPECT_EQ(spec.restrict, 1);
    EXPECT_EQ(spec.estimationConverged, 1);
    EXPECT_EQ(spec.restrictionsIdentify, 1);
    EXPECT_EQ(spec.iterationCount, 17);
    EXPECT_EQ(spec.restrictionTestDF, 2);
    EXPECT_EQ(spec.restrictionTestLR, 3.14159);
    EXPECT_EQ(spec.restrictedLogLikelihood, -1234.5678);

    ASSERT_TRUE(back->svarRestrictionText && back->cointRestrictionText);
    // appendRestrictionText ends the added line with a carriage return and line feed, and these
    // are stored with the text.
    EXPECT_EQ(std::string(back->svarRestrictionText->view()), "@e1 = c(1)*@u1\r\n");
    EXPECT_EQ(std::string(back->cointRestrictionText->view()), "B(1,1)=1\r\n");

    // Written again, the records are the same bytes.
    const Bytes again = objectImageBytes(*back);
    ASSERT_EQ(again.size(), image.size());
    // Starts after the 144 header bytes, which include a date and so need not agree between two
    // writes. The size check above keeps both indexes in range.
    for (std::size_t at = 144; at < image.size(); ++at)
        ASSERT_EQ(again[at], image[at]) << "offset " << at;
}

TEST_F(VarRecords, DefaultsAndAnUnestimatedVarComeBack)
{
    VAR var;
    // Without a VAR the settings take their own default lag text, "1 1", although this VAR's text
    // is "1 2".
    var.johansenSpec = std::make_unique<JohansenSpec>(nullptr);
    // A view code that must not survive: readVar returns to view 0 when the VAR is not estimated.
    var.setCurrentView(7);
    const std::unique_ptr<VAR> back = readImage(objectImageBytes(var));
    ASSERT_TRUE(back) << errorMessageText().text();
    EXPECT_EQ(back->estimated, 0);
    EXPECT_EQ(back->currentViewCode(), 0);
    // Absent members are written as empty entries, which getMember turns into null without an
    // error.
    EXPECT_FALSE(back->coefficients || back->residualCovariance || back->inverseMoments ||
                 back->impulseSettings || back->svarRestrictionText);
    EXPECT_EQ(back->exogenousText, "C");
    EXPECT_EQ(back->lagText, "1 2");
    ASSERT_TRUE(back->johansenSpec);
    const JohansenSpec &spec = *back->johansenSpec;
    EXPECT_EQ(spec.trendCase, 0);
    EXPECT_EQ(spec.restrict, 0);
    EXPECT_EQ(spec.maxIterations, zolvinIni().maxIterations);
    EXPECT_EQ(spec.convergence, zolvinIni().convergenceTolerance);
    EXPECT_EQ(spec.cointegratingCount, 1);
    EXPECT_EQ(spec.estimationConverged, 0);
    EXPECT_EQ(spec.restrictionsIdentify, 0);
    EXPECT_EQ(spec.iterationCount, 0);
    EXPECT_EQ(spec.restrictionTestDF, -1);
    EXPECT_TRUE(isNA(spec.restrictionTestLR));
    EXPECT_TRUE(isNA(spec.restrictedLogLikelihood));
    EXPECT_EQ(spec.lagText, "1 1");
    EXPECT_TRUE(spec.exogenousText.isEmpty());
}

TEST_F(VarRecords, StoredViewCodesOpenTheOutputOrTheSpecification)
{
    std::unique_ptr<VAR> var = fullVar();
    // The VAR is estimated, so the reset to view 0 does not apply: 5 and 12 are kept, while 13 and
    // 40 fall back to 1.
    for (auto [stored, expected] : {std::pair{5, 5}, {12, 12}, {13, 1}, {40, 1}}) {
        var->setCurrentView(stored);
        const std::unique_ptr<VAR> back = readImage(objectImageBytes(*var));
        ASSERT_TRUE(back) << errorMessageText().text();
        EXPECT_EQ(back->currentViewCode(), expected) << stored;
    }
}

// A VAR record of version 8.429 (nothing beyond offset 408): a VEC marked
// estimated, lag pairs as given, every other entry empty.
//   144 lag text + NUL   type 3
//   152 record 36, 408 bytes
Bytes oldVarImage(const char *lagText)
{
    // 152 bytes before the record plus its 408 bytes make 560.
    wf_testing::ByteFixture f(560);
    f.text(0, "Zolvin File");
    f.u8(33, 1);
    f.u16(34, 8);
    f.u16(36, 429);
    f.u32(42, 0xFFFFFFFF); // no label
    f.u16(46, 10);         // object type VAR
    f.entry(48, 36, 408, 0, 152);
    f.u32(114, 1);
    f.date(122, 50, 1, 0, 0, 1, 1);
    f.text(144, lagText);
    // Counts the closing NUL. "1 2 6 6" takes 8 bytes and ends exactly at 152, so a lag text of
    // more than seven characters would run into the record.
    const auto length = static_cast<std::uint32_t>(std::strlen(lagText) + 1);
    // Entries are 18 bytes long and the lag text is the fourth, hence 3 * 18 = 54. The 21 entries
    // for texts, matrices and header lines end at 378, where the 16-bit words begin.
    f.entry(152 + 54, 3, length, length, 144); // lagPairsText
    f.u16(152 + 378, 1);                       // varType: VEC
    f.u16(152 + 394, 3);                       // headerLineCount
    // Set so that the reset for an old VEC is visible. The image holds no estimates, so
    // checkCounts would refuse it if setOldFileDefaults had not cleared the flag first.
    f.u16(152 + 398, 1);                       // isEstimated
    return f.bytes;
}

// A seed of the image reader's fuzz target, written field by field from the
// record layouts by var/testdata/var_image_seeds.py.
Bytes seedImage(const char *name)
{
    const std::string path =
        std::string(ZOLVIN_SOURCE_DIR) + "/workfile/store/fuzz_corpus/image_reader_fuzz/" + name;
    const std::string bytes = file_testing::fileText(path);
    return Bytes(bytes.begin(), bytes.end());
}

TEST_F(VarRecords, HandMadeRecordOfThisVersion)
{
    // These bytes do not come from writeVar, so a layout mistake shared by writer and reader would
    // show here although a round trip would pass.
    const std::unique_ptr<VAR> var = readImage(seedImage("var_current_handmade"));
    ASSERT_TRUE(var) << errorMessageText().text();
    EXPECT_EQ(var->endogenousText, "Y1 Y2 Y3");
    EXPECT_TRUE(var->exogenousText.isEmpty());
    EXPECT_EQ(var->lagText, "1 2");
    EXPECT_EQ(var->impulseTexts[1], "Y1 Y2 Y3");
    EXPECT_EQ(var->impulsePeriods, 10);
    EXPECT_EQ(var->impulseIsResponse, 1);
    EXPECT_EQ(var->cointCount, 1);
    // Three equations are allowed without estimates because checkRecordEstimates runs only for an
    // estimated VAR; the impulse settings must still name three variables.
    EXPECT_EQ(var->equationCount, 3);
    EXPECT_EQ(var->estimated, 0);
    EXPECT_EQ(var->lagCount, 2);
    EXPECT_EQ(var->maxLag, 2);
    EXPECT_EQ(var->correlogramLags, 12);
    EXPECT_FALSE(var->coefficients || var->inverseMoments || var->svarRestrictionText);
    ASSERT_TRUE(var->impulseSettings && var->johansenSpec);
    EXPECT_EQ(var->impulseSettings->variableNames, (std::vector<vstring>{"Y1", "Y2", "Y3"}));
    EXPECT_EQ(var->impulseSettings->stdErrorKind, 1);
    EXPECT_EQ(var->impulseSettings->display, ImpRsp::displayMultipleGraphs);
    EXPECT_EQ(var->impulseSettings->repetitions, 100);
    EXPECT_EQ(var->impulseSettings->owner, var.get());
    EXPECT_EQ(var->johansenSpec->lagText, "1 2");
    EXPECT_EQ(var->johansenSpec->maxIterations, 500);
    EXPECT_EQ(var->johansenSpec->convergence, 1e-4);
    EXPECT_EQ(var->johansenSpec->restrictionTestDF, -1);
    EXPECT_TRUE(isNA(var->johansenSpec->restrictionTestLR));
}

TEST_F(VarRecords, OldRecordTakesItsLagsFromTheText)
{
    // Ties the stored seeds to oldVarImage byte for byte: a change to one needs the same change to
    // the other.
    EXPECT_EQ(seedImage("var_old_handmade"), oldVarImage("1 2 6 6"));
    EXPECT_EQ(seedImage("var_old_bad_lags"), oldVarImage("2 1"));
    const std::unique_ptr<VAR> var = readImage(oldVarImage("1 2 6 6"));
    ASSERT_TRUE(var) << errorMessageText().text();
    EXPECT_EQ(var->lagText, "1 2 6 6");
    // The pairs 1 to 2 and 6 to 6 expand to the lags 1, 2 and 6, so the count is 3 and the
    // largest, taken from the end of the list, is 6.
    EXPECT_EQ(var->lagCount, 3);
    EXPECT_EQ(var->maxLag, 6);
    EXPECT_EQ(var->correlogramLags, 12);
    EXPECT_EQ(var->correlogramLayout, 2);
    EXPECT_EQ(var->portmanteauLags, 12);
    EXPECT_EQ(var->lmTestLags, 12);
    EXPECT_EQ(var->kind, 1);
    EXPECT_EQ(var->estimated, 0); // an old VEC is not estimated
    EXPECT_EQ(var->currentViewCode(), 0);
    EXPECT_FALSE(var->impulseSettings || var->inverseMoments || var->svarRestrictionText);
    ASSERT_TRUE(var->johansenSpec);
    EXPECT_EQ(var->johansenSpec->lagText, "1 2 6 6");
    EXPECT_EQ(var->johansenSpec->maxIterations, zolvinIni().maxIterations);
    EXPECT_EQ(var->johansenSpec->restrictionTestDF, -1);

    // The pair runs backwards, so expandLagPairs fails. Its own error stays pending, as
    // setOldFileDefaults adds none.
    const std::unique_ptr<VAR> bad = readImage(oldVarImage("2 1"));
    EXPECT_FALSE(bad);
    EXPECT_EQ(errorCode(), errIllegalLagSpecification);
}

TEST_F(VarRecords, VersionWithoutInverseMomentsReadsTheRest)
{
    Bytes image = objectImageBytes(*fullVar());
    // At 800430 the reader skips the inverse moment entry but still consumes it. Without that step
    // the three lag words would be read from the wrong offset and the 9 below would be lost.
    setMinorVersion(image, 430);
    const std::unique_ptr<VAR> var = readImage(image);
    ASSERT_TRUE(var) << errorMessageText().text();
    EXPECT_FALSE(var->inverseMoments);
    EXPECT_TRUE(var->johansenSpec && var->impulseSettings && var->svarRestrictionText &&
                var->cointRestrictionText && var->adjustmentCoefficients &&
                var->adjustmentStdErrors);
    EXPECT_EQ(var->correlogramLags, 9);
    setMinorVersion(image, 431);
    const std::unique_ptr<VAR> newer = readImage(image);
    ASSERT_TRUE(newer) << errorMessageText().text();
    EXPECT_TRUE(newer->inverseMoments);
}

TEST_F(VarRecords, DamagedRecordsFailWithAClearError)
{
    const Bytes image = objectImageBytes(*fullVar());
    const std::size_t record = varRecordAt(image);
    struct Case {
        const char *what;
        std::size_t at; // offset in the VAR record, or from the image's end when cut
        int bytes;      // bytes written there (0: cut the image)
        std::uint32_t value;
        int error;
    };
    const Case cases[] = {
        {"structural VAR results", 408, 2, 52, errRecordUnderflow},
        {"impulse settings one byte short", 444 + 2, -4, 1, errReadingFile},
        {"impulse settings of another record type", 444, 2, 13, errReadingFile},
        {"cut inside the record", 100, 0, 0, errUnexpectedEndOfFile},
    };
    for (const Case &c : cases) {
        Bytes damaged = image;
        if (c.bytes == 0) {
            damaged.resize(damaged.size() - c.at);
        } else if (c.bytes == 2) {
            // Writes a 16-bit type code with a zero high byte, so the values in the table must
            // stay below 256.
            damaged[record + c.at] = static_cast<std::uint8_t>(c.value);
            damaged[record + c.at + 1] = 0;
            if (c.value == 52) {
                // A length and position that lie inside the file, before the record.
                damaged[record + c.at + 2] = 4;
                damaged[record + c.at + 10] = 144;
            }
        } else {
            // Shorten the total length of the entry by the value.
            const std::uint32_t total = le32(damaged, record + c.at) - c.value;
            for (int i = 0; i < 4; ++i)
                damaged[record + c.at + i] = static_cast<std::uint8_t>(total >> (8 * i));
        }
        EXPECT_FALSE(readImage(damaged)) << c.what;
        EXPECT_TRUE(errorPending()) << c.what;
        if (c.error == errUnexpectedEndOfFile)
            EXPECT_TRUE(errorCode() == errUnexpectedEndOfFile || errorCode() == errReadingFile)
                << c.what << ": " << errorCode();
        else
            EXPECT_EQ(errorCode(), c.error) << c.what << ": " << errorMessageText().text();
        // A leftover error would satisfy the errorPending check of the next case even if its own
        // damage went unnoticed.
        clearError();
    }
}

TEST_F(VarRecords, ImpulseSettingsMustNameEveryEquation)
{
    std::unique_ptr<VAR> var = fullVar();
    // Leaves two names for three equations, which checkCounts refuses with the reading error
    // although each record is well formed on its own.
    var->impulseSettings->variableNames.pop_back();
    const std::unique_ptr<VAR> back = readImage(objectImageBytes(*var));
    EXPECT_FALSE(back);
    EXPECT_EQ(errorCode(), errReadingFile);
}

} // namespace
} // namespace zolvin
