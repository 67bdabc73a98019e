// logl_records_test.cpp: the likelihood record (44): a round trip of every field, a damaged note
// count, and counts beyond the record's 16-bit words.
#include "system/logl_records.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "model/model_services.h"
#include "numeric/matrix/scalar.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "output/text_records.h"
#include "platform/testing/test_files.h"
#include "system/logl_object.h"
#include "workfile/store/work_io_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using LoglBytes = std::vector<std::uint8_t>;

// Checks the likelihood record by turning objects into image bytes and reading them back, and by
// reading damaged or hand-made images. fullLogL supplies an object with recognisable values
// without running an estimation, and readLoglImage turns bytes into an owned likelihood or null.
// The tests share the pending error state, which a failed read leaves set, so it has to be cleared
// before the next read can succeed.
class LoglRecords : public ::testing::Test {
protected:
    // Runs before each test, so the installers are called several times in one process and must
    // tolerate repeated registration.
    void SetUp() override
    {
        installTextRecords();
        installModelServices();
        installLoglRecords();
    }
    // readLoglRecord gives up at once when an error is pending, so one left behind would make the
    // next test fail for an unrelated reason.
    void TearDown() override { clearError(); }
};

std::unique_ptr<LogL> readLoglImage(const LoglBytes &image)
{
    // The returned object belongs to this helper. One of another kind is deleted here and reported
    // as null, like a failed read, and deleting null does nothing.
    object *obj = readObjectImageBytes(image.data(), image.size());
    LogL *logl = asLogL(obj);
    if (!logl)
        delete obj;
    return std::unique_ptr<LogL>(logl);
}

// Two different bytes, stored as 3c 5a, so a swapped order would show. The damaged-count test
// searches the image for the same pair, so both must change together.
constexpr std::int16_t markedViewFlag = 0x5a3c;

// An estimated object with every field away from its default.
std::unique_ptr<LogL> fullLogL(int notes)
{
    auto l = std::make_unique<LogL>();
    l->appendLine("@logl lf");
    l->appendLine("lf = -(y - c(1) - c(2)*x)^2");
    l->viewFlagWord = markedViewFlag;
    l->sampleText = command(vstring("1961 1990"));
    // Each slot gets its own text, O0 to O19, so a shifted or swapped entry is noticed.
    for (int i = 0; i < loglOptionSlots; ++i)
        l->options[static_cast<std::size_t>(i)] = vstring("O" + std::to_string(i));
    // addNote maintains noteCount itself and drops lines past the tenth, so callers should ask for
    // at most 10.
    for (int i = 0; i < notes; ++i)
        l->addNote(vstring("note line " + std::to_string(i)));
    l->estimatesValid = 1;
    l->estimatedAt = 1234567890;
    l->loglSeriesName = vstring("LF");
    l->coefficientNames = command(vstring("C(1) C(2) "));
    // One third has no exact binary form, so the exact comparison after reading fails if any
    // precision is lost.
    l->logLikelihood = -1.0 / 3.0;
    l->includedObservations = 30;
    l->coefficientCount = 2;
    l->coefficients = std::make_unique<Vector>(2);
    l->coefficients->storage()[0] = 0.1;
    // Places an NA among the estimates to show that missing values survive storage; it is checked
    // with isNA instead of equality.
    l->coefficients->storage()[1] = naValue;
    l->covariance = std::make_unique<TriangularMatrix>(2);
    l->covariance->fill(-0.0625);
    return l;
}

TEST_F(LoglRecords, RoundTripKeepsEveryField)
{
    // The two ends of the allowed range, giving main parts of 478 and 658 bytes.
    for (const int notes : {0, 10}) {
        SCOPED_TRACE(notes);
        std::unique_ptr<LogL> l = fullLogL(notes);
        const LoglBytes image = objectImageBytes(*l);
        ASSERT_FALSE(image.empty()) << errorMessageText().text();
        const std::unique_ptr<LogL> back = readLoglImage(image);
        ASSERT_TRUE(back) << errorMessageText().text();
        EXPECT_EQ(std::string(back->view()), std::string(l->view()));
        EXPECT_EQ(back->viewFlagWord, markedViewFlag);
        EXPECT_EQ(back->sampleText, "1961 1990");
        for (int i = 0; i < loglOptionSlots; ++i)
            EXPECT_EQ(back->options[static_cast<std::size_t>(i)].toStdString(),
                      "O" + std::to_string(i));
        ASSERT_EQ(back->noteCount, notes);
        for (int i = 0; i < notes; ++i)
            EXPECT_EQ(back->notes[static_cast<std::size_t>(i)].toStdString(),
                      "note line " + std::to_string(i));
        EXPECT_TRUE(back->hasEstimates());
        EXPECT_EQ(back->estimatedAt, 1234567890);
        // estimationTime() answers 0 without estimates, so this also depends on the validity flag
        // having survived.
        EXPECT_EQ(back->estimationTime(), 1234567890);
        EXPECT_EQ(back->loglSeriesName, "LF");
        EXPECT_EQ(back->coefficientNames, "C(1) C(2) ");
        EXPECT_EQ(back->logLikelihood, -1.0 / 3.0);
        EXPECT_EQ(back->includedObservations, 30);
        EXPECT_EQ(back->coefficientCount, 2);
        // Stops the test before the lines below dereference a missing result.
        ASSERT_TRUE(back->coefficients && back->covariance);
        EXPECT_EQ(back->coefficients->storage()[0], 0.1);
        EXPECT_TRUE(isNA(back->coefficients->storage()[1]));
        EXPECT_EQ(*back->covariance->elementAddress(0, 1), -0.0625);
        // The object has estimates, so the reader must not have reset its view to the
        // specification.
        EXPECT_EQ(back->currentViewCode(), l->currentViewCode());
    }
    // Without results: no vector, no covariance, not valid.
    LogL empty;
    empty.appendLine("@logl lf");
    const std::unique_ptr<LogL> back = readLoglImage(objectImageBytes(empty));
    ASSERT_TRUE(back) << errorMessageText().text();
    EXPECT_FALSE(back->hasEstimates());
    // Absent results are stored as empty members and must come back as null without raising an
    // error.
    EXPECT_EQ(back->coefficients, nullptr);
    EXPECT_TRUE(isNA(back->logLikelihood));
}

// The record's note count at its place (478 - 92 bytes into the body, after the view flag, the
// text length, the sample entry, the option count and 20 option entries).
TEST_F(LoglRecords, NoteCountOutsideZeroToTenIsAFormatError)
{
    std::unique_ptr<LogL> l = fullLogL(3);
    LoglBytes image = objectImageBytes(*l);
    ASSERT_FALSE(image.empty());
    const std::uint8_t flag[] = {0x3c, 0x5a};
    // The position of the record body within the image is not assumed; it is found by the view
    // flag, which is the first field of the body.
    auto body = std::search(image.begin(), image.end(), std::begin(flag), std::end(flag));
    ASSERT_NE(body, image.end());
    // 2 bytes of view flag, 4 of text length, 18 for the sample entry, 2 of option count and 20 *
    // 18 = 360 for the options make 386.
    const std::size_t at = static_cast<std::size_t>(body - image.begin()) + 386;
    // Confirms that the offset really hits the count, which is 3 here. If the layout moves, this
    // fails instead of the test damaging some other field.
    ASSERT_EQ(image[at], 3);
    // The nearest values outside 0 to 10. Low byte first, 11 is written as 0b 00 and -1 as ff ff.
    for (const int count : {11, -1}) {
        LoglBytes damaged = image;
        damaged[at] = static_cast<std::uint8_t>(count & 0xff);
        damaged[at + 1] = static_cast<std::uint8_t>((count >> 8) & 0xff);
        EXPECT_EQ(readLoglImage(damaged), nullptr) << count;
        EXPECT_EQ(errorCode(), errReadingFile) << count;
        // Without this the second pass would be refused because of the first one's error, and
        // would pass without testing its own count.
        clearError();
    }
}

// The hand-made images of system/testdata/logl_image_seeds.py, also seeds of the image reader's
// fuzz target.
LoglBytes loglSeed(const char *name)
{
    // The path is built from the source directory fixed at compile time, so the test needs the
    // source tree at hand.
    const std::string path =
        std::string(ZOLVIN_SOURCE_DIR) + "/workfile/store/fuzz_corpus/image_reader_fuzz/" + name;
    const std::string bytes = file_testing::fileText(path);
    return LoglBytes(bytes.begin(), bytes.end());
}

TEST_F(LoglRecords, HandMadeImagesReadAsLaidOut)
{
    // These bytes do not come from writeLoglRecord, so they catch a layout change made alike in
    // writer and reader, which a round trip would miss.
    const std::unique_ptr<LogL> l = readLoglImage(loglSeed("logl_current_handmade"));
    ASSERT_TRUE(l) << errorMessageText().text();
    EXPECT_EQ(std::string(l->view()), "@LOGL LF\r\nLF = -(Y - C(1))^2\r\n");
    EXPECT_EQ(l->sampleText, "1 32");
    EXPECT_EQ(l->options[0], "M=50");
    EXPECT_EQ(l->options[1], "");
    ASSERT_EQ(l->noteCount, 1);
    EXPECT_EQ(l->notes[0], "Evaluation order: By equation");
    EXPECT_FALSE(l->hasEstimates());
    EXPECT_EQ(l->loglSeriesName, "LF");
    EXPECT_EQ(l->coefficientNames, "C(1) ");
    // The log likelihood and counts are kept although the estimates are not valid: the reader
    // clears only the flag, not the stored numbers.
    EXPECT_EQ(l->logLikelihood, -12.5);
    EXPECT_EQ(l->includedObservations, 32);
    EXPECT_EQ(l->coefficientCount, 1);
    EXPECT_EQ(l->coefficients, nullptr);
    // Eleven notes is one more than the object can hold, so the whole record is refused instead of
    // being cut to ten.
    EXPECT_EQ(readLoglImage(loglSeed("logl_eleven_notes")), nullptr);
    EXPECT_EQ(errorCode(), errReadingFile);
}

// Observations and coefficient counts are 16-bit words: beyond them -1 is written, and the
// members that need the count read NA; nothing is truncated.
TEST_F(LoglRecords, CountsBeyondTheWordReadBackUnknown)
{
    std::unique_ptr<LogL> l = fullLogL(1);
    // Above 32767, the largest value of the 16-bit word; plain truncation would give -25536.
    l->includedObservations = 40000;
    const std::unique_ptr<LogL> back = readLoglImage(objectImageBytes(*l));
    ASSERT_TRUE(back) << errorMessageText().text();
    EXPECT_EQ(back->includedObservations, -1);
    // Each count is converted on its own, so one that fits is unaffected by the other.
    EXPECT_EQ(back->coefficientCount, 2);
    // All four depend on the number of observations; the criteria are NA whenever it is 0 or less,
    // which covers the stored -1.
    for (const char *member : {"@REGOBS", "@AIC", "@SC", "@HQ"}) {
        ObjectRef ref = back->evaluateDataMember(vstring(member));
        const auto *s = dynamic_cast<const Scalar *>(ref.obj);
        ASSERT_NE(s, nullptr) << member;
        EXPECT_TRUE(isNA(s->value())) << member;
        // Released only after the last use of s, which points into the referenced object.
        ref.release();
    }
    // The likelihood is a stored field of its own and does not depend on the lost count.
    EXPECT_EQ(back->logLikelihood, -1.0 / 3.0);
}

} // namespace
} // namespace zolvin
