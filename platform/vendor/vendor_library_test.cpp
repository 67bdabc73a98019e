// vendor_library_test.cpp: a vendor library is loaded from an absolute path to a regular file
// only, and its functions are found by name.
#include "platform/vendor/vendor_library.h"

#include "platform/testing/scratch_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace zolvin::platform {
namespace {

using Fault = VendorLibrary::LoadFault;

TEST(VendorLibrary, OnlyAnAbsolutePathToARegularFileIsLoaded)
{
    ScratchFolder folder;
    // This file is present and regular, so its case gets past the path checks and fails at the
    // load itself, being text rather than a library.
    std::ofstream(folder.path() + "/text.so") << "no library\n";
    struct Case {
        std::string path;
        Fault fault;
    } cases[] = {
        {"", Fault::unset},
        {"libhaver_standin.so", Fault::notAbsolute},
        {"./libhaver_standin.so", Fault::notAbsolute},
        {folder.path() + "/none.so", Fault::missing},
        {folder.path(), Fault::folder},
        {"/dev/null", Fault::notRegular},
        {folder.path() + "/text.so", Fault::unloadable},
    };
    for (const Case &c : cases) {
        // Both outputs start fresh for each case, so a fault or reason left by the previous path
        // cannot satisfy the checks.
        Fault fault = Fault::none;
        std::string reason;
        EXPECT_EQ(VendorLibrary::load(c.path, fault, reason), nullptr) << c.path;
        EXPECT_EQ(fault, c.fault) << c.path;
        // Compares two truths: the reason must be filled for unloadable and empty for the six
        // other faults.
        EXPECT_EQ(reason.empty(), c.fault != Fault::unloadable) << c.path << ": " << reason;
    }
}

TEST(VendorLibrary, FunctionsAreFoundByName)
{
    Fault fault = Fault::none;
    std::string reason;
    const auto whole = VendorLibrary::load(ZOLVIN_HAVER_STANDIN, fault, reason);
    // ASSERT ends the test here on a null result, so the calls through the pointer below are not
    // reached without a library.
    ASSERT_NE(whole, nullptr) << reason;
    EXPECT_EQ(fault, Fault::none);
    EXPECT_EQ(whole->path(), ZOLVIN_HAVER_STANDIN);
    EXPECT_NE(whole->function("DLXGetNextVar"), nullptr);
    EXPECT_EQ(whole->function("DLXGetNothing"), nullptr);
    // This library has DLXGetInfo but not DLXGetNextVar: a lacking function shows up as a null
    // lookup and does not stop the load.
    const auto partial = VendorLibrary::load(ZOLVIN_HAVER_STANDIN_PARTIAL, fault, reason);
    ASSERT_NE(partial, nullptr) << reason;
    EXPECT_NE(partial->function("DLXGetInfo"), nullptr);
    EXPECT_EQ(partial->function("DLXGetNextVar"), nullptr);
}

} // namespace
} // namespace zolvin::platform
