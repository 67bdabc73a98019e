// session_test_support.h: tests of holding workfiles and extraction run over real
// workfiles, series, formulas and the workfile commands, with scripted dialogs; this sets up and
// takes down that session and writes small text files. It includes the layers above the
// workfile, so it sits here among the tests rather than beside the workfile code.
#pragma once

#include "command/command_interpreter.h"
#include "command/workfile_commands.h"
#include "core/app/program_state.h"
#include "core/dates/sample_services.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/expression_hook.h"
#include "core/objects/scalar_hook.h"
#include "core/objects/series_data_hook.h"
#include "core/text/error_state.h"
#include "core/text/string_tools.h"
#include "expr/expression_services.h"
#include "numeric/matrix/matrix_conversion.h"
#include "numeric/matrix/scalar.h"
#include "platform/ui/test_driver.h"
#include "series/series_services.h"
#include "workfile/store/series_hooks.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_list.h"
#include "workfile/store/workfile_services.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace zolvin::session_testing {

// An interactive command session: dialogs may ask (answered by the test
// driver's scripts), the workfile commands (CREATE) and their hooks for the
// workfile layer, formulas for groups and sample conditions.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearError();
        programState() = ProgramState{};
        programState().commandInProgress = true;
        dialogState() = DialogState{};
        installScalarServices();
        installWorkfileServices();
        installSeriesServices();
        installExpressionServices();
        installWorkfileCommands();
    }
    void TearDown() override
    {
        openWorkfiles().removeAll();
        setCurrentWorkfile(nullptr);
        workfileHooks() = WorkfileHooks{};
        installCurrentWorkfileHook(nullptr);
        installSeriesDataHook(nullptr);
        installScalarHook(nullptr);
        installSampleContext(nullptr);
        setUniqueNameMaker(nullptr);
        setSeriesServices(nullptr);
        installMatrixConversionServices(nullptr);
        installSeriesExpressionHook(nullptr);
        installExpressionHook(nullptr);
        setExpressionFactory(nullptr);
        programState() = ProgramState{};
        dialogState() = DialogState{};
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
        std::ofstream(path, std::ios::binary) << text;
    }

    platform::TestDriver driver;
};

} // namespace zolvin::session_testing
