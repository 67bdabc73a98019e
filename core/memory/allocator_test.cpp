// allocator_test.cpp: the check of a computation's memory against the machine's before anything of
// it is allocated.
#include "core/memory/allocator.h"

#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/vstring.h"
#include "platform/memory/virtual_memory.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace zolvin {
namespace {

// Walks both answers of the check: a figure that fits leaves the error state untouched, while a
// refused one sets the caller's code and a detail worded by the kind of figure.
TEST(MachineMemory, FiguresWithinTheMachineFitAndOthersAreRefusedWithTheCallersCode)
{
    clearError();
    const auto machine = static_cast<double>(platform::physicalMemoryBytes());
    EXPECT_TRUE(fitsMachineMemory(0, errTooManyCoefficients, vstring("nothing")));
    // The limit is inclusive: exactly the machine's memory still fits.
    EXPECT_TRUE(fitsMachineMemory(machine, errTooManyCoefficients, vstring("all")));
    EXPECT_EQ(errorCode(), 0);
    // The rows reach each wording of the amount: on a 16384 MB machine the first needs 32769 MB, a
    // whole number; 1e300 bytes exceeds 1e15 MB and is formatted as a double; the other three have
    // no usable size.
    const struct {
        double bytes;
        const char *needs; // a fragment of the detail
    } cases[] = {
        {machine * 2 + (1 << 20), " MB, more than the machine's "},
        {1e300, " MB, more than the machine's "},
        {std::numeric_limits<double>::infinity(), "needs an unbounded amount"},
        {naValue, "needs an unbounded amount"},
        {-1, "needs an unbounded amount"},
    };
    for (const auto &c : cases) {
        EXPECT_FALSE(fitsMachineMemory(c.bytes, errTooManyCoefficients, vstring("for a test")))
            << c.bytes;
        EXPECT_EQ(errorCode(), errTooManyCoefficients) << c.bytes;
        const std::string message = errorMessageText().text();
        EXPECT_NE(message.find("Too many coefficients for a test (needs "), std::string::npos)
            << message;
        EXPECT_NE(message.find(c.needs), std::string::npos) << message;
        // Without this, a later row could pass on the code and message this one left pending.
        clearError();
    }
}

} // namespace
} // namespace zolvin
