// excel_reader_fuzz.cpp: libFuzzer target feeding arbitrary bytes to the Excel readers.
//
// Byte 0 chooses what the rest is: bit 0 clear, a file read as a record stream (kind 3) or,
// when it begins with the compound signature, as a workbook in its container (kind 4); bit 0
// set, a workbook stream whose globals are read directly (sheet list, shared strings across
// CONTINUE records) and, when they name a sheet, its records read as a record stream. Bit 1
// chooses the orientation, bit 2 a matrix target over a count of new series. A read may end
// with any error, never crash, read out of bounds or hold memory beyond a few times the input.
#include "command/testing/installed_services.h"
#include "core/text/error_state.h"
#include "foreign/compound_file.h"
#include "foreign/excel_file.h"
#include "foreign/foreign_transfer.h"
#include "foreign/transfer_arguments.h"
#include "numeric/matrix/matrix.h"
#include "series/series_list.h"
#include "workfile/store/memory_spec.h"
#include "workfile/store/workfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

using namespace zolvin;

void readStream(ForeignFileKind kind, unsigned mode, const std::uint8_t *data, std::size_t size)
{
    openWorkfiles().removeAll();
    if (!executeCommandText("CREATE U 12"))
        return;
    MemorySpec stream(data, size);
    const auto prepare = [&](FileInfo &info) {
        info.kind = kind;
        info.isSpreadsheet = true;
        info.namesOffset = 1;
        info.upperLeftCell = "B2";
        info.byObservation = !(mode & 2u);
        info.fileBytes = static_cast<std::int64_t>(size);
    };
    if (mode & 4u) {
        Matrix m(3, 4);
        FileInfo info;
        parseTransferCommand(m, info, "data.xls", nullptr, false);
        prepare(info);
        runTransfer(m, info, stream, false);
    } else {
        series_list group(defaultGroupRoom);
        FileInfo info;
        parseTransferCommand(group, info, "data.xls 3", nullptr, false);
        prepare(info);
        runTransfer(group, info, stream, false);
    }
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
    if (size < 1)
        return 0;
    const unsigned mode = data[0];
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    if (mode & 1u) {
        const std::vector<unsigned char> workbook(rest.begin(), rest.end());
        WorkbookGlobals globals;
        const bool read = readWorkbookGlobals(workbook, vstring(), vstring("fuzz.xls"), globals);
        clearError();
        if (read && globals.sheetPosition < workbook.size())
            readStream(ForeignFileKind::excel, mode, workbook.data() + globals.sheetPosition,
                       workbook.size() - globals.sheetPosition);
        return 0;
    }
    readStream(isCompoundImage(rest) ? ForeignFileKind::excelCompound : ForeignFileKind::excel,
               mode, rest.data(), rest.size());
    return 0;
}
