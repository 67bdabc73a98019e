// option_words.h: the reader of a parsed option list, "(a, b=3, c)": words, their values, and
// checked integers and numbers.
#pragma once

#include "core/text/vstring.h"

#include <span>
#include <string_view>
#include <vector>

namespace zolvin {

// The options of a command or procedure as splitArguments (core/text/command.h)
// leaves them: one item a slot, "WORD" or "WORD=value", empty slots unused.
// A word matches whatever its case and the blanks around it; a value keeps
// its case, without the blanks around it. When a word is given twice the
// last one counts ("(lag=2, lag=4)" reads lag as 4), as a user who adds an
// option to the end of a line expects.
//
// The checked reads set the pending error (never an exception) and answer
// false; a word that is absent leaves the value as it was and answers true,
// so a default set before the read stays.
class OptionWords {
public:
    OptionWords() = default;
    explicit OptionWords(std::span<const vstring> options);

    // True when no option is given.
    bool empty() const { return items_.empty(); }
    // True when the word is given, alone or with a value.
    bool has(std::string_view word) const;
    // True when the word is given as word=value (the value may be empty).
    bool hasValue(std::string_view word) const;
    // The value after '=' of the word; empty when the word is absent or has none.
    vstring text(std::string_view word) const;
    // The value of word=n into value: an integer (optional sign, digits) from
    // min to max. Error 606 "Integer argument expected" for another text
    // (none, a fraction, a word), error 110 for an integer outside the range;
    // both name the word and the range in the message.
    [[nodiscard]] bool integer(std::string_view word, int min, int max, int &value) const;
    // The value of word=x into value: a number or NA (any case). Error 193
    // "Non numerical argument" naming the word for another text.
    [[nodiscard]] bool number(std::string_view word, double &value) const;

    // The words in the order given, upper case, each once per time given.
    std::vector<vstring> words() const;

    // One option as given.
    struct Option {
        vstring word;  // upper case, trimmed
        vstring value; // after '=', trimmed, case as typed
        bool hasValue = false;
        vstring typed; // the whole item as typed, trimmed
    };
    // The options in the order given, for the readers where a later word undoes
    // an earlier one ("(c, s)" is not "(s, c)") or a word's value is read where
    // it stands.
    std::span<const Option> given() const { return items_; }

private:
    const Option *find(std::string_view word) const;

    std::vector<Option> items_;
};

} // namespace zolvin
