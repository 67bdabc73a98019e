// output_test_fixtures_internal.h: a table that keeps its cells, for the tests of the table view.
#pragma once

#include <unistd.h>
#include "command/command_interpreter.h"
#include "command/command_table.h"
#include "command/workfile_commands.h"
#include "core/app/program_state.h"
#include "core/dates/sample_services.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/scalar_hook.h"
#include "core/objects/series_data_hook.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "numeric/matrix/matrix_conversion.h"
#include "numeric/matrix/scalar.h"
#include "output/output_services.h"
#include "output/table.h"
#include "platform/ui/ui.h"
#include "series/series_services.h"
#include "workfile/store/store_hooks.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_list.h"
#include "workfile/store/workfile_services.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zolvin {

// A table that stores one cell of each kind per position; a position shows
// the kind last set there (text unless a number or bar was set).
class GridTable : public Table {
public:
    GridTable(int columns, int rows, int defaultWidth)
        : Table(columns, rows, defaultWidth),
          slots_(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows))
    {
    }

    cell *getCell(int col, int row) override
    {
        Slot *slot = find(col, row);
        if (!slot)
            return nullptr;
        if (slot->kind == cellKindValue)
            return &slot->number;
        if (slot->kind == cellKindBar)
            return &slot->bar;
        return &slot->text;
    }
    void setNumber(int col, int row, double value, double spec) override
    {
        if (Slot *slot = find(col, row))
            slot->kind = cellKindValue;
        Table::setNumber(col, row, value, spec);
    }
    // The bar cell at a position, which then shows it.
    graphCell *barAt(int col, int row)
    {
        Slot *slot = find(col, row);
        if (!slot)
            return nullptr;
        slot->kind = cellKindBar;
        return &slot->bar;
    }

private:
    struct Slot {
        std::int8_t kind = cellKindHeapText;
        strCell text;
        valCell number;
        graphCell bar;
    };
    Slot *find(int col, int row)
    {
        if (col < 0 || row < 0 || col >= columnCount() || row >= rowCount())
            return nullptr;
        return &slots_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columnCount()) +
                       static_cast<std::size_t>(col)];
    }

    std::vector<Slot> slots_; // row by row; the table's size never changes
};

// Real workfiles, series, workfile commands and the output layer's
// services, over a folder of the test's own that is the default directory
// and holds the settings; dialogs are off, questions scripted.
class OutputWorkfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset();
        installScalarServices();
        installWorkfileServices();
        installSeriesServices();
        installWorkfileCommands();
        installOutputServices();
        folder = std::filesystem::temp_directory_path() /
                 ("zolvin-output-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                  std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "config");
        savedFolder = zolvinIni().currentFolder;
        zolvinIni().currentFolder = vstring(std::string_view(folder.string()));
        zolvinIni().iniPath = vstring(std::string_view((folder / "config").string()));
        storeHooks().defaultDirectory = [] { return zolvinIni().currentFolder; };
    }
    void TearDown() override
    {
        openWorkfiles().removeAll();
        setCurrentWorkfile(nullptr);
        for (int id = 0; id < commandHandlerCount; ++id)
            installCommandHandler(static_cast<CommandHandlerId>(id), nullptr);
        storeHooks().defaultDirectory = nullptr;
        zolvinIni().currentFolder = savedFolder;
        zolvinIni().iniPath = vstring();
        zolvinIni().recentFiles = {};
        installCurrentWorkfileHook(nullptr);
        installSeriesDataHook(nullptr);
        installScalarHook(nullptr);
        installSampleContext(nullptr);
        setSeriesServices(nullptr);
        installMatrixConversionServices(nullptr);
        reset();
        std::filesystem::remove_all(folder);
    }
    static void reset()
    {
        clearError();
        programState() = ProgramState{};
        dialogState() = DialogState{};
        platform::scriptedQuestions().clearAsked();
    }
    // Runs a command; true when it ran without an error.
    static bool run(const char *text) { return executeCommandText(vstring(text)); }
    // A path in the test's folder.
    vstring pathOf(const char *name) const
    {
        return vstring(std::string_view((folder / name).string()));
    }

    std::filesystem::path folder;
    vstring savedFolder;
};

} // namespace zolvin
