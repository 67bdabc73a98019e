// workfile_reader_fuzz.cpp: libFuzzer target feeding arbitrary bytes to the whole-workfile loader,
// as OPEN reads a ".ZF1" file into a fresh workfile.
#include "core/text/error_state.h"
#include "numeric/matrix/scalar.h"
#include "series/series_services.h"
#include "workfile/store/memory_spec.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_io.h"
#include "workfile/store/workfile_services.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The workfile's and the series' services and records, as at start-up.
    zolvin::installScalarServices();
    zolvin::installWorkfileServices();
    zolvin::installSeriesServices();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace zolvin;
    clearError();
    {
        workfile wf;
        (void)loadWorkfileStream(wf, std::make_unique<MemorySpec>(data, size));
    }
    clearError();
    setCurrentWorkfile(nullptr);
    return 0;
}
