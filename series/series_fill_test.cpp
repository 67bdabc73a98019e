// series_fill_test.cpp: FILL, the lagged and differenced texts of series, their parsing, the
// trend series and the series expression hook.
#include "series/series.h"

#include "core/dates/sample.h"
#include "core/dates/sample_services.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/scalar_hook.h"
#include "core/objects/series_data_hook.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "core/text/string_tools.h"
#include "numeric/matrix/matrix_conversion.h"
#include "numeric/matrix/scalar.h"
#include "series/series_services.h"
#include "workfile/store/series_hooks.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_services.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// The formula engine as FILL and the texts see it, standing in for the
// expression layer: "A+B" of two integers is their sum, "BAD" fails with
// error 14, anything else is read as the defaults read it. Counts its calls.
class SumEvaluator final : public SeriesExpressionHook {
public:
    // Three outcomes are tried in order: the fixed failure, a sum of two numbers, then the default
    // reading. The default evaluateIntegerExpression calls this method virtually, so integer items
    // end up here and are counted too.
    double evaluateScalarExpression(const vstring &text) override
    {
        ++calls;
        const std::string item = text.toStdString();
        if (item == "BAD") {
            setErrorCode(errSyntax);
            return naValue;
        }
        // The search starts at the second character so that a leading sign is not taken for an
        // operator: "+7" goes on to the defaults, while "2+3" splits into 2 and 3 and gives 5.
        // Text on either side must begin with a number, since std::stod throws otherwise.
        const std::size_t plus = item.find('+', 1);
        if (plus != std::string::npos)
            return std::stod(item.substr(0, plus)) + std::stod(item.substr(plus + 1));
        // The qualified name bypasses virtual dispatch; an unqualified call would recurse without
        // end. This path is what makes "SIN(2)" end in errNotAvailable even with the evaluator
        // installed.
        return SeriesExpressionHook::evaluateScalarExpression(text);
    }
    int calls = 0;
};

// Gives each test a fresh annual workfile of five observations, so that observation numbers are
// the year minus 1990.
class FillTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Error state outlives a single test, and much of the series code returns at once while an
        // error is pending, so it is cleared before anything is built.
        clearError();
        installScalarServices();
        installWorkfileServices();
        installSeriesServices();
        // The hook receives the address of a fixture member, so it must be uninstalled before the
        // fixture is destroyed; TearDown does that.
        installSeriesExpressionHook(&evaluator_);
        wf_ = std::make_unique<workfile>();
        setCurrentWorkfile(wf_.get());
        ASSERT_TRUE(wf_->create(freqAnnual, vstring("1990"), vstring("1994")));
        x_ = new series(vstring("X"), true, true);
    }
    void TearDown() override
    {
        // The workfile and the series it owns are destroyed while the services and hooks are still
        // installed. The shared slots are emptied only afterwards, so that no later test sees what
        // this fixture installed.
        wf_.reset();
        setCurrentWorkfile(nullptr);
        installSeriesExpressionHook(nullptr);
        installCurrentWorkfileHook(nullptr);
        installSeriesDataHook(nullptr);
        installScalarHook(nullptr);
        installSampleContext(nullptr);
        setUniqueNameMaker(nullptr);
        setSeriesServices(nullptr);
        installMatrixConversionServices(nullptr);
        clearError();
    }
    // The values as text, "NA" for NA ("1 2 NA").
    static std::string shown(const series &s, int count)
    {
        // The count must not exceed the series length, because storage is read without a bounds
        // check.
        std::string text;
        for (int obs = 0; obs < count; ++obs) {
            const double v = s.storage()[obs];
            text +=
                (obs ? " " : "") + (isNA(v) ? std::string("NA") : formatNumber(v).toStdString());
        }
        return text;
    }

    SumEvaluator evaluator_;
    std::unique_ptr<workfile> wf_;
    series *x_ = nullptr; // X over 1990-1994, owned by the workfile
};

TEST_F(FillTest, FillWritesItemsAsTheOptionsSay)
{
    // A sample object excluding 1991 (observation 1) for the S option.
    auto *skip = new sample(-1, nullptr);
    ASSERT_TRUE(skip->rename(vstring("SKIP"), true, true));
    skip->setFlag(1, false);
    skip->countObs();

    struct Case {
        const char *what;
        const char *values;
        std::vector<const char *> options;
        const char *expected; // over the five observations, starting from 9 9 9 9 9
        int error;
        // Exits before the item loop leave the stamp alone, but an error inside the loop still
        // reaches markModified. Hence "loop over no items" expects true although no value changes.
        bool writes; // the series is marked modified
    };
    // With S=SKIP and O=1991 the fill starts at observation 1, which the sample excludes, so 7
    // lands on observation 2 and 8 on 3. With O=1994, 7 goes to observation 4, the series ends,
    // and the leftover 8 raises errFillCount while 7 stays written.
    const Case cases[] = {
        {"fewer values keep the rest", "1, 2, 3", {}, "1 2 3 9 9", 0, true},
        {"loop repeats the list", "1, 2, 3", {"L"}, "1 2 3 1 2", 0, true},
        {"start at the last date", "7, 8", {"O=1994"}, "9 9 9 9 7", errFillCount, true},
        {"start inside", "7, 8", {"O=1991"}, "9 7 8 9 9", 0, true},
        {"sample object skips observation 1", "7, 8", {"S=SKIP"}, "7 9 8 9 9", 0, true},
        {"sample and start", "7, 8", {"S=SKIP", "O=1991"}, "9 9 7 8 9", 0, true},
        {"current sample", "1,2,3,4,5", {"S"}, "1 2 3 4 5", 0, true},
        {"B is not for series", "1", {"B"}, "9 9 9 9 9", errFillOption, false},
        {"O without a date", "1", {"O"}, "9 9 9 9 9", errFillStart, false},
        {"O= is no date either", "1", {"O= "}, "9 9 9 9 9", errFillStart, false},
        {"O past the end", "1", {"O=1995"}, "9 9 9 9 9", errInvalidIndex, false},
        {"O before the start", "1", {"O=1989"}, "9 9 9 9 9", errInvalidIndex, false},
        {"O not a date", "1", {"O=ABC"}, "9 9 9 9 9", errIllegalDate, false},
        {"unknown sample", "1", {"S=NOSUCH"}, "9 9 9 9 9", errNotDefined, false},
        {"empty text", "", {}, "9 9 9 9 9", errFillCount, false},
        {"blank text", "  ", {"L"}, "9 9 9 9 9", errFillCount, false},
        {"loop over no items", ",", {"L"}, "9 9 9 9 9", errFillCount, true},
        {"NA and expressions", "NA, 2+3, -1.5", {}, "NA 5 -1.5 9 9", 0, true},
        {"an item that fails stops", "1, BAD, 3", {}, "1 9 9 9 9", errSyntax, true},
        {"without the engine", "1, SIN(2)", {}, "1 9 9 9 9", errNotAvailable, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Resetting to 9 makes every untouched observation recognisable. It comes before the stamp
        // is taken so that this write is not mistaken for one by the fill under test.
        x_->fill(9.0);
        std::vector<vstring> options;
        for (const char *option : c.options)
            options.emplace_back(option);
        const ModificationStamp before = x_->header().modified;
        x_->fill(vstring(c.values), options);
        EXPECT_EQ(errorCode(), c.error) << errorMessageText().text();
        // A pending error would make the next row's list fill return without doing anything.
        clearError();
        EXPECT_EQ(shown(*x_, 5), c.expected);
        EXPECT_EQ(x_->header().modified > before, c.writes);
    }
    EXPECT_GT(evaluator_.calls, 0);
}

TEST_F(FillTest, MoreValuesThanObservationsWritesWhatFits)
{
    // Destroying the workfile also destroys X, so x_ dangles from here on and must not be used in
    // this test.
    wf_.reset();
    wf_ = std::make_unique<workfile>();
    setCurrentWorkfile(wf_.get());
    ASSERT_TRUE(wf_->create(freqAnnual, vstring("1990"), vstring("1992")));
    auto *y = new series(vstring("Y"), true, true);
    // After three writes the loop stops at the series end, and the check for leftover items finds
    // "4". The error therefore comes after the values are stored, not instead of them.
    y->fill(vstring("1, 2, 3, 4"), {});
    EXPECT_EQ(errorCode(), errFillCount);
    clearError();
    EXPECT_EQ(shown(*y, 3), "1 2 3");
    // Exactly as many values as observations: no error.
    y->fill(vstring("4, 5, 6"), {});
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(shown(*y, 3), "4 5 6");
}

TEST_F(FillTest, MemberTextsOfLagsAndDifferences)
{
    struct Case {
        const char *text;
        int lag;
        int differences;
        int seasonal;
        const char *expected;
    };
    // Lags add up: -1 and -2 give -3, and a sum of 0 drops the parentheses. Differences add up as
    // well, so D(X) differenced once more is D(X,2). For a trend the date moves against the lag,
    // 1990 at lag -1 becoming 1991, and the differences leave no trace in the text.
    const Case cases[] = {
        {"X", -1, 0, 0, "X(-1)"},
        {"X(-1)", -2, 0, 0, "X(-3)"},
        {"X(-1)", 1, 0, 0, "X"},
        {"X", 0, 1, 0, "D(X)"},
        {"X(-1)", 0, 2, 0, "D(X(-1),2)"},
        {"D(X,1,4)", -1, 0, 0, "D(X(-1),1,4)"},
        {"D(X)", 0, 1, 0, "D(X,2)"},
        {"X", 2, 0, 12, "D(X(2),0,12)"},
        {"@TREND(1990)", -1, 0, 0, "@TREND(1991)"},
        {"@TREND(1992)", 2, 3, 0, "@TREND(1990)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(makeTrendExpressionText(vstring(c.text), c.lag, c.differences, c.seasonal)
                      .toStdString(),
                  c.expected)
            << c.text;
    EXPECT_FALSE(errorPending());

    EXPECT_EQ(x_->memberText(-1, 0).toStdString(), "X(-1)");
    EXPECT_EQ(x_->laggedText(-2, 1, 1).toStdString(), "D(X(-2))");
    // The constant series is C at any lag and difference.
    EXPECT_EQ(wf_->constant()->memberText(-3, 2).toStdString(), "C");
    // An item the defaults cannot read reports through the hook.
    makeTrendExpressionText(vstring("X(-K)"), 0, 0, 0);
    // "-K" has no plus sign, so the evaluator hands it to the defaults, which refuse anything but
    // a number.
    EXPECT_EQ(errorCode(), errNotAvailable);
    clearError();
}

TEST_F(FillTest, LagAndDifferenceTextsParse)
{
    struct Case {
        const char *text;
        const char *base;
        int lag;
        int differences;
        int seasonal;
    };
    // A missing second argument means one difference, but a blank one means zero: compare D(X)
    // with D(X, ,12). A bare D is an ordinary name.
    const Case cases[] = {
        {"X", "X", 0, 0, 0},    {"X(-2)", "X", -2, 0, 0},   {"D(X(-1),1,4)", "X", -1, 1, 4},
        {"D(X)", "X", 0, 1, 0}, {"D(X,0,4)", "X", 0, 0, 4}, {"D(X, ,12)", "X", 0, 0, 12},
        {"D", "D", 0, 0, 0},    {"D(2)", "2", 0, 1, 0},
    };
    for (const Case &c : cases) {
        // Starting from 99 shows that the parser sets all three outputs, even where the result is
        // 0.
        int lag = 99;
        int differences = 99;
        int seasonal = 99;
        EXPECT_EQ(parseLagDifferenceText(vstring(c.text), lag, differences, seasonal).toStdString(),
                  c.base)
            << c.text;
        EXPECT_EQ(lag, c.lag) << c.text;
        EXPECT_EQ(differences, c.differences) << c.text;
        EXPECT_EQ(seasonal, c.seasonal) << c.text;
    }
    EXPECT_FALSE(errorPending());
}

TEST_F(FillTest, TrendSeriesCountsFromItsFirstDate)
{
    wf_.reset();
    wf_ = std::make_unique<workfile>();
    setCurrentWorkfile(wf_.get());
    ASSERT_TRUE(wf_->create(freqAnnual, vstring("1990"), vstring("1999")));
    // The caller owns the returned series. As a local it is destroyed before TearDown destroys the
    // workfile.
    std::unique_ptr<series> trend(makeTrendSeries());
    ASSERT_TRUE(trend) << errorMessageText().text();
    EXPECT_EQ(trend->nameText().toStdString(), "@TREND(1990)");
    ASSERT_EQ(trend->length(), 10);
    for (int obs = 0; obs < 10; ++obs)
        EXPECT_EQ(trend->storage()[obs], obs);
    // Its own text shifted is the trend of the later date.
    EXPECT_EQ(trend->memberText(-1, 0).toStdString(), "@TREND(1991)");
    EXPECT_FALSE(errorPending());

    // With an error already pending no series is made, so the null result leaves nothing to
    // delete.
    setErrorCode(errSyntax);
    EXPECT_EQ(makeTrendSeries(), nullptr);
    clearError();
}

// A plain TEST without the fixture: no evaluator is installed, so the slot answers with the
// defaults. This relies on the FillTest teardown having emptied the slot.
TEST(SeriesExpressionHook, DefaultsReadPlainNumbersOnly)
{
    clearError();
    SeriesExpressionHook &hook = seriesExpressionHook();
    EXPECT_EQ(hook.evaluateScalarExpression(vstring(" -1.5e1 ")), -15);
    EXPECT_EQ(hook.evaluateScalarExpression(vstring("+ 7")), 7);
    EXPECT_TRUE(isNA(hook.evaluateScalarExpression(vstring("na"))));
    EXPECT_EQ(hook.evaluateIntegerExpression(vstring("-4")), -4);
    // Integer items are rounded down with floor rather than toward zero, so 2.7 gives 2 and -2.7
    // would give -3. Empty text and NA give 0 without an error.
    EXPECT_EQ(hook.evaluateIntegerExpression(vstring("2.7")), 2);
    EXPECT_EQ(hook.evaluateIntegerExpression(vstring("")), 0);
    EXPECT_EQ(hook.evaluateIntegerExpression(vstring("NA")), 0);
    EXPECT_FALSE(errorPending());
    // The limit itself is refused; 4194303 is the largest whole number accepted.
    EXPECT_EQ(hook.evaluateIntegerExpression(vstring("4194304")), 0);
    EXPECT_EQ(errorCode(), errIntegerOverflow);
    // Were the overflow error still pending, the next call would return NA at once and the old
    // code would remain in place of errNotAvailable.
    clearError();
    EXPECT_TRUE(isNA(hook.evaluateScalarExpression(vstring("X+1"))));
    EXPECT_EQ(errorCode(), errNotAvailable);
    EXPECT_EQ(errorSubject().toStdString(), "Expressions");
    clearError();
}

} // namespace
} // namespace zolvin
