// Tests of the SHA-256 digest against the example messages of FIPS 180-4's companion
// document (NIST, "SHA-256 examples") and a message whose padding needs a second block.
#include "core/text/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace zolvin {
namespace {

std::string digestOf(const std::string &message)
{
    return sha256Hex(
        std::span(reinterpret_cast<const unsigned char *>(message.data()), message.size()));
}

TEST(Sha256, PublishedExamples)
{
    EXPECT_EQ(digestOf(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(digestOf("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 448 bits: the padding fills a second block.
    EXPECT_EQ(digestOf("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // One million 'a': many whole blocks.
    EXPECT_EQ(digestOf(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, LengthsAroundTheBlockEdge)
{
    // 55, 56, 63 and 64 bytes: one or two padding blocks (digests from sha256sum).
    const struct {
        std::size_t length;
        const char *digest;
    } cases[] = {
        {55, "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
        {56, "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
        {63, "75220b47218278e656f2013bb8f0c455a25eaf01e86c64924e9d48d89776d6f2"},
        {64, "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(digestOf(std::string(c.length, 'x')), c.digest) << c.length;
}

} // namespace
} // namespace zolvin
