// filter_test_support_internal.h: the fixtures of the filter tests: a batch session with the
// filters installed, the committed data columns, and the lines of a table's text.
#pragma once

#include "command/command_interpreter.h"
#include "command/object_declarations.h"
#include "command/name_lookup.h"
#include "command/testing/installed_services.h"
#include "core/app/program_state.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "output/table.h"
#include "platform/ui/test_driver.h"
#include "series/series.h"
#include "series/series_views.h"
#include "stats/filters/filter_procedures.h"
#include "workfile/store/workfile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin::filter_testing {

// The values of a column of a committed CSV file (header line first).
inline std::vector<double> csvColumn(const std::string &file, int column)
{
    std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) + "/stats/filters/testdata/" + file);
    std::vector<double> values;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::stringstream fields(line);
        std::string field;
        for (int i = 0; i <= column && std::getline(fields, field, ','); ++i) {
        }
        values.push_back(std::stod(field));
    }
    return values;
}

// The lines of a table's text form.
inline std::vector<std::string> tableLines(Table &table)
{
    std::vector<std::string> lines;
    std::istringstream in(table.toDisplayText().toStdString());
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The pending error's code, cleared.
inline int takeError()
{
    const int code = errorCode();
    clearError();
    return code;
}

// A batch session over real workfiles with the filters installed.
class FilterSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        command_testing::installCommandSession();
        installObjectCommands();
        installWorkfileNameLookup(&names);
        installFilterProcedures();
        savedAutoLabel = zolvinIni().autoLabel;
    }
    void TearDown() override
    {
        programState().commandInProgress = false;
        dialogState().dialogsAvailable = false;
        zolvinIni().autoLabel = savedAutoLabel;
        clearViewBuilders();
        installWorkfileNameLookup(nullptr);
        clearError();
        command_testing::uninstallCommandSession();
        clearError();
    }
    // Runs a command; the code of the error it showed, 0 without one.
    static int run(const std::string &text)
    {
        if (executeCommandText(vstring(text.c_str())))
            return 0;
        return lastShownCommandErrorCode();
    }
    static series *seriesNamed(const char *name)
    {
        return dynamic_cast<series *>(currentWorkfile()->findObject(vstring(name), 0, false));
    }
    // A series of the values from the first observation on (NA after them).
    static series *makeSeries(const char *name, const std::vector<double> &values)
    {
        EXPECT_EQ(run(std::string("series ") + name + " = na"), 0);
        series *made = seriesNamed(name);
        const std::size_t n =
            std::min(values.size(), static_cast<std::size_t>(currentWorkfile()->obsCount()));
        std::copy_n(values.begin(), n, made->storage());
        return made;
    }
    static double valueAt(const char *name, int obs) { return seriesNamed(name)->storage()[obs]; }

    command_testing::CurrentWorkfileNames names;
    bool savedAutoLabel = false;
};

} // namespace zolvin::filter_testing
