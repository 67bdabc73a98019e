// text_object.cpp: the text object's payload, appenders, line readers, line index,
// specification lines and plain files.
#include "output/text_object.h"

#include "core/app/program_state.h"
#include "core/objects/class_attributes.h"
#include "core/objects/nobject.h"
#include "core/objects/output_routing.h"
#include "core/objects/type_codes.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "output/print_options.h"
#include "output/text_printing.h"
#include "output/view_display.h"
#include "workfile/store/file_specification.h"
#include "workfile/store/wf_format.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <memory>
#include <string_view>

namespace zolvin {

namespace {

// The words that open the non-specification lines of specification texts.
constexpr std::array<std::string_view, 22> specificationKeywords = {
    "INST",     "PARAM",  "@PARAM",     "@INST",  "@STACKINST", "ASSIGN",  "@ASSIGN", "@TRACE",
    "@EXCLUDE", "@",      "@SIGNAL",    "@STATE", "@EVAR",      "@MPRIOR", "@VPRIOR", "@ENAME",
    "@LOGL",    "@DERIV", "@DERIVSTEP", "@BYEQN", "@BYOBS",     "@TEMP"};

// Characters the first word of a specification line is taken from.
constexpr int firstWordScope = 10;

// A zero byte ends a line too, so a reader stops at one embedded in the text.
bool isLineEnd(char c)
{
    return c == '\r' || c == '\n' || c == '\0';
}

// Puts the file name in the subject of a file error just raised; a user
// break or lack of memory stays as it was.
void nameFileInError(const vstring &fileName, int codeBefore)
{
    // Only an error raised since codeBefore was taken gets the name. Both callers return early on
    // a pending error and pass errNone, so whatever is pending here came from their own file work.
    const int code = errorCode();
    if (codeBefore != errNone || code == errNone || code == errUserBreak || code == errOutOfMemory)
        return;
    forceError(code, fileName, errorDetail());
}

void setTextNotAvailable(const char *feature)
{
    setErrorWithText(errNotAvailable, vstring(feature), vstring());
}

} // namespace

// The extra byte holds the closing zero, which length_ does not count. A negative capacity counts
// as 0, and the payload may be null when the buffer could not be had.
TextObject::TextObject(int capacity)
    : viewObject(static_cast<std::size_t>(capacity < 0 ? 0 : capacity) + 1)
{
    if (char *text = payload())
        text[0] = '\0';
}

// Only the stored characters are copied; the read cursor, the line index and the font and wrap
// settings are not taken over.
TextObject::TextObject(const TextObject &other) : TextObject(0)
{
    appendText(&other);
}

TextObject::~TextObject() = default;

void TextObject::assign(const TextObject &other)
{
    if (errorPending())
        return;
    // The other text may be this one: copy it before emptying.
    const std::string bytes(other.view());
    (void)assignBytes(std::string_view());
    // Trimming the emptied buffer to one byte makes the append below grow it to just the bytes
    // needed, so no spare room from the old text remains.
    trimBuffer();
    appendBytes(bytes);
}

// ---- Object protocol ----------------------------------------------------------------

int TextObject::textRecordType() const
{
    return recordTextObject;
}

int TextObject::typeCode() const
{
    return typeText;
}

int TextObject::viewMenuIndex() const
{
    return 24;
}

NobAttr &TextObject::getAttributes()
{
    // The null entry closes the keyword list.
    static const KeywordEntry keywords[] = {{"TEXT", textViewText, textViewText}, {nullptr, -1, 0}};
    return classAttributes(AttributeClassKind::text, keywords);
}

// A negative code asks for the current view again. The text view is this object itself, not a new
// one; any other code hands attachView a null view.
viewObject *TextObject::makeView(int viewCode, int flag)
{
    if (viewCode < 0)
        viewCode = currentViewCode();
    viewObject *view = viewCode == textViewText ? this : nullptr;
    return attachView(viewCode, view, nullptr, flag != 0);
}

viewObject *TextObject::makeDetachedView(int viewCode)
{
    // makeView answers the text view with this object, which the caller cannot own separately, so
    // that case gets a frozen copy instead.
    viewObject *view = makeView(viewCode, 1);
    if (view != this)
        return view;
    return dynamic_cast<viewObject *>(freezeCopy());
}

ObjectWindow *TextObject::openWindow()
{
    return nobject::openWindow();
}

ObjectPane *TextObject::makePane(viewObject *, ObjectWindow *)
{
    setTextNotAvailable("Text panes");
    return nullptr;
}

void TextObject::print(const vstring &title)
{
    print(title, false, nullptr);
}

// Works in a fixed order: store the pane's edits, ask for options, offer the view to the output
// routing, and only then open a printer. Each step can end the print.
void TextObject::print(const vstring &title, bool ask, platform::Window *parent)
{
    // The text as its pane shows it.
    if (errorPending() || !syncFromWindow())
        return;
    // A running program is never stopped by the dialog, and any answer but 1 cancels the print.
    if (ask && !programState().programRunning && askPrintOptions(parent, "TXTPRINTOPT") != 1)
        return;
    // True means the routing took the view, so nothing goes to the printer.
    if (routeViewToOutput(*this) || errorPending())
        return;
    std::unique_ptr<TextPrinter> printer = makeTextPrinter();
    if (!printer)
        return;
    // The heading falls back from the given title to the object's name, then to "Untitled".
    vstring shown = title;
    if (shown.isEmpty())
        shown = nameText();
    if (shown.isEmpty())
        shown = vstring("Untitled");
    printText(*this, shown, *printer);
}

vstring TextObject::textForm(bool forDisplay)
{
    if (errorPending())
        return vstring();
    if (forDisplay)
        return viewDisplayText(*this);
    syncFromWindow();
    return vstring(view());
}

nobject *TextObject::freezeCopy()
{
    // The copy takes the text as edited in its pane, stored first.
    if (errorPending() || !syncFromWindow())
        return nullptr;
    // The length is read after the pane was stored, so the copy has room for the edited text. The
    // unique_ptr frees the copy on a failure below; on success the caller owns it.
    auto copy = std::make_unique<TextObject>(length_);
    if (errorPending() || !copy->assignBytes(view()))
        return nullptr;
    copy->setViewFlag(0);
    copy->noWordWrap_ = noWordWrap_;
    copy->fixedPitchFont_ = fixedPitchFont_;
    return copy.release();
}

// ---- Appending ----------------------------------------------------------------------

int TextObject::payloadSize() const
{
    return payloadCount(1);
}

// The closing zero is left out. The view points into the payload, so it must not be used after a
// call that resizes the buffer.
std::string_view TextObject::view() const
{
    const char *text = payload();
    return text ? std::string_view(text, static_cast<std::size_t>(length_)) : std::string_view();
}

// Makes room for n bytes in all, closing zero included. Callers add up n in 64 bits, so a sum past
// the 32-bit limit arrives here whole and is refused rather than wrapped. With 100 bytes held and
// 101 needed, the buffer grows to 150.
bool TextObject::ensurePayload(std::int64_t n)
{
    if (n <= payloadSize())
        return true;
    // The text's length is a 32-bit count; a text that would outgrow it fails
    // as memory does.
    if (n > INT_MAX) {
        setErrorCode(errOutOfMemory);
        return false;
    }
    // Growth by half again at least: a text built line by line costs time in
    // proportion to its length, not to its square.
    const std::int64_t grown = std::min<std::int64_t>(
        INT_MAX, static_cast<std::int64_t>(payloadSize()) + payloadSize() / 2);
    return resizePayload(static_cast<std::size_t>(std::max(n, grown)));
}

// The base of the other appenders: it keeps length_ and the closing zero in step. Adding "de" to a
// text of length 3 makes length_ 5 and puts the zero at text[5].
void TextObject::appendBytes(std::string_view bytes)
{
    if (!ensurePayload(static_cast<std::int64_t>(length_) +
                       static_cast<std::int64_t>(bytes.size()) + 1))
        return;
    char *text = payload();
    if (!bytes.empty())
        std::memcpy(text + length_, bytes.data(), bytes.size());
    length_ += static_cast<int>(bytes.size());
    text[length_] = '\0';
}

void TextObject::appendLine(std::string_view line)
{
    if (errorPending())
        return;
    // Room for the line, CR, LF and the closing zero is made at once, so a lack of memory cannot
    // leave a line in the text without its ending.
    if (!ensurePayload(static_cast<std::int64_t>(length_) + static_cast<std::int64_t>(line.size()) +
                       3))
        return;
    appendBytes(line);
    appendBytes("\r\n");
}

void TextObject::appendLineShown(const vstring &line)
{
    if (errorPending())
        return;
    // While a pane shows the text, the line goes to the pane and the payload is not touched here;
    // syncFromWindow asks the pane to store its text.
    if (shownPane_) {
        shownPane_->appendLine(line.view());
        return;
    }
    appendLine(line);
}

void TextObject::appendText(const TextObject *other)
{
    if (errorPending() || !other)
        return;
    // The other text may be this one: copy it first.
    const std::string bytes(other->view());
    appendBytes(bytes);
}

// The pane takes single lines, so the text is cut at its line ends: "a\r\n\r\nb" gives "a", an
// empty line and "b". A line end at the very end of the text adds no further line.
void TextObject::appendTextShown(const TextObject *other)
{
    if (errorPending() || !other)
        return;
    if (!shownPane_) {
        appendText(other);
        return;
    }
    // The other text may be this one: copy it first.
    const std::string copied(other->view());
    std::string_view rest(copied);
    while (!rest.empty()) {
        std::size_t end = rest.find_first_of("\r\n");
        const std::string_view line = rest.substr(0, end);
        shownPane_->appendLine(line);
        if (end == std::string_view::npos)
            break;
        // CR LF, LF CR or a lone CR or LF ends the line.
        const char first = rest[end];
        // Two equal characters, such as LF LF, are two line ends, so only a differing second one
        // is taken along.
        ++end;
        if (end < rest.size() && (rest[end] == '\r' || rest[end] == '\n') && rest[end] != first)
            ++end;
        rest.remove_prefix(end);
    }
}

// Takes the source's bytes up to the first zero: a payload of "abc", zero, "xyz", zero adds only
// "abc". The last byte counts as the terminator and is left out. Copying first lets the source be
// this object.
void TextObject::appendObjectBytes(const bufferObject &source)
{
    if (errorPending())
        return;
    const int size = source.payloadCount(1);
    if (size <= 0)
        return;
    const std::string bytes(source.payload(), static_cast<std::size_t>(size - 1));
    appendBytes(std::string_view(bytes.data(), std::strlen(bytes.c_str())));
}

void TextObject::trimBuffer()
{
    if (errorPending() || !resizePayload(static_cast<std::size_t>(length_) + 1))
        return;
    payload()[length_] = '\0';
}

// Replaces the text but keeps spare room in the buffer. When it is refused or finds no memory, the
// old length, cursor and index stay.
bool TextObject::assignBytes(std::string_view bytes)
{
    if (errorPending())
        return false;
    // The closing zero must also fit in the 32-bit count, so INT_MAX bytes are already too many.
    if (bytes.size() >= static_cast<std::size_t>(INT_MAX)) {
        setErrorCode(errOutOfMemory);
        return false;
    }
    if (!ensurePayload(static_cast<std::int64_t>(bytes.size()) + 1))
        return false;
    if (!bytes.empty()) // an empty view may have no data at all
        std::memmove(payload(), bytes.data(), bytes.size());
    length_ = static_cast<int>(bytes.size());
    payload()[length_] = '\0';
    // The cursor and the line starts are offsets into the old text and mean nothing in the new
    // one.
    readCursor_ = 0;
    lineIndex_.clear();
    return true;
}

bool TextObject::setText(std::string_view text)
{
    if (!assignBytes(text))
        return false;
    trimBuffer();
    return !errorPending();
}

void TextObject::copyTextTo(std::string &destination) const
{
    // A caller never keeps stale content in the destination when an error is pending.
    if (errorPending()) {
        destination.clear();
        return;
    }
    destination.assign(view());
}

// ---- Reading ------------------------------------------------------------------------

std::optional<vstring> TextObject::readLine(int mode, int limit)
{
    // Reads the next line from readCursor_ up to limit, where 0 means the whole text. The cursor
    // is left on the line's ending, not past it, and the next call steps over that. After "a" in
    // "a\r\n\r\nb" the next everyLine read gives an empty line, then "b".
    const char *text = payload();
    if (errorPending() || !text)
        return std::nullopt;
    int end = limit == 0 ? std::min(length_, payloadSize()) : std::min(limit, length_);
    if (end < 0)
        end = 0;
    int start = readCursor_ < 0 ? 0 : readCursor_;
    if (mode == skipEmptyLines) {
        // Passing over everything up to a blank skips empty lines and also drops the next line's
        // indentation. The unsigned cast keeps bytes from 128 up, as in UTF-8 letters, from
        // counting as blanks.
        while (start < end && static_cast<unsigned char>(text[start]) <= 32)
            ++start;
    } else if (start < end && isLineEnd(text[start])) {
        const char first = text[start++];
        if (start < end && (text[start] == '\r' || text[start] == '\n') && text[start] != first &&
            first != '\0')
            ++start;
    }
    // A line ending at the very end of the text leads here, so it yields no extra empty line.
    if (start >= end) {
        readCursor_ = end;
        return std::nullopt;
    }
    int stop = start;
    while (stop < end && !isLineEnd(text[stop]))
        ++stop;
    readCursor_ = stop;
    vstring line(std::string_view(text + start, static_cast<std::size_t>(stop - start)));
    line.tabsToBlanks();
    return line;
}

std::optional<vstring> TextObject::firstLine(int mode)
{
    // The pane's edits are stored before reading starts, so the cursor runs over the current text.
    syncFromWindow();
    readCursor_ = 0;
    return readLine(mode, 0);
}

// Counts lines by reading them, so lines of blanks alone do not count and the cursor ends up at
// the end of the text.
int TextObject::countLines()
{
    int count = 0;
    for (auto line = firstLine(skipEmptyLines); line; line = readLine(skipEmptyLines, 0))
        ++count;
    return count;
}

// Records for each non-empty line the offset from which readLine finds it. That is the end of the
// line before, not its first character: "ab\r\n\r\ncd" gives 0 and 2. lineAt and currentLineNumber
// depend on this index.
int TextObject::buildLineIndex()
{
    const int count = countLines();
    if (count == 0 || errorPending()) {
        lineIndex_.clear();
        return 0;
    }
    // The first line's entry stays 0, which is where firstLine starts reading.
    lineIndex_.assign(static_cast<std::size_t>(count), 0);
    (void)firstLine(skipEmptyLines);
    for (int i = 1; i < count; ++i) {
        lineIndex_[static_cast<std::size_t>(i)] = readCursor_;
        (void)readLine(skipEmptyLines, 0);
    }
    return count;
}

// The index must have been built by buildLineIndex; it is not built on demand. i counts from 0,
// and the cursor moves, so readLine goes on with the line after it.
std::optional<vstring> TextObject::lineAt(int i)
{
    if (errorPending())
        return std::nullopt;
    if (lineIndex_.empty()) {
        setErrorCode(errLineStartsUnset);
        return std::nullopt;
    }
    if (i < 0 || i >= static_cast<int>(lineIndex_.size())) {
        setErrorCode(errIndexRange);
        return std::nullopt;
    }
    readCursor_ = lineIndex_[static_cast<std::size_t>(i)];
    return readLine(skipEmptyLines, 0);
}

// Gives the 0-based number of the line last read by counting the starts before the cursor. With
// starts 0 and 2, a cursor at 2, after the first line, gives 0, and one at 8 gives 1. Before any
// reading it gives -1.
int TextObject::currentLineNumber()
{
    if (lineIndex_.empty()) {
        setErrorCode(errLineStartsUnset);
        return 0;
    }
    int below = 0;
    for (const std::int32_t start : lineIndex_)
        below += start < readCursor_ ? 1 : 0;
    return below - 1;
}

// Gives the part of a line that belongs to the specification, or nothing for an empty line, a
// comment or a line opened by one of the keywords.
std::optional<vstring> TextObject::specificationText(const vstring &line)
{
    int start = 0;
    while (start < line.length() && static_cast<unsigned char>(line[start]) < 32)
        ++start;
    // The first word comes from at most ten characters, whose cut may leave a
    // parenthesis or a quote open: that is no error of the line.
    const int codeBefore = errorCode();
    // mid counts from 1, hence start + 1. Ten characters just hold the longest keywords,
    // @STACKINST and @DERIVSTEP; a smaller scope would stop them from matching.
    command scope(line.mid(start + 1, firstWordScope));
    vstring word = scope.nextToken(' ');
    if (codeBefore == errNone &&
        (errorCode() == errUnmatchedParenthesis || errorCode() == errUnmatchedQuotes))
        (void)dropRecoverableError();
    // The keywords are in capitals, so the word is raised to match them in any case.
    word.assignUpperCase(vstring(word.trimmed()).text());
    word.stripArguments();
    if (word.isEmpty() || word[0] == '\'')
        return std::nullopt;
    for (const std::string_view keyword : specificationKeywords)
        if (word.view() == keyword)
            return std::nullopt;
    // The line up to a comment; control characters before it dropped.
    int end = line.findChar('\'');
    // findChar counts from 1 and gives 0 when there is no quote. In "y c x 'note" the quote is at
    // 7, so six characters stay, the blank before the quote among them.
    end = end == 0 ? line.length() : end - 1;
    while (end > start && static_cast<unsigned char>(line[end - 1]) < 32)
        --end;
    return line.mid(start + 1, end - start);
}

std::optional<vstring> TextObject::firstSpecLine()
{
    syncFromWindow();
    readCursor_ = 0;
    return nextSpecLine();
}

// Goes on from the cursor, passing over lines that specificationText refuses. A pending error ends
// the search like the end of the text, so callers tell them apart by errorPending().
std::optional<vstring> TextObject::nextSpecLine()
{
    while (auto line = readLine(skipEmptyLines, 0))
        if (auto text = specificationText(*line))
            return text;
    return std::nullopt;
}

// ---- Panes and files ------------------------------------------------------------------

bool TextObject::syncFromWindow()
{
    // Without a pane the payload is already current, which counts as success.
    return shownPane_ ? shownPane_->storeText(false) : true;
}

void TextObject::applyText() {}

// The whole file is read into a separate buffer first, so a failed or short read leaves the
// present text as it was. An empty file empties the text.
bool TextObject::loadFile(const vstring &fileName)
{
    if (errorPending())
        return false;
    FileSpecification file;
    if (file.openNamedForReading(fileName, true)) {
        const std::int64_t size = file.size();
        // A 32-bit length must hold the text: a larger file is no text we can read.
        if (size >= (std::int64_t{1} << 31) - 1)
            setErrorWithText(errReadingFile, fileName,
                             vstring("a file of 2147483647 bytes or more"));
        std::string bytes;
        if (!errorPending() && size > 0) {
            bytes.resize(static_cast<std::size_t>(size));
            if (file.read(bytes.data(), size) != size && !errorPending())
                setErrorWithText(errReadingFile, fileName, vstring("the file ended early"));
        }
        if (!errorPending() && assignBytes(bytes))
            unsavedChanges_ = false;
    }
    file.abandon();
    // Runs after the file is given up, so it also sees an error raised by that step.
    nameFileInError(fileName, errNone);
    return !errorPending();
}

bool TextObject::writeFile(const vstring &fileName, bool allowExisting)
{
    if (errorPending())
        return false;
    FileSpecification file;
    if (file.openNamedForAtomicWriting(fileName, true, allowExisting)) {
        // length_ leaves out the closing zero, so the file holds the text's bytes alone.
        file.write(view().data(), length_);
        if (errorPending())
            file.abandon();
        else
            (void)file.close();
    }
    // Errors from opening, writing and closing all arrive here, which is why close's result can be
    // ignored above.
    nameFileInError(fileName, errNone);
    if (errorPending())
        return false;
    // Only a write that raised no error marks the text as saved and enters the file among the
    // recent ones.
    unsavedChanges_ = false;
    zolvinIni().addRecentFile(fileName, false);
    return true;
}

// Replaces an existing file without asking.
bool TextObject::saveFile(const vstring &fileName)
{
    return writeFile(fileName, true);
}

bool TextObject::storeAs(const vstring &name, qzDatabase *database, bool replace)
{
    if (errorPending())
        return false;
    // Only an object whose type code is plain text becomes a file, and only without a database; a
    // derived class with another code goes to storeToDatabase.
    if (typeCode() == typeText && !database)
        return writeFile(name, replace);
    return storeToDatabase(database, name, 0);
}

} // namespace zolvin
