// cell_address.cpp: cell addresses written and read.
#include "output/cell_address.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace zolvin {

namespace {

// Converts between zero-based column and row pairs and spreadsheet addresses such as AA2. Writing
// joins the letters and the row number made by two helpers; reading walks the text once, letters
// first and digits second, and the column reader keeps one half of that result. No input is
// reported as an error: negative positions are clamped or written as A1, and unreadable text gives
// zeros.
constexpr int letterCount = 26;

} // namespace

std::string columnLetters(int col)
{
    // Bijective base 26: A..Z are the digits 1..26.
    long long n = static_cast<long long>(std::max(col, 0)) + 1;
    std::string letters;
    while (n > 0) {
        // Column 701 starts with n = 702: 701 % 26 = 25 gives Z and n becomes 26, then 25 gives Z
        // again and n becomes 0, hence ZZ. Subtracting 1 first is what makes Z a digit of 26, as
        // there is no zero digit.
        const long long digit = (n - 1) % letterCount;
        letters.insert(letters.begin(), static_cast<char>('A' + digit));
        n = (n - 1) / letterCount;
    }
    return letters;
}

std::string rowNumberText(int row)
{
    // Widened before the 1 is added, since the largest int plus 1 would overflow.
    return std::to_string(static_cast<long long>(std::max(row, 0)) + 1);
}

std::string cellAddress(int col, int row)
{
    if (col < 0 || row < 0)
        return "A1";
    return columnLetters(col) + rowNumberText(row);
}

CellPosition parseCellAddress(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    // Counts saturate: an address past the largest int names no reachable cell anyway.
    long long letters = 0;
    for (; at < text.size() && std::isalpha(static_cast<unsigned char>(text[at])); ++at) {
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(text[at])));
        if (upper < 'A' || upper > 'Z')
            break;
        letters = std::min<long long>(letters * letterCount + (upper - 'A' + 1), INT_MAX);
    }
    long long number = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at)
        number = std::min<long long>(number * 10 + (text[at] - '0'), INT_MAX);
    CellPosition position;
    position.column = static_cast<int>(std::max<long long>(letters - 1, 0));
    position.row = static_cast<int>(std::max<long long>(number - 1, 0));
    return position;
}

int parseColumn(std::string_view text)
{
    return parseCellAddress(text).column;
}

} // namespace zolvin
