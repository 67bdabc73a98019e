// table_header.cpp: the standard output header of results tables and the wrapping of long texts
// into the first column.
#include "output/table.h"

#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/number_text.h"
#include "output/screen_font.h"
#include "output/utf8_text_internal.h"
#include "platform/clock/clock.h"

#include <algorithm>

namespace zolvin {

namespace {

// Blanks that indent every continuation line.
constexpr int continuationIndent = 8;
// How far back from the limit a break is looked for.
constexpr int breakSearchSpan = 15;
// Limits of 10 characters or less cut without looking for a break.
constexpr int shortestBreakLimit = 10;
// Room for the lines a sample's description gives.
constexpr int sampleDescriptionLines = 5;

// Where a line may break: before a blank (code 32 or less, or beyond ASCII)
// or an operator.
bool isBreakCharacter(char32_t c)
{
    return c <= 32 || c >= 128 || c == U'+' || c == U'-' || c == U'*' || c == U'/';
}

std::u32string_view withoutLeadingBlanks(std::u32string_view characters)
{
    std::size_t start = 0;
    while (start < characters.size() && characters[start] <= 32)
        ++start;
    return characters.substr(start);
}

} // namespace

void Table::writeStandardHeader(const sample *smpl, int &row, bool withRule)
{
    if (errorPending())
        return;
    if (!smpl)
        smpl = sample_;
    const std::int64_t now = platform::programClock().wallSeconds();
    setTextWithFlags(0, row, formatDateTimeLine(static_cast<std::time_t>(now)), 0);
    ++row;
    writeWrappedText(row, "Sample: " + (smpl ? sample::formatText(*smpl, 0, nullptr) : vstring()));
    ++row;
    setTextWithFlags(0, row, "Included observations: " + formatInt(smpl ? smpl->included() : 0), 0);
    ++row;
    if (withRule) {
        addDoubleRule(row);
        ++row;
    }
}

void addDateAndSampleLines(Table &table, const sample &smpl, int &row, bool rule)
{
    if (errorPending())
        return;
    const std::int64_t now = platform::programClock().wallSeconds();
    table.setTextWithFlags(0, row, formatDateTimeLine(static_cast<std::time_t>(now)), 0);
    ++row;
    // Describing normalizes the sample's text, so a copy is described.
    sample described(smpl);
    vstring lines[sampleDescriptionLines];
    (void)described.describe(lines);
    for (const vstring &line : lines) {
        if (line.isEmpty() || errorPending())
            continue;
        table.writeWrappedText(row, line);
        ++row;
    }
    if (rule && !errorPending()) {
        table.addDoubleRule(row);
        ++row;
    }
}

void Table::writeWrappedText(int &row, const vstring &text)
{
    if (errorPending())
        return;
    const int width = totalWidth(-1) / 10;
    const int maxChars = 3 * width / 2 + 5;
    const int maxPixels = (width - 1) * screenFontHook().characterWidth(programFonts().table);
    if (text.isEmpty())
        return;
    // The usual case, a text that fits on one line, is written as it stands.
    if (utf8::characterCount(text.view()) <= maxChars &&
        screenFontHook().textWidth(font(), text.view()) < maxPixels) {
        setTextWithFlags(0, row, text, 0);
        return;
    }
    std::u32string rest = utf8::decode(text.view());
    bool continuation = false;
    while (!rest.empty() && !errorPending()) {
        const int length = static_cast<int>(rest.size());
        int n = std::min(length, maxChars);
        while (n > 0 &&
               screenFontHook().textWidth(
                   font(), utf8::encode(rest.substr(0, static_cast<std::size_t>(n)))) >= maxPixels)
            --n;
        // Every line takes at least one character beyond its indent, so that
        // a narrow table cannot make the loop go on for ever.
        const int least = continuation ? continuationIndent + 1 : 1;
        n = std::max(n, std::min(least, length));
        if (n == length) {
            setTextWithFlags(0, row, vstring(std::string_view(utf8::encode(rest))), 0);
            return;
        }
        int cut = n;
        const int lower = std::max(n - breakSearchSpan, shortestBreakLimit);
        for (int j = n; j > lower; --j)
            if (isBreakCharacter(rest[static_cast<std::size_t>(j)])) {
                cut = j;
                break;
            }
        if (continuation && cut <= continuationIndent)
            cut = n;
        setTextWithFlags(
            0, row,
            vstring(std::string_view(utf8::encode(rest.substr(0, static_cast<std::size_t>(cut))))),
            0);
        ++row;
        std::u32string next(continuationIndent, U' ');
        next +=
            withoutLeadingBlanks(std::u32string_view(rest).substr(static_cast<std::size_t>(cut)));
        rest = std::move(next);
        continuation = true;
    }
}

} // namespace zolvin
