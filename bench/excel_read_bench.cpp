// excel_read_bench.cpp: READ of an Excel 97-2003 workbook of 65,535 rows x 16 columns (a names
// line, then NUMBER cells of normal draws) into 16 series, beside the floor: a plain walk of the
// same Workbook stream's records, already in memory, into an array of the values.
// Target: the READ within 1.5 times the floor. The workbook is built here, outside the timing,
// in a compound file of 4096-byte sectors; the READ takes the file from disk, its container,
// its globals and the sheet's records.
//
// The READ starts at cell A2, so that all 16 columns go to the series (the default B2 would
// take the first column for dates and leave the 16th series NA).
//
// Figures: bench/README.md.
#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/text/error_state.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_list.h"

#include "bench/transfer_session.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace zolvin {
namespace {

constexpr int rows = 65535;
constexpr int columns = 16;

using bench_session::benchFolder;
using bench_session::installTransferSession;

struct Bytes {
    std::string data;
    void u8(unsigned v) { data += static_cast<char>(v & 0xFF); }
    void u16(unsigned v)
    {
        u8(v);
        u8(v >> 8);
    }
    void u32(std::uint32_t v)
    {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void f64(double v)
    {
        const auto bits = std::bit_cast<std::uint64_t>(v);
        for (int i = 0; i < 8; ++i)
            u8(static_cast<unsigned>(bits >> (8 * i)));
    }
    void record(unsigned type, const std::string &body)
    {
        u16(type);
        u16(static_cast<unsigned>(body.size()));
        data += body;
    }
};

// The sheet's numbers, row by row: normal draws.
const std::vector<double> &cellValues()
{
    static const std::vector<double> values = [] {
        std::vector<double> drawn;
        drawn.reserve(static_cast<std::size_t>(rows) * columns);
        std::mt19937_64 generator(2026);
        std::normal_distribution<double> draw;
        for (std::size_t i = 0; i < static_cast<std::size_t>(rows) * columns; ++i)
            drawn.push_back(draw(generator));
        return drawn;
    }();
    return values;
}

// The Workbook stream: globals (BOF, one BOUNDSHEET, EOF), then the sheet.
std::string workbookStream()
{
    Bytes globals;
    Bytes bof;
    bof.u16(0x0600);
    bof.u16(0x0005);
    bof.data += std::string(12, '\0');
    globals.record(0x0809, bof.data);
    const std::size_t positionAt = globals.data.size() + 4;
    Bytes sheetEntry;
    sheetEntry.u32(0);
    sheetEntry.u16(0);
    sheetEntry.u8(5);
    sheetEntry.u8(0);
    sheetEntry.data += "Sheet";
    globals.record(0x0085, sheetEntry.data);
    globals.record(0x000A, "");
    const auto position = static_cast<std::uint32_t>(globals.data.size());
    for (std::size_t i = 0; i < 4; ++i)
        globals.data[positionAt + i] = static_cast<char>((position >> (8 * i)) & 0xFF);
    Bytes sheet;
    Bytes sheetBof;
    sheetBof.u16(0x0600);
    sheetBof.u16(0x0010);
    sheetBof.data += std::string(12, '\0');
    sheet.record(0x0809, sheetBof.data);
    // The names line as BIFF8 LABEL records (one-byte characters).
    for (int column = 0; column < columns; ++column) {
        const std::string name = "X" + std::to_string(column);
        Bytes label;
        label.u16(0);
        label.u16(static_cast<unsigned>(column));
        label.u16(0);
        label.u16(static_cast<unsigned>(name.size()));
        label.u8(0);
        label.data += name;
        sheet.record(0x0204, label.data);
    }
    const std::vector<double> &values = cellValues();
    for (int row = 1; row <= rows; ++row)
        for (int column = 0; column < columns; ++column) {
            Bytes number;
            number.u16(static_cast<unsigned>(row));
            number.u16(static_cast<unsigned>(column));
            number.u16(0);
            number.f64(values[static_cast<std::size_t>(row - 1) * columns + column]);
            sheet.record(0x0203, number.data);
        }
    sheet.record(0x000A, "");
    return globals.data + sheet.data;
}

// A version 4 compound file (4096-byte sectors) holding the stream as "Workbook".
std::string compoundOf(std::string stream)
{
    constexpr std::size_t sector = 4096;
    const std::size_t streamSectors = (stream.size() + sector - 1) / sector;
    const std::size_t perFat = sector / 4;
    std::size_t fatSectors = 1;
    while (fatSectors * perFat < fatSectors + 1 + streamSectors)
        ++fatSectors;
    Bytes header;
    header.data = "\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1" + std::string(16, '\0');
    header.u16(0x3E);
    header.u16(4);
    header.u16(0xFFFE);
    header.u16(12);
    header.u16(6);
    header.data += std::string(6, '\0');
    header.u32(1); // directory sectors
    header.u32(static_cast<std::uint32_t>(fatSectors));
    header.u32(static_cast<std::uint32_t>(fatSectors)); // the directory follows the table
    header.u32(0);
    header.u32(4096);
    header.u32(0xFFFFFFFE);
    header.u32(0);
    header.u32(0xFFFFFFFE);
    header.u32(0);
    for (std::size_t i = 0; i < 109; ++i)
        header.u32(i < fatSectors ? static_cast<std::uint32_t>(i) : 0xFFFFFFFF);
    header.data.resize(sector, '\0');
    Bytes fat;
    for (std::size_t i = 0; i < fatSectors; ++i)
        fat.u32(0xFFFFFFFD);
    fat.u32(0xFFFFFFFE); // the directory
    const std::size_t first = fatSectors + 1;
    for (std::size_t i = 0; i < streamSectors; ++i)
        fat.u32(i + 1 == streamSectors ? 0xFFFFFFFE : static_cast<std::uint32_t>(first + i + 1));
    while (fat.data.size() < fatSectors * sector)
        fat.u32(0xFFFFFFFF);
    const auto entry = [](std::u16string_view name, unsigned type, std::uint32_t child,
                          std::uint32_t start, std::uint64_t size) {
        Bytes e;
        for (const char16_t c : name)
            e.u16(c);
        e.data += std::string(64 - 2 * name.size(), '\0');
        e.u16(static_cast<unsigned>(name.empty() ? 0 : 2 * name.size() + 2));
        e.u8(type);
        e.u8(1);
        e.u32(0xFFFFFFFF);
        e.u32(0xFFFFFFFF);
        e.u32(child);
        e.data += std::string(36, '\0');
        e.u32(start);
        e.u32(static_cast<std::uint32_t>(size));
        e.u32(static_cast<std::uint32_t>(size >> 32));
        return e.data;
    };
    std::string directory =
        entry(u"Root Entry", 5, 1, 0xFFFFFFFE, 0) +
        entry(u"Workbook", 2, 0xFFFFFFFF, static_cast<std::uint32_t>(first), stream.size());
    while (directory.size() < sector)
        directory += entry(u"", 0, 0xFFFFFFFF, 0, 0);
    stream.resize(streamSectors * sector, '\0');
    return header.data + fat.data + directory + stream;
}

const std::string &workbook()
{
    static const std::string stream = workbookStream();
    return stream;
}

void writeBook()
{
    static bool written = false;
    if (written)
        return;
    written = true;
    const std::string file = compoundOf(workbook());
    const std::string path = benchFolder().path() + "/book.xls";
    std::FILE *out = std::fopen(path.c_str(), "wb");
    std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);
}

bool run(const std::string &text)
{
    return executeCommandText(vstring(text.c_str()));
}

// Whether every series holds its column's numbers bit for bit.
bool everyNumberRead()
{
    workfile *file = currentWorkfile();
    const std::vector<double> &values = cellValues();
    for (int column = 0; column < columns; ++column) {
        auto *read = file ? dynamic_cast<series *>(file->findObject(
                                vstring(("X" + std::to_string(column)).c_str()), 0, false))
                          : nullptr;
        if (!read || read->length() != rows)
            return false;
        for (int row = 0; row < rows; ++row)
            if (std::bit_cast<std::uint64_t>(*read->elementAddress(0, row)) !=
                std::bit_cast<std::uint64_t>(
                    values[static_cast<std::size_t>(row) * columns + column]))
                return false;
    }
    return true;
}

void BM_ReadWorkbook(benchmark::State &state)
{
    installTransferSession();
    writeBook();
    for (auto _ : state) {
        state.PauseTiming();
        openWorkfiles().removeAll();
        if (!run("CREATE U " + std::to_string(rows))) {
            state.SkipWithError("workfile not made");
            break;
        }
        state.ResumeTiming();
        if (!run("READ(A2) book.xls 16")) {
            state.SkipWithError("READ failed");
            break;
        }
    }
    if (!everyNumberRead())
        state.SkipWithError("a series does not hold its column's numbers");
    openWorkfiles().removeAll();
    clearError();
}
BENCHMARK(BM_ReadWorkbook)->Unit(benchmark::kMillisecond)->Iterations(5);

// The floor: the stream's records walked in memory, each NUMBER's value put in its cell of an
// array of rows x columns.
void BM_WalkRecords(benchmark::State &state)
{
    const std::string &stream = workbook();
    std::vector<double> cells(static_cast<std::size_t>(rows) * columns);
    for (auto _ : state) {
        const auto *bytes = reinterpret_cast<const unsigned char *>(stream.data());
        for (std::size_t at = 0; at + 4 <= stream.size();) {
            const unsigned type = bytes[at] | (bytes[at + 1] << 8);
            const unsigned length = bytes[at + 2] | (bytes[at + 3] << 8);
            const unsigned char *body = bytes + at + 4;
            if (type == 0x0203 && length >= 14) {
                const unsigned row = body[0] | (body[1] << 8);
                const unsigned column = body[2] | (body[3] << 8);
                double value = 0;
                std::memcpy(&value, body + 6, 8);
                if (row >= 1 && column < columns)
                    cells[(row - 1) * columns + column] = value;
            }
            at += 4 + length;
        }
        benchmark::DoNotOptimize(cells.data());
    }
}
BENCHMARK(BM_WalkRecords)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
} // namespace zolvin
