// io_specification.h: the byte-stream interface through which object records are written and read,
// and the counting stream.
#pragma once

#include "core/text/vstring.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace zolvin {

class nobject;

// A named byte stream with open, read, write, seek and close: the one road by
// which the record code writes a workfile on disk (FileSpecification), an
// object image into a database (the database subsystem's stream) or a size
// probe (DummySpec). The base class stores nothing: its opens fail without
// raising an error, reads give nothing and writes are dropped.
//
// Every operation returns at once (0, false or without effect) while an error
// is pending, unless its comment says otherwise. Offsets count bytes from the
// start of the stream; seek origins are the C library's: 0 from the start, 1
// from the current position, 2 from the end.
class IOSpecification {
public:
    IOSpecification() = default;
    virtual ~IOSpecification() = default;
    IOSpecification(const IOSpecification &) = delete;
    IOSpecification &operator=(const IOSpecification &) = delete;

    // Releases the stream; the result of the underlying close (0 when fine).
    virtual int close();
    // Opens for reading; true on success.
    [[nodiscard]] virtual bool openForReading(bool binary);
    // Opens for reading and writing, made or emptied when create is set; an
    // existing file with allowExisting 0 is an error (802). True on success.
    [[nodiscard]] virtual bool openForUpdate(bool create, bool binary, bool allowExisting);
    virtual void write(const void *bytes, std::int64_t count);
    // Reads up to count bytes; the count read (fewer at the end of the stream).
    virtual std::int64_t read(void *bytes, std::int64_t count);
    virtual void seekForWriting(std::int64_t offset, int origin);
    virtual void seekForReading(std::int64_t offset, int origin);
    // Moves to the end of the stream (where the next record goes); the offset.
    virtual std::int64_t seekEnd();
    // The object about to be written (the database stream names its record
    // after it); nothing here.
    virtual void setOwner(nobject *object);
    // The object has been written; nothing here.
    virtual void finish(nobject *object);
    // The name shown to the user; the file name here.
    virtual vstring displayName() const;
    virtual vstring fileName() const;
    // Sets the stream's name; nothing here.
    virtual void setFileName(const vstring &name);
    // A new closed stream of the same kind and name; null here.
    virtual std::unique_ptr<IOSpecification> clone() const;
    // The 16-bit word of a directory entry as the stream stores it; unchanged here.
    virtual std::uint16_t adjustEntryWord(std::uint16_t word);
    // The number of bytes in the stream, for checking counts read from it
    // against what is there; -1 when unknown (here).
    virtual std::int64_t size();
    // Up to count bytes at the offset, read without moving the stream's
    // position and without touching the error state, so that several threads
    // may read parts of the stream at once: the count read (fewer only at the
    // end), or -1 where the stream cannot be read so (here) or the read fails.
    // The caller reads in order then, and meets any error there.
    virtual std::int64_t readConcurrently(std::int64_t offset, void *bytes, std::int64_t count);

    // setFileName, then openForUpdate.
    [[nodiscard]] bool openNamedForUpdate(const vstring &path, bool create, bool binary,
                                          bool allowExisting);
    // Reads exactly count bytes. False when fewer are there: error 49
    // "Unexpected end of file" (detail: the stream's name) unless the read set
    // an error of its own. A negative count reads nothing and fails the same way.
    [[nodiscard]] bool readExact(void *bytes, std::int64_t count);

    // The name without directory and extension.
    const vstring &baseName() const { return baseName_; }

    // The type word of the database record the stream reads ("graph", as its
    // writer gave the record's query columns); empty for a file, or when the
    // record names none. The image reader refuses an image of another type.
    const std::string &recordTypeWord() const { return recordTypeWord_; }
    void setRecordTypeWord(std::string word) { recordTypeWord_ = std::move(word); }

protected:
    vstring fileName_; // full path or name of the stream
    vstring baseName_; // fileName_ without directory and extension
    std::string recordTypeWord_; // see recordTypeWord
};

// A stream that stores nothing and counts: writing an object's image through
// it walks the same record code as a real write, and extent ends as the byte
// size the image will have. Chosen by making one (never by a file name). Opens
// answer false without raising an error, so a writer that only tests the
// pending error goes on; reads give nothing.
class DummySpec final : public IOSpecification {
public:
    DummySpec() = default;

    // position += count; extent = max(extent, position).
    void write(const void *bytes, std::int64_t count) override;
    // Moves position by the origin (start, current, or extent as the end);
    // extent grows to a position past it. A position before the start sets
    // error 48 and leaves position as it was.
    void seekForWriting(std::int64_t offset, int origin) override;
    void seekForReading(std::int64_t offset, int origin) override;
    // position = extent; answers extent.
    std::int64_t seekEnd() override;
    std::int64_t size() override { return extent_; }

    std::int64_t position() const { return position_; }
    std::int64_t extent() const { return extent_; }

private:
    std::int64_t position_ = 0; // current offset, >= 0
    std::int64_t extent_ = 0;   // largest offset reached, >= position_ after each write
};

} // namespace zolvin
