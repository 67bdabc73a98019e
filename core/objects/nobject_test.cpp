// nobject_test.cpp: tests of named objects: naming rules, renaming and copying within a workfile,
// the procedure words every object knows, views, stamps and the header.
#include "core/objects/nobject.h"

#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/objects/dependency_spec.h"
#include "core/objects/object_list.h"
#include "core/objects/object_test_doubles_internal.h"
#include "core/objects/object_window.h"
#include "core/objects/type_codes.h"
#include "core/objects/view_codes.h"
#include "core/objects/view_object.h"
#include "core/text/error_state.h"
#include "core/text/number_text.h"
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using object_testing::CountedGraphAttributes;
using object_testing::CountedView;
using object_testing::LoggedObject;

// A named object that copies itself into a new object of its type.
class CopyableObject : public LoggedObject {
public:
    // The log and the type are kept here as well, because copy() needs both to build the new
    // object.
    CopyableObject(const char *name, int type, std::vector<std::string> *log = nullptr)
        : LoggedObject(name, type, log), log_(log), type_(type)
    {
    }
    nobject *copy(const vstring &newName) override
    {
        // The new object starts without a name, and finishCopy() gives it newName or refuses. It
        // shares the source's log, so a copy destroyed on refusal leaves an entry there. The
        // result can be null, or an existing object that took the data, so a caller must not
        // assume it gets the object made here.
        return finishCopy(*this, new CopyableObject("", type_, log_), newName);
    }

private:
    std::vector<std::string> *log_;
    int type_;
};

// Keyword table of a class with views of its own; "LABEL" there takes the
// place of the common word.
constexpr KeywordEntry sheetKeywords[] = {{"SHEET", 1}, {"STATS", 2}, {"LABEL", 7}, {nullptr, -1}};

// A class with its own views: view 0 is a spreadsheet, every view code gives one.
class SheetObject : public LoggedObject {
public:
    using LoggedObject::LoggedObject;
    NobAttr &getAttributes() override
    {
        // One static table serves all instances, so anything written through the returned
        // reference would show in every SheetObject. The address stays valid after the object is
        // gone.
        static NobAttr attributes{sheetKeywords, nullptr, 810, "", nullptr, {}};
        return attributes;
    }
    // Logs the requested code before making the view, so a test can tell which view was asked for
    // even though the view itself is the same for any code. The caller owns the result.
    viewObject *makeView(int viewCode, int flag) override
    {
        madeViews.push_back(viewCode);
        return new CountedView;
    }
    // The presence of this text is what lets makeModel() build a model from an object that is no
    // equation; a plain LoggedObject gives none and gets no model.
    nobject *makeRepresentationText(int form) override { return new nobject; }

    // View codes in the order they were asked for. It grows over the whole life of the object, so
    // a second fallback to view 0 would add a second 0.
    std::vector<int> madeViews;
};

// Tests with a current workfile whose object list is sorted by name.
class NamedObjectTest : public object_testing::RecordingHooksTest {
protected:
    // The base sets up first, and the workfile is then described on top of that. Clearing the
    // asked questions keeps those of an earlier test out of questions().
    void SetUp() override
    {
        RecordingHooksTest::SetUp();
        services.workfile = true;
        services.workfileList = &objects;
        services.workfileObject = &workfileObject;
        platform::scriptedQuestions().clearAsked();
    }
    void TearDown() override
    {
        // A failed ASSERT can leave a test between beginPatternCopy() and endPatternCopy(). Ending
        // the pattern copy here keeps its overwrite option or a "yes to all" answer from reaching
        // the next test.
        endPatternCopy();
        // Members still listed belong to the test; the list only forgets them.
        objects.detachAll();
        // The locals list needs the same treatment, since tests put objects from their own stack
        // frame into it.
        locals.detachAll();
        // The base is torn down last, after both lists have let go of their members.
        RecordingHooksTest::TearDown();
    }
    // Names of the members of a list, in order.
    static std::vector<std::string> names(const objectList &list)
    {
        std::vector<std::string> out;
        for (int i = 0; i < list.count(); ++i)
            out.push_back(list.at(i)->name());
        return out;
    }
    // The questions asked since the test began, as "template: text".
    static std::vector<std::string> questions()
    {
        // The questions are copied out as text, so a whole sequence can be compared at once,
        // including the template that decides which answers are offered.
        std::vector<std::string> out;
        for (const platform::Question &q : platform::scriptedQuestions().asked())
            out.push_back(q.templateName + ": " + q.text);
        return out;
    }

    // Declared as a sorted list, which is why tests can find an object by its place: with A and B
    // listed, at(1) is B whatever the order of naming.
    objectList objects{0, true};
    // Takes newly named objects only after a test points services.localList at it.
    objectList locals;
    // Has no name of its own, yet its stamp moves when a named object is marked as modified.
    nobject workfileObject;
};

// ---- Naming rules -----------------------------------------------------------------------

TEST(ObjectNames, LegalAndIllegalNames)
{
    struct Case {
        const char *name;
        int expected; // 0 valid, 1 invalid
    };
    const Case cases[] = {
        {"ABCDEFGHIJKLMNOPQRSTUVWX", 0},  // 24 characters
        {"ABCDEFGHIJKLMNOPQRSTUVWXY", 1}, // 25 characters
        {"_A$1", 0},
        {"X", 0},
        {"_", 0},
        {"1A", 1},
        {"a", 1}, // callers put names in capitals first
        {"Gdp", 1},
        {"A-B", 1},
        {"A B", 1},
        {"$A", 1},
        {"", 1},
        {"NOT", 1},
        {"NOTE", 0},
        {"UNTITLED", 1},
        {"UNTITLED1", 0},
        {"C", 0}, // legal, though unusable
        {"RESID", 0},
    };
    // Passing false asks for the verdict alone. The illegal names in the table must therefore
    // leave no error behind, which the check after the loop confirms.
    for (const Case &c : cases)
        EXPECT_EQ(checkObjectName(c.name, false), c.expected) << c.name;
    EXPECT_FALSE(errorPending());
}

TEST(ObjectNames, ThirtyTwoReservedNames)
{
    const char *reserved[] = {"D",     "EXP",  "LOG",  "SIN",   "COS",  "CNORM", "PRN", "DLOG",
                              "DNORM", "CON",  "COM1", "COM2",  "LPT1", "LPT2",  "NA",  "NRND",
                              "RND",   "SQR",  "ABS",  "LOGIT", "AR",   "MA",    "SAR", "SMA",
                              "GARCH", "THEN", "ELSE", "ENDIF", "AND",  "OR",    "NOT", "UNTITLED"};
    // Keeps the count in the test's name true: adding or losing a word in the table stops the
    // compilation.
    static_assert(std::size(reserved) == 32);
    for (const char *name : reserved) {
        EXPECT_EQ(checkObjectName(name, false), 1) << name;
        // One more letter makes each of them an ordinary name.
        EXPECT_EQ(checkObjectName((std::string(name) + "Z").c_str(), false), 0) << name;
    }
}

TEST(ObjectNames, ReportNamesTheTextOrAnEmptyString)
{
    // This test runs without the fixture, so it clears the error state itself before looking at
    // codes.
    clearError();
    EXPECT_EQ(checkObjectName("A-B", true), 1);
    EXPECT_EQ(errorCode(), 17);
    EXPECT_EQ(errorMessageText(), "A-B is an illegal or reserved name");
    clearError();
    // Text of nothing but blanks or tabs is reported like no text at all, since quoting it in the
    // message would show nothing.
    for (const char *blank : {"", "   ", "\t"}) {
        EXPECT_EQ(checkObjectName(blank, true), 1);
        EXPECT_EQ(errorSubject(), "An empty string") << '"' << blank << '"';
        // Each round must start without an error, or the subject read next could be the one left
        // by the round before.
        clearError();
    }
}

TEST(ObjectNames, UnusableNames)
{
    // Stricter than checkObjectName(): C and RESID pass there as legal names but count as unusable
    // here, together with the names that are illegal anyway. One more character, as in CC or
    // RESID2, makes them usable.
    for (const char *name : {"C", "RESID", "1A", "NOT", ""})
        EXPECT_EQ(isUnusableObjectName(name), 1) << name;
    for (const char *name : {"CC", "RESID2", "C1", "_RESID"})
        EXPECT_EQ(isUnusableObjectName(name), 0) << name;
}

// ---- Renaming ----------------------------------------------------------------------------

TEST_F(NamedObjectTest, RenamingToBlanksReportsAnEmptyString)
{
    LoggedObject x("", typeSeries);
    ASSERT_TRUE(x.rename("X", true, true));
    // The refusal comes before anything is changed, so the object keeps both its name and its
    // place in the list.
    EXPECT_FALSE(x.rename("   ", true, true));
    EXPECT_EQ(errorCode(), 17);
    EXPECT_EQ(errorSubject(), "An empty string");
    EXPECT_STREQ(x.name(), "X");
    EXPECT_EQ(names(objects), std::vector<std::string>{"X"});
}

TEST_F(NamedObjectTest, SetNameWithCheckRefusesAndKeepsTheName)
{
    // The name is given at construction, so the object is in no list; setName() works on the name
    // alone and answers with an error code, 0 for success.
    LoggedObject x("X", typeSeries);
    EXPECT_EQ(x.setName("1A", true), 17);
    EXPECT_STREQ(x.name(), "X");
    clearError();
    // The length is cut before the check. These 26 letters become the first 24, which is the
    // longest legal name; checked first, they would be refused.
    EXPECT_EQ(x.setName("ABCDEFGHIJKLMNOPQRSTUVWXYZ", true), 0); // cut to 24, then legal
    EXPECT_STREQ(x.name(), "ABCDEFGHIJKLMNOPQRSTUVWX");
}

TEST_F(NamedObjectTest, UnnamedObjectJoinsTheWorkfileInNameOrder)
{
    // Three objects without names, and so outside the workfile; a successful rename() is what puts
    // them in.
    LoggedObject b("", typeSeries), a("", typeSeries), scratch("", typeSeries);
    ASSERT_TRUE(b.rename("B", true, true));
    // B was named first, so A has to be inserted before it and not appended. The last argument
    // sets whether the object is persistent, and false is seen to take effect below.
    ASSERT_TRUE(a.rename("A", true, false));
    EXPECT_EQ(names(objects), (std::vector<std::string>{"A", "B"}));
    EXPECT_FALSE(a.isPersistent());
    EXPECT_FALSE(scratch.rename("B", true, true)); // the name is taken
    EXPECT_EQ(errorCode(), 8);
    EXPECT_STREQ(scratch.name(), "");    // stays unnamed
    EXPECT_TRUE(scratch.isPersistent()); // and as it was
    EXPECT_EQ(names(objects), (std::vector<std::string>{"A", "B"}));
}

TEST_F(NamedObjectTest, RenamingToItsOwnNameSucceeds)
{
    LoggedObject a("", typeSeries), b("", typeSeries);
    ASSERT_TRUE(a.rename("A", true, true));
    ASSERT_TRUE(b.rename("B", true, true));
    // The search for a holder of the name finds b itself, which must not count as a clash.
    EXPECT_TRUE(b.rename("B", true, true));
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(names(objects), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(objects.at(1), &b);
    // One entry for three calls: a and b had no name before their first rename, so only the third
    // call had an old name to forget.
    EXPECT_EQ(services.dropped, std::vector<std::string>{"B"}); // the program forgot it
}

TEST_F(NamedObjectTest, RenamedObjectMovesToItsNewPlace)
{
    LoggedObject a("", typeSeries), m("", typeSeries), z("", typeSeries);
    for (auto [obj, name] : {std::pair{&a, "A"}, {&m, "M"}, {&z, "Z"}})
        ASSERT_TRUE(obj->rename(name, true, true));
    // Z stood last, at place 2. Under its new name it must go between A and M, at place 1;
    // changing the name in place would break the order of the list.
    ASSERT_TRUE(z.rename("B", true, true));
    EXPECT_EQ(names(objects), (std::vector<std::string>{"A", "B", "M"}));
    EXPECT_EQ(objects.at(1), &z);
}

// A dependency specification that records the rename notices it hears.
class RenameRecordingSpec final : public dependencySpec {
public:
    using dependencySpec::dependencySpec;
    int sourceRenamed(nobject &source) override
    {
        // Records the name the source has at the moment of the notice, which shows that the new
        // name is already set when dependents are told.
        heard.push_back(source.name());
        return 1;
    }
    std::vector<std::string> heard;
};

TEST_F(NamedObjectTest, DependentsHearOfSuccessfulRenamesOnly)
{
    LoggedObject y("", typeSeries), other("", typeSeries), dependent("", typeSeries);
    ASSERT_TRUE(other.rename("OTHER", true, true));
    // Naming an unnamed object is no rename: nothing depended on it by name.
    auto *spec = new RenameRecordingSpec(dependent, vstring("Y*2"));
    // The specification is put into the header by hand, so that notices meant for the dependent
    // arrive at the recording class.
    dependent.header().dependency = spec;
    spec->addSource(y);
    ASSERT_TRUE(y.rename("Y", true, true));
    EXPECT_TRUE(spec->heard.empty());
    // A refused rename (the name is taken) tells no one.
    EXPECT_FALSE(y.rename("OTHER", true, true));
    // The refused rename left an error pending, and rename() does nothing while one is, so the
    // next call would fail without this.
    clearError();
    EXPECT_TRUE(spec->heard.empty());
    ASSERT_TRUE(y.rename("W", true, true));
    EXPECT_EQ(spec->heard, (std::vector<std::string>{"W"}));
}

TEST_F(NamedObjectTest, TheViewWindowRedrawsAndADroppedViewLeavesNoEmptySpecification)
{
    LoggedObject source("S", typeSeries), owner("G", typeGroup), user("U", typeSeries);
    // Makes owner depend on source. Both ends get a specification from this: owner lists its
    // source and source lists its dependent.
    owner.addSourceTo(source);
    CountedView view;
    ObjectWindow host;
    ObjectWindow own;
    view.setHostWindow(&host);
    // From here the owner can reach host through its view, although no window has been set on the
    // owner itself.
    owner.dependency()->setCurrentView(&view);
    // Without a window of its own the owner redraws its view's window.
    owner.redrawWindow();
    owner.dependency()->refreshView(false);
    // A window of its own takes precedence over the one the view sits in, so the second redraw
    // goes to own and no longer to host.
    owner.setWindow(&own);
    owner.redrawWindow();
    source.redrawWindow(); // neither a window nor a view: nothing
    // Each redraw stamps exactly one window or none. The order of the entries tells the two apart:
    // host while the owner had no window, own afterwards.
    EXPECT_EQ(services.stampedWindows, (std::vector<ObjectWindow *>{&host, &own}));
    EXPECT_EQ(services.refreshedWindows,
              (std::vector<std::pair<ObjectWindow *, bool>>{{&host, false}}));
    // own is destroyed before owner at the end of the test, being declared later, so owner must
    // not keep its address.
    owner.setWindow(nullptr);

    // The view goes: the sources are released and, with no dependents, both
    // specifications go too.
    owner.dropDependencyView();
    EXPECT_EQ(owner.dependency(), nullptr);
    EXPECT_EQ(source.dependency(), nullptr);
    // With a dependent the specification stays, without its sources.
    owner.addSourceTo(source);
    // user now depends on owner, which gives owner's specification a reason to exist even without
    // sources.
    user.addSourceTo(owner);
    owner.dropDependencyView();
    ASSERT_NE(owner.dependency(), nullptr);
    EXPECT_EQ(owner.sourceCount(), 0);
    EXPECT_EQ(owner.dependentCount(), 1);
    // The source loses its specification this time too, because its one dependent has released it
    // and it has no sources itself.
    EXPECT_EQ(source.dependency(), nullptr);
}

TEST_F(NamedObjectTest, FailedRenameLeavesEverythingAsItWas)
{
    LoggedObject a("", typeSeries), b("", typeSeries);
    ASSERT_TRUE(a.rename("A", true, true));
    ASSERT_TRUE(b.rename("B", true, true));
    // The last argument differs from the state b is in. Had the refused call applied it before
    // finding the clash, isPersistent() would be false below.
    EXPECT_FALSE(b.rename("A", true, false));
    EXPECT_EQ(errorCode(), 8);
    EXPECT_EQ(errorSubject(), "A");
    EXPECT_STREQ(b.name(), "B");
    EXPECT_TRUE(b.isPersistent());
    EXPECT_EQ(names(objects), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(objects.at(0), &a);
    EXPECT_EQ(objects.at(1), &b);
}

TEST_F(NamedObjectTest, PlaceholderOfAnotherTypeRefusesTheName)
{
    // A placeholder stands for a name that other objects depend on though no object bears it. It
    // carries the type they expect, here a series.
    services.placeholders["GDP"] = typeSeries;
    LoggedObject eq("", typeEquation), gdp("", typeSeries);
    ASSERT_TRUE(eq.rename("EQ1", true, true));
    // The name is legal and free in the list; only the type is wrong, an equation where a series
    // is expected. The whole sentence is carried as the error's subject, so subject and message
    // text read the same.
    EXPECT_FALSE(eq.rename("GDP", true, true));
    EXPECT_EQ(errorCode(), 998);
    EXPECT_EQ(errorSubject(), "You may not name a equation GDP while other objects depend on a "
                              "series named GDP");
    EXPECT_EQ(errorMessageText().toStdString(),
              "You may not name a equation GDP while other objects depend on a series named GDP");
    EXPECT_STREQ(eq.name(), "EQ1");
    clearError();
    EXPECT_TRUE(gdp.rename("GDP", true, true)); // the type the dependents expect
}

TEST_F(NamedObjectTest, BuiltInObjectsKeepTheirNames)
{
    LoggedObject c("", typeCoef);
    // C passes as a legal name and can be given to an unnamed object. What is refused is taking it
    // away again, and the error then names the present name C, not the wanted BETA.
    ASSERT_TRUE(c.rename("C", true, true));
    EXPECT_FALSE(c.rename("BETA", true, false));
    EXPECT_EQ(errorCode(), 11);
    EXPECT_EQ(errorSubject(), "C");
    EXPECT_STREQ(c.name(), "C");
    EXPECT_TRUE(c.isPersistent());
}

TEST_F(NamedObjectTest, NothingHappensWhileAnErrorIsPending)
{
    LoggedObject x("", typeSeries);
    // rename() looks for a pending error before doing anything. The earlier error must survive
    // with its code, since it is the cause the user needs to see.
    setErrorCode(errSyntax);
    EXPECT_FALSE(x.rename("X", true, true));
    EXPECT_EQ(errorCode(), 14);
    EXPECT_STREQ(x.name(), "");
    EXPECT_EQ(objects.count(), 0);
}

TEST_F(NamedObjectTest, SubroutineLocalsGetNewObjects)
{
    LoggedObject global("", typeSeries), local("", typeSeries);
    ASSERT_TRUE(global.rename("G", true, true));
    // From here an object without a name joins the local list. The list is chosen when an object
    // gets its first name; a later rename keeps it where it already is.
    services.localList = &locals;
    ASSERT_TRUE(local.rename("L", true, true));
    EXPECT_EQ(names(locals), std::vector<std::string>{"L"});
    ASSERT_TRUE(global.rename("G2", true, true)); // stays in the list it was in
    EXPECT_EQ(names(objects), std::vector<std::string>{"G2"});
    ASSERT_TRUE(local.rename("L2", true, true));
    EXPECT_EQ(names(locals), std::vector<std::string>{"L2"});
}

TEST_F(NamedObjectTest, RenameCheckedTriesTheNameWithX)
{
    LoggedObject series("", typeSeries);
    // The name is passed by reference: renameChecked() writes back the name actually given, so the
    // caller must read it again after a success.
    vstring name = "FOO$";
    EXPECT_TRUE(renameChecked(series, name));
    EXPECT_STREQ(series.name(), "FOO$");
    EXPECT_EQ(name, "FOO$");

    // The given name is tried first and then the same name with an X added. When both fail the
    // error quotes the name as typed, and the variable is left as it was.
    for (const char *bad : {"1X", "FOO-BAR"}) { // 1XX and FOO-BARX are illegal too
        name = bad;
        EXPECT_FALSE(renameChecked(series, name)) << bad;
        EXPECT_EQ(errorCode(), 17);
        EXPECT_EQ(errorSubject(), bad);
        EXPECT_EQ(name, bad);
        EXPECT_STREQ(series.name(), "FOO$");
        clearError();
    }

    // The first attempt fails, the second succeeds as ANDX. The error of the first attempt must
    // not remain, and the user learns of the change from the status line.
    name = "AND"; // reserved, while ANDX is not
    EXPECT_TRUE(renameChecked(series, name));
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(name, "ANDX");
    EXPECT_STREQ(series.name(), "ANDX");
    EXPECT_EQ(platform::statusText(), "AND is illegal name - renamed ANDX");
}

TEST_F(NamedObjectTest, RemovalTakesTheObjectOutOfItsList)
{
    auto *listed = new LoggedObject("", typeSeries);
    ASSERT_TRUE(listed->rename("GONE", true, true));
    // Deleting a listed object is allowed without removing it first. Its holder window is told by
    // name, so the name has to be still known at that point.
    delete listed; // the destructor takes it out
    EXPECT_EQ(objects.count(), 0);
    EXPECT_EQ(services.leftHolderWindow, std::vector<std::string>{"GONE"});

    services.localList = &locals;
    LoggedObject local("", typeSeries);
    ASSERT_TRUE(local.rename("L", true, true));
    // The result tells whether a list held the object. The name is cleared in either case, as the
    // stray object below shows.
    EXPECT_TRUE(local.removeFromWorkfile());
    EXPECT_EQ(locals.count(), 0);
    EXPECT_STREQ(local.name(), "");
    EXPECT_EQ(services.leftHolderWindow, std::vector<std::string>{"GONE"}); // not the window's

    LoggedObject stray("STRAY", typeSeries); // named but in no list
    EXPECT_FALSE(stray.removeFromWorkfile());
    EXPECT_STREQ(stray.name(), "");
}

TEST_F(NamedObjectTest, UserObjectsAndUnnamedRelease)
{
    // The leading && marks a name that does not belong to a user's object.
    LoggedObject constant("&&CONST", typeSeries), gdp("GDP", typeSeries);
    EXPECT_FALSE(constant.isUserObject());
    EXPECT_TRUE(gdp.isUserObject());

    std::vector<std::string> log;
    auto *unnamed = new LoggedObject("", typeSeries, &log);
    // A named object is left alone and the answer is false. For an unnamed one the answer is true
    // and the object is already destroyed, so the pointer must not be used again.
    EXPECT_FALSE(releaseIfUnnamed(&gdp));
    EXPECT_TRUE(releaseIfUnnamed(unnamed));
    EXPECT_EQ(log, std::vector<std::string>{""});
}

TEST_F(NamedObjectTest, RedrawSetsThePendingErrorAside)
{
    // An error with a code, a subject and a detail, so that a restore which brought back the code
    // alone would be noticed.
    setErrorWithText(errSyntax, "X", "detail");
    // The refresh must run without a pending error, since calls such as rename() do nothing while
    // one is set; afterwards the error is put back complete.
    redrawWorkfileWindow();
    EXPECT_EQ(services.refreshes, 1);
    EXPECT_FALSE(services.errorPendingAtRefresh);
    EXPECT_EQ(errorCode(), 14);
    EXPECT_EQ(errorDetail(), "detail");
}

// ---- Copies --------------------------------------------------------------------------------

TEST_F(NamedObjectTest, CopyTakesTheNameAndTheLabel)
{
    CopyableObject a("", typeEquation);
    ASSERT_TRUE(a.rename("A", true, true));
    // The label is set before copying, because the copy gets the fields as they are at that
    // moment.
    a.setLabelField(labelDescription, "the original");
    nobject *copy = a.copy("A2");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->name(), "A2");
    EXPECT_EQ(copy->labelField(labelDescription), "the original");
    EXPECT_EQ(names(objects), (std::vector<std::string>{"A", "A2"}));
    // The caller owns the copy even though the workfile lists it; its destructor takes it out of
    // the list.
    delete copy;

    nobject *unnamed = a.copy("");
    ASSERT_NE(unnamed, nullptr);
    EXPECT_STREQ(unnamed->name(), "");
    EXPECT_EQ(unnamed->labelField(labelDescription), "the original");
    delete unnamed;
}

TEST_F(NamedObjectTest, CopyToALongNameKeepsTheCutName)
{
    CopyableObject a("", typeEquation);
    ASSERT_TRUE(a.rename("A", true, true));
    // The copy gets the same cut to 24 characters that setName() makes, so a caller must read the
    // name from the copy and not rely on the one it passed.
    nobject *copy = a.copy("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->name(), "ABCDEFGHIJKLMNOPQRSTUVWX");
    delete copy;
}

TEST_F(NamedObjectTest, ReplaceQuestionAnswers)
{
    struct Case {
        int answer;
        bool copyKept;  // the copy holds the name afterwards
        int errorAfter; // the pending error afterwards
    };
    // No and Cancel both keep the old object and return null; only the pending error tells them
    // apart. No leaves none, while Cancel leaves 999, which can stop the work around the copy.
    const Case cases[] = {{answerNo, false, 0}, {answerCancel, false, 999}, {answerYes, true, 0}};
    for (const Case &c : cases) {
        // Declared before source, whose destructor still writes to it at the end of the round.
        std::vector<std::string> log;
        CopyableObject source("", typeEquation, &log);
        auto *existing = new CopyableObject("B", typeEquation, &log);
        ASSERT_TRUE(source.rename("A", true, true));
        ASSERT_TRUE(existing->rename("B", true, true));
        platform::scriptedQuestions().clearAsked();
        // The answer must be queued before the copy is made, since the question is asked and
        // answered within copy().
        platform::scriptedQuestions().queueAnswer(c.answer);

        nobject *copy = source.copy("B");
        EXPECT_EQ(questions(), std::vector<std::string>{
                                   "YNQuestion: B already exists. Replace it with the copy?"});
        EXPECT_EQ(errorCode(), c.errorAfter) << c.answer;
        EXPECT_EQ(copy != nullptr, c.copyKept) << c.answer;
        EXPECT_EQ(names(objects), (std::vector<std::string>{"A", "B"}));
        // After a Yes the old B has been destroyed, so existing dangles and may be looked at only
        // in the other branch.
        if (c.copyKept) {
            EXPECT_EQ(objects.at(1), copy);
            EXPECT_EQ(log, std::vector<std::string>{"B"}); // the old B is gone
            EXPECT_EQ(services.closed, std::vector<std::string>{"B"});
            delete copy;
        } else {
            EXPECT_EQ(objects.at(1), existing);
            EXPECT_EQ(log, std::vector<std::string>{""}); // the unnamed copy is gone
            // Each round has to leave the list empty: source goes at the end of its scope, and the
            // holder of B is deleted in either branch, so the next round can use both names again.
            delete existing;
        }
        // A Cancel leaves its error pending, and the renames of the next round would be refused
        // because of it.
        clearError();
        services.closed.clear();
    }
}

TEST_F(NamedObjectTest, ReplacedSeriesTakesTheDataAndStays)
{
    // Switches on the other way of replacing: the existing series takes over data and label and
    // keeps its identity, instead of being destroyed for the copy.
    services.seriesTakeData = true;
    std::vector<std::string> log;
    // Both objects live on the stack. This works only because the existing series is not destroyed
    // when it is replaced.
    CopyableObject source("", typeSeries, &log), existing("", typeSeries, &log);
    ASSERT_TRUE(source.rename("X", true, true));
    ASSERT_TRUE(existing.rename("Y", true, true));
    source.setLabelField(labelUnits, "kg");
    platform::scriptedQuestions().queueAnswer(answerYes);
    // copy() answers with the existing series, not with the object it made. The caller must not
    // treat the result as a fresh object that it has to delete.
    EXPECT_EQ(source.copy("Y"), &existing);
    EXPECT_EQ(services.tookData, std::vector<std::string>{"Y<-X"});
    EXPECT_EQ(existing.labelField(labelUnits), "kg");
    EXPECT_EQ(log, std::vector<std::string>{""}); // only the scratch copy went
    EXPECT_FALSE(errorPending());
}

TEST_F(NamedObjectTest, NoQuestionInAProgramOrForTheSourceItself)
{
    std::vector<std::string> log;
    CopyableObject source("", typeEquation, &log), existing("", typeEquation, &log);
    ASSERT_TRUE(source.rename("A", true, true));
    ASSERT_TRUE(existing.rename("B", true, true));

    // The name is held by the source. Replacing would destroy the object being copied, so no
    // question is asked and the name counts as taken.
    EXPECT_EQ(source.copy("A"), nullptr); // onto itself
    EXPECT_EQ(errorCode(), 8);
    clearError();

    // A running program cannot be stopped for a question, so a name already taken becomes error 8
    // at once, the same result as for the source itself.
    programState().programRunning = true;
    EXPECT_EQ(source.copy("B"), nullptr);
    EXPECT_EQ(errorCode(), 8);
    EXPECT_TRUE(questions().empty());
    EXPECT_EQ(log, (std::vector<std::string>{"", ""})); // two copies, both destroyed
    EXPECT_EQ(names(objects), (std::vector<std::string>{"A", "B"}));
}

TEST_F(NamedObjectTest, YesToAllSticksDuringAPatternCopy)
{
    std::vector<std::string> log;
    // The sources are given no log, so the entries seen below come from the replaced targets
    // alone.
    CopyableObject a1("", typeEquation), a2("", typeEquation), a3("", typeEquation);
    std::array<CopyableObject *, 3> targets{};
    for (int i = 0; i < 3; ++i) {
        const std::string name = "B" + std::to_string(i + 1);
        // Allocated with new, because each target is destroyed when its replacement comes in.
        targets[i] = new CopyableObject(name.c_str(), typeEquation, &log);
        ASSERT_TRUE(targets[i]->rename(name.c_str(), true, true)); // joins the workfile
    }
    ASSERT_TRUE(a1.rename("A1", true, true));
    ASSERT_TRUE(a2.rename("A2", true, true));
    ASSERT_TRUE(a3.rename("A3", true, true));

    // False leaves the overwrite option off, so the first clash still asks. Within a pattern copy
    // the question uses another template, one that takes an answer for all.
    beginPatternCopy(false);
    // A single answer is queued for three clashes. If it did not stick, B2 and B3 would bring up
    // questions of their own.
    platform::scriptedQuestions().queueAnswer(answerAll);
    std::vector<nobject *> copies;
    for (auto [source, name] : {std::pair{&a1, "B1"}, {&a2, "B2"}, {&a3, "B3"}})
        copies.push_back(source->copy(name));
    endPatternCopy();

    EXPECT_EQ(questions(), std::vector<std::string>{
                               "YANCQuestion: B1 already exists. Replace it with the copy?"});
    // One entry per target, in the order of the copies: each old object goes as its own
    // replacement is made, not all together at the end.
    EXPECT_EQ(log, (std::vector<std::string>{"B1", "B2", "B3"}));
    for (nobject *copy : copies) {
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(objects.indexOfValue(copy), -1);
        delete copy;
    }
    EXPECT_FALSE(errorPending());
}

TEST_F(NamedObjectTest, OverwriteOptionReplacesEvenInAProgram)
{
    std::vector<std::string> log;
    CopyableObject source("", typeEquation);
    auto *existing = new CopyableObject("B", typeEquation, &log);
    ASSERT_TRUE(source.rename("A", true, true));
    ASSERT_TRUE(existing->rename("B", true, true));
    programState().programRunning = true;
    // True switches the overwrite option on. It settles the clash before the running program is
    // considered, so the same copy that fails with error 8 without the option now succeeds without
    // a question.
    beginPatternCopy(true);
    nobject *copy = source.copy("B");
    endPatternCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(questions().empty());
    // The replaced object is handed over for release because a running program may still be using
    // it; copy() does not delete it directly.
    EXPECT_EQ(services.laterReleased.size(), 1u); // the program destroys the old B
    EXPECT_EQ(log, std::vector<std::string>{"B"});
    EXPECT_EQ(objects.at(1), copy);
    delete copy;
}

TEST_F(NamedObjectTest, ViewCopyIsTheFrozenCopyFinished)
{
    class FreezingView : public viewObject {
    public:
        // Gives an object with neither name nor label. The name and the description found below
        // must therefore come from viewObject::copy(), which takes the label from the view.
        nobject *freezeCopy() override { return new LoggedObject("", typeTable); }
    };
    FreezingView view;
    view.setLabelField(labelDescription, "frozen");
    nobject *frozen = view.copy("TAB1");
    ASSERT_NE(frozen, nullptr);
    EXPECT_STREQ(frozen->name(), "TAB1");
    EXPECT_EQ(frozen->labelField(labelDescription), "frozen");
    delete frozen;
}

// ---- Procedure words and common procedures --------------------------------------------------

TEST_F(NamedObjectTest, ViewWords)
{
    SheetObject x("X", typeSeries);
    // Sets the view that the word LAST stands for, here 5.
    x.setCurrentView(5);
    struct Case {
        const char *word;
        int code;
    };
    // Words are matched without regard to case. A blank word means the default view 0, and the
    // class's own table is searched before the common words, so LABEL gives 7 here and 1000 for an
    // object without that entry.
    const Case cases[] = {
        {"LAST", 5},    {"last", 5},          {"", 0},
        {"  ", 0},      {"DEFAULT", 0},       {"COPY", 181},
        {"DNAME", 182}, {"DisplayName", 182}, {"LABEL", 7}, // the class's own LABEL
        {"sheet", 1},   {"STATS", 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(lookupProcedureCode(x, c.word), c.code) << '"' << c.word << '"';
    EXPECT_FALSE(errorPending());

    LoggedObject plain("P", typeEquation);
    EXPECT_EQ(lookupProcedureCode(plain, "label"), 1000);
    // SHEET belongs to the other class's table. An unknown word gives -1 and leaves an error, so a
    // caller must test for both before running the code.
    EXPECT_EQ(lookupProcedureCode(plain, "SHEET"), -1);
    EXPECT_EQ(errorCode(), 187);
    EXPECT_EQ(errorMessageText(), "SHEET is not a valid view for P");
}

TEST_F(NamedObjectTest, CopyProcedureNamesTheCopyInCapitals)
{
    CopyableObject a("", typeEquation);
    ASSERT_TRUE(a.rename("A", true, true));
    // Kept in a variable because runCommand() takes the code by reference and may change it. The
    // copy procedure leaves it alone, so it can serve twice.
    int code = lookupProcedureCode(a, "copy");
    // Only the first word counts, here b2, which is put in capitals before the name is checked.
    // Null is no failure: a copy has no view to show, and the error state tells how it went.
    EXPECT_EQ(a.runCommand(code, {}, "  b2  more words"), nullptr);
    EXPECT_EQ(names(objects), (std::vector<std::string>{"A", "B2"}));
    delete objects.at(1);

    ObjectWindow window; // an unnamed copy in a window of its own, which holds it
    // Names the window that takes whatever is shown next. Without one, an unnamed copy would have
    // no holder and be destroyed.
    services.shownIn = &window;
    EXPECT_EQ(a.runCommand(code, {}, ""), nullptr);
    ASSERT_NE(services.lastShown, nullptr);
    EXPECT_STREQ(services.lastShown->name(), "");
    // The window here does not delete what it holds, so that is left to the test.
    delete services.lastShown;
}

// A copy whose procedure fails, or that nothing holds, is destroyed: none is
// left outside the workfile (the checking build's leak report would name it).
TEST_F(NamedObjectTest, FailedCopyProcedureLeavesNoCopyBehind)
{
    // A copy made with an error pending after it (a user break while copying).
    class BreakingCopy : public CopyableObject {
    public:
        using CopyableObject::CopyableObject;
        nobject *copy(const vstring &newName) override
        {
            nobject *made = CopyableObject::copy(newName);
            // Set after the copy is complete, so the procedure holds a good object together with a
            // pending error. It must destroy the object all the same.
            setErrorCode(errUserBreak);
            return made;
        }
    };
    struct Case {
        const char *arguments;
        bool breaks;     // the copy fails with a user break
        bool inProgram;  // a program runs: no question, no window
        bool windowTakes; // a window takes an unnamed copy shown
        int error;       // the error pending afterwards
        std::vector<std::string> shown;
        int destroyed;   // copies destroyed by the procedure
    };
    // An unnamed copy survives only if a window takes it: the first and third rows differ in that
    // alone, with 1 copy destroyed against 0. Where an error occurs nothing is shown, and one copy
    // is still destroyed.
    const Case cases[] = {
        {"", false, false, false, 0, {""}, 1}, // batch: no window takes the unnamed copy
        {"", false, true, false, 0, {""}, 1},
        {"", false, false, true, 0, {""}, 0}, // the window holds it
        {"", true, false, false, int(errUserBreak), {}, 1},
        {"1BAD", false, false, false, 17, {}, 1},
        {"A", false, false, false, 8, {}, 1},   // onto itself
        {"B", false, true, false, 8, {}, 1},    // B is taken, no question in a program
        {"  ", false, false, false, 0, {""}, 1}, // no first word: unnamed
    };
    for (const Case &c : cases) {
        std::vector<std::string> log;
        // Both branches convert to a pointer to CopyableObject, so copy() is reached as a virtual
        // function and the breaking version runs when asked for.
        std::unique_ptr<CopyableObject> source =
            c.breaks ? std::make_unique<BreakingCopy>("", typeEquation, &log)
                     : std::make_unique<CopyableObject>("", typeEquation, &log);
        // Has no log, so its own end does not disturb the count of destroyed copies.
        LoggedObject other("", typeSeries);
        ASSERT_TRUE(source->rename("A", true, true));
        ASSERT_TRUE(other.rename("B", true, true));
        ObjectWindow window;
        services.shownIn = c.windowTakes ? &window : nullptr;
        services.shown.clear();
        programState().programRunning = c.inProgram;
        // Set anew for each round, since runCommand() is free to change the variable.
        int code = procedureCodeCopy;

        EXPECT_EQ(source->runCommand(code, {}, c.arguments), nullptr);
        EXPECT_EQ(errorCode(), c.error) << '"' << c.arguments << '"';
        EXPECT_EQ(services.shown, c.shown) << '"' << c.arguments << '"';
        // Must be read while source is still alive: source writes to the same log when it is
        // destroyed at the end of the round.
        EXPECT_EQ(static_cast<int>(log.size()), c.destroyed) << '"' << c.arguments << '"';
        EXPECT_EQ(names(objects), (std::vector<std::string>{"A", "B"})) << '"' << c.arguments << '"';
        if (c.windowTakes)
            delete services.lastShown;
        programState().programRunning = false;
        // The renames at the start of the next round would be refused with an error still pending.
        clearError();
    }
}

TEST_F(NamedObjectTest, DisplayNameKeepsTheTypedText)
{
    LoggedObject gdp("GDP", typeSeries);
    // Without a display name set, the object's name is used in its place.
    EXPECT_EQ(gdp.displayName(), "GDP");
    int code = lookupProcedureCode(gdp, "DISPLAYNAME");
    // The whole text is taken, with the outer blanks cut off but case and inner blanks kept,
    // unlike the copy procedure, which uses one word in capitals.
    EXPECT_EQ(gdp.runCommand(code, {}, "  Gross Domestic Product "), nullptr);
    EXPECT_EQ(gdp.displayName(), "Gross Domestic Product");
    EXPECT_EQ(gdp.labelField(labelDisplayName), "Gross Domestic Product");
}

TEST_F(NamedObjectTest, LabelProcedureAnswersTheLabelView)
{
    // Only its address is used, as a recognizable value for the button bar; it is compared and
    // must never be followed as a ButtonBar.
    int bar = 0;
    services.labelViews = true;
    services.labelBar = reinterpret_cast<ButtonBar *>(&bar);
    LoggedObject gdp("GDP", typeSeries);
    // The letter chooses the label field that the text goes into.
    const vstring descriptionOption[] = {"d"};
    int code = lookupProcedureCode(gdp, "LABEL");
    viewObject *view = gdp.runCommand(code, descriptionOption, "Real output");
    // With text the code stays 1000, although the view shown carries pane code 80. With blank text
    // the code itself becomes 80, as the next call shows.
    EXPECT_EQ(code, 1000);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->paneCode(), 80);
    EXPECT_EQ(view->buttonBar(), services.labelBar);
    EXPECT_EQ(gdp.labelField(labelDescription), "Real output");
    delete view;

    view = gdp.runCommand(code, {}, "   "); // no text: the label view alone
    EXPECT_EQ(code, 80);
    EXPECT_NE(view, nullptr);
    delete view;

    const vstring clearOption[] = {"C"};
    // The call before changed the variable to 80, so it has to be set back to run the label
    // procedure again.
    code = 1000;
    // Option C clears the label and drops the whole record, and a label view is still made. That
    // view belongs to the caller and is deleted at once.
    delete gdp.runCommand(code, clearOption, "");
    EXPECT_EQ(gdp.labelRecord(), nullptr);
    EXPECT_EQ(services.labelViewsMade, (std::vector<std::string>{"GDP", "GDP", "GDP"}));
}

TEST_F(NamedObjectTest, WithoutALabelViewTheObjectFallsBackToView0)
{
    SheetObject x("X", typeSeries);
    x.setCurrentView(3);
    int code = 1000;
    // No label view is available here, so the current view 3 is given up for view 0. The
    // description is stored all the same; only the display falls back.
    viewObject *view = x.runCommand(code, {}, "a description");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(x.madeViews, std::vector<int>{0});
    EXPECT_EQ(view->paneCode(), 0);
    EXPECT_EQ(x.labelField(labelDescription), "a description");
    delete view;

    LoggedObject plain("P", typeSeries); // no view 0 either
    plain.setCurrentView(3);
    code = 1000;
    EXPECT_EQ(plain.runCommand(code, {}, ""), nullptr);
    // Even with no view to return, the current view is set back to 0, so a later LAST does not
    // lead to view 3 again.
    EXPECT_EQ(plain.currentView(), 0);
}

TEST_F(NamedObjectTest, AttachViewFinishesOrDropsTheView)
{
    SheetObject x("X", typeSeries);
    int destroyed = 0;
    // attachView() takes over the view passed in and returns either that one, finished, or another
    // in its place. Callers must go on with the result, not with the pointer they gave.
    viewObject *graph = x.attachView(-4, new CountedView(&destroyed, typeGraph), nullptr, false);
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->paneCode(), 0); // never negative
    EXPECT_EQ(services.synced, std::vector<std::string>{"X"});
    delete graph;
    EXPECT_EQ(destroyed, 1);

    setErrorCode(errSyntax); // a quiet show: the view goes, the error is cleared, view 0 instead
    viewObject *fallback = x.attachView(6, new CountedView(&destroyed), nullptr, false);
    // The count goes from 1 to 2 because the rejected view is destroyed inside the call. Deleting
    // it again outside would be a double delete.
    EXPECT_EQ(destroyed, 2);
    EXPECT_FALSE(errorPending());
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->paneCode(), 0);
    EXPECT_EQ(x.madeViews, std::vector<int>{0});
    delete fallback;

    // Reported, or a user break: the error stays pending beside the default view.
    for (const auto &[code, report] : {std::pair{14, true}, std::pair{int(errUserBreak), false}}) {
        setErrorCode(code);
        fallback = x.attachView(6, new CountedView(&destroyed), nullptr, report);
        EXPECT_EQ(errorCode(), code);
        ASSERT_NE(fallback, nullptr);
        EXPECT_EQ(fallback->paneCode(), 0);
        delete fallback;
        clearError();
    }

    // Null stands for a view that could not be made. The result is the default view, just as after
    // an error.
    viewObject *none = x.attachView(99, nullptr, nullptr, false); // code 99 has no view here
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->paneCode(), 0);
    delete none;
}

TEST_F(NamedObjectTest, MakeModelLinksToEquationsByName)
{
    LoggedObject eq("EQ1", typeEquation);
    nobject *model = eq.makeModel({}, "M1");
    ASSERT_NE(model, nullptr);
    // The model holds a link to the equation, written as a colon and its name, not the equation's
    // text.
    EXPECT_EQ(services.modelTexts, std::vector<std::string>{":EQ1"});
    EXPECT_STREQ(model->name(), "M1");
    // A named model is given back without being shown; only one without a name needs a window to
    // hold it.
    EXPECT_TRUE(services.shown.empty());
    delete model;
    // The name may come as the first option: MAKEMODEL(M3).
    const vstring firstOption[] = {vstring("M3")};
    model = eq.makeModel(firstOption, "");
    ASSERT_NE(model, nullptr);
    EXPECT_STREQ(model->name(), "M3");
    EXPECT_TRUE(services.shown.empty());
    delete model;

    ObjectWindow window;
    services.shownIn = &window;
    SheetObject sheet("S", typeGroup); // any other object gives its representation text
    // With no name from either the options or the text the model stays untitled, so it goes to the
    // window set above.
    model = sheet.makeModel({}, "");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(services.modelTexts.back(), "text object");
    EXPECT_EQ(services.lastShown, model); // unnamed: shown in a window, which holds it
    delete model;

    // An illegal model name: the model stays untitled and is shown, the
    // error pending for the command.
    model = eq.makeModel({}, "1BAD");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(errorCode(), 17);
    EXPECT_STREQ(model->name(), "");
    EXPECT_EQ(services.lastShown, model);
    delete model;
    clearError();
    EXPECT_EQ(services.modelsDestroyed.size(), 4u); // M1, M3 and the two the test released

    // An untitled model no window takes (batch mode) is released, with or
    // without an error pending.
    services.shownIn = nullptr;
    services.lastShown = nullptr;
    EXPECT_EQ(sheet.makeModel({}, ""), nullptr);
    EXPECT_NE(services.lastShown, nullptr); // shown, but taken by no window
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(eq.makeModel({}, "1BAD"), nullptr);
    EXPECT_EQ(errorCode(), 17);
    // The count was 4 before; the two models that no window took bring it to 6.
    EXPECT_EQ(services.modelsDestroyed.size(), 6u);
    clearError();

    LoggedObject plain("P", typeSeries); // no representation text: no model
    EXPECT_EQ(plain.makeModel({}, "M2"), nullptr);
    // Null without an error means there was nothing to build from, which differs from the null
    // above that came with error 17.
    EXPECT_FALSE(errorPending());
}

// ---- Header, stamps and graph attributes -----------------------------------------------------

TEST_F(NamedObjectTest, StampsMarkTheWorkfileForNamedObjects)
{
    nobject unnamed;
    const ModificationStamp workfileBefore = workfileObject.modificationStamp();
    const ModificationStamp before = unnamed.modificationStamp();
    // An object without a name is not part of the workfile, so its own stamp advances while the
    // workfile's stamp and mark stay as they were.
    unnamed.markModified();
    EXPECT_GT(unnamed.modificationStamp(), before);
    EXPECT_EQ(services.modifiedMarks, 0);
    EXPECT_EQ(workfileObject.modificationStamp(), workfileBefore);

    LoggedObject named("N", typeSeries);
    // Set to zero after the construction, so that only the explicit mark below is counted.
    services.modifiedMarks = 0;
    named.markModified();
    EXPECT_EQ(services.modifiedMarks, 1);
    // The workfile is stamped after the object and must compare strictly later, even when both
    // happen within the same second.
    EXPECT_GT(workfileObject.modificationStamp(), named.modificationStamp());

    workfileObject.markModified(); // the workfile itself, though unnamed
    EXPECT_EQ(services.modifiedMarks, 2);
}

TEST_F(NamedObjectTest, ModifiedTimeFromAFile)
{
    LoggedObject x("X", typeSeries);
    services.modifiedMarks = 0;
    // Sets a given time instead of the present one, with the second part of the stamp at 0. The
    // workfile is still marked once, as for any change to a named object.
    x.setModifiedTime(946684800); // 2000-01-01 00:00:00 UTC
    EXPECT_EQ(x.modificationStamp(), (ModificationStamp{946684800, 0}));
    EXPECT_EQ(services.modifiedMarks, 1);
    // Zero is not taken as a time of its own but asks for the present time, so a file without a
    // stored time gives a usable stamp.
    x.setModifiedTime(0); // now
    EXPECT_GT(x.modificationTime(), 946684800);
    EXPECT_EQ(x.labelField(labelLastUpdated), formatLastUpdated(x.modificationTime()));
}

TEST_F(NamedObjectTest, SwapHeaderKeepsEachObjectsOwnHeader)
{
    LoggedObject a("A", typeTable), scratch("", typeTable);
    a.setLabelField(labelDescription, "kept");
    a.setOptionByte(2, 9);
    // The headers change places as a whole: name, label and option bytes go together to scratch,
    // and a is left with the empty name and the missing label record that scratch had.
    nobject::swapHeader(a, scratch);
    EXPECT_STREQ(scratch.name(), "A");
    EXPECT_EQ(scratch.labelField(labelDescription), "kept");
    EXPECT_EQ(scratch.optionByte(2), 9);
    EXPECT_STREQ(a.name(), "");
    EXPECT_EQ(a.labelRecord(), nullptr);
}

TEST_F(NamedObjectTest, GraphAttributesAreMadeKeptAndDropped)
{
    nobject obj;
    // A first argument of 0 makes no record, even though the second argument is true.
    EXPECT_EQ(obj.graphAttributes(0, true), nullptr);
    GraphAttributeRecord *record = obj.graphAttributes(1, true);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->kind, graphAttributesInUse); // handed out: in use
    EXPECT_EQ(obj.graphAttributes(1, true), record);
    // Asking with 0 ends the use of the record. As it is not permanent it is destroyed here, and
    // the pointer obtained above must not be used any more.
    EXPECT_EQ(obj.graphAttributes(0, false), nullptr); // not permanent: dropped
    EXPECT_EQ(services.graphRecordsDestroyed, 1);

    record = obj.graphAttributes(1, false);
    // Changes the fate of the record under the same call: the request with 0 that dropped the
    // first record now returns this one.
    record->kind = graphAttributesPermanent;
    EXPECT_EQ(obj.graphAttributes(0, false), record); // permanent: kept
    // The object takes ownership of the record given and destroys the one it held, even a
    // permanent one, which brings the count to 2.
    obj.setGraphAttributes(
        std::make_unique<CountedGraphAttributes>(&services.graphRecordsDestroyed));
    EXPECT_EQ(services.graphRecordsDestroyed, 2);
    // Still 2, for the records made on demand; the one handed over was built by the test and did
    // not come from the hook.
    EXPECT_EQ(services.graphRecordsMade, 2);

    installGraphHook(nullptr); // no graph layer: none is made
    nobject bare;
    EXPECT_EQ(bare.graphAttributes(1, true), nullptr);
    // The hook is put back, since its absence would affect every object that asks for graph
    // attributes afterwards.
    installGraphHook(&services);
}

TEST_F(NamedObjectTest, ListDescriptionShowsTimeAndLabel)
{
    LoggedObject gdp("GDP", typeSeries);
    constexpr std::int64_t changed = 946684800; // 2000-01-01 00:00:00 UTC
    gdp.setLabelField(labelDescription, "Real output");
    gdp.setLabelField(labelUnits, "kg");
    // The two remarks are held in one field with a tab between them, which is why they appear
    // below with the dashes and not as two tagged entries.
    gdp.appendRemark("r1");
    gdp.appendRemark("r2");
    gdp.setModifiedTime(changed);
    // Built with the same formatting functions as the description, so the expected text fits
    // whatever time zone the machine uses.
    const std::string stamp =
        (formatDate(changed) + "  " + formatTimeOfDay(changed) + "    ").toStdString();
    // 8 characters of date, 2 blanks, 5 of time and 4 blanks make 19. The lengths used in the cuts
    // below rest on this.
    ASSERT_EQ(stamp.size(), 19u); // as "01/01/00  00:00    "

    vstring nameOut, text;
    int type = 0;
    gdp.describeForList(nameOut, type, &text, 200);
    EXPECT_EQ(nameOut, "GDP");
    EXPECT_EQ(type, typeSeries);
    // Tabs before a tag become three blanks, other tabs "  -- ".
    EXPECT_EQ(text.toStdString(),
              stamp + "[Description] Real output   [Units] kg   [Remarks] r1  -- r2");

    // Of the 30 characters the stamp takes 19, so 11 are left and the text ends within the first
    // tag, at "[Descriptio".
    gdp.describeForList(nameOut, type, &text, 30); // cut at the buffer length
    EXPECT_EQ(text.toStdString(), (stamp + "[Description] Real output").substr(0, 30));
    // At the first tab (after 44 characters) fewer than 26 of 60 remain: the copying stops.
    gdp.describeForList(nameOut, type, &text, 60);
    // The stamp's 19 characters and the 25 of the description make 44, which leaves 16 of 60. The
    // text ends cleanly before the units, with no trailing blanks and no half tag.
    EXPECT_EQ(text.toStdString(), stamp + "[Description] Real output");
}

} // namespace
} // namespace zolvin
