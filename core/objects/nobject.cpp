// nobject.cpp: the defaults of the named object.
#include "core/objects/nobject.h"

#include "core/app/shell_services.h"
#include "core/objects/object_errors_internal.h"
#include "core/objects/object_list.h"
#include "core/objects/object_services.h"
#include "core/objects/string_object.h"
#include "core/objects/type_codes.h"
#include "core/objects/view_object.h"
#include "core/text/error_state.h"
#include "core/text/na.h"

#include <algorithm>
#include <cstring>

namespace zolvin {

namespace {

// Member kind of "@NAME" (a string member).
constexpr int memberKindName = 264;

// The data members every named object has.
constexpr KeywordEntry namedObjectMembers[] = {
    {"@NAME", memberCodeName, memberKindName},
    {nullptr, memberCodeUnknown, 0},
};

// The objects menu every named object shows.
constexpr int defaultObjectsMenu = 26;

// The attribute record of classes without one of their own.
NobAttr &genericAttributes()
{
    static NobAttr record;
    return record;
}

} // namespace

nobject::nobject(std::size_t payloadBytes)
{
    char *block = allocateBuffer(payloadBytes + objectHeaderBytes);
    if (block)
        std::memset(block, 0, objectHeaderBytes);
    header_.persistent = 1;
}

nobject::~nobject()
{
    if (header_.name[0] != '\0')
        objectServices().removeFromWorkfile(*this);
}

int nobject::typeCode() const
{
    return typeObject;
}

const char *nobject::name() const
{
    return header_.name;
}

vstring nobject::nameText() const
{
    return vstring(header_.name);
}

void nobject::describeForList(vstring &nameOut, int &typeOut, vstring *text, int textLength) const
{
    nameOut = nameText();
    typeOut = typeCode();
    if (text)
        text->clear();
}

bool nobject::isPersistent() const
{
    return header_.persistent != 0;
}

bool nobject::isNamedObject() const
{
    return true;
}

int nobject::writeGraphAttributes(IOSpecification &stream)
{
    return objectServices().writeGraphAttributes(*this, stream);
}

ObjectRef nobject::evaluateDataMember(const vstring &member)
{
    if (memberCode(member) == memberCodeName)
        return {new StringObject(nameText()), 1};
    setErrorWithText(object_errors::notAMember, member, nameText());
    return {};
}

const KeywordEntry *nobject::dataMemberTable() const
{
    return namedObjectMembers;
}

bool nobject::rename(const vstring &newName, bool check, bool persistent)
{
    if (errorPending() || newName.isEmpty())
        return false;
    setPersistent(persistent);
    return setName(newName, check) == 0;
}

int nobject::setName(const vstring &newName, bool check)
{
    const std::size_t length = std::min<std::size_t>(newName.view().size(), objectNameMaxLength);
    std::memcpy(header_.name, newName.text(), length);
    header_.name[length] = '\0';
    return 0;
}

void nobject::clearName()
{
    header_.name[0] = '\0';
}

NobAttr &nobject::getAttributes()
{
    return genericAttributes();
}

int nobject::viewMenuIndex() const
{
    return 0;
}

int nobject::procMenuIndex() const
{
    return 0;
}

int nobject::objectsMenuIndex() const
{
    return defaultObjectsMenu;
}

int nobject::contextMenuIndex() const
{
    return 0;
}

int nobject::currentViewCode() const
{
    return header_.currentView;
}

bool nobject::isExpressionSeries() const
{
    return false;
}

bool nobject::isLinkedSeries() const
{
    return false;
}

bool nobject::isBuiltIn() const
{
    return objectServices().isBuiltInObject(*this);
}

nobject *nobject::copy(const vstring &newName)
{
    showStatusText("This object can not be copied");
    return nullptr;
}

nobject *nobject::copyToWorkfile(workfile *target)
{
    nobject *duplicate = copy(vstring());
    if (!duplicate)
        return nullptr;
    duplicate->rename(nameText(), true, true);
    return duplicate;
}

bool nobject::adaptToNewRange(series *scratch, const sample &oldRange)
{
    return true;
}

std::int64_t nobject::estimationTime() const
{
    return 0;
}

nobject *nobject::makeSimulationCoef()
{
    return nullptr;
}

double nobject::regressionStandardError() const
{
    return naValue;
}

nobject *nobject::makeRepresentationText(int form)
{
    return nullptr;
}

bool nobject::checkIndex(int first, int second, bool report) const
{
    return false;
}

viewObject *nobject::makeView(int viewCode, int flag)
{
    return nullptr;
}

viewObject *nobject::makeDetachedView(int viewCode)
{
    viewObject *view = makeView(viewCode, 1);
    if (view && view->typeCode() == typeGraph)
        objectServices().syncGraphView(*view, *this);
    return view;
}

viewObject *nobject::runCommand(int &code, std::span<const vstring> options,
                                const vstring &arguments)
{
    return nullptr;
}

bool nobject::storeToDatabase(qzDatabase *database, const vstring &name, int flags)
{
    return objectServices().storeToDatabase(*this, database, name, flags);
}

bool nobject::storeWithDefaults(qzDatabase *database, const vstring &name, int flags)
{
    return storeToDatabase(database, name, 1);
}

int nobject::serializedSize(int mode)
{
    return objectServices().serializedSize(*this, mode);
}

int nobject::storeMembers(const vstring &databaseName, int mode)
{
    return mode;
}

bool nobject::fetchFromDatabase(HelperWF &holding)
{
    return objectServices().fetchFromDatabase(*this, holding);
}

ObjectWindow *nobject::openWindow()
{
    return nullptr;
}

ObjectWindow *nobject::show(viewObject *view, int flag)
{
    return objectServices().showObject(*this, view, flag);
}

bool nobject::addToList(objectList &list, bool referencesOnly, int flag)
{
    if (referencesOnly)
        return false;
    (void)list.addObject(this, false);
    return true;
}

void nobject::makeDependencySpec(const vstring &definition, int flag) {}

int nobject::optionByte(int i) const
{
    if (i < 0 || i >= objectOptionByteCount)
        return 0;
    return header_.optionBytes[i];
}

void nobject::setOptionByte(int i, int value)
{
    if (i < 0 || i >= objectOptionByteCount)
        return;
    const auto byte = static_cast<std::uint8_t>(value);
    if (header_.optionBytes[i] == byte)
        return;
    header_.optionBytes[i] = byte;
    if (objectServices().hasCurrentWorkfile())
        objectServices().markCurrentWorkfileModified();
}

bool nobject::resizePayload(std::size_t payloadBytes)
{
    return reallocateBuffer(payloadBytes + objectHeaderBytes) != nullptr;
}

nobject *asNamedObject(object *obj)
{
    return dynamic_cast<nobject *>(obj);
}

const nobject *asNamedObject(const object *obj)
{
    return dynamic_cast<const nobject *>(obj);
}

} // namespace zolvin
