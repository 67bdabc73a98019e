// image_reader_fuzz.cpp: libFuzzer target feeding arbitrary bytes to the one-object image reader
// and to the directory of a workfile-layout file, equations', models', VARs', state spaces' and
// graphs' records included.
#include "core/objects/object.h"
#include "core/text/error_state.h"
#include "equation/equation_records.h"
#include "graph/graph_attributes.h"
#include "graph/graph_records.h"
#include "model/model_services.h"
#include "output/text_records.h"
#include "statespace/statespace_record.h"
#include "system/logl_records.h"
#include "system/pool_records.h"
#include "system/system_records.h"
#include "var/var_records.h"
#include "workfile/store/memory_spec.h"
#include "workfile/store/work_io_file.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// Loads every used directory entry of a file read through its directory, as
// the workfile loader walks them; an image has just the one.
void loadEveryEntry(const std::uint8_t *data, std::size_t size)
{
    using namespace zolvin;
    std::unique_ptr<workIOFile> file =
        workIOFile::openOnStream(std::make_unique<MemorySpec>(data, size));
    if (!file || file->usesImageLayout() || !file->directory())
        return;
    const NobTable &directory = *file->directory();
    for (std::int64_t index = directory.low; index <= directory.high; ++index) {
        delete file->loadObject(static_cast<int>(index));
        clearError();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The equation's records (19 with its results 17 and statistics 18) and the VAR's (36 with
    // its settings 50 and 51), as at start-up.
    zolvin::installEquationRecords();
    zolvin::installVarRecords();
    // The system (37), the likelihood object (44) and the pool (38).
    zolvin::installSystemRecords();
    zolvin::installLoglRecords();
    zolvin::installPoolRecords();
    // State spaces (49 and the older 42).
    zolvin::installStateSpaceRecords();
    // Texts (33), text-specified equation sets (43) and models (35).
    zolvin::installTextRecords();
    zolvin::installModelServices();
    // Graphs (46 and 56 with their attribute, series and object records) and the
    // attribute blocks of named objects.
    zolvin::buildDefaultRecord();
    zolvin::installGraphRecords();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    zolvin::clearError();
    delete zolvin::readObjectImageBytes(data, size);
    zolvin::clearError();
    loadEveryEntry(data, size);
    zolvin::clearError();
    return 0;
}
