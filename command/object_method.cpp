// object_method.cpp: NAME.PROC split into the object and its procedure.
#include "command/object_method.h"

#include "command/command_interpreter.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/scan_cursor.h"
#include "core/text/vstring.h"

#include <cctype>
#include <string_view>

namespace zolvin {

namespace {

bool isAsciiLetter(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

bool isAsciiDigit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Whether the "." at position dot starts a procedure: past the digits after
// it (and onto the sign of an exponent "E+" or "E-") a letter follows.
bool startsMethod(std::string_view word, std::size_t dot)
{
    std::size_t at = dot + 1;
    while (at < word.size() && isAsciiDigit(word[at]))
        ++at;
    if (at > dot + 1 && at + 1 < word.size() && (word[at] == 'E' || word[at] == 'e') &&
        (word[at + 1] == '+' || word[at + 1] == '-'))
        ++at;
    return at < word.size() && isAsciiLetter(word[at]);
}

// The position of the last "." outside parentheses that starts a procedure;
// npos when none.
std::size_t findMethodDot(std::string_view word)
{
    std::size_t dot = findLastTopLevel(word, '.', word.size());
    while (dot != std::string_view::npos && !startsMethod(word, dot))
        dot = findLastTopLevel(word, '.', dot);
    return dot;
}

} // namespace

bool splitObjectMethod(CommandInterpreter &interpreter)
{
    if (errorPending())
        return false;
    interpreter.arguments.setPosition(0);
    const vstring word = interpreter.arguments.nextToken();
    const vstring rest = interpreter.arguments.remainder();
    interpreter.arguments.assign(rest);
    interpreter.objectName = word;
    interpreter.methodName = vstring();
    if (errorPending())
        return false;
    const std::size_t dot = findMethodDot(word.view());
    if (dot == std::string_view::npos)
        return true;
    if (dot == 0) {
        setErrorWithText(errNoObjectForMethod, vstring(), vstring());
        return false;
    }
    interpreter.objectName = vstring(word.view().substr(0, dot));
    vstring method(word.view().substr(dot + 1));
    method.upperCaseOutsideQuotes();
    (void)splitArguments(method, interpreter.options, optionSlotCount);
    if (errorPending())
        return false;
    // Most slots are empty: emptied in place rather than written from an empty text.
    for (int slot = 0; slot < optionSlotCount; ++slot) {
        if (interpreter.options[slot].isEmpty())
            interpreter.rawOptions[slot].clear();
        else
            interpreter.rawOptions[slot] = interpreter.options[slot];
    }
    interpreter.methodName = method;
    return true;
}

} // namespace zolvin
