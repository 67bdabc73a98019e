// optional_text.cpp: texts a record may hold or lack.
#include "workfile/store/optional_text.h"

#include "core/text/error_state.h"
#include "workfile/store/disk_buffer.h"
#include "workfile/store/wf_format.h"

namespace zolvin {

// Presence is carried by the entry: an absent text still takes one entry, so fields written after
// it keep their places for a reader that makes the matching calls in order.
void putOptionalText(diskBuffer &buffer, const std::optional<vstring> &text)
{
    if (text)
        (void)buffer.putString(*text);
    else
        buffer.putObjEntry(ObjEntry{});
}

std::optional<vstring> getOptionalText(diskBuffer &buffer)
{
    const ObjEntry entry = buffer.getObjEntry();
    // The pending error is tested first, because recordType means nothing after a failed read.
    if (errorPending() || entry.recordType == recordNone)
        return std::nullopt;
    vstring text;
    if (!readStringRecord(*buffer.file(), entry, text))
        return std::nullopt;
    return text;
}

} // namespace zolvin
