// object.cpp: the defaults of the root object classes, data blocks and releasing.
#include "core/objects/object.h"

#include "core/memory/allocator.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"

#include <utility>

namespace zolvin {

namespace {

// The member table of an object without members: the terminator alone.
constexpr KeywordEntry noMembers[] = {{nullptr, memberCodeUnknown, 0}};

// The window-text colour of lists (black, as 0x00BBGGRR).
constexpr std::uint32_t windowTextColour = 0x000000;

} // namespace

// The owned field is not consulted, so a caller holding a borrowed object must not call this. The
// fields are emptied even when a shared buffer lives on: this holder's reference is spent, and a
// second call finds null and does nothing.
void ObjectRef::release()
{
    if (obj) {
        // A buffer may have other holders, so releaseObject decides whether it goes; a plain
        // delete would take it away from them.
        if (auto *buffer = dynamic_cast<bufferObject *>(obj))
            releaseObject(buffer);
        else
            delete obj;
    }
    obj = nullptr;
    owned = 0;
}

int object::typeCode() const
{
    return typeUndefined;
}

const char *object::name() const
{
    return vstring::emptyText();
}

vstring object::nameText() const
{
    return vstring();
}

void object::describeForList(vstring &nameOut, int &typeOut, vstring *text, int textLength) const
{
    // Both calls are virtual, so a class that overrides only its name or type code still gets a
    // correct list entry from here.
    nameOut = nameText();
    typeOut = typeCode();
    if (text)
        text->clear();
}

std::uint32_t object::listColour() const
{
    return windowTextColour;
}

bool object::isPersistent() const
{
    return true;
}

bool object::isNamedObject() const
{
    return false;
}

bool object::isBufferObject() const
{
    return false;
}

int object::writeGraphAttributes(IOSpecification &stream)
{
    return 0;
}

ObjectRef object::evaluateDataMember(const vstring &member)
{
    setErrorCode(errObjectWithoutMethods);
    return {};
}

const KeywordEntry *object::dataMemberTable() const
{
    return noMembers;
}

// The table comes from the virtual dataMemberTable, so a class can change its members by
// overriding the table alone.
int object::memberCode(const vstring &member, int *kind) const
{
    return lookupKeyword(dataMemberTable(), member.view(), kind);
}

vstring typeNameOf(const object &obj)
{
    return typeName(obj.typeCode());
}

int memberResultType(const object &obj, const vstring &member)
{
    int kind = 0;
    const int code = obj.memberCode(member, &kind);
    // The kind is tested before the code: a member of a scalar or pair kind answers scalar
    // whatever its code.
    if (kind == memberKindScalar || kind == memberKindPair || code == memberCodeCount)
        return typeScalar;
    switch (code) {
    case memberCodeCoefficients:
    case memberCodeStandardErrors:
    case memberCodeTStatistics:
        return typeVector;
    case memberCodeCovariance:
    case memberCodeResidualCovariance:
        return typeSym;
    case memberCodeName:
    case memberCodeSeriesName:
        return typeString;
    default:
        return 0;
    }
}

// ---- bufferObject ----------------------------------------------------------------

bufferObject::~bufferObject()
{
    freeBuffer();
}

bool bufferObject::isBufferObject() const
{
    return true;
}

int bufferObject::byteSize() const
{
    return data_ ? static_cast<int>(blockRequestedSize(data_)) : 0;
}

int bufferObject::payloadCount(int elementSize) const
{
    // Without a block this is 0 - 88, which the test below turns into 0. A block of 100 bytes
    // leaves 12, so one 8-byte element; the remainder is dropped.
    const int payloadBytes = byteSize() - objectHeaderBytes;
    if (!data_ || elementSize <= 0 || payloadBytes <= 0)
        return 0;
    return payloadBytes / elementSize;
}

char *bufferObject::allocateBuffer(std::size_t n)
{
    // Freed before the request, so a failed one leaves the buffer without a block.
    freeBuffer();
    if (n == 0)
        return nullptr;
    data_ = static_cast<char *>(objectAllocator().allocate(n));
    return data_;
}

char *bufferObject::reallocateBuffer(std::size_t n)
{
    if (!data_ || n == 0)
        return allocateBuffer(n);
    // A failed request leaves the old block, and so the contents, in place.
    auto *fresh = static_cast<char *>(objectAllocator().reallocate(data_, n));
    if (!fresh)
        return nullptr;
    data_ = fresh;
    return data_;
}

void bufferObject::freeBuffer()
{
    if (data_)
        objectAllocator().free(data_);
    data_ = nullptr;
}

// The count starts at 0, so the first holder must be counted too: two holders make 2, and their
// releases bring it to 1 and then 0.
int bufferObject::addReference()
{
    if (!shared_)
        return 1;
    return ++referenceCount_;
}

int bufferObject::dropReference()
{
    if (!shared_)
        return 1;
    return --referenceCount_;
}

void bufferObject::clearSharing()
{
    shared_ = false;
    referenceCount_ = 0;
}

// Only the blocks change places; each object keeps its own shared flag and count, so its holders
// are unaffected.
void swapData(bufferObject &a, bufferObject &b)
{
    std::swap(a.data_, b.data_);
}

bool releaseReference(bufferObject *obj)
{
    // An unshared object answers 1 to dropReference and is therefore kept here, whereas
    // releaseObject destroys it.
    if (!obj)
        return false;
    if (obj->dropReference() > 0)
        return false;
    obj->setShared(false);
    delete obj;
    return true;
}

bool releaseObject(bufferObject *obj)
{
    if (!obj)
        return false;
    // The flag is tested first so that an unshared object goes straight to the delete.
    if (obj->isShared() && obj->dropReference() > 0)
        return false;
    delete obj;
    return true;
}

} // namespace zolvin
