// lotus_reader_fuzz.cpp: libFuzzer target feeding arbitrary bytes to the Lotus worksheet readers.
//
// Byte 0 chooses the kind (even WK1, odd WK3), the orientation (bit 1) and the target (bit 2:
// a matrix, else a count of new series); the rest is the file, read from a memory stream. A
// read must end with no error or with one of the reader's (49, 616), never crash. With bit 3
// the bytes after byte 0 are doubles (8 bytes each) written to a worksheet of the kind and
// read back, which must give each finite one back bit for bit (WK3 through its 10-byte reals).
#include "command/testing/installed_services.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "foreign/foreign_transfer.h"
#include "foreign/spreadsheet_file.h"
#include "foreign/transfer_arguments.h"
#include "numeric/matrix/matrix.h"
#include "series/series_list.h"
#include "workfile/store/memory_spec.h"
#include "workfile/store/workfile.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using namespace zolvin;

// A spreadsheet transfer's info of the kind, as the driver completes it.
void prepare(FileInfo &info, ForeignFileKind kind, bool byObservation)
{
    info.kind = kind;
    info.isSpreadsheet = true;
    info.namesOffset = 1;
    info.upperLeftCell = "B2";
    info.byObservation = byObservation;
}

void roundTrip(ForeignFileKind kind, const std::uint8_t *data, std::size_t size)
{
    const int count = static_cast<int>(std::min<std::size_t>(size / 8, 512));
    if (count == 0)
        return;
    Matrix written(1, count);
    for (int row = 0; row < count; ++row)
        std::memcpy(written.elementAddress(0, row), data + 8 * row, 8);
    MemorySpec out;
    FileInfo info;
    parseTransferCommand(written, info, "round.wk1", nullptr, true);
    prepare(info, kind, true);
    runTransfer(written, info, out, true);
    Matrix back(1, count);
    MemorySpec in(out.bytes());
    FileInfo readInfo;
    parseTransferCommand(back, readInfo, "round.wk1", nullptr, false);
    prepare(readInfo, kind, true);
    runTransfer(back, readInfo, in, true);
    if (errorPending() && errorCode() != errUnexpectedEndOfFile)
        std::abort();
    clearError();
    for (int row = 0; row < count; ++row) {
        const double before = checkedSheetValue(*written.elementAddress(0, row));
        const double after = *back.elementAddress(0, row);
        if (std::isfinite(before) && !isNA(before) &&
            std::bit_cast<std::uint64_t>(before) != std::bit_cast<std::uint64_t>(after))
            std::abort();
    }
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
    if (size < 1)
        return 0;
    const unsigned mode = data[0];
    const ForeignFileKind kind = (mode & 1u) ? ForeignFileKind::lotus3 : ForeignFileKind::lotus;
    if (mode & 8u) {
        roundTrip(kind, data + 1, size - 1);
        clearError();
        return 0;
    }
    openWorkfiles().removeAll();
    if (!executeCommandText("CREATE U 12"))
        return 0;
    MemorySpec stream(data + 1, size - 1);
    if (mode & 4u) {
        Matrix m(3, 4);
        FileInfo info;
        parseTransferCommand(m, info, "data.wk1", nullptr, false);
        prepare(info, kind, !(mode & 2u));
        runTransfer(m, info, stream, false);
    } else {
        series_list group(defaultGroupRoom);
        FileInfo info;
        parseTransferCommand(group, info, "data.wk1 3", nullptr, false);
        prepare(info, kind, !(mode & 2u));
        runTransfer(group, info, stream, false);
    }
    clearError();
    return 0;
}
