// cell.cpp: the text, number, matrix-element and bar cells and their packed form.
#include "output/cell.h"

#include "core/text/na.h"
#include "core/text/number_text.h"
#include "numeric/matrix/base_matrix.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace zolvin {

namespace {

// The flag byte a packed cell keeps: the read-only bit is never stored.
std::uint8_t packedFlags(const cell &source)
{
    // The operands are promoted to int, hence the cast back. Flags 0x05, read-only and centred,
    // are packed as 0x04.
    return static_cast<std::uint8_t>(source.flags() & ~cellReadOnly);
}

// Packs a text as a text cell of the text rules: inline when it fits the
// 10-byte field with its zero, else kind 1 with a copy in the store.
void packText(const vstring *text, std::uint8_t flags, PackedTableCell &packed,
              CellStringStore &store)
{
    // Starting from a blank cell keeps the reserved bytes and the unused payload zero. If the old
    // cell held an index into the store, its text is not freed here; the caller has to remove it.
    packed = PackedTableCell{};
    packed.flags = flags;
    if (text && text->length() > inlineTextMaxBytes) {
        packed.kind = cellKindHeapText;
        // The index goes in with its lowest byte first, whatever the machine's byte order: 258
        // becomes 2, 1, 0, 0. `packedCellText` reads it back the same way.
        const std::uint32_t index = store.add(*text);
        for (int i = 0; i < 4; ++i)
            packed.payload[static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(index >> (8 * i));
        return;
    }
    // A null text is packed like an empty one, with the payload all zero. At most nine bytes are
    // copied, so the tenth stays zero and ends the text.
    packed.kind = cellKindInlineText;
    if (text)
        std::memcpy(packed.payload.data(), text->text(), static_cast<std::size_t>(text->length()));
}

void storeDouble(std::uint8_t *at, double value)
{
    // Shifting the bit pattern, rather than copying memory, fixes the byte order as little-endian
    // on every machine.
    const auto bits = std::bit_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

double loadDouble(const std::uint8_t *at)
{
    // Goes from the highest byte down, undoing `storeDouble`.
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | at[i];
    return std::bit_cast<double>(bits);
}

// The number written into a text cell: the field of the spec, -10 for 0.
vstring numberAsText(double value, double spec)
{
    return formatNumberInField(value, spec == 0.0 ? -10.0f : static_cast<float>(spec));
}

// The length of a UTF-8 prefix of at most n bytes that ends at a whole character.
int wholeCharacterPrefix(const vstring &text, int n)
{
    // A text that fits is taken whole, so below this point `text[n]` is a byte inside the text.
    if (text.length() <= n)
        return text.length();
    // Bytes of the form 10xxxxxx continue a character. If a two-byte character occupies bytes 8
    // and 9 and n is 9, the cut would split it, so n moves back to 8.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

// Position of a bar mark: the centre moved by the mark's distance from the
// reference, scaled to the column and clamped to it.
int barPosition(int value, int reference, int centre, int last)
{
    // Adding 127, about half of 253, rounds to the nearest column. The distance is made positive
    // first so that both sides of the reference round alike. With value 180, reference 127 and
    // last 20 it is (53 * 20 + 127) / 253 = 4.
    const int distance = (std::abs(value - reference) * last + 127) / 253;
    const int position = centre + (value < reference ? -distance : distance);
    return position < 0 ? 0 : position > last ? last : position;
}

} // namespace

void packTextCell(const vstring &text, std::uint8_t flags, PackedTableCell &packed,
                  CellStringStore &store)
{
    // `packText` stores the flags as given, so the read-only bit has to be removed here.
    packText(&text, static_cast<std::uint8_t>(flags & ~cellReadOnly), packed, store);
}

// ---- CellStringStore ----------------------------------------------------------------

std::uint32_t CellStringStore::add(const vstring &text)
{
    // The slot freed last is reused first, so the vector grows only when no slot is free.
    if (!freeIndices_.empty()) {
        const std::uint32_t index = freeIndices_.back();
        freeIndices_.pop_back();
        texts_[index] = text;
        return index;
    }
    if (texts_.empty())
        texts_.reserve(firstCapacity);
    // Growth can move the texts, so a pointer from `find` must not be kept across an `add`.
    texts_.emplace_back(text);
    return static_cast<std::uint32_t>(texts_.size() - 1);
}

const vstring *CellStringStore::find(std::uint32_t index) const
{
    if (index >= texts_.size() || !texts_[index])
        return nullptr;
    return &*texts_[index];
}

void CellStringStore::remove(std::uint32_t index)
{
    // Without this test, removing an index twice would list it twice as free, and two later texts
    // would share one slot.
    if (index >= texts_.size() || !texts_[index])
        return;
    texts_[index].reset();
    freeIndices_.push_back(index);
}

int CellStringStore::count() const
{
    // Every empty slot is listed exactly once in `freeIndices_`, so the difference is the number
    // of texts: five slots with two free hold three.
    return static_cast<int>(texts_.size() - freeIndices_.size());
}

// ---- cell ---------------------------------------------------------------------------

std::optional<vstring> cell::text(bool) const
{
    return std::nullopt;
}

std::optional<vstring> cell::textForWidth(int) const
{
    // The call is virtual, so a class that overrides only `text` gets the right text for its
    // columns too.
    return text(false);
}

void cell::setText(const vstring &) {}

bool cell::isEmpty() const
{
    return true;
}

bool cell::isBlankWhenEmpty() const
{
    return true;
}

void cell::packInto(PackedTableCell &packed, CellStringStore &) const
{
    packed = PackedTableCell{};
    packed.flags = packedFlags(*this);
    packed.kind = kind();
}

void cell::setNumber(double, double) {}

void cell::setFormat(int) {}

// ---- strCell ------------------------------------------------------------------------

strCell::strCell(const strCell &other) : cell(other)
{
    // The base constructor has copied flags and kind. The text gets a copy of its own, because
    // each cell owns its text alone.
    if (other.text_)
        text_ = std::make_unique<vstring>(*other.text_);
}

strCell &strCell::operator=(const strCell &other)
{
    if (this == &other)
        return *this;
    cell::operator=(other);
    text_ = other.text_ ? std::make_unique<vstring>(*other.text_) : nullptr;
    return *this;
}

std::optional<vstring> strCell::text(bool) const
{
    // The answer always holds a text: a cell without one gives an empty text, not none.
    return text_ ? *text_ : vstring();
}

void strCell::setText(const vstring &text)
{
    // An empty text is dropped rather than stored, so `isEmpty` need only look at the pointer.
    if (text.isEmpty()) {
        text_.reset();
        return;
    }
    if (text_)
        *text_ = text;
    else
        text_ = std::make_unique<vstring>(text);
}

bool strCell::isEmpty() const
{
    return !text_;
}

void strCell::packInto(PackedTableCell &packed, CellStringStore &store) const
{
    packText(text_.get(), packedFlags(*this), packed, store);
}

void strCell::setNumber(double value, double spec)
{
    // Only the formatted text is kept; the number itself cannot be recovered from the cell at full
    // precision.
    setText(numberAsText(value, spec));
}

// ---- strRefCell ---------------------------------------------------------------------

std::optional<vstring> strRefCell::text(bool) const
{
    return text_;
}

void strRefCell::setText(const vstring &text)
{
    text_ = text;
}

bool strRefCell::isEmpty() const
{
    return text_.isEmpty();
}

void strRefCell::packInto(PackedTableCell &packed, CellStringStore &store) const
{
    // The member always exists, so an empty text reaches `packText` as a text of length zero and
    // becomes an empty inline cell.
    packText(&text_, packedFlags(*this), packed, store);
}

void strRefCell::setNumber(double value, double spec)
{
    setText(numberAsText(value, spec));
}

// ---- inlineCell ---------------------------------------------------------------------

std::optional<vstring> inlineCell::text(bool) const
{
    return vstring(text_.data());
}

void inlineCell::setText(const vstring &text)
{
    // Clearing all ten bytes first removes the tail of a longer earlier text and leaves the
    // closing zero in place, since at most nine bytes are copied.
    text_.fill(0);
    const int n = wholeCharacterPrefix(text, inlineTextMaxBytes);
    std::memcpy(text_.data(), text.text(), static_cast<std::size_t>(n));
}

bool inlineCell::isEmpty() const
{
    return text_[0] == 0;
}

void inlineCell::packInto(PackedTableCell &packed, CellStringStore &) const
{
    packed = PackedTableCell{};
    packed.flags = packedFlags(*this);
    packed.kind = cellKindInlineText;
    // The field and the payload are both ten bytes, so the zero goes along and the store is not
    // needed.
    std::memcpy(packed.payload.data(), text_.data(), text_.size());
}

void inlineCell::loadFrom(const PackedTableCell &packed)
{
    setFlags(packed.flags);
    std::memcpy(text_.data(), packed.payload.data(), text_.size());
    // Ends the text even if the payload uses all ten bytes, since `text` reads up to the first
    // zero.
    text_[inlineTextMaxBytes] = 0;
}

// ---- numCell ------------------------------------------------------------------------

std::optional<vstring> numCell::text(bool fullPrecision) const
{
    // `isEmpty` is virtual: a `matCell` without an element shows nothing here, while a `valCell`
    // always goes on to its value.
    if (isEmpty())
        return vstring();
    const double v = value();
    // This form ignores the cell's width, decimals, parentheses and justification.
    if (fullPrecision)
        return isNA(v) ? vstring() : formatNumberInField(v, 0.0f);
    vstring number = formatNumberDigits(v, width_, decimals_);
    const bool leadingBlank = number[0] == ' ';
    // Parentheses are tested before justification, so a right-justified number in parentheses
    // keeps its blank. " 3.14" becomes " (3.14)" and "3.14" becomes "(3.14)"; `mid(2)` starts at
    // the second character.
    if (flags() & cellParenthesized)
        return leadingBlank ? " (" + number.mid(2) + ")" : "(" + number + ")";
    if (isRightJustified() && leadingBlank)
        return number.mid(2);
    return number;
}

void numCell::setFormat(int code)
{
    if (code < 0) {
        width_ = static_cast<std::int8_t>(code);
        decimals_ = 0;
        return;
    }
    width_ = 12;
    decimals_ = static_cast<std::int8_t>(code);
}

void numCell::packInto(PackedTableCell &packed, CellStringStore &) const
{
    packed = PackedTableCell{};
    packed.flags = packedFlags(*this);
    // The kind is fixed instead of taken from `kind()`, so a matrix element is also packed as a
    // plain value, without a link to its matrix.
    packed.kind = cellKindValue;
    // A negative width survives the unsigned byte: -10 is stored as 246, and `valCell::loadFrom`
    // casts it back to -10.
    packed.payload[0] = static_cast<std::uint8_t>(width_);
    packed.payload[1] = static_cast<std::uint8_t>(decimals_);
    storeDouble(packed.payload.data() + 2, value());
}

double numCell::value() const
{
    return naValue;
}

void numCell::setWidthAndDecimals(double spec)
{
    // A spec outside the signed byte (or NA) cannot be a format: it keeps the cell's.
    if (!(spec > -129.0 && spec < 128.0))
        return;
    const auto width = static_cast<int>(std::trunc(spec));
    width_ = static_cast<std::int8_t>(width);
    // The 0.01 makes up for binary rounding. 8.2 is stored slightly below 8.2, so (8.2 - 8) * 10
    // falls just short of 2 and would be cut to 1.
    decimals_ = width > 0 ? static_cast<std::int8_t>((spec - width) * 10 + 0.01) : 0;
}

// ---- valCell ------------------------------------------------------------------------

void valCell::setText(const vstring &text)
{
    value_ = toNumberLenient(text.view());
}

bool valCell::isEmpty() const
{
    // An NA value counts as content too, so it is formatted like any number and not left blank.
    return false;
}

void valCell::setNumber(double value, double spec)
{
    value_ = value;
    // A spec of 0 must not reach `setWidthAndDecimals`, which would take it as width 0 and
    // overwrite the format.
    if (spec != 0.0)
        setWidthAndDecimals(spec);
}

void valCell::loadFrom(const PackedTableCell &packed)
{
    // The payload offsets mirror `numCell::packInto`, and both must change together. The kind is
    // not checked, so the caller has to choose this cell by the packed kind.
    setFlags(packed.flags);
    setFormatBytes(static_cast<std::int8_t>(packed.payload[0]),
                   static_cast<std::int8_t>(packed.payload[1]));
    value_ = loadDouble(packed.payload.data() + 2);
}

// ---- matCell ------------------------------------------------------------------------

void matCell::setElement(BaseMatrix *matrix, std::int32_t first, std::int32_t second)
{
    // Only the position is kept. The element is looked up at each use, so the cell shows changes
    // made to the matrix afterwards.
    matrix_ = matrix;
    first_ = first;
    second_ = second;
}

double *matCell::element() const
{
    // The second index is passed first; swapping them would show the transposed element.
    return matrix_ ? matrix_->elementAddress(second_, first_) : nullptr;
}

void matCell::setText(const vstring &text)
{
    if (double *target = element())
        *target = toNumberLenient(text.view());
}

bool matCell::isEmpty() const
{
    return element() == nullptr;
}

void matCell::packInto(PackedTableCell &packed, CellStringStore &store) const
{
    // `value()` is virtual, so this packs the element as it is now; later changes to the matrix do
    // not reach the packed cell.
    numCell::packInto(packed, store);
}

void matCell::setNumber(double value, double spec)
{
    // Writes go straight into the matrix. Without an element the format stays unchanged as well.
    double *target = element();
    if (!target)
        return;
    *target = value;
    if (spec != 0.0)
        setWidthAndDecimals(spec);
}

double matCell::value() const
{
    const double *source = element();
    return source ? *source : naValue;
}

// ---- graphCell ----------------------------------------------------------------------

graphCell::graphCell() : cell(cellCentred, cellKindBar)
{
    marks_.fill(barMarkUnset);
}

std::optional<vstring> graphCell::text(bool) const
{
    // A bar cannot be drawn without a column width, so only `textForWidth` gives a text.
    return std::nullopt;
}

std::optional<vstring> graphCell::textForWidth(int widthInChars) const
{
    if (widthInChars < 1)
        return vstring();
    std::string bar(static_cast<std::size_t>(widthInChars), ' ');
    const int last = widthInChars - 1;
    // An unset mark 3 counts as 255 here, which puts the centre in the last column. With width 20
    // and reference 127 the centre is 20 * 127 / 253 = 10.
    const int reference = marks_[3];
    // The centre is clamped like every mark: a reference of 253 or more
    // would put it past the last column.
    int centre = widthInChars * reference / 253;
    centre = centre > last ? last : centre;
    // Unset marks are skipped. A mark equal to the reference has distance 0 and falls on the
    // centre.
    auto put = [&](int markIndex, char c) {
        const int v = marks_[static_cast<std::size_t>(markIndex)];
        if (v != barMarkUnset)
            bar[static_cast<std::size_t>(barPosition(v, reference, centre, last))] = c;
    };
    // Where marks share a column the later one wins, so dots cover bars and the star of mark 0
    // covers both.
    put(3, '|');
    put(4, '|');
    put(5, '|');
    put(6, '.');
    put(7, '.');
    if (marks_[0] == barMarkUnset) {
        // Marks 1 and 2 are not tested for being unset; the clamping in `barPosition` keeps both
        // ends inside the text. If mark 1 lies right of mark 2, no star is drawn.
        const int from = barPosition(marks_[1], reference, centre, last);
        const int to = barPosition(marks_[2], reference, centre, last);
        for (int position = from; position <= to; ++position)
            bar[static_cast<std::size_t>(position)] = '*';
        // The run may have covered the centre, so its bar is drawn again. A cell with every mark
        // unset and width 5 gives four blanks and a '|'.
        bar[static_cast<std::size_t>(centre)] = '|';
    } else {
        put(0, '*');
    }
    return vstring(std::string_view(bar));
}

bool graphCell::isBlankWhenEmpty() const
{
    // `isEmpty` is inherited and true for bar cells, so this answer is what tells a caller that
    // there is still something to draw.
    return false;
}

void graphCell::resetMarks()
{
    // The loop stops before mark 7, so all seven get the same value: 200 gives 199. An unset mark
    // 7 gives 254, which counts as set, and 0 wraps round to 255, which is unset.
    for (int i = 0; i < 7; ++i)
        marks_[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(marks_[7] - 1);
}

void graphCell::packInto(PackedTableCell &packed, CellStringStore &) const
{
    packed = PackedTableCell{};
    packed.flags = packedFlags(*this);
    packed.kind = cellKindBar;
    // The ten marks fill the payload exactly.
    std::memcpy(packed.payload.data(), marks_.data(), marks_.size());
}

void graphCell::loadFrom(const PackedTableCell &packed)
{
    setFlags(packed.flags);
    std::memcpy(marks_.data(), packed.payload.data(), marks_.size());
}

std::optional<vstring> packedCellText(const PackedTableCell &packed, const CellStringStore &store)
{
    if (packed.kind == cellKindInlineText) {
        // The extra byte stays zero and ends a text that uses all nine bytes.
        char text[inlineTextMaxBytes + 1] = {};
        std::memcpy(text, packed.payload.data(), inlineTextMaxBytes);
        return vstring(text);
    }
    if (packed.kind != cellKindHeapText)
        return std::nullopt;
    // Puts the index together from its highest byte down, the reverse of `packText`.
    std::uint32_t index = 0;
    for (int i = 3; i >= 0; --i)
        index = (index << 8) | packed.payload[static_cast<std::size_t>(i)];
    const vstring *text = store.find(index);
    // An index that holds no text gives an empty text, while none is kept for cells that are not
    // text cells.
    return text ? *text : vstring();
}

} // namespace zolvin
