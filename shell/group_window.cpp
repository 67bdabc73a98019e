// group_window.cpp: the group and series windows' update after a change: views redrawn in place
// or made anew by their codes.
#include "shell/group_window.h"

#include "core/text/error_state.h"
#include "output/group_def_screen.h"
#include "output/group_spreadsheet.h"
#include "platform/ui/ui.h"
#include "series/group_view_codes.h"
#include "series/series.h"
#include "series/series_list.h"
#include "series/series_view_codes.h"
#include "shell/sub_window.h"
#include "shell/table_window.h"
#include "workfile/store/workfile.h"

namespace zolvin {

namespace {

// Label views of groups and series.
constexpr int labelViewCode = 80;

// The group sheet a pane shows; null for any other view.
const GroupSpreadSheet *shownGroupSheet(const TSubWindow *pane)
{
    const auto *grid = dynamic_cast<const TTableWindow *>(pane);
    return grid ? dynamic_cast<const GroupSpreadSheet *>(grid->table()) : nullptr;
}

// A view made anew after a change is a redraw, not a new display: while the
// guard lives the terminal does not print it again.
class QuietRemake {
public:
    QuietRemake() : wasOn_(platform::isViewOutputOn()) { platform::setViewOutput(false); }
    ~QuietRemake() { platform::setViewOutput(wasOn_); }
    QuietRemake(const QuietRemake &) = delete;
    QuietRemake &operator=(const QuietRemake &) = delete;

private:
    bool wasOn_;
};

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
    : TNOBWindow(client, group)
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
        if (sheet && wf && sheet->madeForObservations() != wf->obsCount()) {
            QuietRemake quiet;
            (void)runViewItem(groupSheet, 1);
        }
        return;
    }
    if (code == groupReport || code == labelViewCode)
        return;
    QuietRemake quiet;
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
    : TNOBWindow(client, values)
{
}

void TSeriesWindow::retitleAndStamp()
{
    TBaseWindow::retitleAndStamp();
    const int code = currentViewCode();
    if (!pane() || code == seriesSheet || code == labelViewCode)
        return;
    const bool errorBefore = errorPending();
    QuietRemake quiet;
    (void)runViewItem(seriesRemadeViewCode(code), 0);
    if (!errorBefore)
        clearError();
}

} // namespace zolvin
