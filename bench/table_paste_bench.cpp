// table_paste_bench.cpp: pasting 100,000 rows of 10 tab-separated fields into an editable table
// through its window's grid pane, beside the floor of the same cells set through
// `Table::setCString` in a loop. Target: the paste within twice the floor.
//
// The paste walks the text once, its visitor called directly (no std::function), writing each
// field through the table's setter; the table's paste check reads the text in place.
//
// Figures (processor time per paste of 1,000,000 cells, mean of 3 repetitions, on the shared
// 8-core virtual machine under a load average of 26):
//                 paste       setCString loop    ratio
//   100,000 x 10  87.2 ms     51.7 ms            1.7
#include "app_session.h"
#include "output/dense_table.h"
#include "platform/ui/backend.h"
#include "shell/base_window.h"
#include "shell/table_window.h"

#include <benchmark/benchmark.h>

#include <string>

namespace zolvin {
namespace {

constexpr int pastedRows = 100000;
constexpr int pastedColumns = 10;

// The clipboard text: row r, field c holds the number r * 10 + c.
const std::string &pastedText()
{
    static const std::string text = [] {
        std::string built;
        built.reserve(static_cast<std::size_t>(pastedRows) * pastedColumns * 8);
        for (int row = 0; row < pastedRows; ++row) {
            for (int col = 0; col < pastedColumns; ++col) {
                built += std::to_string(row * pastedColumns + col);
                built += col + 1 < pastedColumns ? "\t" : "\r\n";
            }
        }
        return built;
    }();
    return text;
}

bench::AppSession &session()
{
    static bench::AppSession app;
    return app;
}

void BM_PasteIntoTable(benchmark::State &state)
{
    if (!session().ready()) {
        state.SkipWithError("main window not made");
        return;
    }
    auto *table = new DenseTable(pastedColumns, pastedRows, 100, false);
    table->setEditable(true);
    auto *window = dynamic_cast<TBaseWindow *>(table->openWindow());
    auto *pane = window ? dynamic_cast<TTableWindow *>(window->pane()) : nullptr;
    if (!pane) {
        state.SkipWithError("table window not made");
        return;
    }
    platform::emptyClipboard();
    platform::setClipboardData(platform::clipboardTextFormat, pastedText());
    pane->selectBlock(0, 0, 0, 0);
    pane->paste(); // the cells exist from here on, as in the loop below
    for (auto _ : state)
        pane->paste();
    state.SetItemsProcessed(state.iterations() * pastedRows * pastedColumns);
    window->shutDown();
}
BENCHMARK(BM_PasteIntoTable)->Unit(benchmark::kMillisecond);

void BM_SetCStringLoop(benchmark::State &state)
{
    DenseTable table(pastedColumns, pastedRows, 100, false);
    const std::string &text = pastedText();
    // The same cells with the same texts, split beforehand: the floor of the writes alone.
    std::vector<std::string> cells;
    cells.reserve(static_cast<std::size_t>(pastedRows) * pastedColumns);
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\t' || text[at] == '\r') {
            cells.emplace_back(text, start, at - start);
            if (text[at] == '\r')
                ++at;
            start = at + 1;
        }
    }
    const auto writeAll = [&] {
        std::size_t next = 0;
        for (int row = 0; row < pastedRows; ++row)
            for (int col = 0; col < pastedColumns; ++col)
                (void)table.setCString(col, row, cells[next++].c_str());
    };
    writeAll();
    for (auto _ : state)
        writeAll();
    state.SetItemsProcessed(state.iterations() * pastedRows * pastedColumns);
}
BENCHMARK(BM_SetCStringLoop)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zolvin
