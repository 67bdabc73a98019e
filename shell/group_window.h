// group_window.h: the windows of a group and of a series, which remake or redraw their views after
// the data or the workfile's range changed.
#pragma once

#include "shell/nob_window.h"

namespace zolvin {

class series;
class series_list;

// The window of one group. After a change its spreadsheet is redrawn in
// place, or made anew when the workfile's observation count differs from
// the one the sheet was made for; the dated data table and the label view
// are redrawn; any other view is made anew, a graph from the group's saved
// graph attributes.
class TGroupWindow : public TNOBWindow {
public:
    TGroupWindow(platform::MdiClient &client, series_list &group);
    std::string GetClassName() const override { return "TGroupWindow"; }

    void retitleAndStamp() override;
    // The definition screen's unapplied edits are asked about first
    // (`GroupDefScreen::confirmPendingEdit`); Cancel keeps the screen.
    TSubWindow *runViewItem(int item, int flag) override;
};

// The window of one series. After a change the spreadsheet and the label
// view are redrawn in place; a line or bar graph is made anew from its
// attributes; any other view is made anew, its errors dropped.
class TSeriesWindow : public TNOBWindow {
public:
    TSeriesWindow(platform::MdiClient &client, series &values);
    std::string GetClassName() const override { return "TSeriesWindow"; }

    void retitleAndStamp() override;
};

// The view code a window makes anew after a change: a group's single graphs
// (30-39) become 51 and its multiple graphs (40-44) 52; a series' line and
// bar graphs (1, 2) become 51; any other code stays.
int groupRemadeViewCode(int code);
int seriesRemadeViewCode(int code);

} // namespace zolvin
