// graph_options_sheet.h: the "Graph Options" property sheet that edits a graph's attribute record
// page by page (type, general, axes and scaling, legend, lines and symbols, bars and pies), and in
// the global mode the default record of new graphs with the metafile options.
#pragma once

#include "graph/attribute_combos.h"
#include "graph/graph.h"
#include "graph/graph_attributes.h"
#include "platform/ui/property_sheet.h"

#include <cstdint>
#include <memory>

namespace zolvin {

// Page codes of `showGraphOptionsSheet`.
enum GraphSheetPageCode : int {
    graphSheetByType = 1,    // the first page chosen by the graph type (-1 alike)
    graphSheetGlobal = 2,    // the defaults of new graphs
    graphSheetLegend = 9,    // the legend page
    graphSheetLeftAxis = 10, // 10, 11, 12: the axes page on the left, right or bottom axis
};

// The four metafile settings the global sheet's Metafiles page shows.
struct MetafileSettingsRecord {
    int enhanced = 1;   // "Metafile Type" 1 enhanced, else placeable Windows
    int kern = 1;       // "Metafile Kern"
    int colour = 1;     // "Metafile Color"
    int showDialog = 0; // "Metafile Dlg"
};

// What every page of one sheet shares: the live record (the head of the
// chain of sub-graph records for a multiple graph), the deep copy taken at
// opening, the graph and its window (absent in the global mode), the working
// default font and the metafile settings.
struct GraphSheetState {
    GrAttributes *live = nullptr;
    std::unique_ptr<GrAttributes> backup;
    Graph *graph = nullptr;
    platform::Window *window = nullptr;
    bool global = false;
    bool multiple = false;
    int seriesCount = 0; // the graph's series (the record's entries in the global mode)
    platform::LogicalFont workingFont;
    MetafileSettingsRecord metafile;
};

// The sheet titled "Graph Options"; a page sets `cancelled` when the sheet is cancelled.
class GraphPropertySheet : public platform::PropertySheet {
public:
    GraphPropertySheet(platform::Window *parent, GraphSheetState &state);
    GraphSheetState &state() { return state_; }
    bool cancelled = false;

private:
    GraphSheetState &state_;
};

// The base of the pages that edit a setting group of the record: the
// "Apply page to all graphs" box (1000 + k) and the "Undo Edits" button (1020 + k).
class GrOptPage : public platform::PropertyPage {
public:
    GrOptPage(std::string templateName, GraphSheetState &state, std::uint32_t groupBit);

    std::uint32_t groupBit() const { return group_; }
    int applyBoxId() const { return 1000 + groupIndex(); }
    int undoButtonId() const { return 1020 + groupIndex(); }
    // Sets the group and its edited bit, checks "Apply page to all graphs",
    // marks the graph for redraw and enables "Undo Edits".
    void markPageEdited();
    // Loads every control from the live record.
    virtual void refresh() = 0;
    // The count of series rows of the page.
    virtual int seriesRows() const;

    void SetActive() override;
    void Apply() override;
    void QueryCancel() override;

protected:
    bool SetupWindow() override;
    // Fills the page's lists once.
    virtual void setUp() {}
    // Reads the fields that are read when the page is left or the sheet ends.
    virtual void readFields() {}
    bool KillActive() override;
    void exchange(platform::Transfer &transfer) override;

    GrAttributes &record() const { return *state_.live; }
    GraphSheetState &state_;
    bool checked(int id) const;
    void setChecked(int id, bool on);
    void enable(int id, bool on);
    void show(int id, bool on);
    std::string fieldText(int id) const;
    void setFieldText(int id, const std::string &text);
    // Adds a handler of the control id that runs the action and refreshes.
    void onControl(int id, std::function<void()> action);

private:
    int groupIndex() const;
    void applyBoxClicked();
    void undoEdits();

    std::uint32_t group_;
    bool active_ = false;
};

// The base of the pages that pick a series in a list.
class GrOptSerSelectPage : public GrOptPage {
public:
    using GrOptPage::GrOptPage;
    int selectedSeries() const { return selected_; }
    // The entry of the page's current series (null without series).
    GrSeriesAttr *currentEntry() const { return current_; }

protected:
    // Selects row r, updates the current entry and the label 443.
    void selectRow(int row);
    // The entry a row edits.
    virtual int entryOfRow(int row) const { return row; }
    void updateSeriesLabel();

    int selected_ = 0;
    GrSeriesAttr *current_ = nullptr;
};

// The label 443 of a page's series: "#", the number, two blanks and the
// legend (or "Series " and the number), cut to 18 characters and " .." past
// 20; "None in this Graph" without series.
std::string seriesLabelText(int number, const std::string &legend, bool none);

// The options sheet on the graph (or, with page code 2, on the defaults of
// new graphs, the graph being null) in the window; answers the sheet's
// result (1 OK). Cancel, or closing without OK, leaves the record and every
// sub-graph's record as they were before it opened.
int showGraphOptionsSheet(Graph *graph, platform::Window *window, int pageCode);

// The defaults graph of the global sheet: a graph of the defaults type whose
// record is the given one (the default record or a working copy of it), with
// one empty series per entry of the record. It never owns the record: its
// destructor hands it back to the caller with the graph type it had.
class GrConfigGraph final : public Graph {
public:
    explicit GrConfigGraph(GrAttributes *record);
    ~GrConfigGraph() override;
    GrConfigGraph(const GrConfigGraph &) = delete;
    GrConfigGraph &operator=(const GrConfigGraph &) = delete;

private:
    std::unique_ptr<GrAttributes> ownRecord_; // the record the graph was made with, kept aside
    std::int32_t recordType_ = 0;             // the given record's graph type at the start
};

// Writes the four metafile settings and the default graph font to the settings
// file, and the default record as the defaults graph's one-object image into
// "Graph.ini" in the settings folder (nothing without a settings folder); a
// failed write leaves the error set.
void saveGraphDefaultSettings();
// The defaults graph over a copy of the default record as a one-object image in
// the file, replacing it only when complete. False with the error set.
[[nodiscard]] bool storeGraphDefaults(const vstring &path);
// The record of the graph stored in the file becomes the default record (its
// own graph type kept). False with the error set when the file is missing, is
// no image or holds no graph; the default record is then as it was.
[[nodiscard]] bool loadGraphDefaults(const vstring &path);
// Makes the graph label font the settings file gave (its height not 0) the default graph
// font; otherwise the program's own default stays.
void applyGraphLabelFont();

// The index of the page the sheet starts on for the graph type and page code.
int firstGraphSheetPage(int graphType, int pageCode);

// Registers the page templates (once).
void registerGraphSheetTemplates();

} // namespace zolvin
