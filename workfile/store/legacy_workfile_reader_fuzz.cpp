// legacy_workfile_reader_fuzz.cpp: libFuzzer target feeding arbitrary bytes to the Mac and DOS
// workfile readers, as OPEN reads them into a fresh workfile. The first byte chooses the form:
// 'M' the Mac reader on the rest; otherwise the DOS reader, with the header's length in the next
// two bytes (little-endian), the header, then the data file. A workfile that loads is written
// again in its form and read once more: the range and every series must come back the same.
#include "core/objects/object_list.h"
#include "core/testing/na_testing.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/scalar.h"
#include "series/series.h"
#include "series/series_services.h"
#include "workfile/store/legacy_workfile.h"
#include "workfile/store/memory_spec.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_services.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace zolvin;

// Stops the run with the reason: the written workfile did not read back as it was.
[[noreturn]] void oracleFailed(const char *what, const vstring &name)
{
    std::fprintf(stderr, "legacy_workfile_reader_fuzz: %s (\"%s\"; %s)\n", what, name.c_str(),
                 errorMessageText().c_str());
    std::abort();
}

// Reads the form into the workfile.
bool readForm(workfile &wf, bool mac, std::vector<std::uint8_t> header,
              std::vector<std::uint8_t> data)
{
    MemorySpec headerStream(std::move(header));
    MemorySpec dataStream(std::move(data));
    return mac ? readMacWorkfile(wf, headerStream) : readDosWorkfile(wf, headerStream, dataStream);
}

// The second read holds the range of the first and each of its series (the
// Mac form does not keep RESID) with the same values.
void compareWorkfiles(workfile &first, workfile &second, bool mac)
{
    if (first.obsCount() != second.obsCount() || first.frequency() != second.frequency())
        oracleFailed("the range changed", first.nameText());
    const objectList &list = *first.objects();
    for (int i = 0; i < list.count(); ++i) {
        auto *s = dynamic_cast<series *>(list.at(i));
        if (!s || !s->isPersistent() || (mac && s == first.resid()))
            continue;
        auto *again = dynamic_cast<series *>(second.findObject(s->nameText(), 0, false));
        if (!again || again->length() != s->length())
            oracleFailed("a series did not come back", s->nameText());
        for (int obs = 0; obs < s->length(); ++obs)
            if (!na_testing::sameStoredValue(s->storage()[obs], again->storage()[obs]))
                oracleFailed("a value changed", s->nameText());
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zolvin::installScalarServices();
    zolvin::installWorkfileServices();
    zolvin::installSeriesServices();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace zolvin;
    if (size < 1)
        return 0;
    const bool mac = data[0] == 'M';
    std::vector<std::uint8_t> header;
    std::vector<std::uint8_t> values;
    if (mac) {
        header.assign(data + 1, data + size);
    } else {
        const std::size_t length = size >= 3 ? data[1] | (std::size_t{data[2]} << 8) : 0;
        const std::uint8_t *start = data + std::min<std::size_t>(size, 3);
        const std::uint8_t *split = start + std::min(length, size - (start - data));
        header.assign(start, split);
        values.assign(split, data + size);
    }
    clearError();
    {
        workfile wf;
        if (readForm(wf, mac, std::move(header), std::move(values))) {
            MemorySpec writtenHeader;
            MemorySpec writtenData;
            const bool written = mac ? writeMacWorkfile(wf, writtenHeader)
                                     : writeDosWorkfile(wf, writtenHeader, writtenData);
            if (!written)
                oracleFailed("a workfile that was read could not be written", wf.nameText());
            workfile again;
            if (!readForm(again, mac, writtenHeader.bytes(), writtenData.bytes()))
                oracleFailed("a written workfile did not read", wf.nameText());
            compareWorkfiles(wf, again, mac);
        }
    }
    clearError();
    setCurrentWorkfile(nullptr);
    return 0;
}
