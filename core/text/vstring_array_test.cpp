// vstring_array_test.cpp: the owning array of strings, its key search and index errors.
#include "core/text/vstring_array.h"

#include "core/testing/text_testing.h"
#include "core/text/error_state.h"

#include <gtest/gtest.h>

#include <string>

namespace zolvin {
namespace {

using text_testing::str;

// Every test starts and ends with no error pending.
class VstringArrayTest : public ::testing::Test {
protected:
    // A leftover error would make the sized constructor and append do nothing, so one test could
    // spoil the next.
    void SetUp() override { clearError(); }
    void TearDown() override { clearError(); }
};

TEST_F(VstringArrayTest, FindKeyMatchesTheTextBeforeTheFirstColon)
{
    vstringArray list;
    // Five entries at indexes 0 to 4, so an answer of 5 means not found.
    for (const char *entry : {"KEY:1", "K:1", "K", "A:B:C", ":X"})
        list.append(vstring(entry));
    struct Case {
        const char *key;
        int expected;
    };
    // "K" matches both entry 1 and entry 2, and the lower index wins. "A:B" finds nothing because
    // the key of "A:B:C" ends at its first colon, and the empty key finds ":X".
    const Case cases[] = {
        {"K", 1}, {"KEY", 0}, {"KE", 5}, {"k", 5}, {"A", 3}, {"A:B", 5}, {"", 4},
    };
    for (const Case &c : cases)
        EXPECT_EQ(list.findKey(vstring(c.key)), c.expected) << '"' << c.key << '"';
    // For an empty list "not found" is 0, so callers must compare the answer with count() and not
    // with a fixed value.
    EXPECT_EQ(vstringArray().findKey(vstring("K")), 0);
}

TEST_F(VstringArrayTest, SetOutsideTheArrayRaises119AndChangesNothing)
{
    vstringArray list(2);
    EXPECT_TRUE(list.set(vstring("A"), 1));
    for (const int index : {-1, 2, 99}) {
        // Cleared on each pass, so that the code checked below comes from this index and not from
        // the one before.
        clearError();
        EXPECT_FALSE(list.set(vstring("X"), index)) << index;
        EXPECT_EQ(errorCode(), errIndexRange) << index;
        EXPECT_EQ(list.count(), 2);
        EXPECT_TRUE(list.at(0).isEmpty());
        EXPECT_EQ(str(list.at(1)), "A");
    }
}

TEST_F(VstringArrayTest, AtOutsideTheArrayRaises119AndAnswersAnEmptyStringOfNoEntry)
{
    vstringArray list;
    list.append(vstring("A"));
    vstring &outside = list.at(5);
    EXPECT_EQ(errorCode(), errIndexRange);
    EXPECT_TRUE(outside.isEmpty());
    outside = "written"; // goes nowhere
    clearError();
    // This call answers the same scratch string that was written to above; it reads empty because
    // at() clears it first.
    EXPECT_TRUE(list.at(-1).isEmpty());
    EXPECT_EQ(errorCode(), errIndexRange);
    clearError();
    const vstringArray &readOnly = list;
    EXPECT_TRUE(readOnly.at(1).isEmpty());
    EXPECT_EQ(errorCode(), errIndexRange);
    clearError();
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(str(readOnly.item(0)), "A");
    EXPECT_FALSE(errorPending());
}

TEST_F(VstringArrayTest, ResizeRemoveAndDeleteAll)
{
    vstringArray list(3);
    EXPECT_EQ(list.count(), 3);
    for (int index = 0; index < 3; ++index)
        ASSERT_TRUE(list.set(vstring(std::to_string(index).c_str()), index));
    // Taken before the growth, to compare the entry's address afterwards.
    vstring &last = list.at(2);
    EXPECT_EQ(list.resize(40), 40); // growing keeps entries where they are
    EXPECT_EQ(&list.at(2), &last);
    EXPECT_TRUE(list.at(39).isEmpty());
    EXPECT_EQ(list.resize(3), 3);
    // The entries "1" and "2" move down to indexes 0 and 1.
    list.removeAt(0);
    list.removeAt(7);  // ignored
    list.removeAt(-1); // ignored
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(str(list.at(0)), "1");
    EXPECT_EQ(str(list.at(1)), "2");
    EXPECT_EQ(list.resize(-4), 0);
    list.append(vstring("X"));
    list.deleteAll();
    EXPECT_EQ(list.count(), 0);
}

TEST_F(VstringArrayTest, APendingErrorStopsAppendsAndConstruction)
{
    setErrorCode(errSyntax);
    vstringArray list(4);
    EXPECT_EQ(list.count(), 0);
    list.append(vstring("A"));
    EXPECT_EQ(list.count(), 0);
    clearError();
    // The append refused above is not made up for later: only this one counts.
    list.append(vstring("A"));
    EXPECT_EQ(list.count(), 1);
}

TEST_F(VstringArrayTest, Utf8EntriesAreKeptAndFoundUnchanged)
{
    // The literal is split because a hex escape takes every hex digit that follows, and 'e' is
    // one. The search for ':' cannot hit the inside of a character, since the bytes of a
    // multi-byte UTF-8 character are all 0x80 or above.
    const char *const label = "Gr\xC3\xB6\xC3\x9F"
                              "e:(\xE2\x82\xAC)";
    vstringArray list;
    list.append(vstring(label));
    EXPECT_EQ(str(list.at(0)), label);
    EXPECT_EQ(list.findKey(vstring("Gr\xC3\xB6\xC3\x9F"
                                   "e")),
              0);
}

} // namespace
} // namespace zolvin
