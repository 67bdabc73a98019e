// text_testing.cpp: vstrings printed and compared in test expectations.
#include "core/testing/text_testing.h"

namespace zolvin {

void PrintTo(const vstring &text, std::ostream *out)
{
    *out << '"' << text.view() << '"';
}

namespace text_testing {

std::string str(const vstring &text)
{
    return text.toStdString();
}

} // namespace text_testing
} // namespace zolvin
