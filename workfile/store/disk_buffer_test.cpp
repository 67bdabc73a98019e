// disk_buffer_test.cpp: the record buffer: fields in order, capacity checks, members, texts and
// byte order.
#include "workfile/store/disk_buffer.h"

#include "core/dates/sample.h"
#include "core/objects/string_object.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "workfile/store/byte_order.h"
#include "workfile/store/memory_spec.h"
#include "workfile/store/work_io_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>

namespace zolvin {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A workfile-layout stream being written, and the bytes it ends with.
class Writer {
public:
    // The raw pointer is taken before the move, because the local unique_ptr is empty once the
    // file has been given the stream.
    Writer()
    {
        auto stream = std::make_unique<MemorySpec>();
        memory_ = stream.get();
        file = workIOFile::createOnStream(std::move(stream), 1, nullptr, false);
    }
    // The bytes are fetched only after the file has been finished, so they form a complete file
    // that `reader` can open.
    Bytes finish()
    {
        EXPECT_TRUE(file->finish()) << errorMessageText().text();
        return memory_->bytes();
    }

    // Buffers made on this file keep a pointer to it, so each test declares its Writer before the
    // buffer that uses it.
    std::unique_ptr<workIOFile> file;

private:
    // Not owned: it points into the stream handed to the file, and is good only while that stream
    // lives.
    MemorySpec *memory_ = nullptr;
};

std::unique_ptr<workIOFile> reader(const Bytes &bytes)
{
    return workIOFile::openOnStream(std::make_unique<MemorySpec>(bytes));
}

class DiskBufferTest : public ::testing::Test {
protected:
    // A pending error turns every buffer operation into a no-op, so one left by an earlier test
    // would make this one fail for the wrong reason.
    void SetUp() override { clearError(); }
    void TearDown() override { clearError(); }
};

TEST_F(DiskBufferTest, FieldsComeBackInTheOrderPut)
{
    Writer writer;
    const double trailing[2] = {1.5, -2.25};
    // The sum lists the field sizes in the order they are put: byte, int16, int32, float, double,
    // int32 and three characters, 26 bytes in all.
    diskBuffer out(*writer.file, 77, 1 + 2 + 4 + 4 + 8 + 4 + 3);
    out.putByte(0xFE);
    out.putInt16(-2);
    out.putInt32(-123456);
    out.putFloat32(0.5f);
    out.putDouble(std::numeric_limits<double>::quiet_NaN());
    out.putInt32(static_cast<std::int32_t>(1234567890));
    out.putBytes("abc", 3);
    EXPECT_EQ(out.remaining(), 0);
    ObjEntry entry;
    // The two doubles go in as the trailing part, so they use none of the 26 bytes of capacity.
    ASSERT_TRUE(out.writeRecord(entry, trailing, sizeof trailing));
    EXPECT_EQ(entry.recordType, 77);
    EXPECT_EQ(entry.totalLength, 26 + 16);
    EXPECT_EQ(entry.trailingLength, 16);
    // After the header and a directory of one entry (100 bytes).
    EXPECT_EQ(entry.filePosition, 144u + 100u);
    const Bytes bytes = writer.finish();

    std::unique_ptr<workIOFile> file = reader(bytes);
    ASSERT_TRUE(file);
    diskBuffer in;
    ASSERT_TRUE(in.load(entry, *file));
    EXPECT_EQ(in.capacity(), 26);
    EXPECT_EQ(in.getByte(), 0xFE);
    EXPECT_EQ(in.getInt16(), -2);
    EXPECT_EQ(in.getInt32(), -123456);
    EXPECT_EQ(in.getFloat32(), 0.5f);
    // A NaN is unequal even to itself, so EXPECT_EQ could not check this field.
    EXPECT_TRUE(std::isnan(in.getDouble()));
    // Put as a plain int32. In a little-endian file no clock offset is taken off, so the same
    // number comes back.
    EXPECT_EQ(in.getTime(), 1234567890);
    char text[3];
    in.getBytes(text, 3);
    EXPECT_EQ(std::string(text, 3), "abc");
    double back[2];
    // `load` fetched only the main part, so the trailing doubles are read straight from the file,
    // 26 bytes past the start of the record.
    ASSERT_TRUE(file->readAt(entry.filePosition + 26, 16, back));
    EXPECT_EQ(back[1], -2.25);
    EXPECT_FALSE(errorPending());
}

TEST_F(DiskBufferTest, PuttingOrGettingPastTheCapacityIsAnError)
{
    Writer writer;
    // Six bytes hold one int32 and one int16. The second int32 would need bytes 4 to 7 and is
    // refused whole.
    diskBuffer out(*writer.file, 77, 6);
    out.putInt32(1);
    out.putInt32(2); // 8 > 6
    EXPECT_EQ(errorCode(), errRecordOverflow);
    EXPECT_EQ(out.cursor(), 4); // nothing of the refused field was put
    // With the error still pending, `putObject` would do nothing at all and the check below would
    // prove nothing about capacity.
    clearError();
    // A member that cannot be put is not written either.
    StringObject member("never written");
    // Members go to the file as they are put, so an unchanged stream end shows that the room for
    // the entry was checked before the member was written.
    const std::int64_t before = writer.file->stream().seekEnd();
    out.putObject(&member, false);
    EXPECT_EQ(errorCode(), errRecordOverflow);
    clearError();
    EXPECT_EQ(writer.file->stream().seekEnd(), before);
    // The refused puts left the cursor at 4, so this field still fits in the last two bytes.
    out.putInt16(3);
    ObjEntry entry;
    ASSERT_TRUE(out.writeRecord(entry, nullptr, 0));
    const Bytes bytes = writer.finish();

    std::unique_ptr<workIOFile> file = reader(bytes);
    diskBuffer in;
    ASSERT_TRUE(in.load(entry, *file));
    EXPECT_EQ(in.getInt32(), 1);
    EXPECT_EQ(in.getInt16(), 3);
    EXPECT_EQ(in.getByte(), 0);
    EXPECT_EQ(errorCode(), errRecordUnderflow);
    EXPECT_EQ(in.getInt32(), 0); // nothing while the error is pending
}

TEST_F(DiskBufferTest, MembersAndTextsAreWrittenBeforeTheirParent)
{
    Writer writer;
    StringObject member("a member");
    diskBuffer out(*writer.file, 77, 4 * objEntryBytes);
    const ObjEntry memberEntry = out.putObject(&member, false);
    const ObjEntry empty = out.putString("");
    const ObjEntry commandEntry = out.putCommand(command("LS Y C X"));
    out.putObject(nullptr, false);
    ObjEntry parent;
    ASSERT_TRUE(out.writeRecord(parent, nullptr, 0));
    EXPECT_EQ(memberEntry.recordType, recordString);
    EXPECT_EQ(memberEntry.totalLength, 9);                  // "a member" and its NUL
    EXPECT_EQ(empty, (ObjEntry{recordString, 0, 0, 0, 0})); // the empty string has no record
    EXPECT_EQ(commandEntry.recordType, recordCommand);
    // The order matters for reading: a member that does not lie before its parent is refused.
    EXPECT_GT(parent.filePosition, commandEntry.filePosition);
    const Bytes bytes = writer.finish();

    std::unique_ptr<workIOFile> file = reader(bytes);
    diskBuffer in;
    ASSERT_TRUE(in.load(parent, *file));
    // The test takes ownership of the object that `getObject` builds.
    const std::unique_ptr<object> back(in.getObject());
    ASSERT_TRUE(dynamic_cast<StringObject *>(back.get()));
    EXPECT_EQ(static_cast<StringObject &>(*back).text(), "a member");
    EXPECT_EQ(in.getString(), "");
    const command text = in.getCommand();
    EXPECT_EQ(text, "LS Y C X");
    EXPECT_EQ(text.position(), 0);
    EXPECT_EQ(in.getObject(), nullptr); // a zero entry
    EXPECT_FALSE(errorPending());
}

TEST_F(DiskBufferTest, CommandAndSampleRecordsRoundTripByteForByte)
{
    // Write a command text and a sample, read them back, write them again:
    // the second file equals the first.
    vstring base = "1990:1";
    // Thirty months from 1990:1 end at 1992:6, so the second range below runs up to the last
    // observation and the gap lies between 1990:9 and 1991:2.
    sample original(freqMonthly, base, 30);
    ASSERT_TRUE(original.parse("1990:3 1990:9  1991:2 1992:6", 0));
    const command text("smpl 1990:1 @last");
    // Each call starts a fresh file and puts the same two members in the same order, so equal
    // contents must give equal bytes. The parent's entry is returned too, since `load` needs it.
    auto writeBoth = [](const command &t, sample &s) {
        Writer writer;
        diskBuffer out(*writer.file, 77, 2 * objEntryBytes);
        out.putCommand(t);
        out.putObject(&s, false);
        ObjEntry entry;
        EXPECT_TRUE(out.writeRecord(entry, nullptr, 0));
        return std::make_pair(writer.finish(), entry);
    };
    const auto [first, entry] = writeBoth(text, original);
    // ASSERT macros need a function returning void, so the lambda can only use EXPECT; this stops
    // the test before a bad file is read.
    ASSERT_FALSE(errorPending()) << errorMessageText().text();

    std::unique_ptr<workIOFile> file = reader(first);
    diskBuffer in;
    ASSERT_TRUE(in.load(entry, *file));
    const command textBack = in.getCommand();
    const std::unique_ptr<object> loaded(in.getObject());
    auto *sampleBack = dynamic_cast<sample *>(loaded.get());
    ASSERT_NE(sampleBack, nullptr) << errorMessageText().text();
    EXPECT_EQ(textBack, text);
    EXPECT_EQ(sampleBack->text(), original.text());
    EXPECT_TRUE(sampleBack->compare(original));
    EXPECT_EQ(sampleBack->gaps(), original.gaps());
    EXPECT_EQ(sampleBack->included(), original.included());
    // Comparing whole files also catches stored fields that the accessors above do not show.
    EXPECT_EQ(writeBoth(textBack, *sampleBack).first, first);
}

TEST_F(DiskBufferTest, MemberAfterItsParentIsRefused)
{
    Writer writer;
    diskBuffer out(*writer.file, 77, objEntryBytes);
    // An entry that claims a member lying after the parent record.
    out.putObjEntry(ObjEntry{recordString, 4, 4, 10000, 0});
    ObjEntry parent;
    ASSERT_TRUE(out.writeRecord(parent, nullptr, 0));
    const Bytes bytes = writer.finish();
    std::unique_ptr<workIOFile> file = reader(bytes);
    diskBuffer in;
    ASSERT_TRUE(in.load(parent, *file));
    // An empty text is also the answer for a record of length 0, so only the error code below
    // proves the refusal.
    EXPECT_EQ(in.getString(), "");
    EXPECT_EQ(errorCode(), errReadingFile);
}

TEST_F(DiskBufferTest, BigEndianFilesReverseEveryValueGot)
{
    Writer writer;
    diskBuffer out(*writer.file, 77, 2 + 4 + 8 + 4);
    // 300 is 0x012C; reversed it is 0x2C01, which the little-endian put stores as 01 2C, the
    // big-endian order.
    out.putInt16(static_cast<std::int16_t>(reversed16(300)));
    out.putInt32(static_cast<std::int32_t>(reversed32(70000)));
    // The bit pattern is reversed, not the number, hence the casts to an integer and back.
    out.putDouble(std::bit_cast<double>(reversed64(std::bit_cast<std::uint64_t>(2.5))));
    // A Mac time: 1000 seconds after this system's origin.
    out.putInt32(static_cast<std::int32_t>(reversed32(macTimeOffset + 1000)));
    ObjEntry entry;
    ASSERT_TRUE(out.writeRecord(entry, nullptr, 0));
    Bytes bytes = writer.finish();
    bytes[32] = 1; // the byte-order byte: from here on a big-endian file
    // The header fields that a big-endian file reverses.
    std::reverse(bytes.begin() + 34, bytes.begin() + 36);
    std::reverse(bytes.begin() + 36, bytes.begin() + 38);
    std::reverse(bytes.begin() + 80, bytes.begin() + 84);   // the directory's position
    // The low and high words are reversed separately, each in its place, so the low word still
    // comes first.
    std::reverse(bytes.begin() + 144, bytes.begin() + 148); // low
    std::reverse(bytes.begin() + 148, bytes.begin() + 152); // high

    std::unique_ptr<workIOFile> file = reader(bytes);
    ASSERT_TRUE(file) << errorMessageText().text();
    EXPECT_TRUE(file->isBigEndian());
    diskBuffer in;
    // The entry is the one kept in memory from writing, so it needs no reversal.
    ASSERT_TRUE(in.load(entry, *file));
    EXPECT_EQ(in.getInt16(), 300);
    EXPECT_EQ(in.getInt32(), 70000);
    EXPECT_EQ(in.getDouble(), 2.5);
    // The stored value is the offset plus 1000; `getTime` reverses the bytes and takes the offset
    // off.
    EXPECT_EQ(in.getTime(), 1000);
}

TEST_F(DiskBufferTest, PeekReadsAheadWithoutMoving)
{
    Writer writer;
    diskBuffer out(*writer.file, 77, 8);
    out.putInt32(11);
    out.putInt32(22);
    ObjEntry entry;
    ASSERT_TRUE(out.writeRecord(entry, nullptr, 0));
    std::unique_ptr<workIOFile> file = reader(writer.finish());
    diskBuffer in;
    ASSERT_TRUE(in.load(entry, *file));
    std::uint8_t second[4];
    ASSERT_TRUE(in.peekBytes(second, 4, 4));
    // `peekBytes` hands over raw bytes, so the test decodes them itself.
    EXPECT_EQ(loadLE32(second), 22u);
    EXPECT_EQ(in.cursor(), 0);
    // Offset 5 plus 4 bytes ends at 9, past the capacity of 8.
    EXPECT_FALSE(in.peekBytes(second, 4, 5));
    EXPECT_EQ(errorCode(), errRecordUnderflow);
}

} // namespace
} // namespace zolvin
