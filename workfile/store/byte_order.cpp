// byte_order.cpp: byte reversal of values read from and written to big-endian files.
#include "workfile/store/byte_order.h"

#include "workfile/store/io_specification.h"

#include <algorithm>
#include <bit>

namespace zolvin {

// Moves values between a big-endian file's byte order and the host's, in place, and sends integers
// to a stream most significant byte first. swapMacTimes goes through swapIfBigEndian, which
// compares the file's order with the host's before handing the data to swapBytes. The two writers
// take bytes out by shifting, so they need no look at the host's order.
bool isHostBigEndian()
{
    return std::endian::native == std::endian::big;
}

void swapBytes(int size, void *values, std::size_t count)
{
    // Items of one byte have no order to reverse.
    if (size <= 1 || !values)
        return;
    auto *bytes = static_cast<unsigned char *>(values);
    for (std::size_t item = 0; item < count; ++item)
        std::reverse(bytes + item * static_cast<std::size_t>(size),
                     bytes + (item + 1) * static_cast<std::size_t>(size));
}

void swapIfBigEndian(int size, bool fileBigEndian, void *values, std::size_t count)
{
    if (fileBigEndian != isHostBigEndian())
        swapBytes(size, values, count);
}

void swapMacTimes(bool fileBigEndian, std::uint32_t *values, std::size_t count)
{
    if (!fileBigEndian)
        return;
    swapIfBigEndian(4, true, values, count);
    // Needs numbers in host order, so it follows the reversal; on a big-endian host nothing was
    // reversed, yet the offset still comes off.
    for (std::size_t item = 0; item < count; ++item)
        values[item] -= macTimeOffset;
}

void writeBigEndian16(IOSpecification &stream, std::uint16_t value)
{
    const unsigned char bytes[2] = {static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value)};
    stream.write(bytes, 2);
}

void writeBigEndian32(IOSpecification &stream, std::uint32_t value)
{
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
        static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
    stream.write(bytes, 4);
}

} // namespace zolvin
