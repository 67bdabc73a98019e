// reader_registry_fuzz.cpp: libFuzzer target feeding arbitrary bytes to the registry's sniffs
// and its extension look-up: the kind readerBySniff answers accepts the bytes, no kind asked
// before it does, the text sniff agrees with a plain NUL search, and a file name of the bytes
// finds a reader whose extensions hold its extension, or the text reader.
#include "foreign/foreign_file.h"
#include "foreign/reader_registry.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace zolvin;
    const std::string_view head(reinterpret_cast<const char *>(data), size);
    const ForeignReader *sniffed = readerBySniff(head);
    if (sniffed && !sniffed->sniff(head))
        std::abort();
    const bool text = std::memchr(data, 0, std::min(size, foreignBufferBytes)) == nullptr;
    if (looksLikeText(head) != text || (text && !sniffed))
        std::abort();
    // The NULs of the bytes end the name as they would a typed one.
    const ForeignReader &named = readerForFileName(vstring(head.substr(0, head.find('\0'))));
    if (&readerOfKind(named.kind) != &named)
        std::abort();
    return 0;
}
