// text_records.h: the workfile record of text objects (record type 33) and its registration with
// the object factory.
#pragma once

namespace zolvin {

class TextObject;
class diskBuffer;
class workIOFile;
struct ObjEntry;

// The last file version whose text records carry no pane settings.
inline constexpr int versionWithoutTextPaneSettings = 800432;
// Bytes of the main part of a text record.
inline constexpr int textRecordBytes = 10;

// Writes the text's record under the record type (33 for TEXT): an i16 0,
// the length, noWordWrap and fixedPitchFont, then the text and its zero as
// the trailing part. False with the error set.
[[nodiscard]] bool writeTextRecord(TextObject &text, int recordType, workIOFile &file,
                                   ObjEntry &entry);
// Reads a text record into the text. The length must be 0 or more and equal
// the trailing part less its zero; the pane settings come from files of a
// version above 800432 (else 0). Error 47 for a record that breaks these rules.
[[nodiscard]] bool readTextRecord(diskBuffer &buffer, TextObject &text);

// Registers the writer of type code 6 and the constructor of record type 33.
void installTextRecords();

} // namespace zolvin
