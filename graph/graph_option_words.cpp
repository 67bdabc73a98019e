// graph_option_words.cpp: the word lists of the graph procedures OPTIONS, SCALE, DATES, TYPE,
// SETELEM and LEGEND, written into the graph's attribute record and its series entries.
#include "graph/graph_option_words.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "graph/drawing_styles.h"
#include "graph/graph.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstring>

namespace zolvin {

namespace {

// The token before its first '(' (the whole token without one).
vstring wordBeforeGroup(const vstring &token)
{
    // Positions in a vstring count from 1 and findChar gives 0 for no match. "RANGE(1,2)" has its
    // bracket at 6, so left(5) leaves "RANGE".
    const int open = token.findChar('(');
    return open == 0 ? token : token.left(open - 1);
}

// The trimmed text between the first '(' of the token and its closing ')'.
vstring groupText(const vstring &token)
{
    const int open = token.findChar('(');
    if (open == 0)
        return vstring();
    // The text starts just after the bracket, and only the last character is dropped, if it is a
    // ')'. "LEGEND(a (b))" therefore yields "a (b)", and a token without a closing bracket keeps
    // its whole tail.
    vstring text = token.mid(open + 1);
    if (text.length() > 0 && text.view().back() == ')')
        text = text.left(text.length() - 1);
    return text.trimmed();
}

// The index of the word in the list, or -1.
template <std::size_t N>
int wordIndex(const std::array<std::string_view, N> &list, const vstring &word)
{
    // The comparison is exact and the first match wins. Callers store the position as a code or
    // switch on it, so the order of every list passed here is data: append to a list rather than
    // reorder it.
    for (std::size_t i = 0; i < N; ++i)
        if (word.view() == list[i])
            return static_cast<int>(i);
    return -1;
}

// Sets the error of a bad word: the code with the whole token as detail.
bool refuseWord(int code, const GraphWord &word)
{
    // The result is false in every case, so a caller can refuse a word and leave with one return
    // statement.
    setErrorWithText(code, vstring(), word.token);
    return false;
}

// The word lists name graph sizes and positions by numbers with or without quotes.
std::optional<double> unquotedNumber(vstring text)
{
    return graphNumber(text.unquote());
}

const std::array<std::string_view, 14> optionWords = {
    "INBOX",     "INDENT",   "COLOR",         "STACK",          "LINEAUTO",
    "LINESOLID", "LINEPAT",  "BARLABELABOVE", "BARLABELINSIDE", "BARLABELNONE",
    "BARSPACE",  "PIELABEL", "SIZE",          "LEGEND"};

// The position is the symbol code. With twelve names, parseStyleIndex also takes the numbers 1 to
// 12 for them and 13 for no symbol.
const std::array<std::string_view, 12> symbolWords = {
    "CIRCLE",       "FILLEDCIRCLE", "TRANSCIRCLE", "STAR",  "DIAGCROSS",     "CROSS",
    "FILLEDSQUARE", "SQUARE",       "FILLEDTRIUP", "TRIUP", "FILLEDTRIDOWN", "TRIDOWN"};

// Ten names give the pattern codes 0 to 9; the number 11 stands for no line, by the same rule as
// for symbols.
const std::array<std::string_view, 10> patternWords = {"SOLID", "DASH1", "DASH2", "DASH3", "DASH4",
                                                       "DASH5", "DASH6", "DASH7", "DASH8", "DASH9"};

// NONE is an ordinary code 0 here, unlike the 0x80 mark used for symbols and line patterns.
const std::array<std::string_view, 7> hatchWords = {
    "NONE", "DIAGCROSS", "HORIZONTAL", "FDIAGONAL", "VERTICAL", "CROSS", "BDIAGONAL"};

// The position is stored as the date format code. The two empty entries hold places 1 and 2 so
// that YYYY stays at 3; an empty word would match the first of them, which is why applyDateFormat
// tests for empty before it looks up.
const std::array<std::string_view, 9> dateFormatWords = {"AUTO",   "",     "",        "YYYY", "YY",
                                                         "YYYY:Q", "YY:Q", "YYYY:MM", "YY:MM"};

// Applies one option letter of OPTIONS that touches axes or series to a plain graph.
void applyAxisLetters(Graph &graph, std::span<const vstring> options)
{
    GrAttributes &record = graph.attributes();
    // The sign is 0 when the letter is absent, and then nothing changes. D, X and the word A run
    // in this order and assignSeriesAxes rewrites the axes each time, so with both D and X given
    // the result is that of X.
    const int dual = graphOptionLetterSign(options, 'D');
    if (dual != 0)
        graph.assignSeriesAxes(dual > 0 ? 'D' : 'A');
    const int crossing = graphOptionLetterSign(options, 'X');
    if (crossing != 0)
        graph.assignSeriesAxes(crossing > 0 ? 'X' : 'A');
    // This needs the exact word A, whereas the letter tests accept any option that begins with the
    // letter.
    if (hasGraphOptionWord(options, "A"))
        graph.assignSeriesAxes('A');
    // The letters pair with the codes 1, 2 and 3, the same ones that LINEARZERO, LOG and NORM get
    // in applyScaleWord.
    const char scaleLetters[3] = {'0', 'L', 'N'};
    const int scaleTypes[3] = {1, 2, 3};
    for (int i = 0; i < 3; ++i) {
        // The letters are taken in the table's order, not in the order typed. A minus puts the
        // type back to 0 whatever it was, so the options L and -N set 2 first and end at 0.
        const int sign = graphOptionLetterSign(options, scaleLetters[i]);
        if (sign == 0)
            continue;
        for (AxisSettings &block : record.axis)
            block.scaleType = sign > 0 ? scaleTypes[i] : 0;
    }
    if (const int sign = graphOptionLetterSign(options, 'H'))
        record.axis[2].grid = sign > 0 ? 1 : 0;
    if (const int sign = graphOptionLetterSign(options, 'V'))
        record.axis[0].grid = sign > 0 ? 1 : 0;
    if (const int sign = graphOptionLetterSign(options, 'Z'))
        for (AxisSettings &block : record.axis)
            block.zeroLine = sign > 0 ? 1 : 0;
    graph.invalidateLayout();
}

// One scale word on one axis block of the graph; false with error 839.
bool applyScaleWord(Graph &graph, AxisSettings &block, const GraphWord &w)
{
    // The position is the stored scale type, so LOG stores 2. The tick words below work in the
    // same way.
    static const std::array<std::string_view, 4> scaleTypes = {"LINEAR", "LINEARZERO", "LOG",
                                                               "NORM"};
    static const std::array<std::string_view, 4> tickWords = {"TICKSOUT", "TICKSIN", "TICKSBOTH",
                                                              "TICKSNONE"};
    GrAttributes &record = graph.attributes();
    // The value is 0 after a leading minus and 1 after a plus. LABEL turns it round because the
    // record holds a "hidden" flag. OVERLAP and DUAL write to the record as a whole, so repeating
    // them for each axis block gives the same result.
    const auto on = static_cast<std::uint8_t>(w.value);
    if (const int type = wordIndex(scaleTypes, w.word); type >= 0)
        block.scaleType = type;
    else if (const int ticks = wordIndex(tickWords, w.word); ticks >= 0)
        block.ticks = ticks;
    else if (w.word == "RANGE") {
        // The two named modes need an empty second argument. RANGE(MINMAX,5) falls through to the
        // number test and is refused there.
        if (w.slots[0] == "AUTO" && w.slots[1].isEmpty())
            block.rangeMode = 0;
        else if (w.slots[0] == "MINMAX" && w.slots[1].isEmpty())
            block.rangeMode = 1;
        else if (graphNumber(w.slots[0]) && graphNumber(w.slots[1])) {
            // The limits are kept as text, not as numbers: RANGE(0,100) stores mode 2 with "0" and
            // "100".
            block.rangeMode = 2;
            setFixedText(block.minText, w.slots[0].view());
            setFixedText(block.maxText, w.slots[1].view());
        } else
            return refuseWord(errScaleOption, w);
    } else if (w.word == "GRID")
        block.grid = on;
    else if (w.word == "ZEROLINE")
        block.zeroLine = on;
    else if (w.word == "LABEL")
        block.labelsHidden = on ? 0 : 1;
    else if (w.word == "FONT") {
        // Without a readable size the word is refused and the font height stays as it was.
        const std::optional<double> points = graphNumber(w.slots[0]);
        if (!points)
            return refuseWord(errScaleOption, w);
        setFontSizeInPoints(block.labelFont.height, *points);
    } else if (w.word == "OVERLAP")
        record.dualScaleCrossing = on;
    else if (w.word == "INVERT")
        block.invert = on;
    else if (w.word == "DUAL")
        record.labelBothAxes = on;
    else
        return refuseWord(errScaleOption, w);
    return true;
}

// The words of SCALE on one plain graph.
bool applyScaleWordsTo(Graph &graph, const vstring &words, int axis)
{
    // A reader is used up by one pass, so each plain graph gets its own over the same words.
    GraphWordReader reader(words);
    GraphWord w;
    while (reader.next(w, 2)) {
        // Axis -1 applies the word to blocks 0, 1 and 2; any other value picks that one block.
        for (int a = 0; a < 3; ++a) {
            if (axis >= 0 && a != axis)
                continue;
            if (!applyScaleWord(graph, graph.axisSettings(a, axis >= 0), w)) {
                // Words before the bad one have already changed the record and are not undone, so
                // the layout must be invalidated on this path too.
                graph.invalidateLayout();
                return false;
            }
        }
    }
    graph.invalidateLayout();
    // The reader returns false both at the end of the text and on an error; only the pending error
    // tells the two apart.
    return !errorPending();
}

// FORMAT(format[, delimiter]) of DATES.
bool applyDateFormat(GrAttributes &record, const GraphWord &w)
{
    // An empty format counts as not found and is refused further down, instead of matching an
    // empty place in the list.
    const int format = w.slots[0].isEmpty() ? -1 : wordIndex(dateFormatWords, w.slots[0]);
    // The two forms with a day are not in the list and take 9 and 10, the codes after its last
    // position, 8.
    int code = format;
    if (w.slots[0] == "MM:DD:YYYY")
        code = 9;
    else if (w.slots[0] == "MM:DD:YY")
        code = 10;
    if (code < 0)
        return refuseWord(errDateScaleOption, w);
    // The delimiter may be quoted and is at most one character long. FORMAT(YYYY:MM,'-') gives
    // code 7 and the separator '-'.
    vstring delimiter = w.slots[1];
    delimiter.unquote();
    if (delimiter.length() > 1)
        return refuseWord(errDateScaleOption, w);
    // Both refusals lie above this point, so a bad FORMAT leaves the record untouched. Without a
    // delimiter the earlier separator stays.
    record.dateFormat = code;
    if (delimiter.length() == 1)
        record.dateSeparator = static_cast<unsigned char>(delimiter.view().front());
    return true;
}

// INTERVAL(mode[, steps[, start]]) of DATES.
bool applyDateInterval(GrAttributes &record, const GraphWord &w)
{
    // The long and short lists run in parallel, so QUARTER and Q both give mode 5, and ALL and
    // EVERY both give 2. A new mode needs an entry at the same place in each.
    static const std::array<std::string_view, 7> longModes = {"AUTO", "ENDS",    "ALL",  "OBS",
                                                              "YEAR", "QUARTER", "MONTH"};
    static const std::array<std::string_view, 7> shortModes = {"A", "E", "EVERY", "O",
                                                               "Y", "Q", "M"};
    int mode = wordIndex(longModes, w.slots[0]);
    if (mode < 0)
        mode = wordIndex(shortModes, w.slots[0]);
    if (mode < 0)
        return refuseWord(errDateScaleOption, w);
    // A step count that is missing or is not a number becomes 1 without an error.
    const std::optional<double> number = graphNumber(w.slots[1]);
    // A number must lie from 1 up to, but not including, 1e9, which also keeps the conversion to
    // int in range.
    if (number && !(*number >= 1.0 && *number < 1e9))
        return refuseWord(errDateScaleOption, w);
    // Fractions are cut off: INTERVAL(Q,2.7) stores mode 5 and the step text "2".
    const int steps = number ? static_cast<int>(std::trunc(*number)) : 1;
    if (steps <= 0)
        return refuseWord(errDateScaleOption, w);
    record.dateTickMode = mode;
    setFixedText(record.dateTickStep, formatInt(steps).view());
    // Without a third argument the start text of an earlier call remains in force.
    if (!w.slots[2].isEmpty())
        setFixedText(record.dateTickStart, w.slots[2].view());
    return true;
}

// The words of DATES on one plain graph.
bool applyDateWordsTo(Graph &graph, const vstring &words)
{
    GrAttributes &record = graph.attributes();
    GraphWordReader reader(words);
    GraphWord w;
    bool good = true;
    // The loop ends at the first refused word. Words already applied stay in the record, so the
    // layout is invalidated after the loop whatever the outcome.
    while (good && reader.next(w, 4)) {
        // MINOR and SPAN are stored the other way round, as "no" flags: -MINOR has the value 0 and
        // sets noMinorTicks to 1.
        if (w.word == "MINOR")
            record.noMinorTicks = w.value ? 0 : 1;
        else if (w.word == "SPAN")
            record.noIntervalLabels = w.value ? 0 : 1;
        else if (w.word == "FORMAT")
            good = applyDateFormat(record, w);
        else if (w.word == "INTERVAL")
            good = applyDateInterval(record, w);
        else
            good = refuseWord(errDateScaleOption, w);
    }
    graph.invalidateLayout();
    return good && !errorPending();
}

// The type code of a TYPE word, or -1.
int typeWordCode(const vstring &word)
{
    static const struct {
        std::string_view word;
        int type;
    } types[] = {{"LINE", graphTypeLine},      {"BAR", graphTypeBar},
                 {"SPIKE", graphTypeSpike},    {"XY", graphTypeXYLineStored},
                 {"SCAT", graphTypeScatter},   {"XYLINE", graphTypeXYLine},
                 {"XYPAIR", graphTypeXYPairs}, {"ERRBAR", graphTypeErrorBar},
                 {"HILO", graphTypeHighLow},   {"PIE", graphTypePie}};
    for (const auto &entry : types)
        if (word.view() == entry.word)
            return entry.type;
    return -1;
}

// The type changed by the option letter: B makes pairs of XY and scatter
// graphs (other types stay: their next code names no graph kind), L mixes
// bars and spikes with a line, S stacks.
int typeWithLetter(int type, char letter)
{
    // Types with the low bit set are accepted for stacking along with the three named ones below.
    const bool odd = (type & 1) != 0;
    if (letter == 'B') {
        if (type == graphTypeXYLineStored)
            return graphTypeXYPairs;
        if (type == graphTypeScatter)
            return graphTypeScatterPairs;
        return type;
    }
    // The mix with a line is a bit added to the type code, so the code of the bar or spike graph
    // itself stays in the lower bits.
    if (letter == 'L' && (type == graphTypeSpike || type == graphTypeBar))
        return type | 0x1000;
    if (letter == 'S' &&
        (type == graphTypeLine || type == graphTypeBar || type == graphTypeSpike || odd))
        return type | 0x2000;
    return type;
}

// One SETELEM word on the series entry; false with its error.
bool applyElementWord(Graph &graph, int index, GrSeriesAttr &entry, const GraphWord &w,
                      const vstring &typedWords);

// The legend text of SETELEM: the parenthesised text after the first word
// LEGEND or LEG of the words as typed (quotes removed); nothing without one.
void applyElementLegend(GrSeriesAttr &entry, const vstring &typedWords)
{
    // The scan runs over the words as typed because the reader has turned its own copy to upper
    // case outside quotes. An unquoted legend keeps its small letters this way.
    command scan(typedWords);
    for (vstring token = scan.nextToken(' ', 0); !token.isEmpty() && !errorPending();
         token = scan.nextToken(' ', 0)) {
        vstring name = wordBeforeGroup(token);
        // Only the name is raised for the comparison; the legend text is taken from the unchanged
        // token.
        name.upperCaseOutsideQuotes();
        if (name != "LEGEND" && name != "LEG")
            continue;
        vstring text = groupText(token);
        // The first legend word settles the text, so a second LEGEND in the same list has no
        // effect.
        entry.legendText = text.unquote();
        return;
    }
}

bool applyElementWord(Graph &graph, int index, GrSeriesAttr &entry, const GraphWord &w,
                      const vstring &typedWords)
{
    // Entries stand in pairs, long and short spelling, and the position divided by two is the case
    // number below: SYM at 7 gives 3, FCOLOR at 9 gives 4. PRESET and DEFAULT are entered twice to
    // fill their pairs, so they reach cases 8 and 9.
    static const std::array<std::string_view, 20> words = {
        "LINECOLOR", "LCOLOR",    "LINEWIDTH", "LWIDTH",   "LINEPATTERN", "LPAT",      "SYMBOL",
        "SYM",       "FILLCOLOR", "FCOLOR",    "FILLGRAY", "GRAY",        "FILLHATCH", "HATCH",
        "SCALE",     "AXIS",      "PRESET",    "PRESET",   "DEFAULT",     "DEFAULT"};
    const int found = wordIndex(words, w.word);
    // LEGEND and LEG are not in the list and come this way, as does any other word outside it. The
    // typed words are searched for a legend and the result is true either way.
    if (found < 0) {
        applyElementLegend(entry, typedWords);
        return true;
    }
    // All words in the list need an argument, so this one test serves every case.
    if (w.slots[0].isEmpty())
        return refuseWord(errGraphElementParameter, w);
    switch (found / 2) {
    case 0:
    case 4: {
        // Line and fill colour share the parsing; the pair number decides which field takes the
        // result.
        const std::optional<std::uint32_t> colour = parseGraphColour(w.slots);
        if (!colour)
            return refuseWord(errGraphColour, w);
        (found / 2 == 0 ? entry.lineColour : entry.fillColour) = *colour;
        return true;
    }
    case 1: {
        const std::optional<double> points = graphNumber(w.slots[0]);
        if (!points)
            return refuseWord(errGraphElementParameter, w);
        // A width of zero or less is accepted without an error, but the old width stays.
        if (*points > 0)
            entry.widthIndex = static_cast<std::uint8_t>(lineWidthIndex(*points));
        return true;
    }
    case 2: {
        const std::optional<int> pattern = parseGraphLinePattern(w.slots[0]);
        if (!pattern)
            return refuseWord(errGraphLinePattern, w);
        // 0x80 means no line. The bit is added to the line byte, so the pattern beneath it is
        // kept, and the same bit is cleared in the symbol byte, so that a series does not lose
        // both its line and its symbols.
        if (*pattern == 0x80) {
            entry.lineByte |= 0x80;
            entry.symbolByte &= 0x7f;
        } else
            entry.lineByte = static_cast<std::uint8_t>(*pattern);
        return true;
    }
    case 3: {
        const std::optional<int> symbol = parseGraphSymbol(w.slots[0]);
        if (!symbol)
            return refuseWord(errGraphSymbol, w);
        // This mirrors the line pattern: switching the symbols off switches the line back on. An
        // ordinary symbol code replaces the whole byte and thereby clears its own 0x80.
        if (*symbol == 0x80) {
            entry.symbolByte |= 0x80;
            entry.lineByte &= 0x7f;
        } else
            entry.symbolByte = static_cast<std::uint8_t>(*symbol);
        return true;
    }
    case 5: {
        const std::optional<double> shade = graphNumber(w.slots[0]);
        if (!shade)
            return refuseWord(errGraphElementParameter, w);
        // Shades 1 to 16 are stored as 0 to 15, with fractions cut off, so 4.9 stores 3. Numbers
        // outside the range are passed over without an error.
        if (*shade >= 1 && *shade <= 16)
            entry.greyShade = static_cast<std::uint8_t>(static_cast<int>(*shade) - 1);
        return true;
    }
    case 6: {
        const std::optional<int> hatch = parseGraphHatch(w.slots[0]);
        if (!hatch)
            return refuseWord(errGraphHatch, w);
        entry.hatch = static_cast<std::uint8_t>(*hatch);
        return true;
    }
    case 7: {
        const std::optional<int> axis = parseGraphAxis(w.slots[0]);
        if (!axis)
            return refuseWord(errGraphAxis, w);
        entry.axisRequested = static_cast<std::uint8_t>(*axis);
        return true;
    }
    default: {
        const std::optional<double> number = graphNumber(w.slots[0]);
        if (!number || *number <= 0)
            return refuseWord(errGraphElementParameter, w);
        // The remainder is taken while the number is still a double, so a huge value cannot
        // overflow the int. 12 gives 2, and both 10 and 0.5 give 0.
        const int palette = static_cast<int>(std::fmod(std::trunc(*number), 10.0));
        // PRESET sets only the colour through the graph, while DEFAULT goes on to copy a whole
        // entry from the default attributes.
        if (found / 2 == 8) {
            graph.setSeriesColor(index, palette);
            return true;
        }
        const GrAttributes *defaults = defaultAttributes();
        const GrSeriesAttr *source = defaults ? defaults->seriesEntry(palette) : nullptr;
        // With no default record, or no entry at this place, the series stays unchanged and the
        // word still counts as done.
        if (source)
            (void)source->copyTo(false, &entry);
        return true;
    }
    }
}

// The words of SETELEM on one plain graph.
bool applyElementWordsTo(Graph &graph, const vstring &words, int index)
{
    // A series the graph does not have is no error. On a multiple graph, sub-graphs with too few
    // series are skipped and the others are still changed.
    if (index >= graph.seriesCount)
        return true;
    GrSeriesAttr *entry = graph.attributes().seriesEntry(index, true);
    GraphWordReader reader(words);
    GraphWord w;
    bool good = true;
    // LEGEND and LEG are read as whole groups, so a comma in the legend text does not split it
    // into arguments.
    while (good && reader.next(w, 3, {"LEGEND", "LEG"})) {
        // Quotes come off before the values are matched, so a quoted number or colour name is read
        // like a bare one.
        for (vstring &slot : w.slots)
            slot.unquote();
        good = applyElementWord(graph, index, *entry, w, words);
    }
    graph.invalidateLayout();
    return good && !errorPending();
}

// The legend's user position texts: the first seven characters of a number.
void setLegendPositionTexts(LegendPosition &legend, const vstring &x, const vstring &y)
{
    setFixedText(legend.legendXText, x.trimmed().view());
    setFixedText(legend.legendYText, y.trimmed().view());
}

// The short letters and numbers of LEGEND's option list.
void applyLegendLetters(GrAttributes &record, std::span<const vstring> options)
{
    // If every option is empty the record is left alone. Otherwise a LEGEND call made only of
    // words would reset the position and show the legend.
    bool any = false;
    for (const vstring &item : options)
        any = any || !item.isEmpty();
    if (!any)
        return;
    // Switching off outranks the other options, and the position settings are kept for a later
    // call.
    if (hasGraphOptionWord(options, "O") || hasGraphOptionWord(options, "OFF")) {
        record.legendShown = 0;
        return;
    }
    LegendPosition &legend = record.legendSettings;
    record.legendShown = 1;
    // 5 is the user's own position, given by the two texts. It stands unless one of the place
    // letters below replaces it.
    legend.legendPosition = 5;
    const std::optional<double> x = graphNumber(graphOption(options, 0));
    // Zero counts as not given, as does text that is no number, and the earlier position text
    // stays.
    if (x && *x != 0)
        setFixedText(legend.legendXText, graphOption(options, 0).trimmed().view());
    const std::optional<double> y = graphNumber(graphOption(options, 1));
    if (y && *y != 0)
        setFixedText(legend.legendYText, graphOption(options, 1).trimmed().view());
    // The codes are those of the place lists in applyLegendPosition, so BL is 1 in both. Whole
    // options are compared, so BL is not taken for B, and with several places given the first in
    // this table wins: L and B together give 3.
    static const struct {
        std::string_view letters;
        int position;
    } places[] = {{"L", 3}, {"R", 4}, {"BL", 1}, {"BR", 2}, {"B", 0}, {"BC", 0}};
    for (const auto &place : places) {
        if (hasGraphOptionWord(options, place.letters)) {
            legend.legendPosition = place.position;
            break;
        }
    }
    // Leaving out X takes the legend out of the box, while giving it only keeps the current
    // setting.
    if (!hasGraphOptionWord(options, "X"))
        legend.legendInBox = 0;
    // The column setting is held as a character, hence '1' and not 1.
    if (hasGraphOptionWord(options, "S"))
        legend.legendColumns[0] = '1';
}

// POSITION(p) of LEGEND.
bool applyLegendPosition(LegendPosition &legend, const GraphWord &w)
{
    // The position in the list is the stored place code, 0 to 4; both spellings must keep the same
    // order.
    static const std::array<std::string_view, 5> longPlaces = {"BOTCENTER", "BOTLEFT", "BOTRIGHT",
                                                               "LEFT", "RIGHT"};
    static const std::array<std::string_view, 5> shortPlaces = {"BC", "BL", "BR", "L", "R"};
    int place = wordIndex(longPlaces, w.slots[0]);
    if (place < 0)
        place = wordIndex(shortPlaces, w.slots[0]);
    // A place word with a second argument is not accepted here and then fails the number test, so
    // POSITION(LEFT,2) is refused.
    if (place >= 0 && w.slots[1].isEmpty()) {
        legend.legendPosition = place;
        return true;
    }
    if (!graphNumber(w.slots[0]) || !graphNumber(w.slots[1]))
        return refuseWord(errLegendOption, w);
    // Both coordinates have been checked by now, so a refused POSITION changes neither the code
    // nor the texts.
    legend.legendPosition = 5;
    setLegendPositionTexts(legend, w.slots[0], w.slots[1]);
    return true;
}

// The letters and words of LEGEND on one plain graph.
bool applyLegendWordsTo(Graph &graph, const vstring &words, std::span<const vstring> options)
{
    GrAttributes &record = graph.attributes();
    // The letters go first so that the words can override them: option O hides the legend, and
    // +DISPLAY then shows it again.
    applyLegendLetters(record, options);
    GraphWordReader reader(words);
    GraphWord w;
    bool good = true;
    while (good && reader.next(w, 2)) {
        if (w.word == "DISPLAY")
            record.legendShown = static_cast<std::uint8_t>(w.value);
        else if (w.word == "COLUMNS" || w.word == "COL") {
            // The first character of the argument is what gets stored, so an empty one has to be
            // refused before front() is called on it.
            if (w.slots[0].isEmpty())
                good = refuseWord(errLegendOption, w);
            else
                record.legendSettings.legendColumns[0] = w.slots[0].view().front();
        } else if (w.word == "POSITION" || w.word == "POS")
            good = applyLegendPosition(record.legendSettings, w);
        else if (w.word == "INBOX")
            record.legendSettings.legendInBox = static_cast<std::uint8_t>(w.value);
        else if (w.word == "FONT") {
            const std::optional<double> points = graphNumber(w.slots[0]);
            if (points)
                setFontSizeInPoints(record.textFont.height, *points);
            else
                good = refuseWord(errLegendOption, w);
        } else
            good = refuseWord(errLegendOption, w);
    }
    graph.invalidateLayout();
    return good && !errorPending();
}

// Runs the step on every sub-graph of a multiple graph (the graph itself
// otherwise) until one fails.
template <typename Step> bool onEverySubgraph(Graph &graph, Step step)
{
    // Sub-graphs done before the failing one keep their changes; nothing is rolled back.
    for (Graph *sub : graph.subgraphs())
        if (!step(*sub))
            return false;
    return true;
}

} // namespace

// ---- Reader and value parsers ----------------------------------------------------------------

GraphWordReader::GraphWordReader(const vstring &text)
{
    // The upper-case form is made on a copy, so the caller's text keeps its case for the search in
    // applyElementLegend.
    vstring upper = text;
    upper.upperCaseOutsideQuotes();
    text_.assign(upper);
}

bool GraphWordReader::next(GraphWord &out, int argumentSlots,
                           std::initializer_list<std::string_view> wholeGroupWords)
{
    // An error already pending stops the reading at once, so a loop over words also ends when
    // applying a word raised one.
    if (errorPending())
        return false;
    vstring token = text_.nextToken(' ', 0);
    if (errorPending() || token.isEmpty())
        return false;
    // The result is reset for each word; otherwise arguments of the previous word would show up in
    // a word without any.
    out = GraphWord();
    out.token = token;
    vstring word = token;
    const char first = word.view().front();
    // The sign is cut from the name but stays in the token, which is what an error message shows.
    // "-GRID" gives the value 0 and the word "GRID".
    if (first == '-' || first == '+') {
        out.hasSign = true;
        out.value = first == '-' ? 0 : 1;
        word = word.mid(2);
    }
    // These words are tested after the sign is removed and before the arguments are split, so
    // "LEG(a,b)" puts "a,b" into the first slot.
    for (std::string_view whole : wholeGroupWords) {
        if (wordBeforeGroup(word).trimmed().view() == whole) {
            out.slots[0] = groupText(word);
            out.word = wordBeforeGroup(word).trimmed();
            return true;
        }
    }
    (void)splitArguments(word, out.slots, argumentSlots);
    if (errorPending())
        return false;
    // The callers compare with bare names such as "GRID", so the word stored here must no longer
    // carry its bracket group.
    out.word = word.trimmed();
    return true;
}

const vstring &graphOption(std::span<const vstring> options, int index)
{
    // The empty text is static because the function returns a reference, which has to outlive the
    // call. Callers can thus ask for any index without checking the size.
    static const vstring empty;
    return index >= 0 && index < static_cast<int>(options.size())
               ? options[static_cast<std::size_t>(index)]
               : empty;
}

bool hasGraphOptionWord(std::span<const vstring> options, std::string_view word)
{
    // The whole option must match, sign included: "+A" is not "A".
    for (const vstring &item : options)
        if (item.view() == word)
            return true;
    return false;
}

int graphOptionLetterSign(std::span<const vstring> options, char letter)
{
    // The first option whose leading letter matches decides, and the rest of its text is ignored:
    // for the letter D, "-DUAL" gives -1 and "+D" gives 1.
    for (const vstring &item : options) {
        std::string_view text = item.view();
        if (!text.empty() && text.front() == '+')
            text.remove_prefix(1);
        bool minus = false;
        if (!text.empty() && text.front() == '-') {
            minus = true;
            text.remove_prefix(1);
        }
        if (!text.empty() && text.front() == letter)
            return minus ? -1 : 1;
    }
    return 0;
}

std::optional<double> graphNumber(const vstring &text)
{
    const vstring trimmed = text.trimmed();
    if (!isNumberText(trimmed.view()))
        return std::nullopt;
    const double value = toNumber(trimmed.view());
    // A text that reads as the missing value counts as no number, so callers need only test
    // whether there is a result.
    if (isNA(value))
        return std::nullopt;
    return value;
}

bool graphUnitsFit(double units)
{
    // Room is left for the layout to add margins and sizes without overflow.
    return std::isfinite(units) && std::fabs(units) <= 1e9;
}

std::optional<std::uint32_t> parseGraphColour(std::span<const vstring> slots)
{
    // The names are compared in upper case, as the reader delivers them. Anything else must be
    // three whole numbers from 0 to 255.
    const vstring &first = graphOption(slots, 0);
    if (first == "BLUE")
        return platform::rgb(0, 0, 255);
    if (first == "RED")
        return platform::rgb(255, 0, 0);
    if (first == "GREEN")
        return platform::rgb(0, 128, 0);
    int parts[3] = {};
    for (int i = 0; i < 3; ++i) {
        const vstring &slot = graphOption(slots, i);
        const vstring trimmed = slot.trimmed();
        if (!isInteger(trimmed.view()))
            return std::nullopt;
        const int value = toInt(trimmed.view());
        if (value < 0 || value > 255)
            return std::nullopt;
        parts[i] = value;
    }
    // Red sits in the lowest byte: 10, 20, 30 gives 10 + 5120 + 1966080 = 1971210.
    return static_cast<std::uint32_t>(parts[0] + parts[1] * 256 + parts[2] * 65536);
}

// A word of the list, NONE (0x80), or a number 1 to the list's size + 1
// counting the list and then NONE.
template <std::size_t N>
std::optional<int> parseStyleIndex(const std::array<std::string_view, N> &list, const vstring &text)
{
    if (text == "NONE")
        return 0x80;
    if (const int found = wordIndex(list, text); found >= 0)
        return found;
    // Numbers as typed count from 1 and codes from 0. For the twelve symbols, 1 gives 0, 12 gives
    // 11, 13 gives 0x80, and 14 is refused.
    const vstring trimmed = text.trimmed();
    if (!isInteger(trimmed.view()))
        return std::nullopt;
    const int number = toInt(trimmed.view());
    if (number < 1 || number > static_cast<int>(N) + 1)
        return std::nullopt;
    return number == static_cast<int>(N) + 1 ? 0x80 : number - 1;
}

std::optional<int> parseGraphSymbol(const vstring &text)
{
    return parseStyleIndex(symbolWords, text);
}

std::optional<int> parseGraphLinePattern(const vstring &text)
{
    return parseStyleIndex(patternWords, text);
}

std::optional<int> parseGraphHatch(const vstring &text)
{
    // Only names are accepted; a number is no hatch.
    const int found = wordIndex(hatchWords, text);
    return found >= 0 ? std::optional<int>(found) : std::nullopt;
}

std::optional<int> parseGraphAxis(const vstring &text)
{
    // The position is the axis code from 0 to 3, the same for the long name and its letter.
    static const std::array<std::string_view, 4> longAxes = {"LEFT", "RIGHT", "BOTTOM", "TOP"};
    static const std::array<std::string_view, 4> shortAxes = {"L", "R", "B", "T"};
    int found = wordIndex(longAxes, text);
    if (found < 0)
        found = wordIndex(shortAxes, text);
    return found >= 0 ? std::optional<int>(found) : std::nullopt;
}

// ---- Procedures ------------------------------------------------------------------------------

bool Graph::applyOptionWords(const vstring &words, std::span<const vstring> options)
{
    if (errorPending())
        return false;
    // Letters of switches are options of the record (and so of every
    // sub-graph); letters of axes and series act on the plain graphs.
    const char optionLetters[3] = {'B', 'I', 'K'};
    // These are the places of INBOX, INDENT and COLOR in optionWords.
    const int optionCodes[3] = {0, 1, 2};
    for (int i = 0; i < 3; ++i)
        if (const int sign = graphOptionLetterSign(options, optionLetters[i]))
            (void)setOption(optionCodes[i], sign > 0 ? 1 : 0);
    for (Graph *sub : subgraphs())
        applyAxisLetters(*sub, options);

    // The words follow the letters, so a word overrides a letter that sets the same option.
    GraphWordReader reader(words);
    GraphWord w;
    while (reader.next(w, 2)) {
        const int code = wordIndex(optionWords, w.word);
        if (code < 0)
            return refuseWord(errGraphOption, w);
        if (code == 12) {
            // A size may be quoted. One that is missing or unreadable is passed on as naValue, not
            // as zero.
            const std::optional<double> width = unquotedNumber(w.slots[0]);
            const std::optional<double> height = unquotedNumber(w.slots[1]);
            for (Graph *sub : subgraphs()) {
                sub->attributes().setFrameSize(width.value_or(naValue), height.value_or(naValue),
                                               -1.0);
                sub->invalidateLayout();
            }
            // SIZE is finished at this point and must not reach setOption, which takes a single
            // switch value.
            continue;
        }
        if (!setOption(code, w.value))
            return refuseWord(errGraphOption, w);
    }
    invalidateLayout();
    return !errorPending();
}

bool Graph::applyScaleWords(const vstring &words, std::span<const vstring> options)
{
    if (errorPending())
        return false;
    // Only the first letter of the first option counts: L is block 0, R is 1, and B and T share 2.
    // Any other text, or none, means all three blocks.
    const vstring &letters = graphOption(options, 0);
    const char letter = letters.isEmpty() ? '\0' : letters.view().front();
    const int axis = letter == 'L'                      ? 0
                     : letter == 'R'                    ? 1
                     : (letter == 'B' || letter == 'T') ? 2
                                                        : -1;
    const bool done =
        onEverySubgraph(*this, [&](Graph &graph) { return applyScaleWordsTo(graph, words, axis); });
    // The layout is invalidated after a failure as well, because some sub-graphs may already have
    // changed.
    invalidateLayout();
    return done;
}

bool Graph::applyDateWords(const vstring &words, std::span<const vstring>)
{
    if (errorPending())
        return false;
    const bool done =
        onEverySubgraph(*this, [&](Graph &graph) { return applyDateWordsTo(graph, words); });
    invalidateLayout();
    return done;
}

bool Graph::applyTypeWord(const vstring &words, std::span<const vstring> options)
{
    if (errorPending())
        return false;
    GraphWordReader reader(words);
    GraphWord w;
    // TYPE uses one word only and ignores what follows. An empty text is an error here, but an
    // error that is already pending is not overwritten.
    if (!reader.next(w, 2)) {
        if (!errorPending())
            setErrorWithText(errGraphType, vstring(), words.trimmed());
        return false;
    }
    const int type = typeWordCode(w.word);
    // A type is neither switched nor given arguments, so a sign or a filled first slot is refused.
    if (type < 0 || w.hasSign || !w.slots[0].isEmpty())
        return refuseWord(errGraphType, w);
    const vstring &option = graphOption(options, 0);
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    const char letter =
        option.isEmpty()
            ? '\0'
            : static_cast<char>(std::toupper(static_cast<unsigned char>(option.view().front())));
    const int changed = typeWithLetter(type, letter);
    for (Graph *sub : subgraphs()) {
        GrAttributes &record = sub->attributes();
        // Stacking is cleared first, so that of the old type does not carry over and anything
        // setGraphType writes there stands.
        record.stacked = 0;
        record.setGraphType(changed);
        sub->invalidateLayout();
    }
    invalidateLayout();
    return true;
}

bool Graph::applyElementWords(const vstring &words, std::span<const vstring> options)
{
    if (errorPending())
        return false;
    const vstring &number = graphOption(options, 0);
    // Elements are typed from 1 and indexed from 0: "3" gives 2, and an empty option, 0 or a
    // negative number gives the first series.
    const int index = number.isEmpty() ? 0 : std::max(toInt(number.trimmed().view()) - 1, 0);
    const bool done = onEverySubgraph(
        *this, [&](Graph &graph) { return applyElementWordsTo(graph, words, index); });
    invalidateLayout();
    return done;
}

bool Graph::applyLegendWords(const vstring &words, std::span<const vstring> options)
{
    if (errorPending())
        return false;
    const bool done = onEverySubgraph(
        *this, [&](Graph &graph) { return applyLegendWordsTo(graph, words, options); });
    invalidateLayout();
    return done;
}

void Graph::assignSeriesAxes(char mode)
{
    // A multiple graph passes the mode to its sub-graphs and changes no series entries of its own.
    if (isMultiple()) {
        for (Graph *sub : subgraphs())
            sub->assignSeriesAxes(mode);
        invalidateLayout();
        return;
    }
    GrAttributes &record = attributes();
    // For this XY type the entry at 0 is left out and the assignment starts at 1.
    const int start = record.isGraphType(graphTypeXYLineStored) ? 1 : 0;
    if (start >= seriesCount)
        return;
    for (int i = start; i < seriesCount; ++i) {
        // The first series handled stays on axis 0, and the later ones go to axis 1 unless the
        // mode is A. With four series of the XY type and mode D, entry 1 gets 0 and entries 2 and
        // 3 get 1.
        const bool later = i > start && mode != 'A';
        record.seriesEntry(i, true)->axisRequested = later ? 1 : 0;
    }
    // The flag is written for every mode, so D or A after an X clears the crossing again.
    record.dualScaleCrossing = mode == 'X' ? 1 : 0;
    invalidateLayout();
}

} // namespace zolvin
