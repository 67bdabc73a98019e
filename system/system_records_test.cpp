// system_records_test.cpp: the system record (37): a round trip of every field, hand-made records
// of the old file versions read with their defaults, damaged records, and counts beyond the
// record's 16-bit words.
#include "system/system_records.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "model/model_services.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "output/text_object.h"
#include "output/text_records.h"
#include "platform/testing/test_files.h"
#include "system/system_object.h"
#include "workfile/store/work_io_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Installs the record families the tests depend on and clears the error state after each test. The
// text family is among them because a system's estimated text is stored as a member object of its
// own.
class SystemRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        installTextRecords();
        installModelServices();
        installSystemRecords();
    }
    // The error state outlives a test, and readSystem gives up when an error is pending, so a
    // leftover would fail the next test.
    void TearDown() override { clearError(); }
};

// Reads an image and passes ownership on, or returns null when the read failed or the object is
// not a system. In both of those cases obj is deleted, which does nothing for a null pointer.
std::unique_ptr<System> readImage(const Bytes &image)
{
    object *obj = readObjectImageBytes(image.data(), image.size());
    System *system = asSystem(obj);
    if (!system)
        delete obj;
    return std::unique_ptr<System>(system);
}

// A seed of the image reader's fuzz target, written field by field from the
// record layout by system/testdata/system_image_seeds.py.
Bytes seedImage(const char *name)
{
    const std::string path =
        std::string(ZOLVIN_SOURCE_DIR) + "/workfile/store/fuzz_corpus/image_reader_fuzz/" + name;
    const std::string bytes = file_testing::fileText(path);
    return Bytes(bytes.begin(), bytes.end());
}

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Serves the vector, the matrix and the triangular matrices through the accessors they share. Two
// absent objects count as equal, one absent object does not.
template <typename Kind> bool sameMatrix(const Kind *a, const Kind *b)
{
    if (!a || !b)
        return !a && !b;
    if (a->rowCount() != b->rowCount() || a->columnCount() != b->columnCount())
        return false;
    for (int col = 0; col < a->columnCount(); ++col)
        for (int row = 0; row < a->rowCount(); ++row)
            if (!sameBits(*a->elementAddress(col, row), *b->elementAddress(col, row)))
                return false;
    return true;
}

// A system with every field away from its default.
std::unique_ptr<System> fullSystem()
{
    auto s = std::make_unique<System>(1, nullptr);
    s->appendLine("inst z1 z2");
    s->appendLine("y1 = c(1) + c(2)*x1");
    s->method = 6;
    s->iterationMode = 4;
    s->sampleText = command(vstring("1961 1990"));
    // Each slot gets its own text, so a shifted or swapped slot shows in the comparison.
    for (int i = 0; i < systemOptionSlots; ++i)
        s->options[static_cast<std::size_t>(i)] = vstring("O" + std::to_string(i));
    s->whiteCovariance = 1;
    s->prewhitening = 1;
    s->bandwidthMethod = 2;
    s->quadraticKernel = 1;
    s->fixedBandwidth = 7;
    s->prewhiteningLags = 3;
    s->hasEstimates = 1;
    s->SystemEstimates::estimationTime = 1234567890;
    s->coefficientCount = 2;
    s->equationCount = 1;
    s->totalObservations = 30;
    s->coefficientValues = std::make_unique<Vector>(2);
    // One third has no exact binary form, so a detour through text or a shorter number would
    // change its bits.
    s->coefficientValues->storage()[0] = 1.0 / 3.0;
    s->coefficientValues->storage()[1] = naValue;
    s->coefficientNames = command(vstring("C(1) C(2) "));
    s->equationNames = command(vstring("Equation(1) "));
    s->equationStatistics = std::make_unique<Matrix>(1, systemStatisticRows);
    s->equationStatistics->fill(naValue);
    *s->equationStatistics->elementAddress(0, 0) = 0.875;
    s->coefficientCovariance = std::make_unique<TriangularMatrix>(2);
    s->coefficientCovariance->fill(-0.0625);
    s->residualCovariance = std::make_unique<TriangularMatrix>(1);
    s->residualCovariance->fill(2.5);
    s->jStatistic = 6.125;
    s->logLikelihood = -41.75;
    // One less than the total observations of 30, so the two counts cannot be mixed up unnoticed.
    s->sampleObservations = 29;
    s->balanced = 1;
    // The highest message count readSystem accepts.
    s->messageCount = 10;
    for (int i = 0; i < systemMessageSlots; ++i)
        s->messages[static_cast<std::size_t>(i)] = vstring("line " + std::to_string(i));
    s->bandwidth = 3.5;
    s->instrumentTotal = 3;
    s->viewFlagWord = 5;
    auto estimated = std::make_unique<TextObject>(0);
    estimated->appendLine("Y1 = 0.333*X1");
    s->storedEstimatedText = std::move(estimated);
    return s;
}

// Writes the full system to an image, reads it back and compares it with the values set in
// fullSystem. A second round trip does the same for a system that was never estimated.
TEST_F(SystemRecords, RoundTripKeepsEveryField)
{
    std::unique_ptr<System> s = fullSystem();
    const Bytes image = objectImageBytes(*s);
    ASSERT_FALSE(image.empty()) << errorMessageText().text();
    const std::unique_ptr<System> back = readImage(image);
    ASSERT_TRUE(back) << errorMessageText().text();
    EXPECT_EQ(std::string(back->view()), std::string(s->view()));
    EXPECT_EQ(back->method, 6);
    EXPECT_EQ(back->iterationMode, 4);
    EXPECT_EQ(back->sampleText, "1961 1990");
    for (int i = 0; i < systemOptionSlots; ++i)
        EXPECT_EQ(back->options[static_cast<std::size_t>(i)].toStdString(),
                  "O" + std::to_string(i));
    EXPECT_EQ(back->whiteCovariance, 1);
    EXPECT_EQ(back->prewhitening, 1);
    EXPECT_EQ(back->bandwidthMethod, 2);
    EXPECT_EQ(back->quadraticKernel, 1);
    EXPECT_EQ(back->fixedBandwidth, 7);
    EXPECT_EQ(back->prewhiteningLags, 3);
    EXPECT_EQ(back->hasEstimates, 1);
    EXPECT_EQ(back->estimationTime(), 1234567890);
    EXPECT_EQ(back->coefficientCount, 2);
    EXPECT_EQ(back->equationCount, 1);
    EXPECT_EQ(back->totalObservations, 30);
    EXPECT_TRUE(sameMatrix(back->coefficientValues.get(), s->coefficientValues.get()));
    EXPECT_EQ(back->coefficientNames, "C(1) C(2) ");
    EXPECT_EQ(back->equationNames, "Equation(1) ");
    EXPECT_TRUE(sameMatrix(back->equationStatistics.get(), s->equationStatistics.get()));
    EXPECT_TRUE(sameMatrix(back->coefficientCovariance.get(), s->coefficientCovariance.get()));
    EXPECT_TRUE(sameMatrix(back->residualCovariance.get(), s->residualCovariance.get()));
    EXPECT_TRUE(sameBits(back->jStatistic, 6.125));
    EXPECT_TRUE(sameBits(back->logLikelihood, -41.75));
    EXPECT_EQ(back->sampleObservations, 29);
    EXPECT_EQ(back->balanced, 1);
    EXPECT_EQ(back->messageCount, 10);
    for (int i = 0; i < systemMessageSlots; ++i)
        EXPECT_EQ(back->messages[static_cast<std::size_t>(i)].toStdString(),
                  "line " + std::to_string(i));
    EXPECT_TRUE(sameBits(back->bandwidth, 3.5));
    EXPECT_EQ(back->instrumentTotal, 3);
    EXPECT_EQ(back->viewFlagWord, 5);
    ASSERT_NE(back->estimatedText(), nullptr);
    // The text object ends each appended line with a carriage return and a line feed, which must
    // survive too.
    EXPECT_EQ(std::string(back->estimatedText()->view()), "Y1 = 0.333*X1\r\n");
    // NA stays NA, and an unestimated system's absent objects stay absent.
    System empty(1, nullptr);
    // Passes through the null members: nothing is set on this system, so it shows how absent
    // objects and constructor values come back.
    const std::unique_ptr<System> emptyBack = readImage(objectImageBytes(empty));
    ASSERT_TRUE(emptyBack) << errorMessageText().text();
    EXPECT_TRUE(sameBits(emptyBack->logLikelihood, naValue));
    EXPECT_EQ(emptyBack->coefficientValues, nullptr);
    EXPECT_EQ(emptyBack->estimatedText(), nullptr);
    // A default of -1 has to keep its sign through the 16-bit word.
    EXPECT_EQ(emptyBack->fixedBandwidth, -1);
    EXPECT_EQ(emptyBack->sampleObservations, -1);
}

// Reads one image from each side of the version limits. 800001, 800005 and 800019 lie just below
// the version that adds a group of fields, and 800015 is the last without the estimated text.
TEST_F(SystemRecords, OldVersionsReadWithTheirDefaults)
{
    const struct {
        const char *seed;
        bool gmm;         // the GMM settings are in the record
        bool logL;        // the log likelihood is
        bool estimated;   // the estimated text is
        int observations; // the sample count, -1 for none
    } cases[] = {
        {"system_v800001", false, false, false, -1},
        {"system_v800005", true, false, false, -1},
        {"system_v800015", true, true, false, -1},
        {"system_v800019", true, true, true, -1},
        {"system_current_handmade", true, true, true, 321},
    };
    // The fields up to the options are in every version and must read alike; what follows depends
    // on the flags of the case.
    for (const auto &c : cases) {
        const std::unique_ptr<System> s = readImage(seedImage(c.seed));
        ASSERT_TRUE(s) << c.seed << ": " << errorMessageText().text();
        EXPECT_EQ(std::string(s->view()), "Y1 = C(1)*X1") << c.seed;
        EXPECT_EQ(s->method, 2) << c.seed;
        EXPECT_EQ(s->iterationMode, 1) << c.seed;
        EXPECT_EQ(s->coefficientCount, 1) << c.seed;
        EXPECT_EQ(s->equationCount, 1) << c.seed;
        EXPECT_EQ(s->messageCount, 1) << c.seed;
        EXPECT_EQ(s->messages[0], "Method: SUR") << c.seed;
        EXPECT_EQ(s->options[0], "M=50") << c.seed;
        EXPECT_EQ(s->options[1], "") << c.seed;
        EXPECT_EQ(s->coefficientNames, "C(1) ") << c.seed;
        EXPECT_EQ(s->quadraticKernel, c.gmm ? 1 : 0) << c.seed;
        EXPECT_EQ(s->prewhitening, c.gmm ? 1 : 0) << c.seed;
        EXPECT_EQ(s->bandwidthMethod, c.gmm ? 2 : 0) << c.seed;
        // When the settings are absent, the expected values here and in the next line are the
        // constructor's.
        EXPECT_EQ(s->fixedBandwidth, c.gmm ? 5 : -1) << c.seed;
        EXPECT_EQ(s->instrumentTotal, c.gmm ? 3 : 1) << c.seed;
        EXPECT_EQ(s->prewhiteningLags, 1) << c.seed;
        EXPECT_TRUE(sameBits(s->bandwidth, c.gmm ? 2.5 : 0.0)) << c.seed;
        // The zero for old records is assigned by readLateFields itself.
        EXPECT_TRUE(sameBits(s->jStatistic, c.gmm ? 7.25 : 0.0)) << c.seed;
        EXPECT_EQ(s->whiteCovariance, c.gmm ? 1 : 0) << c.seed;
        if (c.logL) {
            EXPECT_TRUE(sameBits(s->logLikelihood, -12.5)) << c.seed;
        } else {
            EXPECT_TRUE(isNA(s->logLikelihood)) << c.seed;
        }
        EXPECT_EQ(s->estimatedText() != nullptr, c.estimated) << c.seed;
        // EXPECT does not end the test, so the pointer is checked again before it is used.
        if (c.estimated && s->estimatedText()) {
            EXPECT_EQ(std::string(s->estimatedText()->view()), "Y1 = 0.5*X1\r\n") << c.seed;
        }
        EXPECT_EQ(s->sampleObservations, c.observations) << c.seed;
        // Balance and sample count entered the record with the same version, so a case without the
        // one has no stored value for the other.
        EXPECT_EQ(s->balanced, c.observations < 0 ? 0 : 1) << c.seed;
    }
}

// Damages one field of a good image at a time and expects a null result with errReadingFile.
TEST_F(SystemRecords, DamagedRecordsFailCleanly)
{
    const Bytes good = seedImage("system_current_handmade");
    // Position of the system's main part in the image, put together from three bytes with the
    // lowest first; << binds tighter than |, so no parentheses are needed. Offsets into the main
    // part follow from the write order: seven 18-byte entries end at 126, the view flags put the
    // text length at 128, and the fields after it put the message count at 150 and the option
    // count at 152.
    const std::size_t at = good[48 + 10] | good[48 + 11] << 8 | good[48 + 12] << 16;
    const struct {
        std::size_t offset;
        std::int16_t value;
        const char *what;
    } cases[] = {
        {150, 11, "11 message lines"},
        {150, -1, "a negative message count"},
        {150, 2, "a message count the record has no room for"},
        {152, -3, "a negative option count"},
    };
    for (const auto &c : cases) {
        // A fresh copy per case, so the damage does not add up.
        Bytes image = good;
        // Low byte first: -3 is stored as FD FF.
        image[at + c.offset] = static_cast<std::uint8_t>(c.value & 0xFF);
        image[at + c.offset + 1] = static_cast<std::uint8_t>((c.value >> 8) & 0xFF);
        EXPECT_EQ(readImage(image), nullptr) << c.what;
        EXPECT_EQ(errorCode(), errReadingFile) << c.what;
        // Without this the next read would stop at the error still pending.
        clearError();
    }
    // A text length that is not the trailing part's.
    Bytes image = good;
    // Changes the low byte of the 32-bit text length, so the record claims far more than the 12
    // characters it carries.
    image[at + 128] = 200;
    EXPECT_EQ(readImage(image), nullptr);
    EXPECT_EQ(errorCode(), errReadingFile);
    clearError();
}

// Covers the three ways a large count is handled on saving: the sample count becomes -1, the other
// word-sized counts refuse the save, and the total observations fit their 32 bits.
TEST_F(SystemRecords, CountsBeyondSixteenBits)
{
    // A sample count beyond the word is written as unknown.
    std::unique_ptr<System> s = fullSystem();
    s->sampleObservations = 4000000;
    const std::unique_ptr<System> back = readImage(objectImageBytes(*s));
    ASSERT_TRUE(back) << errorMessageText().text();
    EXPECT_EQ(back->sampleObservations, -1);
    // Any other count beyond the word refuses the save, naming it.
    const struct {
        // A pointer to member lets one loop set a different field in each case.
        int System::*field;
        const char *what;
    } cases[] = {
        {&System::coefficientCount, "coefficients 40000"},
        {&System::equationCount, "equations 40000"},
        {&System::instrumentTotal, "instruments 40000"},
    };
    for (const auto &c : cases) {
        std::unique_ptr<System> big = fullSystem();
        (*big).*(c.field) = 40000;
        // A refused save leaves an empty image rather than a partial one.
        EXPECT_TRUE(objectImageBytes(*big).empty()) << c.what;
        EXPECT_EQ(errorCode(), errWritingFile) << c.what;
        // The detail must name both the count and its value, as fieldsFitWords puts them together.
        EXPECT_NE(errorDetail().toStdString().find(c.what), std::string::npos)
            << errorDetail().text();
        clearError();
    }
    // The total observations are 32 bits and round-trip as they are.
    s = fullSystem();
    // The same number that the sample count could not hold.
    s->totalObservations = 4000000;
    const std::unique_ptr<System> wide = readImage(objectImageBytes(*s));
    ASSERT_TRUE(wide) << errorMessageText().text();
    EXPECT_EQ(wide->totalObservations, 4000000);
}

} // namespace
} // namespace zolvin
