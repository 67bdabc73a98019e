// text_printing.h: printing a text: the printer operations it needs, the lines cut to the
// page's width between whole characters, and the printer users get (the printer object).
#pragma once

#include "core/text/vstring.h"

#include <memory>
#include <string_view>

namespace zolvin {

class TextObject;

// The printing area of a page, in printer units; y grows downwards.
struct PageArea {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The printer operations text printing uses. The printer owns its document.
class TextPrinter {
public:
    virtual ~TextPrinter() = default;
    // Starts a document with the title (on its first page); false ends printing.
    [[nodiscard]] virtual bool startDocument(const vstring &title, bool fixedPitch) = 0;
    // The text page's printing area.
    virtual PageArea pageArea() const = 0;
    // The height of one printed line.
    virtual int lineHeight() const = 0;
    // The printer font's width of the text.
    virtual int textWidth(std::string_view text) const = 0;
    virtual void newPage() = 0;
    virtual void printTextAt(int x, int y, std::string_view text) = 0;
    // Draws a box on the current page; here nothing (a printer without lines).
    virtual void drawFrame(const PageArea &box) {}
    // Ends the document; false (error pending) when it could not be finished.
    [[nodiscard]] virtual bool endDocument() = 0;
};

// The characters of the line's start that fit the width: at most maxChars
// bytes, fewer while their width passes it, cut only between whole UTF-8
// characters; at least one character, so that a page narrower than one
// character still prints every character, one per line.
int fittingLength(std::string_view line, int maxChars, int width, const TextPrinter &printer);

// Prints the text's lines (empty ones kept) from the top of the page,
// each cut into pieces that fit the width, starting a new page when a line
// would pass the bottom. Nothing when the document cannot start. Framed, each
// page's lines get a box around them: the page's width, from a quarter line
// above the first line to a quarter line below the last.
void printText(TextObject &text, const vstring &title, TextPrinter &printer, bool framed = false);

// Makes the printer a print goes to; null (error pending) when it cannot.
using TextPrinterFactory = std::unique_ptr<TextPrinter> (*)();
// Installs the printer of text printing; null restores the printer object's (the text page
// body, a 10-point font, its pages and files), or on the standard output printer the lines
// as a text view.
void installTextPrinterFactory(TextPrinterFactory factory);
// A printer from the installed factory.
std::unique_ptr<TextPrinter> makeTextPrinter();

} // namespace zolvin
