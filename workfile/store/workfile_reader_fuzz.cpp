// workfile_reader_fuzz.cpp: libFuzzer target feeding arbitrary bytes to the whole-workfile loader,
// as OPEN reads a ".ZF1" file into a fresh workfile, equations' and graphs' records included.
// Every object that loads is printed as PRINT would print it: its current view, view 0 and view 1,
// each in its text form. A workfile that loads is saved again into memory and loaded once more: the
// second load must give the same objects, range and sample. A file refused for its sample texts is
// refused with a format error, not with SMPL's own.
#include "core/dates/sample.h"
#include "core/objects/object_list.h"
#include "core/objects/view_object.h"
#include "core/testing/na_testing.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/equation_records.h"
#include "graph/graph_attributes.h"
#include "graph/graph_records.h"
#include "numeric/matrix/base_matrix.h"
#include "numeric/matrix/scalar.h"
#include "output/dense_records.h"
#include "series/series_services.h"
#include "statespace/statespace_record.h"
#include "system/logl_records.h"
#include "system/pool_records.h"
#include "system/system_records.h"
#include "var/var_records.h"
#include "workfile/store/memory_spec.h"
#include "workfile/store/wf_format.h"
#include "workfile/store/work_io_file.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_io.h"
#include "workfile/store/workfile_services.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace zolvin;

// Stops the run with the reason: the saved workfile did not load back as it was.
[[noreturn]] void oracleFailed(const char *what, const vstring &name)
{
    std::fprintf(stderr, "workfile_reader_fuzz: %s (object \"%s\"; %s)\n", what, name.c_str(),
                 errorMessageText().c_str());
    std::abort();
}

// The persistent objects of a workfile, those a save writes.
int countPersistent(const workfile &wf)
{
    const objectList &list = *wf.objects();
    int persistent = 0;
    for (int i = 0; i < list.count(); ++i)
        if (list.at(i) && list.at(i)->isPersistent())
            ++persistent;
    return persistent;
}

// The workfile written as SAVE writes it, into memory; empty when the save failed.
std::vector<std::uint8_t> savedBytes(workfile &wf)
{
    const int persistent = countPersistent(wf);
    auto stream = std::make_unique<MemorySpec>();
    MemorySpec &memory = *stream;
    std::unique_ptr<workIOFile> file =
        workIOFile::createOnStream(std::move(stream), directoryCapacityFor(persistent), &wf, false);
    // The file object owns the stream: the bytes are taken while it lives.
    if (!file || !writeWorkfileFile(wf, *file))
        return {};
    return memory.bytes();
}

// The object as loaded the second time must be the first one: type, shape,
// values and, for samples, text and flags.
void compareObject(object &first, workfile &second)
{
    const vstring name = first.nameText();
    object *again = second.findObject(name, 0, false);
    if (!again)
        oracleFailed("an object did not load back", name);
    if (again->typeCode() != first.typeCode())
        oracleFailed("an object loaded back as another type", name);
    if (const auto *a = dynamic_cast<const BaseMatrix *>(&first)) {
        const auto *b = dynamic_cast<const BaseMatrix *>(again);
        if (!b || a->rowCount() != b->rowCount() || a->columnCount() != b->columnCount() ||
            a->storedElementCount() != b->storedElementCount())
            oracleFailed("a matrix loaded back in another shape", name);
        for (int k = 0; k < a->storedElementCount(); ++k)
            if (!na_testing::sameStoredValue(a->storage()[k], b->storage()[k]))
                oracleFailed("a value changed", name);
    }
    if (const auto *a = dynamic_cast<const sample *>(&first)) {
        const auto *b = dynamic_cast<const sample *>(again);
        if (!b || a->text() != b->text() || !a->compare(*b))
            oracleFailed("a sample changed", name);
    }
}

// The oracle: the second load holds every persistent object of the first,
// the same range and the same sample.
void compareWorkfiles(workfile &first, workfile &second)
{
    if (first.obsCount() != second.obsCount() ||
        !(dateRecordOf(*first.dates()) == dateRecordOf(*second.dates())))
        oracleFailed("the range changed", first.nameText());
    if (first.currentSample()->text() != second.currentSample()->text() ||
        !first.currentSample()->compare(*second.currentSample()))
        oracleFailed("the workfile sample changed", first.nameText());
    const objectList &list = *first.objects();
    for (int i = 0; i < list.count(); ++i) {
        object *obj = list.at(i);
        if (obj && obj->isPersistent())
            compareObject(*obj, second);
    }
    if (countPersistent(second) != countPersistent(first))
        oracleFailed("the number of objects changed", first.nameText());
}

// Whether a code is one of SMPL's refusals of a sample text: a load reports
// a stored text it refuses as the file's format error instead.
bool isSampleTextError(int code)
{
    return code == errIllegalDate || code == errSampleRange || code == errSampleOutsideRange ||
           code == errIllegalSample;
}

// Every view of the object that printing may reach, made and turned into
// text; a view that fails leaves an error, which is dropped.
void printViews(nobject &obj)
{
    for (const int code : {-1, 0, 1}) {
        viewObject *view = obj.makeView(code, 1);
        if (view && !errorPending())
            (void)view->textForm(true);
        if (view && view != &obj)
            (void)releaseObject(view);
        clearError();
    }
}

// Prints every object of the workfile that loaded.
void printEveryObject(workfile &wf)
{
    const objectList &list = *wf.objects();
    for (int i = 0; i < list.count(); ++i)
        if (auto *obj = dynamic_cast<nobject *>(list.at(i)))
            printViews(*obj);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The workfile's and the series' services and records, and the frozen
    // tables' record, as at start-up.
    zolvin::installScalarServices();
    zolvin::installWorkfileServices();
    zolvin::installSeriesServices();
    zolvin::installTableRecords();
    zolvin::installEquationRecords();
    zolvin::installVarRecords();
    // The system (37), the likelihood object (44) and the pool (38).
    zolvin::installSystemRecords();
    zolvin::installLoglRecords();
    zolvin::installPoolRecords();
    zolvin::installStateSpaceRecords();
    // Graphs (46 and 56 with their attribute, series and object records) and the
    // attribute blocks of named objects.
    zolvin::buildDefaultRecord();
    zolvin::installGraphRecords();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace zolvin;
    clearError();
    {
        workfile wf;
        if (loadWorkfileStream(wf, std::make_unique<MemorySpec>(data, size))) {
            setCurrentWorkfile(&wf);
            const std::vector<std::uint8_t> bytes = savedBytes(wf);
            if (bytes.empty())
                oracleFailed("a workfile that loaded could not be saved", wf.nameText());
            workfile again;
            if (!loadWorkfileStream(again, std::make_unique<MemorySpec>(bytes)))
                oracleFailed("a saved workfile did not load", wf.nameText());
            setCurrentWorkfile(&wf);
            compareWorkfiles(wf, again);
            printEveryObject(wf);
            setCurrentWorkfile(nullptr);
        } else if (isSampleTextError(errorCode())) {
            oracleFailed("a file was refused with a sample text error", wf.nameText());
        }
    }
    clearError();
    setCurrentWorkfile(nullptr);
    return 0;
}
