// workfile_test.cpp: making workfiles, their lookups, auto series, the filtered iteration, range
// changes (with and without failures) and the list of open workfiles.
#include "workfile/store/workfile.h"

#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/dates/sample_services.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/object_list.h"
#include "core/objects/scalar_hook.h"
#include "core/objects/series_data_hook.h"
#include "core/objects/type_codes.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/string_tools.h"
#include "numeric/matrix/matrix_conversion.h"
#include "numeric/matrix/scalar.h"
#include "numeric/matrix/vector.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "series/series_services.h"
#include "workfile/store/series_hooks.h"
#include "workfile/store/workfile_list.h"
#include "workfile/store/workfile_services.h"
#include "workfile/ui/ob_filter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// Puts back the services of a program without workfiles and series.
void uninstallServices()
{
    // Null takes each service out again. TearDown calls this after deleting the fixture's
    // workfile, so the workfile is destroyed while the services it was made with are still in
    // place.
    installCurrentWorkfileHook(nullptr);
    installSeriesDataHook(nullptr);
    installScalarHook(nullptr);
    installSampleContext(nullptr);
    setUniqueNameMaker(nullptr);
    setSeriesServices(nullptr);
    installMatrixConversionServices(nullptr);
}

// A named object of any type code (equations, systems, groups ... that the
// workfile only needs to tell apart).
class TypedObject : public nobject {
public:
    explicit TypedObject(int code) : code_(code) {}
    int typeCode() const override { return code_; }

private:
    int code_;
};

// A named object whose re-shaping to a new range fails as when memory runs out.
class RefusesNewRange final : public nobject {
public:
    bool adaptToNewRange(series *scratch, const sample &oldRange) override
    {
        // A failing re-shape gives two signals, the pending error and the false result. The range
        // tests check that this very code reaches the caller of the range change.
        setErrorCode(errOutOfMemory);
        return false;
    }
};

// A sample object whose re-shaping fails.
class SampleRefusingNewRange final : public sample {
public:
    SampleRefusingNewRange() : sample(-1, nullptr) {}
    bool adaptToNewRange(series *scratch, const sample &oldRange) override
    {
        // Same failure as above, but raised by a sample, so that a range change can be stopped
        // after another sample object has already been re-shaped.
        setErrorCode(errOutOfMemory);
        return false;
    }
};

// An auto series as the expression layer would make one: unnamed, shared,
// its name text the text that defines it.
class TextSeries final : public series {
public:
    // The text is given out by nameText() while the object's own name stays empty.
    // BreakWhileRecomputing below depends on this: it knows an auto series by name() being empty.
    explicit TextSeries(const vstring &text) : series(false), text_(text) { setShared(true); }
    vstring nameText() const override { return text_; }

private:
    vstring text_;
};

// What the fake auto-series maker was asked and how it answers.
struct MakerLog {
    // Tells a series that was made from one that was found again: a second lookup of the same text
    // must leave this count as it was.
    int calls = 0;
    // The kind passed in the latest call. A lookup answered from the list of auto series does not
    // change it.
    int lastKind = 0;
    std::string rename;     // when set, the made series is named this instead of its text
    bool fail = false;      // answer null with the error failCode
    int failCode = errInternal;
    bool automatic = false; // the database registry's automatic search
};
// Global because the hooks are plain functions without a context argument. SetUp resets it, so
// settings of one test do not reach the next.
MakerLog makerLog;

series *fakeMaker(int kind, const vstring &text)
{
    // Counted before the failure branch, so refused requests count as calls too.
    ++makerLog.calls;
    makerLog.lastKind = kind;
    if (makerLog.fail) {
        setErrorCode(makerLog.failCode);
        return nullptr;
    }
    return new TextSeries(makerLog.rename.empty() ? text : vstring(makerLog.rename.c_str()));
}

bool fakeAutomaticSearch()
{
    // Off unless a test turns it on, so a plain name such as GDP is not looked for in the default
    // database.
    return makerLog.automatic;
}

// Every value of a series.
std::vector<double> valuesOf(const series *s)
{
    // A copy, so the values can be compared after a range change has replaced or moved the series'
    // storage.
    return std::vector<double>(s->storage(), s->storage() + s->length());
}

bool allEqual(const series *s, double value)
{
    for (double v : valuesOf(s)) {
        // NA is matched through isNA on both sides, so the result does not depend on whether an NA
        // compares equal to itself.
        if (!(v == value || (isNA(value) && isNA(v))))
            return false;
    }
    // A series of length zero also gives true, so tests that need a certain number of observations
    // check the length separately.
    return true;
}

// A named series whose value at each observation is its year (annual data
// from firstYear on).
series *yearSeries(const char *name, int firstYear)
{
    // The length comes from the current workfile, so one must be current first, and firstYear must
    // be its first year. With 1960 to 2000 the values run from 1960 at observation 0 to 2000 at
    // observation 40. The series enters that workfile under its name, and the tests leave its
    // deletion to the workfile.
    auto *s = new series(vstring(name), true, true);
    for (int obs = 0; obs < s->length(); ++obs)
        s->storage()[obs] = firstYear + obs;
    return s;
}

class WorkfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An error left pending would make later lookups return null at once, so each test starts
        // without one.
        clearError();
        installScalarServices();
        installWorkfileServices();
        installSeriesServices();
        programState() = ProgramState{};
        platform::scriptedQuestions().clearAsked();
        makerLog = MakerLog{};
        // Set after installSeriesServices, so the fakes are the hooks in force whatever the
        // installation did.
        autoSeriesHooks().maker = fakeMaker;
        autoSeriesHooks().automaticSearch = fakeAutomaticSearch;
    }
    void TearDown() override
    {
        // Covers the workfile held in wf; a test that makes workfiles outside this member deletes
        // them itself or hands them over. Clearing the current workfile afterwards also covers a
        // test that left another one current.
        delete wf;
        setCurrentWorkfile(nullptr);
        autoSeriesHooks() = AutoSeriesHooks{};
        programState() = ProgramState{};
        // The settings are global. The test of links sets an alias here, which would change how
        // later tests look up plain names.
        zolvinIni().defaultDatabase = DBSpec{};
        uninstallServices();
        clearError();
    }
    // A new current workfile of the frequency over start..end.
    workfile *make(int frequency, const char *start, const char *end)
    {
        // The previous workfile goes first, so pointers to its objects must not be used after a
        // second make().
        delete wf;
        wf = new workfile;
        // Made current before create because the objects a test builds next, such as a new series,
        // go into the current workfile and take its range.
        setCurrentWorkfile(wf);
        // A failure is recorded but does not stop the test, and wf is returned all the same. Tests
        // that must not go on check errorPending() themselves.
        EXPECT_TRUE(wf->create(frequency, vstring(start), vstring(end))) << errorCode();
        return wf;
    }
    series *findSeries(const char *name)
    {
        // Filters on the series type without reporting, so a missing name or an object of another
        // type gives null and leaves no error pending.
        return seriesServices().asSeries(wf->findObject(vstring(name), typeSeries, false));
    }
    // The number of questions asked so far.
    static std::size_t questionCount() { return platform::scriptedQuestions().asked().size(); }

    // Owned by the fixture: make() and TearDown delete it. A test that deletes or gives away the
    // workfile must first set this to null or to another one.
    workfile *wf = nullptr;
};

// ---- Making a workfile ---------------------------------------------------------------------

TEST_F(WorkfileTest, CreateMakesRangeSampleAndBuiltIns)
{
    make(freqAnnual, "1960", "2000");
    EXPECT_EQ(wf->obsCount(), 41); // 1960..2000
    EXPECT_EQ(wf->frequency(), freqAnnual);
    EXPECT_EQ(wf->currentSample()->nobs(), 41);
    EXPECT_EQ(wf->currentSample()->included(), 41);
    EXPECT_EQ(wf->nameText(), "UNTITLED");
    EXPECT_TRUE(wf->isModified());

    coefficient *c = wf->coefs();
    ASSERT_NE(c, nullptr);
    // The number of coefficients has nothing to do with the range: it is 751 for these 41
    // observations and still 751 after an expansion to 61.
    EXPECT_EQ(c->length(), 751);
    for (int i = 0; i < c->length(); ++i)
        ASSERT_EQ(c->storage()[i], 0.0) << i;
    EXPECT_EQ(wf->findObject(vstring("C"), 0, false), c);
    EXPECT_TRUE(c->isPersistent());

    series *resid = wf->resid();
    EXPECT_EQ(resid->length(), 41);
    // RESID starts with no values, while the constant below starts as ones in all 41 observations.
    EXPECT_TRUE(allEqual(resid, naValue));
    EXPECT_EQ(findSeries("RESID"), resid);
    EXPECT_TRUE(resid->isPersistent());

    series *constant = wf->constant();
    EXPECT_EQ(constant->length(), 41);
    EXPECT_TRUE(allEqual(constant, 1.0));
    EXPECT_EQ(findSeries("&&Const"), constant);
    // The constant can be found by name like C and RESID but belongs to another class: it is
    // internal, not built in, and is not persistent, so it is also left out of the listed objects.
    EXPECT_FALSE(constant->isPersistent());
    EXPECT_TRUE(wf->isBuiltInObject(*c));
    EXPECT_TRUE(wf->isBuiltInObject(*resid));
    EXPECT_FALSE(wf->isBuiltInObject(*constant));
    EXPECT_TRUE(wf->isInternalSeries(*constant));
    EXPECT_NE(wf->filter(), nullptr);
}

TEST_F(WorkfileTest, CreateRangeLimitsAndDates)
{
    struct Case {
        int frequency;
        const char *start;
        const char *end;
        int error;    // expected error, 0 for success
        int obsCount; // when created
    };
    // Both ends count, so 1990 to 1990 is one observation. For quarters a bare year means its
    // first quarter as a start and its last as an end: 11 years times 4 gives 44. Error 7 is a
    // reversed range and 34 one that is too long.
    const Case cases[] = {
        {freqAnnual, "1990", "1990", 0, 1},     // one observation is allowed
        {freqAnnual, "2000", "1990", 7, 0},     // end before start
        {freqQuarterly, "1990", "2000", 0, 44}, // years alone: 1990:1 to 2000:4
        {freqMonthly, "1990:2", "1990:1", 7, 0},
        {freqUndated, "1", "4000001", 34, 0},            // one over 4,000,000
        {freqAnnual, "19x0", "2000", errIllegalDate, 0}, // a bad start date
        {freqAnnual, "1990", "20x0", errIllegalDate, 0},
    };
    for (const Case &c : cases) {
        clearError();
        delete wf;
        wf = new workfile;
        setCurrentWorkfile(wf);
        // Called directly and not through make(), which would record a test failure for each range
        // that is meant to be refused.
        const bool made = wf->create(c.frequency, vstring(c.start), vstring(c.end));
        EXPECT_EQ(made, c.error == 0) << c.start << " " << c.end;
        EXPECT_EQ(errorCode(), c.error) << c.start << " " << c.end;
        // A refused range must leave no RESID behind; a workfile with built-in objects but no
        // valid range would count as half made.
        if (made)
            EXPECT_EQ(wf->obsCount(), c.obsCount) << c.start << " " << c.end;
        else
            EXPECT_EQ(wf->resid(), nullptr) << c.start << " " << c.end;
    }
}

TEST_F(WorkfileTest, CreateMakesItsSeriesForItselfWhenNotCurrent)
{
    workfile *other = make(freqAnnual, "1990", "1999");
    // The first workfile is kept in a local pointer while wf is null, and goes back into wf at the
    // end so that TearDown deletes it.
    wf = nullptr;
    auto *second = new workfile;
    ASSERT_TRUE(second->create(freqAnnual, vstring("1960"), vstring("2000")));
    EXPECT_EQ(currentWorkfile(), other); // put back afterwards
    // 41 observations are 1960 to 2000, the second workfile's own range. Had the series been made
    // for the current workfile, the length would be 10.
    EXPECT_EQ(seriesServices().asVector(second->resid())->length(), 41);
    // The first workfile must still find its own RESID: the second one's went into the second
    // one's list.
    EXPECT_EQ(other->findObject(vstring("RESID"), 0, false),
              seriesServices().asVector(other->resid()));
    delete second;
    EXPECT_EQ(currentWorkfile(), other);
    wf = other;
}

TEST_F(WorkfileTest, DestructionRestoresTheCurrentWorkfile)
{
    auto *first = new workfile;
    auto *second = new workfile;
    setCurrentWorkfile(first);
    // Deleting a workfile that is not current leaves the current one alone; deleting the current
    // one leaves none, not some other open workfile.
    delete second;
    EXPECT_EQ(currentWorkfile(), first);
    delete first;
    EXPECT_EQ(currentWorkfile(), nullptr);
}

TEST_F(WorkfileTest, RequireWorkfile)
{
    // The missing workfile is reported twice, as the returned code and as the pending error, both
    // 20.
    EXPECT_EQ(requireWorkfile(), 20);
    EXPECT_EQ(errorCode(), 20);
    clearError();
    make(freqAnnual, "1990", "1999");
    EXPECT_EQ(requireWorkfile(), 0);
    setErrorCode(errSyntax);
    // A workfile exists here, yet the answer is not zero: a pending error alone makes the call
    // refuse, so a caller may test this one result before starting work.
    EXPECT_NE(requireWorkfile(), 0);
    EXPECT_EQ(errorCode(), errSyntax); // the pending error stays
}

// ---- Names and lookups -------------------------------------------------------------------------

TEST_F(WorkfileTest, LookupsSearchAliasesThenLocalObjects)
{
    make(freqAnnual, "1990", "1999");
    auto *m = new Matrix(2, 2);
    // Renaming is what puts a new object into the current workfile; the lookups below find it
    // without any call to addObject.
    ASSERT_TRUE(m->rename(vstring("M"), true, true));
    EXPECT_EQ(wf->findObject(vstring("M"), 0, false), m);
    EXPECT_EQ(wf->findObject(vstring("M"), typeMatrixFamily, false), m); // 36: matrix family
    // A name that exists under another type is treated as not found, and no error is set because
    // reporting is off.
    EXPECT_EQ(wf->findObject(vstring("M"), typeSeries, false), nullptr);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(wf->findObject(vstring("NOPE"), 0, true), nullptr);
    EXPECT_EQ(errorCode(), 6);
    EXPECT_EQ(errorSubject(), "NOPE");
    clearError();

    // A subroutine's local objects take new objects and hide the workfile's.
    objectList local(4, true);
    wf->setLocalObjects(&local);
    // There is no fallback to the workfile: M still exists but cannot be seen while local objects
    // are set.
    EXPECT_EQ(wf->findObject(vstring("M"), 0, false), nullptr);
    auto *v = new Vector(3);
    ASSERT_TRUE(v->rename(vstring("V"), true, true));
    EXPECT_EQ(local.count(), 1);
    EXPECT_EQ(wf->findObject(vstring("V"), 0, false), v);
    // The unique name is formed against the local list as well. It comes out in upper case with a
    // two-digit number.
    EXPECT_EQ(wf->makeUniqueName(vstring("v")), "V01");
    // The workfile holds only the address of a list that lives in this function, so the address is
    // taken back before the list ends.
    wf->setLocalObjects(nullptr);
    EXPECT_EQ(wf->findObject(vstring("V"), 0, false), nullptr);
    // V is taken out of the list and loses its name before it is deleted here, so the list's own
    // end does not meet an object that is gone.
    local.detachAll();
    v->clearName();
    delete v;

    // A second object of a name is refused.
    auto *twin = new Matrix(1, 1);
    (void)twin->setName(vstring("M"), false);
    // The name alone decides: the twin has another shape but is still refused with error 8. It
    // never entered the workfile, so the test deletes it.
    EXPECT_FALSE(wf->addObject(twin));
    EXPECT_EQ(errorCode(), 8);
    clearError();
    twin->clearName();
    delete twin;
}

TEST_F(WorkfileTest, UniqueAndUntitledNames)
{
    make(freqAnnual, "1990", "1999");
    auto *eq = new TypedObject(typeEquation);
    // Asking for a name does not reserve it. EQ01 is offered until an object really takes it, and
    // only then does EQ02 follow.
    EXPECT_EQ(workfile::makeUntitledName(*eq), "EQ01");
    ASSERT_TRUE(eq->rename(vstring("EQ01"), true, true));
    EXPECT_EQ(workfile::makeUntitledName(*eq), "EQ02");
    struct Case {
        int type;
        const char *name;
    };
    const Case cases[] = {
        {typeSeries, "SER01"},    {typeSystem, "SYS01"},  {typeSspace, "SS01"},
        {typeMatrix, "MATRIX01"}, {typeGroup, "GROUP01"}, {typeVar, "VAR01"},
    };
    for (const Case &c : cases) {
        // The probe has no name and is in no list; its type code is all that picks the prefix.
        const TypedObject probe(c.type);
        EXPECT_EQ(workfile::makeUntitledName(probe), c.name) << c.type;
    }
    // An empty base falls back to the prefix VAR, the same one a VAR object gets.
    EXPECT_EQ(wf->makeUniqueName(vstring("")), "VAR01");
    int counter = 5;
    // The number search starts at the counter, so EQ05 is the answer although EQ02 is free too.
    // The counter keeps its value when the first try succeeds.
    EXPECT_EQ(wf->makeUniqueName(vstring("eq"), &counter), "EQ05");
    EXPECT_EQ(counter, 5);
    // The object-name repair of the string toolkit asks the workfile.
    vstring repaired("eq-01");
    auto *taken = new TypedObject(typeTable);
    ASSERT_TRUE(taken->rename(vstring("EQ_0101"), true, true));
    // The text first becomes EQ_01, since the hyphen is not legal in a name. A number is then
    // added: EQ_0101 is taken, so the result is EQ_0102.
    makeLegalObjectName(repaired);
    EXPECT_EQ(repaired, "EQ_0102");
}

TEST_F(WorkfileTest, RenameObjectKeepsBuiltInsAndInternalSeries)
{
    make(freqAnnual, "1990", "1999");
    auto *x = new series(vstring("X"), true, true);
    EXPECT_TRUE(wf->renameObject(vstring("X"), vstring("Y"), true));
    EXPECT_EQ(findSeries("Y"), x);
    EXPECT_EQ(findSeries("X"), nullptr);
    // A built-in object keeps its name and the caller gets error 11.
    EXPECT_FALSE(wf->renameObject(vstring("RESID"), vstring("R2"), true));
    EXPECT_EQ(errorCode(), 11); // "cannot be renamed or deleted"
    clearError();
    // An internal series is refused as well but without an error, so a caller has to look at the
    // returned value and not just at the error state.
    EXPECT_FALSE(wf->renameObject(vstring("&&Const"), vstring("ONE"), true));
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(wf->constant(), findSeries("&&Const"));
    EXPECT_FALSE(wf->renameObject(vstring("NONE"), vstring("Z"), true));
    EXPECT_EQ(errorCode(), 6);
}

TEST_F(WorkfileTest, FindSeriesOnSeriesOthersAndMissingNames)
{
    make(freqAnnual, "1990", "1999");
    auto *x = new series(vstring("X"), true, true);
    auto *group = new TypedObject(typeGroup);
    ASSERT_TRUE(group->rename(vstring("G"), true, true));

    EXPECT_EQ(wf->findSeries(vstring("X"), false, true), x);
    EXPECT_EQ(wf->findSeries(vstring("X(-1)"), false, true), x); // the lag group is ignored

    // A group is not a series: null, error 805 only when asked to report.
    EXPECT_EQ(wf->findSeries(vstring("G"), false, false), nullptr);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(wf->findSeries(vstring("G"), false, true), nullptr);
    EXPECT_EQ(errorCode(), 805);
    EXPECT_EQ(errorSubject(), "G");
    // The error has to go before the next lookup, because findSeries returns null at once while
    // one is pending.
    clearError();
    // With auto series allowed and the automatic search off: null, no error.
    EXPECT_EQ(wf->findSeries(vstring("G"), true, true), nullptr);
    EXPECT_FALSE(errorPending());
    // The name of an existing object of another type must not be passed to the expression layer,
    // even with auto series allowed.
    EXPECT_EQ(makerLog.calls, 0);

    // A legal name that is missing is no auto series.
    EXPECT_EQ(wf->findSeries(vstring("NOPE"), true, false), nullptr);
    EXPECT_FALSE(errorPending());
    // Allowing auto series does not help a plain name: it is no expression, so it is reported as
    // missing with error 6.
    EXPECT_EQ(wf->findSeries(vstring("NOPE"), true, true), nullptr);
    EXPECT_EQ(errorCode(), 6);
    clearError();
    // Nothing while an error is pending.
    setErrorCode(errSyntax);
    // X exists, so the null comes from the pending error alone.
    EXPECT_EQ(wf->findSeries(vstring("X"), false, false), nullptr);
    clearError();
}

TEST_F(WorkfileTest, ExpressionTextsGiveOneAutoSeriesEach)
{
    make(freqAnnual, "1990", "1999");
    (void)new series(vstring("X"), true, true);
    (void)new series(vstring("Y"), true, true);
    // The lookup removes the blanks before it searches and before it calls the maker. That is why
    // "X + Y" and "X+Y" give one series and one call.
    series *sum = wf->findSeries(vstring("X + Y"), true, true);
    ASSERT_NE(sum, nullptr);
    EXPECT_EQ(makerLog.calls, 1);
    EXPECT_EQ(makerLog.lastKind, 3);
    EXPECT_EQ(seriesServices().asVector(sum)->nameText(), "X+Y"); // the compacted text
    EXPECT_EQ(seriesServices().asVector(sum)->length(), 10);
    EXPECT_EQ(wf->findSeries(vstring("X+Y"), true, true), sum);
    EXPECT_EQ(makerLog.calls, 1); // asked twice, made once
    EXPECT_EQ(wf->autoSeries()->count(), 1);

    // Kinds by flag.
    (void)wf->findOrMakeAutoSeries(vstring("X*2"), true, true, false);
    // The last two flags choose the kind: true and false give 1, false and true give 4, and
    // findSeries above gave 3. The texts X*2 and X*3 differ on purpose, since a repeated text
    // would be found in the list and leave lastKind unchanged.
    EXPECT_EQ(makerLog.lastKind, 1);
    (void)wf->findOrMakeAutoSeries(vstring("X*3"), true, false, true);
    EXPECT_EQ(makerLog.lastKind, 4);

    // A made series whose name differs from the text gives way to an older one of that name.
    makerLog.rename = "X+Y";
    // Three series are in the list by now: X+Y, X*2 and X*3.
    const int before = wf->autoSeries()->count();
    // The maker is asked for Y+X but returns a new series called X+Y. The lookup gives back the
    // older one of that name, and the list does not grow, so pointers already handed out stay the
    // ones in use.
    EXPECT_EQ(wf->findSeries(vstring("Y+X"), true, true), sum);
    EXPECT_EQ(wf->autoSeries()->count(), before);
    makerLog.rename.clear();

    // A maker that fails: null, its error cleared unless reported.
    makerLog.fail = true;
    EXPECT_EQ(wf->findSeries(vstring("X-Y"), true, false), nullptr);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(wf->findSeries(vstring("X-Y"), true, true), nullptr);
    EXPECT_EQ(errorCode(), errInternal);
    clearError();
    // Neither failed attempt may leave an entry, or the next lookup of X-Y would find it in the
    // list.
    EXPECT_EQ(wf->autoSeries()->count(), before);
    // A user break or out of memory in the maker is no answer: it stays.
    for (int code : {int(errUserBreak), int(errOutOfMemory)}) {
        makerLog.failCode = code;
        // Reporting is off, yet the code must remain pending: the caller has to stop its work, not
        // treat the text as a missing series.
        EXPECT_EQ(wf->findSeries(vstring("X-Y"), true, false), nullptr);
        EXPECT_EQ(errorCode(), code);
        // Needed between the rounds too, since a pending error would end the next lookup before it
        // reached the maker.
        clearError();
    }
    makerLog.failCode = errInternal;

    // An unnamed auto series that is destroyed leaves the list.
    delete seriesServices().asVector(sum);
    EXPECT_EQ(wf->autoSeries()->count(), before - 1);
}

TEST_F(WorkfileTest, MissingHigherLayersAnswerNotAvailable)
{
    make(freqAnnual, "1990", "1999");
    (void)new series(vstring("X"), true, true);
    autoSeriesHooks().maker = nullptr; // no expression layer
    // The text is a proper expression and X exists, so the missing maker is the one reason for the
    // refusal.
    EXPECT_EQ(wf->findSeries(vstring("X+1"), true, true), nullptr);
    EXPECT_EQ(errorCode(), errNotAvailable);
    EXPECT_EQ(errorSubject(), "Auto series");
    clearError();
    EXPECT_EQ(wf->autoSeries()->count(), 0);

    // seriesServices() can still be called after this. Its making functions then return null with
    // errNotAvailable, so callers need not test for the layer first.
    setSeriesServices(nullptr); // no series layer
    const struct {
        const char *call;
        std::function<series *()> make;
    } cases[] = {
        {"makeSeries", [] { return seriesServices().makeSeries(); }},
        {"makeNamedSeries",
         [] { return seriesServices().makeNamedSeries(vstring("Z"), true, true); }},
    };
    for (const auto &c : cases) {
        // Cleared per case, so the error checked below comes from this call and not from the one
        // before.
        clearError();
        EXPECT_EQ(c.make(), nullptr) << c.call;
        EXPECT_EQ(errorCode(), errNotAvailable) << c.call;
        EXPECT_EQ(errorMessageText(), "Series is not available in this version") << c.call;
    }
    clearError();
    // The refused makeNamedSeries call must not leave an entry Z in the workfile.
    EXPECT_EQ(wf->findObject(vstring("Z"), 0, false), nullptr);
}

TEST_F(WorkfileTest, LinksFindTheAutoSeriesOfTheDefaultDatabase)
{
    make(freqAnnual, "1990", "1999");
    zolvinIni().defaultDatabase.alias = vstring("macro");
    // Without the automatic search a plain name never becomes an auto series.
    EXPECT_EQ(wf->findOrMakeAutoSeries(vstring("GDP"), true), nullptr);
    EXPECT_FALSE(errorPending());
    // With a database before the double colon the text is no plain name, so it goes to the maker
    // even though the automatic search is off.
    series *linked = wf->findOrMakeAutoSeries(vstring("MACRO::GDP"), true);
    ASSERT_NE(linked, nullptr);
    // Now GDP is completed with the default database and finds the series already made for
    // MACRO::GDP. The alias is stored in lower case, so the match ignores case, and the maker's
    // count stays at 1.
    makerLog.automatic = true;
    EXPECT_EQ(wf->findOrMakeAutoSeries(vstring("GDP"), true), linked);
    EXPECT_EQ(wf->findOrMakeAutoSeries(vstring("MACRO::GDP"), true), linked);
    EXPECT_EQ(makerLog.calls, 1);
    // Another database is another series.
    EXPECT_NE(wf->findOrMakeAutoSeries(vstring("OTHER::GDP"), true), linked);
    EXPECT_EQ(makerLog.calls, 2);
}

TEST_F(WorkfileTest, DefaultEquationZeroAndScratchSeries)
{
    make(freqAnnual, "1990", "1999");
    auto *matrix = new Matrix(1, 1);
    ASSERT_TRUE(matrix->rename(vstring("M"), true, true));
    EXPECT_EQ(wf->setDefaultEquation(matrix), nullptr); // not an equation
    // EQ2 is made before EQ1, so the choice below shows that the first equation is the first by
    // name and not the oldest.
    auto *eq2 = new TypedObject(typeEquation);
    ASSERT_TRUE(eq2->rename(vstring("EQ2"), true, true));
    auto *eq1 = new TypedObject(typeEquation);
    ASSERT_TRUE(eq1->rename(vstring("EQ1"), true, true));
    // The renames above have set the flag; it is cleared so the next check sees the change of
    // default equation alone.
    wf->setModified(false);
    EXPECT_EQ(wf->setDefaultEquation(nullptr), eq1); // the first equation of the list
    EXPECT_TRUE(wf->isModified());
    EXPECT_EQ(wf->setDefaultEquation(eq2), eq2);

    series *zero = wf->getZeroSeries();
    ASSERT_NE(zero, nullptr);
    EXPECT_TRUE(allEqual(zero, 0.0));
    // The second call must return the series made by the first, not another one.
    EXPECT_EQ(wf->getZeroSeries(), zero);
    series *scratch = wf->getScratchSeries();
    ASSERT_NE(scratch, nullptr);
    // The two helpers differ in content: the scratch series starts as NA, the zero series as
    // zeros. Both follow the range, here 10 observations.
    EXPECT_TRUE(allEqual(scratch, naValue));
    EXPECT_TRUE(wf->isInternalSeries(*scratch));
    EXPECT_EQ(scratch->length(), 10);
    wf->deleteZeroSeries();
    EXPECT_EQ(wf->zeroSeries(), nullptr);
}

TEST_F(WorkfileTest, FilteredIterationAndMatchingObjects)
{
    make(freqAnnual, "1990", "1999");
    (void)new series(vstring("GDP"), true, true);
    (void)new series(vstring("GNP"), true, true);
    auto *m = new Matrix(1, 1);
    ASSERT_TRUE(m->rename(vstring("GM"), true, true));
    // Listed: C, GDP, GM, GNP, RESID (the constant is not persistent).
    EXPECT_EQ(wf->countListed(), 5);
    // Positions count listed objects from 0, with C at 0, so starting at 1 the next one is GDP.
    // Each nextListed() call moves on by one.
    wf->firstListed(1);
    EXPECT_EQ(wf->nextListed()->nameText(), "GDP");
    EXPECT_EQ(wf->nextListed()->nameText(), "GM");
    EXPECT_EQ(wf->listedAt(4)->nameText(), "RESID");
    // Five objects are listed, at 0 to 4; a position past the end gives null.
    EXPECT_EQ(wf->listedAt(5), nullptr);
    // Translates a listed position into an index of the full list, which also holds unlisted
    // objects: the constant is at 0 and C at 1, so the answer is 2. A position past the end gives
    // the list's length.
    EXPECT_EQ(wf->indexAfterListed(0), 2); // after "&&Const" and C
    EXPECT_EQ(wf->indexAfterListed(9), wf->objects()->count());

    // The pattern ignores case: g* keeps GDP, GM and GNP, and the first listed object is then GDP
    // instead of C.
    wf->filter()->setNamePatterns(vstring("g*"));
    EXPECT_EQ(wf->countListed(), 3);
    EXPECT_EQ(wf->listedAt(0)->nameText(), "GDP");

    objectList found(4, true);
    // The filter g* is still set during these three calls. The third argument leaves out the
    // matrix GM; the fourth brings in C and RESID, which the filter does not match.
    wf->listMatchingObjects(found, vstring("g?p"), false, false);
    EXPECT_EQ(found.namesText(false, true), "GDP GNP ");
    wf->listMatchingObjects(found, vstring("*"), true, false);
    EXPECT_EQ(found.namesText(false, true), "GDP GNP ");
    wf->listMatchingObjects(found, vstring("*"), false, true);
    EXPECT_EQ(found.namesText(false, true), "C GDP GM GNP RESID ");
    // The list merely collected objects that belong to the workfile, so it lets go of them before
    // it ends.
    found.detachAll();
}

// ---- Ranges ------------------------------------------------------------------------------------

TEST_F(WorkfileTest, ExpandInsideTheRangeChangesNothing)
{
    make(freqAnnual, "1960", "2000");
    series *x = yearSeries("X", 1960);
    const std::vector<double> before = valuesOf(x);
    wf->setModified(false);
    // False without a pending error means that there was nothing to do. A caller must check the
    // error state to tell this from a failure.
    EXPECT_FALSE(wf->expandRange(vstring("1970"), vstring("1990")));
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(wf->obsCount(), 41);
    EXPECT_EQ(valuesOf(x), before);
    EXPECT_FALSE(wf->isModified());
}

TEST_F(WorkfileTest, ExpandKeepsEachValueAtItsYear)
{
    make(freqAnnual, "1960", "2000");
    series *x = yearSeries("X", 1960);
    // Made here so that the check for a null zero series further down has something to lose: a
    // range change drops it, and it is made again on request.
    ASSERT_NE(wf->getZeroSeries(), nullptr);
    ASSERT_TRUE(wf->expandRange(vstring("1950"), vstring("2010")));
    EXPECT_EQ(wf->obsCount(), 61); // 1950..2010
    EXPECT_EQ(wf->currentSample()->nobs(), 61);
    EXPECT_EQ(wf->currentSample()->obsToText(0, 0, 0, 0), "1950");
    ASSERT_EQ(x->length(), 61);
    for (int obs = 0; obs < 61; ++obs) {
        const int year = 1950 + obs;
        // Year and observation differ by 1950, so the old values must now lie at observations 10
        // to 50, with ten NAs before and ten after them.
        if (year < 1960 || year > 2000)
            EXPECT_TRUE(isNA(x->storage()[obs])) << year;
        else
            EXPECT_EQ(x->storage()[obs], year) << year;
    }
    // The two built-up series are filled by their own rule: the new observations of the constant
    // are ones, while those of RESID are NA.
    EXPECT_TRUE(allEqual(wf->constant(), 1.0));
    EXPECT_TRUE(allEqual(wf->resid(), naValue));
    EXPECT_EQ(wf->resid() ? seriesServices().asVector(wf->resid())->length() : 0, 61);
    EXPECT_EQ(wf->zeroSeries(), nullptr);
    EXPECT_EQ(wf->coefs()->length(), 751); // C does not follow the range
    // The workfile sample keeps its own text: 1960 2000 within the new range.
    EXPECT_EQ(wf->currentSample()->first(), 10);
    EXPECT_EQ(wf->currentSample()->last(), 50);
    EXPECT_TRUE(wf->isModified());
    // The end alone may grow the range; the start then stays.
    ASSERT_TRUE(wf->expandRange(vstring("1955"), vstring("2012")));
    EXPECT_EQ(wf->obsCount(), 63);
    EXPECT_EQ(x->storage()[10], 1960);
}

TEST_F(WorkfileTest, ShorterRangeAsksAndNoLeavesEverything)
{
    make(freqAnnual, "1960", "2000");
    series *x = yearSeries("X", 1960);
    const std::vector<double> before = valuesOf(x);
    wf->setModified(false);
    // The answer has to be queued before the call, because setRange asks its question while it
    // runs.
    platform::scriptedQuestions().queueAnswer(platform::buttonNo);
    // A No from the user returns false with no error pending, unlike a refused range.
    EXPECT_FALSE(wf->setRange(vstring("1970"), vstring("1980"), true));
    EXPECT_FALSE(errorPending());
    ASSERT_EQ(questionCount(), 1u);
    const platform::Question &asked = platform::scriptedQuestions().asked().back();
    EXPECT_EQ(asked.templateName, "YNQuestion");
    EXPECT_EQ(asked.text, "1970 to 1980 excludes part of the current workfile range. Data will "
                          "be truncated.\nContinue?");
    EXPECT_EQ(wf->obsCount(), 41);
    EXPECT_EQ(valuesOf(x), before);
    EXPECT_FALSE(wf->isModified());

    // Yes shortens it; the values inside stay at their years.
    platform::scriptedQuestions().queueAnswer(platform::buttonYes);
    ASSERT_TRUE(wf->setRange(vstring("1970"), vstring("1980"), true));
    EXPECT_EQ(wf->obsCount(), 11);
    // 1970 was at observation 10 and is now at 0. The values move with their years, so what is cut
    // is 1960 to 1969 and 1981 to 2000.
    EXPECT_EQ(valuesOf(x), (std::vector<double>{1970, 1971, 1972, 1973, 1974, 1975, 1976, 1977,
                                                1978, 1979, 1980}));
    EXPECT_TRUE(allEqual(wf->constant(), 1.0));
    EXPECT_EQ(wf->currentSample()->included(), 11); // its old text fell outside: whole range

    // No question while a program runs, nor when nothing is cut off, nor without ask.
    programState().programRunning = true;
    // This cuts off 1970 and 1971 with asking turned on, but a running program gets no question
    // and the values are gone for good.
    ASSERT_TRUE(wf->setRange(vstring("1972"), vstring("1980"), true));
    programState().programRunning = false;
    ASSERT_TRUE(wf->setRange(vstring("1970"), vstring("1985"), true));
    // Cuts off 1970 without a question because asking is off. The count of questions therefore
    // stays at the two asked above.
    ASSERT_TRUE(wf->setRange(vstring("1971"), vstring("1985"), false));
    EXPECT_EQ(questionCount(), 2u);
    // 1970 and 1971 came back as empty observations; 1971 is the first now.
    EXPECT_TRUE(isNA(x->storage()[0]));
    EXPECT_EQ(x->storage()[1], 1972);
}

TEST_F(WorkfileTest, RangeErrors)
{
    make(freqAnnual, "1960", "2000");
    EXPECT_FALSE(wf->setRange(vstring("1990"), vstring("1980"), false));
    EXPECT_EQ(errorCode(), 7);
    clearError();
    // This form takes a number of observations instead of an end date. One over the limit and a
    // negative number both give 34, whereas zero gives 7, as an end before the start does.
    EXPECT_FALSE(wf->changeRange(vstring("1960"), 4000001));
    EXPECT_EQ(errorCode(), 34);
    clearError();
    EXPECT_FALSE(wf->changeRange(vstring("1960"), -1));
    EXPECT_EQ(errorCode(), 34);
    clearError();
    EXPECT_FALSE(wf->changeRange(vstring("1960"), 0));
    EXPECT_EQ(errorCode(), 7);
    clearError();
    EXPECT_FALSE(wf->expandRange(vstring("1960"), vstring("4001960"))); // 4,000,001 years
    EXPECT_EQ(errorCode(), 34);
    clearError();
    EXPECT_FALSE(wf->changeRange(vstring("19x0"), 10));
    EXPECT_EQ(errorCode(), errIllegalDate);
    clearError();
    // Checked after the whole series of refusals: none of them may have changed the range or the
    // length of RESID.
    EXPECT_EQ(wf->obsCount(), 41);
    EXPECT_EQ(seriesServices().asVector(wf->resid())->length(), 41);
    // A refused change must also give back the hold it takes on switching workfiles, or later
    // activations would be refused.
    EXPECT_EQ(workfileHoldFlag(), 0);
}

TEST_F(WorkfileTest, RangeMakesTheRangeCreateMakesFromTheSameTexts)
{
    struct Case {
        int frequency;
        const char *oldStart; // the workfile before RANGE
        const char *oldEnd;
        const char *start; // the texts given to CREATE and RANGE
        const char *end;
        const char *first; // the range both make
        const char *last;
        int count;
    };
    const Case cases[] = {
        // 12/31/1989 is a Sunday: the range starts on Monday 1/01/1990 and
        // ends on the given Friday.
        {freqFiveDay, "1/01/1990", "1/10/1990", "12/31/1989", "1/05/1990", "1/01/1990", "1/05/1990",
         5},
        // Weeks start on the given Wednesday 1/03; 1/29 is 26 days on, so the
        // last is the fifth week, the one starting on or after it (1/31).
        {freqWeekly, "1/01/1990", "3/05/1990", "1/03/1990", "1/29/1990", "1/03/1990", "1/31/1990",
         5},
        {freqSevenDay, "1/01/1990", "12/31/1990", "12/31/1989", "1/05/1990", "12/31/1989",
         "1/05/1990", 6},
        {freqAnnual, "1990", "2010", "1995", "2000", "1995", "2000", 6},
        {freqQuarterly, "1990:1", "2000:4", "1995", "1996", "1995:1", "1996:4", 8},
        {freqUndated, "1", "50", "1999999", "2000000", "1999999", "2000000", 2},
    };
    for (const Case &c : cases) {
        const std::string what = std::string(c.start) + " " + c.end;
        make(c.frequency, c.start, c.end);
        // make() records a failed create without stopping, so the test ends here before it
        // compares dates of a range that does not exist.
        ASSERT_FALSE(errorPending()) << what;
        EXPECT_EQ(wf->obsCount(), c.count) << "CREATE " << what;
        EXPECT_EQ(wf->dates()->obsToText(0, 0, 0, 0), c.first) << "CREATE " << what;
        // Observations count from 0, so the last one is at count minus 1. In the quarterly case
        // 1995 to 1996 gives 8, and observation 7 is 1996:4.
        EXPECT_EQ(wf->dates()->obsToText(c.count - 1, 0, 0, 0), c.last) << "CREATE " << what;

        // A new workfile with another range is used, so that RANGE has to work from the texts and
        // not from what CREATE left. In the undated case the old range 1 to 50 and the new one do
        // not even overlap.
        make(c.frequency, c.oldStart, c.oldEnd);
        ASSERT_TRUE(wf->setRange(vstring(c.start), vstring(c.end), false)) << what;
        EXPECT_EQ(wf->obsCount(), c.count) << "RANGE " << what;
        EXPECT_EQ(wf->dates()->obsToText(0, 0, 0, 0), c.first) << "RANGE " << what;
        EXPECT_EQ(wf->dates()->obsToText(c.count - 1, 0, 0, 0), c.last) << "RANGE " << what;
    }
}

TEST_F(WorkfileTest, FiveDayExpandStartsOnTheMondayAfterAWeekend)
{
    struct Case {
        const char *start;
        const char *end;
        const char *first;
        const char *last;
        int count;
    };
    // The workfile runs Monday 1/01/1990 to Wednesday 1/10/1990 (8 observations).
    const Case cases[] = {
        // Saturday 12/30/1989 starts on Monday 1/01: only the end grows (8 + 2).
        {"12/30/1989", "1/12/1990", "1/01/1990", "1/12/1990", 10},
        // Friday 12/29/1989 is one working day before the range.
        {"12/29/1989", "1/05/1990", "12/29/1989", "1/10/1990", 9},
        // Sunday 1/14/1990 falls back to Friday 1/12 as an end.
        {"1/01/1990", "1/14/1990", "1/01/1990", "1/12/1990", 10},
    };
    for (const Case &c : cases) {
        // Made again for each case, since an expansion changes the range the next case would start
        // from.
        make(freqFiveDay, "1/01/1990", "1/10/1990");
        ASSERT_TRUE(wf->expandRange(vstring(c.start), vstring(c.end))) << c.start;
        // In the second case the end 1/05 lies inside the range and so stays at 1/10: one day is
        // added to the 8, giving 9. In the third the end moves from Wednesday to Friday: 8 plus 2
        // is 10.
        EXPECT_EQ(wf->obsCount(), c.count) << c.start;
        EXPECT_EQ(wf->dates()->obsToText(0, 0, 0, 0), c.first) << c.start;
        EXPECT_EQ(wf->dates()->obsToText(c.count - 1, 0, 0, 0), c.last) << c.start;
    }
    // Start and end inside the range, weekend days among them: nothing changes.
    make(freqFiveDay, "1/01/1990", "1/10/1990");
    // The Sunday start counts as Monday 1/01 and the Sunday end as Friday 1/05. Both lie inside
    // the range, so the result is false with no error.
    EXPECT_FALSE(wf->expandRange(vstring("12/31/1989"), vstring("1/07/1990")));
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(wf->obsCount(), 8);
}

TEST_F(WorkfileTest, TextsThatAreNoDatesChangeNoRange)
{
    struct Case {
        int frequency;
        const char *start;
        const char *end;
    };
    const Case workfiles[] = {
        {freqAnnual, "1990", "2010"},
        {freqSemiannual, "1990:1", "2010:2"},
        {freqQuarterly, "1990:1", "2010:4"},
        {freqMonthly, "1990:1", "2010:12"},
        {freqWeekly, "1/01/1990", "12/31/1990"},
        {freqFiveDay, "1/01/1990", "12/31/1990"},
        {freqSevenDay, "1/01/1990", "12/31/1990"},
        {freqUndated, "1", "50"},
    };
    for (const Case &c : workfiles) {
        const char *name = frequencyName(c.frequency);
        clearError();
        delete wf;
        wf = new workfile;
        setCurrentWorkfile(wf);
        // Called directly because make() would record the expected refusal as a failure.
        EXPECT_FALSE(wf->create(c.frequency, vstring("b"), vstring("c"))) << name;
        EXPECT_EQ(errorCode(), errIllegalDate) << name;
        clearError();

        // Replaces the workfile whose create was refused by one with a valid range, which the bad
        // texts below must not change.
        make(c.frequency, c.start, c.end);
        const int count = wf->obsCount();
        const vstring first = wf->dates()->obsToText(0, 0, 0, 0);
        // The last text starts like a year, so a reader that stopped after the leading digits
        // would wrongly accept it.
        for (const char *bad : {"x", ".", "1990x1x1x1"}) {
            EXPECT_FALSE(wf->setRange(vstring(bad), vstring("y"), false)) << name << " " << bad;
            EXPECT_EQ(errorCode(), errIllegalDate) << name << " " << bad;
            clearError();
            // Here the start is good and just the end is bad; the setRange call above has both
            // texts bad. Either way the error must be the one for an illegal date.
            EXPECT_FALSE(wf->expandRange(vstring(c.start), vstring(bad))) << name << " " << bad;
            EXPECT_EQ(errorCode(), errIllegalDate) << name << " " << bad;
            clearError();
        }
        EXPECT_EQ(wf->obsCount(), count) << name;
        EXPECT_EQ(wf->dates()->obsToText(0, 0, 0, 0), first) << name;
    }
}

TEST_F(WorkfileTest, QuarterlyRangeMovesValuesByDate)
{
    make(freqQuarterly, "1990:1", "1990:4");
    auto *x = new series(vstring("X"), true, true);
    for (int obs = 0; obs < 4; ++obs)
        x->storage()[obs] = obs + 1;
    // The new range has four quarters like the old one, so comparing lengths would show no change.
    // The start is two quarters earlier, so the value at observation 0 moves to 2, and 3 and 4,
    // the values of 1990:3 and 1990:4, drop out.
    ASSERT_TRUE(wf->setRange(vstring("1989:3"), vstring("1990:2"), false));
    // 1989:3 1989:4 are new, 1990:1 and 1990:2 keep 1 and 2.
    ASSERT_EQ(x->length(), 4);
    EXPECT_TRUE(isNA(x->storage()[0]));
    EXPECT_TRUE(isNA(x->storage()[1]));
    EXPECT_EQ(x->storage()[2], 1);
    EXPECT_EQ(x->storage()[3], 2);
}

TEST_F(WorkfileTest, FailedRangeChangeLeavesEveryObjectAsItWas)
{
    make(freqAnnual, "1960", "2000");
    series *a = yearSeries("A", 1960);
    series *b = yearSeries("B", 1960);
    // Puts the workfile sample on part of the range, so a rollback to the whole range would be
    // noticed: 1970 is observation 10 now and would be 20 in a range from 1950.
    ASSERT_TRUE(wf->currentSample()->parse(vstring("1970 1990"), 0));
    auto *named = new sample(-1, nullptr);
    ASSERT_TRUE(named->rename(vstring("S1"), true, true));
    ASSERT_TRUE(named->parse(vstring("1965 1975"), 0));
    // An auto series, the scratch series and the zero series are made as well, so the rollback is
    // also checked on series that are not ordinary named data.
    series *autoSum = wf->findSeries(vstring("A+B"), true, true);
    ASSERT_NE(autoSum, nullptr);
    series *scratch = wf->getScratchSeries();
    series *zero = wf->getZeroSeries();
    const std::vector<double> beforeA = valuesOf(a);
    const std::vector<double> beforeConstant = valuesOf(wf->constant());
    wf->setModified(false);

    // The failing object comes after A, B, C, RESID and the constant in name order.
    auto *refuses = new RefusesNewRange;
    ASSERT_TRUE(refuses->rename(vstring("ZZZ"), true, true));
    // Cleared again because renaming the failing object has just set it. The check after the
    // failure needs it to be off.
    wf->setModified(false);
    const vstring oldText = wf->currentSample()->text();
    EXPECT_FALSE(wf->expandRange(vstring("1950"), vstring("2010")));
    EXPECT_EQ(errorCode(), errOutOfMemory);
    clearError();

    EXPECT_EQ(wf->obsCount(), 41);
    EXPECT_EQ(wf->currentSample()->nobs(), 41);
    EXPECT_EQ(wf->currentSample()->obsToText(0, 0, 0, 0), "1960");
    EXPECT_EQ(wf->currentSample()->text(), oldText);
    EXPECT_EQ(wf->currentSample()->first(), 10);
    EXPECT_EQ(named->nobs(), 41);
    // 1965 is observation 5 in the old range; 15 would mean that the sample still followed the new
    // one.
    EXPECT_EQ(named->first(), 5);
    for (series *s : {a, b, wf->resid(), wf->constant(), autoSum, scratch, zero})
        EXPECT_EQ(s->length(), 41);
    EXPECT_EQ(valuesOf(a), beforeA);
    EXPECT_EQ(valuesOf(b), beforeA);
    EXPECT_EQ(valuesOf(wf->constant()), beforeConstant);
    // A change that succeeds drops the zero series. After a failed one it must still be the same
    // object, since callers may hold its address.
    EXPECT_EQ(wf->zeroSeries(), zero);
    EXPECT_EQ(workfileHoldFlag(), 0);
    EXPECT_FALSE(wf->isModified());

    // Without the failing object the same change goes through.
    ASSERT_TRUE(wf->objects()->detachObject(refuses));
    refuses->clearName();
    delete refuses;
    ASSERT_TRUE(wf->expandRange(vstring("1950"), vstring("2010")));
    // The zero series is missing from this loop on purpose: a successful change drops it, so its
    // old pointer may no longer be used.
    for (series *s : {a, b, wf->resid(), wf->constant(), autoSum, scratch})
        EXPECT_EQ(s->length(), 61);
    EXPECT_EQ(a->storage()[10], 1960);
    EXPECT_EQ(named->nobs(), 61);
    EXPECT_EQ(named->first(), 15);               // 1965 in the new range
    EXPECT_EQ(wf->currentSample()->first(), 20); // 1970
}

// The series layer with a user break seen while the auto series are
// recomputed for the new range: the series took the range, the break is pending.
class BreakWhileRecomputing final : public SeriesLayerServices {
public:
    std::unique_ptr<SeriesRangeUndo> adaptToNewRange(series &s, series *scratch,
                                                     const sample &oldRange) override
    {
        // The real re-shaping runs first and its undo record is returned as usual. The pending
        // error is thus the one sign of trouble, and the range change has to look for it even
        // after a step that seems to have worked.
        std::unique_ptr<SeriesRangeUndo> undo =
            SeriesLayerServices::adaptToNewRange(s, scratch, oldRange);
        // An empty name marks an auto series, so named series such as A and RESID are re-shaped
        // without a break.
        if (s.name()[0] == '\0') {
            ++autoSeriesSeen;
            // The request alone sets no error; the check that follows it picks it up and leaves
            // errUserBreak pending.
            platform::requestBreak();
            (void)pumpAndCheckBreak();
        }
        return undo;
    }
    int autoSeriesSeen = 0;
};

TEST_F(WorkfileTest, UserBreakWhileReshapingAutoSeriesLeavesTheRange)
{
    make(freqAnnual, "1960", "2000");
    series *a = yearSeries("A", 1960);
    series *autoSum = wf->findSeries(vstring("A+B"), true, true);
    ASSERT_NE(autoSum, nullptr);
    // A known value lets the end of the test tell the old contents from recomputed or NA ones. The
    // series B need not exist, because the fake maker uses nothing but the text.
    std::fill(autoSum->storage(), autoSum->storage() + autoSum->length(), 7.0);
    ASSERT_TRUE(wf->currentSample()->parse(vstring("1970 1990"), 0));
    const vstring oldText = wf->currentSample()->text();
    const std::vector<double> beforeA = valuesOf(a);
    wf->setModified(false);

    BreakWhileRecomputing breaking;
    setSeriesServices(&breaking);
    EXPECT_FALSE(wf->expandRange(vstring("1950"), vstring("2010")));
    // The replacement lives in this function, so it is taken out before it ends. The usual
    // services are then installed for the checks and for TearDown.
    setSeriesServices(nullptr);
    installSeriesServices();
    EXPECT_EQ(errorCode(), errUserBreak);
    // One auto series exists, and it must have been reached. Otherwise the test would pass without
    // a break ever being raised during the change.
    EXPECT_EQ(breaking.autoSeriesSeen, 1);
    clearError();

    EXPECT_EQ(wf->obsCount(), 41);
    EXPECT_EQ(wf->currentSample()->obsToText(0, 0, 0, 0), "1960");
    EXPECT_EQ(wf->currentSample()->text(), oldText);
    EXPECT_EQ(valuesOf(a), beforeA);
    EXPECT_EQ(autoSum->length(), 41);
    EXPECT_TRUE(allEqual(autoSum, 7.0));
    for (series *s : {wf->resid(), wf->constant()})
        EXPECT_EQ(s->length(), 41);
    EXPECT_FALSE(wf->isModified());
}

TEST_F(WorkfileTest, SampleTextsOutsideTheNewRangeTakeTheWholeRange)
{
    make(freqAnnual, "1960", "2000");
    auto *named = new sample(-1, nullptr);
    ASSERT_TRUE(named->rename(vstring("S1"), true, true));
    ASSERT_TRUE(named->parse(vstring("1965 1975"), 0));
    auto *late = new sample(-1, nullptr);
    ASSERT_TRUE(late->rename(vstring("S2"), true, true));
    ASSERT_TRUE(late->parse(vstring("1995 2000"), 0));

    // A text the new range no longer holds takes the whole range, no error.
    ASSERT_TRUE(wf->setRange(vstring("1960"), vstring("1990"), false));
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(late->included(), 31);
    EXPECT_EQ(named->text(), "1965 1975");
}

TEST_F(WorkfileTest, FailedSampleObjectRollsBackTheOthers)
{
    make(freqAnnual, "1960", "2000");
    series *a = yearSeries("A", 1960);
    auto *first = new sample(-1, nullptr);
    ASSERT_TRUE(first->rename(vstring("S1"), true, true));
    ASSERT_TRUE(first->parse(vstring("1965 1975"), 0));
    // Named S2 so that it follows S1 in name order: S1 has already been re-shaped when this one
    // fails and must be put back.
    auto *refusing = new SampleRefusingNewRange;
    ASSERT_TRUE(refusing->rename(vstring("S2"), true, true));
    const std::vector<double> before = valuesOf(a);

    EXPECT_FALSE(wf->setRange(vstring("1950"), vstring("1999"), false));
    EXPECT_EQ(errorCode(), errOutOfMemory);
    clearError();
    EXPECT_EQ(first->nobs(), 41);
    // With the start at 1950 the year 1965 would be observation 15; 5 shows that S1 counts from
    // 1960 again.
    EXPECT_EQ(first->first(), 5);
    EXPECT_EQ(first->text(), "1965 1975");
    EXPECT_EQ(valuesOf(a), before);
    EXPECT_EQ(wf->obsCount(), 41);
}

// ---- The list of open workfiles
// ------------------------------------------------------------------

TEST_F(WorkfileTest, OpenWorkfileListHoldsAtMost31)
{
    WorkfileList &list = openWorkfiles();
    // The list is shared by the whole program. The counts and positions below hold only if it
    // starts out empty.
    ASSERT_EQ(list.count(), 0);
    for (int i = 0; i < maxOpenWorkfiles; ++i) {
        auto *opened = new workfile;
        (void)opened->rename(vstring("wf") + std::to_string(i).c_str(), false, false);
        // The list takes over a workfile it accepts; the test deletes none of these 31. The
        // fixture's wf stays null, so TearDown does not delete one a second time.
        ASSERT_TRUE(list.addWorkfile(opened)) << i;
    }
    // Each added workfile becomes the current one, so after 31 of them it is the last, at position
    // 30.
    EXPECT_EQ(currentWorkfile(), list.at(30));
    auto *extra = new workfile;
    // The 32nd is refused with error 21 and does not join the list, so the test still owns it and
    // deletes it below.
    EXPECT_FALSE(list.addWorkfile(extra));
    EXPECT_EQ(errorCode(), 21);
    clearError();
    EXPECT_EQ(list.count(), 31);
    delete extra;

    // Names are compared without regard to case, and a name that is not there gives null.
    EXPECT_EQ(list.findByName(vstring("Wf3")), list.at(3));
    EXPECT_EQ(list.findByName(vstring("wf99")), nullptr);
    ASSERT_TRUE(list.selectByName(vstring("wf5")));
    EXPECT_EQ(currentWorkfile(), list.at(5));
    EXPECT_FALSE(list.selectByName(vstring("NOPE")));
    // Unlike findByName, selecting by name reports a missing workfile. The name is put in the
    // error detail, not in the error subject that the object lookups use.
    EXPECT_EQ(errorCode(), 22);
    EXPECT_EQ(errorDetail(), "NOPE");
    clearError();

    // Removing the current workfile makes the first one current.
    ASSERT_TRUE(list.removeWorkfile(list.at(5)));
    EXPECT_EQ(list.count(), 30);
    EXPECT_EQ(currentWorkfile(), list.at(0));
    // Removing another leaves the current one.
    list.selectByIndex(2);
    workfile *kept = currentWorkfile();
    // Positions after a removed workfile move down by one, so the current workfile is compared by
    // pointer and not by position.
    ASSERT_TRUE(list.removeWorkfile(list.at(7)));
    EXPECT_EQ(currentWorkfile(), kept);
    list.removeAll();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(currentWorkfile(), nullptr);
}

TEST_F(WorkfileTest, HoldsKeepActivationFromSwitching)
{
    auto *first = new workfile;
    auto *second = new workfile;
    setCurrentWorkfile(first);
    {
        // The hold lasts as long as this object does. The inner block ends it, and the same
        // activation then succeeds.
        WorkfileFocusPreserver hold;
        EXPECT_FALSE(activateWorkfile(second));
        EXPECT_EQ(currentWorkfile(), first);
    }
    EXPECT_TRUE(activateWorkfile(second));
    EXPECT_EQ(currentWorkfile(), second);
    // Both were made outside the fixture's wf, so they are deleted here.
    delete first;
    delete second;
}

// ---- Services answered for the object core
// -------------------------------------------------------

TEST_F(WorkfileTest, NamedObjectsMarkTheCurrentWorkfileModified)
{
    make(freqAnnual, "1990", "1999");
    wf->setModified(false);
    auto *m = new Matrix(1, 1);
    ASSERT_TRUE(m->rename(vstring("M"), true, true));
    EXPECT_TRUE(wf->isModified());
    // Cleared again after the rename, so that the next check sees the effect of the label alone.
    wf->setModified(false);
    m->setLabelField(0, vstring("a matrix"));
    EXPECT_TRUE(wf->isModified());
    // Deleting a named object takes it out of the workfile.
    delete m;
    EXPECT_EQ(wf->findObject(vstring("M"), 0, false), nullptr);
}

} // namespace
} // namespace zolvin
