// command_words.cpp: the words of a command's arguments.
#include "command/command_words.h"

#include "core/text/command.h"
#include "core/text/error_state.h"

namespace zolvin {

std::vector<vstring> commandWordsOf(const vstring &text)
{
    command scan(text);
    std::vector<vstring> words;
    for (vstring word = scan.nextToken(' '); !word.isEmpty() && !errorPending();
         word = scan.nextToken(' '))
        words.push_back(word);
    return words;
}

} // namespace zolvin
