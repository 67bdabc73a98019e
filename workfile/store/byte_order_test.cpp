// byte_order_test.cpp: byte reversal for big-endian files.
#include "workfile/store/byte_order.h"

#include "core/text/error_state.h"
#include "workfile/store/io_specification.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace zolvin {
namespace {

// A stream that keeps what is written to it.
class RecordingStream final : public IOSpecification {
public:
    // Appends, so several writes can be compared as one sequence of bytes.
    void write(const void *bytes, std::int64_t count) override
    {
        const auto *in = static_cast<const unsigned char *>(bytes);
        written.insert(written.end(), in, in + count);
    }
    std::vector<unsigned char> written;
};

TEST(ByteOrder, SwapBytesReversesEachItem)
{
    unsigned char bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    swapBytes(2, bytes, 4);
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 8),
              (std::vector<unsigned char>{2, 1, 4, 3, 6, 5, 8, 7}));
    // Continues from the result above: 2 1 4 3 reversed as one item gives 3 4 1 2.
    swapBytes(4, bytes, 2);
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 8),
              (std::vector<unsigned char>{3, 4, 1, 2, 7, 8, 5, 6}));
    // Now the whole buffer is one item, so 3 4 1 2 7 8 5 6 comes out back to front.
    swapBytes(8, bytes, 1);
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 8),
              (std::vector<unsigned char>{6, 5, 8, 7, 2, 1, 4, 3}));
}

TEST(ByteOrder, BigEndianValuesReadBackAsThisMachinesNumbers)
{
    // 1.0 as a big-endian IEEE double: 3F F0 00 00 00 00 00 00.
    unsigned char bytes[8] = {0x3F, 0xF0, 0, 0, 0, 0, 0, 0};
    swapIfBigEndian(8, true, bytes, 1);
    double value = 0;
    // Copying the bytes gives a double with that representation without reading the array through
    // a double pointer.
    std::memcpy(&value, bytes, 8);
    EXPECT_EQ(value, 1.0);
    std::int32_t little = 0x01020304;
    swapIfBigEndian(4, false, &little, 1); // a little-endian file: unchanged here
    // The expected value depends on the host: a big-endian machine has to reverse a little-endian
    // file's number.
    EXPECT_EQ(little, isHostBigEndian() ? 0x04030201 : 0x01020304);
}

TEST(ByteOrder, MacTimesAreReversedAndMovedToThisSystemsOrigin)
{
    // 2082826800 + 1000 = 2082827800 = 0x7C256E18, stored big-endian.
    unsigned char bytes[4] = {0x7C, 0x25, 0x6E, 0x18};
    std::uint32_t time = 0;
    // The copy keeps the file's order, so on a little-endian host time holds 0x186E257C until the
    // call reverses it.
    std::memcpy(&time, bytes, 4);
    swapMacTimes(true, &time, 1);
    EXPECT_EQ(time, 1000u);
    std::uint32_t unchanged = 77;
    // With the flag false neither the reversal nor the offset applies.
    swapMacTimes(false, &unchanged, 1);
    EXPECT_EQ(unchanged, 77u);
}

TEST(ByteOrder, WritesMostSignificantByteFirst)
{
    clearError();
    RecordingStream stream;
    writeBigEndian16(stream, 0x1234);
    // Goes to the same stream, so the expected bytes also show that the second value follows the
    // first.
    writeBigEndian32(stream, 0xA1B2C3D4u);
    EXPECT_EQ(stream.written, (std::vector<unsigned char>{0x12, 0x34, 0xA1, 0xB2, 0xC3, 0xD4}));
}

} // namespace
} // namespace zolvin
