// model_record_test.cpp: the model record (type 35) against images written by hand from its
// offset table (model/testdata/model_image_seeds.py): every field read, the bytes written back
// equal to the hand-made ones, the older versions, and damaged records refused with error 47.
#include "model/model_record.h"

#include "core/text/error_state.h"
#include "model/message_log.h"
#include "model/model_commands.h"
#include "model/model_object.h"
#include "output/text_records.h"
#include "platform/testing/test_files.h"
#include "workfile/store/work_io_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using Bytes = std::vector<std::uint8_t>;

class ModelRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        installTextRecords();
        installModelObject();
    }
    void TearDown() override { clearError(); }
};

// A seed of the image reader's fuzz target, written by model_image_seeds.py.
Bytes seedImage(const char *name)
{
    const std::string path =
        std::string(ZOLVIN_SOURCE_DIR) + "/workfile/store/fuzz_corpus/image_reader_fuzz/" + name;
    const std::string bytes = file_testing::fileText(path);
    return Bytes(bytes.begin(), bytes.end());
}

std::unique_ptr<Model> readImage(const Bytes &image)
{
    object *obj = readObjectImageBytes(image.data(), image.size());
    auto *model = dynamic_cast<Model *>(obj);
    if (!model)
        delete obj;
    return std::unique_ptr<Model>(model);
}

std::uint32_t le32(const Bytes &b, std::size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::string asText(const vstring &value)
{
    return value.toStdString();
}

TEST_F(ModelRecords, HandMadeRecordGivesEveryFieldAndIsWrittenBackByteForByte)
{
    const Bytes image = seedImage("model_current_handmade");
    const std::unique_ptr<Model> model = readImage(image);
    ASSERT_TRUE(model) << errorMessageText().text();
    const SolveSpec &s = model->solveSpec();
    EXPECT_EQ((std::array<int, 7>{s.stochastic, s.stopOnMissing, s.dynamic, s.extendedSearch,
                                  s.interactions, s.ignoreArma, s.solverCode}),
              (std::array<int, 7>{1, 0, 0, 1, 1, 1, 1}));
    EXPECT_EQ(s.trackGrid, (std::array<int, 9>{1, 1, 1, 1, 0, 1, 1, 1, 0}));
    EXPECT_EQ(s.trackAll, 0);
    EXPECT_EQ(s.maxIterations, 500);
    EXPECT_EQ(s.convergence, 1e-10);
    EXPECT_EQ(asText(s.sampleText), "1990 2000");
    EXPECT_EQ(asText(s.tracedList), "Y");
    EXPECT_EQ(asText(s.trackedList), "Y  Z");
    EXPECT_TRUE(s.innovationSampleText.isEmpty());
    EXPECT_EQ(s.tailProbability, 0.1);
    EXPECT_EQ(s.failureFraction, 0.05);
    EXPECT_EQ(s.covarianceMultiplier, 2.5);
    EXPECT_EQ((std::array<int, 4>{s.boundsFromAllDraws, s.diagonalCovariance, s.scaleVariances,
                                  s.coefficientUncertainty}),
              (std::array<int, 4>{1, 1, 0, 1}));
    EXPECT_EQ(s.repetitions, 2000);
    EXPECT_EQ((std::array<int, 3>{s.roundResults, s.roundDigits, s.zeroSmall}),
              (std::array<int, 3>{0, 5, 0}));
    EXPECT_EQ(s.zeroThreshold, 1e-9);
    EXPECT_EQ(s.detailedMessages, 1);
    EXPECT_EQ(s.initExcludedFromActuals, 0);
    const ScenarioList &list = model->scenarios();
    ASSERT_EQ(list.count(), 3);
    const Scenario &high = *list.at(2);
    EXPECT_EQ(asText(high.name), "High");
    EXPECT_EQ(asText(high.alias), "_HI");
    EXPECT_EQ(asText(high.overrideList), "X");
    EXPECT_EQ(asText(high.excludeList), "Z(\"1990 1995\")");
    EXPECT_EQ(high.protection, scenarioProtectedByUser);
    EXPECT_EQ(list.at(1)->protection, scenarioBuiltIn);
    EXPECT_EQ(model->activeScenario(), &high);
    EXPECT_EQ(model->alternateScenario(), list.at(1));
    EXPECT_EQ(model->specificationText(), "Y = 2*X");
    EXPECT_EQ(std::string(model->messages().view()), "Last solve");
    // The writer puts the same records in the same order: the bytes after
    // the header are the hand-made ones; the main part is 428 bytes.
    const Bytes again = objectImageBytes(*model);
    ASSERT_EQ(again.size(), image.size());
    for (std::size_t at = 144; at < image.size(); ++at)
        ASSERT_EQ(again[at], image[at]) << "offset " << at;
    EXPECT_EQ(le32(again, 48 + 2) - le32(again, 48 + 6), 428u);
}

TEST_F(ModelRecords, NewModelRoundTrips)
{
    Model model(0, vstring("EQ1"));
    const Bytes image = objectImageBytes(model);
    ASSERT_FALSE(image.empty()) << errorMessageText().text();
    const std::unique_ptr<Model> back = readImage(image);
    ASSERT_TRUE(back) << errorMessageText().text();
    EXPECT_EQ(back->specificationText(), ":EQ1\r\n");
    ASSERT_EQ(back->scenarios().count(), 3);
    EXPECT_EQ(asText(back->scenarios().at(2)->name), "Scenario 1");
    EXPECT_EQ(back->activeScenario(), back->scenarios().at(1));
    EXPECT_EQ(back->alternateScenario(), back->scenarios().at(1));
    EXPECT_EQ(back->solveSpec().tailProbability, 0.05);
    EXPECT_EQ(objectImageBytes(*back), image);
    // A list without an active choice is written with the first scenario active,
    // so that the record reads back.
    model.scenarios().setActive(nullptr);
    const std::unique_ptr<Model> first = readImage(objectImageBytes(model));
    ASSERT_TRUE(first) << errorMessageText().text();
    EXPECT_EQ(first->activeScenario(), first->scenarios().at(0));
    EXPECT_EQ(first->alternateScenario(), first->scenarios().at(1));
}

TEST_F(ModelRecords, OlderVersionsAndMissingRoles)
{
    struct Case {
        const char *seed;
        double tail;
        int detailed;
        int initExcluded;
        int scenarios;
        int active;
        int alternate;
    };
    const Case cases[] = {
        {"model_v800433", 0.05, 0, 1, 3, 1, 1},
        {"model_v800434", 0.9, 0, 1, 3, 2, 1}, // the level 0.1 stored: tail 0.9
        {"model_v800435", 0.05, 1, 1, 3, 2, 1},
        {"model_v800436", 0.1, 1, 1, 3, 2, 1},
        {"model_no_alternate", 0.1, 1, 0, 3, 2, 2},
        {"model_grid12", 0.1, 1, 0, 3, 2, 1},
    };
    for (const Case &c : cases) {
        const std::unique_ptr<Model> model = readImage(seedImage(c.seed));
        ASSERT_TRUE(model) << c.seed << ": " << errorMessageText().text();
        EXPECT_NEAR(model->solveSpec().tailProbability, c.tail, 1e-15) << c.seed;
        EXPECT_EQ(model->solveSpec().detailedMessages, c.detailed) << c.seed;
        EXPECT_EQ(model->solveSpec().initExcludedFromActuals, c.initExcluded) << c.seed;
        EXPECT_EQ(model->scenarios().count(), c.scenarios) << c.seed;
        EXPECT_EQ(model->scenarios().indexOf(model->activeScenario()), c.active) << c.seed;
        EXPECT_EQ(model->scenarios().indexOf(model->alternateScenario()), c.alternate) << c.seed;
    }
    // Past the ninth grid value the reader skips; the fields after the grid stay in place.
    const std::unique_ptr<Model> wide = readImage(seedImage("model_grid12"));
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->solveSpec().trackGrid, (std::array<int, 9>{1, 1, 1, 1, 0, 1, 1, 1, 0}));
    EXPECT_EQ(wide->solveSpec().maxIterations, 500);
    EXPECT_EQ(asText(wide->scenarios().at(2)->alias), "_HI");
    const std::unique_ptr<Model> old = readImage(seedImage("model_v800433"));
    ASSERT_TRUE(old);
    EXPECT_EQ(old->specificationText(), ":EQ1");
    // Such old texts kept statements: they run as the record is read and leave the text.
    const std::unique_ptr<Model> statements = readImage(seedImage("model_v800433_statements"));
    ASSERT_TRUE(statements) << errorMessageText().text();
    EXPECT_EQ(statements->specificationText(), ":EQ1\r\nY = Z\r\n");
    EXPECT_EQ(asText(statements->solveSpec().tracedList), "Y");
    // Baseline is built in: the statements went to the first writable scenario.
    EXPECT_EQ(asText(statements->activeScenario()->name), "Scenario 1");
    EXPECT_EQ(asText(statements->activeScenario()->excludeList), "Z(\"1990 1990\")");
}

TEST_F(ModelRecords, DamagedRecordsAreFormatErrors)
{
    for (const char *seed : {"model_bad_alias", "model_shared_alias", "model_bad_text_length",
                             "model_scenarios_past_end"}) {
        const std::unique_ptr<Model> model = readImage(seedImage(seed));
        EXPECT_FALSE(model) << seed;
        EXPECT_EQ(errorCode(), errReadingFile) << seed << ": " << errorMessageText().text();
        clearError();
    }
    // Every cut of the record's main part fails cleanly.
    const Bytes image = seedImage("model_current_handmade");
    const std::size_t main = le32(image, 48 + 10);
    for (std::size_t cut = 2; cut < 428; cut += 6) {
        Bytes shorter = image;
        // Shrink the main part by moving the trailing text's start: total and trailing kept
        // consistent, so the record is cut at the given length.
        const std::uint32_t total = static_cast<std::uint32_t>(cut + 8);
        for (int i = 0; i < 4; ++i)
            shorter[48 + 2 + i] = static_cast<std::uint8_t>(total >> (8 * i));
        std::copy(image.end() - 8, image.end(), shorter.begin() + static_cast<long>(main + cut));
        const std::unique_ptr<Model> model = readImage(shorter);
        EXPECT_FALSE(model) << cut;
        EXPECT_NE(errorCode(), 0) << cut;
        clearError();
    }
}

} // namespace
} // namespace zolvin
