// group_sheet_bench.cpp: typing values into a group's live sheet, beside the floor of storing
// the same values into the series directly and telling their dependents.
//
// A group of 200 series over 10,000 observations; each iteration types 10,000 values, one per
// observation, into the sheet's column of member 100 through `setCString` (the edit of a typed
// cell: the number read from the text, the level stored, the dependents told, the windows marked).
// The floor stores the same numbers with the same notice (`series::storage`, `markModified`,
// `notifyDependents`). The sheet is meant to stay within twice the floor.
//
// Figures of 2026-12-16 (Release -O2 unity build, processor time, load average 14 to 15 from
// other builds and tests; medians of 5 runs each on cores 5, 6 and 3): the sheet 3.24 / 1.87 /
// 2.07 ms beside the floor's 1.75 / 0.96 / 1.03 ms per 10,000 values, 1.85 / 1.95 / 2.01 times.
// The goal is met on two cores of three and missed by 1 % on the third: each typed value also
// marks the group modified, reads the text leniently and looks at the 20 members around the
// edited one for dependents. Before the look skipped members computed from nothing, 2.08 and
// 2.14 times (cores 5 and 6).
#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/objects/type_codes.h"
#include "output/group_spreadsheet.h"
#include "series/series.h"
#include "series/series_list.h"
#include "shell/start_up.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_list.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace zolvin {
namespace {

constexpr int observations = 10000;
constexpr int members = 200;
constexpr int editedMember = 100;

// The workfile with the series S1 .. S200 and the group G of them; false when not made.
bool makeGroup()
{
    static bool installed = false;
    if (!installed) {
        installed = true;
        dialogState().dialogsAvailable = false;
        installLayerServices();
    }
    openWorkfiles().removeAll();
    if (!executeCommandText(vstring(("CREATE U " + std::to_string(observations)).c_str())))
        return false;
    std::string names;
    for (int k = 1; k <= members; ++k) {
        const std::string name = "S" + std::to_string(k);
        if (!executeCommandText(vstring(("SERIES " + name + " = @TREND").c_str())))
            return false;
        names += " " + name;
    }
    return executeCommandText(vstring(("GROUP G" + names).c_str()));
}

// The typed texts: 0.5, 1.5, ... one per observation.
std::vector<std::string> typedTexts()
{
    std::vector<std::string> texts;
    for (int obs = 0; obs < observations; ++obs)
        texts.push_back(std::to_string(obs) + ".5");
    return texts;
}

void BM_TypingIntoTheGroupSheet(benchmark::State &state)
{
    if (!makeGroup()) {
        state.SkipWithError("workfile not made");
        return;
    }
    auto *group =
        dynamic_cast<series_list *>(currentWorkfile()->findObject(vstring("G"), typeGroup, false));
    group->setOptionByte(0, sheetEditable);
    GroupSpreadSheet sheet(*group, currentWorkfile(), false);
    const std::vector<std::string> texts = typedTexts();
    for (auto _ : state)
        for (int obs = 0; obs < observations; ++obs)
            (void)sheet.setCString(editedMember + 1, obs + 1, texts[obs].c_str());
    state.SetItemsProcessed(state.iterations() * observations);
    openWorkfiles().removeAll();
}
BENCHMARK(BM_TypingIntoTheGroupSheet)->Unit(benchmark::kMillisecond);

// The floor: the same numbers stored into the series with the same notice.
void BM_StoringIntoTheSeries(benchmark::State &state)
{
    if (!makeGroup()) {
        state.SkipWithError("workfile not made");
        return;
    }
    auto *target = dynamic_cast<series *>(currentWorkfile()->findObject(
        vstring(("S" + std::to_string(editedMember + 1)).c_str()), typeSeries, false));
    const std::vector<std::string> texts = typedTexts();
    for (auto _ : state)
        for (int obs = 0; obs < observations; ++obs) {
            target->storage()[obs] = std::stod(texts[obs]);
            target->markModified();
            target->notifyDependents(obs, 0);
        }
    state.SetItemsProcessed(state.iterations() * observations);
    openWorkfiles().removeAll();
}
BENCHMARK(BM_StoringIntoTheSeries)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zolvin
