// statespace_record_test.cpp: the state-space record: round trips of every stored member, the
// bytes of the layout against a hand-written fixture, hand-made images of the older versions and
// layouts, the table of damaged records, counts beyond their fields, and the translation of
// version-3 texts.
#include "statespace/statespace_record.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "expr/expression_services.h"
#include "expr/testing/expr_test_fixture.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "output/dense_table.h"
#include "platform/testing/scratch_folder.h"
#include "platform/testing/test_files.h"
#include "statespace/state_space.h"
#include "statespace/translate_v3.h"
#include "workfile/store/wf_format.h"
#include "workfile/store/work_io_file.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_io.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Fixture for the record tests. It provides the expression services, the record handlers and a few
// series under the names used in the specifications, so that classifying a text can find them.
class StateSpaceRecord : public expr_testing::ExprTest {
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        installExpressionServices();
        installStateSpaceRecords();
        // The values, 1 plus the observation number, play no part in the tests of the record; the
        // names have to exist.
        for (const char *name : {"Y", "X", "Z", "LGAS", "NILE"})
            addSeriesOf(name, [](int obs) { return 1.0 + obs; });
    }
    void TearDown() override
    {
        // Several tests end with an error pending on purpose. It is cleared here so the next test
        // does not start with it, and the hook is taken out before the base class is torn down.
        clearError();
        installSeriesExpressionHook(nullptr);
        ExprTest::TearDown();
    }
};

// Returns null when reading fails or the image holds an object of another kind, which is then
// deleted here. Callers look at errorCode() to learn why.
std::unique_ptr<StateSpace> readImage(const Bytes &image)
{
    object *obj = readObjectImageBytes(image.data(), image.size());
    StateSpace *space = asStateSpace(obj);
    if (!space)
        delete obj;
    return std::unique_ptr<StateSpace>(space);
}

// The damaged and hand-made images are shared with the image reader's fuzz corpus, so changing a
// file there also changes what these tests read.
Bytes seed(const char *name)
{
    const std::string path =
        std::string(ZOLVIN_SOURCE_DIR) + "/workfile/store/fuzz_corpus/image_reader_fuzz/" + name;
    const std::string bytes = file_testing::fileText(path);
    return Bytes(bytes.begin(), bytes.end());
}

// The image's one record: its entry from the header (type, total, trailing, position).
ObjEntry imageEntry(const Bytes &image)
{
    // The entry stands at byte 48 of the image and is decoded without a byte swap, which fits
    // little-endian images.
    ObjEntry entry = decodeObjEntry(image.data() + 48);
    return entry;
}

// A text of lines, each ended by CR LF.
std::string linesOf(std::initializer_list<const char *> lines)
{
    std::string text;
    for (const char *line : lines)
        text += std::string(line) + "\r\n";
    return text;
}

// Gives a state space whose names and counts have been filled by classifying its lines. A failure
// is recorded with EXPECT, since ASSERT cannot be used in a function that returns a value.
std::unique_ptr<StateSpace> classified(std::initializer_list<const char *> lines)
{
    auto space = std::make_unique<StateSpace>(0);
    for (const char *line : lines)
        space->appendLine(line);
    EXPECT_TRUE(space->classifySpecificationLines()) << errorMessageText().text();
    return space;
}

// Every member of an estimation filled, away from its default: twelve
// messages, the 20 options, the eight stored result objects, counts above
// the signed 16-bit range where the field is unsigned.
std::unique_ptr<StateSpace> filledObject()
{
    // One signal and one state, so signalCount and stateCount are 1. The result objects below must
    // agree with these counts, or the reader drops them and the round trip fails.
    auto space = classified(
        {"@signal nile = sv1 + [var = exp(c(1))]", "@state sv1 = sv1(-1) + [var = exp(c(2))]"});
    StateSpace &s = *space;
    s.viewFlagWord = 0x1234;
    s.sampleText = command(vstring("1871 1970"));
    s.coefNames = command(vstring("C(1) C(2) "));
    s.sampleObs = 100;
    // 40000 lies above 32767 and 65535 is the largest 16-bit value, so both come back right only
    // if the fields are read without a sign.
    s.informativeObs = 40000;
    s.partialObs = 65535;
    s.coefCount = 2;
    s.diffuseCount = 1;
    s.evarCount = 3;
    s.duplicateSignals = 1;
    s.expressionSignals = 0;
    s.estimated = 1;
    s.estimatedAt = 4102444800; // 2100-01-01, past the signed 32 bits
    // Twelve messages make the main part 622 + 12*18 = 838 bytes, a size the damaged message
    // counts are later measured against.
    for (int i = 0; i < 12; ++i)
        s.addMessage(vstring("message " + std::to_string(i)));
    for (int i = 0; i < stateSpaceOptionCount; ++i)
        s.options[static_cast<std::size_t>(i)] = vstring("OPT" + std::to_string(i));
    s.logLikelihood = -632.5;
    // The column count is the first argument: one column for the single signal, with
    // signalStatisticRows rows.
    s.signalStats = std::make_unique<Matrix>(1, signalStatisticRows);
    // NA everywhere but in one element, so the comparison covers missing values and a number in
    // the same matrix.
    s.signalStats->fill(naValue);
    *s.signalStats->elementAddress(0, 0) = 2.5;
    s.signalCov = std::make_unique<TriangularMatrix>(1);
    s.signalCov->fill(1.5);
    s.initStateMean = std::make_unique<Vector>(1);
    s.initStateMean->storage()[0] = 0.0;
    s.initStateVar = std::make_unique<TriangularMatrix>(1);
    s.initStateVar->fill(naValue);
    s.finalStateMean = std::make_unique<Vector>(1);
    s.finalStateMean->storage()[0] = 798.4;
    s.finalStateVar = std::make_unique<TriangularMatrix>(1);
    s.finalStateVar->fill(4032.0);
    // Two coefficients and a covariance of order 2, to match the coefCount of 2 set above.
    s.coefs = std::make_unique<Vector>(2);
    s.coefs->storage()[0] = 9.62;
    s.coefs->storage()[1] = 7.29;
    s.coefCov = std::make_unique<TriangularMatrix>(2);
    s.coefCov->fill(0.25);
    *s.coefCov->elementAddress(1, 0) = -0.125;
    return space;
}

// Equal matrices of the same kind, NA in the same places; both null passes.
template <typename Kind>
void expectSameMatrix(const std::unique_ptr<Kind> &a, const std::unique_ptr<Kind> &b,
                      const char *what)
{
    // A result missing on one side only is a failure. Inside a helper, ASSERT leaves the helper
    // and not the test, so the remaining members are still compared.
    ASSERT_EQ(a == nullptr, b == nullptr) << what;
    if (!a)
        return;
    ASSERT_EQ(a->storedElementCount(), b->storedElementCount()) << what;
    for (int i = 0; i < a->storedElementCount(); ++i) {
        const double x = a->storage()[i];
        const double y = b->storage()[i];
        // NA is matched through isNA and numbers are compared exactly, since storing a double must
        // not round it.
        EXPECT_TRUE(isNA(x) ? isNA(y) : x == y) << what << " element " << i;
    }
}

// Compares what the record stores. Members that come from classification, such as allNames and
// meanPriorName, are left out because the current layout has no field for them.
void expectSameStoredMembers(StateSpace &a, StateSpace &b)
{
    EXPECT_EQ(std::string(a.view()), std::string(b.view()));
    EXPECT_EQ(a.viewFlagWord, b.viewFlagWord);
    EXPECT_EQ(a.signalNames, b.signalNames);
    EXPECT_EQ(a.stateNames, b.stateNames);
    EXPECT_EQ(a.sampleText, b.sampleText);
    EXPECT_EQ(a.coefNames, b.coefNames);
    EXPECT_EQ(a.sampleObs, b.sampleObs);
    EXPECT_EQ(a.informativeObs, b.informativeObs);
    EXPECT_EQ(a.partialObs, b.partialObs);
    EXPECT_EQ(a.signalCount, b.signalCount);
    EXPECT_EQ(a.stateCount, b.stateCount);
    EXPECT_EQ(a.evarCount, b.evarCount);
    EXPECT_EQ(a.diffuseCount, b.diffuseCount);
    EXPECT_EQ(a.duplicateSignals, b.duplicateSignals);
    EXPECT_EQ(a.expressionSignals, b.expressionSignals);
    EXPECT_EQ(a.estimated, b.estimated);
    EXPECT_EQ(a.estimatedAt, b.estimatedAt);
    EXPECT_EQ(a.messages, b.messages);
    EXPECT_EQ(a.options, b.options);
    EXPECT_EQ(a.coefCount, b.coefCount);
    EXPECT_TRUE(isNA(a.logLikelihood) ? isNA(b.logLikelihood) : a.logLikelihood == b.logLikelihood);
    expectSameMatrix(a.signalStats, b.signalStats, "signalStats");
    expectSameMatrix(a.signalCov, b.signalCov, "signalCov");
    expectSameMatrix(a.initStateMean, b.initStateMean, "initStateMean");
    expectSameMatrix(a.initStateVar, b.initStateVar, "initStateVar");
    expectSameMatrix(a.finalStateMean, b.finalStateMean, "finalStateMean");
    expectSameMatrix(a.finalStateVar, b.finalStateVar, "finalStateVar");
    expectSameMatrix(a.coefs, b.coefs, "coefs");
    expectSameMatrix(a.coefCov, b.coefCov, "coefCov");
}

// The records after the header: what a second save must repeat byte for byte.
Bytes recordsOf(const Bytes &image)
{
    // The records start at byte 144, behind the header. An image no longer than the header gives
    // an empty result, which the size comparison then reports.
    return image.size() > 144 ? Bytes(image.begin() + 144, image.end()) : Bytes();
}

// Saves, reads back and compares three objects: one without results, one with parameter and prior
// lines, and one with its members filled. Saving the copy again shows that nothing was altered by
// reading it.
TEST_F(StateSpaceRecord, RoundTripKeepsEveryStoredMember)
{
    struct Case {
        const char *label;
        std::unique_ptr<StateSpace> space;
    };
    // The cases own their objects and cannot be copied, so the loop below takes them by reference.
    Case cases[] = {
        {"unestimated Nile", classified({"@signal nile = sv1 + [var = exp(c(1))]",
                                         "@state sv1 = sv1(-1) + [var = exp(c(2))]"})},
        {"UK gas with PARAM and priors",
         classified({"@signal lgas = lvl + s1 + [var = exp(c(1))]",
                     "@state lvl = lvl(-1) + slp(-1)", "@state slp = slp(-1) + [var = exp(c(2))]",
                     "@state s1 = -s1(-1) - s2(-1) - s3(-1) + [var = exp(c(3))]",
                     "@state s2 = s1(-1)", "@state s3 = s2(-1)", "param c(1) -5 c(2) -7 c(3) -6",
                     "@mprior m0", "@vprior v0"})},
        {"every member filled", filledObject()},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.label);
        const Bytes image = objectImageBytes(*c.space);
        ASSERT_FALSE(image.empty()) << errorMessageText().text();
        // The writer produces the newer of the two record types, whichever type an object may have
        // been read from.
        EXPECT_EQ(imageEntry(image).recordType, recordStateSpaceOther);
        const std::unique_ptr<StateSpace> back = readImage(image);
        ASSERT_TRUE(back) << errorMessageText().text();
        expectSameStoredMembers(*c.space, *back);
        // A second save repeats the records byte for byte.
        const Bytes again = recordsOf(objectImageBytes(*back));
        const Bytes first = recordsOf(image);
        // The sizes are compared first, since the loop indexes both arrays by the length of the
        // first.
        ASSERT_EQ(again.size(), first.size());
        for (std::size_t i = 0; i < first.size(); ++i)
            ASSERT_EQ(again[i], first[i]) << "byte " << i + 144;
        // The analysis is not stored: the next classification remakes it.
        EXPECT_EQ(back->errorNames, vstring());
        // Classifying the copy shows that the stored text alone is enough to restore the names and
        // the prior that the record does not carry.
        ASSERT_TRUE(back->classifySpecificationLines()) << errorMessageText().text();
        EXPECT_EQ(back->allNames, c.space->allNames);
        EXPECT_EQ(back->meanPriorName, c.space->meanPriorName);
    }
    // An object that was never estimated has NA as its log likelihood, and it must come back as NA
    // and not as a number.
    EXPECT_TRUE(isNA(readImage(objectImageBytes(*cases[0].space))->logLikelihood));
    EXPECT_EQ(cases[1].space->meanPriorName, vstring("M0"));
}

// The hand-written hex of statespace/testdata/unestimated_record.hex: pairs of hex digits, "00*N"
// for N zero bytes, "#" to the end of a line a comment.
Bytes hexFixture(const char *name)
{
    const std::string text =
        file_testing::fileText(std::string(ZOLVIN_SOURCE_DIR) + "/statespace/testdata/" + name);
    Bytes bytes;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // Without a "#" the search gives npos, and substr then keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        for (std::string word; words >> word;) {
            const std::size_t star = word.find('*');
            // The digits before the star are hexadecimal and the repeat count behind it is
            // decimal: "00*18" adds 18 zero bytes, while "4D" adds the single byte 77.
            const int value = std::stoi(word.substr(0, star), nullptr, 16);
            const int count = star == std::string::npos ? 1 : std::stoi(word.substr(star + 1));
            bytes.insert(bytes.end(), static_cast<std::size_t>(count),
                         static_cast<std::uint8_t>(value));
        }
    }
    return bytes;
}

// A round trip cannot notice a mistake made alike in writer and reader. Comparing with bytes
// written by hand fixes the offsets themselves.
TEST_F(StateSpaceRecord, UnestimatedRecordIsTheLayoutByteForByte)
{
    StateSpace space(0);
    space.appendLine("@SIGNAL Y = SV1");
    space.appendLine("@STATE SV1 = SV1(-1)");
    // The names and counts are set by hand, without classification, so the content is known
    // exactly and matches the fixture.
    space.signalNames = command(vstring("Y "));
    space.stateNames = command(vstring("SV1 "));
    space.signalCount = 1;
    space.stateCount = 1;
    space.options[0] = vstring("M=100");
    space.coefNames = command(vstring("C(1) "));
    const Bytes image = objectImageBytes(space);
    ASSERT_FALSE(image.empty()) << errorMessageText().text();
    const ObjEntry entry = imageEntry(image);
    EXPECT_EQ(entry.recordType, recordStateSpaceOther);
    // The header takes 144 bytes and the four strings stored before the record take 3 + 5 + 6 + 6
    // = 20 with their NULs, so the record starts at 164.
    EXPECT_EQ(entry.filePosition, 164u);
    // The two lines have 17 and 22 bytes with their CR LF, and the NUL makes 40.
    EXPECT_EQ(entry.trailingLength, 40);
    EXPECT_EQ(entry.mainLength(), stateSpaceRecordBytes);
    const Bytes expected = hexFixture("unestimated_record.hex");
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(stateSpaceRecordBytes));
    // Checked before the slices below, whose iterators would otherwise run past the end of a short
    // image.
    ASSERT_GE(image.size(), 164u + 622u + 40u);
    const Bytes main(image.begin() + 164, image.begin() + 164 + 622);
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(main[i], expected[i]) << "offset " << i;
    // The slice runs to the end of the image, so the comparison also shows that nothing follows
    // the text block.
    const std::string block(image.begin() + 164 + 622, image.end());
    EXPECT_EQ(block, std::string("@SIGNAL Y = SV1\r\n@STATE SV1 = SV1(-1)\r\n") + '\0');
    // The member records before it, at the positions the fixture names.
    EXPECT_EQ(std::string(image.begin() + 144, image.begin() + 164),
              std::string("Y \0SV1 \0M=100\0C(1) \0", 20));
    // Twelve messages grow the record by 18 bytes each.
    for (int i = 0; i < 12; ++i)
        space.addMessage(vstring("line"));
    EXPECT_EQ(imageEntry(objectImageBytes(space)).mainLength(), stateSpaceRecordBytes + 12 * 18);
}

// The hand-made images of statespace/testdata/statespace_image_seeds.py.
TEST_F(StateSpaceRecord, HandMadeImagesOfEveryVersionAndLayout)
{
    // The old text uses C(1) and C(2), so the added variance terms take C(3) and C(4). The second
    // lag of SV1 becomes the first lag of the new state SV1_L1, and the old lines follow as
    // comments.
    const std::string translatedOld =
        linesOf({"\n' automatically translated state space specification",
                 "Y = C(1) + SV1 + [var=exp(C(3))]",
                 "@STATE SV1 = SV1(-1) + C(2)*SV1_L1(-1) + [var=exp(C(4))]",
                 "\n' automatically generated state lag transformations", "@STATE SV1_L1 = SV1(-1)",
                 "\n' original version 3 state space object", "' Y = C(1) + SV1",
                 "' @STATE SV1 = SV1(-1) + C(2)*SV1(-2)"});
    const std::string nile = linesOf(
        {"@SIGNAL NILE = SV1 + [VAR = EXP(C(1))]", "@STATE SV1 = SV1(-1) + [VAR = EXP(C(2))]"});
    {
        SCOPED_TRACE("current layout, type 49 and type 42 of 8.438: results kept");
        // The two images differ in record type and share their expected content, which shows that
        // type 42 from a file of version 800438 is read with the current layout.
        for (const char *name : {"sspace_current_handmade", "sspace_42_v800438"}) {
            const std::unique_ptr<StateSpace> s = readImage(seed(name));
            ASSERT_TRUE(s) << name << ": " << errorMessageText().text();
            EXPECT_EQ(std::string(s->view()), nile);
            EXPECT_EQ(s->signalNames, vstring("NILE "));
            EXPECT_EQ(s->stateNames, vstring("SV1 "));
            EXPECT_EQ(s->sampleText, vstring("1871 1970"));
            EXPECT_EQ(s->sampleObs, 100);
            // 40000 would come back negative if the field were read as a signed word.
            EXPECT_EQ(s->informativeObs, 40000);
            EXPECT_EQ(s->partialObs, 2);
            EXPECT_EQ(s->diffuseCount, 1);
            EXPECT_EQ(s->duplicateSignals, 0);
            EXPECT_EQ(s->expressionSignals, 0);
            EXPECT_EQ(s->estimated, 1);
            EXPECT_EQ(s->estimatedAt, 1234567890);
            ASSERT_EQ(s->messageCount(), 1);
            EXPECT_EQ(s->messages[0], vstring("Method: Maximum likelihood (Marquardt)"));
            EXPECT_EQ(s->options[0], vstring("M=100"));
            EXPECT_EQ(s->options[19], vstring("O19"));
            EXPECT_EQ(s->logLikelihood, -632.5);
            EXPECT_EQ(s->coefNames, vstring("C(1) "));
            EXPECT_EQ(s->coefCount, 1);
            ASSERT_TRUE(s->coefs);
            EXPECT_EQ(s->coefs->storage()[0], 9.5);
            // The covariance is absent from the image and must come back as null, without an
            // error.
            EXPECT_FALSE(s->coefCov);
        }
    }
    {
        SCOPED_TRACE("type 49 of 8.21: current layout, translated, results cleared");
        // The version alone asks for translation here: the record type is 49 and the layout the
        // current one, yet the text is rewritten and the results go.
        const std::unique_ptr<StateSpace> s = readImage(seed("sspace_49_v800021"));
        ASSERT_TRUE(s) << errorMessageText().text();
        EXPECT_EQ(std::string(s->view()), translatedOld);
        // Names, sample text and options outlast the clearing of the results, unlike the counts,
        // messages and coefficients checked below.
        EXPECT_EQ(s->signalNames, vstring("NILE "));
        EXPECT_EQ(s->sampleText, vstring("1871 1970"));
        EXPECT_EQ(s->options[0], vstring("M=100"));
        EXPECT_EQ(s->estimated, 0);
        EXPECT_EQ(s->coefCount, 0);
        EXPECT_EQ(s->sampleObs, 0);
        EXPECT_EQ(s->messageCount(), 0);
        EXPECT_TRUE(isNA(s->logLikelihood));
        EXPECT_FALSE(s->coefs);
        // Translation rewrites the text while loading, but the object must not count as changed by
        // the user.
        EXPECT_FALSE(s->unsavedChanges());
    }
    {
        SCOPED_TRACE("type 42 of 8.21: the older layout");
        const std::unique_ptr<StateSpace> s = readImage(seed("sspace_old_v800021"));
        ASSERT_TRUE(s) << errorMessageText().text();
        EXPECT_EQ(std::string(s->view()), translatedOld);
        EXPECT_EQ(s->coefNames, vstring("C(1) C(2) "));
        // The older layout stores this list, while the current layout has no field for it.
        EXPECT_EQ(s->allNames, vstring("SV1 Y "));
        EXPECT_EQ(s->sampleText, vstring("1 50"));
        // The time stamp stays although the object is no longer marked as estimated.
        EXPECT_EQ(s->estimatedAt, 1234567890);
        EXPECT_EQ(s->options[0], vstring("M=100"));
        EXPECT_EQ(s->options[1], vstring("B"));
        // The image holds fewer than 20 options, so the remaining ones keep their empty default.
        EXPECT_EQ(s->options[2], vstring());
        EXPECT_EQ(s->estimated, 0);
        EXPECT_EQ(s->coefCount, 0);
        EXPECT_EQ(s->diffuseCount, 0);
        EXPECT_EQ(s->messageCount(), 0);
        EXPECT_FALSE(s->coefs);
        // The translated text is a specification of the current language.
        EXPECT_TRUE(s->classifySpecificationLines()) << errorMessageText().text();
        // Classification finds the lag state that the translation added, after the state it was
        // made from.
        EXPECT_EQ(s->stateNames, vstring("SV1 SV1_L1 "));
    }
    {
        SCOPED_TRACE("50 options inside the record: the first 20 kept, the rest in step");
        const std::unique_ptr<StateSpace> s = readImage(seed("sspace_options_50"));
        ASSERT_TRUE(s) << errorMessageText().text();
        EXPECT_EQ(s->options[0], vstring("M=100"));
        EXPECT_EQ(s->options[19], vstring("O19"));
        // The log likelihood stands right behind the options, so a correct value shows that the 30
        // surplus entries were passed over completely.
        EXPECT_EQ(s->logLikelihood, -632.5);
        EXPECT_EQ(s->coefNames, vstring("C(1) "));
        ASSERT_TRUE(s->coefs);
        EXPECT_EQ(s->coefs->storage()[0], 9.5);
    }
}

// Reads images with one fault each and checks that no object comes back and that the expected
// error is set. The second part changes the message count in a record the program has just
// written.
TEST_F(StateSpaceRecord, DamagedRecordsAreRefused)
{
    struct Case {
        const char *seed;
        int code;
    };
    const Case cases[] = {
        {"sspace_bad_messages_200", errRecordUnderflow},
        {"sspace_bad_options_50", errRecordUnderflow},
        {"sspace_bad_negative", errRecordUnderflow},
        {"sspace_bad_text_length", errRecordUnderflow},
        {"sspace_bad_no_nul", errRecordUnderflow},
        {"sspace_bad_member_outside", errRecordUnderflow},
        // The storage layer checks every record's entry against the file first.
        {"sspace_bad_block_cut", 49},
    };
    for (const Case &c : cases) {
        // readStateSpaceRecord refuses to start while an error is pending, so one left by the case
        // before would hide the result of this one.
        clearError();
        EXPECT_EQ(readImage(seed(c.seed)), nullptr) << c.seed;
        EXPECT_EQ(errorCode(), c.code) << c.seed << ": " << errorMessageText().text();
    }
    clearError();
    // A message count past the end of a record written by the program.
    Bytes image = objectImageBytes(*filledObject());
    ASSERT_FALSE(image.empty());
    const ObjEntry entry = imageEntry(image);
    // The record holds 12 messages in 838 bytes. A count of 13 would need 856 and 11 would need
    // 820, so being wrong by one in either direction is refused; -1 fails for its sign.
    for (const int count : {13, 11, 200, -1, 32767}) {
        Bytes damaged = image;
        // The count is a 16-bit word at offset 86 of the main part, low byte first: 200 is written
        // as C8 00 and -1 as FF FF.
        damaged[entry.filePosition + 86] = static_cast<std::uint8_t>(count & 0xff);
        damaged[entry.filePosition + 87] = static_cast<std::uint8_t>((count >> 8) & 0xff);
        EXPECT_EQ(readImage(damaged), nullptr) << count;
        EXPECT_EQ(errorCode(), errRecordUnderflow) << count;
        clearError();
    }
}

// Results whose size disagrees with the counts stored beside them, and a name
// list with a stray parenthesis: the object loads, the mismatched results are
// passed over, and the output view is made with NA where they stood.
TEST_F(StateSpaceRecord, MismatchedResultsArePassedOverAndTheOutputIsShown)
{
    std::unique_ptr<StateSpace> s = filledObject();
    // A variance of order 3 beside a state count of 1. Below, a covariance of order 1 stands
    // beside two coefficients, and the statistics get 3 rows, which differs from
    // signalStatisticRows.
    s->finalStateVar = std::make_unique<TriangularMatrix>(3);
    s->finalStateVar->fill(1.0);
    s->coefCov = std::make_unique<TriangularMatrix>(1);
    s->coefCov->fill(1.0);
    s->signalStats = std::make_unique<Matrix>(1, 3);
    s->coefNames = command(vstring("C(1) ) C(2) "));
    const std::unique_ptr<StateSpace> back = readImage(objectImageBytes(*s));
    ASSERT_TRUE(back) << errorMessageText().text();
    EXPECT_EQ(back->finalStateVar, nullptr);
    EXPECT_EQ(back->coefCov, nullptr);
    EXPECT_EQ(back->signalStats, nullptr);
    // Results of the right size stay, so dropping one does not take its neighbours with it.
    ASSERT_NE(back->finalStateMean, nullptr);
    ASSERT_NE(back->coefs, nullptr);
    EXPECT_EQ(back->coefs->storage()[1], 7.29);

    const std::unique_ptr<DenseTable> table = back->makeOutputTable();
    ASSERT_TRUE(table) << errorMessageText().text();
    EXPECT_FALSE(errorPending()) << errorMessageText().text();
    std::string text;
    // Collects a block of cells as text, with a bar after each cell and a line break after each
    // row, so a search can require that two values stand side by side. Cells without text count as
    // empty.
    for (int row = 0; row < 40; ++row) {
        for (int col = 0; col < 5; ++col)
            text += table->cellText(col, row, true).value_or(vstring()).toStdString() + "|";
        text += "\n";
    }
    // The coefficient named before the fault, its value without a standard error.
    EXPECT_NE(text.find("C(1)|9.62"), std::string::npos) << text;
    EXPECT_NE(text.find("798.4"), std::string::npos) << text;
}

// Takes the counts up to their limits, where the save must succeed, and then beyond them, where it
// must fail with a message that gives the value and the field.
TEST_F(StateSpaceRecord, CountsBeyondTheirFieldsRefuseTheSave)
{
    {
        std::unique_ptr<StateSpace> s = filledObject();
        // 65535 is the largest value the field holds, and 32768 is the first one with the top bit
        // set, where a signed read would turn negative.
        s->informativeObs = 65535;
        s->partialObs = 32768;
        const std::unique_ptr<StateSpace> back = readImage(objectImageBytes(*s));
        ASSERT_TRUE(back) << errorMessageText().text();
        EXPECT_EQ(back->informativeObs, 65535);
        EXPECT_EQ(back->partialObs, 32768);
    }
    struct Case {
        void (*damage)(StateSpace &);
        const char *detail;
    };
    const Case cases[] = {
        {[](StateSpace &s) { s.informativeObs = 65536; },
         "65536 informative observations do not fit the state-space record"},
        {[](StateSpace &s) { s.partialObs = 70000; },
         "70000 partial observations do not fit the state-space record"},
        {[](StateSpace &s) { s.coefCount = 40000; },
         "40000 coefficients do not fit the state-space record"},
        {[](StateSpace &s) { s.sampleObs = -1; },
         "-1 observations do not fit the state-space record"},
    };
    // Each case damages a newly filled object, so the message can come from that one count alone.
    for (const Case &c : cases) {
        std::unique_ptr<StateSpace> s = filledObject();
        c.damage(*s);
        // A refused save gives an empty image, not a partial one.
        EXPECT_TRUE(objectImageBytes(*s).empty()) << c.detail;
        EXPECT_EQ(errorCode(), errWritingFile) << c.detail;
        // The object has no name, so the message begins with SSPACE in its place.
        EXPECT_EQ(errorMessageText(), vstring(std::string("SSPACE Error writing file ") + c.detail))
            << c.detail;
        clearError();
    }
}

// Through a workfile file: SS1 comes back from the saved file with its members; a save refused
// for a count beyond its field leaves the file as it was. With ZOLVIN_FUZZ_SEED_DIR set the saved
// file is written there as the seed statespace_workfile of the workfile reader's fuzz target.
TEST_F(StateSpaceRecord, WorkfileSaveKeepsTheObjectAndARefusedSaveKeepsTheFile)
{
    platform::ScratchFolder folder;
    const std::string path = folder.file("t.zf1");
    // The unique_ptr gives up the object because it is to be added to the workfile. The plain
    // pointer is used again below for the comparison and the second save.
    StateSpace *space = filledObject().release();
    ASSERT_TRUE(space->rename(vstring("SS1"), true, true)) << errorMessageText().text();
    ASSERT_TRUE(wf->addObject(space));
    ASSERT_TRUE(saveWorkfileToFile(*wf, vstring(path), false)) << errorMessageText().text();
    // Kept as the reference for the end of the test, where the file must still have exactly these
    // bytes.
    const std::vector<std::uint8_t> saved = file_testing::fileBytes(path);
    if (const char *seeds = std::getenv("ZOLVIN_FUZZ_SEED_DIR"))
        file_testing::writeFileBytes(std::string(seeds) + "/statespace_workfile", saved);
    {
        workfile back;
        ASSERT_TRUE(loadWorkfileFile(back, vstring(path))) << errorMessageText().text();
        // The loaded object is looked up in the second workfile and used within this block, before
        // that workfile goes out of scope.
        StateSpace *loaded = asStateSpace(back.findObject(vstring("SS1"), 0, false));
        ASSERT_NE(loaded, nullptr);
        expectSameStoredMembers(*space, *loaded);
    }
    // Makes the fixture's own workfile the current one again before the second save.
    setCurrentWorkfile(wf);
    // One more than the field can hold, so the save is refused while the file of the first save
    // still exists under the same path.
    space->partialObs = 65536;
    EXPECT_FALSE(saveWorkfileToFile(*wf, vstring(path), false));
    EXPECT_EQ(errorCode(), errWritingFile);
    // This object has been renamed, so the message begins with SS1, where an unnamed one would
    // give SSPACE.
    EXPECT_EQ(errorMessageText(),
              vstring("SS1 Error writing file 65536 partial observations do not fit the "
                      "state-space record"));
    clearError();
    // The refused save must leave the earlier file as it was, neither cut short nor replaced.
    EXPECT_EQ(file_testing::fileBytes(path), saved);
}

// A state space of the old lines, translated.
std::string translated(std::initializer_list<const char *> lines)
{
    // Translates the text directly, without a record around it, and returns the new text for
    // comparison.
    StateSpace space(0);
    for (const char *line : lines)
        space.appendLine(line);
    translateVersion3Specification(space);
    EXPECT_EQ(errorCode(), 0) << errorMessageText().text();
    return std::string(space.view());
}

TEST_F(StateSpaceRecord, Version3TextsAreTranslated)
{
    struct Case {
        const char *label;
        std::initializer_list<const char *> old;
        std::initializer_list<const char *> expected;
    };
    // Variance terms take new coefficients above the highest one in use, in line order: after C(1)
    // come C(2) and C(3). Identity and @RCOEF lines get none. A lag of 2 in a signal line becomes
    // SV1_L2, while a lag of 3 in a state line becomes SV1_L2(-1), since a state line may keep one
    // lag of its own.
    const Case cases[] = {
        {"lags deeper than one, an @RCOEF state",
         {"Y = C(1) + SV1*X + SV2", "@STATE SV1 = SV1(-1) + C(2)*SV1(-2)", "@RCOEF SV2"},
         {"\n' automatically translated state space specification",
          "Y = C(1) + SV1*X + SV2 + [var=exp(C(3))]",
          "@STATE SV1 = SV1(-1) + C(2)*SV1_L1(-1) + [var=exp(C(4))]", "@STATE SV2 = SV2(-1)",
          "\n' automatically generated state lag transformations", "@STATE SV1_L1 = SV1(-1)",
          "\n' original version 3 state space object", "' Y = C(1) + SV1*X + SV2",
          "' @STATE SV1 = SV1(-1) + C(2)*SV1(-2)", "' @RCOEF SV2"}},
        {"a lagged state in a signal line",
         {"Y = SV1(-1)", "@STATE SV1 = SV1(-1)"},
         {"\n' automatically translated state space specification", "Y = SV1_L1 + [var=exp(C(1))]",
          "@STATE SV1 = SV1(-1) + [var=exp(C(2))]",
          "\n' automatically generated state lag transformations", "@STATE SV1_L1 = SV1(-1)",
          "\n' original version 3 state space object", "' Y = SV1(-1)", "' @STATE SV1 = SV1(-1)"}},
        {"an identity takes no coefficient",
         {"@IDENTITY Z = SV1", "@STATE SV1 = SV1(-1)", "Y = C(1)*SV1"},
         {"\n' automatically translated state space specification", "Z = SV1",
          "@STATE SV1 = SV1(-1) + [var=exp(C(2))]", "Y = C(1)*SV1 + [var=exp(C(3))]",
          "\n' original version 3 state space object", "' @IDENTITY Z = SV1",
          "' @STATE SV1 = SV1(-1)", "' Y = C(1)*SV1"}},
        {"no states: bracket terms only",
         {"Y = C(1) + C(2)*X", "Z = C(3)"},
         {"\n' automatically translated state space specification",
          "Y = C(1) + C(2)*X + [var=exp(C(4))]", "Z = C(3) + [var=exp(C(5))]",
          "\n' original version 3 state space object", "' Y = C(1) + C(2)*X", "' Z = C(3)"}},
        {"PARAM, comments and priors stand unchanged",
         {"PARAM C(1) 0.5", "' the level", "@MPRIOR M0", "@VPRIOR V0", "Y = C(1) + SV1",
          "@STATE SV1 = SV1(-1)"},
         {"\n' automatically translated state space specification", "PARAM C(1) 0.5", "' the level",
          "@MPRIOR M0", "@VPRIOR V0", "Y = C(1) + SV1 + [var=exp(C(2))]",
          "@STATE SV1 = SV1(-1) + [var=exp(C(3))]", "\n' original version 3 state space object",
          "' PARAM C(1) 0.5", "' ' the level", "' @MPRIOR M0", "' @VPRIOR V0", "' Y = C(1) + SV1",
          "' @STATE SV1 = SV1(-1)"}},
        {"a state two lags deep in a signal line, a second state after it",
         {"Y = SV1(-2) + SV2", "@STATE SV1 = SV1(-1)", "@STATE SV2 = SV2(-1) + SV1(-3)"},
         {"\n' automatically translated state space specification",
          "Y = SV1_L2 + SV2 + [var=exp(C(1))]", "@STATE SV1 = SV1(-1) + [var=exp(C(2))]",
          "@STATE SV2 = SV2(-1) + SV1_L2(-1) + [var=exp(C(3))]",
          "\n' automatically generated state lag transformations", "@STATE SV1_L1 = SV1(-1)",
          "@STATE SV1_L2 = SV1_L1(-1)", "\n' original version 3 state space object",
          "' Y = SV1(-2) + SV2", "' @STATE SV1 = SV1(-1)", "' @STATE SV2 = SV2(-1) + SV1(-3)"}},
    };
    for (const Case &c : cases) {
        std::string expected;
        for (const char *line : c.expected)
            expected += std::string(line) + "\r\n";
        // The whole text is compared, so the order of the parts, the blank lines before the
        // headings and the commented copy of the old lines are checked as well.
        EXPECT_EQ(translated(c.old), expected) << c.label;
    }
    // The translation of the first case is a specification of the current language.
    StateSpace space(0);
    for (const char *line :
         {"Y = C(1) + SV1*X + SV2", "@STATE SV1 = SV1(-1) + C(2)*SV1(-2)", "@RCOEF SV2"})
        space.appendLine(line);
    translateVersion3Specification(space);
    ASSERT_TRUE(space.classifySpecificationLines()) << errorMessageText().text();
    // The state from @RCOEF comes before the generated lag state, as the lag lines are added
    // behind the translated ones.
    EXPECT_EQ(space.stateNames, vstring("SV1 SV2 SV1_L1 "));
    EXPECT_EQ(space.signalNames, vstring("Y "));
    // Two bracketed variance terms were added, one to the signal Y and one to the state SV1; SV2
    // and the lag state have none.
    EXPECT_EQ(space.inlineErrorCount, 2);
}

} // namespace
} // namespace zolvin
