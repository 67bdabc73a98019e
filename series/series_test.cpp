// series_test.cpp: making series, shifted copies, range changes with undo, naming and the
// services the series layer answers.
#include "series/series.h"

#include "core/app/program_state.h"
#include "core/dates/sample.h"
#include "core/dates/sample_services.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/object_list.h"
#include "core/objects/scalar_hook.h"
#include "core/objects/series_data_hook.h"
#include "core/objects/type_codes.h"
#include "core/objects/view_codes.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/string_tools.h"
#include "numeric/matrix/matrix_conversion.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/scalar.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "series/series_list.h"
#include "series/series_services.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_services.h"

#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace zolvin {
namespace {

std::vector<double> valuesOf(const BaseMatrix &m)
{
    return std::vector<double>(m.storage(), m.storage() + m.storedElementCount());
}

// The NA pattern and values of a series as text, "NA" for NA ("1 2 NA").
std::string shown(const BaseMatrix &m)
{
    std::string text;
    for (double v : valuesOf(m)) {
        if (!text.empty())
            text += ' ';
        text += isNA(v) ? std::string("NA") : std::to_string(static_cast<int>(v));
    }
    return text;
}

class SeriesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearError();
        installScalarServices();
        installWorkfileServices();
        installSeriesServices();
        zolvinIni().seriesTable = false;
    }
    void TearDown() override
    {
        delete wf;
        setCurrentWorkfile(nullptr);
        zolvinIni().seriesTable = false;
        installCurrentWorkfileHook(nullptr);
        installSeriesDataHook(nullptr);
        installScalarHook(nullptr);
        installSampleContext(nullptr);
        setUniqueNameMaker(nullptr);
        setSeriesServices(nullptr);
        installMatrixConversionServices(nullptr);
        clearError();
    }
    void make(int frequency, const char *start, const char *end)
    {
        wf = new workfile;
        setCurrentWorkfile(wf);
        ASSERT_TRUE(wf->create(frequency, vstring(start), vstring(end)));
    }
    // A named series holding 1, 2, ..., n.
    series *counting(const char *name)
    {
        auto *s = new series(vstring(name), true, true);
        for (int obs = 0; obs < s->length(); ++obs)
            s->storage()[obs] = obs + 1;
        return s;
    }

    workfile *wf = nullptr;
};

TEST_F(SeriesTest, NamedSeriesTakeTheWorkfileLengthAndFill)
{
    make(freqAnnual, "1990", "1999");
    zolvinIni().seriesTable = true;
    auto *x = new series(vstring("X"), true, true);
    EXPECT_EQ(x->typeCode(), typeSeries);
    EXPECT_EQ(x->length(), 10);
    EXPECT_EQ(shown(*x), "NA NA NA NA NA NA NA NA NA NA");
    EXPECT_EQ(wf->findObject(vstring("X"), typeSeries, false), x);
    EXPECT_TRUE(x->isPersistent());
    EXPECT_EQ(x->optionByte(0), 1); // "Series Table" of the settings

    auto *one = new series(vstring("&&Const2"), false, false);
    EXPECT_EQ(shown(*one), "NA NA NA NA NA NA NA NA NA NA"); // only "&&Const" exactly is 1.0
    delete one;

    // C is the coefficient vector: a series of that name stays NA and unnamed.
    auto *c = new series(vstring("C"), true, true);
    EXPECT_EQ(errorCode(), 8);
    clearError();
    EXPECT_EQ(shown(*c), "NA NA NA NA NA NA NA NA NA NA");
    EXPECT_EQ(c->nameText(), "");
    EXPECT_EQ(wf->findObject(vstring("C"), 0, false), wf->coefs());
    delete c;

    // An illegal name: error 17, unnamed.
    auto *bad = new series(vstring("1X"), true, true);
    EXPECT_EQ(errorCode(), 17);
    clearError();
    EXPECT_EQ(bad->nameText(), "");
    delete bad;

    // With an error pending nothing but the storage is made.
    setErrorCode(errSyntax);
    auto *late = new series(vstring("LATE"), true, true);
    clearError();
    EXPECT_EQ(late->nameText(), "");
    EXPECT_EQ(wf->findObject(vstring("LATE"), 0, false), nullptr);
    delete late;
}

TEST_F(SeriesTest, UnnamedSeriesPlaceholderAndCopies)
{
    make(freqAnnual, "1990", "1999");
    series blank;
    EXPECT_EQ(blank.length(), 10);
    EXPECT_EQ(shown(blank), "NA NA NA NA NA NA NA NA NA NA");
    series placeholder(true);
    EXPECT_EQ(placeholder.length(), 1);
    EXPECT_EQ(placeholder.storage()[0], 0.0); // not filled

    series *x = counting("X");
    x->setConversionWord(0x203);
    series copy(static_cast<const object &>(*x));
    EXPECT_EQ(valuesOf(copy), valuesOf(*x));
    EXPECT_EQ(copy.conversionWord(), 0x203);
    EXPECT_EQ(copy.nameText(), "");

    // A vector goes to the included observations of the current sample.
    ASSERT_TRUE(wf->currentSample()->parse(vstring("1992 1994"), 0));
    Vector v(3);
    v.storage()[0] = 7;
    v.storage()[1] = 8;
    v.storage()[2] = 9;
    series fromVector(static_cast<const object &>(v));
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(shown(fromVector), "NA NA 7 8 9 NA NA NA NA NA");
}

TEST_F(SeriesTest, ShiftedCopies)
{
    make(freqAnnual, "1990", "1999");
    series *x = counting("X");
    // k = 2: elements 0..7 are source elements 2..9, 8 and 9 NA.
    EXPECT_EQ(shown(series(*x, 2)), "3 4 5 6 7 8 9 10 NA NA");
    // k = -2: elements 0 and 1 NA, 2..9 source elements 0..7.
    EXPECT_EQ(shown(series(*x, -2)), "NA NA 1 2 3 4 5 6 7 8");
    EXPECT_EQ(shown(series(*x, 0)), "1 2 3 4 5 6 7 8 9 10");
    EXPECT_EQ(shown(series(*x, 10)), "NA NA NA NA NA NA NA NA NA NA");
    EXPECT_EQ(shown(series(*x, -12)), "NA NA NA NA NA NA NA NA NA NA");
}

TEST_F(SeriesTest, RangeChangesKeepValuesAtTheirDates)
{
    make(freqAnnual, "1990", "1999");
    series *x = counting("X");
    // 1990-1999 to 1985-2005: each value at its year, 1985-1989 and 2000-2005 NA.
    ASSERT_TRUE(wf->setRange(vstring("1985"), vstring("2005"), false));
    EXPECT_EQ(shown(*x), "NA NA NA NA NA 1 2 3 4 5 6 7 8 9 10 NA NA NA NA NA NA");
    // Shortened to 1995-1999: the last five values.
    ASSERT_TRUE(wf->setRange(vstring("1995"), vstring("1999"), false));
    EXPECT_EQ(shown(*x), "6 7 8 9 10");
    EXPECT_EQ(x->rowCount(), 5);
    EXPECT_EQ(x->columnCount(), 1);
}

TEST_F(SeriesTest, AdaptKeepingOldValuesUndoesExactly)
{
    make(freqAnnual, "1990", "1999");
    series *x = counting("X");
    const sample oldRange(*wf->currentSample());
    // A second workfile over 1995-1997 is the new range the series takes.
    workfile shorter;
    setCurrentWorkfile(&shorter);
    ASSERT_TRUE(shorter.create(freqAnnual, vstring("1995"), vstring("1997")));
    std::unique_ptr<series> old = x->adaptKeepingOldValues(oldRange);
    setCurrentWorkfile(wf);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(shown(*x), "6 7 8");
    EXPECT_EQ(x->rowCount(), 3);
    EXPECT_EQ(shown(*old), "1 2 3 4 5 6 7 8 9 10");
    x->exchangeValues(*old);
    EXPECT_EQ(shown(*x), "1 2 3 4 5 6 7 8 9 10");
    EXPECT_EQ(x->rowCount(), 10);
    EXPECT_EQ(shown(*old), "6 7 8");

    // Nothing changes while an error is pending.
    setErrorCode(errSyntax);
    EXPECT_EQ(x->adaptKeepingOldValues(oldRange), nullptr);
    clearError();
    EXPECT_EQ(x->rowCount(), 10);
}

TEST_F(SeriesTest, RenameClearsSharingAndDestructionLeavesTheLists)
{
    make(freqAnnual, "1990", "1999");
    auto *temporary = new series(false);
    temporary->setShared(true);
    (void)temporary->addReference();
    ASSERT_TRUE(temporary->rename(vstring("T"), true, true));
    EXPECT_FALSE(temporary->isShared());
    EXPECT_EQ(temporary->referenceCount(), 0);
    delete temporary;
    EXPECT_EQ(wf->findObject(vstring("T"), 0, false), nullptr);

    auto *automatic = new series(false);
    ASSERT_TRUE(wf->autoSeries()->append(automatic));
    delete automatic;
    EXPECT_EQ(wf->autoSeries()->count(), 0);
}

TEST_F(SeriesTest, RecordTypeFollowsTheStorageCode)
{
    make(freqAnnual, "1990", "1999");
    series *x = counting("X");
    EXPECT_EQ(x->recordTypeCode(), 11);
    seriesStorageCode() = seriesRecordSingle;
    EXPECT_EQ(x->recordTypeCode(), 10);
    seriesStorageCode() = seriesRecordDoubles;
    EXPECT_EQ(x->underlyingSeries(), x);
    EXPECT_EQ(x->identifierText(), "X");
    EXPECT_EQ(x->viewMenuIndex(), 1);
    EXPECT_EQ(x->procMenuIndex(), 2);
    EXPECT_FALSE(x->isExpressionSeries());
}

TEST_F(SeriesTest, CopiesAndDataTakenOver)
{
    make(freqAnnual, "1990", "1999");
    series *x = counting("X");
    nobject *copy = x->copy(vstring("Y"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->typeCode(), typeSeries);
    EXPECT_EQ(wf->findObject(vstring("Y"), typeSeries, false), copy);
    EXPECT_EQ(shown(*static_cast<series *>(copy)), shown(*x));

    auto *z = new series(vstring("Z"), true, true);
    EXPECT_TRUE(seriesDataHook().takeSeriesData(*z, *x));
    EXPECT_EQ(shown(*z), shown(*x));
    auto *m = new Matrix(1, 1);
    EXPECT_FALSE(seriesDataHook().takeSeriesData(*z, *m));
    delete m;
}

// The COPY procedure of each kind of object, to names it cannot take and to
// none: no copy is left behind, in or out of the workfile. No window takes an
// unnamed copy here (batch mode), so it goes at once; the checking build's
// leak report names any copy left over.
TEST_F(SeriesTest, FailedCopyProcedureLeavesNoCopyBehind)
{
    make(freqAnnual, "1990", "1999");
    series *x = counting("X");
    auto *group = new series_list(4);
    (void)group->insertMember(x, 0, false, -1, true);
    ASSERT_EQ(group->count(), 1);
    auto *m = new Matrix(2, 2);
    auto *v = new Vector(3);
    auto *sym = new TriangularMatrix(2);
    auto *k = new coefficient(2);
    const std::pair<nobject *, const char *> sources[] = {
        {x, "X"}, {group, "G"}, {m, "M"}, {v, "V"}, {sym, "S"}, {k, "K"}};
    for (const auto &source : sources) {
        if (source.first != x)
            ASSERT_TRUE(source.first->rename(vstring(source.second), true, true));
    }
    const int members = wf->objects()->count();

    struct Case {
        const char *arguments;
        int error;
    };
    // A program runs, so that a taken name is refused without a question.
    const Case cases[] = {
        {"", 0},           // unnamed: shown in no window, released
        {"   ", 0},        // no first word: unnamed likewise
        {"1BAD", 17},      // an illegal name
        {"C", 8},          // the coefficient vector's name
        {"OTHER", 8},      // a name held by an object of another kind
        {"SELF", 8},       // the source's own name
    };
    programState().programRunning = true;
    auto *other = new Matrix(1, 1);
    ASSERT_TRUE(other->rename(vstring("OTHER"), true, true));
    for (const auto &source : sources) {
        for (const Case &c : cases) {
            const vstring arguments =
                std::string_view(c.arguments) == "SELF" ? vstring(source.second) : vstring(c.arguments);
            int code = procedureCodeCopy;
            EXPECT_EQ(source.first->runCommand(code, {}, arguments), nullptr);
            EXPECT_EQ(errorCode(), c.error) << source.second << " \"" << c.arguments << '"';
            EXPECT_EQ(wf->objects()->count(), members + 1) << source.second << " " << c.arguments;
            clearError();
        }
    }
    programState() = ProgramState{};
    EXPECT_EQ(wf->findObject(vstring("OTHER"), 0, false), other);
}

TEST_F(SeriesTest, SeriesReadOverASample)
{
    make(freqAnnual, "1990", "1999");
    series *x = counting("X");
    x->storage()[3] = naValue;
    const std::unique_ptr<sample> range = std::make_unique<sample>(-1, nullptr);
    range->setRange(2, 5);
    range->countObs();
    MatrixConversionServices &services = matrixConversionServices();
    const vstring lag("-1");
    std::unique_ptr<Vector> lagged(services.extractSeriesVector(*x, *range, true, &lag));
    ASSERT_NE(lagged, nullptr);
    EXPECT_EQ(shown(*lagged), "2 3 NA 5"); // observations 1..4
    std::unique_ptr<Vector> present(services.extractSeriesVector(*x, *range, false, nullptr));
    EXPECT_EQ(shown(*present), "3 5 6");
    const vstring lead("+8");
    std::unique_ptr<Vector> outside(services.extractSeriesVector(*x, *range, true, &lead));
    EXPECT_EQ(shown(*outside), "NA NA NA NA"); // past the end of the range

    range->setEmptyAt(0);
    EXPECT_EQ(services.extractSeriesVector(*x, *range, true, nullptr), nullptr);
    EXPECT_EQ(errorCode(), 29);
    clearError();

    std::unique_ptr<Vector> made(services.makeSeries());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->typeCode(), typeSeries);
    EXPECT_EQ(made->length(), 10);
}

} // namespace
} // namespace zolvin
