// databank_reader_fuzz.cpp: the .DB header reader and its value lines on any bytes: a header or
// error 43 or 49, values or a refusal, never a crash.
#include "core/text/error_state.h"
#include "database/databank/databank_header.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace zolvin;
    clearError();
    const std::string text(reinterpret_cast<const char *>(data), size);
    TextLineSource source(text);
    DatabankHeader header;
    const int mode = size > 0 && data[0] == '2' ? 2 : 0;
    if (readDatabankHeader(header, source, mode)) {
        (void)databankFrequencyCode(header.frequencyNumber);
        vstring line;
        double value = 0;
        while (source.readLine(line) && readDatabankValue(line.view(), value)) {
        }
    }
    clearError();
    return 0;
}
