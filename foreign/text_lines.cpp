// text_lines.cpp: the trimmed, non-blank lines of a text.
#include "foreign/text_lines.h"

namespace zolvin {

// Cuts the text at each LF in one forward pass; trimming each piece before the blank test drops
// the CR of a CR LF and discards whitespace-only lines.
std::vector<vstring> trimmedLinesOf(std::string_view text)
{
    std::vector<vstring> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const vstring line = vstring(text.substr(start, end - start)).trimmed();
        if (!line.isEmpty())
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

} // namespace zolvin
