// name_lookup_test.cpp: tests of the workfile lookup hook.
#include "command/name_lookup.h"

#include "command/testing/fake_workfile.h"
#include "core/text/error_state.h"

#include <gtest/gtest.h>

namespace zolvin {
namespace {

TEST(WorkfileNameLookup, NeedsAnOpenWorkfile)
{
    NamedObjectInfo info;
    // Holds only while no other test leaves a lookup installed.
    EXPECT_FALSE(findWorkfileObject(vstring("X"), info)); // nothing installed
    FakeWorkfile workfile;
    workfile.add("X", typeSeries);
    EXPECT_TRUE(findWorkfileObject(vstring("X"), info));
    EXPECT_EQ(info.typeCode, typeSeries);
    EXPECT_FALSE(findWorkfileObject(vstring("Y"), info));
    // X is still in the fake, so the next miss comes from the closed workfile alone.
    workfile.open = false;
    EXPECT_FALSE(findWorkfileObject(vstring("X"), info));
    // Covers all three misses above: none may leave an error pending.
    EXPECT_FALSE(errorPending());
}

} // namespace
} // namespace zolvin
