// symbol_table.cpp: symbols and their hashed tables.
#include "command/program/symbol_table.h"

#include "core/text/na.h"
#include "core/text/string_tools.h"
#include "core/text/text_case.h"

#include <string>

namespace zolvin {

// Keeps program names as heap-allocated symbols chained in hashed buckets. Adding and finding both
// turn the name into a key through tableKey and hash that key, so spelling variants such as " !x"
// and "!X" meet in the same bucket. The table owns its symbols and frees them in clear, while a
// symbol frees its own value unless the borrowed flag marks it as the caller's. The forget methods
// drop pointers to objects and workfiles that are going away, and leave the symbols in place.
Symbol::Symbol(const vstring &name, int kind) : kind(kind), name(name) {}

Symbol::~Symbol()
{
    releaseValue();
}

void Symbol::releaseValue()
{
    // Deleting a borrowed value would destroy the caller's variable while the caller still uses
    // it.
    if ((flags & symbolBorrowed) == 0) {
        delete text_;
        delete number_;
    }
    // With both pointers null a second release deletes nothing, and the next setString makes a
    // fresh text.
    text_ = nullptr;
    number_ = nullptr;
}

void Symbol::setString(const vstring &value)
{
    // While a borrowed text is bound, text_ is not null, so the assignment writes straight into
    // the caller's variable.
    if (!text_)
        text_ = new vstring;
    *text_ = value;
}

void Symbol::borrowString(vstring *value)
{
    // The owned value must go before the flag is set; afterwards releaseValue would take it for
    // borrowed and leak it.
    releaseValue();
    flags |= symbolBorrowed;
    text_ = value;
}

void Symbol::borrowScalar(double *value)
{
    releaseValue();
    flags |= symbolBorrowed | symbolHasScalar;
    number_ = value;
}

vstring symbolKey(std::string_view name)
{
    std::size_t start = 0;
    std::size_t end = name.size();
    while (start < end && isBlankChar(name[start]))
        ++start;
    while (end > start && isBlankChar(name[end - 1]))
        --end;
    // For "  !x " start is 2 and end is 4, which gives "!X"; a name of blanks gives an empty key.
    std::string key(name.substr(start, end - start));
    for (char &c : key)
        c = asciiUpper(c);
    return vstring(std::string_view(key));
}

namespace {

// The key a table files a name under: a string literal's symbol
// ("SLITERAL*" + text + "*") keeps the text as written, case and blanks
// included; every other name is trimmed and upper-cased.
vstring tableKey(std::string_view name)
{
    constexpr std::string_view literalPrefix = "SLITERAL*";
    // The comparison is case-sensitive, and substr shortens itself for names under nine
    // characters.
    if (name.substr(0, literalPrefix.size()) == literalPrefix)
        return vstring(name);
    return symbolKey(name);
}

} // namespace

// A count of zero or less becomes one bucket, so the modulo in find and add has no zero divisor.
SymbolTable::SymbolTable(int bucketCount)
    : buckets_(static_cast<std::size_t>(bucketCount > 0 ? bucketCount : 1), nullptr)
{
}

SymbolTable::~SymbolTable()
{
    clear();
}

std::uint32_t SymbolTable::hashName(std::string_view upperName)
{
    std::uint32_t h = 0;
    for (char c : upperName) {
        h = (h << 4) + static_cast<unsigned char>(c);
        // The top four bits are folded into bits 4 to 7 and then cleared, so h stays below 2^28
        // and the next shift loses nothing. "AB" gives 65, then 65 * 16 + 66 = 1106.
        const std::uint32_t g = h & 0xF0000000u;
        if (g != 0)
            h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

Symbol *SymbolTable::find(std::string_view name) const
{
    const vstring key = tableKey(name);
    const std::size_t bucket = hashName(key.view()) % buckets_.size();
    for (Symbol *symbol = buckets_[bucket]; symbol; symbol = symbol->nextSymbol)
        if (symbol->name == key)
            return symbol;
    return nullptr;
}

Symbol *SymbolTable::add(std::string_view name, int kind)
{
    const vstring key = tableKey(name);
    const std::size_t bucket = hashName(key.view()) % buckets_.size();
    // No search for an existing symbol is made: a second one of the same name goes in front and
    // hides the older from find.
    auto *symbol = new Symbol(key, kind);
    // Kind 1417 also covers string objects, so the '%' is what tells a program string here.
    if (kind == kindProgramScalar)
        symbol->setScalar(0.0);
    else if (kind == kindString && key[0] == '%')
        symbol->setString(vstring());
    symbol->nextSymbol = buckets_[bucket];
    buckets_[bucket] = symbol;
    return symbol;
}

void SymbolTable::clear()
{
    for (Symbol *&head : buckets_) {
        while (head) {
            // The link is read before the delete, since it lives in the symbol being destroyed.
            Symbol *next = head->nextSymbol;
            delete head;
            head = next;
        }
    }
}

void SymbolTable::forgetObject(const object *gone)
{
    for (Symbol *symbol : symbols())
        if (symbol->boundObject == gone) {
            symbol->boundObject = nullptr;
            symbol->boundWorkfile = nullptr;
        }
}

void SymbolTable::forgetWorkfile(const workfile *gone)
{
    for (Symbol *symbol : symbols())
        if (symbol->boundWorkfile == gone) {
            // The bound object belongs to that workfile, so both pointers go together.
            symbol->boundObject = nullptr;
            symbol->boundWorkfile = nullptr;
        }
}

std::vector<Symbol *> SymbolTable::symbols() const
{
    std::vector<Symbol *> all;
    for (Symbol *head : buckets_)
        for (Symbol *symbol = head; symbol; symbol = symbol->nextSymbol)
            all.push_back(symbol);
    return all;
}

} // namespace zolvin
