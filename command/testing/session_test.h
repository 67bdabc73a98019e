// session_test.h: tests of holding workfiles and extraction run over real workfiles, series,
// formulas and the workfile commands, with scripted dialogs; this sets up and takes down that
// session and writes small text files. The workfile layer's tests use it: they may link the
// layers above their own.
#pragma once

#include "command/testing/installed_services.h"
#include "platform/testing/test_files.h"
#include "platform/ui/test_driver.h"

#include <gtest/gtest.h>

#include <string>

namespace zolvin::session_testing {

// An interactive command session: dialogs may ask (answered by the test
// driver's scripts), the workfile commands (CREATE) and their hooks for the
// workfile layer, formulas for groups and sample conditions.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        command_testing::installCommandSession();
        dialogState().dialogsAvailable = true;
        programState().commandInProgress = true;
    }
    void TearDown() override
    {
        command_testing::uninstallCommandSession();
        workfileHooks() = WorkfileHooks{};
        clearError();
    }

    // A new open workfile, current, named, over the range.
    static workfile &openWorkfile(const char *name, int frequency, const char *start,
                                  const char *end)
    {
        auto *wf = new workfile;
        EXPECT_TRUE(wf->create(frequency, vstring(start), vstring(end))) << errorCode();
        (void)wf->rename(vstring(name), false, true);
        EXPECT_TRUE(openWorkfiles().addWorkfile(wf));
        return *wf;
    }
    // A series of the current workfile with value i + 1 at observation i.
    static series *countingSeries(const char *name)
    {
        series *s = seriesServices().makeNamedSeries(vstring(name), true, true);
        Vector *values = seriesServices().asVector(s);
        for (int obs = 0; obs < values->length(); ++obs)
            values->storage()[obs] = obs + 1;
        return s;
    }
    static void writeText(const std::string &path, const std::string &text)
    {
        file_testing::writeFileText(path, text);
    }

    platform::TestDriver driver;
};

} // namespace zolvin::session_testing
