// ascii_reader_fuzz.cpp: libFuzzer target feeding arbitrary bytes to the text-file reader.
//
// Byte 0 chooses the mode: odd, the rest are doubles (8 bytes each) written to a text file
// and read back, which must give each double back bit for bit (NA for what is not finite).
// Otherwise byte 1 chooses the target (a matrix, a count of new series, named series, named
// series over an empty sample), bytes 2 and 3 the text options, and the rest is the file,
// read from a memory stream; every blank- or comma-separated word of it must read the same
// by the plain and the full number rules whenever the plain one takes it. A read into series
// is made twice, on one thread and on threads with blocks of a few bytes (byte 1 chooses the
// size), and must leave the same error and the same values bit for bit.
#include "command/testing/installed_services.h"
#include "core/objects/object_list.h"
#include "core/text/error_state.h"
#include "foreign/ascii_number.h"
#include "foreign/foreign_file.h"
#include "foreign/foreign_transfer.h"
#include "foreign/transfer_arguments.h"
#include "numeric/matrix/matrix.h"
#include "series/series.h"
#include "series/series_list.h"
#include "workfile/store/memory_spec.h"
#include "workfile/store/workfile.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace zolvin;

// The text options of two option bytes.
void applyOptionBits(FileInfo &info, unsigned bits)
{
    AsciiOptions &options = info.ascii;
    options.manyAsOne = bits & 1u;
    options.commaDelimiter = bits & 2u;
    options.blankDelimiter = bits & 4u;
    options.tabDelimiter = bits & 8u;
    options.rectangular = !(bits & 16u);
    options.negativeParentheses = bits & 32u;
    options.allowCommas = bits & 64u;
    options.singleQuote = bits & 128u;
    options.dropStrings = bits & 256u;
    info.byObservation = !(bits & 512u);
    options.skipRows = (bits >> 10) & 3u;
    options.skipColumns = (bits >> 12) & 1u;
    if (bits & 8192u)
        options.commentSign = "#";
    if (bits & 16384u)
        options.currencyCharacters = "$";
    if (bits & 32768u) {
        options.customDelimiter = true;
        options.customCharacters = ";";
    }
}

// The plain reading, where it takes a word, agrees with the full one.
void checkReadingsAgree(std::string_view bytes)
{
    const NumberRules rules{AsciiOptions{}};
    std::size_t start = 0;
    for (int words = 0; start < bytes.size() && words < 4096; ++words) {
        std::size_t end = bytes.find_first_of(" ,\t\r\n", start);
        end = end == std::string_view::npos ? bytes.size() : end;
        const std::string_view word = bytes.substr(start, end - start);
        double plain = 0;
        double full = 0;
        if (rules.readPlain(word, plain) &&
            (!rules.readFull(word, full) ||
             std::bit_cast<std::uint64_t>(plain) != std::bit_cast<std::uint64_t>(full)))
            std::abort();
        start = end + 1;
    }
}

// The doubles of the bytes written and read back through a one-column matrix.
void roundTrip(const std::uint8_t *data, std::size_t size)
{
    const int count = static_cast<int>(std::min<std::size_t>(size / 8, 512));
    if (count == 0)
        return;
    Matrix written(1, count);
    for (int row = 0; row < count; ++row) {
        double value = 0;
        std::memcpy(&value, data + 8 * row, 8);
        *written.elementAddress(0, row) = value;
    }
    MemorySpec out;
    FileInfo info;
    parseTransferCommand(written, info, "round.txt", nullptr, true);
    info.ascii.tabDelimiter = true;
    runTransfer(written, info, out, true);
    Matrix back(1, count);
    MemorySpec in(out.bytes());
    FileInfo readInfo;
    parseTransferCommand(back, readInfo, "round.txt", nullptr, false);
    readInfo.ascii.tabDelimiter = true;
    runTransfer(back, readInfo, in, true);
    if (errorPending())
        std::abort();
    for (int row = 0; row < count; ++row) {
        const double before = *written.elementAddress(0, row);
        const double after = *back.elementAddress(0, row);
        if (std::isfinite(before)
                ? std::bit_cast<std::uint64_t>(before) != std::bit_cast<std::uint64_t>(after)
                : std::isfinite(after))
            std::abort();
    }
}

// What a read into series left: its error and the bits of every series of the workfile.
struct GroupOutcome {
    int code = 0;
    std::string detail;
    std::vector<std::uint64_t> bits;
    bool operator==(const GroupOutcome &) const = default;
};

// A read of the file into series (a count of new ones, named ones, named ones over a
// sample with gaps) in a fresh workfile.
GroupOutcome readIntoSeries(unsigned target, unsigned bits, const std::uint8_t *data,
                            std::size_t size)
{
    GroupOutcome outcome;
    openWorkfiles().removeAll();
    if (!executeCommandText("CREATE U 12"))
        return outcome;
    (void)executeCommandText("GENR X = 1");
    MemorySpec stream(data, size);
    {
        series_list group(defaultGroupRoom);
        FileInfo info;
        const char *text = target % 4 == 1 ? "data.txt 3" : "data.txt X Y";
        parseTransferCommand(group, info, text, nullptr, false);
        applyOptionBits(info, bits);
        if (target % 4 == 3)
            info.sampleText = "@ALL IF X > 5";
        runTransfer(group, info, stream, false);
    }
    outcome.code = errorCode();
    outcome.detail = errorDetail().c_str();
    clearError();
    objectList *objects = currentWorkfile() ? currentWorkfile()->objects() : nullptr;
    for (int i = 0; objects && i < objects->count(); ++i)
        if (auto *values = dynamic_cast<series *>(objects->at(i)))
            for (int obs = 0; obs < values->length(); ++obs)
                outcome.bits.push_back(std::bit_cast<std::uint64_t>(values->storage()[obs]));
    return outcome;
}

// A read of the file into the target the byte chooses.
void readInto(unsigned target, unsigned bits, const std::uint8_t *data, std::size_t size)
{
    if (target % 4 != 0) {
        ReadThreading &threading = readThreading();
        const ReadThreading saved = threading;
        threading.threads = 1;
        const GroupOutcome alone = readIntoSeries(target, bits, data, size);
        threading.threads = 0;
        threading.minimumBytes = 0;
        threading.blockBytes = 1 + (target >> 2) % 64;
        const GroupOutcome shared = readIntoSeries(target, bits, data, size);
        threading = saved;
        if (!(alone == shared))
            std::abort();
        return;
    }
    openWorkfiles().removeAll();
    if (!executeCommandText("CREATE U 12"))
        return;
    (void)executeCommandText("GENR X = 1");
    MemorySpec stream(data, size);
    Matrix m(3, 4);
    FileInfo info;
    parseTransferCommand(m, info, "data.txt", nullptr, false);
    applyOptionBits(info, bits);
    runTransfer(m, info, stream, false);
    clearError();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool installed = [] {
        command_testing::installCommandSession();
        installForeignServices();
        return true;
    }();
    (void)installed;
    clearError();
    if (size < 4)
        return 0;
    if (data[0] & 1u) {
        roundTrip(data + 1, size - 1);
        clearError();
        return 0;
    }
    checkReadingsAgree(std::string_view(reinterpret_cast<const char *>(data + 4), size - 4));
    readInto(data[1], data[2] | (unsigned{data[3]} << 8), data + 4, size - 4);
    clearError();
    return 0;
}
