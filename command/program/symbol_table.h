// symbol_table.h: the symbols of a program run (program variables and the names statements
// use, each with its name kind) and the hashed tables that hold them.
#pragma once

#include "core/text/na.h"
#include "core/text/vstring.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace zolvin {

class object;
class workfile;

// Name kind codes of the language.
enum NameKind : int {
    kindUnknown = 0,          // the name is not valid (an error is pending)
    kindNumber = 257,         // a number written as text
    kindProgramScalar = 1400, // "!name"
    kindCoefficientVector = 1401,
    kindColumnVector = 1402,
    kindEquation = 1403,
    kindGraph = 1404,
    kindGroup = 1405,
    kindMatrix = 1406,
    kindModel = 1407,
    kindNewName = 1408,     // a legal name that is not (yet) an object
    kindOtherObject = 1409, // an object of a type no type word names
    kindPool = 1410,
    kindProgram = 1411,
    kindSubstitutedName = 1412, // holds '!' or '%' after its first character
    kindRowVector = 1413,
    kindScalar = 1414,
    kindSeries = 1415,
    kindSample = 1416,
    kindString = 1417, // "%name" or a string object
    kindSymmetricMatrix = 1418,
    kindSystem = 1419,
    kindTable = 1420,
    kindText = 1421,
    kindVar = 1422,
};

// Flag bits of a symbol.
inline constexpr unsigned symbolHasScalar = 0x08; // the value is a number substitution may read
inline constexpr unsigned symbolBorrowed = 0x10;  // the value belongs to someone else (an argument)

// One name of a program run: the object it was last resolved to, its kind
// and, for a program variable, its value. A program scalar holds a number, a
// program string a text. A symbol owns its value unless the value is
// borrowed (a subroutine argument bound to the caller's variable).
class Symbol {
public:
    Symbol(const vstring &name, int kind);
    ~Symbol();
    Symbol(const Symbol &) = delete;
    Symbol &operator=(const Symbol &) = delete;

    // The program string's text; null when the symbol holds none.
    const vstring *stringValue() const { return text_; }
    vstring *stringValue() { return text_; }
    // Sets the text, making an owned one when the symbol holds none.
    void setString(const vstring &value);
    // Whether the symbol holds a number (flag 0x08).
    bool hasScalar() const { return (flags & symbolHasScalar) != 0 && number_; }
    // The number; NA when the symbol holds none.
    double scalarValue() const { return hasScalar() ? *number_ : naValue; }
    // Sets the number, making an owned one (and setting flag 0x08) when none.
    void setScalar(double value)
    {
        if (!number_)
            number_ = new double(0.0);
        *number_ = value;
        flags |= symbolHasScalar;
    }
    // Binds the symbol to a value owned elsewhere (flag 0x10): it is read and
    // written there and not destroyed with the symbol.
    void borrowString(vstring *value);
    void borrowScalar(double *value);

    object *boundObject = nullptr;     // the object the name was last resolved to
    workfile *boundWorkfile = nullptr; // the workfile of that object
    Symbol *nextSymbol = nullptr;      // the next symbol of the same bucket
    int kind = kindUnknown;            // NameKind code
    int resolvedKind = kindUnknown;    // for kind 1412: the kind after substitution
    unsigned flags = 0;                // symbolHasScalar, symbolBorrowed
    vstring name;                      // upper case; a string literal's as written

private:
    void releaseValue();

    vstring *text_ = nullptr;  // the program string's value
    double *number_ = nullptr; // the program scalar's value
};

// Symbols hashed by name into a fixed number of buckets. A program's globals
// have 257 buckets; a command line's globals and a subroutine call's tables 1.
class SymbolTable {
public:
    explicit SymbolTable(int bucketCount = 1);
    ~SymbolTable();
    SymbolTable(const SymbolTable &) = delete;
    SymbolTable &operator=(const SymbolTable &) = delete;

    // The symbol of the name (trimmed and upper-cased first), or null.
    Symbol *find(std::string_view name) const;
    // A new symbol at the head of its bucket. A program scalar ("!name", kind
    // 1400) starts with the number 0, a program string ("%name", kind 1417)
    // with an empty text.
    Symbol *add(std::string_view name, int kind);
    // Destroys every symbol.
    void clear();
    // Symbols bound to the object, or into the workfile, lose the binding.
    void forgetObject(const object *gone);
    void forgetWorkfile(const workfile *gone);

    int bucketCount() const { return static_cast<int>(buckets_.size()); }
    // Every symbol, bucket by bucket, each bucket newest first.
    std::vector<Symbol *> symbols() const;

    // The ELF (PJW) hash of an upper-case name.
    static std::uint32_t hashName(std::string_view upperName);

private:
    std::vector<Symbol *> buckets_; // bucket heads; chains through Symbol::nextSymbol
};

// The trimmed, upper-cased form a table keys its names by.
vstring symbolKey(std::string_view name);

} // namespace zolvin
