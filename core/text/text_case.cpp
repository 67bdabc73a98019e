// text_case.cpp: the case flags and the case operations of the string class.
#include "core/text/text_case.h"

#include "core/text/scan_cursor.h"
#include "core/text/vstring.h"

#include <cstring>

namespace zolvin {

TextCaseFlags &textCaseFlags()
{
    static TextCaseFlags flags;
    return flags;
}

// Maps every character of a C text through one ASCII case function.
static void mapCase(char *text, char (*map)(char))
{
    for (char *p = text; *p; ++p)
        *p = map(*p);
}

// Maps the characters of a C text outside double quotes.
static void mapCaseOutsideQuotes(char *text, char (*map)(char))
{
    mapOutsideQuotes(std::span<char>(text, std::strlen(text)), map);
}

// Lower case when the flag is set, else upper case.
static char (*caseFor(bool lowerCase))(char)
{
    return lowerCase ? asciiLower : asciiUpper;
}

char *vstring::copyLowerCaseTo(char *buffer) const
{
    mapCase(copyTo(buffer), asciiLower);
    return buffer;
}

char *vstring::copyInDialogCase(char *buffer) const
{
    mapCase(copyTo(buffer), caseFor(textCaseFlags().dialogLowerCase));
    return buffer;
}

vstring &vstring::upperCaseOutsideQuotes()
{
    mapCaseOutsideQuotes(chars(), asciiUpper);
    return *this;
}

vstring &vstring::lowerCaseOutsideQuotes()
{
    mapCaseOutsideQuotes(chars(), asciiLower);
    return *this;
}

vstring &vstring::toDialogCase()
{
    mapCase(chars(), caseFor(textCaseFlags().dialogLowerCase));
    return *this;
}

vstring &vstring::toOutputCase()
{
    mapCase(chars(), caseFor(textCaseFlags().outputLowerCase));
    return *this;
}

vstring &vstring::toSheetCase()
{
    mapCase(chars(), caseFor(textCaseFlags().sheetLowerCase));
    return *this;
}

} // namespace zolvin
