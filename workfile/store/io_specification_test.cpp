// io_specification_test.cpp: the stream base class and the counting stream.
#include "workfile/store/io_specification.h"

#include "core/text/error_state.h"

#include <gtest/gtest.h>

namespace zolvin {
namespace {

TEST(DummySpec, CountsTheImageSizeWithoutStoringAnything)
{
    clearError();
    DummySpec counter;
    counter.write(nullptr, 144);
    counter.seekForWriting(0, 0);
    counter.write(nullptr, 144); // the header rewritten in place
    EXPECT_EQ(counter.position(), 144);
    // The largest offset reached is 144: the rewrite did not grow the image.
    EXPECT_EQ(counter.seekEnd(), 144);
    counter.write(nullptr, 10);
    EXPECT_EQ(counter.seekEnd(), 154);
    EXPECT_EQ(counter.size(), 154);
}

TEST(DummySpec, SeeksHonourTheirOrigin)
{
    clearError();
    DummySpec counter;
    counter.write(nullptr, 100);
    counter.seekForWriting(-20, 2); // from the end
    EXPECT_EQ(counter.position(), 80);
    counter.seekForReading(5, 1); // from here
    EXPECT_EQ(counter.position(), 85);
    counter.seekForWriting(300, 0); // past the end: the extent follows
    EXPECT_EQ(counter.extent(), 300);
    counter.seekForWriting(-1, 0);
    EXPECT_EQ(errorCode(), 48);
    EXPECT_EQ(counter.position(), 300);
    clearError();
}

TEST(DummySpec, OpensFailQuietlyAndReadsGiveNothing)
{
    clearError();
    DummySpec counter;
    EXPECT_FALSE(counter.openForReading(true));
    EXPECT_FALSE(counter.openNamedForUpdate(vstring("xxxx_Size_xxxx"), true, true, true));
    EXPECT_FALSE(errorPending());
    char byte = 'x';
    EXPECT_EQ(counter.read(&byte, 1), 0);
    EXPECT_EQ(counter.fileName(), ""); // the base class keeps no name
    EXPECT_EQ(counter.clone(), nullptr);
    EXPECT_EQ(counter.adjustEntryWord(0x1234), 0x1234);
}

TEST(DummySpec, DoesNothingWhileAnErrorIsPending)
{
    clearError();
    DummySpec counter;
    setErrorCode(errOutOfMemory);
    counter.write(nullptr, 10);
    EXPECT_EQ(counter.seekEnd(), 0);
    EXPECT_EQ(counter.extent(), 0);
    clearError();
}

} // namespace
} // namespace zolvin
