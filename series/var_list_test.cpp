// var_list_test.cpp: member records, insertion and removal, sharing of auto series, names texts,
// bounds-checked column access and members added by name.
#include "series/var_list.h"

#include "core/dates/basedate.h"
#include "core/dates/sample_services.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/object_list.h"
#include "core/objects/scalar_hook.h"
#include "core/objects/series_data_hook.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/string_tools.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/matrix_conversion.h"
#include "numeric/matrix/scalar.h"
#include "series/series.h"
#include "series/series_services.h"
#include "workfile/store/series_hooks.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_services.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// Auto series destroyed so far (each TextSeries counts its own destruction).
int autoSeriesDestroyed = 0;

// An auto series as the expression layer makes one: unnamed, shared, its
// name text the expression; it may present itself as an expression series.
class TextSeries final : public series {
public:
    TextSeries(const vstring &text, bool expression)
        : series(false), text_(text), expression_(expression)
    {
        setShared(true);
    }
    ~TextSeries() override { ++autoSeriesDestroyed; }
    vstring nameText() const override { return text_; }
    bool isExpressionSeries() const override { return expression_; }

private:
    vstring text_;
    bool expression_;
};

series *textSeriesMaker(int kind, const vstring &text)
{
    return new TextSeries(text, false);
}

class VarListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearError();
        installScalarServices();
        installWorkfileServices();
        installSeriesServices();
        autoSeriesHooks().maker = textSeriesMaker;
        autoSeriesDestroyed = 0;
        wf = new workfile;
        setCurrentWorkfile(wf);
        ASSERT_TRUE(wf->create(freqAnnual, vstring("1990"), vstring("1999")));
        x = counting("X", 1);
        y = counting("Y", 101);
    }
    void TearDown() override
    {
        delete wf;
        setCurrentWorkfile(nullptr);
        autoSeriesHooks() = AutoSeriesHooks{};
        installCurrentWorkfileHook(nullptr);
        installSeriesDataHook(nullptr);
        installScalarHook(nullptr);
        installSampleContext(nullptr);
        setUniqueNameMaker(nullptr);
        setSeriesServices(nullptr);
        installMatrixConversionServices(nullptr);
        clearError();
    }
    // A named series holding first, first + 1, ... over the ten years.
    series *counting(const char *name, int first)
    {
        auto *s = new series(vstring(name), true, true);
        for (int obs = 0; obs < s->length(); ++obs)
            s->storage()[obs] = first + obs;
        return s;
    }
    // The member texts joined by blanks.
    static std::string texts(const var_list &list)
    {
        std::string joined;
        for (int i = 0; i < list.count(); ++i)
            joined += (i ? " " : "") + list.getMemberText(i).toStdString();
        return joined;
    }

    workfile *wf = nullptr;
    series *x = nullptr; // 1 .. 10
    series *y = nullptr; // 101 .. 110
};

TEST_F(VarListTest, SameObjectAndLagIsOneMemberUnlessDuplicatesAllowed)
{
    var_list list(typeSeries, 2);
    EXPECT_EQ(list.insertMember(x, -1, false, -1, false), 0);
    EXPECT_EQ(list.insertMember(y, 0, false, -1, false), 1);
    EXPECT_EQ(list.insertMember(x, -1, false, -1, false), 0); // found, nothing added
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.insertMember(x, 0, false, -1, false), 2); // another lag is another member
    EXPECT_EQ(list.insertMember(x, -1, false, -1, true), 3);
    EXPECT_EQ(texts(list), "X(-1) Y X X(-1)");
    EXPECT_TRUE(list.containsMember(x, -1));
    EXPECT_FALSE(list.containsMember(y, -1));
    EXPECT_FALSE(errorPending());

    // While an error is pending nothing is added and the answer is 0.
    setErrorCode(errSyntax);
    EXPECT_EQ(list.insertMember(y, -2, false, -1, false), 0);
    clearError();
    EXPECT_EQ(list.count(), 4);
}

// A long list finds members through an index of positions: every lookup
// must answer the first member of that object and lag as the members stand
// after inserts in the middle, duplicates, removals and a replaced object.
TEST_F(VarListTest, LookupsInALongListFollowTheMemberOrder)
{
    var_list list(typeSeries, 0);
    series *const objects[] = {x, y};
    // The reference: the first position of a plain scan.
    const auto firstOf = [&list](const nobject *member, int lag) {
        for (int i = 0; i < list.count(); ++i)
            if (list.getMember(i) == member && list.memberLag(i) == lag)
                return i;
        return -1;
    };
    const auto expectLookupsAgree = [&](const std::string &step) {
        const int count = list.count();
        for (series *s : objects) {
            for (int lag = -25; lag <= 2; ++lag) {
                const int first = firstOf(s, lag);
                EXPECT_EQ(list.containsMember(s, lag), first >= 0) << step << " lag " << lag;
                if (first >= 0)
                    EXPECT_EQ(list.insertMember(s, lag, false, -1, false), first)
                        << step << " lag " << lag;
            }
        }
        EXPECT_EQ(list.count(), count) << step; // a found member is not added again
        EXPECT_FALSE(errorPending()) << step;
    };

    for (int lag = 0; lag > -20; --lag)
        (void)list.insertMember(x, lag, false, -1, false);
    for (int lag = 0; lag > -10; --lag)
        (void)list.insertMember(y, lag, false, -1, false);
    expectLookupsAgree("appended");

    struct Step {
        const char *name;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"duplicate placed first", [&] { (void)list.insertMember(x, -5, false, 0, true); }},
        {"duplicate in the middle", [&] { (void)list.insertMember(y, -3, false, 7, true); }},
        {"duplicate appended", [&] { (void)list.insertMember(x, -1, false, -1, true); }},
        {"new member in the middle", [&] { (void)list.insertMember(x, 1, false, 4, false); }},
        {"first of a pair removed", [&] { list.removeMember(0); }},
        {"second of a pair removed", [&] { list.removeMember(firstOf(y, -3) + 1); }},
        {"only member removed", [&] { list.removeMember(firstOf(x, -12)); }},
        {"last member removed", [&] { list.removeMember(list.count() - 1); }},
        {"object replaced", [&] { list.setMemberObject(firstOf(x, -2), y); }},
        {"shortened below the indexed size",
         [&] {
             while (list.count() > 5)
                 list.removeMember(2);
         }},
        {"lengthened again",
         [&] {
             for (int lag = -20; lag > -25; --lag) {
                 (void)list.insertMember(y, lag, false, 1, true);
                 (void)list.insertMember(x, lag, false, -1, true);
                 (void)list.insertMember(y, lag, false, -1, true);
             }
             for (int lag = 0; lag > -8; --lag)
                 (void)list.insertMember(x, lag, false, 0, true);
         }},
        {"cleared and refilled",
         [&] {
             list.clear();
             for (int lag = 0; lag > -20; --lag)
                 (void)list.insertMember(y, lag, false, -1, true);
         }},
    };
    for (const Step &step : steps) {
        step.change();
        expectLookupsAgree(step.name);
    }
    // The names text without repeats keeps the first of each, in order.
    var_list repeated(typeSeries, 0);
    for (int round = 0; round < 3; ++round)
        for (int lag = 0; lag > -8; --lag)
            (void)repeated.insertMember(x, lag, false, -1, true);
    repeated.removeMember(0);
    EXPECT_EQ(repeated.getNamesText(true, true).toStdString(),
              "X(-1) X(-2) X(-3) X(-4) X(-5) X(-6) X(-7) X ");
}

TEST_F(VarListTest, PositionsInsertOrAppend)
{
    // Into [X, Y]: position 0 puts the new member first; a position at or
    // beyond the count, or a negative one, appends.
    struct Case {
        int position;
        int index;
        const char *order;
    };
    const Case cases[] = {
        {0, 0, "X(-2) X Y"},  {1, 1, "X X(-2) Y"},  {2, 2, "X Y X(-2)"},
        {99, 2, "X Y X(-2)"}, {-1, 2, "X Y X(-2)"},
    };
    for (const Case &c : cases) {
        var_list list(typeSeries, 0);
        (void)list.insertMember(x, 0, false, -1, false);
        (void)list.insertMember(y, 0, false, -1, false);
        EXPECT_EQ(list.insertMember(x, -2, false, c.position, false), c.index) << c.position;
        EXPECT_EQ(texts(list), c.order) << c.position;
    }
}

// listAppendPosition appends also to a list of more members than its value
// (a READ of 40,000 series): each new member lands last, in order.
TEST_F(VarListTest, TheAppendPositionAppendsBeyondItsValue)
{
    var_list list(typeSeries, 0);
    const int members = listAppendPosition + 3;
    for (int lag = 0; lag < members; ++lag)
        ASSERT_EQ(list.insertMember(x, lag, false, listAppendPosition, true), lag);
    for (int i : {listAppendPosition - 1, listAppendPosition, members - 1})
        EXPECT_EQ(list.memberLag(i), i);
}

TEST_F(VarListTest, RoomGrowsByAFifthAndAtLeast24)
{
    var_list list(typeSeries, 0);
    EXPECT_EQ(list.capacity(), 0);
    (void)list.insertMember(x, 0, false, -1, true);
    EXPECT_EQ(list.capacity(), 24); // 0 + max(0 / 5, 24)
    for (int i = 1; i < 150; ++i)
        (void)list.insertMember(x, i, false, -1, true);
    // Full at 24 -> 48, 48 -> 72, 72 -> 96, 96 -> 120, 120 -> 144 (120 / 5 = 24),
    // 144 -> 172 (144 / 5 = 28).
    EXPECT_EQ(list.capacity(), 172);
    list.shrinkToFit();
    EXPECT_EQ(list.capacity(), 150);
    list.setCapacity(10); // never below the count
    EXPECT_EQ(list.capacity(), 150);
    EXPECT_EQ(list.count(), 150);
}

TEST_F(VarListTest, GeneratedMemberTexts)
{
    auto *m = new Matrix(2, 3);
    ASSERT_TRUE(m->rename(vstring("M"), true, true));
    var_list list(typeSeries, 0);
    const vstring given("LOG(X)");
    struct Case {
        nobject *member;
        int lag;
        const vstring *text;
        const char *expected;
    };
    const Case cases[] = {
        {wf->constant(), 0, nullptr, "C"},
        {wf->constant(), -3, nullptr, "C"}, // the constant at any lag
        {x, 0, nullptr, "X"},
        {x, -1, nullptr, "X(-1)"},
        {x, 2, nullptr, "X(2)"},
        {m, 3, nullptr, "M(3)"},
        {y, 0, &given, "LOG(X)"}, // a text given is kept as it is
    };
    for (const Case &c : cases) {
        const int i = list.insertMember(c.member, c.lag, false, -1, true, c.text);
        EXPECT_EQ(list.getMemberText(i), c.expected);
    }
    EXPECT_FALSE(errorPending());
}

TEST_F(VarListTest, NamesTextSkipsRepeatsAndExpressionSeries)
{
    var_list list(typeSeries, 0);
    (void)list.insertMember(x, 0, false, -1, true);
    (void)list.insertMember(x, -1, false, -1, true);
    (void)list.insertMember(x, 0, false, -1, true);
    EXPECT_EQ(list.getNamesText(true, true), "X X(-1) ");
    EXPECT_EQ(list.getNamesText(true, false), "X X(-1) X ");

    const vstring formula("X+Y");
    auto *expression = new TextSeries(formula, true);
    (void)list.insertMember(expression, 0, true, -1, false, &formula);
    EXPECT_EQ(list.getNamesText(false, true), "X X(-1) ");
    EXPECT_EQ(list.getNamesText(true, true), "X X(-1) X+Y ");
}

TEST_F(VarListTest, NamesTextHasNoSizeLimit)
{
    // 1000 members of 1000 characters make 1,001,000 characters, beyond the
    // 786,432 bytes at which members used to be dropped.
    var_list list(typeSeries, 0);
    const vstring longText(std::string(999, 'A') + "B");
    for (int i = 0; i < 1000; ++i)
        (void)list.insertMember(x, i, false, -1, true, &longText);
    const vstring names = list.getNamesText(true, true);
    EXPECT_EQ(names.length(), 1000 * 1001);
    EXPECT_EQ(names.right(2), "B ");
}

TEST_F(VarListTest, LastReleaseDeletesASharedAutoSeries)
{
    series *expression = wf->findOrMakeAutoSeries(vstring("LOG(X)"), true);
    ASSERT_NE(expression, nullptr);
    ASSERT_EQ(wf->autoSeries()->count(), 1);
    EXPECT_EQ(expression->referenceCount(), 0);

    auto *first = new var_list(typeSeries, 0);
    var_list second(typeSeries, 0);
    (void)first->insertMember(expression, 0, false, -1, false); // shared already: counted
    (void)first->insertMember(x, 0, false, -1, false);          // a named series: not counted
    (void)second.insertMember(expression, -1, false, -1, false);
    EXPECT_EQ(expression->referenceCount(), 2);
    EXPECT_FALSE(x->isShared());

    second.removeMember(0);
    EXPECT_EQ(autoSeriesDestroyed, 0);
    EXPECT_EQ(expression->referenceCount(), 1);

    // Removing the only member of the list that shares it deletes it; the
    // named series survives its list.
    first->removeMember(0);
    EXPECT_EQ(autoSeriesDestroyed, 1);
    EXPECT_EQ(wf->autoSeries()->count(), 0);
    delete first;
    EXPECT_EQ(wf->findObject(vstring("X"), typeSeries, false), x);

    // A share flag makes an unnamed series counted; destroying the list releases it.
    auto *temporary = new TextSeries(vstring("T"), false);
    temporary->clearSharing();
    {
        var_list holder(typeSeries, 0);
        (void)holder.insertMember(temporary, 0, true, -1, false);
        EXPECT_TRUE(temporary->isShared());
        EXPECT_EQ(temporary->referenceCount(), 1);
    }
    EXPECT_EQ(autoSeriesDestroyed, 2);
}

TEST_F(VarListTest, AssignAndAppendCountReferences)
{
    series *expression = wf->findOrMakeAutoSeries(vstring("LOG(Y)"), true);
    ASSERT_NE(expression, nullptr);
    var_list source(typeSeries, 0);
    (void)source.insertMember(x, -1, false, -1, false);
    (void)source.insertMember(expression, 0, false, -1, false);

    var_list copy(typeCoef, 0);
    copy.assign(source);
    EXPECT_EQ(copy.memberType(), typeSeries);
    EXPECT_EQ(texts(copy), "X(-1) LOG(Y)");
    EXPECT_EQ(copy.memberLag(0), -1);
    EXPECT_EQ(expression->referenceCount(), 2);
    EXPECT_GT(copy.capacity(), 2);

    copy.appendMembers(copy); // a list appended to itself doubles once
    EXPECT_EQ(texts(copy), "X(-1) LOG(Y) X(-1) LOG(Y)");
    EXPECT_EQ(expression->referenceCount(), 3);
    EXPECT_EQ(copy.appendMemberOf(source, 0), 4);
    EXPECT_EQ(copy.appendMemberOf(source, 7), 0);
    EXPECT_EQ(copy.count(), 5);

    copy.clear();
    EXPECT_EQ(copy.count(), 0);
    EXPECT_EQ(expression->referenceCount(), 1);
    EXPECT_EQ(autoSeriesDestroyed, 0);
}

TEST_F(VarListTest, RemovingPastTheEndIsAnInternalError)
{
    var_list list(typeSeries, 0);
    (void)list.insertMember(x, 0, false, -1, false);
    for (int bad : {1, 5, -1}) {
        list.removeMember(bad);
        EXPECT_EQ(errorCode(), 500) << bad;
        clearError();
        EXPECT_EQ(list.count(), 1);
    }
    list.removeMember(0);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.getMember(0), nullptr);
    EXPECT_EQ(list.getMember(-1), nullptr);
}

TEST_F(VarListTest, MemberQueries)
{
    var_list list(typeSeries, 0);
    (void)list.insertMember(x, 0, false, -1, false);
    (void)list.insertMember(y, -1, false, -1, false);
    x->setLabelField(1, vstring("Exports"));
    y->setLabelField(1, vstring("Imports"));
    EXPECT_EQ(list.getMemberDisplayName(0), "Exports");
    EXPECT_EQ(list.getMemberDisplayName(1), "Y(-1)"); // a lagged member shows its text
    EXPECT_EQ(list.columnLabel(0), "Exports");

    EXPECT_EQ(list.findMemberText(vstring("Y(-1)")), 1);
    EXPECT_EQ(list.findMemberText(vstring("y(-1)")), -1); // exact comparison
    list.setMemberText(1, vstring("LAGGED"));
    EXPECT_EQ(list.findMemberText(vstring("LAGGED")), 1);

    EXPECT_FALSE(list.containsResid(true));
    EXPECT_FALSE(errorPending());
    (void)list.insertMember(wf->resid(), 0, false, -1, false);
    EXPECT_TRUE(list.containsResid(false));
    EXPECT_FALSE(errorPending());
    EXPECT_TRUE(list.containsResid(true));
    EXPECT_EQ(errorCode(), 406);
    clearError();
}

TEST_F(VarListTest, LagsAndShape)
{
    var_list list(typeSeries, 0);
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_EQ(list.typeCode(), typeMatVecList);
    (void)list.insertMember(x, 2, false, -1, false);
    (void)list.insertMember(y, 3, false, -1, false);
    EXPECT_EQ(list.smallestLag(), 0); // leads only: the smallest starts from 0
    EXPECT_EQ(list.largestLag(), 3);
    var_list lags(typeSeries, 0);
    (void)lags.insertMember(x, -1, false, -1, false);
    (void)lags.insertMember(y, -4, false, -1, false);
    EXPECT_EQ(lags.smallestLag(), -4);
    EXPECT_EQ(lags.largestLag(), 0); // lags only: the largest starts from 0
    EXPECT_EQ(lags.columnCount(), 2);
    EXPECT_EQ(lags.rowCount(), 10);
    EXPECT_EQ(lags.columnLag(1), -4);
}

TEST_F(VarListTest, LaggedColumnsReadNAOutsideTheSeries)
{
    var_list list(typeSeries, 0);
    (void)list.insertMember(x, -1, false, -1, false);
    (void)list.insertMember(y, 2, false, -1, false);

    // Observation 0: X(-1) lies before the range; Y(2) is observation 2 (103).
    std::span<double *const> at = list.columnPointersAt(0);
    ASSERT_EQ(at.size(), 2u);
    EXPECT_TRUE(isNA(*at[0]));
    EXPECT_EQ(*at[1], 103);
    // Observation 8: X(-1) is 8; Y(2) lies past the end.
    at = list.columnPointersAt(8);
    EXPECT_EQ(*at[0], 8);
    EXPECT_TRUE(isNA(*at[1]));
    *at[1] = 5; // a write to the NA cell reaches no series
    EXPECT_TRUE(isNA(*list.columnPointersAt(8)[1]));
    EXPECT_EQ(y->storage()[9], 110);

    EXPECT_EQ(list.elementAddress(0, 0), nullptr);
    EXPECT_EQ(list.elementAddress(1, 8), nullptr);
    EXPECT_EQ(list.elementAddress(2, 0), nullptr); // no such member
    EXPECT_EQ(list.elementAddress(0, 1), x->storage());
    EXPECT_TRUE(isNA(elementValue(list, 0, 0)));
    EXPECT_EQ(elementValue(list, 1, 7), 110);
    EXPECT_TRUE(isNA(list.memberValue(1, -100)));

    // The column form: entry t of column j is the member at t + lag.
    const ColumnPointers columns = list.columnPointers(0);
    ASSERT_TRUE(columns);
    EXPECT_EQ(columns[0][5], 5);   // X at observation 4
    EXPECT_EQ(columns[1][5], 108); // Y at observation 7
}

TEST_F(VarListTest, NameListsOfPlainNamesAndLags)
{
    var_list list(typeSeries, 0);
    list.addNameList(vstring("X Y(-1) X C X(-1 TO -3) Y(2 TO 0)"), false, false, 1, false, false);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(texts(list), "X Y(-1) C X(-1) X(-2) X(-3) Y(2) Y(1) Y");
    EXPECT_EQ(list.getMember(2), wf->constant());
    EXPECT_EQ(list.memberLag(5), -3);
    EXPECT_EQ(list.capacity(), list.count()); // shrunk after the list

    // Duplicates allowed: X X gives two members.
    var_list twice(typeSeries, 0);
    twice.addNameList(vstring("X X"), false, true, 1, false, false);
    EXPECT_EQ(twice.count(), 2);

    // "C" without the constant allowed adds nothing and answers count - 1.
    EXPECT_EQ(
        twice.addSeriesByName(vstring("C"), false, false, -1, false, 1, true, false, false, false),
        1);
    EXPECT_EQ(twice.count(), 2);
}

TEST_F(VarListTest, NameListErrors)
{
    // Without a maker no auto series is made: expressions are not defined.
    autoSeriesHooks().maker = nullptr;
    auto *m = new Matrix(2, 2);
    ASSERT_TRUE(m->rename(vstring("M"), true, true));
    struct Case {
        const char *text;
        int code;
        const char *subject;
        int membersBefore; // members added before the failing item stay
    };
    const Case cases[] = {
        {"X NOPE Y", 6, "NOPE", 1},
        {"Z(-1 TO -3)", 6, "Z(-1 TO -3)", 0}, // no series Z
        {"M", 805, "M", 0},
        {"X(A)", 132, "A", 0},
        {"X(1 TO B)", 132, "1 TO B", 0},
        {"LOG(X)", 6, "LOG(X)", 0},
        // A lag is one item with a value: NA and two items name none.
        {"X(NA)", 132, "NA", 0},
        {"X Y(-1,-3)", 132, "-1,-3", 1},
        {"Y(,-2)", 132, ",-2", 0},
    };
    for (const Case &c : cases) {
        var_list list(typeSeries, 0);
        list.addNameList(vstring(c.text), false, false, 1, false, false);
        EXPECT_EQ(errorCode(), c.code) << c.text;
        EXPECT_EQ(errorSubject(), c.subject) << c.text;
        EXPECT_EQ(list.count(), c.membersBefore) << c.text;
        clearError();
    }
}

TEST_F(VarListTest, NameListsCreateOrUseScratch)
{
    var_list list(typeSeries, 0);
    list.addNameList(vstring("NEW1 NEW2(-1)"), true, false, 0, false, false);
    EXPECT_FALSE(errorPending());
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.getMember(0), wf->findObject(vstring("NEW1"), typeSeries, false));
    EXPECT_EQ(texts(list), "NEW1 NEW2(-1)");
    EXPECT_FALSE(list.getMember(0)->isShared());

    list.addNameList(vstring("1BAD"), true, false, 0, false, false);
    EXPECT_EQ(errorCode(), 17); // create-if-missing and an illegal name
    clearError();

    var_list scratch(typeSeries, 0);
    scratch.addNameList(vstring("GHOST"), false, false, 0, false, true);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(scratch.getMember(0), wf->scratchSeries());
    EXPECT_EQ(wf->findObject(vstring("GHOST"), 0, false), nullptr);
}

} // namespace
} // namespace zolvin
