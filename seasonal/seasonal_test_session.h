// seasonal_test_session.h: the seasonal tests' session: a command session with the seasonal
// procedures installed, the R reference figures of testdata/, and helpers to make series and
// run SEAS and X11.
#pragma once

#include "seasonal/seasonal_adjustment.h"

#include "command/command_interpreter.h"
#include "command/command_line.h"
#include "command/name_lookup.h"
#include "command/object_declarations.h"
#include "command/testing/installed_services.h"
#include "core/app/program_state.h"
#include "core/objects/view_object.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "output/table.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/test_driver.h"
#include "seasonal/moving_average.h"
#include "series/series.h"
#include "series/series_views.h"
#include "workfile/store/workfile.h"

#include "output/text_object.h"
#include "platform/clock/clock.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin::seasonal_testing {

// Provides the session in which the seasonal tests run. SetUp installs the command services and
// the seasonal procedures and then saves the process-wide settings; tests act through run,
// makeSeries and seas; TearDown restores the settings and uninstalls the services. Expected
// figures are read from text files under the source tree, so that tree must be present at run
// time. A derived session adds a private folder tree and an environment variable for tests that
// start outside programs.
inline std::string testdata(const std::string &file)
{
    return std::string(ZOLVIN_SOURCE_DIR) + "/seasonal/testdata/" + file;
}

// The first line is dropped as a heading, and each later line must begin with a number, since
// std::stod throws otherwise. A file that cannot be opened gives an empty vector.
inline std::vector<double> csvColumn(const std::string &file)
{
    std::ifstream in(testdata(file));
    std::vector<double> values;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line))
        values.push_back(std::stod(line));
    return values;
}

// The file is parsed once, on the first call: each line is a key followed by its numbers, and a
// repeated key extends the same row. An unknown name fails the test and returns an empty vector.
inline const std::vector<double> &reference(const std::string &name)
{
    static const std::map<std::string, std::vector<double>> rows = [] {
        std::map<std::string, std::vector<double>> read;
        std::ifstream in(testdata("seasonal_reference.txt"));
        for (std::string line; std::getline(in, line);) {
            std::istringstream fields(line);
            std::string key;
            fields >> key;
            for (double v; fields >> v;)
                read[key].push_back(v);
        }
        return read;
    }();
    // Static because the function returns a reference, which must outlive the call.
    static const std::vector<double> none;
    const auto found = rows.find(name);
    EXPECT_NE(found, rows.end()) << name;
    return found == rows.end() ? none : found->second;
}

class SeasonalSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        command_testing::installCommandSession();
        installObjectCommands();
        installWorkfileNameLookup(&names);
        installSeasonalProcedures();
        savedAutoLabel = zolvinIni().autoLabel;
        savedState = programState();
        savedDialogs = dialogState();
    }
    // The name lookup holds the address of the member names, so it is detached here while the
    // fixture still exists. The second clearError drops any error raised while uninstalling, which
    // would otherwise carry into the next test.
    void TearDown() override
    {
        programState() = savedState;
        dialogState() = savedDialogs;
        zolvinIni().autoLabel = savedAutoLabel;
        clearViewBuilders();
        installWorkfileNameLookup(nullptr);
        clearError();
        command_testing::uninstallCommandSession();
        clearError();
    }
    static int run(const std::string &text)
    {
        if (executeCommandText(vstring(text.c_str())))
            return 0;
        return lastShownCommandErrorCode();
    }
    // Needs an open workfile. Gives null both for an unknown name and for an object of another
    // type.
    static series *seriesNamed(const char *name)
    {
        return dynamic_cast<series *>(currentWorkfile()->findObject(vstring(name), 0, false));
    }
    // The command creates the series, then the values go straight into storage from observation 0,
    // whatever the current sample is. Values beyond the series' length are ignored.
    static series *makeSeries(const char *name, const std::vector<double> &values)
    {
        EXPECT_EQ(run(std::string("series ") + name + " = na"), 0);
        series *made = seriesNamed(name);
        for (std::size_t i = 0; i < values.size() && i < static_cast<std::size_t>(made->length());
             ++i)
            made->storage()[i] = values[i];
        return made;
    }
    // SEAS on the series with the option items and arguments; the error code (cleared), 0
    // when none; the table kept in lastTable.
    int seas(const char *name, std::vector<std::string> items, const char *arguments)
    {
        std::vector<vstring> options;
        for (const std::string &item : items)
            options.emplace_back(item.c_str());
        // The fixture takes ownership of the result, and the previous table is freed. The named
        // series must exist, as it is dereferenced here.
        lastTable.reset(seasonalAdjustSeries(*seriesNamed(name), options, vstring(arguments)));
        const int code = errorCode();
        clearError();
        return code;
    }
    // The tiny constant keeps the bound above zero when the wanted value is 0. The length is
    // asserted first so that the loop never reads past the end of want.
    static void expectRelative(const std::vector<double> &got, const std::vector<double> &want,
                               double tolerance, const std::string &what)
    {
        ASSERT_EQ(got.size(), want.size()) << what;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], want[i], tolerance * std::fabs(want[i]) + 1e-300)
                << what << " " << i;
    }
    // Reads storage directly by zero-based observation, so from + count must not exceed the
    // series' length.
    static std::vector<double> values(const char *name, int from, int count)
    {
        series *s = seriesNamed(name);
        return std::vector<double>(s->storage() + from, s->storage() + from + count);
    }

    command_testing::CurrentWorkfileNames names;
    std::unique_ptr<viewObject> lastTable;
    bool savedAutoLabel = false;
    ProgramState savedState;
    DialogState savedDialogs;
};

namespace fs = std::filesystem;

inline std::string readFile(const fs::path &path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A stand-in program built with the tests, in tests/ of the build tree.
inline fs::path standInProgram(const char *name)
{
    // A test at B/x/prog resolves to B, and the result is B/tests/name.
    return fs::canonical("/proc/self/exe").parent_path().parent_path() / "tests" / name;
}

// A clock whose elapsed time leaps ten seconds at every reading: a run with a time limit
// reaches it at once.
class LeapingClock final : public platform::Clock {
public:
    std::int64_t wallSeconds() override { return 0; }
    bool localTime(std::int64_t, std::tm &) override { return false; }
    bool wallSecondsOfLocalTime(const std::tm &, std::int64_t &) override { return false; }
    // The first reading gives 10 seconds and the second 20, so even two neighbouring readings are
    // ten seconds apart.
    std::int64_t elapsedNanoseconds() override { return elapsed_ += 10'000'000'000; }
    void pause(int) override {}

private:
    std::int64_t elapsed_ = 0;
};

class OutsideRunSession : public SeasonalSession {
protected:
    void SetUp() override
    {
        SeasonalSession::SetUp();
        // The process id keeps test programs running at the same time out of each other's folders;
        // a leftover tree with the same id is removed first.
        root = fs::temp_directory_path() / ("zolvin-seasonal-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "temp");
        fs::create_directories(root / "programs");
        savedTemp = zolvinIni().tempPath;
        zolvinIni().tempPath = vstring((root / "temp").c_str());
        const char *path = std::getenv("ZOLVIN_SEASONALPATH");
        // Tells an unset variable from an empty one, so that TearDown can unset it again rather
        // than set it to nothing.
        hadPath = path != nullptr;
        savedPath = path ? path : "";
        ::setenv("ZOLVIN_SEASONALPATH", (root / "programs").c_str(), 1);
        ::unsetenv("X11_STANDIN_MODE");
        ::unsetenv("X12_STANDIN_MODE");
    }
    void TearDown() override
    {
        ::unsetenv("X11_STANDIN_MODE");
        ::unsetenv("X12_STANDIN_MODE");
        if (hadPath)
            ::setenv("ZOLVIN_SEASONALPATH", savedPath.c_str(), 1);
        else
            ::unsetenv("ZOLVIN_SEASONALPATH");
        zolvinIni().tempPath = savedTemp;
        fs::remove_all(root);
        SeasonalSession::TearDown();
    }
    // The stand-in program of the build tree (x11_standin, x12_standin) installed under the
    // names given, padded by the given number of bytes.
    void installProgram(const char *standIn, std::initializer_list<const char *> names,
                        std::size_t padding = 0)
    {
        for (const char *name : names) {
            const fs::path target = root / "programs" / name;
            // copy_file refuses to overwrite by default, so an earlier copy has to go first.
            fs::remove(target);
            fs::copy_file(standInProgram(standIn), target);
            // Zero bytes added at the end change the file's size, not what the program does.
            std::ofstream(target, std::ios::app) << std::string(padding, '\0');
            fs::permissions(target, fs::perms::owner_all);
        }
    }
    fs::path temp(const char *name) const { return root / "temp" / name; }
    // Empty when the last result is null or is not a text object.
    std::string listing() const
    {
        auto *text = dynamic_cast<TextObject *>(lastTable.get());
        return text ? text->textForm(true).toStdString() : std::string();
    }
    // A monthly workfile 1949:01-1961:06 with AIR over 1949-1960.
    void airWorkfile()
    {
        // The file has 150 months and AIR 144 values, so the last six stay NA and leave room for
        // forecasts.
        ASSERT_EQ(run("create m 1949:01 1961:06"), 0);
        makeSeries("AIR", csvColumn("air.csv"));
    }

    fs::path root;
    vstring savedTemp;
    bool hadPath = false;
    std::string savedPath;
};

} // namespace zolvin::seasonal_testing
