// tsd_reader_fuzz.cpp: libFuzzer target feeding arbitrary bytes to the TSD readers of TSDLOAD and
// TSDFETCH, from a memory stream: a workfile or a clean error, never a crash.
//
// Byte 0 chooses the road: even, the bytes are loaded as a new workfile (TSDLOAD); odd, they
// are merged into an open quarterly workfile (TSDFETCH) by the conversion method byte 0 / 2
// names. A load whose range and series would take more than 64 MiB of values is only scanned,
// so that the run's memory stays bounded; a merge holds one series' range at a time.
#include "command/testing/installed_services.h"
#include "core/dates/basedate.h"
#include "core/text/error_state.h"
#include "foreign/tsd/tsd_commands.h"
#include "foreign/tsd/tsd_format.h"
#include "workfile/store/memory_spec.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_list.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

using namespace zolvin;

// Most values (observations times series) a run may make.
constexpr long long valueBudget = 8LL << 20;

// Whether the workfile of the file fits the budget; the scan's error is left pending.
bool fitsTheBudget(MemorySpec &stream)
{
    TSDReader reader(stream);
    TSDBounds bounds;
    if (!reader.scanTSDBounds(bounds, false))
        return false;
    return static_cast<long long>(bounds.observationCount) * (bounds.seriesCount + 3LL) <=
           valueBudget;
}

// The quarterly workfile the merges go into, open and current.
void openHome()
{
    if (openWorkfiles().count() > 0)
        return;
    auto *home = new workfile;
    if (!home->create(freqQuarterly, "1990:1", "1999:4") || !openWorkfiles().addWorkfile(home))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool installed = [] {
        command_testing::installCommandSession();
        return true;
    }();
    (void)installed;
    clearError();
    if (size < 1)
        return 0;
    const bool merge = (data[0] & 1u) != 0;
    MemorySpec stream(data + 1, size - 1);
    stream.setFileName("fuzz.tsd");
    if (!merge && !fitsTheBudget(stream)) {
        clearError();
        return 0;
    }
    if (merge) {
        openHome();
        workfile *home = currentWorkfile();
        mergeTSDStream(stream, data[0] / 2 % 5);
        // Every failure is an error of its own, and the workfile stays current.
        if (currentWorkfile() != home)
            std::abort();
    } else {
        workfile *before = currentWorkfile();
        std::unique_ptr<workfile> made = loadTSDWorkfile(stream);
        if ((made == nullptr) != errorPending() || currentWorkfile() != before)
            std::abort();
    }
    clearError();
    return 0;
}
