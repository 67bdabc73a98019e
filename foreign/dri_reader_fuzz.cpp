// dri_reader_fuzz.cpp: libFuzzer target feeding arbitrary bytes to the DRI reader as its three
// files: every KEY record described from the IND bytes, then read from the DT bytes into a
// holding workfile, a series or a clean error, never a crash.
//
// Bytes 0-1 give the KEY file's length and bytes 2-3 the IND file's (little-endian, cut to
// what is there); the DT file is the rest. A series' holding workfile is made only once its
// values are known to lie within the DT bytes, so the memory a run takes follows the input.
#include "command/testing/installed_services.h"
#include "core/text/error_state.h"
#include "foreign/dri/dri_database.h"
#include "workfile/store/holding_workfile.h"
#include "workfile/store/memory_spec.h"
#include "workfile/store/workfile_list.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace zolvin;
    static const bool installed = [] {
        command_testing::installCommandSession();
        return true;
    }();
    (void)installed;
    clearError();
    if (size < 4)
        return 0;
    std::size_t at = 4;
    const std::size_t keySize = std::min<std::size_t>(data[0] | data[1] << 8, size - at);
    const std::uint8_t *keyBytes = data + at;
    at += keySize;
    const std::size_t indSize = std::min<std::size_t>(data[2] | data[3] << 8, size - at);
    MemorySpec ind(data + at, indSize);
    at += indSize;
    MemorySpec dt(data + at, size - at);
    ind.setFileName("fuzz.IND");
    dt.setFileName("fuzz.DT");
    if (!ind.openForReading(true) || !dt.openForReading(true))
        std::abort();
    workfile *before = currentWorkfile();
    const std::size_t records = keySize / driKeyRecordSize;
    for (std::size_t r = 0; r < records; ++r) {
        Citibase base;
        vstring name =
            vstring(std::string_view(
                        reinterpret_cast<const char *>(keyBytes + r * driKeyRecordSize), 8))
                .trimmed()
                .upperCased();
        if (base.readIndexRecord(ind, static_cast<int>(r + 1))) {
            (void)base.statusText();
            bool renamed = false;
            std::unique_ptr<HelperWF> holding = readDRISeries(base, dt, name, renamed);
            if ((holding == nullptr) != errorPending())
                std::abort();
            if (holding && holding->obsCount() * 4LL > static_cast<long long>(dt.size()))
                std::abort();
        }
        if (currentWorkfile() != before)
            std::abort();
        clearError();
    }
    return 0;
}
