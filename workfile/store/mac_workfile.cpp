// mac_workfile.cpp: the Mac workfile, one big-endian file of single-precision series.
#include "workfile/store/legacy_workfile.h"

#include "core/app/shell_services.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "workfile/store/io_specification.h"
#include "workfile/store/legacy_workfile_internal.h"
#include "workfile/store/workfile.h"

#include <bit>
#include <cmath>
#include <limits>
#include <string_view>

namespace zolvin {

namespace {

constexpr std::string_view macMagic = "Vantrope workfile";
// The magic, six zero bytes and the 16-bit words 2 and 1.
constexpr std::int64_t macLeadBytes = 27;
// The single written for NA; any single with all exponent bits set reads as NA.
constexpr std::uint32_t macNAWord = 0x7F8000FFu;
constexpr std::uint32_t singleExponentMask = 0x7F800000u;
// The character that ends the stored IF condition.
constexpr char conditionEnd = static_cast<char>(165);

// Big-endian words appended to a byte block.
void appendBigEndian16(std::string &bytes, std::uint16_t value)
{
    bytes += static_cast<char>(value >> 8);
    bytes += static_cast<char>(value & 0xFF);
}

void appendBigEndian32(std::string &bytes, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += static_cast<char>((value >> shift) & 0xFF);
}

void appendCountedString(std::string &bytes, std::string_view text)
{
    appendBigEndian16(bytes, static_cast<std::uint16_t>(text.size()));
    bytes += text;
}

// The single word of a value: NA, and a value beyond the single range, as macNAWord.
std::uint32_t singleWordOf(double value)
{
    if (isNA(value) || std::fabs(value) > std::numeric_limits<float>::max())
        return macNAWord;
    return std::bit_cast<std::uint32_t>(static_cast<float>(value));
}

// The value of a big-endian single.
double valueOfSingle(const unsigned char *bytes)
{
    const std::uint32_t word = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                               (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
    if ((word & singleExponentMask) == singleExponentMask)
        return naValue;
    return static_cast<double>(std::bit_cast<float>(word));
}

// Items 1 to 16 of the file: the lead, the range and its form, the one sample
// range over the whole workfile and an empty condition.
std::string headerBytes(const workfile &wf, std::int64_t seriesCount)
{
    const StoredForm form = storedFormOf(wf);
    std::string bytes(macMagic);
    bytes.append(6, '\0');
    appendBigEndian16(bytes, 2);
    appendBigEndian16(bytes, 1);
    const auto n = static_cast<std::uint32_t>(form.range.obsCount);
    appendBigEndian32(bytes, n);
    appendBigEndian32(bytes, static_cast<std::uint32_t>(seriesCount));
    appendBigEndian32(bytes, static_cast<std::uint32_t>(form.range.periods));
    appendBigEndian32(bytes, static_cast<std::uint32_t>(form.range.startYear));
    appendBigEndian32(bytes, static_cast<std::uint32_t>(form.range.startPeriod));
    appendBigEndian32(bytes, std::bit_cast<std::uint32_t>(form.step));
    appendCountedString(bytes, form.format);
    for (const std::uint32_t word : {0u, 1u, n, 0u, 1u, n})
        appendBigEndian32(bytes, word);
    appendCountedString(bytes, "");
    return bytes;
}

// The values of a series as big-endian singles.
void writeMacValues(IOSpecification &stream, const double *values, int obsCount, std::string &block)
{
    block.resize(4 * static_cast<std::size_t>(obsCount));
    for (int obs = 0; obs < obsCount; ++obs) {
        const std::uint32_t word = singleWordOf(values[obs]);
        char *at = block.data() + 4 * static_cast<std::size_t>(obs);
        at[0] = static_cast<char>(word >> 24);
        at[1] = static_cast<char>((word >> 16) & 0xFF);
        at[2] = static_cast<char>((word >> 8) & 0xFF);
        at[3] = static_cast<char>(word & 0xFF);
    }
    stream.write(block.data(), static_cast<std::int64_t>(block.size()));
}

// Reads the sample ranges and the condition (items 11 to 16) into a sample text.
bool readSampleText(CheckedInput &input, const workfile &wf, vstring &text)
{
    std::int32_t m = 0;
    if (!input.readBigEndian32(m))
        return false;
    // Each range takes 8 bytes, and ranges follow one another inside the workfile.
    if (m < 0 || m >= wf.obsCount() || 8 * (static_cast<std::int64_t>(m) + 1) > input.remaining()) {
        reportBadLegacyFile("a sample of " + std::to_string(static_cast<std::int64_t>(m) + 1) +
                            " ranges");
        return false;
    }
    std::vector<std::int32_t> ends(2 * (static_cast<std::size_t>(m) + 1));
    for (std::int32_t &end : ends)
        if (!input.readBigEndian32(end))
            return false;
    std::string sampleText;
    const std::size_t ranges = ends.size() / 2;
    for (std::size_t range = 0; range < ranges; ++range) {
        if (!checkStoredPair(wf, ends[range], ends[ranges + range]))
            return false;
        sampleText += storedObsText(wf, ends[range]).toStdString() + " " +
                      storedObsText(wf, ends[ranges + range]).toStdString() + " ";
    }
    std::int32_t k2 = 0;
    if (!input.readBigEndian32(k2))
        return false;
    if (k2 < 0 || 8 * (static_cast<std::int64_t>(k2) + 1) > input.remaining()) {
        reportBadLegacyFile("a skipped block of " + std::to_string(k2) + " entries");
        return false;
    }
    std::string condition;
    if (!input.skip(8 * (static_cast<std::int64_t>(k2) + 1)) || !input.readCountedString(condition))
        return false;
    condition = condition.substr(0, condition.find(conditionEnd));
    const vstring trimmedCondition = vstring(std::string_view(condition)).trimmed();
    if (!trimmedCondition.isEmpty())
        sampleText += "IF " + trimmedCondition.toStdString();
    text = vstring(std::string_view(sampleText)).trimmed();
    return true;
}

// Reads the s names that follow the values, then the values into new series.
bool readSeries(CheckedInput &input, workfile &wf, std::int64_t seriesCount)
{
    const std::int64_t n = wf.obsCount();
    const std::int64_t valuesAt = input.position();
    if (!input.skip(4 * n * seriesCount))
        return false;
    std::vector<std::string> names;
    for (std::int64_t index = 0; index < seriesCount; ++index) {
        // Each name takes at least its 2-byte length.
        if (input.remaining() < 2 * (seriesCount - index)) {
            reportBadLegacyFile(std::to_string(seriesCount) + " series names in " +
                                std::to_string(input.remaining()) + " bytes");
            return false;
        }
        names.emplace_back();
        if (!input.readCountedString(names.back()))
            return false;
    }
    if (!input.seekTo(valuesAt))
        return false;
    std::vector<unsigned char> block(4 * static_cast<std::size_t>(n));
    for (const std::string &name : names) {
        if (pumpAndCheckBreak() != 0)
            return false;
        if (!input.read(block.data(), static_cast<std::int64_t>(block.size())))
            return false;
        series *target = seriesForStoredName(wf, name);
        if (!target)
            return false;
        double *values = seriesValues(*target);
        for (std::int64_t obs = 0; obs < n; ++obs)
            values[obs] = valueOfSingle(block.data() + 4 * obs);
    }
    return true;
}

} // namespace

bool readMacWorkfile(workfile &wf, IOSpecification &stream)
{
    if (errorPending())
        return false;
    CurrentWorkfileSwitch makeCurrent(&wf);
    CheckedInput input(stream);
    std::int32_t fields[5] = {}; // n, s, periods, start year, start period
    if (!input.begin() || !input.skip(macLeadBytes))
        return false;
    for (std::int32_t &field : fields)
        if (!input.readBigEndian32(field))
            return false;
    std::string format;
    if (!input.skip(4) || !input.readCountedString(format))
        return false;
    const std::int64_t seriesCount = fields[1];
    if (!checkStoredObsCount(fields[0]))
        return false;
    // The values alone take 4 bytes each: a count the file cannot hold is refused
    // before the workfile is made.
    if (seriesCount < 0 ||
        4 * static_cast<std::int64_t>(fields[0]) * seriesCount > input.remaining()) {
        reportBadLegacyFile(std::to_string(seriesCount) + " series of " +
                            std::to_string(fields[0]) + " observations in " +
                            std::to_string(input.remaining()) + " bytes");
        return false;
    }
    vstring sampleText;
    if (!makeStoredRange(wf, StoredRange{fields[0], fields[2], fields[3], fields[4]}) ||
        !readSampleText(input, wf, sampleText))
        return false;
    if (4 * static_cast<std::int64_t>(wf.obsCount()) * seriesCount > input.remaining()) {
        reportBadLegacyFile("series values past the end of the file");
        return false;
    }
    if (!readSeries(input, wf, seriesCount) || !setStoredSample(wf, sampleText))
        return false;
    nameAfterStream(wf, stream);
    wf.setModified(false);
    return !errorPending();
}

bool writeMacWorkfile(workfile &wf, IOSpecification &stream)
{
    if (errorPending())
        return false;
    const std::vector<StoredSeries> written = storedSeries(wf);
    const auto seriesCount = static_cast<std::int64_t>(written.size());
    std::string bytes = headerBytes(wf, seriesCount);
    stream.write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    std::string block;
    for (const StoredSeries &s : written) {
        if (pumpAndCheckBreak() != 0)
            return false;
        writeMacValues(stream, s.values, wf.obsCount(), block);
    }
    bytes.clear();
    for (const StoredSeries &s : written)
        appendCountedString(bytes, s.name.view());
    for (std::int64_t index = 1; index <= seriesCount; ++index)
        appendBigEndian32(bytes, static_cast<std::uint32_t>(index));
    appendBigEndian32(bytes, 0);
    appendBigEndian16(bytes, 0);
    appendCountedString(bytes, "");
    stream.write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    return !errorPending();
}

} // namespace zolvin
