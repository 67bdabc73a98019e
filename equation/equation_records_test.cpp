// equation_records_test.cpp: the equation record (19) with its results (17) and summary
// statistics (18): hand-made one-object images from the record tables, round trips through the
// program's writer, the version gates of old files and records that contradict themselves.
#include "equation/equation_records.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/equation_object.h"
#include "equation/equation_test_support_internal.h"
#include "numeric/matrix/triangular_matrix.h"
#include "workfile/store/disk_buffer.h"
#include "workfile/store/memory_spec.h"
#include "workfile/store/object_factory.h"
#include "workfile/store/wf_format.h"
#include "workfile/store/work_io_file.h"
#include "workfile/testing/wf_test_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using Bytes = std::vector<std::uint8_t>;
using equation_testing::EquationSession;

// The 144-byte header of a one-object image of an unnamed object of type
// code 3 whose main record has the entry given (the sample image fixture's
// layout, workfile/testing/wf_test_fixtures.h), at version 8.minor.
void imageHeader(wf_testing::ByteFixture &f, int minor, std::uint32_t total, std::uint32_t position)
{
    f.text(0, "Zolvin File");
    f.u8(33, 1);           // one-object image
    f.u16(34, 8);          // version major
    f.u16(36, minor);      // version minor
    f.u32(42, 0xFFFFFFFF); // no label
    f.u16(46, 3);          // object type: equation
    f.entry(48, 19, total, 0, position);
    f.u32(114, 1); // root index
    f.date(122, 50, 1, 0, 0, 1, 1);
}

// An unestimated ordered-probit equation "Y C X" over "1 20" with the
// options H and M=10, version 8.438:
//   (a string record's text and NUL are its trailing part)
//   144 "Y C X" + NUL   type 3, 6 bytes
//   150 "1 20" + NUL    type 3, 5 bytes
//   155 "H" + NUL       type 3, 2 bytes
//   157 "M=10" + NUL    type 3, 5 bytes
//   162 record 19: 9 entries, method 30, hasEstimates 0, 2 options, 2 tail entries = 244 bytes
Bytes orderedEquationImage()
{
    wf_testing::ByteFixture f(406);
    imageHeader(f, 438, 244, 162);
    f.text(144, "Y C X");
    f.text(150, "1 20");
    f.text(155, "H");
    f.text(157, "M=10");
    f.entry(162, 3, 6, 6, 144); // specification
    f.entry(180, 3, 5, 5, 150); // sample
    // instruments, names, labels, dependent, both equations and results: zero
    f.u32(324, 30); // method: ordered probit
    f.u16(328, 0);  // hasEstimates
    f.u32(330, 2);  // options
    f.entry(334, 3, 2, 2, 155);
    f.entry(352, 3, 5, 5, 157);
    // variance labels and regressors: zero (370 .. 405)
    return f.bytes;
}

std::unique_ptr<Equation> readImage(const Bytes &image)
{
    object *obj = readObjectImageBytes(image.data(), image.size());
    auto *equation = asEquation(obj);
    if (!equation)
        delete obj;
    return std::unique_ptr<Equation>(equation);
}

// Sets the image's minor version.
Bytes withMinorVersion(Bytes image, int minor)
{
    image[36] = static_cast<std::uint8_t>(minor & 0xFF);
    image[37] = static_cast<std::uint8_t>(minor >> 8);
    return image;
}

// The image's object as the one entry of a workfile-layout file of version
// 8.minor (files before 8.14 have no image layout): the same records, the
// header's object entry moved into a directory of one entry at the end.
std::unique_ptr<Equation> readAsOldFile(const Bytes &image, int minor)
{
    Bytes file = withMinorVersion(image, minor);
    const std::size_t directoryAt = file.size();
    file.resize(directoryAt + directoryBytes(1));
    file[33] = 0; // the workfile layout
    NobEntry entry;
    entry.entry = decodeObjEntry(&file[48]);
    entry.objectType = 3;
    std::fill(file.begin() + 48, file.begin() + 66, 0);
    ObjEntry directory;
    directory.recordType = 1;
    directory.totalLength = static_cast<std::int32_t>(directoryBytes(1));
    directory.filePosition = static_cast<std::uint32_t>(directoryAt);
    encodeObjEntry(directory, &file[70]);
    file[directoryAt] = 1;     // low
    file[directoryAt + 4] = 1; // high
    encodeNobEntry(entry, &file[directoryAt + directoryHeadBytes]);
    std::unique_ptr<workIOFile> opened =
        workIOFile::openOnStream(std::make_unique<MemorySpec>(std::move(file)));
    if (!opened)
        return nullptr;
    EXPECT_EQ(opened->version(), 800000 + minor);
    object *obj = opened->loadObject(1);
    auto *equation = asEquation(obj);
    if (!equation)
        delete obj;
    return std::unique_ptr<Equation>(equation);
}

std::uint32_t le32(const Bytes &b, std::size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// Where the record of the results entry of the image's equation record starts.
std::size_t resultsRecordAt(const Bytes &image)
{
    const std::size_t equationAt = le32(image, 58);
    return le32(image, equationAt + 8 * objEntryBytes + 10);
}

class EquationRecords : public EquationSession {
protected:
    // An estimated LS equation "Y C X" with the options given and, from the
    // harness, estimates 1 and 2.
    std::unique_ptr<Equation> estimated(std::initializer_list<const char *> options)
    {
        auto equation = std::make_unique<Equation>();
        std::array<vstring, equationOptionCount> slots;
        std::size_t next = 0;
        for (const char *option : options)
            slots[next++] = vstring(option);
        EXPECT_TRUE(equation->setSpecificationAndEstimate(1, vstring("Y C X"), slots, nullptr,
                                                          nullptr, nullptr))
            << errorMessageText().text();
        return equation;
    }
};

TEST_F(EquationRecords, HandMadeRecordKeepsTheMethodOfAnUnestimatedEquation)
{
    const std::unique_ptr<Equation> equation = readImage(orderedEquationImage());
    ASSERT_TRUE(equation) << errorMessageText().text();
    EXPECT_EQ(equation->methodCode(), 30);
    EXPECT_EQ(equation->estimatorType(), EstimatorKind::ordered);
    EXPECT_FALSE(equation->hasEstimates());
    EXPECT_FALSE(equation->results());
    EXPECT_EQ(equation->specification, "Y C X");
    EXPECT_EQ(equation->sampleText, "1 20");
    EXPECT_EQ(equation->options[0], "H");
    EXPECT_EQ(equation->options[1], "M=10");
    EXPECT_TRUE(equation->options[2].isEmpty());
    // Zero entries: the specification is the estimation equation, which is the forecasting one.
    EXPECT_EQ(equation->estimationSharing(), Equation::TextSharing::specification);
    EXPECT_EQ(equation->forecastingEquation(), &equation->specification);
    EXPECT_FALSE(equation->instruments);
    EXPECT_FALSE(equation->varianceRegressors);

    // Written again, the members and the record are the same bytes.
    const Bytes fixture = orderedEquationImage();
    const Bytes written = objectImageBytes(*equation);
    ASSERT_EQ(written.size(), fixture.size());
    for (std::size_t at = 144; at < fixture.size(); ++at)
        ASSERT_EQ(written[at], fixture[at]) << "offset " << at;
}

TEST_F(EquationRecords, RoundTripCutsOptionsAtTheFirstEmptyOne)
{
    std::unique_ptr<Equation> equation = estimated({"H", "M=5"});
    equation->options[1] = vstring(); // H, a gap, then W=WT
    equation->options[2] = vstring("W=WT");
    equation->instruments = vstring("Z1 Z2");
    equation->varianceLabels = vstring("VL");
    equation->varianceRegressors = vstring("VR");
    equation->results()->addMessage(vstring("Convergence achieved"));
    equation->results()->sampleText = vstring("1 20");
    const Bytes image = objectImageBytes(*equation);
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    const std::unique_ptr<Equation> back = readImage(image);
    ASSERT_TRUE(back) << errorMessageText().text();
    EXPECT_EQ(back->options[0], "H");
    EXPECT_TRUE(back->options[1].isEmpty());
    EXPECT_TRUE(back->options[2].isEmpty()); // stored only up to the gap
    EXPECT_EQ(back->methodCode(), 1);
    EXPECT_TRUE(back->hasEstimates());
    EXPECT_EQ(*back->instruments, "Z1 Z2");
    EXPECT_EQ(*back->coefficientNames, "C(1) C(2) ");
    EXPECT_EQ(*back->estimationEquation(), "Y = C(1) + C(2)*X");
    EXPECT_EQ(back->forecastingSharing(), Equation::TextSharing::estimation);
    EXPECT_EQ(*back->varianceLabels, "VL");
    EXPECT_EQ(*back->varianceRegressors, "VR");
    ASSERT_TRUE(back->results());
    EXPECT_EQ(back->results()->owner(), back.get());
    EXPECT_EQ(back->results()->values(), (std::vector<double>{1.0, 2.0}));
    EXPECT_EQ(back->results()->noteCount, 4);
    EXPECT_EQ(back->results()->notes[3], "Convergence achieved");
    EXPECT_EQ(back->results()->sampleText, "1 20");
    EXPECT_EQ(back->results()->timeStamp, equation->results()->timeStamp);
    EXPECT_EQ(back->results()->covariance->order(), 2);
    EXPECT_EQ(*back->results()->covariance->elementAddress(1, 1), 0.25);
    EXPECT_EQ(back->results()->statistics->value(0), 0.5);
}

TEST_F(EquationRecords, SummaryNaIsStoredAsTheFilePlaceholder)
{
    std::unique_ptr<Equation> equation = estimated({});
    *equation->results()->statistics = summary_stat();
    equation->results()->statistics->setValue(0, 0.5);
    const Bytes image = objectImageBytes(*equation);
    // The trailing block of the summary record: 0.5, then 19 times 1e-37.
    std::vector<double> expected(20, 1e-37);
    expected[0] = 0.5;
    Bytes block(160);
    std::memcpy(block.data(), expected.data(), 160);
    EXPECT_NE(std::search(image.begin(), image.end(), block.begin(), block.end()), image.end());
    // In memory the values are NA again after writing.
    EXPECT_TRUE(isNA(equation->results()->statistics->value(1)));
    const std::unique_ptr<Equation> back = readImage(image);
    ASSERT_TRUE(back);
    const summary_stat &stats = *back->results()->statistics;
    EXPECT_EQ(stats.value(0), 0.5);
    int missing = 0;
    for (int i = 1; i < 20; ++i)
        missing += isNA(stats.value(i)) ? 1 : 0;
    EXPECT_EQ(missing, 19);
}

TEST_F(EquationRecords, ResultsWithTooManyNotesAreAFormatError)
{
    std::unique_ptr<Equation> equation = estimated({});
    const Bytes image = objectImageBytes(*equation);
    const std::size_t results = resultsRecordAt(image);
    ASSERT_EQ(image[results + 112], 3); // the note count after six entries and the time
    struct Case {
        std::uint8_t count;
        const char *why;
    };
    const Case cases[] = {
        {11, "more than ten lines"}, {10, "notes beyond the record"}, {0xFF, "a negative count"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Bytes bad = image;
        bad[results + 112] = c.count;
        bad[results + 113] = c.count == 0xFF ? 0xFF : 0;
        EXPECT_FALSE(readImage(bad));
        EXPECT_EQ(errorCode(), errReadingFile);
        clearError();
    }
}

// The covariance's order against the coefficient values: more rows than
// values is the format error; fewer (the lag coefficients of PDL terms
// follow the estimates) load.
TEST_F(EquationRecords, CovarianceLargerThanTheCoefficientsIsAFormatError)
{
    struct Case {
        int order;
        std::size_t values;
        bool loads;
    };
    const Case cases[] = {{3, 2, false}, {2, 2, true}, {2, 5, true}, {0, 2, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.order);
        std::unique_ptr<Equation> equation = estimated({});
        equation->results()->covariance = std::make_unique<TriangularMatrix>(c.order);
        equation->results()->values().assign(c.values, 1.5);
        const Bytes image = objectImageBytes(*equation);
        ASSERT_FALSE(errorPending()) << errorMessageText().text();
        const std::unique_ptr<Equation> back = readImage(image);
        EXPECT_EQ(back != nullptr, c.loads);
        if (c.loads) {
            ASSERT_TRUE(back && back->results());
            EXPECT_EQ(back->results()->covariance->order(), c.order);
            EXPECT_EQ(back->results()->values().size(), c.values);
        } else {
            EXPECT_EQ(errorCode(), errReadingFile);
        }
        clearError();
    }
}

TEST_F(EquationRecords, VersionGatesOfOldFiles)
{
    std::unique_ptr<Equation> equation = estimated({});
    const vstring forecasting("Y=C(1)+[MA(1)=C(2)]");
    equation->setForecastingEquation(&forecasting);
    equation->results()->sampleText = vstring("1960:2 1990:4");
    equation->varianceLabels = vstring("VL");
    equation->varianceRegressors = vstring("VR");
    const Bytes image = objectImageBytes(*equation);
    struct Case {
        int minor;
        const char *forecasting;
        bool labels;
        bool regressors;
    };
    const Case cases[] = {
        {7, "Y=C(1)+[MA(1)=C(2),BACKCAST=1960:2]", false, false},
        {8, "Y=C(1)+[MA(1)=C(2),BACKCAST=1960:2]", true, false},
        {10, "Y=C(1)+[MA(1)=C(2)]", true, false},
        {437, "Y=C(1)+[MA(1)=C(2)]", true, false},
        {438, "Y=C(1)+[MA(1)=C(2)]", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.minor);
        const std::unique_ptr<Equation> back = readAsOldFile(image, c.minor);
        ASSERT_TRUE(back) << errorMessageText().text();
        EXPECT_EQ(*back->forecastingEquation(), c.forecasting);
        EXPECT_EQ(*back->estimationEquation(), "Y = C(1) + C(2)*X"); // never changed
        EXPECT_EQ(back->varianceLabels.has_value(), c.labels);
        EXPECT_EQ(back->varianceRegressors.has_value(), c.regressors);
    }
}

// The pool's reading of the same record.
object *readAsPool(diskBuffer &buffer)
{
    auto equation = std::make_unique<Equation>();
    if (!readEquationRecord(buffer, *equation, true))
        return nullptr;
    return equation.release();
}

TEST_F(EquationRecords, PoolRecordsEndEarlier)
{
    std::unique_ptr<Equation> equation = estimated({});
    equation->varianceLabels = vstring("VL");
    equation->varianceRegressors = vstring("VR");
    const Bytes image = objectImageBytes(*equation);
    registerRecordReader(recordEquation, readAsPool);
    struct Case {
        int minor;
        bool labels;
    };
    for (const Case c : {Case{17, true}, Case{18, false}, Case{438, false}}) {
        SCOPED_TRACE(c.minor);
        const std::unique_ptr<Equation> back = readAsOldFile(image, c.minor);
        ASSERT_TRUE(back) << errorMessageText().text();
        EXPECT_EQ(back->varianceLabels.has_value(), c.labels);
        EXPECT_FALSE(back->varianceRegressors);
    }
    installEquationRecords();
}

TEST_F(EquationRecords, ResultsWithoutValidEstimatesAreDropped)
{
    std::unique_ptr<Equation> equation = estimated({});
    equation->setMethod(4); // probit
    Bytes image = objectImageBytes(*equation);
    const std::size_t equationAt = le32(image, 58);
    image[equationAt + 9 * objEntryBytes + 4] = 0; // hasEstimates
    const std::unique_ptr<Equation> back = readImage(image);
    ASSERT_TRUE(back) << errorMessageText().text();
    EXPECT_FALSE(back->hasEstimates());
    EXPECT_FALSE(back->results());
    EXPECT_EQ(back->methodCode(), 4);
    EXPECT_EQ(back->estimatorType(), EstimatorKind::binary);
}

// The stored method code is checked where it is read: a code no equation
// holds is the format error, estimated or not; the method table's codes load
// with their estimator type.
TEST_F(EquationRecords, UnknownMethodCodesAreAFormatError)
{
    std::unique_ptr<Equation> equation = estimated({});
    const Bytes image = objectImageBytes(*equation);
    const std::size_t methodAt = le32(image, 58) + 9 * objEntryBytes;
    ASSERT_EQ(le32(image, methodAt), 1u);
    struct Case {
        std::int32_t method;
        std::optional<EstimatorKind> loaded; // none: refused
    };
    const Case cases[] = {
        {0, std::nullopt},       {-1, std::nullopt},          {7, std::nullopt},
        {11, std::nullopt},      {25, std::nullopt},          {38, std::nullopt},
        {6, EstimatorKind::gmm}, {26, EstimatorKind::binary}, {37, EstimatorKind::count},
    };
    for (const Case &c : cases) {
        for (const std::uint8_t estimated : {1, 0}) {
            SCOPED_TRACE(std::to_string(c.method) + (estimated ? " estimated" : " not estimated"));
            Bytes changed = image;
            const auto code = static_cast<std::uint32_t>(c.method);
            for (std::size_t i = 0; i < 4; ++i)
                changed[methodAt + i] = static_cast<std::uint8_t>(code >> (8 * i));
            changed[methodAt + 4] = estimated;
            const std::unique_ptr<Equation> back = readImage(changed);
            if (!c.loaded) {
                EXPECT_FALSE(back);
                EXPECT_EQ(errorCode(), errReadingFile);
                clearError();
                continue;
            }
            ASSERT_TRUE(back) << errorMessageText().text();
            EXPECT_EQ(back->methodCode(), c.method);
            EXPECT_EQ(back->estimatorType(), *c.loaded);
            EXPECT_EQ(back->hasEstimates(), estimated == 1);
        }
    }
}

} // namespace
} // namespace zolvin
