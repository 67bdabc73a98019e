// graph_option_words.h: the reader of the graph procedures' word lists and the parsers of their
// values (colours, symbols, line patterns, hatches, axes, numbers).
#pragma once

#include "core/text/command.h"
#include "core/text/vstring.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

namespace zolvin {

// One word of a word list: the token as read, the word without its sign and
// argument list, its value (0 after '-', else 1) and its arguments.
struct GraphWord {
    vstring token;    // the whole token, for messages
    vstring word;     // upper case (quoted text excepted), sign and arguments removed
    int value = 1;    // 0 for a leading '-'
    vstring slots[4]; // the arguments, trimmed; unused slots empty
    bool hasSign = false;
};

// Reads a word list token by token (blanks separate; parentheses and quotes
// keep a token whole). The text is upper-cased outside double quotes first.
class GraphWordReader {
public:
    explicit GraphWordReader(const vstring &text);
    // The next word with at most argumentSlots arguments cut off (the words
    // of wholeGroupWords take their parenthesised text whole as one argument);
    // false at the end or with an error set (216 for more arguments than
    // slots, a bad parenthesis or quote).
    [[nodiscard]] bool next(GraphWord &out, int argumentSlots,
                            std::initializer_list<std::string_view> wholeGroupWords = {});

private:
    command text_;
};

// The option item at index, or an empty text past the list.
const vstring &graphOption(std::span<const vstring> options, int index);
// Whether an item equals the word exactly.
bool hasGraphOptionWord(std::span<const vstring> options, std::string_view word);
// For the first item whose character after one optional '+' or '-' is the
// letter: -1 after '-', else +1; 0 when no item has it.
int graphOptionLetterSign(std::span<const vstring> options, char letter);

// The number of a text (blanks around it allowed), or nothing when it is none or NA.
std::optional<double> graphNumber(const vstring &text);

// Whether a length in the graph's hundredths of a point fits the int the
// layout keeps it in.
bool graphUnitsFit(double units);

// A colour: BLUE, RED, GREEN, or three integers 0-255 (red, green, blue) as
// red + green x 256 + blue x 65536; nothing for a bad or missing part.
std::optional<std::uint32_t> parseGraphColour(std::span<const vstring> slots);
// A symbol index 0-11, or 0x80 for NONE (numbers 1-13 count from 1); nothing when bad.
std::optional<int> parseGraphSymbol(const vstring &text);
// A line pattern 0-9, or 0x80 for NONE (numbers 1-11 count from 1); nothing when bad.
std::optional<int> parseGraphLinePattern(const vstring &text);
// A hatch 0-6 (NONE, DIAGCROSS, HORIZONTAL, FDIAGONAL, VERTICAL, CROSS, BDIAGONAL).
std::optional<int> parseGraphHatch(const vstring &text);
// An axis 0-3 (LEFT, RIGHT, BOTTOM, TOP or their first letters).
std::optional<int> parseGraphAxis(const vstring &text);

} // namespace zolvin
