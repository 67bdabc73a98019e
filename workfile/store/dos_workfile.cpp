// dos_workfile.cpp: the DOS workfile, a text header beside a data file of MBF singles.
#include "workfile/store/legacy_workfile.h"

#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/number_text.h"
#include "core/text/string_tools.h"
#include "core/text/text_case.h"
#include "workfile/store/io_specification.h"
#include "workfile/store/legacy_workfile_internal.h"
#include "workfile/store/mbf_number.h"
#include "workfile/store/workfile.h"

#include <string_view>

namespace zolvin {

namespace {

// "VANTROP" and four zero bytes lead the data file; 128 zero bytes end it.
constexpr std::string_view dataLead{"VANTROP\0\0\0\0", 11};
constexpr std::size_t dataPadding = 128;
// Fields of the header's first line.
constexpr std::size_t headerFields = 11;

// The header text cut into lines: a line feed ends a line, a carriage return
// before it is dropped, and a last line without one counts.
std::vector<std::string_view> linesOf(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// The text without the blanks around it.
std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && isBlankChar(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlankChar(text.back()))
        text.remove_suffix(1);
    return text;
}

// The integer of a field with blanks around it; false when it is none.
bool integerField(std::string_view field, std::int64_t &value)
{
    const std::string_view trimmed = trimBlanks(field);
    if (!isInteger(trimmed))
        return false;
    value = toLong(trimmed);
    return true;
}

// The header's first line; error 51 when it is not 11 fields with integers where
// the counts and the range stand, or its first field is not 0.
bool readFirstLine(std::string_view line, StoredRange &range, std::int64_t &seriesCount,
                   std::int64_t &lastRange)
{
    std::vector<std::string_view> fields;
    for (std::size_t at = 0;;) {
        const std::size_t comma = line.find(',', at);
        fields.push_back(line.substr(at, comma == std::string_view::npos ? comma : comma - at));
        if (comma == std::string_view::npos)
            break;
        at = comma + 1;
    }
    std::int64_t numbers[headerFields] = {};
    bool sound = fields.size() == headerFields;
    for (const std::size_t field : {0, 1, 2, 3, 4, 5, 6, 7, 10})
        sound = sound && integerField(fields[field], numbers[field]);
    if (!sound || numbers[0] != 0) {
        reportBadLegacyFile("a header whose first line is not a DOS workfile's");
        return false;
    }
    seriesCount = numbers[1];
    range = StoredRange{numbers[2], numbers[5], numbers[6], numbers[7]};
    lastRange = numbers[10];
    return true;
}

// Reads the 2 x ranges observation numbers that follow the first line,
// separated by commas, blanks or line ends; line becomes the index of the
// first line after the last of them.
bool readRangePairs(const std::vector<std::string_view> &lines, std::size_t &line,
                    std::int64_t ranges, std::vector<std::int64_t> &ends)
{
    const auto wanted = static_cast<std::size_t>(2 * ranges);
    for (; line < lines.size() && ends.size() < wanted; ++line) {
        std::string_view rest = lines[line];
        while (ends.size() < wanted) {
            const std::size_t start = rest.find_first_not_of(", \t");
            if (start == std::string_view::npos)
                break;
            rest.remove_prefix(start);
            const std::size_t end = std::min(rest.find_first_of(", \t"), rest.size());
            std::int64_t value = 0;
            if (!integerField(rest.substr(0, end), value)) {
                reportBadLegacyFile("a sample range that is not two observation numbers");
                return false;
            }
            ends.push_back(value);
            rest.remove_prefix(end);
        }
    }
    if (ends.size() == wanted)
        return true;
    reportBadLegacyFile(std::to_string(ranges) + " sample ranges, fewer in the header");
    return false;
}

// The sample text of the stored ranges: the dates of each range's ends.
bool sampleTextOf(const workfile &wf, const std::vector<std::int64_t> &ends, vstring &text)
{
    std::string sampleText;
    for (std::size_t at = 0; at + 1 < ends.size(); at += 2) {
        if (!checkStoredPair(wf, ends[at], ends[at + 1]))
            return false;
        if (!sampleText.empty())
            sampleText += " ";
        sampleText += storedObsText(wf, ends[at]).toStdString() + " " +
                      storedObsText(wf, ends[at + 1]).toStdString();
    }
    text = vstring(std::string_view(sampleText));
    return true;
}

// Reads n MBF words into the values.
bool readValues(CheckedInput &data, double *values, std::int64_t n,
                std::vector<unsigned char> &block)
{
    block.resize(4 * static_cast<std::size_t>(n));
    if (!data.read(block.data(), static_cast<std::int64_t>(block.size())))
        return false;
    for (std::int64_t obs = 0; obs < n; ++obs) {
        const unsigned char *at = block.data() + 4 * obs;
        const std::uint32_t word = std::uint32_t{at[0]} | (std::uint32_t{at[1]} << 8) |
                                   (std::uint32_t{at[2]} << 16) | (std::uint32_t{at[3]} << 24);
        values[obs] = mbfToDouble(word);
    }
    return true;
}

// Writes n values as little-endian MBF words.
void writeValues(IOSpecification &data, const double *values, int n, std::string &block)
{
    block.resize(4 * static_cast<std::size_t>(n));
    for (int obs = 0; obs < n; ++obs) {
        const std::uint32_t word = doubleToMbf(values[obs]);
        char *at = block.data() + 4 * static_cast<std::size_t>(obs);
        for (int byte = 0; byte < 4; ++byte)
            at[byte] = static_cast<char>((word >> (8 * byte)) & 0xFF);
    }
    data.write(block.data(), static_cast<std::int64_t>(block.size()));
}

// The 1-based observations of the first two words of the workfile sample's
// text: the range its first pair names; the whole range when it has none.
bool firstSamplePair(const workfile &wf, std::int64_t &first, std::int64_t &last)
{
    first = 1;
    last = wf.obsCount();
    const sample &current = *wf.currentSample();
    const std::vector<std::string_view> words = splitBlankWords(current.text().view());
    if (words.size() < 2 || equalsIgnoringCase(words[0], "IF") ||
        equalsIgnoringCase(words[1], "IF"))
        return true;
    first = current.textToObs(vstring(words[0])) + 1;
    last = current.textToObs(vstring(words[1])) + 1;
    return !errorPending();
}

// The header text of the workfile and its series.
bool headerText(const workfile &wf, const std::vector<StoredSeries> &written, std::string &text)
{
    const StoredForm form = storedFormOf(wf);
    std::int64_t first = 0;
    std::int64_t last = 0;
    if (!firstSamplePair(wf, first, last))
        return false;
    const std::int64_t startPeriod = form.undatedOrAnnual ? 0 : form.range.startPeriod;
    text = "0," + std::to_string(written.size()) + "," + std::to_string(form.range.obsCount) +
           ",3,0," + std::to_string(form.range.periods) + "," +
           std::to_string(form.range.startYear) + "," + std::to_string(startPeriod) + "," +
           form.stepText + ",\"" + form.format + "\",0\n";
    text += std::to_string(first) + "," + std::to_string(last) + "\n";
    for (const StoredSeries &s : written)
        text += s.name.toStdString() + "\n";
    return true;
}

} // namespace

bool readDosWorkfile(workfile &wf, IOSpecification &header, IOSpecification &data)
{
    if (errorPending())
        return false;
    CurrentWorkfileSwitch makeCurrent(&wf);
    CheckedInput headerInput(header);
    CheckedInput dataInput(data);
    std::string headerBytes;
    if (!headerInput.begin() || !headerInput.readRest(headerBytes) || !dataInput.begin())
        return false;
    const std::vector<std::string_view> lines = linesOf(headerBytes);
    StoredRange range;
    std::int64_t seriesCount = 0;
    std::int64_t lastRange = 0;
    if (lines.empty()) {
        reportBadLegacyFile("an empty header");
        return false;
    }
    if (!readFirstLine(lines[0], range, seriesCount, lastRange) ||
        !checkStoredObsCount(range.obsCount))
        return false;
    if (lastRange < 0 || lastRange >= range.obsCount) {
        // The count is one more than the last index, which may be the
        // largest the field can hold.
        const std::string ranges = lastRange < 0
                                       ? std::to_string(lastRange + 1)
                                       : std::to_string(static_cast<std::uint64_t>(lastRange) + 1);
        reportBadLegacyFile(ranges + " sample ranges in " + std::to_string(range.obsCount) +
                            " observations");
        return false;
    }
    std::size_t line = 1;
    std::vector<std::int64_t> ends;
    if (!readRangePairs(lines, line, lastRange + 1, ends))
        return false;
    if (seriesCount < 0 || seriesCount > static_cast<std::int64_t>(lines.size() - line)) {
        reportBadLegacyFile(std::to_string(seriesCount) + " series, " +
                            std::to_string(lines.size() - line) + " names in the header");
        return false;
    }
    // RESID and each series take n words after the lead: a data file too
    // short for them ends early, found before anything is made.
    const std::int64_t wordsThere = (dataInput.remaining() - std::int64_t{dataLead.size()}) / 4;
    if (dataInput.remaining() < std::int64_t{dataLead.size()} ||
        wordsThere / range.obsCount < seriesCount + 1) {
        setErrorWithText(errUnexpectedEndOfFile, vstring(), data.displayName());
        return false;
    }
    vstring sampleText;
    if (!makeStoredRange(wf, range) || !sampleTextOf(wf, ends, sampleText))
        return false;
    std::vector<unsigned char> block;
    if (!dataInput.skip(std::int64_t{dataLead.size()}) ||
        !readValues(dataInput, seriesValues(*wf.resid()), range.obsCount, block))
        return false;
    for (std::int64_t index = 0; index < seriesCount; ++index, ++line) {
        if (pumpAndCheckBreak() != 0)
            return false;
        series *target = seriesForStoredName(wf, std::string(trimBlanks(lines[line])));
        if (!target || !readValues(dataInput, seriesValues(*target), range.obsCount, block))
            return false;
    }
    if (!setStoredSample(wf, sampleText))
        return false;
    nameAfterStream(wf, header);
    wf.setModified(false);
    return !errorPending();
}

bool writeDosWorkfile(workfile &wf, IOSpecification &header, IOSpecification &data)
{
    if (errorPending())
        return false;
    const std::vector<StoredSeries> written = storedSeries(wf);
    std::string text;
    if (!wf.resid() || !headerText(wf, written, text))
        return false;
    header.write(text.data(), static_cast<std::int64_t>(text.size()));
    data.write(dataLead.data(), static_cast<std::int64_t>(dataLead.size()));
    std::string block;
    writeValues(data, seriesValues(*wf.resid()), wf.obsCount(), block);
    for (const StoredSeries &s : written) {
        if (pumpAndCheckBreak() != 0)
            return false;
        writeValues(data, s.values, wf.obsCount(), block);
    }
    const std::string padding(dataPadding, '\0');
    data.write(padding.data(), static_cast<std::int64_t>(padding.size()));
    return !errorPending();
}

} // namespace zolvin
