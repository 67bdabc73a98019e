// table_print_bench.cpp: a sheet of 100,000 rows (an observation label and a value) printed by
// the printer object into a PDF file on letter paper, beside a plain cairo loop that shows the
// same texts at the same places on the same number of pages of a PDF surface. Target: the
// print within 2 times the plain loop.
//
// Measured (one run each, processor time, the machine shared with other builds at a load
// average of 18 on 8 cores): the print 1,471 ms against 1,157 ms for the plain loop (1.27
// times).
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "output/dense_table.h"
#include "output/zolvin_printer.h"

#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr int rowCount = 100000;

// The folder of the prints and the settings: the printer "PDF file", letter paper.
const std::string &benchFolder()
{
    static const std::string folder = [] {
        std::string path = std::filesystem::temp_directory_path().string() +
                           "/zolvin-print-bench-" + std::to_string(::getpid());
        std::filesystem::create_directories(path + "/config");
        ::setenv("PAPERSIZE", "letter", 1);
        zolvin::zolvinIni().iniPath = zolvin::vstring(path.c_str());
        zolvin::zolvinIni().currentFolder = zolvin::vstring(path.c_str());
        using zolvin::SettingsKey;
        using zolvin::SettingsSection;
        (void)zolvin::zolvinIni().writeString(SettingsSection::printers, SettingsKey::printer,
                                              "PDF file");
        (void)zolvin::zolvinIni().writeString(SettingsSection::printers, SettingsKey::driver,
                                              "PDF");
        (void)zolvin::zolvinIni().writeString(SettingsSection::printers, SettingsKey::port, "file");
        return path;
    }();
    return folder;
}

std::unique_ptr<zolvin::DenseTable> makeSheet()
{
    auto sheet = std::make_unique<zolvin::DenseTable>(2, rowCount, 120, false);
    for (int row = 0; row < rowCount; ++row) {
        sheet->setText(0, row, zolvin::vstring(std::to_string(row + 1).c_str()));
        sheet->setNumber(1, row, 1000.0 + row * 0.25, 12.4);
    }
    return sheet;
}

void tablePrintedToPdf(benchmark::State &state)
{
    benchFolder();
    const std::unique_ptr<zolvin::DenseTable> sheet = makeSheet();
    for (auto _ : state) {
        sheet->print(zolvin::vstring("SHEET"));
        if (zolvin::errorPending()) {
            state.SkipWithError("the print failed");
            break;
        }
    }
}
BENCHMARK(tablePrintedToPdf)->Unit(benchmark::kMillisecond);

// The same texts at the same places through cairo alone: a label and a value a line, lines of
// the printer's height, pages of the printer's lines.
void plainCairoLoop(benchmark::State &state)
{
    benchFolder();
    zolvin::TZolvinPrinter &printer = zolvin::zolvinPrinter();
    const std::unique_ptr<zolvin::DenseTable> probe =
        std::make_unique<zolvin::DenseTable>(1, 1, 120, false);
    probe->setText(0, 0, zolvin::vstring("1"));
    probe->print(zolvin::vstring("PROBE"));
    const int lines = printer.linesPerPage();
    const double unit = 72.0 / zolvin::printerUnitsPerInch;
    const double lineHeight = printer.lineHeight * unit;
    const double fontSize = printer.lineHeight * unit * 0.85;
    const std::string path = benchFolder() + "/plain.pdf";
    char text[64];
    for (auto _ : state) {
        cairo_surface_t *surface = cairo_pdf_surface_create(path.c_str(), 612, 792);
        cairo_t *cr = cairo_create(surface);
        cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL,
                               CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, fontSize);
        int line = 0;
        for (int row = 0; row < rowCount; ++row) {
            const double y = 72 + lineHeight * (line + 1);
            std::snprintf(text, sizeof text, "%d", row + 1);
            cairo_move_to(cr, 200, y);
            cairo_show_text(cr, text);
            std::snprintf(text, sizeof text, "%.4f", 1000.0 + row * 0.25);
            cairo_move_to(cr, 300, y);
            cairo_show_text(cr, text);
            if (++line == lines) {
                cairo_show_page(cr);
                line = 0;
            }
        }
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
}
BENCHMARK(plainCairoLoop)->Unit(benchmark::kMillisecond);

} // namespace
