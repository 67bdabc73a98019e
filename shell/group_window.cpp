// group_window.cpp: the group and series windows' update after a change: views redrawn in place
// or made anew by their codes.
#include "shell/group_window.h"

#include "core/text/error_state.h"
#include "output/group_def_screen.h"
#include "output/group_spreadsheet.h"
#include "series/group_view_codes.h"
#include "series/series.h"
#include "series/series_list.h"
#include "series/series_view_codes.h"
#include "shell/shell_state.h"
#include "shell/sub_window.h"
#include "shell/table_window.h"
#include "workfile/store/workfile.h"

namespace zolvin {

namespace {

// Label views of groups and series.
constexpr int labelViewCode = 80;
// Default width of both windows, in character widths.
constexpr int windowWidthInCharacters = 70;

// The group sheet a pane shows; null for any other view.
const GroupSpreadSheet *shownGroupSheet(const TSubWindow *pane)
{
    const auto *grid = dynamic_cast<const TTableWindow *>(pane);
    return grid ? dynamic_cast<const GroupSpreadSheet *>(grid->table()) : nullptr;
}

} // namespace

int groupRemadeViewCode(int code)
{
    if (code >= groupMultipleLineGraph && code <= groupMultipleSpikeGraph)
        return groupMultipleGraphRebuild;
    if (code >= groupLineGraph && code <= groupPie)
        return groupSingleGraphRebuild;
    return code;
}

int seriesRemadeViewCode(int code)
{
    return code == seriesLine || code == seriesBar ? seriesGraphRebuild : code;
}

TGroupWindow::TGroupWindow(platform::MdiClient &client, series_list &group)
    : TNOBWindow(client, group, windowWidthInCharacters * shellState().guiCharWidth)
{
}

void TGroupWindow::retitleAndStamp()
{
    TBaseWindow::retitleAndStamp();
    const int code = currentViewCode();
    TSubWindow *shown = pane();
    if (!shown)
        return;
    if (code == groupSheet) {
        const GroupSpreadSheet *sheet = shownGroupSheet(shown);
        const workfile *wf = windowWorkfile();
        if (sheet && wf && sheet->madeForObservations() != wf->obsCount())
            (void)runViewItem(groupSheet, 1);
        return;
    }
    if (code == groupReport || code == labelViewCode)
        return;
    (void)runViewItem(groupRemadeViewCode(code), 1);
}

TSubWindow *TGroupWindow::runViewItem(int item, int flag)
{
    TSubWindow *shown = pane();
    auto *screen = shown ? dynamic_cast<GroupDefScreen *>(shown->getView()) : nullptr;
    if (screen && !screen->confirmPendingEdit())
        return shown;
    return TNOBWindow::runViewItem(item, flag);
}

TSeriesWindow::TSeriesWindow(platform::MdiClient &client, series &values)
    : TNOBWindow(client, values, windowWidthInCharacters * shellState().guiCharWidth)
{
}

void TSeriesWindow::retitleAndStamp()
{
    TBaseWindow::retitleAndStamp();
    const int code = currentViewCode();
    if (!pane() || code == seriesSheet || code == labelViewCode)
        return;
    const bool errorBefore = errorPending();
    (void)runViewItem(seriesRemadeViewCode(code), 0);
    if (!errorBefore)
        clearError();
}

} // namespace zolvin
