// containers_test.cpp: tests of Array, List, PtrList and ptrArray.
#include "core/objects/containers.h"

#include "core/text/error_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolvin {
namespace {

// Clears the error state around each test.
class ContainersTest : public ::testing::Test {
protected:
    // An error left pending by an earlier test would keep indexOfPointer from reporting and make
    // assign return false, so each test starts and ends with none.
    void SetUp() override { clearError(); }
    void TearDown() override { clearError(); }
};

// An element that records its destruction in a log.
struct Item {
    Item(std::string name, std::vector<std::string> *log) : name(std::move(name)), log(log) {}
    // Writes through the raw log pointer, so the log must outlive the item; the tests declare it
    // before their lists and items.
    ~Item() { log->push_back(name); }
    std::string name;
    std::vector<std::string> *log;
};

// Owning list of items with a comparison by name.
class ItemList : public PtrList<Item> {
public:
    Comparator comparator() const override
    {
        // Dereferences both elements, so a list holding nulls must not be sorted with it. The
        // lambda captures nothing, which lets it convert to the plain function pointer Comparator.
        return [](Item *a, Item *b) { return a->name.compare(b->name); };
    }
};

// The elements of an int list as a vector.
std::vector<int> contents(const List<int> &list)
{
    // Stops at the count, so spare slots never show here; a test that checks them reads elements()
    // directly.
    std::vector<int> values;
    for (int i = 0; i < list.count(); ++i)
        values.push_back(list.at(i));
    return values;
}

TEST_F(ContainersTest, ArrayFillAndSwap)
{
    Array<short> none(0);
    EXPECT_EQ(none.data(), nullptr);
    EXPECT_EQ(none.fill(3), nullptr);

    Array<double> values(4);
    EXPECT_EQ(values.capacity(), 4);
    // Four doubles of 8 bytes each.
    EXPECT_EQ(values.byteSize(), 32);
    EXPECT_EQ(values[3], 0.0);
    // fill answers the address past the last element, which for four elements is elements() + 4.
    EXPECT_EQ(values.fill(1.5), values.elements() + 4);
    values[0] = 7.0;
    values.swap(0, 3);
    EXPECT_EQ(values[0], 1.5);
    EXPECT_EQ(values[3], 7.0);
}

TEST_F(ContainersTest, ListGrowsByThirtyThenByAThird)
{
    List<int> list;
    EXPECT_EQ(list.data(), nullptr); // no block until the first element
    // capacity after each growth: max(count + 30, count * 4 / 3) at the full count
    struct Step {
        int fullCount;
        int capacityAfter;
    };
    // Each full count is the capacity left by the step before. The 30 wins up to 60, both rules
    // give 120 at 90, then the third wins: 120 * 4 / 3 = 160 and 160 * 4 / 3 = 213, rounded down.
    const Step steps[] = {{0, 30}, {30, 60}, {60, 90}, {90, 120}, {120, 160}, {160, 213}};
    for (const Step &step : steps) {
        while (list.count() < step.fullCount)
            ASSERT_TRUE(list.append(list.count()));
        // The block is exactly full here, so this single extension triggers the growth. It only
        // raises the count; the new slot stays zero until its index is written below, which the
        // final content check relies on.
        ASSERT_TRUE(list.extendByOne());
        EXPECT_EQ(list.capacity(), step.capacityAfter) << step.fullCount;
        list.at(list.count() - 1) = list.count() - 1;
    }
    for (int i = 0; i < list.count(); ++i)
        ASSERT_EQ(list.at(i), i); // growth keeps the contents
}

TEST_F(ContainersTest, RemoveAtOutsideTheListGivesError500)
{
    List<int> list;
    for (int v : {10, 20, 30})
        ASSERT_TRUE(list.append(v));
    // 3 is the count itself, the first index past the end. Clearing the error after each round
    // makes every index prove its own error 500.
    for (int bad : {3, -1, 100}) {
        EXPECT_FALSE(list.removeAt(bad));
        EXPECT_EQ(errorCode(), 500) << bad;
        EXPECT_EQ(contents(list), (std::vector<int>{10, 20, 30}));
        clearError();
    }
    EXPECT_TRUE(list.removeAt(0));
    EXPECT_EQ(contents(list), (std::vector<int>{20, 30}));
    // Removing 10 shifts 20 and 30 down and zeroes slot 2. That index is past the count of 2 but
    // still inside the block of 30.
    EXPECT_EQ(list.elements()[2], 0); // the freed slot is spare room again
}

TEST_F(ContainersTest, SearchesAndReports)
{
    List<int> empty;
    EXPECT_EQ(empty.indexOfValue(5), -1);

    List<void *> list;
    int a = 0, b = 0, c = 0;
    ASSERT_TRUE(list.append(&a));
    ASSERT_TRUE(list.append(&b));
    EXPECT_EQ(list.indexOfPointer(&b, true), 1);
    // findPointer answers the address of the slot, not the element, hence the extra dereference.
    EXPECT_EQ(*list.findPointer(&a, false), &a);
    EXPECT_EQ(list.indexOfPointer(&c, false), -1);
    EXPECT_FALSE(errorPending());
    // The same miss as above, now with report set; it sets error 6 only because no error is
    // pending yet.
    EXPECT_EQ(list.findPointer(&c, true), nullptr);
    EXPECT_EQ(errorCode(), 6);
    EXPECT_EQ(errorSubject(), "Object");
    clearError();
    EXPECT_FALSE(list.removePointer(&c, false));
    EXPECT_TRUE(list.removePointer(&a, false));
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.at(0), &b);
}

TEST_F(ContainersTest, CompactIntersectAndRemoveRepeats)
{
    int x[5] = {};
    void *const a = &x[0];
    void *const b = &x[1];
    void *const c = &x[2];
    // The caller deletes the returned list. EXPECT is used inside because a failing ASSERT returns
    // without a value, which a lambda returning a pointer cannot do.
    auto make = [](std::initializer_list<void *> items) {
        auto *list = new List<void *>;
        for (void *item : items)
            EXPECT_TRUE(list->append(item));
        return list;
    };
    auto items = [](const List<void *> &list) {
        return std::vector<void *>(list.elements(), list.elements() + list.count());
    };

    List<void *> *list = make({a, nullptr, b, nullptr, c});
    list->compact();
    EXPECT_EQ(items(*list), (std::vector<void *>{a, b, c}));
    delete list;

    list = make({a, b, c, a});
    List<void *> *other = make({c, a});
    // Only b is missing from the other list. Both copies of a stay, and the order is that of the
    // list itself, not of the other one.
    list->intersectWith(*other);
    EXPECT_EQ(items(*list), (std::vector<void *>{a, c, a}));
    delete list;
    delete other;

    // A null right after a removed repeat goes with it; other nulls stay.
    list = make({a, b, a, nullptr, nullptr, c, b, c});
    // At index 2 the second a goes, and the null that moves into its place goes with it. The next
    // null has no earlier equal, so it stays; later b and c are dropped as repeats.
    list->removeRepeats();
    EXPECT_EQ(items(*list), (std::vector<void *>{a, b, nullptr, c}));
    delete list;
}

TEST_F(ContainersTest, OwningListDestroysWhatLeavesIt)
{
    std::vector<std::string> log;
    {
        // The inner block ends the list's life before the last check, while the log outside it
        // survives to be read.
        ItemList list;
        list.setOwns(true);
        for (const char *name : {"a", "b", "c", "d"})
            ASSERT_TRUE(list.append(new Item(name, &log)));
        // removeAt calls the overridden releaseItem before shifting, so b is destroyed while its
        // slot still holds it.
        EXPECT_TRUE(list.removeAt(1));
        EXPECT_EQ(log, std::vector<std::string>{"b"});
        ASSERT_TRUE(list.append(nullptr));
    }
    // The destructor destroys the rest, last first, skipping the null.
    EXPECT_EQ(log, (std::vector<std::string>{"b", "d", "c", "a"}));
}

TEST_F(ContainersTest, NotOwningListDestroysOnlyWhenAsked)
{
    std::vector<std::string> log;
    ItemList list;
    Item *a = new Item("a", &log);
    Item *b = new Item("b", &log);
    Item *c = new Item("c", &log);
    for (Item *item : {a, b, c})
        ASSERT_TRUE(list.append(item));
    // The list does not own a, so from here only the local pointer keeps it until it is appended
    // again below.
    EXPECT_TRUE(list.removeAt(0));
    EXPECT_TRUE(log.empty()); // removal never destroys
    EXPECT_TRUE(list.removeAndReleasePointer(c));
    EXPECT_EQ(log, std::vector<std::string>{"c"});
    // The search compares addresses and never dereferences, so asking for the destroyed item just
    // finds nothing.
    EXPECT_FALSE(list.removeAndReleasePointer(c));
    ASSERT_TRUE(list.append(a));
    list.deleteAll(); // owning or not: destroys, last first
    EXPECT_EQ(log, (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(list.count(), 0);
}

TEST_F(ContainersTest, ClearDetachAndTruncate)
{
    std::vector<std::string> log;
    ItemList owning;
    owning.setOwns(true);
    for (const char *name : {"a", "b", "c", "d"})
        ASSERT_TRUE(owning.append(new Item(name, &log)));
    // truncate destroys upwards from index 2, so c goes before d, unlike clear and the destructor,
    // which go last first.
    ASSERT_TRUE(owning.truncate(2));
    EXPECT_EQ(log, (std::vector<std::string>{"c", "d"}));
    EXPECT_EQ(owning.count(), 2);
    // The block of 30 is too small: max(2 + 30, 2 * 4 / 3, 40) gives 40. Slots 2 and 3 were nulled
    // by the earlier truncation.
    ASSERT_TRUE(owning.truncate(40)); // growing: new slots are null, room ensured
    EXPECT_EQ(owning.count(), 40);
    EXPECT_GE(owning.capacity(), 40);
    EXPECT_EQ(owning.at(2), nullptr);
    EXPECT_EQ(owning.at(39), nullptr);
    owning.clear();
    EXPECT_EQ(log, (std::vector<std::string>{"c", "d", "b", "a"}));
    EXPECT_EQ(owning.count(), 0);

    ItemList plain;
    // Lives on the stack, so the list must never destroy it. Its own destructor logs only at the
    // end of the test, after the size check.
    Item kept("kept", &log);
    ASSERT_TRUE(plain.append(&kept));
    ASSERT_TRUE(plain.truncateAndDetach(0));
    plain.clear();
    EXPECT_EQ(log.size(), 4u); // nothing destroyed
}

TEST_F(ContainersTest, AssignCopiesPointersAndSortUsesTheComparator)
{
    std::vector<std::string> log;
    Item c("c", &log), a("a", &log), b("b", &log);
    ItemList source;
    for (Item *item : {&c, &a, &b})
        ASSERT_TRUE(source.append(item));
    ItemList copy;
    ASSERT_TRUE(copy.append(&a));
    // assign copies pointers only, so both lists now refer to the same items; neither owns them.
    // The earlier element of the copy is overwritten.
    ASSERT_TRUE(copy.assign(source));
    ASSERT_EQ(copy.count(), 3);
    EXPECT_EQ(copy.at(0), &c);
    EXPECT_TRUE(copy.sort());
    EXPECT_EQ(copy.at(0), &a);
    EXPECT_EQ(copy.at(1), &b);
    EXPECT_EQ(copy.at(2), &c);

    PtrList<Item> unsortable;
    ASSERT_TRUE(unsortable.append(&c));
    ASSERT_TRUE(unsortable.append(&a));
    // A plain PtrList has a null comparator, so sort answers false and leaves c in front.
    EXPECT_FALSE(unsortable.sort());
    EXPECT_EQ(unsortable.at(0), &c);
}

TEST_F(ContainersTest, PointerArrayFreesThroughItsTypedDeleter)
{
    // Static, so that the deleter can reach it without a capture and still convert to a function
    // pointer. It is cleared first because it would keep entries if the test ran twice in one
    // process.
    static std::vector<std::string> log;
    log.clear();
    ptrArray array([](void *element) {
        // Deleting through an untyped pointer is undefined, so the deleter casts back to the type
        // that was allocated.
        auto *text = static_cast<std::string *>(element);
        log.push_back(*text);
        delete text;
    });
    EXPECT_EQ(array.capacity(), 10);
    for (const char *text : {"x", "y", "z"})
        ASSERT_TRUE(array.append(new std::string(text)));
    ASSERT_TRUE(array.append(nullptr));
    // deleteAll is not virtual: the static type ptrArray selects its own version over the one in
    // PtrList. It works without ownership and skips the null.
    array.deleteAll(); // first to last
    EXPECT_EQ(log, (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_EQ(array.count(), 0);

    ptrArray untyped;
    untyped.setOwns(false);
    EXPECT_EQ(untyped.deleter(), nullptr); // cannot own: nothing to free with
}

} // namespace
} // namespace zolvin
