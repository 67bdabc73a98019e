// output_filter.cpp: the text, CSV and RTF filters, their factory and the graph picture hook.
#include "output/output_filter.h"

#include "core/objects/installed_hook.h"
#include "core/text/error_state.h"
#include "output/screen_font.h"
#include "output/spool.h"
#include "output/table.h"
#include "output/utf8_text_internal.h"
#include "platform/fs/paths.h"
#include "platform/settings/user_folders.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace zolvin {

namespace {

// Writes tables, texts and graph pictures into a spool as tab-separated text, CSV or RTF. The
// filters share the choice of rows and the text of a cell; CSV reuses the table walk of the text
// filter and changes only the separator and the quoting. RTF goes over each row twice, first
// defining the cells and then filling them, and carries alignment, underline and an open merge
// from cell to cell, so begin has to run before the first table. Graphs take a detour through a
// temporary file, filled by the hook kept in this slot.
InstalledHook<GraphPictureHook> &graphSlot()
{
    static InstalledHook<GraphPictureHook> installed;
    return installed;
}

// The table rows a filter visits: from the visible row on, rows shown on
// screen, at most rowCount of them.
std::vector<int> visitedRows(Table &table, int firstVisibleRow, int rowCount)
{
    // The rows are collected before anything is written, because the RTF filter must know how many
    // there are to recognise the last ones.
    std::vector<int> rows;
    // seekVisibleRow sets the position from which nextVisibleRow goes on, so the two belong
    // together. The walk ends early when the table runs out of visible rows: asking for 5 where 3
    // are left gives 3.
    int row = table.seekVisibleRow(firstVisibleRow, purposeScreen);
    for (int k = 0; k < rowCount && row >= 0 && row < table.rowCount(); ++k) {
        rows.push_back(row);
        row = table.nextVisibleRow(purposeScreen);
    }
    return rows;
}

// "\uN?" for one UTF-16 unit, N as a signed 16-bit number.
void appendUnicodeUnit(std::string &out, unsigned unit)
{
    const int n = unit >= 0x8000 ? static_cast<int>(unit) - 0x10000 : static_cast<int>(unit);
    out += "\\u" + std::to_string(n) + "?";
}

// A text as RTF on an ANSI document: '\', '{' and '}' escaped; characters
// from 128 up as "\uN?" (a surrogate pair above U+FFFF); a byte that is no
// valid UTF-8 as "\'hh".
std::string rtfText(std::string_view text)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (const char32_t c : utf8::decode(text)) {
        // Decoding marks an invalid byte by adding strayByteBase. This test must come first, or
        // the branches below would take the marked byte for a character. Byte 0xE9 becomes \'e9.
        if (c >= utf8::strayByteBase) {
            const unsigned byte = static_cast<unsigned>(c - utf8::strayByteBase);
            out += "\\'";
            out += digits[byte >> 4];
            out += digits[byte & 0xF];
        } else if (c >= 0x10000) {
            const unsigned v = static_cast<unsigned>(c) - 0x10000;
            appendUnicodeUnit(out, 0xD800 + (v >> 10));
            appendUnicodeUnit(out, 0xDC00 + (v & 0x3FF));
        } else if (c >= 128) {
            appendUnicodeUnit(out, static_cast<unsigned>(c));
        } else {
            if (c == '\\' || c == '{' || c == '}')
                out += '\\';
            out += static_cast<char>(c);
        }
    }
    return out;
}

// A cell's flag byte as the RTF filter reads it: in a group report (style
// 10) the underline bit stands for the single rule under the cell.
int rtfCellFlags(Table &table, int col, int row)
{
    const int flags = table.cellFlags(col, row);
    // The underline bit is taken out as the rule bit goes in, so the cell gets a border and no
    // underlined text. Borders and text both read their flags through here and so agree.
    if (table.kindCode() == 10 && (flags & cellUnderlined))
        return (flags & ~cellUnderlined) | cellSingleRuleUnder;
    return flags;
}

// Whether a cell has a text to show.
bool hasContent(Table &table, int col, int row)
{
    // A cell may give a text that is empty, which counts as no content too. A bar counts as
    // content.
    const std::optional<vstring> text = filterCellText(table, col, row, false);
    return text && !text->isEmpty();
}

} // namespace

// Tells three cases apart: a filled cell gives its own text, an empty cell that still shows
// something gives a text fitted to the column, and a missing or blank cell gives none.
std::optional<vstring> filterCellText(Table &table, int col, int row, bool fullPrecision)
{
    const cell *target = table.getCell(col, row);
    if (!target)
        return std::nullopt;
    if (!target->isEmpty())
        return target->text(fullPrecision);
    // The column width is divided by 10 as a whole number: a width of 125 asks for a text of 12.
    if (!target->isBlankWhenEmpty())
        return target->textForWidth(table.columnWidth(col) / 10);
    return std::nullopt;
}

// ---- OutputFilter -----------------------------------------------------------------------

bool OutputFilter::writeGraph(Spool &, viewObject &)
{
    return false;
}

bool OutputFilter::writeText(Spool &spool, const vstring &text)
{
    spool.putString(text);
    spool.putText("\r\n");
    return true;
}

// ---- TextFilter and CSVFilter -------------------------------------------------------------

void TextFilter::begin(Spool &, const FontDescription &) {}

void TextFilter::end(Spool &spool)
{
    // The CSV filter inherits this, so its output ends in the zero byte as well.
    spool.putByte(0);
}

void TextFilter::writeTable(Spool &spool, Table &table, int firstVisibleRow, int rowCount,
                            int firstColumn, int columnCount, bool fullPrecision)
{
    for (const int row : visitedRows(table, firstVisibleRow, rowCount)) {
        for (int col = firstColumn; col < firstColumn + columnCount; ++col) {
            // Written before it is known whether the cell has a text, so that empty cells keep
            // their place: "a", nothing, "b" becomes a, two separators, b.
            if (col > firstColumn)
                spool.putByte(static_cast<std::uint8_t>(separator()));
            if (const std::optional<vstring> text = filterCellText(table, col, row, fullPrecision))
                writeCellText(spool, text->view());
        }
        spool.putText("\r\n");
    }
}

void TextFilter::writeCellText(Spool &spool, std::string_view text)
{
    spool.putText(text);
}

void CSVFilter::writeCellText(Spool &spool, std::string_view text)
{
    // A line break inside a text would split the row: it is quoted like a comma.
    if (text.find_first_of(",\r\n") == std::string_view::npos) {
        spool.putText(text);
        return;
    }
    // A text such as a,"b" comes out as "a,""b""".
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    spool.putText(quoted);
}

// ---- RTFFilter --------------------------------------------------------------------------

void RTFFilter::begin(Spool &spool, const FontDescription &font)
{
    // A height of 0 falls back to 10 points. The sign is dropped, so -12 and 12 both give 12.
    pointSize_ = font.height == 0 ? 10 : std::abs(font.height);
    spool.putText("{\\rtf1\\ansi\\deff0\n");
    spool.putText("{\\fonttbl{\\f0\\fnil " + rtfText(font.faceName.view()) + "}}\n");
    // \fs counts in half points, so 12 points are written as \fs24.
    spool.putText("\\fs" + std::to_string(pointSize_ * 2) + "\n");
    if (font.weight == 700)
        spool.putText("\\b");
    if (font.italic)
        spool.putText("\\i");
    // Measured over the fixed font table, so the bytes are the same everywhere.
    characterWidth_ = fixedFontTableMeasure().characterWidth(font);
    // These fields mirror what a reader of the document has in force. A new document starts
    // left-aligned, without underline and without a merge, whatever an earlier document of the
    // same filter ended with.
    alignment_ = 0;
    underline_ = false;
    mergeOpen_ = false;
}

void RTFFilter::end(Spool &spool)
{
    // Closes the group that begin opened with {\rtf1.
    spool.putText("}\r\n");
}

void RTFFilter::writeTable(Spool &spool, Table &table, int firstVisibleRow, int rowCount,
                           int firstColumn, int columnCount, bool fullPrecision)
{
    fullPrecision_ = fullPrecision;
    const int lastColumn = firstColumn + columnCount - 1;
    const std::vector<int> rows = visitedRows(table, firstVisibleRow, rowCount);
    const auto count = static_cast<int>(rows.size());
    for (int k = 0; k < count; ++k) {
        const int row = rows[static_cast<std::size_t>(k)];
        // A rule row gives no table row of its own; it shows as the bottom border of the row above
        // it.
        if (table.isRuleRow(row, firstColumn, lastColumn))
            continue;
        spool.putText("\\trowd\\trgaph30\\trleft30");
        // 0 means no border, 1 a single and 2 a double rule. The row's own single rule comes
        // first, so a rule row below is looked for only without it.
        int border = (table.rowFlags(row) & rowSingleRule) ? 1 : 0;
        if (border == 0 && k != count - 1) {
            // Hidden rows between this row and the rule are stepped over: with row 6 hidden and
            // row 7 a rule row, row 5 gets the double rule.
            int below = row + 1;
            while (below < table.rowCount() && (table.rowFlags(below) & rowHidden))
                ++below;
            if (below < table.rowCount() && table.isRuleRow(below, firstColumn, lastColumn))
                border = 2;
        }
        // Covers two rows because the last one may be a rule row, which is skipped; the row above
        // it then still counts as near the end.
        const bool nearEnd = k >= count - 2;
        // \cellx gives the right edge of a cell and not its width, so the widths are summed along
        // the row. Two columns of 120 at character width 8 end at 1488 and 2976.
        std::int64_t total = 0;
        for (int col = firstColumn; col <= lastColumn; ++col) {
            writeCellBorders(spool, table, col, row, border, nearEnd, firstColumn, lastColumn);
            total += table.columnWidth(col);
            // ceil(total x 1.55 x character width) in whole numbers.
            const std::int64_t edge = (total * 155 * characterWidth_ + 99) / 100;
            spool.putText("\\cellx" + std::to_string(edge));
        }
        // RTF wants all cell definitions of a row ahead of its contents, hence the second pass
        // over the columns.
        spool.putText("\\intbl ");
        for (int col = firstColumn; col <= lastColumn; ++col) {
            writeCellText(spool, table, col, row);
            // Written for empty and merged cells too, since each \cellx above needs its \cell.
            spool.putText("\\cell ");
        }
        spool.putText("\\row\r\n");
    }
}

// Adds the words that belong before the cell's \cellx: first the rule of the whole row, then the
// cell's own rules, then the merge state. It must be called from left to right, as mergeOpen_
// tells a cell what its left neighbour began.
void RTFFilter::writeCellBorders(Spool &spool, Table &table, int col, int row, int rowBorder,
                                 bool nearEnd, int firstColumn, int lastColumn)
{
    // Away from the end of the table the double rule also gets a spacing of 50.
    const char *doubleRule = nearEnd ? "\\clbrdrb\\brdrdb" : "\\clbrdrb\\brdrdb\\brsp50";
    if (rowBorder == 1)
        spool.putText("\\clbrdrb\\brdrs");
    else if (rowBorder == 2)
        spool.putText(doubleRule);
    const int flags = rtfCellFlags(table, col, row);
    if (flags & cellDoubleRule)
        spool.putText(doubleRule);
    if (flags & cellSingleRuleUnder)
        spool.putText("\\clbrdrb\\brdrs");
    if (flags & cellRuleAtRight)
        spool.putText("\\clbrdrr\\brdrs");
    // An empty cell joins the run open on its left. In the first column an open run can only come
    // from the row before, so it is closed there instead.
    if (!hasContent(table, col, row)) {
        if (mergeOpen_ && col == firstColumn)
            mergeOpen_ = false;
        else if (mergeOpen_)
            spool.putText("\\clmrg");
        return;
    }
    const bool leftJustified = (flags & (cellRightJustified | cellCentred)) == 0;
    // A left-justified text may spread over the empty cells to its right: a label followed by two
    // empty cells gives \clmgf, \clmrg, \clmrg. Right-justified and centred texts stay within
    // their own column.
    if (leftJustified && col != lastColumn && !hasContent(table, col + 1, row)) {
        spool.putText("\\clmgf");
        mergeOpen_ = true;
        return;
    }
    mergeOpen_ = false;
}

void RTFFilter::writeCellText(Spool &spool, Table &table, int col, int row)
{
    const int flags = rtfCellFlags(table, col, row);
    // Right wins when both alignment bits are set.
    const int alignment = (flags & cellRightJustified) ? 1 : (flags & cellCentred) ? 2 : 0;
    // Alignment stays in force from cell to cell, so only a change is written: left, right, right,
    // left gives nothing, \qr, nothing, \ql. The blank after the word ends it and is not part of
    // the text.
    if (alignment != alignment_) {
        spool.putText(alignment == 1 ? "\\qr " : alignment == 2 ? "\\qc " : "\\ql ");
        alignment_ = alignment;
    }
    const bool underline = (flags & cellUnderlined) != 0;
    if (underline != underline_) {
        spool.putText(underline ? "\\ul " : "\\ul0 ");
        underline_ = underline;
    }
    if (const std::optional<vstring> text = filterCellText(table, col, row, fullPrecision_))
        spool.putText(rtfText(text->view()));
}

bool RTFFilter::writeGraph(Spool &spool, viewObject &graph)
{
    if (errorPending())
        return false;
    const std::string folder = platform::privateTempFolder();
    // An empty folder name means there is no private folder; the path then stays empty too and is
    // reported below.
    const std::string path =
        folder.empty() ? std::string() : platform::makeUniqueFile(folder, "picture-");
    if (path.empty()) {
        setErrorWithText(errUnableToOpenFile, vstring("temporary picture file"), vstring());
        return false;
    }
    const bool saved = graphPictureHook().saveMetafile(graph, path);
    // The picture group is opened only once the file is saved, so a failed save leaves the spool
    // as it was.
    if (saved && !errorPending()) {
        spool.putText("{\\pict\\emfblip");
        spool.putText(
            "\\picw5760\\pich5632\\picwgoal3266\\pichgoal3193\\picscalex140\\picscaley140\r\n");
        spool.putFileAsHex(path);
        spool.putText("}\r\n");
    }
    // Removal comes after the file has been read into the spool and also runs when saving failed.
    // A file that cannot be removed does not fail the picture, so the reason is dropped.
    std::string failure;
    (void)platform::removeFile(path, failure);
    // The error state is asked again because copying the file into the spool may have failed after
    // a good save.
    return saved && !errorPending();
}

// ---- Factory and hook -------------------------------------------------------------------

std::unique_ptr<OutputFilter> makeOutputFilter(int code)
{
    switch (code) {
    case 1:
        return std::make_unique<TextFilter>();
    case 2:
        return std::make_unique<RTFFilter>();
    case 3:
        return std::make_unique<CSVFilter>();
    // No error is set for an unknown code, so the caller has to test for null.
    default:
        return nullptr;
    }
}

bool GraphPictureHook::saveMetafile(viewObject &, const std::string &)
{
    // Without a graph layer, an RTF picture ends here: writeGraph gets false, removes its
    // temporary file and passes the failure on with this error pending.
    setErrorWithText(errNotAvailable, vstring("Graph pictures"), vstring());
    return false;
}

GraphPictureHook &graphPictureHook()
{
    // The slot is read at each call, so a newly installed hook serves the next picture, also for
    // filters that already exist.
    return graphSlot().current();
}

void installGraphPictureHook(GraphPictureHook *hook)
{
    graphSlot().install(hook);
}

} // namespace zolvin
