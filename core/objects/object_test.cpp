// object_test.cpp: tests of the root object classes, sharing and release, data members and argument
// values.
#include "core/objects/object.h"

#include "core/app/program_state.h"
#include "core/objects/nobject.h"
#include "core/objects/object_test_doubles_internal.h"
#include "core/objects/object_values.h"
#include "core/objects/string_object.h"
#include "core/objects/type_codes.h"
#include "core/objects/view_object.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zolvin {
namespace {

using object_testing::LoggedObject;
using ObjectTest = object_testing::RecordingHooksTest;

// A shared temporary that counts its destruction.
class CountedBuffer : public bufferObject {
public:
    // The counter belongs to the test and must outlive the object, since the destructor writes
    // through the pointer without a null check.
    explicit CountedBuffer(int *destroyed) : destroyed_(destroyed) {}
    ~CountedBuffer() override { ++*destroyed_; }

private:
    int *destroyed_;
};

// A plain object that counts its destruction.
class CountedObject : public object {
public:
    explicit CountedObject(int *destroyed) : destroyed_(destroyed) {}
    ~CountedObject() override { ++*destroyed_; }

private:
    int *destroyed_;
};

// A graph view (type code 4) that a named object makes for every view code.
class GraphView : public viewObject {
public:
    int typeCode() const override { return typeGraph; }
};
class GraphOwner : public nobject {
public:
    // Each call gives a new view that the caller must delete; both arguments are ignored.
    viewObject *makeView(int viewCode, int flag) override { return new GraphView; }
};

TEST_F(ObjectTest, PlainObjectAnswersTheRootDefaults)
{
    object plain;
    EXPECT_EQ(plain.typeCode(), 45);
    EXPECT_EQ(typeNameOf(plain), "UNDEFINED");
    EXPECT_STREQ(plain.name(), "");
    EXPECT_TRUE(plain.nameText().isEmpty());
    EXPECT_TRUE(plain.isPersistent());
    EXPECT_FALSE(plain.isNamedObject());
    EXPECT_FALSE(plain.isBufferObject());
    EXPECT_EQ(plain.memberCode("@NAME"), 1401); // its member table is empty
}

TEST_F(ObjectTest, PlainObjectRefusesMembers)
{
    object plain;
    ObjectRef result = plain.evaluateDataMember("@NAME");
    EXPECT_EQ(result.obj, nullptr);
    // A plain object gives 104 for any member, whereas a named object asked for an unknown member
    // gives 105 (see UnknownMemberGivesError105).
    EXPECT_EQ(errorCode(), 104);
    EXPECT_EQ(errorMessageText(), "Attempt to call a method of an object without methods");
}

TEST_F(ObjectTest, UnnamedNamedObjectHasOnlyTheHeaderRoom)
{
    // Even with no payload the block holds an 88-byte header, so the size is 88 plus the bytes
    // asked for: 0 gives 88 and 20 gives 108. payloadCount divides what lies beyond the header by
    // the element size and drops the remainder, here (108 - 88) / 8 = 2.
    nobject empty(0);
    EXPECT_EQ(empty.byteSize(), 88);
    EXPECT_EQ(empty.payloadCount(1), 0);
    EXPECT_EQ(empty.payloadCount(8), 0);
    EXPECT_EQ(empty.typeCode(), 0);
    EXPECT_STREQ(empty.name(), "");
    EXPECT_TRUE(empty.isNamedObject());
    EXPECT_TRUE(empty.isBufferObject());
    EXPECT_TRUE(empty.isPersistent());

    nobject sized(20);
    EXPECT_EQ(sized.byteSize(), 108);
    EXPECT_EQ(sized.payloadCount(8), 2); // 20 bytes hold two doubles
    EXPECT_EQ(sized.payload(), sized.data() + 88);
    const char zeros[88] = {};
    // The header of an unnamed object must start out as zeros throughout.
    EXPECT_EQ(std::memcmp(sized.data(), zeros, 88), 0);
}

TEST_F(ObjectTest, BufferBlocksFollowTheAllocatorRules)
{
    bufferObject buffer;
    EXPECT_EQ(buffer.byteSize(), 0);
    // Without a block the payload is null, not an address 88 bytes past null.
    EXPECT_EQ(buffer.payload(), nullptr);
    EXPECT_EQ(buffer.payloadCount(8), 0);
    EXPECT_EQ(buffer.allocateBuffer(0), nullptr);
    EXPECT_EQ(buffer.data(), nullptr);

    ASSERT_NE(buffer.allocateBuffer(100), nullptr);
    // Each byte holds its own index, so the checks after resizing can recognise the bytes that
    // were kept. Values below 100 also fit a signed char.
    for (int i = 0; i < 100; ++i)
        buffer.data()[i] = static_cast<char>(i);
    ASSERT_NE(buffer.reallocateBuffer(90), nullptr); // shrinking keeps the first 90 bytes
    EXPECT_EQ(buffer.byteSize(), 90);
    EXPECT_EQ(buffer.data()[89], 89);
    ASSERT_NE(buffer.reallocateBuffer(200), nullptr); // growing keeps all 90
    EXPECT_EQ(buffer.data()[0], 0);
    EXPECT_EQ(buffer.data()[89], 89);
    EXPECT_EQ(buffer.payload(), buffer.data() + 88);
    // Null is the normal answer to a size of 0 and goes with an emptied buffer, so it does not
    // mean here that the allocation failed.
    EXPECT_EQ(buffer.reallocateBuffer(0), nullptr);
    EXPECT_EQ(buffer.byteSize(), 0);

    bufferObject other;
    ASSERT_NE(other.allocateBuffer(120), nullptr);
    // buffer is empty at this point, so the swap moves the 120-byte block into it and leaves other
    // with nothing. The payload address follows the block, so it has to be read again after a
    // swap.
    swapData(buffer, other);
    EXPECT_EQ(buffer.byteSize(), 120);
    EXPECT_EQ(buffer.payload(), buffer.data() + 88);
    EXPECT_EQ(other.data(), nullptr);
}

TEST_F(ObjectTest, SharedObjectLivesWhileItHasHolders)
{
    int destroyed = 0;
    auto *shared = new CountedBuffer(&destroyed);
    // Sharing must be switched on before references are added, because an unshared object answers
    // 1 without counting. Creation itself is not a hold: the first addReference takes the count to
    // 1.
    shared->setShared(true);
    EXPECT_EQ(shared->addReference(), 1);
    EXPECT_EQ(shared->addReference(), 2);
    EXPECT_FALSE(releaseObject(shared)); // count 2 -> 1: kept
    EXPECT_EQ(destroyed, 0);
    // Reading the count is allowed only because releaseObject answered false; after a true answer
    // the pointer is dangling.
    EXPECT_EQ(shared->referenceCount(), 1);
    EXPECT_TRUE(releaseObject(shared)); // count 1 -> 0: destroyed
    EXPECT_EQ(destroyed, 1);

    auto *unshared = new CountedBuffer(&destroyed);
    EXPECT_EQ(unshared->addReference(), 1); // unshared objects always answer 1
    EXPECT_EQ(unshared->dropReference(), 1);
    EXPECT_TRUE(releaseObject(unshared)); // destroyed at once
    EXPECT_EQ(destroyed, 2);
}

TEST_F(ObjectTest, ReleaseReferenceKeepsUnsharedObjects)
{
    int destroyed = 0;
    // This object can live on the stack because releaseReference leaves unshared objects alone;
    // releaseObject would try to delete it. The counter is declared first, so it still exists when
    // the destructor runs at the end of the test.
    CountedBuffer unshared(&destroyed);
    EXPECT_FALSE(releaseReference(&unshared)); // its count stays 1
    EXPECT_EQ(destroyed, 0);

    auto *shared = new CountedBuffer(&destroyed);
    shared->setShared(true);
    shared->addReference();
    shared->addReference();
    EXPECT_FALSE(releaseReference(shared));
    EXPECT_TRUE(releaseReference(shared));
    // The one destruction is the shared object's; the stack object is still alive here.
    EXPECT_EQ(destroyed, 1);
}

TEST_F(ObjectTest, ObjectRefReleasesByKind)
{
    int destroyed = 0;
    auto *shared = new CountedBuffer(&destroyed);
    shared->setShared(true);
    shared->addReference();
    shared->addReference();
    ObjectRef toShared{shared, 1};
    // Releasing gives up one of the two holds and resets the reference itself, so it no longer
    // leads to the object even though that lives on.
    toShared.release();
    EXPECT_EQ(destroyed, 0); // still held once
    EXPECT_EQ(toShared.obj, nullptr);
    EXPECT_EQ(toShared.owned, 0);
    EXPECT_EQ(shared->referenceCount(), 1);
    // Drops the last hold, which brings the counter to 1 before the plain object is tried.
    releaseObject(shared);

    // A plain object is no bufferObject and is destroyed by the first release, taking the counter
    // from 1 to 2.
    ObjectRef toPlain{new CountedObject(&destroyed), 1};
    toPlain.release();
    EXPECT_EQ(destroyed, 2);
}

TEST_F(ObjectTest, NameMemberGivesTheNameAsString)
{
    LoggedObject gdp("GDP", typeSeries);
    for (const char *word : {"@NAME", "@name", "@Name"}) {
        ObjectRef result = gdp.evaluateDataMember(word);
        ASSERT_NE(result.obj, nullptr) << word;
        // The result is an owned object, so each round has to release it.
        EXPECT_EQ(result.owned, 1);
        EXPECT_EQ(result.obj->typeCode(), typeString);
        EXPECT_EQ(textValueOf(result.obj), "GDP");
        result.release();
    }
    EXPECT_FALSE(errorPending());
    // Asks for the type alone, which leaves no result object to release.
    EXPECT_EQ(memberResultType(gdp, "@NAME"), typeString);
}

TEST_F(ObjectTest, UnknownMemberGivesError105)
{
    LoggedObject gdp("GDP", typeSeries);
    // Whole words only: "@NAMES" and "@NAM" are not "@NAME".
    for (const char *word : {"@NOTAMEMBER", "@NAMES", "@NAM"}) {
        ObjectRef result = gdp.evaluateDataMember(word);
        EXPECT_EQ(result.obj, nullptr);
        EXPECT_EQ(errorCode(), 105);
        // The subject is the member word as it was typed and the detail is the name of the object
        // asked.
        EXPECT_EQ(errorSubject(), word);
        EXPECT_EQ(errorDetail(), "GDP");
        // Without this, the next word could pass its code check on the error left by the previous
        // one.
        clearError();
    }
    EXPECT_EQ(memberResultType(gdp, "@NOTAMEMBER"), 0);
}

TEST_F(ObjectTest, NamingCutsAtTwentyFourCharacters)
{
    nobject obj;
    // The 26 letters are cut to 24, losing Y and Z, and the call still answers true; a caller that
    // needs the full name has to compare it afterwards.
    EXPECT_TRUE(obj.rename("ABCDEFGHIJKLMNOPQRSTUVWXYZ", true, false));
    EXPECT_STREQ(obj.name(), "ABCDEFGHIJKLMNOPQRSTUVWX");
    // An unnamed object is persistent, so the answer has changed with this naming.
    EXPECT_FALSE(obj.isPersistent());
    EXPECT_FALSE(obj.rename("", true, true)); // an empty name changes nothing
    EXPECT_STREQ(obj.name(), "ABCDEFGHIJKLMNOPQRSTUVWX");
    obj.clearName();
    EXPECT_TRUE(obj.nameText().isEmpty());
}

TEST_F(ObjectTest, NamedObjectDefaults)
{
    nobject obj;
    EXPECT_EQ(obj.objectsMenuIndex(), 26);
    EXPECT_EQ(obj.viewMenuIndex(), 0);
    EXPECT_EQ(obj.getAttributes().fileFilterStringId, 810);
    EXPECT_EQ(obj.getAttributes().keywords, nullptr);
    EXPECT_TRUE(isNA(obj.regressionStandardError(0)));
    // With nothing to store, the number passed in comes back unchanged.
    EXPECT_EQ(obj.storeMembers("DB", 7), 7);
    objectList list;
    EXPECT_FALSE(obj.addToList(list, true, 0)); // references only: nothing added
    EXPECT_TRUE(obj.addToList(list, false, 0));
    EXPECT_EQ(list.count(), 1);
    obj.setCurrentView(5);
    EXPECT_EQ(obj.currentViewCode(), 5);
    EXPECT_FALSE(errorPending());
}

TEST_F(ObjectTest, UncopyableObjectSaysSoOnTheStatusLine)
{
    nobject obj;
    // Refusal shows only as a null result and a status text; no error is set, so callers must test
    // the pointer.
    EXPECT_EQ(obj.copy("NEWNAME"), nullptr);
    EXPECT_EQ(platform::statusText(), "This object can not be copied");
    EXPECT_EQ(obj.copyToWorkfile(nullptr, WorkfileCopy()), nullptr);
    EXPECT_FALSE(errorPending());
}

TEST_F(ObjectTest, ViewWithoutPrinterShowsStatusAndNoError)
{
    viewObject view;
    view.print("");
    EXPECT_EQ(platform::statusText(), "This object does not print.");
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(view.freezeCopy(), nullptr);
    EXPECT_EQ(view.copy("FROZEN"), nullptr);
    EXPECT_EQ(view.viewFlag(), 1);
    // A negative pane code is stored as 0.
    view.setPaneCode(-3);
    EXPECT_EQ(view.paneCode(), 0);

    nobject owner;
    view.setOwner(&owner);
    // Agreeing to close also detaches the view. That matters here because owner was declared after
    // view and is destroyed before it.
    EXPECT_TRUE(view.confirmClose());
    EXPECT_EQ(view.owner(), nullptr);
}

TEST_F(ObjectTest, DetachedGraphViewIsSynchronisedWithItsOwner)
{
    GraphOwner owner;
    (void)owner.setName("G1", false);
    // The view comes from GraphOwner::makeView, and its graph type code is what leads to the
    // synchronisation call, recorded under the owner's name.
    viewObject *view = owner.makeDetachedView(3);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(services.synced, std::vector<std::string>{"G1"});
    // A detached view belongs to the caller.
    delete view;
}

TEST_F(ObjectTest, ReturnToOwnerNeedsOwnerAndWorkfile)
{
    viewObject view;
    LoggedObject owner("EQ01", typeEquation);
    view.setOwner(&owner);
    // A refused return must leave the link to the owner intact, so that it can be tried again once
    // a workfile is current.
    EXPECT_FALSE(returnToOwner(view, nullptr)); // no current workfile
    EXPECT_EQ(view.owner(), &owner);

    services.workfile = true;
    // Set so that the test can see the flag lowered while the owner is shown and raised again
    // afterwards. The recording services copy it inside showObject, the one moment when the
    // lowered value is visible.
    programState().commandInProgress = true;
    EXPECT_TRUE(returnToOwner(view, nullptr));
    EXPECT_EQ(view.owner(), nullptr);
    EXPECT_EQ(services.shown, std::vector<std::string>{"EQ01"});
    EXPECT_FALSE(services.commandInProgressWhenShown);
    EXPECT_TRUE(programState().commandInProgress); // restored afterwards
    EXPECT_FALSE(returnToOwner(view, nullptr));    // the owner is gone now
}

TEST_F(ObjectTest, OptionBytesMarkTheWorkfileOnlyWhenChanged)
{
    nobject obj;
    services.workfile = true;
    // 200 lies above the signed char range, so reading it back unchanged shows that option bytes
    // are treated as unsigned.
    obj.setOptionByte(3, 200);
    EXPECT_EQ(obj.optionByte(3), 200);
    EXPECT_EQ(services.modifiedMarks, 1);
    // Writing the value already stored must not mark the workfile again, so the count stays at 1.
    obj.setOptionByte(3, 200);
    EXPECT_EQ(services.modifiedMarks, 1);
    // Valid indexes run from 0 to 27. Outside them a write does nothing and a read gives 0, with
    // no error.
    obj.setOptionByte(28, 1); // outside the 28 bytes: ignored
    EXPECT_EQ(obj.optionByte(28), 0);
    EXPECT_EQ(obj.optionByte(-1), 0);
}

TEST_F(ObjectTest, MissingDatabaseLayerIsReportedNotIgnored)
{
    // The fixture has put the recording services into the workfile hook, so they are taken out
    // here; it leaves the database hook at its defaults.
    installCurrentWorkfileHook(nullptr); // the defaults: no workfile layer, no database layer
    nobject obj;
    EXPECT_FALSE(obj.storeWithDefaults(nullptr, "X", 0));
    EXPECT_EQ(errorCode(), errNotAvailable);
    EXPECT_EQ(errorSubject(), "Databases");
    // Cleared so that the second check sees the error set by serializedSize and not the one from
    // storing.
    clearError();
    EXPECT_EQ(obj.serializedSize(0), -1);
    EXPECT_EQ(errorCode(), errNotAvailable);
}

} // namespace
} // namespace zolvin
