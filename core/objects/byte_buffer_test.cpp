// byte_buffer_test.cpp: tests of ByteBuffer, its checksum and scramble, and strings made from it.
#include "core/objects/byte_buffer.h"

#include "core/text/error_state.h"

#include <gtest/gtest.h>

#include <vector>

namespace zolvin {
namespace {

// Clears the error state around each test.
class ByteBufferTest : public ::testing::Test {
protected:
    void SetUp() override { clearError(); }
    void TearDown() override { clearError(); }
};

std::vector<unsigned char> contents(const ByteBuffer &buffer)
{
    return {buffer.bytes(), buffer.bytes() + buffer.length()};
}

TEST_F(ByteBufferTest, EmptyBufferReadsAsZeroByte)
{
    ByteBuffer buffer;
    EXPECT_EQ(buffer.length(), 0);
    EXPECT_EQ(buffer.data(), nullptr);
    ASSERT_NE(buffer.bytes(), nullptr);
    EXPECT_EQ(buffer.bytes()[0], 0);
    EXPECT_STREQ(vstring(buffer).text(), "");
}

TEST_F(ByteBufferTest, ResizeAssignCopyAndClear)
{
    ByteBuffer buffer;
    ASSERT_NE(buffer.resize(4), nullptr);
    EXPECT_EQ(buffer.length(), 4);
    EXPECT_EQ(buffer.byteSize(), 5); // the bytes and one zero byte
    EXPECT_EQ(contents(buffer), std::vector<unsigned char>(4, 0));

    const unsigned char raw[] = {0x41, 0x00, 0xFF, 0x42};
    ASSERT_TRUE(buffer.assign(raw, 4));
    EXPECT_EQ(contents(buffer), std::vector<unsigned char>(raw, raw + 4));
    EXPECT_EQ(buffer.bytes()[4], 0);

    const ByteBuffer copy(buffer);
    EXPECT_EQ(contents(copy), contents(buffer));
    EXPECT_NE(copy.data(), buffer.data());

    // A fresh size drops the old contents: every byte is zero again.
    ASSERT_NE(buffer.resize(2), nullptr);
    EXPECT_EQ(contents(buffer), std::vector<unsigned char>(2, 0));

    ASSERT_TRUE(buffer.assign(nullptr, 3));
    EXPECT_EQ(buffer.length(), 0);
    EXPECT_EQ(buffer.data(), nullptr);

    ASSERT_TRUE(buffer.assign(raw, 4));
    buffer.clear();
    EXPECT_EQ(buffer.length(), 0);
    EXPECT_EQ(buffer.data(), nullptr);

    const ByteBuffer emptyCopy(buffer);
    EXPECT_EQ(emptyCopy.length(), 0);
}

TEST_F(ByteBufferTest, StringsToAndFromBuffers)
{
    const ByteBuffer fromText(vstring("PRINT X"));
    EXPECT_EQ(fromText.length(), 7);
    EXPECT_EQ(vstring(fromText), vstring("PRINT X"));

    vstring target("old");
    target.assignByteBuffer(fromText);
    EXPECT_EQ(target, vstring("PRINT X"));
    target.assignByteBuffer(ByteBuffer());
    EXPECT_TRUE(target.isEmpty());

    // A string never holds a zero byte: the text stops before the first one.
    ByteBuffer withZero;
    const char raw[] = {'A', 'B', '\0', 'C'};
    ASSERT_TRUE(withZero.assign(raw, 4));
    EXPECT_EQ(vstring(withZero), vstring("AB"));
}

// The checksum of "123456789" pairs CRC-16/XMODEM (0x31C3, low half) with
// CRC-16/KERMIT (0x2189, high half): poly 0x1021, init 0, straight and
// reflected; catalogue check values (reveng "Catalogue of parametrised CRC
// algorithms"). No bytes give the start value 0 in both halves.
TEST_F(ByteBufferTest, ChecksumHalves)
{
    const ByteBuffer check(vstring("123456789"));
    EXPECT_EQ(check.checksum(), 0x218931C3u);
    EXPECT_EQ(ByteBuffer().checksum(), 0u);

    // One changed byte changes both halves.
    ByteBuffer changed(vstring("123456780"));
    EXPECT_NE(changed.checksum() & 0xFFFFu, 0x31C3u);
    EXPECT_NE(changed.checksum() >> 16, 0x2189u);
}

TEST_F(ByteBufferTest, VerifyChecksumSetsError1000OnMismatch)
{
    const ByteBuffer check(vstring("123456789"));
    EXPECT_TRUE(check.verifyChecksum(0x218931C3u));
    EXPECT_FALSE(errorPending());
    EXPECT_FALSE(check.verifyChecksum(0x218931C2u));
    EXPECT_EQ(errorCode(), 1000);
    EXPECT_STREQ(stringTableText(2000 + errInvalidChecksum), "Invalid checksum in encrypted file");
}

// Five bytes 01 02 03 04 05 with key 0x8001, by hand: word 0x0201 ^ 0x8001 =
// 0x8200 (bytes 00 82); the key turns left to 0x0003 (the top bit becomes the
// lowest); word 0x0403 ^ 0x0003 = 0x0400 (bytes 00 04); the fifth byte stays.
TEST_F(ByteBufferTest, ScrambleHandComputedFiveBytes)
{
    const unsigned char plain[] = {0x01, 0x02, 0x03, 0x04, 0x05};
    ByteBuffer buffer;
    ASSERT_TRUE(buffer.assign(plain, 5));
    buffer.scramble(0x8001);
    EXPECT_EQ(contents(buffer), (std::vector<unsigned char>{0x00, 0x82, 0x00, 0x04, 0x05}));
    EXPECT_EQ(buffer.bytes()[5], 0); // the trailing zero is not touched
    buffer.scramble(0x8001);
    EXPECT_EQ(contents(buffer), std::vector<unsigned char>(plain, plain + 5));
}

// Over zero bytes each word shows its key: word i is the starting key turned
// left by i bits, and the seventeenth word (i = 16) meets the starting key again.
TEST_F(ByteBufferTest, ScrambleKeyTurnsOneBitPerWord)
{
    const std::uint16_t key = 0xA5C3;
    ByteBuffer buffer;
    ASSERT_NE(buffer.resize(2 * 17), nullptr);
    buffer.scramble(key);
    std::uint16_t expected = key;
    for (int word = 0; word < 17; ++word) {
        const int got = buffer.bytes()[2 * word] | (buffer.bytes()[2 * word + 1] << 8);
        EXPECT_EQ(got, expected) << "word " << word;
        expected = static_cast<std::uint16_t>((expected << 1) | (expected >> 15));
    }
    EXPECT_EQ(buffer.bytes()[32] | (buffer.bytes()[33] << 8), key);
}

TEST_F(ByteBufferTest, ScrambleRoundTrips)
{
    std::vector<unsigned char> plain(257);
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<unsigned char>(i * 37 + 11);
    for (const std::uint16_t key : {0x0000, 0x0001, 0x8000, 0xFFFF, 0x1D2B}) {
        for (const int n : {0, 1, 2, 3, 34, 257}) {
            ByteBuffer buffer;
            ASSERT_TRUE(buffer.assign(plain.data(), n));
            buffer.scramble(key);
            if (key != 0 && n >= 2) {
                EXPECT_NE(contents(buffer),
                          std::vector<unsigned char>(plain.begin(), plain.begin() + n));
            }
            buffer.scramble(key);
            EXPECT_EQ(contents(buffer),
                      std::vector<unsigned char>(plain.begin(), plain.begin() + n))
                << "key " << key << " length " << n;
        }
    }
}

TEST_F(ByteBufferTest, ScrambleDoesNothingWhileAnErrorIsPending)
{
    ByteBuffer buffer(vstring("ABCD"));
    setErrorCode(errSyntax);
    buffer.scramble(0x1234);
    EXPECT_EQ(vstring(buffer), vstring("ABCD"));
    EXPECT_EQ(errorCode(), errSyntax);
}

} // namespace
} // namespace zolvin
