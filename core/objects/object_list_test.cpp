// object_list_test.cpp: tests of the list of objects by name and type.
#include "core/objects/object_list.h"

#include "core/app/program_state.h"
#include "core/objects/object_test_doubles_internal.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/number_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolvin {
namespace {

using object_testing::LoggedObject;
using ObjectListTest = object_testing::RecordingHooksTest;

// The names of a list's members in list order.
std::vector<std::string> names(const objectList &list)
{
    // Every member is dereferenced for its name, so this suits only lists without null entries.
    // The names are copied out, so the result outlives the members.
    std::vector<std::string> result;
    for (int i = 0; i < list.count(); ++i)
        result.emplace_back(list.at(i)->name());
    return result;
}

// A named object with a list description.
class DescribedObject : public LoggedObject {
public:
    using LoggedObject::LoggedObject;
    // The base class fills in the name, the type and a default description first; only the
    // description is then replaced, and only if the caller asked for one by passing a text.
    void describeForList(vstring &nameOut, int &typeOut, vstring *text,
                         int textLength) const override
    {
        LoggedObject::describeForList(nameOut, typeOut, text, textLength);
        // The escape ends at x because x is no hexadecimal digit; a b directly after 01 would be
        // read as part of it. In the listing, byte 1 and the x together turn into one tab.
        if (text)
            *text = "Modified\x01xby hand";
    }
};

TEST_F(ObjectListTest, SortedListKeepsNameOrderAndRefusesDuplicates)
{
    objectList list(0, true);
    LoggedObject x("X", typeSeries), a("A", typeSeries), under("_U", typeSeries),
        m("M", typeSeries), lower("a", typeSeries), twin("M", typeScalar);
    // The names arrive out of order, so the list has to insert at the front (A, then _U), in the
    // middle (M between A and X) and at the end (a).
    for (LoggedObject *obj : {&x, &a, &under, &m, &lower})
        EXPECT_TRUE(list.addObject(obj, false));
    // '_' sorts before every letter; upper case before lower case.
    EXPECT_EQ(names(list), (std::vector<std::string>{"_U", "A", "M", "X", "a"}));

    EXPECT_TRUE(list.addObject(&m, false)); // the same pointer counts as added
    EXPECT_EQ(list.count(), 5);
    EXPECT_FALSE(errorPending());

    // The twin is a scalar while the member M is a series: a sorted list compares names alone, so
    // a different type does not make a name free.
    EXPECT_FALSE(list.addObject(&twin, false)); // another object of the same name
    EXPECT_EQ(errorCode(), 8);
    EXPECT_EQ(errorSubject(), "M");
    EXPECT_EQ(list.count(), 5);
    EXPECT_FALSE(list.addObject(&twin, false)); // nothing while an error is pending
    // Error 8 has to go first; while it is pending, the null below would be refused for that
    // reason and not for being null.
    clearError();
    EXPECT_FALSE(list.addObject(nullptr, false));
}

TEST_F(ObjectListTest, UnsortedListAppendsAndMayRepeat)
{
    objectList list;
    LoggedObject b("B", typeSeries), a("A", typeSeries);
    EXPECT_TRUE(list.addObject(&b, false));
    EXPECT_TRUE(list.addObject(&a, false));
    // The result is true although nothing is appended: it says that the object is in the list, not
    // that the list grew.
    EXPECT_TRUE(list.addObject(&b, false));
    EXPECT_EQ(names(list), (std::vector<std::string>{"B", "A"}));
    EXPECT_TRUE(list.addObject(&b, true));
    EXPECT_EQ(names(list), (std::vector<std::string>{"B", "A", "B"}));
}

TEST_F(ObjectListTest, WorkfileListIsMarkedModifiedForPersistentMembers)
{
    objectList list(0, true);
    // The list has to be the current workfile's before the adds, since the mark is made while an
    // object is being added.
    services.workfileList = &list;
    LoggedObject kept("KEPT", typeSeries), scratch("SCRATCH", typeSeries);
    scratch.setPersistent(false);
    EXPECT_TRUE(list.addObject(&kept, false));
    EXPECT_TRUE(list.addObject(&scratch, false));
    // Two adds leave one mark, because SCRATCH was made non-persistent before it was added.
    EXPECT_EQ(services.modifiedMarks, 1);
}

TEST_F(ObjectListTest, TypeFilterOfLookups)
{
    // The same lookups run on both kinds of list, so the search by name order and the search of an
    // unsorted list must give equal answers.
    for (bool sorted : {true, false}) {
        objectList list(0, sorted);
        LoggedObject v("V", typeVector), s("SYMM", typeSym), g("G", typeGroup), x("X", typeSeries),
            k("K", typeScalar), e("E", typeEquation);
        for (LoggedObject *obj : {&v, &s, &g, &x, &k, &e})
            ASSERT_TRUE(list.addObject(obj, false));
        for (const char *name : {"V", "SYMM", "G", "X"})
            EXPECT_NE(list.findByName(name, 36, false), nullptr) << name;
        EXPECT_EQ(list.findByName("K", 36, false), nullptr); // a scalar (35) is not above 36
        EXPECT_EQ(list.findByName("K", 35, false), &k);
        EXPECT_EQ(list.findByName("E", 0, false), &e);
        // Filter 12 accepts both the series and the group but not the vector, so a filter value
        // can stand for several types and need not equal a member's own type code.
        EXPECT_EQ(list.findByName("X", 12, false), &x);
        EXPECT_EQ(list.findByName("G", 12, false), &g);
        EXPECT_EQ(list.findByName("V", 12, false), nullptr);
        EXPECT_EQ(list.findByName("x", 0, false), nullptr); // names compare exactly
        EXPECT_FALSE(errorPending());
        EXPECT_EQ(list.findSlot("NOPE", 0, true), -1);
        EXPECT_EQ(errorCode(), 6);
        EXPECT_EQ(errorSubject(), "NOPE");
        clearError();
    }
}

TEST_F(ObjectListTest, AliasIsJudgedByItsTarget)
{
    objectList list(0, true);
    LoggedObject alias("ARG1", typeAlias), target("GDP", typeSeries);
    ASSERT_TRUE(list.addObject(&alias, false));
    EXPECT_EQ(list.findByName("ARG1", 44, false), nullptr); // no target yet
    // Filter 0 accepts any type, so no target is needed to judge the alias and its slot is found.
    // The lookup with filter 44 above fails because there is no target to judge.
    EXPECT_EQ(list.findSlot("ARG1", 0, false), 0);
    services.aliasTarget = &target;
    // The object returned is the target, which is not itself a member of this list.
    EXPECT_EQ(list.findByName("ARG1", 44, false), &target);
    EXPECT_EQ(list.findByName("ARG1", 0, false), &target);
    EXPECT_EQ(list.findByName("ARG1", 3, false), nullptr);
}

TEST_F(ObjectListTest, RemovalNeverDestroysDeletionDoes)
{
    std::vector<std::string> log;
    objectList list(0, true);
    auto *a = new LoggedObject("A", typeSeries, &log);
    auto *b = new LoggedObject("B", typeSeries, &log);
    // These two live on the stack, which works only because deleteByName refuses built-in objects;
    // A and B come from new because they really are deleted.
    LoggedObject c("C", typeCoef, &log), resid("RESID", typeSeries, &log);
    for (object *obj : std::initializer_list<object *>{a, b, &c, &resid})
        ASSERT_TRUE(list.addObject(obj, false));

    EXPECT_TRUE(list.removeByName("A", 0, false));
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(list.removeByName("A", 0, false));
    // A member taken off belongs to the caller again, so it is deleted here; this puts the first
    // entry, A, in the log.
    delete a;

    EXPECT_FALSE(list.deleteByName("C", 0, false)); // a built-in object
    EXPECT_EQ(errorCode(), 11);
    EXPECT_EQ(errorSubject(), "C");
    clearError();
    EXPECT_FALSE(list.deleteByName("RESID", 0, false));
    clearError();

    EXPECT_TRUE(list.deleteByName("B", 0, false));
    EXPECT_EQ(log, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(names(list), (std::vector<std::string>{"C", "RESID"}));
}

TEST_F(ObjectListTest, DeletionDuringAProgramGoesThroughTheProgram)
{
    objectList list;
    // The object is unsorted-list member 0 and comes from new, since the list does not destroy it
    // when it goes out of scope and deletion hands it on.
    ASSERT_TRUE(list.addObject(new LoggedObject("TMP", typeSeries), false));
    programState().programRunning = true;
    EXPECT_TRUE(list.deleteByName("TMP", 0, false));
    EXPECT_EQ(services.laterReleased, std::vector<std::string>{"TMP"});
    EXPECT_EQ(list.count(), 0);
}

TEST_F(ObjectListTest, CountsAndPersistentPositions)
{
    objectList list;
    LoggedObject a("A", typeSeries), t("T", typeSeries), b("B", typeGroup), c("C2", typeSeries);
    // With T non-persistent, the list indexes are A 0, T 1, B 2, C2 3, while the persistent
    // positions are A 0, B 1, C2 2. The expectations below follow from these two numberings.
    t.setPersistent(false);
    for (LoggedObject *obj : {&a, &t, &b, &c})
        ASSERT_TRUE(list.addObject(obj, false));
    EXPECT_EQ(list.countOfType(0, false), 4);
    EXPECT_EQ(list.countOfType(44, false), 3);
    EXPECT_EQ(list.countOfType(44, true), 2);

    EXPECT_EQ(list.nth(1, false, false), &t);
    EXPECT_EQ(list.nth(1, true, false), &b); // the second persistent member
    EXPECT_EQ(list.nth(3, true, false), nullptr);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(list.nth(4, false, true), nullptr); // nth(count) yields none
    EXPECT_EQ(errorCode(), 6);
    EXPECT_EQ(errorSubject(), "Object");
    clearError();

    EXPECT_EQ(list.indexAfterPersistent(0), 1);
    // Persistent member 1 is B at index 2, so the index just past it is 3; T is stepped over
    // without being counted.
    EXPECT_EQ(list.indexAfterPersistent(1), 3);
    EXPECT_EQ(list.indexAfterPersistent(5), 4);
}

TEST_F(ObjectListTest, UniqueNamesSkipTakenNumbers)
{
    objectList list(0, true);
    LoggedObject gr01("GR01", typeGraph), gr02("GR02", typeGraph), var01("VAR01", typeSeries);
    ASSERT_TRUE(list.addObject(&gr01, false));

    vstring prefix = "gr";
    int counter = 1;
    EXPECT_EQ(list.makeUniqueName(prefix, &counter), "GR02");
    // The counter receives the number used, not the next one. A second call with it would try GR02
    // again and move on only if that name had been taken meanwhile.
    EXPECT_EQ(counter, 2);
    EXPECT_EQ(prefix, "GR"); // the caller's prefix is put in capitals

    ASSERT_TRUE(list.addObject(&gr02, false));
    vstring again = "Gr";
    EXPECT_EQ(list.makeUniqueName(again, nullptr), "GR03"); // from 1 without a counter
    counter = 99;
    EXPECT_EQ(list.makeUniqueName(again, &counter), "GR99");
    counter = 100;
    EXPECT_EQ(list.makeUniqueName(again, &counter), "GR100"); // at least two digits

    objectList empty;
    vstring none;
    EXPECT_EQ(empty.makeUniqueName(none, nullptr), "VAR01");
    EXPECT_EQ(none, "VAR");
    ASSERT_TRUE(empty.addObject(&var01, false));
    // The earlier call wrote VAR back into the prefix, so this one starts from a filled prefix;
    // VAR01 is now taken and 2 is the first free number.
    EXPECT_EQ(empty.makeUniqueName(none, nullptr), "VAR02");
}

TEST_F(ObjectListTest, MatchingAndCollectingByNames)
{
    objectList workfile(0, true);
    LoggedObject gdp("GDP", typeSeries), gdpa("GDPA1", typeSeries), cons("CONS", typeSeries),
        eq("EQ1", typeEquation);
    for (LoggedObject *obj : {&gdp, &gdpa, &cons, &eq})
        ASSERT_TRUE(workfile.addObject(obj, false));

    objectList found;
    workfile.addMatching(found, "gdp*"); // letter case ignored with wildcards
    EXPECT_EQ(names(found), (std::vector<std::string>{"GDP", "GDPA1"}));
    objectList exact;
    workfile.addMatching(exact, "CONS");
    // This adds nothing: the question mark stands for exactly one character, so the pattern fits
    // three-letter names and CONS has four.
    workfile.addMatching(exact, "C?N");
    workfile.addMatching(exact, "*1");
    EXPECT_EQ(names(exact), (std::vector<std::string>{"CONS", "EQ1", "GDPA1"}));

    services.workfileList = &workfile;
    objectList collected;
    collected.collectObjectsByNames("  GDP  E* ", 0, false, true);
    EXPECT_FALSE(errorPending());
    // Objects come in the order of the words, GDP before EQ1, although the sorted workfile holds
    // EQ1 first. Within one wildcard word they follow the workfile's order.
    EXPECT_EQ(names(collected), (std::vector<std::string>{"GDP", "EQ1"}));
    objectList seriesOnly;
    seriesOnly.collectObjectsByNames("*", typeSeries, false, true);
    EXPECT_EQ(names(seriesOnly), (std::vector<std::string>{"CONS", "GDP", "GDPA1"}));
    objectList stopped;
    stopped.collectObjectsByNames("GDP MISSING CONS", 0, false, true);
    EXPECT_EQ(errorCode(), 6);
    EXPECT_EQ(errorSubject(), "MISSING");
    // GDP, collected before the failing word, stays in the list, and CONS after it is never looked
    // up. A caller that sees the error may therefore hold a partial result.
    EXPECT_EQ(names(stopped), std::vector<std::string>{"GDP"}); // stops at the first error
}

TEST_F(ObjectListTest, NameTexts)
{
    objectList list;
    LoggedObject c("C", typeCoef), resid("RESID", typeSeries), x("X", typeSeries),
        g("G", typeGroup), y("Y", typeSeries), eq("EQ", typeEquation);
    for (LoggedObject *obj : {&c, &resid, &x, &g, &y, &eq})
        ASSERT_TRUE(list.addObject(obj, false));
    EXPECT_EQ(list.namesText(false, false), "X G Y EQ ");
    EXPECT_EQ(list.namesText(false, true), "C RESID X G Y EQ ");
    EXPECT_EQ(list.namesText(true, false), "X Y ");
    // Left-out names do not use up the limit: RESID is skipped, then X and G fill the two places.
    // If RESID counted, only X would appear.
    EXPECT_EQ(list.seriesAndGroupNames(2, false), "X G ");
    // C is missing even with built-in names allowed, because it is a coefficient object and
    // neither a series nor a group.
    EXPECT_EQ(list.seriesAndGroupNames(10, true), "RESID X G Y ");
    EXPECT_EQ(list.namesOfType(typeSeries, 10, false), "X Y ");
    EXPECT_EQ(list.namesOfType(typeSeries, 0, true), "");
}

TEST_F(ObjectListTest, NameTextsHaveNoLengthLimit)
{
    // 40,000 names of 24 characters: far beyond any fixed text buffer.
    constexpr int memberCount = 40000;
    // The list does not own its members, so this vector does. It is declared before the list and
    // so is destroyed after it.
    std::vector<std::unique_ptr<LoggedObject>> members;
    objectList list;
    for (int i = 0; i < memberCount; ++i) {
        // The prefix has 21 characters and the number runs from 100 to 999, always three digits,
        // which makes 24. Names repeat after 900 members, which an unsorted list accepts.
        std::string name = "SERIES_WITH_LONG_NAME" + std::to_string(100 + i % 900);
        members.push_back(std::make_unique<LoggedObject>(name.c_str(), typeSeries));
        ASSERT_TRUE(list.addObject(members.back().get(), true));
    }
    // Each name takes 24 characters and one blank, so the text is 40,000 times 25, or 1,000,000
    // characters long.
    EXPECT_EQ(list.namesText(false, false).length(), memberCount * 25);
}

TEST_F(ObjectListTest, ListingTextHasOneLinePerMember)
{
    objectList list;
    DescribedObject x("X", typeSeries);
    LoggedObject eq("EQ1", typeEquation);
    ASSERT_TRUE(list.addObject(&x, false));
    ASSERT_TRUE(list.addObject(&eq, false));
    // A named object without a label describes itself by its modification time.
    constexpr std::int64_t changed = 946684800; // 2000-01-01 00:00:00 UTC
    eq.setModifiedTime(changed);
    const std::string stamp =
        (formatDate(changed) + "  " + formatTimeOfDay(changed) + "    ").toStdString();
    EXPECT_EQ(list.listingText(),
              ("X\tseries\tModified\tby hand\r\nEQ1\tequation\t" + stamp + "\r\n").c_str());
}

TEST_F(ObjectListTest, DestroyAllDestroysEachMemberOnceAndTheList)
{
    std::vector<std::string> log;
    // The list itself must come from new because destroyAll deletes it; after that call neither
    // the list nor the member pointers may be used.
    auto *list = new objectList;
    auto *a = new LoggedObject("A", typeSeries, &log);
    auto *b = new LoggedObject("B", typeSeries, &log);
    auto *unnamed = new LoggedObject("", typeSeries, &log);
    for (object *obj : std::initializer_list<object *>{a, b, unnamed})
        ASSERT_TRUE(list->addObject(obj, false));
    ASSERT_TRUE(list->addObject(a, true)); // listed twice
    // The null goes in through append, since addObject refuses it; destroyAll has to step over
    // such entries.
    ASSERT_TRUE(list->append(nullptr));
    objectList::destroyAll(list);
    // The list holds A, B, the unnamed object, A and null. Going from the last to the first, and
    // destroying A only once, gives A, the unnamed one, B.
    EXPECT_EQ(log, (std::vector<std::string>{"A", "", "B"}));
    // Only named members are reported. A's name is cleared when its last entry is taken off, so
    // its first entry adds no second report.
    EXPECT_EQ(services.dropped, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(services.closed, (std::vector<std::string>{"A", "B"}));
}

} // namespace
} // namespace zolvin
