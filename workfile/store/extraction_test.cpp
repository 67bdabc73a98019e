// extraction_test.cpp: "Extract to New Workfile" with scripted dialog answers: contiguous and
// gapped samples, the identifier series, built-in objects, groups, classes left behind, the
// failures that make nothing, and a save and reload of the result.
#include "workfile/store/extraction.h"

#include "command/testing/session_test.h"
#include "core/dates/basedate.h"
#include "core/dates/sample.h"
#include "core/objects/object_list.h"
#include "core/objects/type_codes.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/vector.h"
#include "platform/fs/paths.h"
#include "platform/testing/scratch_folder.h"
#include "series/series.h"
#include "series/series_list.h"
#include "workfile/store/workfile_io.h"

#include <vector>

namespace zolvin {
namespace {

using session_testing::SessionTest;

// Runs the extraction end to end against a small quarterly workfile whose values reveal which
// observation they came from. Each extraction test scripts the dialog's answers first, then opens
// view 20 of the source, and judges the outcome by which workfile is current afterwards. When
// nothing was made, the source stays current and an error code tells why. The series are simple
// multiples of the observation number, so an expected value also proves that the right rows were
// copied.
class ExtractionTest : public SessionTest {
protected:
    // SRC, quarterly 1990Q1-1999Q4: X = 1, 2, ..., Y = 10 X, Z, RESID = -X,
    // C starting 0.5, 1.5, the group G of X and Y(-1), and a matrix M.
    void SetUp() override
    {
        SessionTest::SetUp();
        // Ten years of four quarters give 40 observations, numbered 0 to 39 in the storage.
        source = &openWorkfile("SRC", freqQuarterly, "1990:1", "1999:4");
        countingSeries("X");
        series *y = countingSeries("Y");
        // Turns 1, 2, 3 into 10, 20, 30, so Y's values cannot be mistaken for X's.
        for (int obs = 0; obs < y->length(); ++obs)
            y->storage()[obs] *= 10;
        countingSeries("Z");
        for (int obs = 0; obs < source->obsCount(); ++obs)
            source->resid()->storage()[obs] = -(obs + 1);
        source->coefs()->storage()[0] = 0.5;
        source->coefs()->storage()[1] = 1.5;
        auto *group = new series_list(2);
        ASSERT_TRUE(group->rename("G", true, true));
        // The lagged member makes the group depend on Y itself, which the tests use to see whether
        // member series come along.
        group->addNameList("X Y(-1)", false, true, 1, true, false);
        auto *m = new Matrix(2, 2);
        ASSERT_TRUE(m->rename("M", true, true));
        ASSERT_FALSE(errorPending()) << errorMessageText().text();
    }
    // Scripts the dialog's answers and runs the extraction through the
    // workfile's view 20; answers the workfile current afterwards.
    workfile *extract(const char *sampleText, const char *keep, const char *except = "",
                      const char *identifier = "")
    {
        // The answers must be scripted before the view is opened, because the dialog runs inside
        // showView. Button 1 is OK.
        driver.scriptDialog("WfExtract")
            .type(2551, sampleText)
            .type(2552, keep)
            .type(2553, except)
            .type(2554, identifier)
            .press(1);
        // The view number only triggers the extraction; no view object comes back, whether it
        // succeeds or fails.
        EXPECT_EQ(source->showView(20, 0), nullptr);
        return currentWorkfile();
    }
    static std::vector<double> valuesOf(const workfile &wf, const char *name)
    {
        // A missing series gives an empty vector, so a comparison fails with a readable message
        // instead of crashing on a null pointer.
        auto *s = dynamic_cast<series *>(wf.findObject(vstring(name), typeSeries, false));
        if (!s)
            return {};
        return std::vector<double>(s->storage(), s->storage() + s->length());
    }
    static std::vector<double> counting(int from, int to)
    {
        // Both ends are included: 9 to 16 gives eight values.
        std::vector<double> values;
        for (int v = from; v <= to; ++v)
            values.push_back(v);
        return values;
    }

    workfile *source = nullptr;
};

TEST_F(ExtractionTest, DialogStartsFromTheSourceSample)
{
    // Narrows the current sample first, so that the text shown can be told from the workfile's
    // full range.
    ASSERT_TRUE(source->currentSample()->parse("1991:1 1992:4", 0));
    std::string sampleShown, keepShown;
    driver.scriptDialog("WfExtract")
        .then([&](platform::Dialog &dialog) {
            // The values are read while the dialog is open and checked after it has closed.
            sampleShown = dynamic_cast<platform::Edit *>(dialog.control(2551))->text();
            keepShown = dynamic_cast<platform::Edit *>(dialog.control(2552))->text();
            for (int id : {1140, 1141, 1144, 1145, 1148})
                EXPECT_TRUE(dynamic_cast<platform::Button *>(dialog.control(id))->isChecked());
        })
        .press(2);
    EXPECT_EQ(source->showView(20, 0), nullptr);
    EXPECT_EQ(sampleShown, "1991:1 1992:4");
    EXPECT_EQ(keepShown, "*");
    // Cancel makes nothing.
    EXPECT_EQ(errorCode(), errSilent);
    EXPECT_EQ(openWorkfiles().count(), 1);
    EXPECT_EQ(currentWorkfile(), source);
}

TEST_F(ExtractionTest, ContiguousSampleKeepsTheFrequencyAndTheValues)
{
    // Six full years make 24 observations. The range has no gaps, so the dated form of CREATE is
    // used and the quarterly frequency survives.
    workfile *made = extract("1990:1 1995:4", "*", "", "obsid");
    // The helper returns the current workfile, so getting the source back would mean that nothing
    // was created.
    ASSERT_NE(made, source) << errorMessageText().text();
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    EXPECT_EQ(openWorkfiles().count(), 2);
    EXPECT_EQ(made->frequency(), freqQuarterly);
    EXPECT_EQ(made->obsCount(), 24);
    EXPECT_EQ(made->dates()->obsToText(0, 0, 0, 0), "1990:1");
    EXPECT_EQ(valuesOf(*made, "X"), counting(1, 24));
    // The identifier holds source observation numbers from 1, not dates.
    EXPECT_EQ(valuesOf(*made, "OBSID"), counting(1, 24));
    // RESID into the new RESID; C into the new C; the constant stays the new one's.
    EXPECT_EQ(made->findObject("RESID", typeSeries, false), made->resid());
    // Index 23 is the 24th observation, for which the source held -24.
    EXPECT_EQ(made->resid()->storage()[23], -24);
    EXPECT_EQ(made->coefs()->storage()[1], 1.5);
    EXPECT_EQ(made->constant()->storage()[0], 1.0);
    // The group and its member series, copied once.
    auto *g = dynamic_cast<series_list *>(made->findObject("G", typeGroup, false));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->getNamesText(true, false), "X Y(-1) ");
    // Compares the pointers: the group has to refer to the copied X of the new workfile, not to a
    // second copy.
    EXPECT_EQ(g->getMember(0), made->findObject("X", typeSeries, false));
    EXPECT_NE(made->findObject("M", 0, false), nullptr);
}

TEST_F(ExtractionTest, SampleWithGapsMakesAnUndatedWorkfileOfTheIncludedObservations)
{
    // Eight quarters lose the two where X is 3 or 6, leaving six observations. The lower-case
    // names in the keep list also show that case does not matter.
    workfile *made = extract("1990:1 1991:4 IF X<>3 AND X<>6", "x y", "", "id");
    ASSERT_NE(made, source) << errorMessageText().text();
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    EXPECT_EQ(made->frequency(), freqUndated);
    EXPECT_EQ(made->obsCount(), 6);
    // The third value is 4, not 3: values close up over the gaps, and the identifier still tells
    // the source observation.
    const std::vector<double> kept{1, 2, 4, 5, 7, 8};
    EXPECT_EQ(valuesOf(*made, "X"), kept);
    EXPECT_EQ(valuesOf(*made, "ID"), kept);
    EXPECT_EQ(valuesOf(*made, "Y"), (std::vector<double>{10, 20, 40, 50, 70, 80}));
    // Z passes the class filter but is not in the keep list.
    EXPECT_EQ(made->findObject("Z", 0, false), nullptr);
}

TEST_F(ExtractionTest, UncheckedClassesAndExceptedNamesStayBehind)
{
    // Sample and keep list are left as the dialog starts them, so all 40 observations and all
    // objects are offered. M stays behind through its class, Z and G through the except list.
    driver.scriptDialog("WfExtract").check(1145, false).type(2553, "z g").press(1);
    EXPECT_EQ(source->showView(20, 0), nullptr);
    workfile *made = currentWorkfile();
    ASSERT_NE(made, source) << errorMessageText().text();
    EXPECT_EQ(made->obsCount(), 40);
    EXPECT_EQ(made->findObject("M", 0, false), nullptr);
    EXPECT_EQ(made->findObject("Z", 0, false), nullptr);
    EXPECT_EQ(made->findObject("G", 0, false), nullptr);
    EXPECT_NE(made->findObject("X", typeSeries, false), nullptr);
}

TEST_F(ExtractionTest, FailuresMakeNothing)
{
    struct Case {
        const char *sampleText;
        const char *keep;
        int error;
    };
    // Each case fails at a different step. X reaches only 40, so the first sample parses but
    // includes nothing; NOPE fails while names are collected; 2005:4 lies past the workfile's end
    // and fails in parsing.
    const Case cases[] = {
        {"1990:1 1990:4 IF X>1000", "*", errInsufficientObservations},
        {"1990:1 1990:4", "NOPE", errNotDefined},
        {"1990:1 2005:4", "*", errSampleOutsideRange},
    };
    for (const Case &c : cases) {
        // An error left pending by the previous case would end the next extraction before its
        // dialog opens.
        clearError();
        EXPECT_EQ(extract(c.sampleText, c.keep), source) << c.sampleText;
        EXPECT_EQ(errorCode(), c.error) << c.sampleText << ": " << errorMessageText().text();
        EXPECT_EQ(openWorkfiles().count(), 1) << c.sampleText;
    }
    clearError();
    (void)extract("1990:1 1990:4 IF X>1000", "*");
    EXPECT_EQ(errorDetail(), "for workfile extraction procedure");

    // No dialog in a program: error 80.
    clearError();
    // No dialog is scripted here, since with a program running the extraction must stop before one
    // is shown.
    programState().programRunning = true;
    EXPECT_EQ(source->showView(20, 0), nullptr);
    EXPECT_EQ(errorCode(), errBatchMode);
}

TEST_F(ExtractionTest, ResultSavesAndReloads)
{
    platform::ScratchFolder folder;
    // Y is not in the keep list; it can only arrive as a member of G.
    workfile *made = extract("1992:1 1993:4", "x g");
    ASSERT_NE(made, source) << errorMessageText().text();
    const vstring path(folder.file("part.zf1"));
    ASSERT_TRUE(saveWorkfileToFile(*made, path, false)) << errorMessageText().text();
    workfile *reloaded = loadWorkfileFromFile(path);
    ASSERT_NE(reloaded, nullptr) << errorMessageText().text();
    EXPECT_EQ(reloaded->obsCount(), 8);
    EXPECT_EQ(reloaded->dates()->obsToText(0, 0, 0, 0), "1992:1");
    // 1992:1 is the ninth quarter counted from 1990:1, so eight observations of X run from 9 to
    // 16.
    EXPECT_EQ(valuesOf(*reloaded, "X"), counting(9, 16));
    EXPECT_EQ(valuesOf(*reloaded, "Y"),
              (std::vector<double>{90, 100, 110, 120, 130, 140, 150, 160}));
    // Cleared before the delete, so that the current workfile cannot be left pointing at a freed
    // object.
    setCurrentWorkfile(nullptr);
    delete reloaded;
}

TEST_F(ExtractionTest, FrequencyLetters)
{
    const char *letters[] = {"A", "Q", "M", "W", "D", "7", "U", "S"};
    for (int code = 0; code < 8; ++code)
        EXPECT_EQ(frequencyLetter(code), letters[code]);
    // The code for no frequency lies outside 0 to 7, so it gives an empty text and an internal
    // error.
    EXPECT_EQ(frequencyLetter(freqNone), "");
    EXPECT_EQ(errorCode(), errInternal);
}

} // namespace
} // namespace zolvin
