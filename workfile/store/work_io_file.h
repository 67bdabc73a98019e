// work_io_file.h: the workfile file object: the stream, header and directory of a workfile file or
// one-object image, and the turning of whole objects into directory entries and back.
#pragma once

#include "core/text/vstring.h"
#include "workfile/store/io_specification.h"
#include "workfile/store/wf_format.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zolvin {

class basedate;
class nobject;
class object;

// One open workfile file, one-object image or size probe. It owns its stream,
// header and directory; it never owns the objects it writes or builds (the
// caller takes what `loadObject` answers).
//
// Writing: the header is written as a placeholder of zeros at offset 0 (so a
// file cut short before `finish` begins with four zero bytes and is refused),
// the directory placeholder follows it in the workfile layout, records are
// appended as objects are written, and `finish` writes the directory and the
// header. A disk file is written to a temporary beside the target and takes
// the target's name only when `finish` closes it without an error; a file
// object dropped before that leaves the target as it was.
//
// Reading treats the stream as untrusted: every position and length is
// checked against the stream's size before anything is allocated or read; a
// record outside the stream is error 49, inconsistent counts error 47, and
// a header that is no workfile header error 51.
//
// Every operation does nothing once an error is pending (answering 0, null or
// an all-zero entry), except the closing in `finish` and in the destructor.
class workIOFile {
public:
    // --- Opening ---
    // Mode of the disk-file makers: 1 a new file (802 when it exists), 2 a file replacing one.
    enum WriteMode : int { writeNew = 1, writeReplacing = 2 };

    // A disk file in the workfile layout for writing, with a directory of
    // indices 1 to directoryCapacity. Null with the stream's error (802, 46,
    // 415, ...) when it cannot be opened.
    static std::unique_ptr<workIOFile> createFile(const vstring &path, int mode,
                                                  int directoryCapacity, object *owner);
    // Any stream for writing (opened here for update, made empty): a
    // one-object image with isImage, else the workfile layout.
    static std::unique_ptr<workIOFile> createOnStream(std::unique_ptr<IOSpecification> stream,
                                                      int directoryCapacity, object *owner,
                                                      bool isImage);
    // A disk file for reading: header and directory read (`openOnStream`).
    static std::unique_ptr<workIOFile> openFile(const vstring &path);
    // Any stream for reading: the header is read at offset 0 (error 49 when
    // the stream is shorter, 51 when the magic is neither text), reversed for
    // a big-endian file; an image of version above 800014 takes the image
    // layout, anything else reads its directory at the directory entry's
    // position (49 when it does not fit the stream, 51 for a negative entry
    // count); an observation count above 4,000,000 gives error 412 (below 0,
    // 51). Null with the error set and the stream closed on failure.
    static std::unique_ptr<workIOFile> openOnStream(std::unique_ptr<IOSpecification> stream);

    // A disk file being written and not finished is abandoned (its target
    // untouched); any other stream is closed.
    virtual ~workIOFile();
    workIOFile(const workIOFile &) = delete;
    workIOFile &operator=(const workIOFile &) = delete;

    // The header's byte-order byte (nonzero for a big-endian file).
    virtual int byteOrder() const;
    // versionMajor * 100000 + versionMinor of the header.
    virtual int version() const;

    // --- Reading ---
    bool isBigEndian() const { return header_.byteOrder != 0; }
    // Whether the image layout applies (the header holds the one entry).
    bool usesImageLayout() const { return imageLayout_; }
    // Bytes in the stream being read; -1 when the stream cannot tell.
    std::int64_t streamSize() const { return streamSize_; }
    // The end of the furthest part of the stream a read or range check has
    // reached: once an object is loaded, where its image ends; bytes past it
    // belong to no record.
    std::int64_t furthestReached() const { return furthestReached_; }
    // Whether n bytes at position lie inside the stream; else error 49 with
    // what as detail. n < 0 is error 47.
    [[nodiscard]] bool checkRange(std::int64_t position, std::int64_t n, const char *what);
    // n bytes at position (checked as checkRange); false with the error set.
    [[nodiscard]] bool readAt(std::int64_t position, std::int64_t n, void *bytes);
    // The directory entry of an index: in the image layout the entry rebuilt
    // from the header (any index); otherwise the entry, or an all-zero entry
    // with error 504 for an index outside low .. high.
    NobEntry getEntry(int index);
    // The root record's entry of a workfile: error 51 when rootIndex is 0 or
    // the entry is not a root record (type 4), 504 outside the directory.
    [[nodiscard]] bool rootEntry(NobEntry &root);
    // Builds the object of a directory entry through the factory and applies
    // the entry to it (`applyEntry`); null for a free entry and on error (the
    // object is then destroyed).
    object *loadObject(int index);
    // Gives a loaded object what its directory entry keeps. A named object:
    // its stored name (`rename`, checked and persistent; a name that fails
    // the name check is tried with "X" appended, then as the workfile's first
    // free VARnn name, and the status line shows stored + " is reserved -
    // renamed to " + new name; a rename that fails leaves its own error),
    // then the conversion word (through the stream's
    // `adjustEntryWord`), persistent byte, view code (a series with view 5
    // gets 0), option bytes 0 to 3, the label (the image's text, or the
    // label record at labelPosition) and the modification time (the smaller
    // of the stored one and its own). Other objects take nothing.
    [[nodiscard]] bool applyEntry(object &obj, const NobEntry &entry);
    // The label text of an entry's object: the image's text or the label
    // record; empty without one. False with the error set (47, 49).
    [[nodiscard]] bool readLabelText(const NobEntry &entry, vstring &text);

    // Counts one record being built, for the limits that keep a damaged file
    // from nesting records without end (depth 64) or referring to records
    // far more often than its size allows. False with error 47 past a limit;
    // leaveRecord ends the count of the depth.
    [[nodiscard]] bool enterRecord();
    void leaveRecord();

    // --- Writing ---
    // Puts the entry into the first free slot; its index, or 0 with error 509 when none is free.
    int addToDirectory(const NobEntry &entry);
    // Writes a record at the end of the stream: entry takes the record type,
    // the trailing length and the total (main + trailing); a total of 0
    // writes nothing and keeps the entry's position. Answers the total; 0 on
    // error (48 when the record would lie beyond 4 GB).
    std::int64_t writeRecord(ObjEntry &entry, int recordType, const void *main,
                             std::int64_t mainLength, const void *trailing,
                             std::int64_t trailingLength);
    // writeRecord in parts, for a trailing part too large to gather first:
    // beginRecord fills the entry and writes the main part as writeRecord
    // does, answering the total (0 when it is 0 or on error); the caller then
    // writes exactly trailingLength bytes with writeTrailing, in pieces of
    // any size, before anything else goes to the stream.
    std::int64_t beginRecord(ObjEntry &entry, int recordType, const void *main,
                             std::int64_t mainLength, std::int64_t trailingLength);
    bool writeTrailing(const void *bytes, std::int64_t count);
    // Memory of at least bytes for moving a record's values through in
    // blocks, kept by the file and reused from record to record; null with
    // error 4 when it cannot be had.
    std::uint8_t *blockBuffer(std::size_t bytes);
    // Writes an object as a directory object: its main record (members
    // first), when that is not empty its attached block, its label, then its
    // entry into the directory. The directory index; 0 when the record is
    // empty or on error (503 for a name that does not fit 27 characters).
    int writeObject(object &obj);
    // Writes the label text of the object: textPosition and textLength become
    // its string record's position and length - 1 (0 and -1 without a label,
    // which writes nothing). Answers the label record's position, in an image
    // the string record's; 0 without a label.
    std::uint32_t writeLabel(nobject &obj);
    // Writes the object's graph attributes (through the registered codec) and
    // an 18-byte block entry referring to them; the block's position, 0 when
    // there is nothing to write.
    std::uint32_t writeAttachedBlock(object &obj);
    // Writes the directory (workfile layout) or copies the first entry into
    // the header (image), then the header at offset 0, lets the stream finish
    // for the owner and closes it. With an owner the header first takes
    // textPosition, textLength, the owner's type code (34 and 30 as 38) and
    // modification time; an image of a series or group also the current
    // workfile's date record and observation count. Every step but the close
    // is skipped once an error is pending. True when no error is pending.
    [[nodiscard]] bool finish();

    // Header fields the workfile writer sets itself.
    void setRange(const basedate &dates, int obsCount);
    void setRootIndex(int index) { header_.rootIndex = index; }
    void setObjectType(int type) { header_.objectType = static_cast<std::int16_t>(type); }
    void setTimeStamp(std::int64_t time) { header_.timeStamp = time; }
    // The label text string of a workfile (its position and length - 1).
    void setLabelText(std::uint32_t position, std::int32_t length);

    // --- State ---
    const diskWFHeader &header() const { return header_; }
    const NobTable *directory() const { return directory_.get(); }
    IOSpecification &stream() { return *stream_; }
    object *owner() const { return owner_; }
    bool isImage() const { return isImage_; }
    std::uint32_t textPosition() const { return textPosition_; }
    std::int32_t textLength() const { return textLength_; }

private:
    workIOFile(std::unique_ptr<IOSpecification> stream, object *owner, bool isImage);

    // The writing set-up after the stream is open: placeholder header, the
    // header in memory, the directory and (workfile layout) its placeholder.
    bool startWriting(int directoryCapacity);
    // The reading set-up after the stream is open.
    bool startReading();
    bool readDirectory();
    bool writeDirectory();
    // The entry's fields from the object (name, stamps, header bytes).
    bool fillEntry(object &obj, NobEntry &entry);
    // Names a loaded object as its entry says (see applyEntry).
    bool nameLoadedObject(nobject &obj, const vstring &stored);
    void closeStream();

    std::unique_ptr<IOSpecification> stream_; // the file, image or counting stream
    diskWFHeader header_;                     // the header as written or read
    std::unique_ptr<NobTable> directory_;     // null in the image layout while reading
    object *owner_ = nullptr;                 // the object written; may be null; not owned
    bool isImage_ = false;                    // writing a one-object image
    bool imageLayout_ = false;                // reading: the header holds the one entry
    bool writing_ = false;                    // opened for writing
    bool closed_ = false;                     // the stream has been closed
    std::uint32_t textPosition_ = 0;          // label text of the last object written
    std::int32_t textLength_ = -1;            // its length; -1 without one
    std::int64_t streamSize_ = -1;            // reading: bytes in the stream; -1 unknown
    std::int64_t furthestReached_ = 0;        // see furthestReached
    int recordDepth_ = 0;                     // records being built, nested
    std::int64_t recordsBuilt_ = 0;           // records built so far
    std::int64_t recordBudget_ = 0;           // most records a file of this size may refer to
    std::vector<std::uint8_t> blockBuffer_;   // see blockBuffer
};

// Most records built one inside another while reading.
inline constexpr int maxRecordDepth = 64;

// Whether an image header's object type is the object a database record's
// type word (the lower-case type name its writer gave the record's columns)
// names: a group's image also stands for a string array's. An empty word
// names nothing to compare and matches.
bool imageTypeMatchesWord(int headerObjectType, std::string_view typeWord);

// Writes the object as a one-object image into the stream. True on success.
[[nodiscard]] bool writeObjectImage(object &obj, std::unique_ptr<IOSpecification> stream);
// The bytes of the object's one-object image; empty with the error set on failure.
std::vector<std::uint8_t> objectImageBytes(object &obj);
// Reads the object of a one-object image (or of the first used entry of a
// file read through its directory): the object, owned by the caller, or null
// with the error set.
object *readObjectImage(std::unique_ptr<IOSpecification> stream);
object *readObjectImageBytes(const std::uint8_t *data, std::size_t size);
// The size probe: the bytes the object's image (isImage) or directory-object
// file would have, written through a counting stream with a directory of one
// entry; -1 with the error set on failure. No file is touched.
int serializedImageSize(object &obj, bool isImage);

} // namespace zolvin
