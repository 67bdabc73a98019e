// logl_text.cpp: the statement lines of a likelihood text.
#include "system/logl_text.h"

#include "output/text_object.h"

#include <string>
#include <string_view>

namespace zolvin {

// Walks the text once while depth counts the open parentheses. A blank ends a word only at depth 0
// and is dropped inside a group, so "@param c( 1) 0.5" gives "@param", "c(1)" and "0.5". An
// unclosed "(" keeps everything after it in one word.
std::vector<vstring> splitLoglWords(const vstring &text)
{
    std::vector<vstring> words;
    std::string word;
    int depth = 0;
    for (const char c : text.view()) {
        if ((c == ' ' || c == '\t') && depth == 0) {
            if (!word.empty())
                words.emplace_back(std::string_view(word));
            word.clear();
            continue;
        }
        // A ")" with nothing open leaves depth at 0; a negative depth would stop blanks from
        // parting words.
        if (c == '(')
            ++depth;
        else if (c == ')' && depth > 0)
            --depth;
        if (c != ' ' && c != '\t')
            word += c;
    }
    if (!word.empty())
        words.emplace_back(std::string_view(word));
    return words;
}

std::vector<LoglLine> readLoglLines(const TextObject &text)
{
    std::vector<LoglLine> lines;
    const std::string_view all = text.view();
    std::size_t start = 0;
    // start may equal the size: an empty text, or one ending in a line break, gets a last empty
    // pass that leaves by the break below.
    while (start <= all.size()) {
        std::size_t end = all.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = all.size();
        std::string_view line = all.substr(start, end - start);
        start = end + 1;
        if (const std::size_t quote = line.find('\''); quote != std::string_view::npos)
            line = line.substr(0, quote);
        std::vector<vstring> words = splitLoglWords(vstring(line));
        if (words.empty()) {
            if (end == all.size())
                break;
            continue;
        }
        LoglLine parsed;
        std::string first(words.front().upperCased().view());
        // The argument is cut before first is shortened and runs to the last ")": "LOGL(A(1))"
        // gives "A(1)", 9 - 4 - 1 = 4 characters.
        if (const std::size_t open = first.find('('); open != std::string::npos) {
            const std::size_t close = first.rfind(')');
            parsed.argument = vstring(std::string_view(first).substr(
                open + 1,
                close == std::string::npos || close < open ? std::string::npos : close - open - 1));
            first.resize(open);
        }
        parsed.keyword = vstring(std::string_view(first));
        parsed.words.assign(words.begin() + 1, words.end());
        lines.push_back(std::move(parsed));
        if (end == all.size())
            break;
    }
    return lines;
}

} // namespace zolvin
