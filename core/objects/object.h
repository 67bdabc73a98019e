// object.h: the root of every object (its first virtual operations), data blocks with sharing, and
// object references.
#pragma once

#include "core/objects/keyword.h"
#include "core/objects/member_codes.h"
#include "core/text/vstring.h"

#include <cstddef>
#include <cstdint>

namespace zolvin {

class IOSpecification;
class object;

// Room kept at the start of every object data block for the named-object
// header: the payload of a buffer begins this many bytes into its block.
inline constexpr int objectHeaderBytes = 88;

// The result of a data-member or expression evaluation: an object and whether
// the receiver owns it. A plain record: nothing is released automatically;
// callers release an owned object with `release` when done.
struct ObjectRef {
    object *obj = nullptr; // the object, or null (failure or no result)
    int owned = 0;         // 1 when the receiver must release the object

    // Releases the object (`releaseObject` for a buffer object, the virtual
    // destructor for any other) and empties both fields. Nothing for null.
    void release();
};

// The root of every value the system handles as an object: strings,
// containers, named objects and views. It fixes the first operations of the
// object protocol; every class keeps their meaning and overrides what it
// answers differently. Objects are made with new and never copied.
class object {
public:
    object() = default;
    virtual ~object() = default;
    object(const object &) = delete;
    object &operator=(const object &) = delete;

    // The type code (type_codes.h); 45 "UNDEFINED" for a plain object.
    virtual int typeCode() const;
    // The name as characters; empty (never null) for objects without names.
    virtual const char *name() const;
    // The name as a string; empty for a plain object.
    virtual vstring nameText() const;
    // The entry of a list view: the name, the type code and, when text is
    // given, a description of at most textLength characters. A plain object
    // gives its (empty) name, its type code and an empty description.
    virtual void describeForList(vstring &nameOut, int &typeOut, vstring *text,
                                 int textLength) const;
    // The colour of the object's line in lists (0x00BBGGRR); the window-text colour.
    virtual std::uint32_t listColour() const;
    // Whether the object belongs to the saved contents of its holder; 1 here.
    virtual bool isPersistent() const;
    // Whether the object is a named object (`nobject`); 0 here.
    virtual bool isNamedObject() const;
    // Whether the object is a `bufferObject`; 0 here.
    virtual bool isBufferObject() const;
    // Writes the object's graph-attribute record; answers whether one was
    // written (0 here: a plain object has none).
    virtual int writeGraphAttributes(IOSpecification &stream);
    // Evaluates a data member ("@NAME" ...). A plain object has no members:
    // error 104 and an empty reference.
    virtual ObjectRef evaluateDataMember(const vstring &member);
    // The table of data members, ended by its terminator; a plain object's
    // table is empty (every word answers 1401).
    virtual const KeywordEntry *dataMemberTable() const;
    // The code of a member name in the member table (case-insensitive, whole
    // word), 1401 when unknown; the member kind goes to kind when given.
    virtual int memberCode(const vstring &member, int *kind = nullptr) const;
};

// The type name of an object's type code ("SERIES").
vstring typeNameOf(const object &obj);

// The type code of what a member of an object yields: 35 (scalar) for member
// kinds 263 and 265 and for code 1527; 42 (vector) for codes 20, 23 and 24; 40
// (sym) for codes 21 and 22; 11 (string) for codes 1327 and 1328; else 0.
int memberResultType(const object &obj, const vstring &member);

// An object with one data block from the object allocator and the sharing
// counters of temporary objects. The block belongs to the buffer and is freed
// with it. A shared object (a temporary that several holders use) lives as long
// as its reference count stays above 0; an unshared one belongs to whoever
// holds it. The block's payload starts 88 bytes in (the named-object header
// room), whether or not the buffer is a named object.
class bufferObject : public object {
public:
    bufferObject() = default;
    ~bufferObject() override;

    bool isBufferObject() const override;

    // The block, or null without one.
    char *data() const { return data_; }
    // The block + 88, or null without a block.
    char *payload() const { return data_ ? data_ + objectHeaderBytes : nullptr; }
    // The size of the block in bytes; 0 without a block.
    int byteSize() const;
    // (byteSize - 88) / elementSize: the payload elements of that size the
    // block holds; 0 without a block.
    int payloadCount(int elementSize) const;

    // Gives the buffer a new block of n bytes; a block it had is freed first
    // (its contents are lost). n = 0 leaves no block and answers null. When
    // memory runs out: null, no block, error 4 pending.
    char *allocateBuffer(std::size_t n);
    // A block of n bytes keeping the first min(n, old size) bytes; without a
    // block, or with n = 0, as allocateBuffer. When memory runs out the buffer
    // keeps its old block and contents, error 4 is pending and the answer is null.
    char *reallocateBuffer(std::size_t n);
    // Frees the block; the buffer has none afterwards.
    void freeBuffer();

    bool isShared() const { return shared_; }
    void setShared(bool shared) { shared_ = shared; }
    int referenceCount() const { return referenceCount_; }
    // A shared object counts one more holder and answers the new count; an
    // unshared object answers 1.
    int addReference();
    // A shared object counts one holder less and answers the new count; an
    // unshared object answers 1.
    int dropReference();
    // Clears the shared flag and the count (a temporary that becomes a named object).
    void clearSharing();

    // Exchanges the data blocks of two buffers (the payloads follow their blocks).
    friend void swapData(bufferObject &a, bufferObject &b);

private:
    char *data_ = nullptr;   // block of the object allocator, or null
    bool shared_ = false;    // set on temporaries that several holders share
    int referenceCount_ = 0; // holders of a shared object; 0 when made
};

// Drops one reference; when the count is still above 0 nothing more happens
// (false); otherwise the shared flag is cleared and the object destroyed
// (true). Null answers false.
bool releaseReference(bufferObject *obj);
// Releases a holder's object: a shared object whose count stays above 0 after
// `dropReference` is kept (false); every other object is destroyed (true).
// Null answers false.
bool releaseObject(bufferObject *obj);

} // namespace zolvin
