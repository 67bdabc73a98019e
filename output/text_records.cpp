// text_records.cpp: writing and reading text object records.
#include "output/text_records.h"

#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "output/text_object.h"
#include "workfile/store/disk_buffer.h"
#include "workfile/store/object_factory.h"
#include "workfile/store/work_io_file.h"

#include <memory>
#include <string>

namespace zolvin {

namespace {

// Bytes of the main part in files without the pane settings.
constexpr int oldTextRecordBytes = 6;

void reportBadTextRecord(const char *detail)
{
    setErrorWithText(errReadingFile, vstring(), vstring(detail));
}

bool writeTextObject(object &obj, workIOFile &file, ObjEntry &entry)
{
    // The factory passes a plain object, so the cast confirms that it is a text before its members
    // are used.
    auto *text = dynamic_cast<TextObject *>(&obj);
    if (!text) {
        setErrorCode(errNoRecordWriter);
        return false;
    }
    return writeTextRecord(*text, text->textRecordType(), file, entry);
}

object *readTextObject(diskBuffer &buffer)
{
    // Owned here until the read succeeds, so a failed construction or read frees the text; only a
    // complete one passes to the caller.
    auto text = std::make_unique<TextObject>(0);
    if (errorPending() || !readTextRecord(buffer, *text))
        return nullptr;
    return text.release();
}

} // namespace

bool writeTextRecord(TextObject &text, int recordType, workIOFile &file, ObjEntry &entry)
{
    if (errorPending())
        return false;
    // Comes before length() and view() so that the stored length and the text written below agree.
    text.syncFromWindow();
    diskBuffer buffer(file, recordType, textRecordBytes);
    buffer.putInt16(0);
    buffer.putInt32(text.length());
    buffer.putInt16(text.noWordWrap());
    buffer.putInt16(text.fixedPitchFont());
    std::string trailing(text.view());
    // The zero is written with the text but not counted in the stored length: 19 bytes of text
    // give length 19 and a trailing part of 20 bytes.
    trailing += '\0';
    return buffer.writeRecord(entry, trailing.data(), static_cast<std::int64_t>(trailing.size()));
}

bool readTextRecord(diskBuffer &buffer, TextObject &text)
{
    if (errorPending())
        return false;
    workIOFile &file = *buffer.file();
    const bool withPaneSettings = file.version() > versionWithoutTextPaneSettings;
    const std::int64_t mainBytes = buffer.capacity();
    // Newer files need all 10 bytes (2 + 4 + 2 + 2). Files up to that version may also have 6 (2 +
    // 4); if theirs has 10, the last four stay unread and both settings are 0.
    if (withPaneSettings ? mainBytes != textRecordBytes
                         : mainBytes != textRecordBytes && mainBytes != oldTextRecordBytes) {
        reportBadTextRecord("a text record whose main part is not 10 bytes");
        return false;
    }
    (void)buffer.getInt16();
    const std::int32_t length = buffer.getInt32();
    std::int16_t noWordWrap = 0;
    std::int16_t fixedPitchFont = 0;
    if (withPaneSettings) {
        noWordWrap = buffer.getInt16();
        fixedPitchFont = buffer.getInt16();
    }
    // The length sizes the text: it must be what the trailing part holds.
    std::string bytes;
    if (!buffer.getTrailingText(length, bytes,
                                "a text record whose length does not match its text"))
        return false;
    if (!text.assignBytes(bytes))
        return false;
    text.setNoWordWrap(noWordWrap);
    text.setFixedPitchFont(fixedPitchFont);
    // Comes last, so that filling the text above cannot leave a freshly loaded object marked as
    // changed.
    text.setUnsavedChanges(false);
    return true;
}

void installTextRecords()
{
    // The writer is registered by the object's type code, the reader by the record type.
    registerRecordWriter(typeText, writeTextObject);
    registerRecordReader(recordTextObject, readTextObject);
}

} // namespace zolvin
