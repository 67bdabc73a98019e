// record_query_fuzz.cpp: untrusted bytes as the query texts of a database list: a condition, a
// column list and an order. A text either reads into fixed fields and values or is refused with
// a position inside it.
#include "platform/dbase/record_query.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace zolvin::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    RecordQueryError error;
    RecordCondition condition;
    if (!parseRecordCondition(text, condition, error) &&
        (error.position == 0 || error.position > text.size() + 1))
        std::abort();
    std::vector<RecordField> fields;
    if (!parseRecordColumns(text, fields, error) && error.position > text.size() + 1)
        std::abort();
    RecordField field = RecordField::name;
    bool descending = false;
    if (!parseRecordOrder(text, field, descending, error) && error.position > text.size() + 1)
        std::abort();
    return 0;
}
