// output_filter.h: the output filters that write tables, texts and graph pictures into a spool
// in one format each (tab-separated text, CSV, RTF), made by a factory by code, and the graph
// layer's picture hook they use.
#pragma once

#include "core/settings/fonts.h"
#include "core/text/vstring.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zolvin {

class Spool;
class Table;
class viewObject;

// One output format. `begin`, then tables and texts, then `end`, all into
// the same spool. Rows of a table are the rows shown on screen from the
// visible row firstVisibleRow on; a cell gives its text (full precision on
// request), a bar cell its bar for the column's width, an empty cell nothing.
class OutputFilter {
public:
    OutputFilter() = default;
    virtual ~OutputFilter() = default;
    OutputFilter(const OutputFilter &) = delete;
    OutputFilter &operator=(const OutputFilter &) = delete;

    // The file extension of the format ("txt", "rtf", "csv").
    virtual std::string_view extension() const = 0;
    // The clipboard format name ("Text", "Rich Text Format", "Csv").
    virtual std::string_view clipboardFormat() const = 0;
    virtual void begin(Spool &spool, const FontDescription &font) = 0;
    virtual void end(Spool &spool) = 0;
    virtual void writeTable(Spool &spool, Table &table, int firstVisibleRow, int rowCount,
                            int firstColumn, int columnCount, bool fullPrecision) = 0;
    // A picture of the graph; false when the format has none (nothing written).
    virtual bool writeGraph(Spool &spool, viewObject &graph);
    // The text and CR LF; true.
    virtual bool writeText(Spool &spool, const vstring &text);
};

// Cells separated by TAB, rows ended by CR LF; `end` writes one zero byte.
class TextFilter : public OutputFilter {
public:
    std::string_view extension() const override { return "txt"; }
    std::string_view clipboardFormat() const override { return "Text"; }
    void begin(Spool &spool, const FontDescription &font) override;
    void end(Spool &spool) override;
    void writeTable(Spool &spool, Table &table, int firstVisibleRow, int rowCount, int firstColumn,
                    int columnCount, bool fullPrecision) override;

protected:
    // Writes one cell's text as the format does.
    virtual void writeCellText(Spool &spool, std::string_view text);
    virtual char separator() const { return '\t'; }
};

// As the text filter with ',' between cells; a text holding a comma, CR or
// LF is written in double quotes with its double quotes doubled.
class CSVFilter final : public TextFilter {
public:
    std::string_view extension() const override { return "csv"; }
    std::string_view clipboardFormat() const override { return "Csv"; }

protected:
    void writeCellText(Spool &spool, std::string_view text) override;
    char separator() const override { return ','; }
};

// Rich text: a document head with the font, one table row per row (borders,
// merged label cells, alignment, underline), characters from 128 up as
// "\uN?" and the graph picture as enhanced-metafile data.
class RTFFilter final : public OutputFilter {
public:
    std::string_view extension() const override { return "rtf"; }
    std::string_view clipboardFormat() const override { return "Rich Text Format"; }
    void begin(Spool &spool, const FontDescription &font) override;
    // "}" and CR LF.
    void end(Spool &spool) override;
    void writeTable(Spool &spool, Table &table, int firstVisibleRow, int rowCount, int firstColumn,
                    int columnCount, bool fullPrecision) override;
    // The graph saved as a metafile into a private temporary file (removed
    // afterwards) and written as hexadecimal picture data. False with the
    // error of the graph layer when it cannot save the picture.
    bool writeGraph(Spool &spool, viewObject &graph) override;

private:
    // The border and merge words of one cell.
    void writeCellBorders(Spool &spool, Table &table, int col, int row, int rowBorder, bool nearEnd,
                          int firstColumn, int lastColumn);
    // Alignment, underline and the escaped text of one cell.
    void writeCellText(Spool &spool, Table &table, int col, int row);

    int pointSize_ = 10;
    int characterWidth_ = 8; // pixels, over the fixed font table
    bool fullPrecision_ = false;
    int alignment_ = 0; // 0 left, 1 right, 2 centre
    bool underline_ = false;
    bool mergeOpen_ = false; // a run of merged cells is open
};

// 1 a text filter, 2 an RTF filter, 3 a CSV filter; null for any other code.
std::unique_ptr<OutputFilter> makeOutputFilter(int code);

// The text of a cell as every filter writes it; none for nothing.
std::optional<vstring> filterCellText(Table &table, int col, int row, bool fullPrecision);

// What the filters ask of the graph layer, which installs its implementation.
class GraphPictureHook {
public:
    virtual ~GraphPictureHook() = default;
    // Saves the graph as an enhanced metafile into the file. Default: error
    // 950 "Graph pictures is not available in this version", false.
    virtual bool saveMetafile(viewObject &graph, const std::string &fileName);
};

GraphPictureHook &graphPictureHook();
// Installs the hook; the caller keeps it alive while installed. Null restores the default.
void installGraphPictureHook(GraphPictureHook *hook);

} // namespace zolvin
