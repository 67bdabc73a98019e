// series_list_test.cpp: name lists, groups and their record, auto series and their dependency
// specifications, over a small annual workfile with the expression engine installed.
#include "series/series_list.h"

#include "core/app/shell_services.h"
#include "core/dates/basedate.h"
#include "core/dates/sample.h"
#include "core/dates/sample_services.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/database_hook.h"
#include "core/objects/dependency_spec.h"
#include "core/objects/expression_hook.h"
#include "core/objects/object_list.h"
#include "core/objects/string_object.h"
#include "core/objects/type_codes.h"
#include "core/objects/window_hook.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/string_tools.h"
#include "expr/expression_services.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/scalar.h"
#include "platform/testing/scratch_folder.h"
#include "platform/ui/ui.h"
#include "series/coef_list.h"
#include "series/series.h"
#include "series/series_dependency.h"
#include "series/series_services.h"
#include "workfile/store/series_hooks.h"
#include "workfile/store/wf_format.h"
#include "workfile/store/work_io_file.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_io.h"
#include "workfile/store/workfile_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Texts = std::vector<std::string>;

// Gives each test a current annual workfile of five observations holding the series X, Y and Z.
// Tests get plain pointers, while named objects belong to the workfile and go with it in TearDown.
class GroupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The error state is shared by the whole process, and much of the group code returns at
        // once while an error is pending, so one left by an earlier test would spoil this one.
        clearError();
        installScalarServices();
        installWorkfileServices();
        installSeriesServices();
        installExpressionServices();
        wf = std::make_unique<workfile>();
        // The helpers below pass no workfile to the series and groups they make, so it has to be
        // current before the first of them is named.
        setCurrentWorkfile(wf.get());
        ASSERT_TRUE(wf->create(freqAnnual, "1990", "1994"));
        x = named("X", {1, 2, 3, 4, 5});
        y = named("Y", {10, 20, 30, 40, 50});
        z = named("Z", {1, 4, 9, 16, 25});
    }
    void TearDown() override
    {
        // The workfile goes first, while it is still current and the expression hooks are still
        // installed, since destroying it also destroys the groups and auto series it holds.
        wf.reset();
        setCurrentWorkfile(nullptr);
        installSeriesExpressionHook(nullptr);
        installExpressionHook(nullptr);
        setExpressionFactory(nullptr);
        clearError();
    }

    series *named(const char *name, std::vector<double> values)
    {
        auto *made = new series(vstring(name), true, true);
        // Copies into the series' storage without a length check, so at most five values may be
        // given. It sends no modification notice either; a test that needs dependents to follow
        // must call propagateModified itself.
        std::copy(values.begin(), values.end(), made->storage());
        return made;
    }
    series_list *group(const char *name, const char *members)
    {
        auto *made = new series_list();
        // Duplicates are allowed here, unlike in the name list tests, which pass false for the
        // third argument.
        made->addNameList(vstring(members), false, true, 1, false, false);
        // The rename puts the group into the workfile and builds its dependency specification;
        // without it the group would hear nothing of changes to its members.
        EXPECT_TRUE(made->rename(vstring(name), true, true));
        return made;
    }
    static Texts textsOf(const var_list &list)
    {
        Texts texts;
        for (int i = 0; i < list.count(); ++i)
            texts.push_back(list.getMemberText(i).toStdString());
        return texts;
    }
    static std::vector<double> valuesOf(const series &s)
    {
        // A copy, so a test can hold the values from before a change and compare them afterwards.
        return std::vector<double>(s.storage(), s.storage() + s.length());
    }
    // The auto series of a definition, as a list holding it sees it.
    series *autoSeriesOf(var_list &holder, const char *text)
    {
        // The holder's reference keeps an otherwise unshared auto series alive, so the returned
        // pointer must not be used after the holder is gone.
        const int index = holder.addSeriesByName(vstring(text), false, true, listAppendPosition,
                                                 true, 1, true, false, false, false);
        EXPECT_FALSE(errorPending()) << errorMessageText().text();
        return dynamic_cast<series *>(holder.getMember(index));
    }

    std::unique_ptr<workfile> wf;
    // The workfile owns these three; a test that deletes one sets the pointer to null so that
    // nothing reaches it again.
    series *x = nullptr; // 1 .. 5
    series *y = nullptr; // 10 .. 50
    series *z = nullptr; // squares 1 .. 25
};

// ---- Name lists -----------------------------------------------------------------------------

TEST_F(GroupTest, NameListItemsBecomeMembersByTheRules)
{
    // Together with M below, these are the names the items can meet. NEW1 and W are deliberately
    // never made, so they give errNotDefined.
    group("G", "X Y(-1)");
    named("A1", {0, 0, 0, 0, 0});
    named("A2", {0, 0, 0, 0, 0});
    struct Case {
        const char *items;
        bool wildcards;
        Texts texts; // expected member texts; empty with an error
        int error;
    };
    // Lag ranges run in the direction written and lag 0 has no suffix, so "X(2 TO 0)" ends in a
    // plain X. G(2) picks the second member of G with its lag, while 0 and 5 lie outside its two
    // members. "X X" gives one member because duplicates are not allowed in these calls.
    const Case cases[] = {
        {"X", false, {"X"}, 0},
        {"X(-2)", false, {"X(-2)"}, 0},
        {"X(-1 TO -3)", false, {"X(-1)", "X(-2)", "X(-3)"}, 0},
        {"X(2 TO 0)", false, {"X(2)", "X(1)", "X"}, 0},
        {"C", false, {"C"}, 0},
        {"G", false, {"X", "Y(-1)"}, 0},
        {"G(2)", false, {"Y(-1)"}, 0},
        {"G(0)", false, {}, errBadIndex},
        {"G(5)", false, {}, errBadIndex},
        {"LOG(X)", false, {"LOG(X)"}, 0},
        {"(X>0 AND Y>0)", false, {"(X>0 AND Y>0)"}, 0},
        {"A*", true, {"A1", "A2"}, 0},
        {"M", false, {}, errNotASeries},
        {"NEW1", false, {}, errNotDefined},
        {"W(-1 TO -3)", false, {}, errNotDefined},
        {"X X", false, {"X"}, 0},
        {"DB1::GDP", false, {}, errNotAvailable}, // the database hook's default answer
    };
    // A name that exists but belongs to no series, which must give a different error from a name
    // that does not exist.
    auto *m = new Matrix(2, 2);
    ASSERT_TRUE(m->rename("M", true, true));
    for (const Case &c : cases) {
        series_list list;
        list.addNameList(vstring(c.items), false, false, 1, c.wildcards, false);
        EXPECT_EQ(errorCode(), c.error) << c.items;
        if (c.error == 0) {
            EXPECT_EQ(textsOf(list), c.texts) << c.items;
        }
        // A pending error would make the next item fail whatever it says.
        clearError();
    }
}

TEST_F(GroupTest, ItemsOfTheListAtTheirLagsAndTheConstant)
{
    series_list list;
    list.addNameList("X(-2) C LOG(X)", false, false, 1, false, false);
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(list.getMember(0), x);
    // The lag is held as a number beside the object: the member is the same X that the fixture
    // made, not a shifted copy.
    EXPECT_EQ(list.memberLag(0), -2);
    // C resolves to the workfile's own constant series instead of making a new one.
    EXPECT_EQ(list.getMember(1), wf->constant());
    EXPECT_TRUE(list.getMember(2)->isExpressionSeries());
    // Without the constant allowed, C adds nothing and answers the last index.
    EXPECT_EQ(list.addSeriesByName("C", false, false, listAppendPosition, false, 1, true, false,
                                   false, false),
              2);
    EXPECT_EQ(list.count(), 3);
}

TEST_F(GroupTest, SpellingsOfOneExpressionShareOneAutoSeries)
{
    series_list list;
    series *plain = autoSeriesOf(list, "X+Y");
    series *spaced = autoSeriesOf(list, "(X + Y)");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain, spaced);
    // The second member was asked for as "(X + Y)" but carries the common spelling, without the
    // outer parentheses and blanks.
    EXPECT_EQ(list.getMemberText(1), "X+Y");
}

TEST_F(GroupTest, OutputSeriesRefuseMembersAndOtherTypes)
{
    series_list list;
    list.addNameList("X", false, false, 1, false, false);
    // A refusal answers 0, which is also a valid index, so the error code has to be checked as
    // well.
    EXPECT_EQ(list.addOutputSeries("X", true), 0);
    EXPECT_EQ(errorCode(), errSameDestination);
    clearError();
    auto *m = new Matrix(2, 2);
    ASSERT_TRUE(m->rename("M", true, true));
    EXPECT_EQ(list.addOutputSeries("M", false), 0);
    EXPECT_EQ(errorCode(), errWrongType);
    clearError();
    // A new name is made and added.
    EXPECT_EQ(list.addOutputSeries("OUT", true), 1);
    // The new output series must be found in the workfile by name, not only in the list.
    EXPECT_NE(wf->findObject("OUT", typeSeries, false), nullptr);
}

TEST_F(GroupTest, CoefficientListsTakeElements)
{
    auto *m = new Matrix(2, 3);
    ASSERT_TRUE(m->rename("M", true, true));
    coef_list list(4);
    list.addNameList("C(3) M(2,1)", false, false, 1);
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    EXPECT_EQ(textsOf(list), (Texts{"C(3)", "M(2,1)"}));
    // The element number in the text counts from 1 and the stored lag from 0, so C(3) is held as
    // 2.
    EXPECT_EQ(list.memberLag(0), 2);
}

// ---- Groups ---------------------------------------------------------------------------------

// The result of a data member as a number or a text.
struct MemberResult {
    // Starts as NA so that a text result or a failed evaluation cannot pass for a real count such
    // as 0.
    double number = naValue;
    std::string text;
};

MemberResult member(series_list &g, const char *word)
{
    ObjectRef ref = g.evaluateDataMember(vstring(word));
    MemberResult result;
    // On an error the reference holds no object, both casts give null and the result keeps its
    // defaults.
    if (auto *s = dynamic_cast<Scalar *>(ref.obj))
        result.number = s->value();
    if (auto *t = dynamic_cast<StringObject *>(ref.obj))
        result.text = t->text().toStdString();
    // The evaluation hands its object over to the caller. The number and text have been copied out
    // by now, so the result does not depend on the released object.
    ref.release();
    return result;
}

TEST_F(GroupTest, DataMembersCountNameAndObservations)
{
    // The two gaps lie at different observations, so the count of complete observations (3)
    // differs from that of either member alone (4).
    x->storage()[0] = naValue;
    y->storage()[1] = naValue;
    series_list *g = group("G", "X Y");
    EXPECT_EQ(member(*g, "@COUNT").number, 2);
    EXPECT_EQ(member(*g, "@SERIESNAME(2)").text, "Y");
    // Without an argument the first member is meant.
    EXPECT_EQ(member(*g, "@SERIESNAME").text, "X");
    EXPECT_EQ(member(*g, "@NAME").text, "G");
    // Five observations, X NA at 0 and Y at 1: 3 complete, each member 4.
    EXPECT_EQ(member(*g, "@COMOBS").number, 3);
    EXPECT_EQ(member(*g, "@MAXOBS").number, 4);
    EXPECT_EQ(member(*g, "@MINOBS").number, 4);
    // The member table answers codes and member kinds as every object does:
    // the statement scanner reads the kind to parse g.@count(1) and g.@name.
    int kind = 0;
    // The lookup has to accept lower case as well, since the table holds the words in upper case.
    EXPECT_EQ(g->memberCode(vstring("@count"), &kind), 1527);
    EXPECT_EQ(kind, 263);
    EXPECT_EQ(g->memberCode(vstring("@NAME"), &kind), memberCodeName);
    EXPECT_EQ(kind, 264);
    EXPECT_FALSE(errorPending());
    (void)member(*g, "@SERIESNAME(3)");
    // The group has two members, so index 3 is the first one outside.
    EXPECT_EQ(errorCode(), errInvalidIndex);
    clearError();
    (void)member(*g, "@NOSUCH");
    EXPECT_EQ(errorCode(), errNotAMember);
}

TEST_F(GroupTest, RedefinitionKeepsTheReportEntriesOfMembersThatStay)
{
    series_list *g = group("G", "X Y");
    // Without a report specification redefine skips the matching of entries altogether, so one has
    // to be in place before the entry is marked.
    g->setReportSpec(std::make_unique<GrpReportSpec>());
    g->reportEntrySpec(1)->rowFormat[0] = 7; // Y's
    g->redefine("Y Z");
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(textsOf(*g), (Texts{"Y", "Z"}));
    // Y moved from index 1 to index 0 and brought its marked entry along: entries follow the
    // object and lag, not the position.
    EXPECT_EQ(g->reportEntryOf(0)->rowFormat[0], 7);
    // Z was not in the old group, so its entry is a new one with the default format.
    EXPECT_EQ(g->reportEntryOf(1)->rowFormat[0], -99);
    // A failing redefinition leaves the group as it was.
    g->redefine("Y NOSUCH");
    EXPECT_EQ(errorCode(), errNotDefined);
    clearError();
    // "Y" alone would have been a valid item; the group still holds both old members because the
    // failed list was never assigned to it.
    EXPECT_EQ(textsOf(*g), (Texts{"Y", "Z"}));
}

TEST_F(GroupTest, ConstantIndexAndMatrixChecks)
{
    series_list *withConstant = group("G1", "C X");
    series_list *without = group("G2", "X Y");
    // C stands at index 0 here and is absent from the other group, yet both answer 0: the result
    // does not tell the two apart.
    EXPECT_EQ(withConstant->findConstant(), 0);
    EXPECT_EQ(without->findConstant(), 0);

    // Observation -1 of member 0 is shown counting from 1, hence "(0,1)", with the observation in
    // front.
    EXPECT_FALSE(without->checkIndex(0, -1, true));
    EXPECT_EQ(errorSubject(), "(0,1)");
    EXPECT_EQ(errorDetail(), "group G2");
    clearError();

    sample smpl(-1, nullptr);
    // The column count comes first in the constructor: this is 3 columns by 5 rows, so the rows
    // fit the sample and only the columns are wrong for a group of two.
    Matrix wrongColumns(3, 5);
    without->setFromMatrix(wrongColumns, smpl);
    EXPECT_EQ(errorCode(), errGroupColumns);
    clearError();
    // Here the two columns fit and the 4 rows do not match the five observations.
    Matrix wrongRows(2, 4);
    without->setFromMatrix(wrongRows, smpl);
    EXPECT_EQ(errorCode(), errSampleLength);
    clearError();
    Matrix values(2, 5);
    for (int row = 0; row < 5; ++row) {
        *values.elementAddress(0, row) = 100 + row;
        *values.elementAddress(1, row) = 200 + row;
    }
    // Column 0 goes to X and column 1 to Y, one row per observation, so the last value of Y is 200
    // + 4.
    without->setFromMatrix(values, smpl);
    EXPECT_EQ(valuesOf(*x), (std::vector<double>{100, 101, 102, 103, 104}));
    EXPECT_EQ(y->storage()[4], 204);
}

// ---- The group record -----------------------------------------------------------------------

// The main-part length of the object record in a one-object image (its
// entry stands at offset 48).
std::int64_t mainPartOf(const Bytes &image)
{
    // The entry starts with a 16-bit record type at 48, followed by two 32-bit numbers at 50 and
    // 54 whose difference is the length. The first is widened to 64 bits before the subtraction,
    // so a damaged pair shows up as a negative length instead of wrapping round.
    return static_cast<std::int64_t>(loadLE32(&image[50])) - loadLE32(&image[54]);
}

TEST_F(GroupTest, RecordSizesWithAndWithoutReportSettings)
{
    series_list *g = group("G", "X Y Z");
    const Bytes plain = objectImageBytes(*g);
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    EXPECT_EQ(loadLE16(&plain[48]), static_cast<unsigned>(recordSeriesList));
    EXPECT_EQ(mainPartOf(plain), 40);
    g->setReportSpec(std::make_unique<GrpReportSpec>());
    const Bytes reported = objectImageBytes(*g);
    // With three members this is 58 + 54 = 112 bytes: report settings enlarge the fixed part and
    // add 18 bytes for each member.
    EXPECT_EQ(mainPartOf(reported), 58 + 18 * 3);
}

// Reads a group image into a workfile of its own (the members take their
// names there): the group, or null with the error pending.
series_list *readIntoOwnWorkfile(const Bytes &image, std::unique_ptr<workfile> &into)
{
    // The workfile goes back through the reference because the group read belongs to it; the
    // caller must keep it for as long as it uses the group.
    into = std::make_unique<workfile>();
    // The new workfile is still current on return, also after a failure, so the caller has to set
    // its own back before this one is destroyed.
    setCurrentWorkfile(into.get());
    if (!into->create(freqAnnual, "1990", "1994"))
        return nullptr;
    object *read = readObjectImageBytes(image.data(), image.size());
    // A null result without a pending error would be a silent failure, which is checked here for
    // each image read.
    EXPECT_TRUE(read != nullptr || errorPending());
    return dynamic_cast<series_list *>(read);
}

TEST_F(GroupTest, AGroupRecordHoldingItsMembersReadsBackWholeAndRefusesDamage)
{
    // X appears twice, once lagged, so the record has to hold two series for three members.
    series_list *g = group("G", "X Y X(-1)");
    Bytes image;
    {
        // The block ends the guard's life as soon as the image is made, so the plain image taken
        // further down is written as the ordinary record type again.
        const GroupRecordsHoldMembers hold;
        image = objectImageBytes(*g);
    }
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    // The reads at offsets 48 and 58 need an image of this length, hence an ASSERT that stops the
    // test.
    ASSERT_GT(image.size(), 60u);
    EXPECT_EQ(loadLE16(&image[48]), static_cast<unsigned>(recordGroupSpecWithMembers));
    EXPECT_EQ(loadLE16(&objectImageBytes(*g)[48]), static_cast<unsigned>(recordSeriesList));

    std::unique_ptr<workfile> other;
    series_list *back = readIntoOwnWorkfile(image, other);
    ASSERT_NE(back, nullptr) << errorMessageText().text();
    // The new workfile started without a Y, so finding one by name with its values shows that the
    // member series travelled in the record.
    auto *y2 = dynamic_cast<series *>(other->findObject(vstring("Y"), 0, false));
    ASSERT_NE(y2, nullptr);
    EXPECT_EQ(valuesOf(*y2), (std::vector<double>{10, 20, 30, 40, 50}));
    EXPECT_EQ(textsOf(*back), (Texts{"X", "Y", "X(-1)"}));
    EXPECT_EQ(back->getMember(1), y2);
    // The group read back must refer to the series of its own workfile, not to the fixture's X of
    // the same name.
    EXPECT_NE(back->getMember(0), x);

    // Cut short anywhere, or with a member count beyond the record, the image is refused
    // with an error; nothing is read from outside it.
    const std::uint32_t record = loadLE32(&image[58]);
    ASSERT_LT(record + 1, image.size());
    Bytes counted = image;
    // Low byte first, the two bytes 0xFF and 0x7F make a count of 0x7FFF = 32767 where the record
    // holds three members.
    counted[record] = 0xFF;
    counted[record + 1] = 0x7F;
    std::vector<Bytes> damaged{counted};
    // Lengths 0, 5, 10 and so on, always below the full size, so the empty image is tried and the
    // complete one is not.
    for (std::size_t n = 0; n < image.size(); n += 5)
        damaged.emplace_back(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(n));
    for (const Bytes &bytes : damaged) {
        clearError();
        std::unique_ptr<workfile> scratch;
        EXPECT_EQ(readIntoOwnWorkfile(bytes, scratch), nullptr) << bytes.size();
        EXPECT_TRUE(errorPending()) << bytes.size();
        // The fixture's workfile becomes current again before the scratch one is destroyed, so the
        // current pointer never refers to a workfile that is gone.
        setCurrentWorkfile(wf.get());
        scratch.reset();
    }
    clearError();
    setCurrentWorkfile(wf.get());
}

TEST_F(GroupTest, SavedGroupLoadsWithLagsAndAutoSeries)
{
    series_list *g = group("G", "X(-1) LOG(Y)");
    g->setReportSpec(std::make_unique<GrpReportSpec>());
    // Set on the auto series' entry, so the check after loading also shows that entries stay with
    // the right member.
    g->reportEntrySpec(1)->headerText = vstring("Logs");
    const platform::ScratchFolder scratch;
    const std::string path = scratch.file("group_round_trip.zf1");
    ASSERT_TRUE(wf->save(vstring(path.c_str())));

    auto loaded = std::make_unique<workfile>();
    // Made current before loading, since the group and its auto series look for their names in the
    // current workfile.
    setCurrentWorkfile(loaded.get());
    ASSERT_TRUE(loadWorkfileFile(*loaded, vstring(path.c_str()))) << errorMessageText().text();
    auto *back = dynamic_cast<series_list *>(loaded->findObject("G", typeGroup, false));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(textsOf(*back), (Texts{"X(-1)", "LOG(Y)"}));
    // The member must be the X of the loaded file; the fixture's workfile still exists and has an
    // X too.
    EXPECT_EQ(back->getMember(0), loaded->findObject("X", typeSeries, false));
    EXPECT_EQ(back->memberLag(0), -1);
    auto *logs = dynamic_cast<series *>(back->getMember(1));
    ASSERT_TRUE(logs && logs->isExpressionSeries());
    // Y is 30 at index 2, so the loaded auto series must hold log 30 there.
    EXPECT_DOUBLE_EQ(logs->storage()[2], std::log(30.0));
    ASSERT_NE(back->reportEntryOf(1), nullptr);
    EXPECT_EQ(back->reportEntryOf(1)->headerText.value_or(vstring()), "Logs");
    // The loaded workfile is destroyed when the test ends, before TearDown runs, so the current
    // pointer has to leave it first.
    setCurrentWorkfile(wf.get());
}

// ---- Auto series ----------------------------------------------------------------------------

TEST_F(GroupTest, LaggedAndDifferencedDefinitions)
{
    series_list list;
    struct Case {
        const char *definition;
        int lag;
        int differences;
        const char *expected;
    };
    // A lag goes to each series inside the formula and adds to one already there: Y(-1) lagged by
    // -1 becomes Y(-2). A difference wraps the whole formula in D(...), and a formula that is
    // already a difference gets a higher order instead of a second D.
    const Case cases[] = {
        {"X+X", -1, 0, "X(-1)+X(-1)"}, {"X+LOG(Y(-1))", -1, 0, "X(-1)+LOG(Y(-2))"},
        {"X/Y", 0, 1, "D(X/Y)"},       {"D(X/Y)", 0, 1, "D(X/Y,2)"},
        {"X*2", 0, 0, "X*2"},
    };
    for (const Case &c : cases) {
        series *s = autoSeriesOf(list, c.definition);
        ASSERT_NE(s, nullptr) << c.definition;
        EXPECT_EQ(s->laggedExpressionText(c.lag, c.differences), c.expected) << c.definition;
    }
}

TEST_F(GroupTest, AutoSeriesValuesFollowTheirDefinition)
{
    series_list list;
    // X+LOG(Y(-1)): NA at the first observation, then 2+log 10, 3+log 20 ...
    series *s = autoSeriesOf(list, "X+LOG(Y(-1))");
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(isNA(s->storage()[0]));
    // At observation 1 X is 2 and Y(-1) is 10, giving 2 + log 10; in general X is obs + 1 and the
    // lagged Y is 10 times obs.
    for (int obs = 1; obs < 5; ++obs)
        EXPECT_DOUBLE_EQ(s->storage()[obs], (obs + 1) + std::log(10.0 * obs)) << obs;
    // D(X/Y): X/Y is 0.1 throughout, so the difference is 0 from observation 1.
    series *d = autoSeriesOf(list, "D(X/Y)");
    // A first difference has no earlier value to subtract at observation 0.
    EXPECT_TRUE(isNA(d->storage()[0]));
    EXPECT_DOUBLE_EQ(d->storage()[3], 0.0);
}

TEST_F(GroupTest, DeletingASourceMakesTheAutoSeriesNAUntilItComesBack)
{
    series_list list;
    series *s = autoSeriesOf(list, "X*Y");
    ASSERT_NE(s, nullptr);
    // X is 2 and Y is 20 at index 1.
    EXPECT_EQ(s->storage()[1], 40);
    delete y; // the workfile forgets it as it goes
    y = nullptr;
    for (double value : valuesOf(*s))
        EXPECT_TRUE(isNA(value));
    // The placeholder holds the place of the deleted Y, so that a later series of that name can be
    // connected to the formula again.
    EXPECT_NE(findPlaceholder("Y"), nullptr);
    // While a series named Y is awaited, no object of another type takes the name.
    auto *m = new Matrix(1, 1);
    EXPECT_FALSE(m->rename("Y", true, true));
    EXPECT_EQ(errorCode(), errMessageInSubject);
    clearError();
    // The refused rename left the matrix unnamed, so no workfile owns it and the test has to
    // delete it.
    delete m;
    // A new Y brings the auto series back with its values.
    y = named("Y", {2, 2, 2, 2, 2});
    s->propagateModified(1); // nothing changed: the notice is for the test's clarity
    // named() fills the storage only after the series has taken its name, and without a notice.
    // This call makes the auto series compute from the new values.
    y->propagateModified(1);
    // X runs from 1 to 5 and the new Y is 2 throughout.
    EXPECT_EQ(valuesOf(*s), (std::vector<double>{2, 4, 6, 8, 10}));
    // Once the series is back nothing waits for the name, so the placeholder must be gone.
    EXPECT_EQ(findPlaceholder("Y"), nullptr);
}

TEST_F(GroupTest, ChangesReachDependentsAndOldNoticesAreIgnored)
{
    series_list list;
    series *s = autoSeriesOf(list, "X+1");
    x->storage()[0] = 100;
    // Writing to the storage tells nobody; this call gives X a new stamp and passes the notice on
    // to the auto series.
    x->propagateModified(1);
    EXPECT_EQ(s->storage()[0], 101);
    // A notice stamped before the series' last change is ignored.
    x->storage()[0] = 500;
    auto *spec = dynamic_cast<seriesDependencySpec *>(s->dependency());
    ASSERT_NE(spec, nullptr);
    ModificationStamp old = s->modificationStamp();
    // Builds a stamp just before the series' own: sequence 3 becomes 2 with the time unchanged,
    // while 1 or 0 ends at 0 and the time goes back by 1 as well, so the stamp is older in each
    // case.
    old.sequence = old.sequence > 0 ? old.sequence - 1 : 0;
    old.time -= old.sequence == 0 ? 1 : 0;
    spec->sourceChanged(old, 1);
    // X already holds 500, so the value 101 = 100 + 1 shows that the old notice caused no
    // computation.
    EXPECT_EQ(s->storage()[0], 101);
    // The same notice with a fresh stamp is accepted, and X + 1 becomes 501.
    spec->sourceChanged(nextModificationStamp(), 1);
    EXPECT_EQ(s->storage()[0], 501);
}

TEST_F(GroupTest, ListsShareOneAutoSeriesUntilBothReleaseIt)
{
    auto first = std::make_unique<series_list>();
    auto second = std::make_unique<series_list>();
    series *a = autoSeriesOf(*first, "LOG(X)");
    series *b = autoSeriesOf(*second, "LOG(X)");
    ASSERT_EQ(a, b);
    // One reference for each list, although the workfile keeps a single series for the formula.
    EXPECT_EQ(a->referenceCount(), 2);
    EXPECT_EQ(wf->autoSeries()->count(), 1);
    first.reset();
    // The second list still holds its reference, so destroying the first must not take the series
    // away.
    EXPECT_EQ(wf->autoSeries()->count(), 1);
    second.reset();
    EXPECT_EQ(wf->autoSeries()->count(), 0);
    // X has no dependents left.
    EXPECT_EQ(x->dependentCount(), 0);
}

TEST_F(GroupTest, SavingAsANamedSeriesAsksFirst)
{
    series_list list;
    series *s = autoSeriesOf(list, "X*2");
    platform::ScriptedQuestions answers;
    // The answers are used up in this order: the first save is declined, the second accepted.
    answers.queueAnswer(answerNo);
    answers.queueAnswer(answerYes);
    platform::installQuestionService(&answers);
    EXPECT_EQ(s->saveAsNamedSeries("TWICE", vstring(), nullptr), nullptr);
    // Declining must leave no half-made series behind under the name.
    EXPECT_EQ(wf->findObject("TWICE", 0, false), nullptr);
    series *saved = s->saveAsNamedSeries("TWICE", vstring(), nullptr);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(valuesOf(*saved), (std::vector<double>{2, 4, 6, 8, 10}));
    ASSERT_EQ(answers.asked().size(), 2u);
    EXPECT_EQ(answers.asked()[0].text, "Genr TWICE = X*2");
    EXPECT_EQ(answers.asked()[0].templateName, "YNQuestion");
    // The service is a local object of this test, so the global pointer to it is cleared before it
    // goes out of scope.
    platform::installQuestionService(nullptr);
}

TEST_F(GroupTest, GroupsWaitForDeletedMembers)
{
    series_list *g = group("G", "X Y(-1)");
    delete y;
    y = nullptr;
    // The member is not removed: it points at the scratch series while its text and lag stay,
    // which is what lets Y be connected again below.
    EXPECT_EQ(g->getMember(1), wf->scratchSeries());
    series_list list;
    list.addNameList("G", false, false, 1, false, false);
    // A group with an awaited member cannot serve as a name list item, since that member has no
    // series to give.
    EXPECT_EQ(errorCode(), errDeletedSeries);
    clearError();
    y = named("Y", {5, 5, 5, 5, 5});
    // No call on the group is needed; naming a new Y is enough for it to take the member's place
    // at the old lag.
    EXPECT_EQ(g->getMember(1), y);
    EXPECT_EQ(g->memberLag(1), -1);
}

// ---- Single-observation notices, renames and links ----------------------------------------

// Records which windows were asked to redraw, and how.
class RecordingWindows final : public WindowHook {
public:
    void refreshObjectWindow(ObjectWindow &window, bool now) override
    {
        refreshed.push_back({&window, now});
    }
    void stampObjectWindow(ObjectWindow &window) override { stamped.push_back(&window); }

    // Kept in the order of the calls, because the test checks which window was told first and
    // whether it was to redraw at once.
    std::vector<std::pair<ObjectWindow *, bool>> refreshed;
    std::vector<ObjectWindow *> stamped;
};

TEST_F(GroupTest, SingleObservationNoticesRecomputeOnlyWhatTheyReach)
{
    series_list *g = group("G", "X X*2+X(-1)");
    auto *a = dynamic_cast<series *>(g->getMember(1));
    ASSERT_NE(a, nullptr);
    // X*2+X(-1) over X = 1 .. 5: NA, 5, 8, 11, 14.
    EXPECT_EQ(a->storage()[2], 8);
    // Marks at observations the notice must not reach.
    a->storage()[1] = -1;
    // These marks differ from the computed values 5 and 14, so recomputing more than needed would
    // overwrite them and show.
    a->storage()[4] = -1;
    RecordingWindows windows;
    installWindowHook(&windows);
    ObjectWindow xWindow;
    ObjectWindow aWindow;
    x->setWindow(&xWindow);
    a->setWindow(&aWindow);
    const ModificationStamp groupBefore = g->modificationStamp();

    x->storage()[2] = 100;
    // Marking comes before the notice: it gives X a newer stamp than the auto series, and without
    // that the notice would be ignored, as the last step of this test shows.
    x->markModified();
    x->notifyDependents(2, 1);
    // Observation 2 reads X at 2, observation 3 reads X(-1) at 2.
    EXPECT_EQ(a->storage()[2], 202);
    // X is 4 here and X(-1) is the new 100, so 4 * 2 + 100 = 108; the observation before it gives
    // 100 * 2 + 2 = 202.
    EXPECT_EQ(a->storage()[3], 108);
    EXPECT_EQ(a->storage()[1], -1);
    EXPECT_EQ(a->storage()[4], -1);
    // The notice went on to the group, and the windows heard of it.
    EXPECT_TRUE(groupBefore < g->modificationStamp());
    ASSERT_FALSE(windows.refreshed.empty());
    // The window of the changed series comes first and redraws at once; the dependent's window is
    // only asked to redraw later.
    EXPECT_EQ(windows.refreshed.front(), std::make_pair(&xWindow, true));
    EXPECT_NE(std::find(windows.refreshed.begin(), windows.refreshed.end(),
                        std::make_pair(&aWindow, false)),
              windows.refreshed.end());

    // A notice from a source older than the auto series does nothing.
    x->storage()[2] = 7;
    // X was not marked this time, so its stamp is older than the auto series' last computation and
    // the 7 is not taken over.
    x->notifyDependents(2, 1);
    EXPECT_EQ(a->storage()[2], 202);

    // dependsOn holds through two levels: H holds only the auto series.
    series_list *h = group("H", "X*2+X(-1)");
    ASSERT_NE(h->dependency(), nullptr);
    EXPECT_TRUE(h->dependency()->dependsOn(*a));
    // H names no X as a member; the answer has to come through the auto series' own sources.
    EXPECT_TRUE(h->dependency()->dependsOn(*x));
    EXPECT_FALSE(h->dependency()->dependsOn(*y));

    // The windows are locals of this test while the series live until TearDown, so they are
    // detached before the windows go out of scope.
    x->setWindow(nullptr);
    a->setWindow(nullptr);
    installWindowHook(nullptr);
}

TEST_F(GroupTest, RenamingASourceRewritesFormulasAndGroups)
{
    // Its name begins with the one to be renamed, so a plain text replacement of Y would damage
    // the formula Y*2+YY.
    named("YY", {7, 7, 7, 7, 7});
    series_list list;
    series *twice = autoSeriesOf(list, "Y*2+YY");
    series *lagged = autoSeriesOf(list, "X+Y(-1)");
    series_list *g = group("G", "X Y(-1) LOG(Y)");
    series_list *h = group("H", "X Z");
    ASSERT_NE(twice, nullptr);
    ASSERT_NE(lagged, nullptr);
    const std::vector<double> logBefore = valuesOf(*dynamic_cast<series *>(g->getMember(2)));
    const ModificationStamp hBefore = h->modificationStamp();

    // A rename refused (the name is taken) tells no one.
    EXPECT_FALSE(wf->renameObject("Y", "X", true));
    EXPECT_EQ(errorCode(), errAlreadyExists);
    clearError();
    EXPECT_EQ(twice->nameText(), "Y*2+YY");

    ASSERT_TRUE(wf->renameObject("Y", "W", true));
    EXPECT_EQ(twice->nameText(), "W*2+YY");
    EXPECT_EQ(lagged->nameText(), "X+W(-1)");
    EXPECT_EQ(textsOf(*g), (Texts{"X", "W(-1)", "LOG(W)"}));
    // Only the text changes; the member is still the same series object.
    EXPECT_EQ(g->getMember(1), y);
    EXPECT_EQ(valuesOf(*dynamic_cast<series *>(g->getMember(2))), logBefore);
    EXPECT_EQ(textsOf(*h), (Texts{"X", "Z"}));
    // H does not refer to Y, so the rename must not count as a change to it.
    EXPECT_EQ(h->modificationStamp(), hBefore);
    // The rewritten texts name the series again: a second rename follows them.
    ASSERT_TRUE(wf->renameObject("W", "V", true));
    EXPECT_EQ(twice->nameText(), "V*2+YY");
    EXPECT_EQ(textsOf(*g), (Texts{"X", "V(-1)", "LOG(V)"}));
    // Values still follow the renamed series.
    y->storage()[0] = 1;
    y->propagateModified(1);
    // The renamed series is 1 at this observation and YY is 7, so 1 * 2 + 7 = 9.
    EXPECT_EQ(twice->storage()[0], 9);
}

TEST_F(GroupTest, ReferencedNamesAreWhatTheMembersReadFrom)
{
    series_list *g = group("G", "X LOG(Z) Y(-1) X*Y");
    // Names come in the order they are first met: X, then Z from the formula, then Y without its
    // lag. X*Y adds nothing because both are already listed.
    EXPECT_EQ(g->referencedNames(false), "X Z Y ");
    delete y;
    y = nullptr;
    // Y is awaited: only a reference list names it.
    EXPECT_EQ(g->referencedNames(false), "X Z ");
    // Y is taken from the text "Y(-1)" of the waiting member, so it keeps its place after Z.
    EXPECT_EQ(g->referencedNames(true), "X Z Y ");
}

// A database registry with a default database and named ones, each holding
// some object names; it records every link it was asked to make.
class RegistryDouble final : public DatabaseHook {
public:
    bool hasRegistry() const override { return true; }
    LinkSearchSettings linkSearchSettings() const override { return settings; }
    vstring resolveDatabaseName(const vstring &text) const override
    {
        // An alias matches in any case, a path only exactly as registered: "b" gives B, while an
        // unknown path gives an empty name.
        vstring upper;
        upper.assignUpperCase(text.text());
        for (const auto &[alias, path] : registered)
            if (upper == alias.c_str() || text == path.c_str())
                return vstring(alias.c_str());
        return {};
    }
    bool linkToDatabaseObject(nobject &, const vstring &link) override
    {
        // Recorded before the lookup, so failed tries show up in the expected order as well.
        tries.push_back(link.toStdString());
        const std::string text = link.toStdString();
        // The link must contain "::". For "::GDP" the part before it is empty, which is the key of
        // the default database in contents.
        const std::size_t split = text.find("::");
        const std::string database = text.substr(0, split);
        const std::string name = text.substr(split + 2);
        const auto found = contents.find(database);
        if (found != contents.end() && found->second.count(name))
            return true;
        // The caller goes on to the next database after this error, so the double has to fail the
        // way a real lookup would.
        setErrorWithText(errObjectNotFound, link, vstring());
        return false;
    }

    LinkSearchSettings settings;
    std::map<std::string, std::string> registered{{"A", "/data/a.zdb"}, {"B", "/data/b.zdb"}};
    std::map<std::string, std::set<std::string>> contents; // "" is the default database
    std::vector<std::string> tries;
};

TEST_F(GroupTest, LinksSearchTheRegisteredDatabasesInTheirOrder)
{
    using Try = DefaultDatabaseTryKind;
    constexpr const char *nowhere = nullptr;
    constexpr const char *defaultDatabase = "";
    // One row describes a search: what is asked, how searching is set up, where GDP lives, and
    // then the links expected in order and the outcome.
    struct Case {
        const char *definition;
        bool search;
        Try defaultTry;
        const char *searchList; // blank-separated
        const char *home;       // the database holding GDP: "" the default, null none
        const char *tries;      // the links asked for, blank-separated
        int error;
        const char *detail;
        const char *definitionAfter; // on success
    };
    // With the default tried first and GDP only in B, the links are ::GDP, A::GDP and B::GDP, and
    // the definition becomes the one that succeeded. A definition naming its database is tried
    // there alone and keeps its spelling: "b::GDP" asks for B::GDP but stays "b::GDP". An
    // unregistered path stops before any link is asked for, so its tries are empty.
    const Case cases[] = {
        {"GDP", true, Try::first, "A B", defaultDatabase, "::GDP", 0, "", "::GDP"},
        {"GDP", true, Try::first, "A B", "B", "::GDP A::GDP B::GDP", 0, "", "B::GDP"},
        {"GDP", true, Try::last, "A B", defaultDatabase, "A::GDP B::GDP ::GDP", 0, "", "::GDP"},
        {"GDP", true, Try::never, "A B", defaultDatabase, "A::GDP B::GDP", errObjectNotFound,
         "after database search", ""},
        {"GDP", true, Try::last, "A B", nowhere, "A::GDP B::GDP ::GDP", errObjectNotFound,
         "after database search", ""},
        {"GDP", true, Try::first, "", nowhere, "::GDP", errObjectNotFound, "", ""},
        {"GDP", true, Try::never, "", defaultDatabase, "", errObjectNotFound, "", ""},
        {"GDP", false, Try::first, "A B", defaultDatabase, "", errObjectNotFound, "", ""},
        // "::" names the default database alone.
        {"::GDP", true, Try::last, "A B", "B", "::GDP", errObjectNotFound, "", ""},
        {"b::GDP", false, Try::first, "", "B", "B::GDP", 0, "", "b::GDP"},
        // A path reaches a database only when it is a registered one.
        {"/data/b.zdb::GDP", false, Try::first, "", "B", "B::GDP", 0, "", "/data/b.zdb::GDP"},
        {"/etc/other.zdb::GDP", false, Try::first, "", "B", "", errObjectNotFound,
         "database /etc/other.zdb is not a registered database", ""},
        {"..\\b::GDP", false, Try::first, "", "B", "", errObjectNotFound,
         "database ..\\b is not a registered database", ""},
    };
    for (const Case &c : cases) {
        // A new registry for each row, so that links recorded for one do not appear in the next.
        RegistryDouble registry;
        registry.settings.searchOn = c.search;
        registry.settings.defaultDatabase = c.defaultTry;
        for (const std::string_view name : splitBlankWords(c.searchList))
            registry.settings.searchList.push_back(vstring(name));
        // A null home leaves the contents empty so that each link fails, while an empty string
        // puts GDP into the default database.
        if (c.home)
            registry.contents[c.home] = {"GDP"};
        installDatabaseHook(&registry);
        series *made = makeAutoSeriesOfText(definitionDecide, vstring(c.definition));
        // Joins the recorded links with single blanks, the form the table uses, so both order and
        // number are compared at once.
        std::string tries;
        for (const std::string &link : registry.tries)
            tries += (tries.empty() ? "" : " ") + link;
        EXPECT_EQ(tries, c.tries) << c.definition;
        EXPECT_EQ(errorCode(), c.error) << c.definition;
        if (c.error != 0) {
            EXPECT_EQ(made, nullptr) << c.definition;
            EXPECT_EQ(errorDetail().toStdString(), c.detail) << c.definition;
            EXPECT_FALSE(errorSubject().isEmpty()) << c.definition;
        } else if (made) {
            auto *spec = dynamic_cast<seriesDependencySpec *>(made->dependency());
            ASSERT_NE(spec, nullptr);
            EXPECT_EQ(spec->kind(), definitionLink);
            EXPECT_EQ(spec->firstObservation(), linkFirstObservation);
            EXPECT_EQ(spec->definition().toStdString(), c.definitionAfter) << c.definition;
            // The series was made without a name or a list to hold it, so it belongs to the test.
            delete made;
        } else {
            ADD_FAILURE() << c.definition << ": no series";
        }
        clearError();
        // The registry ends with this pass of the loop, so the hook must stop pointing at it
        // first.
        installDatabaseHook(nullptr);
    }
}

} // namespace
} // namespace zolvin
