// cell.h: the cells of table views (text, number, matrix-element and bar cells), their flag byte
// and kinds, and the 16-byte packed form in which dense tables keep them.
#pragma once

#include "core/text/vstring.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace zolvin {

class BaseMatrix;

// Bits of a cell's flag byte; they combine.
enum CellFlag : std::uint8_t {
    cellReadOnly = 0x01,        // the grid refuses to edit it; cleared by packing
    cellRightJustified = 0x02,  // wins over centred
    cellCentred = 0x04,         // the default of every new cell; neither bit: left
    cellDoubleRule = 0x08,      // drawn as a double line ('=' across the column)
    cellSingleRuleUnder = 0x10, // a single rule under the cell
    cellUnderlined = 0x20,
    cellParenthesized = 0x40, // a number shown in parentheses
    cellRuleAtRight = 0x80,   // a vertical rule on the right side
};

// The kind byte of a cell.
enum CellKind : std::int8_t {
    cellKindEmpty = 0,
    cellKindHeapText = 1,      // strCell
    cellKindMatrixElement = 2, // matCell; never packed as such
    cellKindValue = 3,         // valCell
    cellKindBar = 4,           // graphCell
    cellKindInlineText = 5,    // inlineCell
    cellKindTextReference = 6, // strRefCell; never packed as such
};

// Longest text an inline cell holds, in bytes (the 10-byte field less its zero).
inline constexpr int inlineTextMaxBytes = 9;
// Mark bytes of a bar cell; 255 is an unset mark.
inline constexpr int barMarkCount = 10;
inline constexpr std::uint8_t barMarkUnset = 255;

// One cell as a dense table stores it: 16 bytes laid out as the cell object
// from its flag byte on. Bytes 0 to 3 are reserved (zero). The payload by
// kind: 1 bytes 6-9 the index of the text in the table's string store
// (little-endian); 3 width (byte 6), decimals (byte 7) and the double (bytes
// 8-15, little-endian); 4 the ten marks; 5 the text and its zero.
struct PackedTableCell {
    std::uint32_t reserved = 0;
    std::uint8_t flags = 0;
    std::int8_t kind = cellKindEmpty;
    std::array<std::uint8_t, 10> payload{};
};
static_assert(sizeof(PackedTableCell) == 16, "a packed cell is 16 bytes");

// The texts of a table's heap-text cells: a packed kind-1 cell holds an index
// into its table's store, never a pointer. Indices of removed texts are reused.
class CellStringStore;

// Packs a text as a text cell with the flag byte (the read-only bit left out): inline when it
// fits the 10-byte field with its zero, else kind 1 with a copy in the store.
void packTextCell(const vstring &text, std::uint8_t flags, PackedTableCell &packed,
                  CellStringStore &store);

class CellStringStore {
public:
    // Stores a copy of the text and answers its index.
    std::uint32_t add(const vstring &text);
    // The text of an index; null for an index that holds none.
    const vstring *find(std::uint32_t index) const;
    // Frees the text of an index; nothing for an index that holds none.
    void remove(std::uint32_t index);
    // Texts held.
    int count() const;

private:
    // Room the store takes at its first text: a results table holds a handful.
    static constexpr std::size_t firstCapacity = 8;

    std::vector<std::optional<vstring>> texts_; // by index; empty slots are free
    std::vector<std::uint32_t> freeIndices_;    // slots to reuse, most recent last
};

// The base of every cell: a flag byte and a kind. Cells are members of
// tables (one reusable prototype per kind) or packed bytes; they are never
// deleted through the base.
class cell {
public:
    cell(std::uint8_t flags, std::int8_t kind) : flags_(flags), kind_(kind) {}
    cell(const cell &) = default;
    cell &operator=(const cell &) = default;

    // The display text; with fullPrecision a number's full-precision form.
    // None when the cell has no text to show (the base, bar cells).
    virtual std::optional<vstring> text(bool fullPrecision) const;
    // The text for a column of the given width in characters: `text`(false),
    // except for bar cells.
    virtual std::optional<vstring> textForWidth(int widthInChars) const;
    // Sets the content from a text; nothing here.
    virtual void setText(const vstring &text);
    // True when the cell has no content; true here.
    virtual bool isEmpty() const;
    // Whether an empty cell of the class draws nothing; false only for bar cells.
    virtual bool isBlankWhenEmpty() const;
    // Writes the packed form: the flag byte without the read-only bit, the
    // kind and the payload. Heap texts go into the store.
    virtual void packInto(PackedTableCell &packed, CellStringStore &store) const;
    // Sets the content from a number and a format spec w.d (0: keep); nothing here.
    virtual void setNumber(double value, double spec);
    // Sets the number format from a code; nothing here.
    virtual void setFormat(int code);

    std::uint8_t flags() const { return flags_; }
    void setFlags(std::uint8_t flags) { flags_ = flags; }
    std::int8_t kind() const { return kind_; }
    bool isRightJustified() const { return (flags_ & cellRightJustified) != 0; }
    bool isCentred() const { return !isRightJustified() && (flags_ & cellCentred) != 0; }

protected:
    ~cell() = default;

private:
    std::uint8_t flags_; // CellFlag bits
    std::int8_t kind_;   // CellKind
};

// A text cell owning its text on the heap (kind 1); no text means empty.
class strCell : public cell {
public:
    strCell() : cell(cellCentred, cellKindHeapText) {}
    strCell(const strCell &other);
    strCell &operator=(const strCell &other);
    ~strCell() = default;

    // Its text; the empty text when it has none.
    std::optional<vstring> text(bool fullPrecision) const override;
    // Without a text an empty s changes nothing and another s becomes the
    // text; with one, an empty s removes it and another replaces it.
    void setText(const vstring &text) override;
    bool isEmpty() const override;
    // Kind 5 inline for a text of at most 9 bytes (none: an empty inline
    // text), else kind 1 with a copy in the store.
    void packInto(PackedTableCell &packed, CellStringStore &store) const override;
    // The number's text in a field of spec w.d (-10 for 0) as its text.
    void setNumber(double value, double spec) override;

private:
    std::unique_ptr<vstring> text_; // null when the cell is empty
};

// A text cell with the text itself as a member (kind 6), the prototype of
// computed tables.
class strRefCell : public cell {
public:
    strRefCell() : cell(cellCentred, cellKindTextReference) {}

    std::optional<vstring> text(bool fullPrecision) const override;
    void setText(const vstring &text) override;
    bool isEmpty() const override;
    // As `strCell::packInto`.
    void packInto(PackedTableCell &packed, CellStringStore &store) const override;
    // As `strCell::setNumber`.
    void setNumber(double value, double spec) override;

private:
    vstring text_;
};

// A text of at most 9 bytes kept in the cell (kind 5).
class inlineCell : public cell {
public:
    inlineCell() : cell(cellCentred, cellKindInlineText) {}

    std::optional<vstring> text(bool fullPrecision) const override;
    // Copies at most 9 bytes; a longer text is cut (at a whole UTF-8 character).
    void setText(const vstring &text) override;
    bool isEmpty() const override;
    void packInto(PackedTableCell &packed, CellStringStore &store) const override;
    // Loads the text of a packed kind-5 cell.
    void loadFrom(const PackedTableCell &packed);

private:
    std::array<char, inlineTextMaxBytes + 1> text_{}; // zero-terminated
};

// The base of the number cells: a width and decimals that select the number format.
//  width < 0: best fit in |width| characters; width > 0: fixed with `decimals`
//  decimals in the narrowest field; width 0: the general 14-digit form.
class numCell : public cell {
public:
    numCell(std::int8_t kind, std::int8_t width, std::int8_t decimals)
        : cell(cellCentred, kind), width_(width), decimals_(decimals)
    {
    }

    // The number text: empty for an empty cell; with fullPrecision "%.12g"
    // (NA: empty); else `formatNumberDigits` with parentheses for flag 0x40
    // (a leading blank stays outside them) or, right-justified, one leading
    // blank dropped.
    std::optional<vstring> text(bool fullPrecision) const override;
    // code < 0: width code, decimals 0; code >= 0: width 12, decimals code.
    void setFormat(int code) override;
    void packInto(PackedTableCell &packed, CellStringStore &store) const override;
    // The value; NA here.
    virtual double value() const;

    // width = spec truncated toward zero; decimals = the first decimal digit
    // of the spec when width > 0, else 0 (10.4 gives 10 and 4).
    void setWidthAndDecimals(double spec);
    std::int8_t width() const { return width_; }
    std::int8_t decimals() const { return decimals_; }
    // Sets both format bytes as they are (a packed cell's).
    void setFormatBytes(std::int8_t width, std::int8_t decimals)
    {
        width_ = width;
        decimals_ = decimals;
    }

private:
    std::int8_t width_;
    std::int8_t decimals_;
};

// A number cell holding its value (kind 3); never empty.
class valCell : public numCell {
public:
    valCell() : numCell(cellKindValue, -10, 0) {}

    // Value = the lenient number of the text (NA when it has no digits).
    void setText(const vstring &text) override;
    bool isEmpty() const override;
    // Stores the value; a spec other than 0 sets the format.
    void setNumber(double value, double spec) override;
    double value() const override { return value_; }
    // Loads flags, width, decimals and value of a packed kind-3 cell.
    void loadFrom(const PackedTableCell &packed);

private:
    double value_ = 0.0;
};

// A number cell showing one element of a matrix (kind 2, live spreadsheets).
// The matrix is not owned; it outlives the cell's use.
class matCell : public numCell {
public:
    matCell() : numCell(cellKindMatrixElement, -10, 0) {}

    // Shows the element at (first, second) of the matrix (null: none); the
    // element accessor is given the second index first.
    void setElement(BaseMatrix *matrix, std::int32_t first, std::int32_t second);
    // The element = the lenient number of the text, unless the cell is empty.
    void setText(const vstring &text) override;
    bool isEmpty() const override;
    // Kind 3 with the element's current value.
    void packInto(PackedTableCell &packed, CellStringStore &store) const override;
    // The element and the format, unless the cell is empty.
    void setNumber(double value, double spec) override;
    double value() const override;

private:
    double *element() const;

    BaseMatrix *matrix_ = nullptr; // not owned; null: no element
    std::int32_t first_ = 0;
    std::int32_t second_ = 0;
};

// A bar-chart cell (kind 4): ten mark bytes, 255 unset. Marks 3 to 5 draw
// '|', 6 and 7 '.', mark 0 a '*' (or, when unset, a run of '*' from mark 1
// to mark 2); mark 3 is the reference at the centre.
class graphCell : public cell {
public:
    // Flag byte 4, kind 4, every mark unset.
    graphCell();

    std::optional<vstring> text(bool fullPrecision) const override;
    // The bar text of a column of the width (empty for a width below 1).
    std::optional<vstring> textForWidth(int widthInChars) const override;
    bool isBlankWhenEmpty() const override;
    // Sets the first seven marks to the eighth less one.
    void resetMarks();
    std::uint8_t mark(int i) const { return marks_[static_cast<std::size_t>(i)]; }
    void setMark(int i, std::uint8_t value) { marks_[static_cast<std::size_t>(i)] = value; }
    void packInto(PackedTableCell &packed, CellStringStore &store) const override;
    void loadFrom(const PackedTableCell &packed);

private:
    std::array<std::uint8_t, barMarkCount> marks_;
};

// The text of a packed text cell (kind 1 through the store, kind 5 inline);
// none for other kinds.
std::optional<vstring> packedCellText(const PackedTableCell &packed, const CellStringStore &store);

} // namespace zolvin
