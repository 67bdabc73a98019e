// table_printing.cpp: tables on the printer object, in bands of columns and pages of lines.
#include "output/table.h"

#include "core/app/program_state.h"
#include "core/objects/object.h"
#include "core/objects/output_routing.h"
#include "core/text/error_state.h"
#include "output/print_options.h"
#include "output/zolvin_printer.h"
#include "platform/ui/ui.h"

#include <algorithm>
#include <string>

namespace zolvin {

namespace {

// The page state of the one table being printed (printing is not re-entrant); device units.
struct PrintState {
    int pageLeft = 0; // the page body; left and right centre the band
    int pageTop = 0;
    int pageRight = 0;
    int pageBottom = 0;
    int bodyTop = 0;            // top of the band's body on this page
    int penX = 0;               // left x of the cell being printed
    int cellRight = 0;          // its right x
    int penY = 0;               // top y of the line being printed
    int lineBottom = 0;         // penY + line height
    bool firstRowOnPage = true; // the row is the band's first on this page
    bool pageUsed = false;      // something printed since the last page end
    int printColumn = 0;        // the table column being printed
    int headerRuleY = 0;        // y of the double rule under the heading row; 0 none
    int lineNumber = -9;        // negative before the page's title, 1 the first body line
    int printCharWidth = 0;
    int usableWidth = 0;      // the page body's width before any centring
    int averageCharWidth = 1; // of "ij. i" / 5
    bool boxed = false;       // "Box around"
    bool repeatFirstColumn = false;
    bool cutBand = false; // the band holds one column wider than the page: cut at its edge
    int lineHeight = 1;
};

PrintState printState;

// The length of the text's start that is at most maxChars characters and at most width wide,
// cut between whole UTF-8 characters; its width in t.
std::size_t fittingPrefix(std::string_view text, int maxChars, int width,
                          const TZolvinPrinter &printer, int &t)
{
    std::size_t n = 0;
    int characters = 0;
    while (n < text.size() && characters < maxChars) {
        ++n;
        while (n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            ++n;
        ++characters;
    }
    t = printer.textWidth(text.substr(0, n));
    while (n > 0 && t > width) {
        --n;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
        t = printer.textWidth(text.substr(0, n));
    }
    return n;
}

} // namespace

void Table::print(const vstring &title, bool ask, platform::Window *parent)
{
    if (errorPending())
        return;
    if (ask && !programState().programRunning && askPrintOptions(parent, "TXTPRINTOPT") != 1)
        return;
    if (routeViewToOutput(*this) || errorPending())
        return;
    TZolvinPrinter &printer = zolvinPrinter();
    if (!printer.readSettings()) {
        setErrorWithText(errPrinterDriver, vstring(), vstring());
        return;
    }
    if (currentPrinter().driver == "TEXT") {
        // The text printer: the table's text form, as the terminal shows a view.
        const vstring text = textForm(true);
        if (!errorPending())
            platform::showTextView(typeNameOf(*this).toStdString(), title.toStdString(),
                                   text.toStdString());
        return;
    }
    if (!printer.startDocument(0, &title, 1, &font()))
        return;
    PrintState &s = printState;
    s = PrintState();
    const int L = printer.lineHeight;
    s.lineHeight = L;
    s.printCharWidth = printer.charWidth;
    s.repeatFirstColumn = fixedLeftColumn() || rowLabelColumn() > 0;
    s.boxed = printOptions().boxAround != 0;
    const int n = countedColumns();
    // Band-relative left edges of the columns; past the table's columns the last width repeats.
    std::vector<int> offsets(static_cast<std::size_t>(std::max(n, 0)) + 3, 0);
    for (std::size_t i = 0; i + 1 < offsets.size(); ++i) {
        if (static_cast<int>(i) < columnCount())
            offsets[i + 1] = offsets[i] + columnWidth(static_cast<int>(i)) * s.printCharWidth / 10;
        else
            offsets[i + 1] = i == 0 ? 0 : 2 * offsets[i] - offsets[i - 1];
    }
    platform::Rect body;
    printer.computePageLayout(body, 0);
    s.pageLeft = body.left;
    s.pageTop = body.top;
    s.pageRight = body.right;
    s.pageBottom = body.bottom;
    s.bodyTop = s.pageTop;
    s.penY = s.bodyTop;
    s.usableWidth = s.pageRight - s.pageLeft;
    const int P = printer.linesPerPage();
    const int R = countVisibleRows(purposePrint);
    s.pageUsed = false;
    // A label view's text column is narrowed to fit the page.
    if (kindCode() == 7 && n >= 2 && offsets[2] >= s.usableWidth - 2 * s.printCharWidth)
        offsets[2] = s.usableWidth - 2 * s.printCharWidth;

    int start = s.repeatFirstColumn ? 1 : 0;
    bool continues = false;
    bool titlePending = false;
    platform::DeviceContext *dc = printer.device();
    while (start < n && !errorPending()) {
        // The columns from start that fit the usable width.
        int w = s.repeatFirstColumn ? offsets[1] : 0;
        int before = w;
        int column = start;
        while (column < n && w < s.usableWidth) {
            before = w;
            w += offsets[static_cast<std::size_t>(column) + 1] -
                 offsets[static_cast<std::size_t>(column)];
            ++column;
        }
        int B = 0;
        int last = 0;
        if (w < s.usableWidth) {
            B = w;
            last = column - 1;
        } else {
            B = before;
            last = column - 2;
        }
        s.cutBand = last < start;
        if (s.cutBand) {
            // A column that fits no band prints alone, cut at the page's edge.
            last = start;
            B = s.usableWidth - (s.boxed ? 2 * s.printCharWidth : 0);
        }
        if (s.repeatFirstColumn)
            --start;
        if (s.boxed)
            B += 2 * s.printCharWidth;
        int row = firstShownRow();
        s.headerRuleY = 0;
        s.bodyTop = continues ? s.penY : s.pageTop;
        const int m = ((s.pageRight - s.pageLeft) - B) / 2;
        s.pageLeft += m;
        s.pageRight -= m;
        if (dc && s.cutBand)
            dc->setClip({s.pageLeft, 0, s.pageRight, printer.pageHeight});
        int Br = seekVisibleRow(row, purposePrint);
        s.firstRowOnPage = true;
        if (!continues)
            s.lineNumber = -9;
        s.averageCharWidth = std::max(printer.textWidth("ij. i") / 5, 1);
        while (row < R && !errorPending()) {
            s.pageUsed = true;
            s.penX = s.cellRight = s.pageLeft + s.printCharWidth;
            if (s.lineNumber < 0 || titlePending) {
                if (s.lineNumber < 0) {
                    s.penY = static_cast<int>(s.bodyTop - 2.5 * L);
                    if (!this->title().isEmpty()) {
                        const std::string_view text = this->title().view();
                        const int t = printer.textWidth(text);
                        printer.textOut(s.pageLeft + ((s.pageRight - s.pageLeft) - t + 1) / 2,
                                        s.penY, text);
                    }
                    s.penY = s.bodyTop;
                    s.lineNumber = 1;
                }
                titlePending = false;
                s.firstRowOnPage = true;
            }
            const int heading = ruleAfterRow();
            if (row == heading || (s.lineNumber == 1 && heading >= 0 && heading < row)) {
                printRow(heading, rowFlags(heading), s.lineNumber, offsets, start, last);
                if (s.boxed) {
                    if (isRuleRow(Br + 1, start, last))
                        s.penY -= L;
                    else
                        s.headerRuleY = s.penY + L;
                }
                s.penY += 2 * L;
                s.penX = s.cellRight = s.pageLeft + s.printCharWidth;
                s.lineBottom = s.penY + L;
                s.lineNumber += 2;
                s.firstRowOnPage = true;
                if (row == heading) {
                    ++row;
                    Br = nextVisibleRow(purposePrint);
                    if (row >= R)
                        break;
                }
            }
            const int f = rowFlags(Br);
            int first = start;
            int lastSlot = last;
            if ((f & 0x100) && last - start >= 1) {
                first = 0;
                lastSlot = last - start;
            }
            printRow(Br, f, P - s.lineNumber, offsets, first, lastSlot);
            if (isRuleRow(Br, first, lastSlot)) {
                const int inset = (s.boxed ? 0 : 1) * s.printCharWidth;
                if (!s.boxed || (1 < s.lineNumber && s.lineNumber < P - 1 && row < R - 1)) {
                    printer.doubleRule(inset + s.pageLeft, inset + s.pageRight, s.penY);
                } else {
                    // Where the frame takes its place, the rule takes no line either.
                    s.penY -= L;
                    if (s.lineNumber <= 1)
                        s.lineNumber = 0;
                }
            }
            s.penY += L;
            s.lineBottom = s.penY + L;
            Br = nextVisibleRow(purposePrint);
            s.firstRowOnPage = false;
            if (s.lineNumber >= P)
                printPage(true);
            ++row;
            ++s.lineNumber;
        }
        if (dc && s.cutBand)
            dc->clearClip();
        start = last + 1;
        if (start >= n || errorPending())
            break;
        s.lineNumber += 3;
        if (P - s.lineNumber < R) {
            // The next band starts a page of its own; a page just begun serves as it is.
            if (s.pageUsed)
                printPage(true);
            s.lineNumber = -9;
            continues = false;
        } else if (s.pageUsed) {
            printer.drawFrame(s.pageLeft, s.bodyTop, s.pageRight, s.penY, s.headerRuleY);
            titlePending = true;
            s.penY += 3 * L;
            continues = true;
        }
    }
    if (s.pageUsed && !errorPending())
        printPage(false);
    printer.endDocument();
}

void Table::printPage(bool newPage)
{
    PrintState &s = printState;
    TZolvinPrinter &printer = zolvinPrinter();
    printer.drawFrame(s.pageLeft, s.bodyTop, s.pageRight, s.penY, s.headerRuleY);
    if (newPage) {
        (void)printer.newPage();
        s.bodyTop = s.pageTop;
        // The rule under the heading belongs to the page it was drawn on.
        s.headerRuleY = 0;
    }
    s.lineNumber = -9;
    s.pageUsed = false;
    s.penY = s.bodyTop;
    s.lineBottom = s.penY + s.lineHeight;
}

void Table::printRow(int row, int flags, int linesLeft, const std::vector<int> &offsets, int first,
                     int last)
{
    PrintState &s = printState;
    TZolvinPrinter &printer = zolvinPrinter();
    const int L = s.lineHeight;
    const auto width = [&offsets](int column) {
        return offsets[static_cast<std::size_t>(column) + 1] -
               offsets[static_cast<std::size_t>(column)];
    };
    const bool spanning = (flags & rowSpanning) != 0;
    for (int i = first; i <= last; ++i) {
        s.printColumn = s.repeatFirstColumn && i == first ? 0 : i;
        int w = width(s.printColumn);
        // A column wider than the page is cut at the band's edge.
        if (s.cutBand)
            w = std::max(std::min(w, s.pageRight - s.penX), 0);
        int S = w;
        for (int j = i + 1; j <= last && isCellEmpty(j, row, false); ++j)
            S += width(j);
        s.cellRight += w;
        bool spanStarts = false;
        if (spanning) {
            const std::optional<vstring> second = cellText(1, row, false);
            const int spanColumn = s.repeatFirstColumn || (second && !second->isEmpty()) ? 1 : 0;
            if (s.printColumn < spanColumn) {
                s.cellRight -= w;
                continue;
            }
            // The span: from the left edge of its column (the band's left without a repeated
            // column 0) to the band's right edge.
            if (!s.repeatFirstColumn)
                s.penX = s.pageLeft;
            s.cellRight = s.pageRight;
            S = s.cellRight - s.penX;
            spanStarts = true;
        }
        if (s.cutBand)
            S = std::min(S, w);
        cell *c = getCell(s.printColumn, row);
        if (!c) {
            s.penX += w;
            if (spanStarts)
                break;
            continue;
        }
        if (!c->isEmpty()) {
            const std::optional<vstring> shown = c->text(false);
            const std::string_view text = shown ? shown->view() : std::string_view();
            int t = 0;
            const std::size_t k =
                fittingPrefix(text, std::max(S, 0) / s.averageCharWidth, S, printer, t);
            int offset = 0;
            if (spanStarts)
                offset =
                    std::max(0, s.pageLeft - s.penX + ((s.pageRight - s.pageLeft) - t + 1) / 2);
            else if (c->flags() & 0x04)
                offset = std::max(0, (s.cellRight - s.penX - t + 1) / 2);
            else if (c->flags() & 0x02)
                offset = w - t;
            printer.textOut(s.penX + offset, s.penY, text.substr(0, k));
            if (c->flags() & 0x20)
                printer.line(s.penX + offset, s.lineBottom - 1, s.penX + offset + t,
                             s.lineBottom - 1);
            S = 0;
        }
        if (!c->isBlankWhenEmpty() && dynamic_cast<const graphCell *>(c)) {
            const auto *bar = dynamic_cast<const graphCell *>(c);
            const auto x = [&](int mark) { return bar->mark(mark) * S / 253 + s.penX; };
            const auto isSet = [&](int mark) { return bar->mark(mark) != 255; };
            for (int mark = 3; mark <= 7; ++mark) {
                if (!isSet(mark) || (mark == 5 && s.printColumn == last))
                    continue;
                const int a = mark <= 5 ? 0 : L / 3;
                printer.line(x(mark), s.penY + a, x(mark), s.penY + L - a);
            }
            if (isSet(0)) {
                const int cx = x(0);
                const int cy = s.penY + L / 2;
                const int r = L / 5;
                printer.dot(cx - r, cy - r, cx + r, cy + r);
                if (isSet(8) && !s.firstRowOnPage)
                    printer.line(x(8), cy - L, cx, cy);
                if (isSet(9) && linesLeft != 0)
                    printer.line(cx, cy, x(9), cy + L);
            } else if (isSet(1) && isSet(2)) {
                const int inset = static_cast<int>(0.2 * L);
                printer.fillGrayBar(x(1), s.penY + inset, x(2) + 1, s.lineBottom - inset);
            }
        }
        const int flagsByte = c->flags();
        if (flagsByte & 0x08) {
            const int inset = (s.boxed ? 0 : 1) * s.printCharWidth;
            const int from = i == first ? inset + s.pageLeft : s.penX;
            const int to = i == last ? inset + s.pageRight : s.cellRight;
            printer.doubleRule(from, to, s.penY);
        }
        if (flagsByte & 0x10)
            printer.line(s.penX, s.lineBottom - 1, s.cellRight, s.lineBottom - 1);
        if (flagsByte & 0x80)
            printer.line(s.cellRight, s.lineBottom, s.cellRight, s.penY);
        s.penX += w;
        if (spanStarts)
            break;
    }
}

} // namespace zolvin
