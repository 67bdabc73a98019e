// disk_buffer.h: the record buffer in which a class puts the fixed fields of its workfile record in
// order, and from which its record constructor gets them back.
#pragma once

#include "workfile/store/wf_format.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zolvin {

class basedate;
class command;
class object;
class vstring;
class workIOFile;

// The main part of one record being built or read: capacity bytes, a cursor,
// and the record's entry. Writing: a class makes a buffer of exactly the
// capacity its fields need, puts them in order (members are written to the
// file as they are put) and writes the record with `writeRecord`. Reading:
// `load` fetches the main part of an entry, and the record constructor gets
// the fields in the same order.
//
// Values are little-endian in the file; in a big-endian file every value got
// through the buffer is byte-reversed. Every operation does nothing once an
// error is pending (gets answer 0, an all-zero entry or an empty text), so the
// first failure survives to the caller. Owns its bytes, nothing else.
class diskBuffer {
public:
    // An empty buffer for `load`.
    diskBuffer() = default;
    // A buffer for a record of the type with capacity bytes of main part,
    // all zero. Error 4 when memory runs out (the capacity is then 0).
    diskBuffer(workIOFile &file, int recordType, std::int64_t capacity);
    diskBuffer(const diskBuffer &) = delete;
    diskBuffer &operator=(const diskBuffer &) = delete;

    // Takes the entry and reads its main part (totalLength - trailingLength
    // bytes), or the first n bytes when n >= 0, at filePosition; cursor 0.
    // Errors: 47 for lengths that contradict each other (negative, trailing
    // above total); 49 when the record does not lie inside the file; 4 when
    // memory runs out.
    [[nodiscard]] bool load(const ObjEntry &entry, workIOFile &file, std::int64_t n = -1);

    // --- Put: append at the cursor; past the capacity error 501 and nothing written ---
    void putBytes(const void *bytes, std::int64_t n);
    void putByte(std::uint8_t value);
    void putInt16(std::int16_t value);
    void putInt32(std::int32_t value);
    void putFloat32(float value);
    void putDouble(double value);
    void putObjEntry(const ObjEntry &entry);
    // The 18-byte date record of the date structure.
    void putDateRecord(const basedate &dates);
    // The member writes its record now (through the writer of its type) and,
    // with withAttached, its attached block; its entry is appended (all zero
    // for null) and answered.
    ObjEntry putObject(object *member, bool withAttached);
    // A string record (type 3) or a command text record (type 8) of the text
    // is written now and its entry appended and answered; an empty text
    // writes no record and appends an entry of the type with length 0.
    ObjEntry putString(const vstring &text);
    ObjEntry putCommand(const command &text);

    // --- Get: read at the cursor; past the capacity error 502 ---
    void getBytes(void *bytes, std::int64_t n);
    std::uint8_t getByte();
    std::int16_t getInt16();
    std::int32_t getInt32();
    float getFloat32();
    double getDouble();
    // A 32-bit time stamp; in a big-endian file also less the Mac clock's offset.
    std::int64_t getTime();
    ObjEntry getObjEntry();
    // A date record into the date structure (five-day shift recomputed);
    // false, dates unchanged, with error 47 for a record that stands for no
    // date structure.
    [[nodiscard]] bool getDateRecord(basedate &dates);
    // Reads an entry and builds its object through the factory; null for an
    // entry of type 0 (no error) and on error. A member must lie before the
    // record that refers to it (the writer puts members first), else error 47.
    object *getObject();
    // The record's trailing part as a text of length bytes and its zero (the
    // length the main part gave). A length the trailing part does not hold is
    // error 47 with mismatch as its detail. False on error.
    [[nodiscard]] bool getTrailingText(std::int32_t length, std::string &text,
                                       const char *mismatch);
    // Reads an entry and the text of its string record (type 3 or 8); empty
    // for a record of length 0. Another type with a length gives error 47.
    vstring getString();
    command getCommand();
    // n bytes at cursor + offset without moving; false with error 502 past the capacity.
    [[nodiscard]] bool peekBytes(void *bytes, std::int64_t n, std::int64_t offset);

    // Writes the whole capacity as the main part and the trailing bytes after
    // it (`workIOFile::writeRecord`); entry receives the record's entry with
    // this buffer's record type. False with the error set.
    [[nodiscard]] bool writeRecord(ObjEntry &entry, const void *trailing,
                                   std::int64_t trailingLength);

    workIOFile *file() const { return file_; }
    const ObjEntry &entry() const { return entry_; }
    std::int64_t capacity() const { return static_cast<std::int64_t>(bytes_.size()); }
    std::int64_t cursor() const { return cursor_; }
    // Bytes between the cursor and the capacity.
    std::int64_t remaining() const { return capacity() - cursor_; }
    bool isBigEndian() const;

private:
    // Room for n more bytes at the cursor: true, or error 501.
    bool roomFor(std::int64_t n);
    // n bytes at the cursor to get: true, or error 502.
    bool available(std::int64_t n);
    // A member entry that lies wholly before this record; else error 47.
    bool checkMemberOrder(const ObjEntry &member);
    ObjEntry putStringRecord(const vstring &text, int recordType);

    workIOFile *file_ = nullptr;      // the file records go to or come from
    std::vector<std::uint8_t> bytes_; // the main part; its size is the capacity
    std::int64_t cursor_ = 0;         // bytes put or got so far; 0 .. capacity
    ObjEntry entry_;                  // the record's entry; recordType says which record
    bool loaded_ = false;             // the main part came from a file record
};

// Reads the text of a string record (type 3 or 8): the totalLength bytes at
// filePosition up to the first NUL, at most totalLength - 1 characters; empty
// for length 0. False with error 49 when the record lies outside the file, 47
// for a negative length.
[[nodiscard]] bool readStringRecord(workIOFile &file, const ObjEntry &entry, vstring &text);

// Writes the text as a string record of the type (3 or 8): the characters and
// a NUL as trailing part; an empty text writes nothing (total length 0).
[[nodiscard]] bool writeStringRecord(workIOFile &file, const vstring &text, int recordType,
                                     ObjEntry &entry);

} // namespace zolvin
