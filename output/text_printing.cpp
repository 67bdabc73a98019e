// text_printing.cpp: text cut into printed lines, and the PDF printer of text.
#include "output/text_printing.h"

#include "core/settings/fonts.h"
#include "core/text/error_state.h"
#include "output/print_options.h"
#include "output/text_object.h"
#include "output/zolvin_printer.h"
#include "platform/ui/ui.h"

#include <string>

namespace zolvin {

namespace {

TextPrinterFactory installedFactory = nullptr;

// Whether the byte continues a UTF-8 character (10xxxxxx).
bool isContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The length of the first whole character of the text (at least one byte).
int firstCharacterLength(std::string_view text)
{
    std::size_t n = 1;
    while (n < text.size() && isContinuationByte(text[n]))
        ++n;
    return static_cast<int>(n);
}

// Prints on the printer object: its text page body, job font and pages.
class PrinterObjectTextPrinter final : public TextPrinter {
public:
    bool startDocument(const vstring &title, bool fixedPitch) override
    {
        FontDescription font;
        font.height = -10;
        font.pitchAndFamily = fixedPitch ? 1 : 2;
        font.faceName = vstring(fixedPitch ? "Courier New" : "Arial");
        return zolvinPrinter().startDocument(0, &title, 1, &font) != 0;
    }
    PageArea pageArea() const override
    {
        platform::Rect body;
        zolvinPrinter().computePageLayout(body, 0);
        return {body.left, body.top, body.right, body.bottom};
    }
    int lineHeight() const override { return zolvinPrinter().lineHeight; }
    int textWidth(std::string_view text) const override { return zolvinPrinter().textWidth(text); }
    void newPage() override { (void)zolvinPrinter().newPage(); }
    void printTextAt(int x, int y, std::string_view text) override
    {
        zolvinPrinter().textOut(x, y, text);
    }
    void drawFrame(const PageArea &box) override
    {
        zolvinPrinter().drawFrame(box.left, box.top, box.right, box.bottom, 0);
    }
    bool endDocument() override
    {
        zolvinPrinter().endDocument();
        return !errorPending();
    }
};

// Writes the printed lines, one a line, to standard output as a text view: a page of
// 66 lines of 80 characters, a character one unit wide.
class StandardOutputTextPrinter final : public TextPrinter {
public:
    bool startDocument(const vstring &title, bool) override
    {
        title_ = title.toStdString();
        return true;
    }
    PageArea pageArea() const override { return {0, 0, 80, 66}; }
    int lineHeight() const override { return 1; }
    int textWidth(std::string_view text) const override
    {
        int characters = 0;
        for (const char c : text)
            characters += isContinuationByte(c) ? 0 : 1;
        return characters;
    }
    void newPage() override { text_ += "\f"; }
    void printTextAt(int, int, std::string_view text) override
    {
        text_.append(text);
        text_ += "\n";
    }
    bool endDocument() override
    {
        platform::showTextView("Text", title_, text_);
        return true;
    }

private:
    std::string title_;
    std::string text_;
};

} // namespace

int fittingLength(std::string_view line, int maxChars, int width, const TextPrinter &printer)
{
    if (line.empty())
        return 0;
    std::size_t n = std::min(line.size(), static_cast<std::size_t>(std::max(maxChars, 1)));
    while (n < line.size() && isContinuationByte(line[n]))
        --n; // never inside a character
    while (n > 0 && printer.textWidth(line.substr(0, n)) > width) {
        --n;
        while (n > 0 && isContinuationByte(line[n]))
            --n;
    }
    // Not even one character fits: it goes on a line of its own all the same.
    if (n == 0)
        n = static_cast<std::size_t>(firstCharacterLength(line));
    return static_cast<int>(n);
}

void printText(TextObject &text, const vstring &title, TextPrinter &printer, bool framed)
{
    if (errorPending() || !printer.startDocument(title, text.fixedPitchFont() != 0))
        return;
    const PageArea area = printer.pageArea();
    const int width = area.right - area.left;
    const int height = std::max(printer.lineHeight(), 1);
    const int sampleWidth = std::max(printer.textWidth("abciij"), 1);
    // The widest piece that can fit: six sample characters per sample width.
    const int maxChars =
        static_cast<int>(static_cast<long long>(std::max(width, 0)) * 6 / sampleWidth) + 2;
    // A framed page keeps a quarter line free inside the box at its top and bottom.
    const int inset = framed ? height / 4 : 0;
    const int top = area.top + inset;
    const int bottom = area.bottom - inset;
    const auto closePage = [&](int lastY) {
        if (framed)
            printer.drawFrame({area.left, area.top, area.right, lastY + inset});
    };
    int y = top;
    bool pageHasLines = false;
    for (auto line = text.firstLine(everyLine); line; line = text.readLine(everyLine, 0)) {
        std::string_view rest = line->view();
        do {
            const int n = fittingLength(rest, maxChars, width, printer);
            if (pageHasLines && y + height > bottom) {
                closePage(y);
                printer.newPage();
                y = top;
            }
            printer.printTextAt(area.left, y, rest.substr(0, static_cast<std::size_t>(n)));
            pageHasLines = true;
            y += height;
            rest.remove_prefix(static_cast<std::size_t>(n));
        } while (!rest.empty());
    }
    if (pageHasLines)
        closePage(y);
    (void)printer.endDocument();
}

void installTextPrinterFactory(TextPrinterFactory factory)
{
    installedFactory = factory;
}

std::unique_ptr<TextPrinter> makeTextPrinter()
{
    if (installedFactory)
        return installedFactory();
    if (!zolvinPrinter().readSettings()) {
        setErrorWithText(errPrinterDriver, vstring(), vstring());
        return nullptr;
    }
    if (currentPrinter().driver == "TEXT")
        return std::make_unique<StandardOutputTextPrinter>();
    return std::make_unique<PrinterObjectTextPrinter>();
}

} // namespace zolvin
