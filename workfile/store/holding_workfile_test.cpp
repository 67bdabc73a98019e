// holding_workfile_test.cpp: the loaders of holding workfiles: .DB text files (ranges, values,
// names, failures that leave nothing behind), names asked for in the FetchName dialog, objects
// from another open workfile and one-object image files.
#include "workfile/store/holding_workfile.h"

#include "command/testing/session_test.h"
#include "core/dates/basedate.h"
#include "core/objects/object_list.h"
#include "core/objects/type_codes.h"
#include "core/text/na.h"
#include "numeric/matrix/vector.h"
#include "platform/fs/paths.h"
#include "platform/testing/scratch_folder.h"
#include "series/series.h"
#include "series/series_list.h"
#include "workfile/store/file_specification.h"
#include "workfile/store/work_io_file.h"

#include <cmath>
#include <vector>

namespace zolvin {
namespace {

using session_testing::SessionTest;

class HoldingWorkfileTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        home = &openWorkfile("HOME", freqAnnual, "2001", "2004");
    }
    std::string path(const char *name) const { return folder.file(name); }
    // The values of the only series (besides the constant) of a holding workfile.
    static std::vector<double> valuesOf(const HelperWF &holding, const char *name)
    {
        auto *s = dynamic_cast<series *>(holding.findObject(vstring(name), typeSeries, false));
        if (!s)
            return {};
        return std::vector<double>(s->storage(), s->storage() + s->length());
    }
    // Nothing of a failed load is left: home is current and has no new object.
    void expectNothingLeft(int objectsBefore) const
    {
        EXPECT_EQ(currentWorkfile(), home);
        EXPECT_EQ(home->objects()->count(), objectsBefore);
        EXPECT_EQ(openWorkfiles().count(), 1);
    }

    platform::ScratchFolder folder;
    workfile *home = nullptr;
};

TEST_F(HoldingWorkfileTest, DatabankFilesReadInTheirOwnRange)
{
    const double na = naValue;
    struct Case {
        const char *text;
        int frequency;
        const char *firstDate; // the holding workfile's observation 0
        std::vector<double> values;
    };
    const Case cases[] = {
        // Semiannual 1990S1-1991S2, CR LF line ends.
        {"\"cLast updated: 01/05/01 - 13:45\"\r\n-2\r\n1990.1\r\n1991.2\r\n1\r\n2\r\n3\r\n4\r\n",
         freqSemiannual,
         "1990:1",
         {1, 2, 3, 4}},
        // Undated from observation 5 to 10: the first four NA; "na", " NA ", 1.5e3.
        {"5\n10\nna\n NA \n1.5e3\n-2\n0\n7 \n",
         freqUndated,
         "1",
         {na, na, na, na, na, na, 1500, -2, 0, 7}},
        // Annual, a last line without its line feed.
        {"-1\n2000\n2001\n3.5\n4.5", freqAnnual, "2000", {3.5, 4.5}},
    };
    for (const Case &c : cases) {
        clearError();
        writeText(path("flow.db"), c.text);
        std::unique_ptr<HelperWF> holding = loadHelperFromDBTextFile(vstring(path("flow")));
        ASSERT_NE(holding, nullptr) << c.text << ": " << errorMessageText().text();
        EXPECT_EQ(currentWorkfile(), home);
        EXPECT_EQ(holding->frequency(), c.frequency) << c.text;
        EXPECT_EQ(holding->dates()->obsToText(0, 0, 0, 0), c.firstDate) << c.text;
        const std::vector<double> values = valuesOf(*holding, "FLOW");
        ASSERT_EQ(values.size(), c.values.size()) << c.text;
        for (std::size_t k = 0; k < values.size(); ++k) {
            if (isNA(c.values[k]))
                EXPECT_TRUE(isNA(values[k])) << c.text << " element " << k;
            else
                EXPECT_EQ(values[k], c.values[k]) << c.text << " element " << k;
        }
    }
}

TEST_F(HoldingWorkfileTest, DatabankFailuresLeaveNothingBehind)
{
    struct Case {
        const char *text;
        int error;
    };
    const Case cases[] = {
        {"0\n10\n1\n", errWrongFrequencyInFile}, // neither dated nor a first observation
        {"-3\n1990\n1991\n1\n2\n", errWrongFrequencyInFile}, // no such frequency
        {"quarterly\n", errWrongFrequencyInFile},
        {"-1\n1990\n1991\n1\n\n", errReadingFile}, // an empty value line
        {"-1\n1990\n1991\n1\nabc\n", errReadingFile},
        {"-1\n1990\n1992\n1\n2\n", errUnexpectedEndOfFile}, // a value short
        {"1\n4000001\n", errTooManyObservations},           // refused before anything is made
        {"-1\n1995\n1990\n", errSampleRange},               // ends before it starts
        {"-4\n1990.7\n1991.1\n", errIllegalDate},
    };
    const int objectsBefore = home->objects()->count();
    for (const Case &c : cases) {
        clearError();
        writeText(path("bad.db"), c.text);
        EXPECT_EQ(loadHelperFromDBTextFile(vstring(path("bad.db"))), nullptr) << c.text;
        EXPECT_EQ(errorCode(), c.error) << c.text << ": " << errorMessageText().text();
        expectNothingLeft(objectsBefore);
    }
}

TEST_F(HoldingWorkfileTest, DatabankFileNameKeepsItsCase)
{
    // Two files whose names differ in case only: the one typed is read.
    writeText(path("Gdp.db"), "-1\n2000\n2000\n1\n");
    writeText(path("GDP.DB"), "-1\n2000\n2000\n2\n");
    std::unique_ptr<HelperWF> holding = loadHelperFromDBTextFile(vstring(path("Gdp.db")));
    ASSERT_NE(holding, nullptr) << errorMessageText().text();
    EXPECT_EQ(valuesOf(*holding, "GDP"), std::vector<double>{1});
    // A case the folder does not hold finds the file all the same.
    holding = loadHelperFromDBTextFile(vstring(path("gdp.Db")));
    ASSERT_NE(holding, nullptr) << errorMessageText().text();
    EXPECT_EQ(valuesOf(*holding, "GDP").size(), 1u);
}

TEST_F(HoldingWorkfileTest, DatabankSeriesTakesTheStoredNameOnlyForAnIllegalBaseName)
{
    writeText(path("my-data.db"), "\"NAME: gdp\"\n\"cOutput\"\n-1\n2000\n2001\n1\n2\n");
    std::unique_ptr<HelperWF> holding = loadHelperFromDBTextFile(vstring(path("my-data")));
    ASSERT_NE(holding, nullptr) << errorMessageText().text();
    auto *gdp = dynamic_cast<series *>(holding->findObject("GDP", typeSeries, false));
    ASSERT_NE(gdp, nullptr);
    EXPECT_EQ(gdp->labelField(0), "Output");
    // A legal base name wins over the stored one.
    writeText(path("flow.db"), "\"NAME: gdp\"\n-1\n2000\n2000\n1\n");
    holding = loadHelperFromDBTextFile(vstring(path("flow")));
    ASSERT_NE(holding, nullptr);
    EXPECT_NE(holding->findObject("FLOW", typeSeries, false), nullptr);

    // Without a stored name the illegal name ends the load.
    const int objectsBefore = home->objects()->count();
    writeText(path("my-data.db"), "-1\n2000\n2001\n1\n2\n");
    EXPECT_EQ(loadHelperFromDBTextFile(vstring(path("my-data"))), nullptr);
    EXPECT_EQ(errorCode(), errIllegalName);
    expectNothingLeft(objectsBefore);
}

TEST_F(HoldingWorkfileTest, DatabankFileNeedsAnOpenWorkfile)
{
    writeText(path("flow.db"), "-1\n2000\n2000\n1\n");
    setCurrentWorkfile(nullptr);
    EXPECT_EQ(loadHelperFromDBTextFile(vstring(path("flow"))), nullptr);
    EXPECT_EQ(errorCode(), errNoWorkfile);
    EXPECT_EQ(currentWorkfile(), nullptr);
    clearError();
    EXPECT_EQ(loadHelperFromDBTextFile(vstring(path("missing"))), nullptr);
    EXPECT_TRUE(errorPending());
}

TEST_F(HoldingWorkfileTest, UsableNamesAskOnlyWhenTheyMust)
{
    // An argument group is dropped without asking.
    vstring name("X(1)");
    askUsableFetchName(name, vstring());
    EXPECT_EQ(name, "X");
    EXPECT_TRUE(driver.dialogs().runs().empty());

    // C and RESID always ask; an illegal answer asks again.
    driver.scriptDialog("FetchName").type(1810, "1bad").press(1);
    driver.scriptDialog("FetchName").type(1810, "coefs").press(1);
    name = "C";
    askUsableFetchName(name, vstring());
    EXPECT_EQ(name, "COEFS") << errorMessageText().text();
    EXPECT_EQ(driver.dialogs().runs().size(), 2u);

    driver.scriptDialog("FetchName").press(2);
    name = "RESID";
    askUsableFetchName(name, vstring());
    EXPECT_EQ(errorCode(), errSilent);

    // Where nobody can answer: error 80.
    clearError();
    programState().programRunning = true;
    name = "C";
    askUsableFetchName(name, vstring());
    EXPECT_EQ(errorCode(), errBatchMode);
}

TEST_F(HoldingWorkfileTest, FetchNameDialogShowsTheNameWithItsAmpersandsDoubled)
{
    std::string shown;
    driver.scriptDialog("FetchName")
        .then([&](platform::Dialog &dialog) {
            shown = dynamic_cast<platform::Control *>(dialog.control(1811))->text();
        })
        .press(2);
    vstring name("A&B");
    askUsableFetchName(name, vstring());
    EXPECT_EQ(shown, "A&&B is an illegal or reserved object name.  Enter a name to be used "
                     "in Zolvin.");
}

TEST_F(HoldingWorkfileTest, ObjectsComeFromAnotherOpenWorkfile)
{
    workfile &other = openWorkfile("OTHER", freqQuarterly, "1990:1", "1991:4");
    countingSeries("X");
    countingSeries("Y");
    auto *group = new series_list(3);
    ASSERT_TRUE(group->rename("G", true, true));
    group->addNameList("X Y(-1) LOG(Y)", false, true, 1, true, false);
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    setCurrentWorkfile(home);

    std::unique_ptr<HelperWF> holding = makeHelperWorkfile("g", "other", vstring());
    ASSERT_NE(holding, nullptr) << errorMessageText().text();
    EXPECT_EQ(currentWorkfile(), home);
    EXPECT_EQ(holding->frequency(), freqQuarterly);
    EXPECT_EQ(holding->obsCount(), 8);
    auto *copied = dynamic_cast<series_list *>(holding->findObject("G", typeGroup, false));
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->getNamesText(true, false), "X Y(-1) ");
    EXPECT_EQ(valuesOf(*holding, "Y")[7], 8);

    // A series under a new name; a missing object.
    holding = makeHelperWorkfile("x", "Other", "x2");
    ASSERT_NE(holding, nullptr) << errorMessageText().text();
    EXPECT_EQ(valuesOf(*holding, "X2").size(), 8u);
    EXPECT_EQ(makeHelperWorkfile("NOPE", "OTHER", vstring()), nullptr);
    EXPECT_EQ(errorCode(), errObjectNotFound);
    EXPECT_EQ(errorSubject(), "NOPE");
    EXPECT_EQ(currentWorkfile(), home);
    EXPECT_EQ(other.findObject("X2", 0, false), nullptr);
}

TEST_F(HoldingWorkfileTest, OneObjectImageFilesLoadUnderTheirFileName)
{
    workfile &other = openWorkfile("OTHER", freqAnnual, "1990", "1994");
    countingSeries("X");
    auto *x = dynamic_cast<series *>(other.findObject("X", typeSeries, false));
    ASSERT_TRUE(
        writeObjectImage(*x, std::make_unique<FileSpecification>(vstring(path("Flow.dbs")))));
    setCurrentWorkfile(home);

    std::unique_ptr<HelperWF> holding =
        loadHelperWorkfileFromFile(vstring(path("Flow.dbs")), vstring(), vstring());
    ASSERT_NE(holding, nullptr) << errorMessageText().text();
    EXPECT_EQ(currentWorkfile(), home);
    EXPECT_EQ(holding->obsCount(), 5);
    EXPECT_EQ(valuesOf(*holding, "FLOW"), (std::vector<double>{1, 2, 3, 4, 5}));
    EXPECT_EQ(workfileHoldFlag(), 0);

    // A file that is no image: error 491 naming the object.
    writeText(path("text.dbs"), std::string(200, 'x'));
    EXPECT_EQ(loadHelperWorkfileFromFile(vstring(path("text.dbs")), vstring(), vstring()), nullptr);
    EXPECT_EQ(errorCode(), errNotDatabankFile);
    EXPECT_EQ(errorSubject(), vstring(path("text.dbs")));
    EXPECT_EQ(currentWorkfile(), home);
}

} // namespace
} // namespace zolvin
